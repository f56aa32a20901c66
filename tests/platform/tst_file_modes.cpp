/*
 * Runs the program's real writers once, in the set-up, and then compares the permission bits of
 * what they left with a table, one row per path. The rows write nothing themselves, so a path the
 * set-up did not make fails its row. The umask is fixed before the first folder is made, and the
 * local server is up before the two downloads that read from it. Both downloads end through the
 * event loop, so the set-up waits for their results before the rows run.
 */
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "platform/ApplicationData.h"
#include "platform/BackgroundDownloader.h"
#include "platform/Configuration.h"
#include "platform/TileUpdateManager.h"
#include "playback/ArtistImageCache.h"
#include "playback/ArtworkLookup.h"
#include "playback/DownloadTrackHelper.h"
#include "service/AudioTracks.h"
#include "service/Lists.h"
#include "service/XmlSerializeHelper.h"

#include <QFile>
#include <QtConcurrent>
#include <QtTest>
#include <sys/stat.h>

using platform::OptionalText;

// The folders and files the program makes. Its own are the user's alone (settings.json
// holds signatures and keys), also where a file of an older run had a wider mode; the
// downloaded music keeps the user's umask.
class FileModesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void modes_data();
    void modes();

private:
    QString path(const QString& relative) const { return m_env->path() + '/' + relative; }

    mode_t m_umask = 0;
    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::TestHttpServer> m_server;
};

void FileModesTest::initTestCase() {
    // A known umask makes the user's own files predictable: 0777 without 022 is 0755 for a folder,
    // 0666 without 022 is 0644 for a file. The call returns the old mask, which the clean-up puts
    // back.
    m_umask = ::umask(022);
    m_env = std::make_unique<test::TestEnvironment>();
    m_server = std::make_unique<test::TestHttpServer>();
    // The same 20000 bytes answer both the image and the song request; just the modes of the saved
    // files are looked at, not their content.
    m_server->setReply({200, QByteArray(20000, 'm'), "audio/mpeg"});
    qputenv("ZANDOLE_TILE_FILE", path("cache/zandole/tile.xml").toUtf8());

    // An older run's configuration, readable by all.
    QVERIFY(QDir().mkpath(path("conf")));
    QFile older(path("conf/zandole.conf"));
    QVERIFY(older.open(QIODevice::WriteOnly));
    older.close();
    // Sets 0644 outright, whatever the umask, so the 0600 expected later can come only from
    // WriteFile and not from the file's first creation.
    QVERIFY(older.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                 QFile::ReadOther));
    platform::Configuration::WriteFile(platform::Configuration{}, path("conf/zandole.conf"));

    platform::ApplicationData& data = platform::ApplicationData::Current();
    data.LocalSettingsContainer().setText("api_sig", "signature");
    QVERIFY(platform::TileUpdateManager::CreateTileUpdaterForApplication().Update("<tile/>"));
    SDK::XmlSerializeHelper::XmlSerialize({});
    const SDK::Data::AudioTrackList none;
    SDK::XmlSerializeHelper::Serialize(&none, SDK::XmlSerializeHelper::DOWNLOADS_FILE);

    // An artist image, through the cache.
    OptionalText image;
    Zandole::Helpers::ArtworkLookup::Steps steps;
    const QString address = m_server->baseUrl() + "/artist.png";
    // The step has to return a future, hence the run on the pool. It yields the local server's
    // address, so the download goes there.
    steps.sourceImage = [address](const QString&, const QString&) {
        return QtConcurrent::run([address] { return OptionalText(address); });
    };
    steps.lastDownloadAddress = [] { return OptionalText(); };
    steps.download = [](const QString& from, const QString& to) {
        return Zandole::Helpers::ArtworkLookup::StartDownload(
            platform::BackgroundDownloader().CreateDownload(
                from, std::make_shared<platform::StorageFile>(to),
                platform::TransferLifetime::Transient));
    };
    steps.setImage = [&image](const OptionalText& shown) { image = shown; };
    steps.tileUpdate = [](const QString&) {};
    Zandole::Helpers::ArtworkLookup::Run("Title", "Artist", data.LocalFolder(), steps,
                                         QCoreApplication::instance());
    // Turns the event loop until setImage has stored the path; that lambda writes to a local
    // variable of this function.
    QTRY_COMPARE(image, OptionalText(path("local/Artist.png")));

    // A download, with the transfer registry written on its way.
    auto track = std::make_shared<SDK::Data::AudioTracks>();
    track->url = m_server->baseUrl() + "/song.mp3";
    track->title = "Song";
    QVERIFY(Zandole::Helpers::DownloadTrackHelper::StartTrackDownload(track));
    // The track's arrival in the shared list is the sign that the download is through, so Shutdown
    // comes after it.
    QTRY_VERIFY(Data::Lists::LocalTracks().snapshot().contains(track));
    platform::BackgroundDownloader::Shutdown();
}

// The two lists are global and outlive this object, so they are emptied by hand. The umask comes
// last, once the environment is gone.
void FileModesTest::cleanupTestCase() {
    Data::Lists::LocalTracks().clear();
    Zandole::Helpers::DownloadTrackHelper::requestOperations.clear();
    m_server.reset();
    m_env.reset();
    qunsetenv("ZANDOLE_TILE_FILE");
    ::umask(m_umask);
}

void FileModesTest::modes_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("mode");
    // The leading 0 makes these octal. A failed comparison prints them in decimal: 0700 as 448,
    // 0600 as 384.
    QTest::newRow("local folder") << "local" << 0700;
    QTest::newRow("data folder") << "data" << 0700;
    QTest::newRow("settings folder") << "config" << 0700;
    QTest::newRow("cache folder") << "cache/zandole" << 0700;
    QTest::newRow("settings") << "config/settings.json" << 0600;
    QTest::newRow("configuration replacing a readable one") << "conf/zandole.conf" << 0600;
    QTest::newRow("tile") << "cache/zandole/tile.xml" << 0600;
    QTest::newRow("saved-tracks list") << "local/local.xml.xml" << 0600;
    QTest::newRow("download list") << "local/downloads.xml" << 0600;
    QTest::newRow("default image") << "local/default.png" << 0600;
    QTest::newRow("artist image") << "local/Artist.png" << 0600;
    QTest::newRow("transfer registry") << "data/transfers.json" << 0600;
    // The user's own, as the umask gives.
    QTest::newRow("downloads folder") << "music/Zandole Cache" << 0755;
    QTest::newRow("downloaded track") << "music/Zandole Cache/Song.mp3" << 0644;
}

void FileModesTest::modes() {
    QFETCH(QString, file);
    QFETCH(int, mode);
    struct stat info {};
    // lstat does not follow a symbolic link, so a link in place of the file would be judged by its
    // own mode. A missing path returns -1 and fails here.
    QCOMPARE(::lstat(QFile::encodeName(path(file)).constData(), &info), 0);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits: 0100600 becomes
    // 0600, while a folder with 02700 would not pass as 0700.
    QCOMPARE(int(info.st_mode & 07777), mode);
}

QTEST_GUILESS_MAIN(FileModesTest)
#include "tst_file_modes.moc"
