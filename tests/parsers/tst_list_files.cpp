/*
 * Pins down the two XML list formats of XmlSerializeHelper: the local list in local.xml.xml and
 * the downloads list in downloads.xml. Lists built here are written, compared byte for byte with
 * golden files, read back and compared as text through describe(). Hand-written documents then
 * probe what the readers accept. The formats fail differently: a bad local file gives an empty
 * list and one notice on NotifyChannel, a bad downloads file gives an absent result without a
 * notice, and a downloads write with unwritable content throws. init() gives a test its own folder
 * and a fresh spy on the notices.
 */
#include "TestEnvironment.h"
#include "service/ListFileFormats.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"
#include "service/TrackCollection.h"
#include "service/XmlSerializeHelper.h"

#include <QDir>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>
#include <cmath>
#include <limits>

using platform::BackgroundTransferStatus;
using platform::OptionalText;
using SDK::ListFileError;
using SDK::XmlSerializeHelper;
using SDK::Data::AudioTrackList;
using SDK::Data::AudioTracks;
using SDK::Data::AudioTracksPtr;

Q_DECLARE_METATYPE(AudioTrackList)

namespace {

// Stops the whole run when the file is missing. An empty result instead would equal readFile()'s
// answer for a file that was not written, and the comparison would pass.
QByteArray golden(const QString& name) {
    QFile file(qEnvironmentVariable("ZANDOLE_TEST_DATA") + "/" + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing test data %s", qPrintable(name));
    return file.readAll();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Sets the seven members the local file stores. The parameters share one type, so the compiler
// accepts swapped arguments; the order is aid, localUri, url, title, artist, owner, duration.
AudioTracksPtr localTrack(OptionalText aid, OptionalText localUri, OptionalText url,
                          OptionalText title, OptionalText artist, OptionalText owner,
                          OptionalText duration) {
    auto t = std::make_shared<AudioTracks>();
    t->aid = std::move(aid);
    t->localUri = std::move(localUri);
    t->url = std::move(url);
    t->title = std::move(title);
    t->artist = std::move(artist);
    t->owner_id = std::move(owner);
    t->duration = std::move(duration);
    return t;
}

// Every stored member; an absent record as "nil".
QString describe(const AudioTracksPtr& t) {
    if (!t)
        return "nil";
    // Quotes keep the cases apart: absent is -, empty is '' and a text of one dash is '-'.
    const auto text = [](const OptionalText& v) { return v ? "'" + *v + "'" : QString("-"); };
    // NaN differs from itself and -0 equals 0, so comparing the doubles would invent or miss
    // differences; both get a spelling of their own. Seventeen significant digits tell
    // neighbouring doubles apart: 0.1 + 0.2 gives 0.30000000000000004, not 0.3.
    const double p = t->Percent();
    const QString percent = std::isnan(p)                 ? "NaN"
                            : (p == 0 && std::signbit(p)) ? "-0"
                                                          : QString::number(p, 'g', 17);
    return QStringList{QString::number(t->length),
                       text(t->post),
                       text(t->aid),
                       text(t->owner_id),
                       text(t->local_id),
                       QString::number(t->Added()),
                       text(t->artist),
                       text(t->title),
                       text(t->duration),
                       text(t->url),
                       text(t->genre),
                       text(t->albom_img),
                       text(t->localUri),
                       QString::number(t->LocalStatus()),
                       QString::number(static_cast<int>(t->DownloadStatus())),
                       percent,
                       text(t->BytesDownload()),
                       QString::number(t->Focused()),
                       QString::number(t->PlaybackStatus())}
        .join('|');
}

QStringList describe(const AudioTrackList& tracks) {
    QStringList result;
    for (const auto& t : tracks)
        result << describe(t);
    return result;
}

// Content of local_tracks.xml, so the two have to change together. The first record brings the
// characters XML escapes and Cyrillic; the second has absent and empty texts side by side, CR, LF
// and tab, and an emoji that takes two UTF-16 units.
AudioTrackList goldenLocalTracks() {
    return {localTrack("456", "/home/u/Music/Zandole Cache/Song.mp3",
                       "https://cs1.example/a.mp3?x=1&y=2", "Песня <live>", "R&B \"Q\"", "-12",
                       "3:07"),
            localTrack("457", std::nullopt, "", "a\r\nb\tc", "тест 😀", "1", std::nullopt)};
}

AudioTracksPtr download(qint64 length, BackgroundTransferStatus status, double percent) {
    auto t = std::make_shared<AudioTracks>();
    t->length = length;
    t->setDownloadStatus(status);
    t->setPercent(percent);
    return t;
}

// Content of downloads_tracks.xml, in the same order. The first record fills the text members, the
// second mixes absent and empty ones, and the null pointer stands for a nil entry. The rest pair
// status names with doubles and lengths that are hard to write: infinities, NaN, negative zero,
// both ends of qint64, and numbers large or small enough to raise the question of exponent
// notation.
AudioTrackList goldenDownloads() {
    using S = BackgroundTransferStatus;
    auto full = download(5242880, S::Running, 12.5);
    full->post = "Ann Lee 22.07 в 6:26";
    full->aid = "456";
    full->owner_id = "-12";
    full->local_id = "789";
    full->setAdded(true);
    full->artist = "R&B <x>";
    full->title = "Песня";
    full->duration = "3:07";
    full->url = "https://cs1.example/a.mp3?x=1&y=2";
    full->genre = "";
    full->albom_img = "";
    full->localUri = "/home/u/Music/Zandole Cache/Песня.mp3";
    full->setBytesDownload(QString("0.6 MB / 5 MB"));
    auto small = download(-1, S::Idle, 0);
    small->aid = "1";
    small->url = "";
    small->setLocalStatus(true);
    small->setBytesDownload(QString(""));
    const double inf = std::numeric_limits<double>::infinity();
    return {full,
            small,
            nullptr,
            download(0, S::PausedByApplication, 100),
            download(0, S::PausedCostedNetwork, inf),
            download(0, S::PausedNoNetwork, -inf),
            download(0, S::Completed, std::nan("")),
            download(0, S::Canceled, -0.0),
            download(std::numeric_limits<qint64>::max(), S::Error, 1e20),
            download(std::numeric_limits<qint64>::min(), S::PausedSystemPolicy, 0.1 + 0.2),
            download(0, S::Idle, 1e-5),
            download(0, S::Idle, 123456789012345),
            download(0, S::Idle, 0.0001)};
}

// Beginnings of the notices; the tests also require the notice to be longer, so some detail has to
// follow the newline.
const QString readNotice = "Ошибка чтения локального файла: local.xml.xml\n";
const QString writeNotice = "Ошибка записи в локльный файл: local.xml.xml\n";

} // namespace

class ListFilesTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void localFileIsByteExact_data();
    void localFileIsByteExact();
    void localWriteReplacesWholeFile();
    void localTextXmlCannotHoldKeepsOldFile();
    void localCreationFailureReachesCaller();
    void localReadGroupsByAid();
    void localReadFailures_data();
    void localReadFailures();
    void localReadOnWorkerNotifiesOnUiThread();
    void localReadLeavesSharedListToCaller();
    void localClear();

    void downloadFileIsByteExact_data();
    void downloadFileIsByteExact();
    void downloadReadRules_data();
    void downloadReadRules();
    void downloadWriteFailuresKeepOldFile_data();
    void downloadWriteFailuresKeepOldFile();
    void downloadWriteSkips();

private:
    QString localPath() const { return m_env->localFolder() + "/local.xml.xml"; }
    QString downloadsPath() const { return m_env->localFolder() + "/downloads.xml"; }
    // Hidden files and folders count too, so a temporary file left beside the list would show up.
    QStringList folderEntries() const {
        return QDir(m_env->localFolder())
            .entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<QSignalSpy> m_notices;
};

void ListFilesTest::init() {
    m_env = std::make_unique<test::TestEnvironment>();
    QDir().mkpath(m_env->localFolder());
    // NotifyContext() is shared by the tests, but a new spy counts from zero.
    m_notices = std::make_unique<QSignalSpy>(&Zandole::NotifyChannel::NotifyContext(),
                                             &Zandole::NotifyElement::NotifyTextChanged);
}

void ListFilesTest::cleanup() {
    m_notices.reset();
    m_env.reset();
}

void ListFilesTest::localFileIsByteExact_data() {
    QTest::addColumn<AudioTrackList>("tracks");
    QTest::addColumn<QString>("file");
    QTest::newRow("empty list") << AudioTrackList{} << "local_empty.xml";
    QTest::newRow("absent and empty texts, escapes") << goldenLocalTracks() << "local_tracks.xml";
}

void ListFilesTest::localFileIsByteExact() {
    QFETCH(AudioTrackList, tracks);
    QFETCH(QString, file);
    XmlSerializeHelper::XmlSerialize(tracks);
    QCOMPARE(readFile(localPath()), golden(file));
    QCOMPARE(folderEntries(), QStringList{"local.xml.xml"});

    // Read back: absent members come back as empty text, every record saved.
    const AudioTrackList read = XmlSerializeHelper::XmlDeserialize();
    QCOMPARE(m_notices->count(), 0);
    AudioTrackList expected;
    for (const auto& t : tracks) {
        auto e = localTrack(t->aid.value_or(""), t->localUri.value_or(""), t->url.value_or(""),
                            t->title.value_or(""), t->artist.value_or(""), t->owner_id.value_or(""),
                            t->duration.value_or(""));
        // describe() includes LocalStatus, which the reader sets and the source tracks lack.
        e->setLocalStatus(true);
        expected << e;
    }
    QCOMPARE(describe(read), describe(expected));
}

void ListFilesTest::localWriteReplacesWholeFile() {
    // Far longer than the golden file, so a write without truncation would leave a tail of x.
    writeFile(localPath(), QByteArray(100000, 'x'));
    XmlSerializeHelper::XmlSerialize({});
    QCOMPARE(readFile(localPath()), golden("local_empty.xml"));
}

void ListFilesTest::localTextXmlCannotHoldKeepsOldFile() {
    XmlSerializeHelper::XmlSerialize(goldenLocalTracks());
    const QByteArray before = readFile(localPath());
    // A control character, a noncharacter and a lone surrogate: three code units XML 1.0 forbids.
    for (const QString& bad : {QString("a\x01"), QString(QChar(0xFFFE)), QString(QChar(0xD800))}) {
        auto tracks = goldenLocalTracks();
        // The bad text sits in the last record, after a good one, so a writer that went straight
        // to the old file would already have damaged it.
        tracks.last()->title = bad;
        XmlSerializeHelper::XmlSerialize(tracks);
        QCOMPARE(readFile(localPath()), before);
        QCOMPARE(folderEntries(), QStringList{"local.xml.xml"});
    }
    // One notice for each of the three texts, and no exception.
    QCOMPARE(m_notices->count(), 3);
    const auto& model = Zandole::NotifyChannel::NotifyContext();
    QVERIFY(model.NotifyText()->startsWith(writeNotice));
    QVERIFY(model.NotifyText()->size() > writeNotice.size());
    QCOMPARE(model.Glyph(), OptionalText(QString(QChar(0xE25B))));
}

void ListFilesTest::localCreationFailureReachesCaller() {
    // The local folder is a plain file: nothing can be created in it.
    QDir(m_env->localFolder()).removeRecursively();
    writeFile(m_env->localFolder(), "not a folder");
    // Unlike unwritable text, a file that cannot be created is left to the caller: the error is
    // thrown and no notice appears.
    QVERIFY_THROWS_EXCEPTION(ListFileError, XmlSerializeHelper::XmlSerialize({}));
    QCOMPARE(m_notices->count(), 0);
}

// Items with the same aid merge into one record, in order of first appearance, and a member comes
// from the first item that has it. Here the order is 2, 1. For aid 1 the url is v1, from the first
// item, and the local_uri l comes from the second, as the first has none. The unknown elements
// extra and other are passed over, so aid 9 yields no record.
void ListFilesTest::localReadGroupsByAid() {
    writeFile(localPath(), "<AudioTracks>"
                           "<item><duration>1:00</duration><aid>2</aid><local_uri>a</local_uri>"
                           "<url>u</url><title>t</title><artist>r</artist><owner>o</owner>"
                           "<extra/></item>"
                           "<item><aid>1</aid><url>v1</url></item>"
                           "<other><aid>9</aid></other>"
                           "<item><aid>2</aid><local_uri>b</local_uri><url>x</url><title>y</title>"
                           "<artist>z</artist><owner>w</owner><duration>2:00</duration></item>"
                           "<item><aid>1</aid><url>v2</url><local_uri>l</local_uri><title>T</title>"
                           "<artist>A</artist><owner>O</owner><duration>D</duration></item>"
                           "</AudioTracks>");
    const AudioTrackList read = XmlSerializeHelper::XmlDeserialize();
    QCOMPARE(m_notices->count(), 0);
    auto first = localTrack("2", "a", "u", "t", "r", "o", "1:00");
    auto second = localTrack("1", "l", "v1", "T", "A", "O", "D");
    first->setLocalStatus(true);
    second->setLocalStatus(true);
    QCOMPARE(describe(read), describe(AudioTrackList{first, second}));
}

void ListFilesTest::localReadFailures_data() {
    QTest::addColumn<QByteArray>("content"); // null: no file
    // A complete record, so that a row fails for the one reason in its name.
    const QByteArray item = "<item><aid>1</aid><local_uri/><url/><title/><artist/><owner/>"
                            "<duration/></item>";
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("not xml") << QByteArray("just text");
    QTest::newRow("truncated") << golden("local_tracks.xml").left(300);
    QTest::newRow("other root") << QByteArray("<ArrayOfAudioTracks>" + item +
                                              "</ArrayOfAudioTracks>");
    QTest::newRow("root in a namespace")
        << QByteArray("<AudioTracks xmlns=\"urn:x\">" + item + "</AudioTracks>");
    // A good item comes first, yet the whole read fails: there is no partial list.
    QTest::newRow("item without aid")
        << QByteArray("<AudioTracks>" + item + "<item><url/></item></AudioTracks>");
    // Merging by aid cannot fill the gap, since neither item with aid 2 has a duration. An empty
    // element would do, an absent one does not.
    QTest::newRow("duration nowhere in its aid")
        << QByteArray("<AudioTracks>" + item +
                      "<item><aid>2</aid><local_uri/><url/><title/><artist/><owner/></item>"
                      "<item><aid>2</aid><title/></item></AudioTracks>");
    QTest::newRow("undeclared entity")
        << QByteArray("<AudioTracks><item><aid>1</aid><local_uri/><url/><title>&nbsp;</title>"
                      "<artist/><owner/><duration/></item></AudioTracks>");
    // The error comes after the last record, so the reader has to parse to the end of the file
    // before it returns a list.
    QTest::newRow("text after the root") << QByteArray("<AudioTracks>" + item + "</AudioTracks>x");
}

void ListFilesTest::localReadFailures() {
    QFETCH(QByteArray, content);
    if (!content.isNull())
        writeFile(localPath(), content);
    QVERIFY(XmlSerializeHelper::XmlDeserialize().isEmpty());
    QCOMPARE(m_notices->count(), 1);
    const auto& model = Zandole::NotifyChannel::NotifyContext();
    QVERIFY2(model.NotifyText()->startsWith(readNotice), qPrintable(*model.NotifyText()));
    QVERIFY(model.NotifyText()->size() > readNotice.size());
    QCOMPARE(model.Glyph(), OptionalText(QString(QChar(0xE25B))));
}

void ListFilesTest::localReadOnWorkerNotifiesOnUiThread() {
    QThread* seenOn = nullptr;
    // A direct connection runs the lambda on the thread that emits. A queued or automatic one
    // would run it on this object's thread and hide a notice sent from the worker.
    connect(
        &Zandole::NotifyChannel::NotifyContext(), &Zandole::NotifyElement::NotifyTextChanged, this,
        [&] { seenOn = QThread::currentThread(); }, Qt::DirectConnection);
    // No file exists, so the read fails on the worker. result() blocks the UI thread meanwhile, so
    // the read must not wait for its notice to be handled; the notice arrives when QTRY_COMPARE
    // runs the event loop.
    const AudioTrackList read = QtConcurrent::run(&XmlSerializeHelper::XmlDeserialize).result();
    QVERIFY(read.isEmpty());
    QTRY_COMPARE(m_notices->count(), 1);
    QCOMPARE(seenOn, QCoreApplication::instance()->thread());
    // The lambda refers to the local seenOn, and the test object outlives this function.
    disconnect(&Zandole::NotifyChannel::NotifyContext(), nullptr, this, nullptr);
}

void ListFilesTest::localReadLeavesSharedListToCaller() {
    // The read on a worker builds its own list while the UI thread keeps changing the
    // shared one; only the caller's assignment replaces it.
    XmlSerializeHelper::XmlSerialize(goldenLocalTracks());
    auto& shared = Data::Lists::LocalTracks();
    shared.clear();
    auto future = QtConcurrent::run([] {
        AudioTrackList last;
        for (int i = 0; i < 50; ++i)
            last = XmlSerializeHelper::XmlDeserialize();
        return last;
    });
    AudioTrackList mine;
    while (!future.isFinished()) {
        auto t = std::make_shared<AudioTracks>();
        shared.append(t);
        mine << t;
        // Beyond 20 entries the oldest one leaves both lists, so mine stays a mirror of shared
        // without growing: the 21st append removes the first.
        if (mine.size() > 20)
            QVERIFY(shared.removeOne(mine.takeFirst()));
    }
    // Same pointers in the same order: the reads added nothing and removed nothing.
    QCOMPARE(shared.snapshot(), mine);
    const AudioTrackList read = future.result();
    QCOMPARE(read.size(), 2);
    QCOMPARE(m_notices->count(), 0);
    shared.assign(read);
    QCOMPARE(shared.snapshot(), read);
    // The list is global and would carry its tracks into later tests.
    shared.clear();
}

void ListFilesTest::localClear() {
    XmlSerializeHelper::XmlSerialize({});
    XmlSerializeHelper::XmlSerializeClear();
    QVERIFY(!QFile::exists(localPath()));
    XmlSerializeHelper::XmlSerializeClear(); // a missing file is no failure
}

void ListFilesTest::downloadFileIsByteExact_data() {
    QTest::addColumn<AudioTrackList>("tracks");
    QTest::addColumn<QString>("file");
    QTest::newRow("empty collection") << AudioTrackList{} << "downloads_empty.xml";
    QTest::newRow("every status, special doubles, nil entry")
        << goldenDownloads() << "downloads_tracks.xml";
}

void ListFilesTest::downloadFileIsByteExact() {
    QFETCH(AudioTrackList, tracks);
    QFETCH(QString, file);
    Data::TrackCollection collection;
    collection.assign(tracks);
    XmlSerializeHelper::Serialize(&collection, XmlSerializeHelper::DOWNLOADS_FILE);
    QCOMPARE(readFile(downloadsPath()), golden(file));
    QCOMPARE(folderEntries(), QStringList{"downloads.xml"});

    const auto read = XmlSerializeHelper::Deserialize("downloads.xml");
    QVERIFY(read);
    // Compared with the source itself: unlike the local file, this one brings absent texts back as
    // absent, and nil entries, NaN and negative zero survive too.
    QCOMPARE(describe(*read), describe(tracks));
}

void ListFilesTest::downloadReadRules_data() {
    QTest::addColumn<QByteArray>("content");   // null: no file
    QTest::addColumn<QStringList>("expected"); // "<absent>" alone: absent result

    const QByteArray ns = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    const auto doc = [&](const QByteArray& body) {
        return "<ArrayOfAudioTracks " + ns + ">" + body + "</ArrayOfAudioTracks>";
    };
    const QString fresh = describe(std::make_shared<AudioTracks>());
    const auto with = [](const std::function<void(AudioTracks&)>& change) {
        auto t = std::make_shared<AudioTracks>();
        change(*t);
        return describe(t);
    };
    // Tells a refused document from an accepted one without records, whose expected list is empty.
    const QStringList absent{"<absent>"};

    QTest::newRow("missing file") << QByteArray() << absent;
    QTest::newRow("not xml") << QByteArray("<ArrayOfAudioTracks>") << absent;
    QTest::newRow("other document element") << QByteArray("<AudioTracks/>") << absent;
    QTest::newRow("document element in a namespace")
        << QByteArray("<ArrayOfAudioTracks xmlns=\"urn:x\"/>") << absent;
    // Nil counts as an empty list, not as absent, and the child inside is not read.
    QTest::newRow("nil document element")
        << QByteArray("<ArrayOfAudioTracks " + ns +
                      " xsi:nil=\"true\"><AudioTracks/></ArrayOfAudioTracks>")
        << QStringList{};
    QTest::newRow("empty record keeps new-record values")
        << doc("<AudioTracks/>") << QStringList{fresh};
    // Of repeated members the first wins, so url is u and aid is 1. Spaces around numbers are
    // dropped: " -5 " gives -5 and " 1e2 " gives 100. 1 and 0 serve as booleans.
    QTest::newRow("any order, repeats and other names skipped")
        << doc("<AudioTracks><url>u</url><aid>1</aid><aid>2</aid><foo>x</foo>"
               "<length> -5 </length><Added>1</Added><LocalStatus>0</LocalStatus>"
               "<Percent> 1e2 </Percent><url>v</url></AudioTracks>")
        << QStringList{with([](AudioTracks& t) {
               t.url = "u";
               t.aid = "1";
               t.length = -5;
               t.setAdded(true);
               t.setPercent(100);
           })};
    // Three things are passed over: loose text, Other, and an AudioTracks of another namespace;
    // the record after them is still read.
    QTest::newRow("other elements and text between records")
        << doc("text<Other><aid>1</aid></Other><AudioTracks xmlns=\"urn:x\"/>"
               "<AudioTracks><aid>2</aid></AudioTracks>")
        << QStringList{with([](AudioTracks& t) { t.aid = "2"; })};
    QTest::newRow("member in another namespace is skipped")
        << doc("<AudioTracks xmlns:p=\"urn:p\"><p:aid>1</p:aid><aid xmlns=\"urn:q\">2</aid>"
               "</AudioTracks>")
        << QStringList{fresh};
    // In contrast to numbers, text keeps its spaces.
    QTest::newRow("whitespace-only text stays")
        << doc("<AudioTracks><title>  </title><url></url></AudioTracks>")
        << QStringList{with([](AudioTracks& t) {
               t.title = "  ";
               t.url = "";
           })};
    // A nil record keeps its place as a null pointer and its aid is dropped. xsi:type is accepted
    // when it names the record's own type, and the unknown attribute other is ignored.
    QTest::newRow("nil entry and own type")
        << doc("<AudioTracks xsi:nil=\"true\"><aid>1</aid></AudioTracks>"
               "<AudioTracks xsi:type=\"AudioTracks\" other=\"x\"><aid>2</aid></AudioTracks>")
        << QStringList{"nil", with([](AudioTracks& t) { t.aid = "2"; })};
    QTest::newRow("other xsi:type") << doc("<AudioTracks xsi:type=\"Other\"/>") << absent;
    QTest::newRow("undeclared prefix")
        << doc("<AudioTracks><q:aid>1</q:aid></AudioTracks>") << absent;
    QTest::newRow("bad length") << doc("<AudioTracks><length>1.0</length></AudioTracks>") << absent;
    // 2^63, one more than qint64 can hold.
    QTest::newRow("length overflow")
        << doc("<AudioTracks><length>9223372036854775808</length></AudioTracks>") << absent;
    QTest::newRow("bad boolean") << doc("<AudioTracks><Added>yes</Added></AudioTracks>") << absent;
    QTest::newRow("status name in other case")
        << doc("<AudioTracks><DownloadStatus>running</DownloadStatus></AudioTracks>") << absent;
    QTest::newRow("status by number")
        << doc("<AudioTracks><DownloadStatus>1</DownloadStatus></AudioTracks>") << absent;
    // Infinity itself can be stored, as goldenDownloads() shows, but not under this spelling.
    QTest::newRow("bad double") << doc("<AudioTracks><Percent>inf</Percent></AudioTracks>")
                                << absent;
    QTest::newRow("member holding elements")
        << doc("<AudioTracks><aid><b/></aid></AudioTracks>") << absent;
    // Not XML, so not read (the entity would otherwise come back as "&amp;nbsp;").
    QTest::newRow("undeclared entity in a title")
        << doc("<AudioTracks><title>&nbsp;</title></AudioTracks>") << absent;
    QTest::newRow("duplicate attribute") << doc("<AudioTracks other=\"1\" other=\"2\"/>") << absent;
    QTest::newRow("control character")
        << doc("<AudioTracks><title>\x07</title></AudioTracks>") << absent;
    // C3 opens a two-byte sequence, and 28 is no continuation byte, which would lie in 80 to BF.
    QTest::newRow("invalid UTF-8")
        << doc("<AudioTracks><title>\xC3\x28</title></AudioTracks>") << absent;
    // 21 UTF-16 units make 42 bytes. The length is given because the text contains zero bytes, at
    // which the constructor would otherwise stop. FF FE marks little-endian order, which the cast
    // yields on a little-endian machine.
    QTest::newRow("UTF-16 with byte-order mark")
        << "\xFF\xFE" + QByteArray(reinterpret_cast<const char*>(u"<ArrayOfAudioTracks/>"), 42)
        << QStringList{};
}

void ListFilesTest::downloadReadRules() {
    QFETCH(QByteArray, content);
    QFETCH(QStringList, expected);
    if (!content.isNull())
        writeFile(downloadsPath(), content);
    const auto read = XmlSerializeHelper::Deserialize("downloads.xml");
    QCOMPARE(m_notices->count(), 0);
    if (expected == QStringList{"<absent>"}) {
        QVERIFY(!read);
        return;
    }
    QVERIFY(read);
    QCOMPARE(describe(*read), expected);
}

void ListFilesTest::downloadWriteFailuresKeepOldFile_data() {
    QTest::addColumn<AudioTracksPtr>("bad");
    auto status = std::make_shared<AudioTracks>();
    // 8 is a value the writer has no name for; writing the number instead would give a file the
    // reader refuses.
    status->setDownloadStatus(static_cast<BackgroundTransferStatus>(8));
    auto text = std::make_shared<AudioTracks>();
    text->setBytesDownload(QString("\x1b[0m"));
    QTest::newRow("status without a name") << status;
    QTest::newRow("text XML cannot hold") << text;
}

void ListFilesTest::downloadWriteFailuresKeepOldFile() {
    QFETCH(AudioTracksPtr, bad);
    const AudioTrackList good = goldenDownloads();
    XmlSerializeHelper::Serialize(&good, "downloads.xml");
    AudioTrackList tracks = good;
    // At index 1 the bad record follows a good one, so a writer that streams into the old file
    // would have spoilt it by then.
    tracks.insert(1, bad);
    QVERIFY_THROWS_EXCEPTION(ListFileError,
                             XmlSerializeHelper::Serialize(&tracks, "downloads.xml"));
    QCOMPARE(readFile(downloadsPath()), golden("downloads_tracks.xml"));
    QCOMPARE(folderEntries(), QStringList{"downloads.xml"});
    QCOMPARE(m_notices->count(), 0);
}

void ListFilesTest::downloadWriteSkips() {
    writeFile(downloadsPath(), "old");
    // The cast picks the overload; a bare nullptr would fit both pointer types. A null source
    // leaves the old file alone instead of writing an empty list.
    XmlSerializeHelper::Serialize(static_cast<const Data::TrackCollection*>(nullptr),
                                  "downloads.xml");
    QCOMPARE(readFile(downloadsPath()), QByteArray("old"));

    // An existing entry that cannot be written to is skipped without a word.
    QDir(m_env->localFolder()).mkdir("blocked.xml");
    const AudioTrackList none;
    XmlSerializeHelper::Serialize(&none, "blocked.xml");
    QVERIFY(QFileInfo(m_env->localFolder() + "/blocked.xml").isDir());
    QVERIFY(!XmlSerializeHelper::Deserialize("blocked.xml"));

    // A folder that cannot hold files makes the write fail loudly.
    QDir(m_env->localFolder()).removeRecursively();
    writeFile(m_env->localFolder(), "not a folder");
    // The difference from blocked.xml: there is no existing entry to skip and the file cannot be
    // created, so the error is thrown.
    QVERIFY_THROWS_EXCEPTION(ListFileError, XmlSerializeHelper::Serialize(&none, "downloads.xml"));
}

QTEST_GUILESS_MAIN(ListFilesTest)
#include "tst_list_files.moc"
