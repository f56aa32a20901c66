/*
 * Checks which files the background downloader accepts, writes to and removes when its transfer
 * registry is read from disk. Each test puts something at a path with place(), writes a registry
 * of one entry with writeRegistry(), and then has the downloader list its operations; that order
 * matters, since the list has to reflect the file just written. The listed operation is then
 * attached to or cancelled, sometimes after the file has been swapped for a link, folder or fifo.
 * A victim file outside the cache folder is compared at the end of every test to show that it was
 * left alone.
 */
#include "RangeServer.h"
#include "TestEnvironment.h"
#include "platform/BackgroundDownloader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QtTest>
#include <sys/stat.h>

using platform::BackgroundDownloader;
using platform::BackgroundTransferStatus;
using platform::DownloadOperationPtr;

namespace {

// A file that can't be opened reads as empty, so comparing with a non-empty expected value also
// fails when the file is missing.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// result() blocks until the future has its list, so callers can use the operations straight away.
QList<DownloadOperationPtr> currentDownloads() {
    return BackgroundDownloader::GetCurrentDownloadsAsync().result();
}

// What is put where the entry's file is, before the registry is read or after.
enum class Kind { Regular, Absent, LinkOut, LinkIn, Folder, Fifo, FolderLinkOut };

} // namespace

// Lets QtTest carry a Kind in a data column and fetch it again. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

// The transfer registry is outside input: an entry names the file that its transfer
// truncates, appends to and removes on a cancel, so only a file of the downloads' folder
// is ever touched.
class TransferRegistryTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around each data row, not just around each test function,
    // so no row sees the files or registry of another.
    void init();
    void cleanup();

    void onlyFilesOfTheDownloadsFolderAreTaken_data();
    void onlyFilesOfTheDownloadsFolderAreTaken();
    void fileSwappedAfterReadingIsNotWritten_data();
    void fileSwappedAfterReadingIsNotWritten();
    void cancelRemovesOnlyAFileOfTheFolder_data();
    void cancelRemovesOnlyAFileOfTheFolder();

private:
    // Both paths are built from m_env, so they can be used only between init() and cleanup().
    QString cache() const { return m_env->musicFolder() + "/Zandole Cache"; }
    QString outside() const { return m_env->path() + "/outside/victim"; }
    // Puts `kind` at `path`; a folder link makes the folder of `path` point outside.
    void place(Kind kind, const QString& path);
    void writeRegistry(const QString& file);

    // Must not be empty: contents() gives an empty array for a missing file, and a deleted victim
    // would then pass as untouched.
    const QByteArray m_kept = "the user's own file";
    test::ServedFile m_song;
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::RangeServer> m_server;
};

void TransferRegistryTest::init() {
    m_env = std::make_unique<test::TestEnvironment>();
    m_server = std::make_unique<test::RangeServer>();
    m_song.body = QByteArray(1000, 's');
    m_server->serve("/song.mp3", m_song);
    QVERIFY(QDir().mkpath(cache()));
    QVERIFY(QDir().mkpath(m_env->path() + "/outside"));
    QVERIFY(QDir().mkpath(m_env->path() + "/data"));
    QVERIFY(writeFile(outside(), m_kept));
}

void TransferRegistryTest::cleanup() {
    // Comes first, while the server and the folders that a transfer may be using still exist.
    BackgroundDownloader::Shutdown();
    m_server.reset();
    m_env.reset();
}

void TransferRegistryTest::place(Kind kind, const QString& path) {
    switch (kind) {
    case Kind::Regular:
        // Half of the 1000 byte body, so a resumed transfer still has 500 bytes to fetch before
        // the file equals the served song.
        QVERIFY(writeFile(path, m_song.body.left(500)));
        break;
    case Kind::Absent:
        break;
    case Kind::LinkOut:
        // QFile::link() fails if something already exists at the path, so a caller that swaps a
        // file has to remove it first.
        QVERIFY(QFile::link(outside(), path));
        break;
    case Kind::LinkIn:
        QVERIFY(writeFile(cache() + "/Other.mp3", m_song.body.left(500)));
        QVERIFY(QFile::link(cache() + "/Other.mp3", path));
        break;
    case Kind::Folder:
        QVERIFY(QDir().mkdir(path));
        break;
    case Kind::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    // The folder must go before a link can take its name. Afterwards a path such as sub/victim
    // leads to the victim itself, though its last part is no link.
    case Kind::FolderLinkOut: {
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile::link(QFileInfo(outside()).absolutePath(), folder));
        break;
    }
    }
}

// Writes an unfinished entry in the Error state whose total is the full body size, here the string
// "1000", whatever is at the file's path. It has to run before the first currentDownloads() of a
// test.
void TransferRegistryTest::writeRegistry(const QString& file) {
    const QString url = m_server->url("/song.mp3");
    const QJsonObject entry{
        {"guid", "7c1d0f52-5b5e-4b43-9a43-3a2b8f0d1e11"},
        {"uri", url},
        {"address", url},
        {"file", file},
        {"status", static_cast<int>(BackgroundTransferStatus::Error)},
        {"total", QString::number(m_song.body.size())},
        {"finished", false},
        {"etag", ""},
        {"lastModified", ""},
    };
    const QJsonObject registry{{"operations", QJsonArray{entry}}};
    QVERIFY(writeFile(m_env->path() + "/data/transfers.json", QJsonDocument(registry).toJson()));
}

void TransferRegistryTest::onlyFilesOfTheDownloadsFolderAreTaken_data() {
    QTest::addColumn<QString>("file"); // "@" stands for the cache folder, "~" for the test's
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("taken");
    QTest::newRow("outside") << "~/outside/victim" << Kind::Absent << false;
    QTest::newRow("outside, absent") << "~/outside/absent.mp3" << Kind::Absent << false;
    // Starts with the cache folder's path as text, but climbs two levels from there, so a plain
    // prefix comparison would accept it.
    QTest::newRow("dot dot out of the folder") << "@/../../outside/victim" << Kind::Absent << false;
    QTest::newRow("relative") << "Zandole Cache/Song.mp3" << Kind::Absent << false;
    QTest::newRow("link inside pointing out") << "@/Song.mp3" << Kind::LinkOut << false;
    QTest::newRow("link inside pointing in") << "@/Song.mp3" << Kind::LinkIn << false;
    QTest::newRow("folder inside") << "@/Song.mp3" << Kind::Folder << false;
    QTest::newRow("fifo inside") << "@/Song.mp3" << Kind::Fifo << false;
    QTest::newRow("inside a linked folder") << "@/sub/victim" << Kind::FolderLinkOut << false;
    QTest::newRow("regular file inside") << "@/Song.mp3" << Kind::Regular << true;
    QTest::newRow("absent inside") << "@/Song.mp3" << Kind::Absent << true;
}

void TransferRegistryTest::onlyFilesOfTheDownloadsFolderAreTaken() {
    QFETCH(QString, file);
    QFETCH(Kind, kind);
    QFETCH(bool, taken);
    file.replace('@', cache()).replace('~', m_env->path());
    // place() replaces the parent folder with a link, so that folder's own parent has to exist by
    // then.
    if (kind == Kind::FolderLinkOut)
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
    place(kind, file);
    writeRegistry(file);
    // An expected message that never arrives fails the test, so this also checks that dropping an
    // entry is reported.
    if (!taken)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("transfer registry entry was dropped"));

    const QList<DownloadOperationPtr> listed = currentDownloads();
    QCOMPARE(listed.size(), taken ? 1 : 0);
    if (taken) {
        // The entry resumes into its file.
        QFuture<void> attached = listed.first()->AttachAsync();
        // Runs the event loop while waiting, which waitForFinished() alone wouldn't do. The call
        // after it returns at once and rethrows an exception stored in the future.
        QTRY_VERIFY(attached.isFinished());
        attached.waitForFinished();
        QVERIFY(contents(file) == m_song.body);
    }
    QVERIFY(contents(outside()) == m_kept);
}

void TransferRegistryTest::fileSwappedAfterReadingIsNotWritten_data() {
    QTest::addColumn<Kind>("kind");
    QTest::newRow("link pointing out") << Kind::LinkOut;
    QTest::newRow("folder") << Kind::Folder;
    QTest::newRow("fifo") << Kind::Fifo; // without a reader: an open that follows it waits
}

// Between the reading of the registry and the transfer something else takes the file's
// place: the transfer fails and writes nothing.
void TransferRegistryTest::fileSwappedAfterReadingIsNotWritten() {
    QFETCH(Kind, kind);
    const QString file = cache() + "/Song.mp3";
    place(Kind::Regular, file);
    writeRegistry(file);
    const QList<DownloadOperationPtr> listed = currentDownloads();
    QCOMPARE(listed.size(), 1);
    // Frees the name, since making a link, folder or fifo fails where a file exists. The operation
    // is already listed, so a check made only at reading time can't notice the swap.
    QVERIFY(QFile::remove(file));
    place(kind, file);

    QFuture<void> attached = listed.first()->AttachAsync();
    QTRY_VERIFY(attached.isFinished());
    QVERIFY_THROWS_EXCEPTION(platform::TransferFailed, attached.waitForFinished());
    QCOMPARE(listed.first()->Progress().Status, BackgroundTransferStatus::Error);
    QVERIFY(contents(outside()) == m_kept);
    // The server has no range on record for the song, so the transfer failed without getting as
    // far as fetching its data.
    QVERIFY(m_server->ranges("/song.mp3").isEmpty());
}

void TransferRegistryTest::cancelRemovesOnlyAFileOfTheFolder_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("removed"); // what is at the file's path is gone
    QTest::newRow("regular file") << Kind::Regular << true;
    QTest::newRow("file swapped for a link pointing out") << Kind::LinkOut << false;
    QTest::newRow("folder swapped for a link pointing out") << Kind::FolderLinkOut << false;
}

void TransferRegistryTest::cancelRemovesOnlyAFileOfTheFolder() {
    QFETCH(Kind, kind);
    QFETCH(bool, removed);
    // "victim" is the name of the file outside too: a removal through a linked folder
    // would take it.
    const QString file = cache() + "/sub/victim";
    QVERIFY(QDir().mkpath(cache() + "/sub"));
    place(Kind::Regular, file);
    writeRegistry(file);
    const QList<DownloadOperationPtr> listed = currentDownloads();
    QCOMPARE(listed.size(), 1);
    if (kind != Kind::Regular) {
        // The folder swap needs no such step, because place() removes the folder together with the
        // file in it.
        if (kind == Kind::LinkOut)
            QVERIFY(QFile::remove(file));
        place(kind, file);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("cancelled transfer's file was left"));
    }

    listed.first()->Cancel();
    QCOMPARE(listed.first()->Progress().Status, BackgroundTransferStatus::Canceled);
    // The operation leaves the list even when its file was left in place.
    QVERIFY(currentDownloads().isEmpty());
    // exists() follows links, so a link is tested for separately. With the file swapped for a
    // link, isSymLink() is true and the left side is false; with the folder swapped, the path is
    // no link itself but exists through the folder, so it's false again. Only a path with nothing
    // at it gives true.
    QCOMPARE(!QFileInfo(file).isSymLink() && !QFileInfo::exists(file), removed);
    QVERIFY(contents(outside()) == m_kept);
}

// Provides an application object without a GUI, which the event loop in QTRY_VERIFY relies on. The
// moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TransferRegistryTest)
#include "tst_transfer_registry.moc"
