/*
 * Runs the artist-image lookup, its file cache and downloads, the live tile, the bit-rate estimate
 * and the content-length probe against a local HTTP server and a per-test environment. ArtworkRun
 * supplies the lookup with steps that record their effects, while its downloads go through the
 * real BackgroundDownloader. Lookups finish asynchronously, so most tests start a run, wait until
 * a tile is recorded, and then compare images, counters and the files in the cache folder. init()
 * rebuilds the environment and the server's default handler before each test, which is why exact
 * file lists can be compared.
 */
#include "TestEnvironment.h"
#include "TestHttpServer.h"
#include "platform/BackgroundDownloader.h"
#include "platform/HttpClient.h"
#include "platform/TileUpdateManager.h"
#include "playback/ArtistImageCache.h"
#include "playback/ArtworkLookup.h"
#include "playback/ContentLengthProbe.h"
#include "playback/LiveTile.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

namespace Zandole::Helpers {
struct MediaPlayerHelperTestAccess {
    static double BitRateCalc(qint64 length, double duration) {
        return MediaPlayerHelper::BitRateCalc(length, duration);
    }
};
} // namespace Zandole::Helpers

using namespace Zandole::Helpers;
using platform::OptionalText;

// Lets a whole reply be a column of a data-driven test; addColumn and QFETCH need the type known
// to QMetaType.
Q_DECLARE_METATYPE(test::ScriptedReply)

namespace {

// The embedded NUL makes this a binary sample: sizeof minus the terminator keeps all 29 bytes,
// whereas building the array from the bare pointer would stop after 22. Code that treats image
// data as a C string would therefore fail the comparison.
constexpr char kImageLiteral[] = "\x89PNG\r\n\x1a\n-artist-image-\0-bytes";
const QByteArray kImageBytes(kImageLiteral, sizeof kImageLiteral - 1);

// An unreadable file yields a marker instead of an empty array, so a missing file can't be
// mistaken for an empty one in a comparison.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// QVERIFY returns from this helper only. If the file can't be opened the test is marked failed,
// but the calling test function carries on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// One artwork step with recorded effects; the image address comes from `source`.
struct ArtworkRun {
    // What the lookup step answers: nullopt or an address. It must be set before run().
    OptionalText source;
    // Plays the part of the remembered address: a test may preset it, and each started download
    // overwrites it.
    OptionalText lastDownload;
    int lookups = 0;
    int downloads = 0;
    // Gives a test something to wait for when the run stops without setting a tile.
    bool lastDownloadAsked = false;
    // Images in the order they were set. The first entry is the nullopt that clears the previous
    // image; a result, if there is one, follows it.
    QList<OptionalText> images;
    // Tile images in order; an empty string is a tile without an image.
    QStringList tiles;

    // Starts one lookup and may return before it ends. The steps capture this object, so it has to
    // outlive them; the tests wait for a recorded effect before letting it go out of scope.
    void run(const QString& artist, const QString& folder) {
        ArtworkLookup::Steps steps;
        steps.sourceImage = [this](const QString&, const QString&) {
            ++lookups;
            // Copied on the calling thread, so the pool thread never touches the run object.
            const OptionalText address = source;
            return QtConcurrent::run([address] { return address; });
        };
        steps.lastDownloadAddress = [this] {
            lastDownloadAsked = true;
            return lastDownload;
        };
        steps.download = [this](const QString& address, const QString& path) {
            ++downloads;
            lastDownload = address;
            return ArtworkLookup::StartDownload(platform::BackgroundDownloader().CreateDownload(
                address, std::make_shared<platform::StorageFile>(path),
                platform::TransferLifetime::Transient));
        };
        steps.setImage = [this](const OptionalText& image) { images.append(image); };
        steps.tileUpdate = [this](const QString& image) { tiles.append(image); };
        ArtworkLookup::Run("title", artist, folder, steps, QCoreApplication::instance());
    }
};

} // namespace

class ArtworkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cacheFileName_data();
    void cacheFileName();
    void cachedImageNeedsNoRequest();
    void emptyCacheFileIsFetchedAgain();
    void noAddressGivesEmptyTile();
    void artistThatIsNoFileName_data();
    void artistThatIsNoFileName();
    void sameAddressAsLastDownload();
    void failedDownloadShowsTheAddress();
    void brokenOffDownloadLeavesNoPartialImage();
    void imageTooLargeOrTooSlowIsNotKept_data();
    void imageTooLargeOrTooSlowIsNotKept();
    void downloadEndedWithTheProcessLeavesNothing();
    void defaultImageReplaced();

    void tileEscapesItsValues();
    void tileFileKeepsTheLastGoodUpdate();

    void bitRate_data();
    void bitRate();
    void probeReadsOnlyTheHeaders();
    void probeDoesNotWaitForTheGlobalPool();

private:
    QString folder() const { return m_env->localFolder(); }
    QString imageAddress() const { return m_server->baseUrl() + "/images/mega.png"; }
    QStringList files() const { return QDir(folder()).entryList(QDir::Files | QDir::Hidden); }
    // Bytes in the partial files of image downloads.
    qint64 partialBytes() const {
        // Counts only what has reached the disk, so a result above zero proves that a transfer is
        // truly under way.
        qint64 bytes = 0;
        for (const QFileInfo& file : QDir(folder()).entryInfoList({"*.part-*"}, QDir::Files))
            bytes += file.size();
        return bytes;
    }

    // One server serves the whole test program, while the environment is replaced for each test.
    // Requests and replies therefore have to be reset in init().
    std::unique_ptr<test::TestHttpServer> m_server;
    std::unique_ptr<test::TestEnvironment> m_env;
};

void ArtworkTest::initTestCase() {
    m_server = std::make_unique<test::TestHttpServer>();
}

void ArtworkTest::init() {
    // Must come first: folder() and the tile path below both go through m_env.
    m_env = std::make_unique<test::TestEnvironment>();
    QVERIFY(QDir().mkpath(folder()));
    qputenv("ZANDOLE_TILE_FILE", (m_env->path() + "/cache/tile.xml").toUtf8());
    m_server->clearRequests();
    // Only one image exists and every other path gets a 404, which the failed-download test relies
    // on. Tests that call setReply() replace this behaviour until the next init().
    m_server->setHandler([](const test::RecordedRequest& request) {
        if (request.path == "/images/mega.png")
            return test::ScriptedReply{200, kImageBytes, "image/png"};
        return test::ScriptedReply{404, "not found", "text/plain"};
    });
}

void ArtworkTest::cleanup() {
    qunsetenv("ZANDOLE_TILE_FILE");
    m_env.reset();
}

void ArtworkTest::cacheFileName_data() {
    QTest::addColumn<QString>("artist");
    QTest::addColumn<OptionalText>("file");

    QTest::newRow("plain") << "Кино" << OptionalText("/f/Кино.png");
    QTest::newRow("question mark is fine here") << "Who?" << OptionalText("/f/Who?.png");
    // Dots are refused only when they are the whole name, as in the last two rows.
    QTest::newRow("dots inside") << "a..b" << OptionalText("/f/a..b.png");
    QTest::newRow("slash") << "AC/DC" << OptionalText();
    QTest::newRow("climbing out") << "../../etc/x" << OptionalText();
    // Joined from pieces because a literal with an embedded NUL would be cut there, and the row
    // would merely test "a".
    QTest::newRow("NUL") << QString("a") + QChar(u'\0') + "b" << OptionalText();
    QTest::newRow("empty") << "" << OptionalText();
    QTest::newRow("dot") << "." << OptionalText();
    QTest::newRow("dot dot") << ".." << OptionalText();
}

void ArtworkTest::cacheFileName() {
    QFETCH(QString, artist);
    QFETCH(OptionalText, file);
    QCOMPARE(ArtistImageCache::FileFor("/f", artist), file);
}

void ArtworkTest::cachedImageNeedsNoRequest() {
    const QString cached = folder() + "/Кино.png";
    writeFile(cached, "cached");
    ArtworkRun run;
    run.source = imageAddress();
    run.run("Кино", folder());
    // A cached image is shown at once, without a lookup.
    QCOMPARE(run.lookups, 0);
    // Compared without waiting: for a cached image, run() has to deliver both the clearing and the
    // result before it returns.
    QCOMPARE(run.images, (QList<OptionalText>{std::nullopt, cached}));
    QCOMPARE(run.tiles, QStringList{cached});
    QCOMPARE(readFile(cached), QByteArray("cached"));
}

void ArtworkTest::emptyCacheFileIsFetchedAgain() {
    const QString cached = folder() + "/A.png";
    // A file of zero bytes counts as not cached, so the lookup must fetch the image and replace
    // it.
    writeFile(cached, "");
    ArtworkRun run;
    run.source = imageAddress();
    run.run("A", folder());
    QTRY_COMPARE(run.tiles, QStringList{cached});
    // Success takes one lookup. The failure tests expect two, since the address is asked for again
    // once there is no cached file to show.
    QCOMPARE(run.lookups, 1);
    QCOMPARE(run.downloads, 1);
    QCOMPARE(run.images.last(), OptionalText(cached));
    QCOMPARE(readFile(cached), kImageBytes);
    QCOMPARE(files(), (QStringList{"A.png", "default.png"})); // no partial file left

    // The next lookup of the artist reads the file.
    ArtworkRun again;
    again.source = imageAddress();
    again.run("A", folder());
    QCOMPARE(again.lookups, 0);
    QCOMPARE(again.tiles, QStringList{cached});
}

void ArtworkTest::noAddressGivesEmptyTile() {
    // No address and an empty address must end alike: the image is cleared, set to nullopt again,
    // and the tile gets an empty string.
    for (const OptionalText& source : {OptionalText(), OptionalText(QString(""))}) {
        ArtworkRun run;
        run.source = source;
        run.run("Nobody", folder());
        QTRY_COMPARE(run.tiles, QStringList{QString()});
        QCOMPARE(run.images, (QList<OptionalText>{std::nullopt, std::nullopt}));
        QVERIFY(!QFile::exists(folder() + "/Nobody.png"));
    }
}

void ArtworkTest::artistThatIsNoFileName_data() {
    QTest::addColumn<QString>("artist");
    QTest::newRow("slash") << "AC/DC";
    QTest::newRow("climbing out") << "../victim";
    QTest::newRow("empty") << "";
    QTest::newRow("dot dot") << "..";
}

void ArtworkTest::artistThatIsNoFileName() {
    QFETCH(QString, artist);
    // With this directory present, "AC/DC" used as a path could really be written as DC.png inside
    // it. Without it such a write would fail by itself and the test would prove nothing.
    QVERIFY(QDir().mkpath(folder() + "/AC"));
    ArtworkRun run;
    run.source = imageAddress();
    run.run(artist, folder());
    // No cache: the image comes straight from its address, the tile has none.
    QTRY_COMPARE(run.tiles, QStringList{QString()});
    QCOMPARE(run.images.last(), OptionalText(imageAddress()));
    QCOMPARE(run.downloads, 0);
    QCOMPARE(run.lookups, 2);
    QCOMPARE(QDir(folder()).entryList(QDir::Files), QStringList{"default.png"});
    QVERIFY(QDir(folder() + "/AC").isEmpty());
    QVERIFY(!QFile::exists(m_env->path() + "/victim.png"));
}

void ArtworkTest::sameAddressAsLastDownload() {
    ArtworkRun run;
    run.source = imageAddress();
    run.lastDownload = imageAddress();
    run.run("B", folder());
    // This run sets no tile, so the test waits for the question about the last download instead.
    // The extra event pass then gives a wrongly started download or tile the chance to show up.
    QTRY_VERIFY(run.lastDownloadAsked);
    QCoreApplication::processEvents();
    QCOMPARE(run.downloads, 0);
    QCOMPARE(run.images, (QList<OptionalText>{std::nullopt}));
    QVERIFY(run.tiles.isEmpty());
    // Nothing is left under the cache name, nor beside it.
    QCOMPARE(files(), QStringList{"default.png"});
}

void ArtworkTest::failedDownloadShowsTheAddress() {
    ArtworkRun run;
    run.source = m_server->baseUrl() + "/images/gone.png";
    run.run("C", folder());
    QTRY_COMPARE(run.tiles, QStringList{QString()});
    QCOMPARE(run.downloads, 1);
    // The first lookup fed the download that met a 404; the second supplies the address shown in
    // place of the file.
    QCOMPARE(run.lookups, 2);
    QCOMPARE(run.images.last(), run.source);

    // An address that is not absolute gives no image at all.
    ArtworkRun relative;
    relative.source = QString("images/x.png");
    relative.run("AC/DC", folder());
    QTRY_COMPARE(relative.tiles, QStringList{QString()});
    // Only the initial clearing is recorded. Unlike a missing address, a relative one causes no
    // second setImage call, though the tile is still updated.
    QCOMPARE(relative.images, (QList<OptionalText>{std::nullopt}));
}

void ArtworkTest::brokenOffDownloadLeavesNoPartialImage() {
    sandbox::Sandbox service;
    const QString address = service.catalogue().first().url;
    service.setAudioFaults(address, sandbox::AudioFaults{0, false, 1000, 0});
    ArtworkRun run;
    run.source = address;
    run.run("E", folder());
    QTRY_COMPARE(run.tiles, QStringList{QString()});
    QCOMPARE(run.downloads, 1);
    QCOMPARE(run.images.last(), run.source);
    // Part of a body must not pass for the artist's image later: the next lookup
    // fetches again. Nor does the failed transfer wait to be resumed.
    QCOMPARE(files(), QStringList{"default.png"});
    auto listed = platform::BackgroundDownloader::GetCurrentDownloadsAsync();
    QVERIFY(listed.result().isEmpty());
}

void ArtworkTest::imageTooLargeOrTooSlowIsNotKept_data() {
    using Pieces = test::ScriptedReply::Pieces;
    // The cap itself is allowed: exactly this many bytes are kept, one more is refused.
    constexpr int cap = static_cast<int>(ArtworkLookup::MaxImageBytes);
    QTest::addColumn<test::ScriptedReply>("reply");
    QTest::addColumn<int>("workerTotal"); // seconds
    QTest::addColumn<bool>("kept");
    // A 60 s limit lies far beyond the 10 s the test waits, so in these rows size alone decides.
    // Only the dribbling row shortens it.
    QTest::newRow("at the cap") << test::ScriptedReply{200, QByteArray(cap, 'i'), "image/png"} << 60
                                << true;
    QTest::newRow("announced past the cap")
        << test::ScriptedReply{200, QByteArray(cap + 1, 'i'), "image/png"} << 60 << false;
    // 4 GiB in 20 s, were it read to the end.
    test::ScriptedReply endless;
    endless.pieces = Pieces{QByteArray(1024 * 1024, 'i'), 4096, std::chrono::milliseconds(5)};
    QTest::newRow("unannounced past the cap") << endless << 60 << false;
    test::ScriptedReply dribbling;
    // 50 bytes over about 5 s: far below the size cap but past the 1 s limit. If that limit were
    // ignored, the download would finish within the test's wait and be kept, failing the row.
    dribbling.pieces = Pieces{"i", 50, std::chrono::milliseconds(100)};
    QTest::newRow("dribbling past the total limit") << dribbling << 1 << false;
}

// An image past its cap, or slower than a worker's request may be, is cancelled as a
// failed download: nothing stays in the cache and the image comes from its address.
void ArtworkTest::imageTooLargeOrTooSlowIsNotKept() {
    QFETCH(test::ScriptedReply, reply);
    QFETCH(int, workerTotal);
    QFETCH(bool, kept);
    m_server->setReply(reply);
    const auto saved = platform::HttpClient::CurrentLimits();
    platform::HttpClient::Limits limits = saved;
    limits.workerTotal = std::chrono::seconds(workerTotal);
    platform::HttpClient::SetLimits(limits);
    ArtworkRun run;
    run.source = m_server->baseUrl() + "/images/big.png";
    run.run("G", folder());
    // The outcome is stored rather than checked with QTRY_VERIFY, which would return on a timeout
    // and leave the shortened limits in force for later tests. Checks start only after the limits
    // are restored.
    const bool ended = QTest::qWaitFor([&] { return !run.tiles.isEmpty(); }, 10000);
    platform::HttpClient::SetLimits(saved);
    QVERIFY(ended);
    QCOMPARE(run.downloads, 1);
    const QString cached = folder() + "/G.png";
    if (kept) {
        QCOMPARE(run.tiles, QStringList{cached});
        QCOMPARE(QFileInfo(cached).size(), qint64(ArtworkLookup::MaxImageBytes));
        return;
    }
    QCOMPARE(run.tiles, QStringList{QString()});
    QCOMPARE(run.images.last(), run.source);
    QCOMPARE(files(), QStringList{"default.png"});
    QVERIFY(platform::BackgroundDownloader::GetCurrentDownloadsAsync().result().isEmpty());
}

void ArtworkTest::downloadEndedWithTheProcessLeavesNothing() {
    sandbox::Sandbox service;
    const QString address = service.catalogue().first().url;
    service.setAudioFaults(address, sandbox::AudioFaults{20000, false, -1, 0});
    ArtworkRun run;
    run.source = address;
    run.run("F", folder());
    // Shutting down before any bytes are on disk would leave nothing to clean up, and the test
    // would pass without exercising the removal.
    QTRY_VERIFY(run.downloads == 1 && partialBytes() > 0);

    // The application ends mid-transfer; the next run starts from the registry.
    platform::BackgroundDownloader::Shutdown();
    QTRY_COMPARE(run.tiles, QStringList{QString()}); // the lookup ends uncached
    QCOMPARE(files(), QStringList{"default.png"});
    QVERIFY(platform::BackgroundDownloader::GetCurrentDownloadsAsync().result().isEmpty());
}

void ArtworkTest::defaultImageReplaced() {
    writeFile(folder() + "/default.png", "stale");
    // A cached artist image ends the run without a lookup or download, so the default image can be
    // compared as soon as run() returns.
    writeFile(folder() + "/D.png", "cached");
    ArtworkRun run;
    run.run("D", folder());
    QFile asset(ArtistImageCache::DefaultImageResource());
    QVERIFY(asset.open(QIODevice::ReadOnly));
    const QByteArray shipped = asset.readAll();
    QVERIFY(shipped.startsWith("\x89PNG"));
    QCOMPARE(readFile(folder() + "/default.png"), shipped);
}

void ArtworkTest::tileEscapesItsValues() {
    const QString xml = LiveTile::Xml("/c/R&B <1>.png", "Rock & Roll <live>", "Tom's \"band\"");
    // Attributes are quoted with apostrophes, so an unescaped apostrophe in a value would end one
    // early. The same body, closing tag included, is expected in both the medium and the wide
    // template.
    const QString binding =
        "<image src='/c/R&amp;B &lt;1&gt;.png' placement='background'/>"
        "<text hint-style='base'>Rock &amp; Roll &lt;live&gt;</text>"
        "<text hint-style='captionSubtle'>Tom&apos;s &quot;band&quot;</text></binding>";
    QCOMPARE(xml, "<tile><visual branding='nameAndLogo'><binding template='TileMedium'>" + binding +
                      "<binding template='TileWide'>" + binding + "</visual></tile>");
    // Read back, the texts are unchanged.
    QXmlStreamReader reader(xml);
    QStringList texts;
    // atEnd() also turns true on a parse error, so malformed XML shows up as too few texts. Two
    // texts in each of two bindings make four.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == u"text")
            texts.append(reader.readElementText());
    }
    QCOMPARE(texts, (QStringList{"Rock & Roll <live>", "Tom's \"band\"", "Rock & Roll <live>",
                                 "Tom's \"band\""}));
}

void ArtworkTest::tileFileKeepsTheLastGoodUpdate() {
    const QString file = platform::TileUpdater::FilePath();
    QCOMPARE(file, m_env->path() + "/cache/tile.xml");
    QVERIFY(LiveTile::Show("", "One & Two", "A"));
    QVERIFY(LiveTile::Show("/c/A.png", "Three", "A"));
    // The second update replaces the first entirely; nothing of "One & Two" may remain.
    QCOMPARE(QString::fromUtf8(readFile(file)), LiveTile::Xml("/c/A.png", "Three", "A"));
    // A title no XML document can hold leaves the tile as it was.
    QVERIFY(!LiveTile::Show("", QString("bad") + QChar(u'\x01'), "A"));
    QCOMPARE(QString::fromUtf8(readFile(file)), LiveTile::Xml("/c/A.png", "Three", "A"));
    platform::TileUpdateManager::CreateTileUpdaterForApplication().Clear();
    QVERIFY(!QFile::exists(file));
}

void ArtworkTest::bitRate_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("kbps");

    // The expected values fit kilobits of 1024 bits rounded to a multiple of 16. Here 8,000,000 /
    // 200 × 8 / 1024 = 312.5, or 19.53 steps, which rounds to 20 × 16 = 320. The explicit qint64
    // matters because a row's value must match its column type exactly.
    QTest::newRow("8,000,000 over 200 s") << qint64(8'000'000) << 200.0 << 320.0;
    // 5,120 × 8 / 1024 = 40 is 2.5 steps of 16, and the tie goes to the even 2, giving 32. In the
    // next row 56 is 3.5 steps and goes to 4, giving 64.
    QTest::newRow("half down to even") << qint64(5'120) << 1.0 << 32.0;
    QTest::newRow("half up to even") << qint64(7'168) << 1.0 << 64.0;
    QTest::newRow("no length") << qint64(-1) << 215.0 << 0.0;
    QTest::newRow("division truncates") << qint64(255) << 1.0 << 0.0;
    QTest::newRow("128 kb/s file") << qint64(3'456'789) << 216.0 << 128.0;
}

void ArtworkTest::bitRate() {
    QFETCH(qint64, length);
    QFETCH(double, duration);
    QFETCH(double, kbps);
    QCOMPARE(MediaPlayerHelperTestAccess::BitRateCalc(length, duration), kbps);
}

void ArtworkTest::probeReadsOnlyTheHeaders() {
    const QByteArray big(4'000'000, 'x');
    m_server->setReply({200, big, "audio/mpeg"});
    auto probe = ContentLengthProbe::Start(m_server->baseUrl() + "/track.mp3");
    probe.waitForFinished();
    QCOMPARE(probe.result(), std::optional<qint64>(4'000'000));
    // The length is obtained with a GET, not a HEAD request.
    QCOMPARE(m_server->lastRequest().method, QByteArray("GET"));

    // Nothing is expected to listen on this port. A failed connection must still finish the
    // future, with nullopt as its result.
    auto failed = ContentLengthProbe::Start("http://127.0.0.1:1/track.mp3");
    failed.waitForFinished();
    QCOMPARE(failed.result(), std::optional<qint64>());
}

void ArtworkTest::probeDoesNotWaitForTheGlobalPool() {
    // Every thread of the global pool is busy (list preparation, list files)...
    QThreadPool* global = QThreadPool::globalInstance();
    // The blocking jobs hold a reference to this local, so they must all have ended before the
    // function returns.
    QSemaphore release;
    const int busy = global->maxThreadCount();
    for (int i = 0; i < busy; ++i)
        global->start([&release] { release.acquire(); });
    // ...and the blocking network calls still run.
    m_server->setReply({200, QByteArray(1000, 'x'), "audio/mpeg"});
    // If the probe were queued on the global pool, it would sit behind the blocked jobs and the 5
    // s wait below would run out.
    auto probe = ContentLengthProbe::Start(m_server->baseUrl() + "/track.mp3");
    const bool finished = QTest::qWaitFor([&] { return probe.isFinished(); }, 5000);
    // One permit per blocked job, then a wait for the pool. Both come before the first check,
    // because a failing QVERIFY returns at once and would destroy the semaphore under waiting
    // threads.
    release.release(busy);
    global->waitForDone();
    QVERIFY(finished);
    QCOMPARE(probe.result(), std::optional<qint64>(1000));
}

// Creates a QCoreApplication without a GUI; ArtworkRun passes that instance to the lookup, and the
// waiting macros run its events.
QTEST_GUILESS_MAIN(ArtworkTest)
#include "tst_artwork.moc"
