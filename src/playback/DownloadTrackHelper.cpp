/*
 * Carries track downloads from an address to a finished file and keeps the lists of running and
 * saved tracks in step with the transfers. A new download goes through StartTrackDownload, which
 * makes the file and the transfer and lists the record, then StartDownload and
 * HandleDownloadAsync, which run the transfer with DownloadProgress as its report.
 * DownloadProgress finds the record a report belongs to, updates it and, at completion, moves it
 * from the running downloads to the saved tracks. At startup ResumeSavedDownloads enters the same
 * path with the transfers the platform still holds. The lists and requestOperations are shared
 * without a lock, so continuations that touch them are given the application object as context.
 */
#include "DownloadTrackHelper.h"

#include "Logging.h"
#include "platform/ApplicationData.h"
#include "platform/BackgroundDownloader.h"
#include "platform/StorageFolder.h"
#include "service/Constants.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"
#include "service/XmlSerializeHelper.h"

#include <QCoreApplication>
#include <QLocale>
#include <QPromise>
#include <memory>

namespace Zandole::Helpers {

using platform::BackgroundDownloader;
using platform::BackgroundTransferStatus;
using platform::CreationCollisionOption;
using platform::KnownFolders;
using platform::StorageFilePtr;
using platform::StorageFolder;

// StartDownload passes this whole list to the platform, not just the new transfer. An entry leaves
// when its handling ends or when it is cancelled.
QList<DownloadOperationPtr> DownloadTrackHelper::requestOperations;

namespace {

// Continuations of the downloads run on the UI thread.
QObject* uiContext() {
    // The application object belongs to the main thread, so a continuation with it as context runs
    // there.
    return QCoreApplication::instance();
}

// The running download that a report of `download` belongs to: the record holding that
// very transfer, or else the first record that has no transfer yet and the same address.
AudioTracksPtr recordOf(const DownloadOperationPtr& download) {
    // The transfer itself is compared over the whole list before any address is. With two running
    // records of the same address, each holding its own transfer, a match by address first would
    // give both transfers' reports to the first record.
    const AudioTrackList& running = Data::Lists::ActiveDownloads().items();
    for (const AudioTracksPtr& track : running)
        if (track && track->download == download)
            return track;
    for (const AudioTracksPtr& track : running)
        if (track && !track->download && DownloadTrackHelper::DownloadUrlMatch(track, download))
            return track;
    return {};
}

// Walks the transfers found at start one after the other.
struct Resumption {
    // The walk's state is shared by the continuations, since a finished transfer is handed over
    // asynchronously and the walk goes on only after that. `next` is the index of the first
    // transfer not yet looked at, and `done` is finished once, at the end of the walk or when the
    // listing fails.
    AudioTrackList saved;
    QList<DownloadOperationPtr> operations;
    qsizetype next = 0;
    std::shared_ptr<QPromise<void>> done;

    AudioTracksPtr savedRecordOf(const DownloadOperationPtr& download) const {
        for (const AudioTracksPtr& track : saved)
            if (track && DownloadTrackHelper::DownloadUrlMatch(track, download))
                return track;
        return {};
    }
};

void resumeFrom(const std::shared_ptr<Resumption>& state) {
    while (state->next < state->operations.size()) {
        // The index moves on before anything can throw, so a transfer that fails is logged and
        // passed over instead of being tried again for ever.
        const DownloadOperationPtr download = state->operations.at(state->next++);
        try {
            const AudioTracksPtr track = state->savedRecordOf(download);
            const platform::BackgroundDownloadProgress progress = download->Progress();
            // The non-zero test keeps out a transfer that has received nothing and knows no size:
            // 0 of 0 is equal but not finished, and is followed like any other. 5000 of 5000 while
            // still marked as running is taken as finished.
            if (progress.BytesReceived == progress.TotalBytesToReceive &&
                progress.BytesReceived != 0 &&
                progress.Status == BackgroundTransferStatus::Running) {
                // Finished while the application was not running: hand it over and put
                // the record with the saved tracks, without a notice.
                download
                    ->AttachAsync([](const DownloadOperationPtr& operation) {
                        // While the saved record is not among the running downloads, recordOf
                        // finds nothing for it and the report ends there. The record is filled in
                        // below instead.
                        DownloadTrackHelper::DownloadProgress(operation);
                    })
                    .then(uiContext(), [state, download, track](QFuture<void> attached) {
                        try {
                            attached.waitForFinished();
                            if (track) {
                                track->download = download;
                                track->localUri = download->ResultFile()->Path();
                                track->setLocalStatus(true);
                                track->setDownloadStatus(BackgroundTransferStatus::Completed);
                                track->file = download->ResultFile();
                                Data::Lists::LocalTracks().append(track);
                            }
                        } catch (...) {
                            platform::logSwallowedException(
                                lcPlayback(), "handing over a download finished meanwhile");
                        }
                        // Outside the try block, so the walk continues after a failed hand-over
                        // too.
                        resumeFrom(state);
                    });
                // Leaves without finishing `done`; the continuation above takes up the walk at the
                // next transfer.
                return;
            }
            if (track) {
                // Set before the transfer is followed, so that reports match this record by its
                // transfer. A transfer without a saved record is neither followed nor listed here.
                track->download = download;
                DownloadTrackHelper::StartDownload(download, false);
                Data::Lists::ActiveDownloads().append(track);
            }
        } catch (...) {
            platform::logSwallowedException(lcPlayback(), "resuming a download");
        }
    }
    state->done->finish();
}

} // namespace

void DownloadTrackHelper::StartDownload(const DownloadOperationPtr& download, bool start) {
    requestOperations.append(download);
    BackgroundDownloader::RequestUnconstrainedDownloadsAsync(requestOperations)
        .then(uiContext(), [download, start](QFuture<bool> answer) {
            // Only a failure of the request matters here, and only for the log: whether the
            // platform agrees or not, the transfer is handled the same way.
            try {
                answer.waitForFinished();
            } catch (...) {
                platform::logSwallowedException(lcPlayback(), "asking for unconstrained downloads");
            }
            HandleDownloadAsync(download, start);
        });
}

QFuture<void> DownloadTrackHelper::HandleDownloadAsync(const DownloadOperationPtr& download,
                                                       bool start) {
    auto report = [](const DownloadOperationPtr& operation) { DownloadProgress(operation); };
    QFuture<void> transfer;
    // An exception thrown by the call itself is turned into a finished future, so the continuation
    // below still takes the transfer out of requestOperations.
    try {
        transfer = start ? download->StartAsync(report) : download->AttachAsync(report);
    } catch (...) {
        platform::logSwallowedException(lcPlayback(), "starting a transfer");
        transfer = QtFuture::makeReadyFuture();
    }
    // Taking the future as the argument lets this run after a failed transfer as well; a
    // continuation without it would be skipped and the failure passed on to the caller.
    return transfer.then(uiContext(), [download](QFuture<void> ended) {
        try {
            ended.waitForFinished();
        } catch (...) {
            // Failures and cancellations end the handling without a word.
        }
        requestOperations.removeOne(download);
    });
}

void DownloadTrackHelper::DownloadProgress(const DownloadOperationPtr& download) {
    const platform::BackgroundDownloadProgress progress = download->Progress();
    const quint64 received = progress.BytesReceived;
    const quint64 total = progress.TotalBytesToReceive;
    // Whole-number division rounds down, so with a known size 100 means every byte is in: 999 of
    // 1000 gives 99. An unknown size (0) also gives 100, which avoids dividing by zero;
    // allReceived therefore asks for a total above 0 as well.
    const quint64 percent = total == 0 ? 100 : received * 100 / total;
    try {
        const AudioTracksPtr track = recordOf(download);
        if (!track)
            return;
        track->setPercent(static_cast<double>(percent));
        track->setDownloadStatus(progress.Status);
        track->setBytesDownload(ProgressText(received, total));
        // Complete when every announced byte is in, and also when the transfer ended well
        // without a size to compare with (servers that send none).
        const bool allReceived = percent == 100 && received > 0 && total > 0;
        if (!allReceived && progress.Status != BackgroundTransferStatus::Completed)
            return;
        const StorageFilePtr file = download->ResultFile();
        track->localUri = file->Path();
        track->setLocalStatus(true);
        track->setDownloadStatus(BackgroundTransferStatus::Completed);
        track->file = file;
        NotifyChannel::SetNotify(Strings::Constants::infoIcon,
                                 DownloadedText(track->title.value_or(QString())));
        Data::Lists::LocalTracks().append(track);
        // Once off this list, the record is no longer found by a later report of the same
        // transfer, so the notice and the move to the saved tracks are not repeated for it.
        Data::Lists::ActiveDownloads().removeOne(track);
        track->length = track->file->Size();
    } catch (...) {
        platform::logSwallowedException(lcPlayback(), "reporting download progress");
    }
}

// Each removed character is a single UTF-16 unit, so surrogate pairs come through whole. For
// example, "AC/DC: Live?" becomes "ACDC Live".
QString DownloadTrackHelper::NameSymbolTest(const QString& name) {
    static const QString removed = QStringLiteral("!\"\u2116#;$%^:&?*/|");
    QString cleaned;
    cleaned.reserve(name.size());
    for (const QChar c : name)
        if (!removed.contains(c))
            cleaned.append(c);
    return cleaned;
}

namespace {

// Characters a file name never gets from a title: control characters, and the
// bidirectional formatting characters, with which a name can read on the screen as one
// with another extension.
bool keptOutOfFileNames(char32_t c) {
    return c <= 0x1F || c == 0x7F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Bytes of `c` in UTF-8; a lone surrogate counts as the replacement character.
qsizetype utf8Bytes(char32_t c) {
    // A Latin letter takes 1 byte, a Cyrillic one 2, the euro sign 3 and an emoji 4. A lone
    // surrogate falls in the 3-byte range, the size of U+FFFD.
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

} // namespace

QString DownloadTrackHelper::TrackFileName(const QString& title) {
    static const QString extension = QStringLiteral(".mp3");
    const QString cleaned = NameSymbolTest(title);
    QString name;
    // The extension is counted from the start, which leaves 196 bytes for the title: 196 Latin
    // letters or 98 Cyrillic ones. An empty title gives just ".mp3".
    qsizetype bytes = extension.size();
    for (qsizetype i = 0; i < cleaned.size();) {
        const QChar first = cleaned.at(i);
        // A surrogate pair is measured and copied as one character, so the cut never falls inside
        // it. The bounds test covers a high surrogate at the very end.
        const bool pair =
            first.isHighSurrogate() && i + 1 < cleaned.size() && cleaned.at(i + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        const char32_t c =
            pair ? QChar::surrogateToUcs4(first, cleaned.at(i + 1)) : char32_t(first.unicode());
        if (!keptOutOfFileNames(c)) {
            bytes += utf8Bytes(c);
            // The character is counted before it is added, so the one that would pass the limit is
            // left out: at 199 bytes a 2-byte letter makes 201, and the name ends at 199.
            if (bytes > TrackFileNameBytes)
                break;
            name.append(QStringView(cleaned).mid(i, units));
        }
        i += units;
    }
    return name + extension;
}

void DownloadTrackHelper::CancelDownloads() {
    BackgroundDownloader::GetCurrentDownloadsAsync().then(
        uiContext(), [](QFuture<QList<DownloadOperationPtr>> current) {
            try {
                // The transfers come from the platform, so those not in requestOperations are
                // cancelled too. If the listing failed, result() throws and both lists keep their
                // entries.
                for (const DownloadOperationPtr& download : current.result())
                    download->Cancel();
                requestOperations.clear();
                Data::Lists::ActiveDownloads().clear();
            } catch (...) {
                platform::logSwallowedException(lcPlayback(), "cancelling the downloads");
            }
        });
}

bool DownloadTrackHelper::DownloadUrlMatch(const AudioTracksPtr& track,
                                           const DownloadOperationPtr& download) {
    // A record without an address or a null transfer matches nothing. The texts are compared as
    // they stand, so a space and "%20" differ. `track` itself must not be null.
    return track->url.has_value() && download && *track->url == download->RequestedAddress();
}

bool DownloadTrackHelper::StartTrackDownload(const AudioTracksPtr& track) {
    try {
        // A refused address leaves nothing behind: no file, so no "(2)" for the next
        // download of the title.
        const QString address = track->url.value_or(QString());
        if (!BackgroundDownloader::IsDownloadable(address))
            return false;
        // The title comes from outside; the name made of it must still name a file in the
        // cache folder.
        const QString name = TrackFileName(track->title.value_or(QString()));
        if (!StorageFolder::IsPlainName(name))
            return false;
        const StorageFolder cache = KnownFolders::MusicLibrary().CreateFolder(
            platform::ApplicationData::DownloadsFolderName, CreationCollisionOption::OpenIfExists);
        // An existing file of the same name is kept; the new one gets a numbered name.
        const StorageFilePtr file =
            cache.CreateFile(name, CreationCollisionOption::GenerateUniqueName);
        if (!file)
            return false;
        BackgroundDownloader downloader;
        // The record gets its transfer and its place in the running downloads before the transfer
        // starts, because DownloadProgress looks there for the record of each report.
        track->download = downloader.CreateDownload(address, file);
        track->setDownloadStatus(BackgroundTransferStatus::Running);
        track->setBytesDownload(waitingText);
        Data::Lists::ActiveDownloads().append(track);
        StartDownload(track->download, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// Held by a shared pointer that each queued call copies, so the batch lives until its last step
// has run.
struct Batch {
    AudioTrackList tracks;
    qsizetype next = 0;
    QPromise<bool> done;
};

// Starts the batch's next record; the one after it follows once the event loop has had
// a turn (the window draws its frames between records).
void startNextOf(const std::shared_ptr<Batch>& batch) {
    // Tested before a record is taken, so an empty batch succeeds at once.
    if (batch->next == batch->tracks.size()) {
        batch->done.addResult(true);
        batch->done.finish();
        return;
    }
    const AudioTracksPtr track = batch->tracks.at(batch->next++);
    // A null record counts as a failure. Downloads already started by the batch go on; only the
    // remaining records are left unstarted.
    if (!track || !DownloadTrackHelper::StartTrackDownload(track)) {
        NotifyChannel::SetNotify(Strings::Constants::errorIcon, DownloadTrackHelper::failedText);
        batch->done.addResult(false);
        batch->done.finish();
        return;
    }
    QMetaObject::invokeMethod(
        uiContext(), [batch] { startNextOf(batch); }, Qt::QueuedConnection);
}

} // namespace

QFuture<bool> DownloadTrackHelper::StartTrackDownloads(const AudioTrackList& tracks) {
    auto batch = std::make_shared<Batch>();
    batch->tracks = tracks;
    batch->done.start();
    QFuture<bool> done = batch->done.future();
    // Runs the first step directly, so the future may already be finished on return, when the list
    // is empty or the first record fails.
    startNextOf(batch);
    return done;
}

void DownloadTrackHelper::CancelTrackDownload(const AudioTracksPtr& track) {
    if (track->download)
        track->download->Cancel();
    // The transfer's own continuation may remove it again later; removing an entry that is gone
    // does nothing.
    requestOperations.removeOne(track->download);
    Data::Lists::ActiveDownloads().removeOne(track);
}

QFuture<void> DownloadTrackHelper::ResumeDownloads(const std::optional<AudioTrackList>& saved) {
    auto state = std::make_shared<Resumption>();
    state->saved = saved.value_or(AudioTrackList{});
    state->done = std::make_shared<QPromise<void>>();
    state->done->start();
    QFuture<void> done = state->done->future();
    BackgroundDownloader::GetCurrentDownloadsAsync().then(
        uiContext(), [state](QFuture<QList<DownloadOperationPtr>> current) {
            try {
                state->operations = current.result();
            } catch (...) {
                platform::logSwallowedException(lcPlayback(), "listing the running downloads");
                // Finished on this path too, so a caller waiting for the resumption is released
                // even when the transfers could not be listed.
                state->done->finish();
                return;
            }
            resumeFrom(state);
        });
    return done;
}

QFuture<void> DownloadTrackHelper::ResumeSavedDownloads() {
    std::optional<AudioTrackList> saved;
    try {
        // If reading throws, `saved` stays absent and the transfers are still walked, with no
        // record to match.
        saved = SDK::XmlSerializeHelper::Deserialize(SDK::XmlSerializeHelper::DOWNLOADS_FILE);
    } catch (...) {
        platform::logSwallowedException(lcPlayback(), "reading the download list");
    }
    return ResumeDownloads(saved);
}

QString DownloadTrackHelper::ProgressText(quint64 received, quint64 total) {
    QLocale locale;
    // Without group separators 1536 MiB reads as 1536 with its decimals, not as a grouped number.
    // For example, 1572864 of 5242880 bytes gives 1.50 and 5.00, with the locale's decimal sign.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    const float receivedMiB = static_cast<float>(received) / 1024.0f / 1024.0f;
    const float totalMiB = static_cast<float>(total) / 1024.0f / 1024.0f;
    return QStringLiteral("%1/%2 МБ")
        .arg(locale.toString(receivedMiB, 'f', 2), locale.toString(totalMiB, 'f', 2));
}

QString DownloadTrackHelper::DownloadedText(const QString& title) {
    return title + QStringLiteral(" - загружен!");
}

} // namespace Zandole::Helpers
