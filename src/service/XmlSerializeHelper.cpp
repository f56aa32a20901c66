/*
 * Stores track lists as files in the local folder and reads them back. The Detail functions turn
 * lists into bytes and bytes into lists, while the code here opens, reads, commits and picks how a
 * failure is reported. The saved tracks report through notices, except that a file that cannot be
 * opened for writing throws. The download list throws or gives an absent result and never posts a
 * notice. Both writers go through QSaveFile, so the old file is replaced only by a successful
 * commit.
 */
#include "XmlSerializeHelper.h"

#include "ListFileFormats.h"
#include "NotifyChannel.h"
#include "TrackCollection.h"
#include "platform/ApplicationData.h"
#include "platform/PrivateStorage.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SDK {
namespace {

// Glyph of the list-file notices.
const QString listFileIcon = QString(QChar(0xE25B));

QString localFolderPath(const QString& fileName) {
    return platform::ApplicationData::Current().LocalFolder() + QLatin1Char('/') + fileName;
}

// Both values go into one arg call, which fills the two places in a single pass, so a "%2" inside
// a file name stays as text.
void notifyWriteFailure(const QString& fileName, const QString& message) {
    Zandole::NotifyChannel::SetNotify(
        listFileIcon,
        QStringLiteral("Ошибка записи в локльный файл: %1\n%2").arg(fileName, message));
}

void notifyReadFailure(const QString& fileName, const QString& message) {
    Zandole::NotifyChannel::SetNotify(
        listFileIcon,
        QStringLiteral("Ошибка чтения локального файла: %1\n%2").arg(fileName, message));
}

} // namespace

ListFileError::ListFileError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

QString XmlSerializeHelper::localFileName() {
    return QStringLiteral("%1.xml").arg(LOCAL_FILE);
}

void XmlSerializeHelper::XmlSerialize(const Data::AudioTrackList& tracks) {
    const QString fileName = localFileName();
    // The new document goes to a temporary file beside the old one and replaces it
    // only once it is complete.
    QSaveFile file(localFolderPath(fileName));
    if (!platform::PrivateStorage::OpenForWriting(file))
        throw ListFileError(file.errorString());
    QString error;
    const QByteArray document = Detail::writeLocalTracks(tracks, error);
    // A null array, not merely an empty one, is the writer's failure signal; the reason is then in
    // `error`.
    if (document.isNull()) {
        file.cancelWriting();
        notifyWriteFailure(fileName, error);
        return;
    }
    // The result of write needs no check, because QSaveFile remembers a write error and commit
    // then fails.
    file.write(document);
    if (!file.commit())
        notifyWriteFailure(fileName, file.errorString());
}

Data::AudioTrackList XmlSerializeHelper::XmlDeserialize() {
    const QString fileName = localFileName();
    QFile file(localFolderPath(fileName));
    if (!file.open(QIODevice::ReadOnly)) {
        notifyReadFailure(fileName, file.errorString());
        return {};
    }
    QByteArray bytes = file.readAll();
    // readAll has no failure result of its own, so a read that broke off shows only in the file's
    // error state.
    if (file.error() != QFileDevice::NoError) {
        notifyReadFailure(fileName, file.errorString());
        return {};
    }
    QString error;
    std::optional<Data::AudioTrackList> tracks = Detail::readLocalTracks(std::move(bytes), error);
    if (!tracks) {
        notifyReadFailure(fileName, error);
        return {};
    }
    return std::move(*tracks);
}

void XmlSerializeHelper::XmlSerializeClear() {
    QFile::remove(localFolderPath(localFileName()));
}

void XmlSerializeHelper::Serialize(const ::Data::TrackCollection* data, const QString& filename) {
    if (!data)
        return;
    Serialize(&data->items(), filename);
}

void XmlSerializeHelper::Serialize(const Data::AudioTrackList* data, const QString& filename) {
    if (!data)
        return;
    const QString path = localFolderPath(filename);
    // An existing file that cannot be written to is left alone without a word.
    if (const QFileInfo existing(path);
        existing.exists() && (!existing.isFile() || !existing.isWritable()))
        return;
    QString error;
    // The document is built before the file is opened, so a list that cannot be written touches
    // nothing on disk.
    const QByteArray document = Detail::writeDownloadList(*data, error);
    if (document.isNull())
        throw ListFileError(error);
    QSaveFile file(path);
    if (!platform::PrivateStorage::OpenForWriting(file))
        throw ListFileError(file.errorString());
    file.write(document);
    if (!file.commit())
        throw ListFileError(file.errorString());
}

std::optional<Data::AudioTrackList> XmlSerializeHelper::Deserialize(const QString& filename) {
    const QFileInfo info(localFolderPath(filename));
    // Testing first separates a missing file (absent) from one that exists but cannot be opened
    // (exception). A folder of that name counts as absent too.
    if (!info.exists() || !info.isFile())
        return std::nullopt;
    QFile file(info.filePath());
    if (!file.open(QIODevice::ReadOnly))
        throw ListFileError(file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QString error;
    // `error` is filled only because the reader asks for it; the caller just sees an absent
    // result.
    return Detail::readDownloadList(std::move(bytes), error);
}

} // namespace SDK
