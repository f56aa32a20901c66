/*
 * Drives track downloads from start to saved file against the loopback server, covering names,
 * progress, failures, queueing, cancelling and restarts. A started record sits in ActiveDownloads,
 * even after a failure, until it completes and moves to LocalTracks or is cancelled;
 * requestOperations and the downloader's registry follow the operation itself. These are static,
 * so init() and cleanup() reset them around every data row. The restart tests let a child process
 * begin the transfer, end it, write the list file and then resume in this process.
 */
#include "RangeServer.h"
#include "TestEnvironment.h"
#include "platform/BackgroundDownloader.h"
#include "playback/DownloadTrackHelper.h"
#include "service/Constants.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"
#include "service/XmlSerializeHelper.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <csignal>
#include <memory>

using namespace Zandole::Helpers;
using platform::BackgroundDownloader;
using platform::BackgroundTransferStatus;
using SDK::Data::AudioTracks;

namespace {

// Lets a batch of downloads run to its end; whether every download of it started.
bool batchStarted(QFuture<bool> batch) {
    // qWaitFor turns the event loop until the batch is done, for at most its default five seconds,
    // and the result is read only after that, as result() would otherwise block the loop the batch
    // needs. False means a refused start or a timeout.
    return QTest::qWaitFor([&] { return batch.isFinished(); }) && batch.result();
}

QByteArray noise(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    // Seeded by the size, so equal sizes give equal bytes and a rerun sees the same data; bytes
    // that vary make a part stored at the wrong offset show up.
    QRandomGenerator generator(static_cast<quint32>(size));
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

AudioTracksPtr record(const QString& url, const platform::OptionalText& title) {
    auto track = std::make_shared<AudioTracks>();
    track->url = url;
    track->title = title;
    return track;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    // A missing file reads as empty, so comparing with a non-empty body also proves that the file
    // exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Means listed, not moving: a record whose transfer failed stays in this list and still counts.
bool isRunning(const AudioTracksPtr& track) {
    return Data::Lists::ActiveDownloads().contains(track);
}

bool isSaved(const AudioTracksPtr& track) {
    return Data::Lists::LocalTracks().snapshot().contains(track);
}

void saveDownloadList(const SDK::Data::AudioTrackList& tracks) {
    SDK::XmlSerializeHelper::Serialize(&tracks, SDK::XmlSerializeHelper::DOWNLOADS_FILE);
}

QList<platform::DownloadOperationPtr> currentDownloads() {
    return BackgroundDownloader::GetCurrentDownloadsAsync().result();
}

} // namespace

class DownloadsTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nameSymbolTest_data();
    void nameSymbolTest();
    void trackFileName_data();
    void trackFileName();
    void longTitleTwice();
    void progressAndCompletion_data();
    void progressAndCompletion();
    void sameTitleAndAddressTwice();
    void serverWithoutSize();
    void failedTransferStaysListed_data();
    void failedTransferStaysListed();
    void droppedConnectionResumesOnAttach_data();
    void droppedConnectionResumesOnAttach();
    void moreThanAnnounced_data();
    void moreThanAnnounced();
    void aFewRunTheRestWait();
    void cancelOneRemovesItsFile();
    void cancelAll();
    void plainFileNames_data();
    void plainFileNames();
    void refusedStarts_data();
    void refusedStarts();
    void batchStopsAtFirstFailure();
    void restartResumesFromOffset();
    void normalEndResumesFromOffset_data();
    void normalEndResumesFromOffset();
    void finishedWhileClosedGoesToSavedTracks();

private:
    QString cacheFile(const QString& name) const {
        return m_env->musicFolder() + "/Zandole Cache/" + name;
    }
    void resetLists();
    // The restart tests: a song served slowly enough for a child process to end
    // mid-transfer, the part of it that child left in the file, and the resumed end.
    QString serveSlowSong(const QByteArray& target = "/long.mp3");
    void checkPartialSong();
    void checkSongResumed();

    test::ServedFile m_song;
    QByteArray m_songTarget; // the request target the server sees
    // Set by checkPartialSong(), which therefore has to run before checkSongResumed().
    qint64 m_partial = 0;

    std::unique_ptr<test::TestEnvironment> m_env;
    std::unique_ptr<test::RangeServer> m_server;
    std::unique_ptr<QSignalSpy> m_notices;
};

// Clears only the lists; init() and cleanup() both stop the transfers with Shutdown() before they
// call it.
void DownloadsTest::resetLists() {
    Data::Lists::ActiveDownloads().clear();
    Data::Lists::LocalTracks().clear();
    DownloadTrackHelper::requestOperations.clear();
}

QString DownloadsTest::serveSlowSong(const QByteArray& target) {
    m_song = test::ServedFile();
    // 1500000 bytes at 1000000 per second take about 1.5 s, which leaves the child time to report
    // and end before the last byte.
    m_song.body = noise(1500000);
    m_song.bytesPerSecond = 1000000;
    m_songTarget = target;
    m_server->serve(target, m_song);
    return m_server->url(target);
}

// After the child ended: part of the song is in the file, and from now on the song is
// served at full speed.
void DownloadsTest::checkPartialSong() {
    // Measured in the file and not taken from the child's report, since more bytes may have
    // arrived after that line was printed. This size is the offset the resumed request has to
    // name.
    m_partial = QFileInfo(cacheFile("Long.mp3")).size();
    QVERIFY2(m_partial > 0 && m_partial < m_song.body.size(),
             qPrintable(QString::number(m_partial)));
    m_song.bytesPerSecond = 0;
    // serve() replaces the file record but not the logged ranges, so the child's request still
    // counts in checkSongResumed().
    m_server->serve(m_songTarget, m_song);
}

// The resumed transfer asked for the rest only, and the file holds the whole song.
void DownloadsTest::checkSongResumed() {
    // The empty entry is the child's first request. With 300000 bytes on disk the second has to be
    // "bytes=300000-"; a third request or another offset fails.
    QCOMPARE(m_server->ranges(m_songTarget),
             (QList<QByteArray>{"", "bytes=" + QByteArray::number(m_partial) + "-"}));
    QVERIFY(contents(cacheFile("Long.mp3")) == m_song.body);
}

void DownloadsTest::init() {
    BackgroundDownloader::Shutdown();
    m_env = std::make_unique<test::TestEnvironment>();
    m_server = std::make_unique<test::RangeServer>();
    resetLists();
    // progressAndCompletion() changes the default locale, which would otherwise carry over to the
    // next test.
    QLocale::setDefault(QLocale::c());
    m_notices = std::make_unique<QSignalSpy>(&Zandole::NotifyChannel::NotifyContext(),
                                             &Zandole::NotifyElement::NotifyTextChanged);
}

// Transfers stop first, while the server and the folders are still there; the environment goes
// last.
void DownloadsTest::cleanup() {
    BackgroundDownloader::Shutdown();
    resetLists();
    m_notices.reset();
    m_server.reset();
    m_env.reset();
}

void DownloadsTest::nameSymbolTest_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("slash and marks") << "AC/DC: Live?"
                                     << "ACDC Live";
    // Each of the fourteen characters between the letters goes, while the next row shows a
    // backslash, angle brackets and dots staying.
    QTest::newRow("all fourteen") << QString::fromUtf8("a!\"№#;$%^:&?*/|b") << "ab";
    QTest::newRow("kept") << R"(a\b <c>. d)"
                          << R"(a\b <c>. d)";
    QTest::newRow("empty") << ""
                           << "";
    // Nothing is left here, and no ending is added at this step; plainFileNames() shows that such
    // a title still gives a file.
    QTest::newRow("only removed") << "?!"
                                  << "";
}

void DownloadsTest::nameSymbolTest() {
    QFETCH(QString, name);
    QFETCH(QString, cleaned);
    QCOMPARE(DownloadTrackHelper::NameSymbolTest(name), cleaned);
}

// Names are held to 200 bytes of UTF-8 with ".mp3", so 196 remain for the title, and the cut
// counts bytes, not characters: 98 two-byte letters, 65 three-byte ones (195 bytes) or 49
// surrogate pairs.
void DownloadsTest::trackFileName_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    const QString a(300, QLatin1Char('a'));
    const QString ya(300, QChar(0x44F));        // two bytes in UTF-8
    const QString hiragana(300, QChar(0x3042)); // three
    QString notes;                              // four: a surrogate pair each
    for (int i = 0; i < 300; ++i)
        notes += QString::fromUcs4(U"\U0001F3B5");
    QTest::newRow("marks first") << "AC/DC: Live?"
                                 << "ACDC Live.mp3";
    QTest::newRow("controls") << QString("a") + QChar(0) + "\tb\nc\x1f\x7f" + QChar(0x1b) + "d"
                              << "abcd.mp3";
    // U+202E shows the text after it from right to left, so this name would look like
    // "songexe.mp3". With the mark gone and the ending added after the real one, the name reads as
    // it is stored.
    QTest::newRow("override makes exe read as mp3")
        << QString::fromUtf8("song\u202E3pm.exe") << "song3pm.exe.mp3";
    // The eight other marks of these two groups; U+202E has the row above.
    QTest::newRow("every bidirectional override and isolate")
        << QString::fromUtf8("a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i")
        << "abcdefghi.mp3";
    // U+200F, a direction mark, and U+2029, a paragraph separator, are neither control characters
    // nor overrides or isolates, and stay.
    QTest::newRow("marks and others kept")
        << QString::fromUtf8("\u200F\u2029a\\b <c>. d \u041F\u0435\u0441\u043D\u044F")
        << QString::fromUtf8("\u200F\u2029a\\b <c>. d \u041F\u0435\u0441\u043D\u044F.mp3");
    QTest::newRow("exactly 200") << QString(196, QLatin1Char('a'))
                                 << QString(196, QLatin1Char('a')) + ".mp3";
    QTest::newRow("one byte") << a << a.left(196) + ".mp3";
    QTest::newRow("two bytes") << ya << ya.left(98) + ".mp3";
    QTest::newRow("three bytes") << hiragana << hiragana.left(65) + ".mp3";
    QTest::newRow("pairs kept whole") << notes << notes.left(2 * 49) + ".mp3";
    // 195 bytes and a two-byte letter make 197, one too many, so the letter goes whole and the
    // name ends at 199 bytes.
    QTest::newRow("cut before a wide character")
        << QString(195, QLatin1Char('a')) + QChar(0x44F) << QString(195, QLatin1Char('a')) + ".mp3";
    QTest::newRow("dropped characters take no room")
        << QString(196, QLatin1Char('a')) + QString(50, QChar(0x202E)) + "z"
        << QString(196, QLatin1Char('a')) + ".mp3";
}

void DownloadsTest::trackFileName() {
    QFETCH(QString, title);
    QFETCH(QString, file);
    const QString name = DownloadTrackHelper::TrackFileName(title);
    QCOMPARE(name, file);
    QVERIFY(name.toUtf8().size() <= DownloadTrackHelper::TrackFileNameBytes);
    // A name cut inside a surrogate pair would come back from UTF-8 with a replacement character
    // and differ.
    QCOMPARE(QString::fromUtf8(name.toUtf8()), name); // whole characters only
}

// The second download of a long title gets a numbered name that still fits.
void DownloadsTest::longTitleTwice() {
    test::ServedFile served;
    served.body = noise(5000);
    m_server->serve("/x.mp3", served);
    const QString title(300, QChar(0x44F));
    const auto first = record(m_server->url("/x.mp3"), title);
    const auto second = record(m_server->url("/x.mp3"), title);
    QVERIFY(batchStarted(DownloadTrackHelper::StartTrackDownloads({first, second})));
    QTRY_VERIFY(isSaved(first) && isSaved(second));
    QCOMPARE(first->file->Path(), cacheFile(title.left(98) + ".mp3"));
    // The number comes on top of the 200 bytes: 196 + 4 + 4 make 204, still within the 255 bytes a
    // file name may have.
    QCOMPARE(second->file->Path(), cacheFile(title.left(98) + " (2).mp3"));
    QVERIFY(contents(second->file->Path()) == served.body);
}

void DownloadsTest::progressAndCompletion_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    // 3456789 / 1048576 is 3.2966 and 7340032 / 1048576 is exactly 7, so the text counts in units
    // of 1048576 bytes, with two decimals and the locale's separator.
    QTest::newRow("point") << QLocale::c() << QString::fromUtf8("3.30/7.00 МБ");
    QTest::newRow("comma") << QLocale(QLocale::Russian, QLocale::Russia)
                           << QString::fromUtf8("3,30/7,00 МБ");
}

void DownloadsTest::progressAndCompletion() {
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    const QByteArray body = noise(7340032);
    test::ServedFile served;
    served.body = body;
    // The hold freezes the transfer at a known count, so text and percentage can be compared
    // exactly before the rest is let through.
    served.holdAt = 3456789;
    m_server->serve("/song.mp3", served);

    const auto track = record(m_server->url("/song.mp3"), "Song");
    QVERIFY(DownloadTrackHelper::StartTrackDownload(track));
    QVERIFY(track->download);
    // No event loop turn has passed since the start: record, list and status are set by the call
    // itself, while the text still says it waits, for no progress has been handled.
    QVERIFY(isRunning(track));
    QCOMPARE(track->DownloadStatus(), BackgroundTransferStatus::Running);
    QCOMPARE(track->BytesDownload(), platform::OptionalText(QString::fromUtf8("Ожидание")));
    QCOMPARE(DownloadTrackHelper::requestOperations, QList{track->download});

    QTRY_COMPARE(track->BytesDownload(), platform::OptionalText(text));
    // 3456789 of 7340032 bytes are about 47.1 percent; the record gives whole percent.
    QCOMPARE(track->Percent(), 47.0);
    QCOMPARE(track->DownloadStatus(), BackgroundTransferStatus::Running);
    QCOMPARE(currentDownloads(), QList{track->download});
    QCOMPARE(m_notices->count(), 0);

    m_server->release("/song.mp3");
    QTRY_VERIFY(isSaved(track));
    QVERIFY(!isRunning(track));
    const QString path = cacheFile("Song.mp3");
    QCOMPARE(track->localUri, platform::OptionalText(path));
    QVERIFY(track->file);
    QCOMPARE(track->file->Path(), path);
    QCOMPARE(track->length, qint64(body.size()));
    QVERIFY(track->LocalStatus());
    QCOMPARE(track->DownloadStatus(), BackgroundTransferStatus::Completed);
    QCOMPARE(track->Percent(), 100.0);
    QCOMPARE(m_notices->count(), 1);
    auto& notice = Zandole::NotifyChannel::NotifyContext();
    QCOMPARE(notice.NotifyText(), platform::OptionalText(QString::fromUtf8("Song - загружен!")));
    QCOMPARE(notice.Glyph(), platform::OptionalText(Zandole::Strings::Constants::infoIcon));
    QVERIFY(contents(path) == body);
    QTRY_VERIFY(DownloadTrackHelper::requestOperations.isEmpty());
    QTRY_VERIFY(currentDownloads().isEmpty());
}

void DownloadsTest::sameTitleAndAddressTwice() {
    const QByteArray body = noise(600000);
    test::ServedFile served;
    served.body = body;
    // 600000 bytes at 1000000 per second keep the first transfer going for 0.6 s, so the second
    // starts while it runs.
    served.bytesPerSecond = 1000000;
    m_server->serve("/live.mp3", served);
    const auto first = record(m_server->url("/live.mp3"), "AC/DC: Live?");
    const auto second = record(m_server->url("/live.mp3"), "AC/DC: Live?");
    QVERIFY(DownloadTrackHelper::StartTrackDownload(first));
    QVERIFY(DownloadTrackHelper::StartTrackDownload(second));

    // Each record follows its own transfer and ends with its own file.
    QTRY_VERIFY(isSaved(first) && isSaved(second));
    QCOMPARE(first->file->Path(), cacheFile("ACDC Live.mp3"));
    QCOMPARE(second->file->Path(), cacheFile("ACDC Live (2).mp3"));
    // The records share title and address, so only the operation tells them apart; a match by
    // address could mix the files up.
    QCOMPARE(first->file, first->download->ResultFile());
    QCOMPARE(second->file, second->download->ResultFile());
    QVERIFY(contents(first->file->Path()) == body);
    QVERIFY(contents(second->file->Path()) == body);
    QCOMPARE(m_notices->count(), 2);
    QVERIFY(Data::Lists::ActiveDownloads().isEmpty());
}

void DownloadsTest::serverWithoutSize() {
    const QByteArray body = noise(300000);
    test::ServedFile served;
    served.body = body;
    // The closing of the connection marks the end, so Percent() has no total to work with before
    // completion and length has to come from what arrived.
    served.sendLength = false;
    m_server->serve("/stream.mp3", served);
    const auto track = record(m_server->url("/stream.mp3"), "Stream");
    QVERIFY(DownloadTrackHelper::StartTrackDownload(track));

    QTRY_VERIFY(isSaved(track));
    QVERIFY(!isRunning(track));
    QCOMPARE(track->Percent(), 100.0);
    QCOMPARE(track->DownloadStatus(), BackgroundTransferStatus::Completed);
    QCOMPARE(track->length, qint64(body.size()));
    QCOMPARE(m_notices->count(), 1);
    QVERIFY(contents(cacheFile("Stream.mp3")) == body);
}

void DownloadsTest::failedTransferStaysListed_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("not found") << 404;
    QTest::newRow("server error") << 500;
}

void DownloadsTest::failedTransferStaysListed() {
    QFETCH(int, status);
    test::ServedFile served;
    served.status = status;
    m_server->serve("/gone.mp3", served);
    const auto track = record(m_server->url("/gone.mp3"), "Gone");
    QVERIFY(DownloadTrackHelper::StartTrackDownload(track));

    // The failure takes the operation out of requestOperations but leaves the record listed,
    // unsaved and without a notice.
    QTRY_COMPARE(track->DownloadStatus(), BackgroundTransferStatus::Error);
    QTRY_VERIFY(DownloadTrackHelper::requestOperations.isEmpty());
    QVERIFY(isRunning(track));
    QVERIFY(!isSaved(track));
    QCOMPARE(m_notices->count(), 0);
    // The error page never lands in the track's file.
    QCOMPARE(QFileInfo(cacheFile("Gone.mp3")).size(), 0);
}

void DownloadsTest::droppedConnectionResumesOnAttach_data() {
    QTest::addColumn<bool>("honourRange");
    QTest::newRow("ranges") << true;
    QTest::newRow("ranges ignored") << false;
}

void DownloadsTest::droppedConnectionResumesOnAttach() {
    QFETCH(bool, honourRange);
    const QByteArray body = noise(1000000);
    test::ServedFile served;
    served.body = body;
    served.dropAt = 400000;
    served.honourRange = honourRange;
    m_server->serve("/drop.mp3", served);
    const auto track = record(m_server->url("/drop.mp3"), "Drop");
    QVERIFY(DownloadTrackHelper::StartTrackDownload(track));

    // Content-Length promised 1000000 bytes and the connection closed at 400000, which counts as
    // an error. The part on disk and the registered operation both stay, and the resumed request
    // depends on them.
    QTRY_COMPARE(track->DownloadStatus(), BackgroundTransferStatus::Error);
    QTRY_VERIFY(DownloadTrackHelper::requestOperations.isEmpty());
    QVERIFY(isRunning(track));
    QCOMPARE(QFileInfo(cacheFile("Drop.mp3")).size(), 400000);
    QCOMPARE(currentDownloads(), QList{track->download});

    // Attaches to the operation that is there instead of making one; the server drops once, so
    // this reply runs to the end.
    DownloadTrackHelper::StartDownload(track->download, false);
    QTRY_VERIFY(isSaved(track));
    // Either way the second request names the offset. When the server ignores it and answers 200
    // with the whole body, the file has to be begun again; appending would give 1400000 bytes.
    QCOMPARE(m_server->ranges("/drop.mp3"), (QList<QByteArray>{"", "bytes=400000-"}));
    QVERIFY(contents(cacheFile("Drop.mp3")) == body);
    QCOMPARE(track->length, qint64(body.size()));
}

void DownloadsTest::moreThanAnnounced_data() {
    QTest::addColumn<bool>("resumed");    // the reply is a 206 that continues the file
    QTest::addColumn<bool>("sendLength"); // the reply has a Content-Length
    QTest::addColumn<bool>("completes");  // the announced bytes count as the whole file
    // curl itself reads no further than a Content-Length.
    QTest::newRow("content length") << false << true << true;
    // The reply says "bytes 400000-599999/600000" without a length and then sends 600000 bytes, so
    // the excess reaches the client and the transfer fails.
    QTest::newRow("content range") << true << false << false;
    // Content-Length is 600000 - 400000 = 200000 here, so reading stops right at the announced
    // end.
    QTest::newRow("content range and length") << true << true << true;
}

// A server that sends more than it announced never puts more than that in the file.
void DownloadsTest::moreThanAnnounced() {
    QFETCH(bool, resumed);
    QFETCH(bool, sendLength);
    QFETCH(bool, completes);
    constexpr qint64 announced = 600000;
    test::ServedFile served;
    served.body = noise(1000000);
    if (resumed) {
        served.dropAt = 400000; // the first reply is the whole file, cut
    } else {
        served.sendLength = sendLength;
        served.announcedSize = announced;
    }
    m_server->serve("/big.mp3", served);
    const auto track = record(m_server->url("/big.mp3"), "Big");
    QVERIFY(DownloadTrackHelper::StartTrackDownload(track));
    if (resumed) {
        QTRY_COMPARE(track->DownloadStatus(), BackgroundTransferStatus::Error);
        QTRY_VERIFY(DownloadTrackHelper::requestOperations.isEmpty());
        // The drop has to go, as serve() would arm it again and end the resumed reply after its
        // first chunk.
        served.dropAt = -1;
        served.sendLength = sendLength;
        served.announcedSize = announced;
        m_server->serve("/big.mp3", served);
        DownloadTrackHelper::StartDownload(track->download, false);
    }
    if (completes) {
        QTRY_VERIFY(isSaved(track));
    } else {
        // The transfer fails (the record may still count as complete when the excess came
        // in a read of its own, after every announced byte).
        QTRY_VERIFY(DownloadTrackHelper::requestOperations.isEmpty());
        QCOMPARE(track->download->Progress().Status, BackgroundTransferStatus::Error);
    }
    // Holds for finished and failed transfers alike: at most 600000 bytes, and those in their
    // right places.
    const QByteArray stored = contents(cacheFile("Big.mp3"));
    QVERIFY2(stored.size() <= announced, qPrintable(QString::number(stored.size())));
    QVERIFY(served.body.startsWith(stored));
}

void DownloadsTest::aFewRunTheRestWait() {
    // Three more than may run at once, so some have to queue whatever the limit is.
    constexpr int count = BackgroundDownloader::RunningTransferLimit + 3;
    test::ServedFile served;
    served.body = noise(100000);
    served.holdAt = 1000; // every transfer that runs stops here until released
    SDK::Data::AudioTrackList tracks;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = "/q" + QByteArray::number(i) + ".mp3";
        m_server->serve(path, served);
        tracks.append(record(m_server->url(path), "Q" + QString::number(i)));
    }
    // The first starts at once; the others each after a turn of the event loop.
    QFuture<bool> batch = DownloadTrackHelper::StartTrackDownloads(tracks);
    QCOMPARE(Data::Lists::ActiveDownloads().items(), SDK::Data::AudioTrackList{tracks.first()});
    QVERIFY(!batch.isFinished());
    QVERIFY(batchStarted(batch));
    QCOMPARE(Data::Lists::ActiveDownloads().items(), tracks);

    // The server logs one range entry per request, so the sizes add up to the number of requests.
    auto requested = [&] {
        int asked = 0;
        for (int i = 0; i < count; ++i)
            asked += int(m_server->ranges("/q" + QByteArray::number(i) + ".mp3").size());
        return asked;
    };
    QTRY_COMPARE(requested(), int(BackgroundDownloader::RunningTransferLimit));
    // The first ones run; the others wait, reported as idle, still "Ожидание" in their
    // records, and are listed like the running ones.
    for (int i = 0; i < count; ++i) {
        // Places are given in starting order, and with every running transfer held none comes free
        // during the loop.
        const bool running = i < BackgroundDownloader::RunningTransferLimit;
        QTRY_COMPARE(tracks[i]->download->Progress().Status,
                     running ? BackgroundTransferStatus::Running : BackgroundTransferStatus::Idle);
        if (!running)
            QCOMPARE(tracks[i]->BytesDownload(),
                     platform::OptionalText(QString::fromUtf8("Ожидание")));
    }
    QCOMPARE(currentDownloads().size(), count);

    // A waiting one cancels at once, without ever asking the server.
    DownloadTrackHelper::CancelTrackDownload(tracks.last());
    // Checked without a wait: when the call returns, the state is final and no file is there.
    QCOMPARE(tracks.last()->download->Progress().Status, BackgroundTransferStatus::Canceled);
    QVERIFY(!QFile::exists(cacheFile("Q" + QString::number(count - 1) + ".mp3")));

    // Released for the queued ones as well, before they ask: their hold is gone by then and they
    // run straight through.
    for (int i = 0; i < count; ++i)
        m_server->release("/q" + QByteArray::number(i) + ".mp3");
    for (int i = 0; i < count - 1; ++i)
        QTRY_VERIFY(isSaved(tracks[i]));
    QCOMPARE(requested(), count - 1);
    // The registry lets the last operation go once its completion has been handled.
    QTRY_VERIFY(currentDownloads().isEmpty());
}

void DownloadsTest::cancelOneRemovesItsFile() {
    const QByteArray body = noise(1000000);
    test::ServedFile served;
    served.body = body;
    served.bytesPerSecond = 1000000;
    m_server->serve("/a.mp3", served);
    m_server->serve("/b.mp3", served);
    const auto first = record(m_server->url("/a.mp3"), "A");
    const auto second = record(m_server->url("/b.mp3"), "B");
    QVERIFY(batchStarted(DownloadTrackHelper::StartTrackDownloads({first, second})));
    QTRY_VERIFY(first->Percent() > 0 && first->Percent() < 100);

    // Held apart from the record, so the operation can be asked for its state after the record has
    // left the list.
    const auto cancelled = first->download;
    DownloadTrackHelper::CancelTrackDownload(first);
    QVERIFY(!isRunning(first));
    QVERIFY(!DownloadTrackHelper::requestOperations.contains(cancelled));
    // The list and requestOperations change within the call; state and file follow from the
    // running transfer, so they are polled.
    QTRY_COMPARE(cancelled->Progress().Status, BackgroundTransferStatus::Canceled);
    QTRY_VERIFY(!QFile::exists(cacheFile("A.mp3")));
    QVERIFY(!currentDownloads().contains(cancelled));

    QTRY_VERIFY(isSaved(second));
    QVERIFY(!isSaved(first));
    // Asked again after B has finished: a late write must not have brought the file back.
    QVERIFY(!QFile::exists(cacheFile("A.mp3")));
    QCOMPARE(m_notices->count(), 1);
}

void DownloadsTest::cancelAll() {
    DownloadTrackHelper::CancelDownloads();
    // Its continuation was queued to the UI thread before this marker.
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    QTRY_VERIFY(ran);
    QCOMPARE(m_notices->count(), 0);

    test::ServedFile served;
    served.body = noise(1000000);
    // Two seconds for each file, so both are still under way when everything is cancelled.
    served.bytesPerSecond = 500000;
    m_server->serve("/a.mp3", served);
    m_server->serve("/b.mp3", served);
    const auto first = record(m_server->url("/a.mp3"), "A");
    const auto second = record(m_server->url("/b.mp3"), "B");
    QVERIFY(batchStarted(DownloadTrackHelper::StartTrackDownloads({first, second})));
    QTRY_VERIFY(first->Percent() > 0 && second->Percent() > 0);

    DownloadTrackHelper::CancelDownloads();
    QTRY_VERIFY(Data::Lists::ActiveDownloads().isEmpty());
    QVERIFY(DownloadTrackHelper::requestOperations.isEmpty());
    QTRY_VERIFY(!QFile::exists(cacheFile("A.mp3")) && !QFile::exists(cacheFile("B.mp3")));
    QTRY_VERIFY(currentDownloads().isEmpty());
    // Time for a completion or notice that was already queued to show itself, since the checks
    // below expect nothing to happen.
    QTest::qWait(100);
    QVERIFY(!isSaved(first) && !isSaved(second));
    QCOMPARE(m_notices->count(), 0);
}

void DownloadsTest::plainFileNames_data() {
    QTest::addColumn<platform::OptionalText>("title");
    QTest::addColumn<QString>("file");
    // ".mp3" is a plain file name: titles that clean to nothing still download.
    QTest::newRow("absent") << platform::OptionalText() << ".mp3";
    QTest::newRow("empty") << platform::OptionalText("") << ".mp3";
    QTest::newRow("question mark") << platform::OptionalText("?") << ".mp3";
    QTest::newRow("exclamations") << platform::OptionalText("!!!") << ".mp3";
    QTest::newRow("dot") << platform::OptionalText(".") << "..mp3";
    // The slash goes, and ".." with the ending makes an ordinary name of three dots and mp3, not a
    // step out of the folder.
    QTest::newRow("slash before dot dot") << platform::OptionalText("/..") << "...mp3";
    QTest::newRow("nul") << platform::OptionalText(QString("a") + QChar(0) + "b") << "ab.mp3";
    // Past 255 bytes with ".mp3" a file cannot be made at all.
    QTest::newRow("long") << platform::OptionalText(QString(300, QChar(0x44F)))
                          << QString(98, QChar(0x44F)) + ".mp3";
}

void DownloadsTest::plainFileNames() {
    QFETCH(platform::OptionalText, title);
    QFETCH(QString, file);
    test::ServedFile served;
    served.body = noise(1000);
    m_server->serve("/x.mp3", served);
    const auto track = record(m_server->url("/x.mp3"), title);
    QVERIFY(DownloadTrackHelper::StartTrackDownload(track));
    QTRY_VERIFY(isSaved(track));
    QCOMPARE(track->file->Path(), cacheFile(file));
    QVERIFY(contents(cacheFile(file)) == served.body);
}

void DownloadsTest::refusedStarts_data() {
    QTest::addColumn<platform::OptionalText>("title");
    QTest::addColumn<platform::OptionalText>("url"); // absent: the server's address
    // The address is refused before any file is made.
    QTest::newRow("file address") << platform::OptionalText("T")
                                  << platform::OptionalText("file:///etc/passwd");
    QTest::newRow("fd address") << platform::OptionalText("T") << platform::OptionalText("fd://5");
    QTest::newRow("no address") << platform::OptionalText("T") << platform::OptionalText("");
}

void DownloadsTest::refusedStarts() {
    QFETCH(platform::OptionalText, title);
    QFETCH(platform::OptionalText, url);
    const auto track = record(url.value_or(m_server->url("/x.mp3")), title);
    // The refusal comes at once and leaves the record as it was, without an operation and
    // unlisted.
    QVERIFY(!DownloadTrackHelper::StartTrackDownload(track));
    QVERIFY(!track->download);
    QVERIFY(Data::Lists::ActiveDownloads().isEmpty());
    // Nothing was made beside or inside the cache folder.
    QStringList made = QDir(m_env->musicFolder())
                           .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The cache folder itself may have been made; the check after this wants it empty, and a
    // missing folder lists as empty too.
    made.removeAll("Zandole Cache");
    QVERIFY2(made.isEmpty(), qPrintable(made.join(',')));
    QVERIFY(QDir(m_env->musicFolder() + "/Zandole Cache")
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .isEmpty());
}

void DownloadsTest::batchStopsAtFirstFailure() {
    test::ServedFile served;
    served.body = noise(1000);
    m_server->serve("/ok.mp3", served);
    const auto first = record(m_server->url("/ok.mp3"), "First");
    const auto refused = record(QStringLiteral("fd://5"), "Refused");
    const auto third = record(m_server->url("/ok.mp3"), "Third");
    // The start of the refused record fails, which ends the batch with false; the third is not
    // tried, and what the first has begun goes on.
    QVERIFY(!batchStarted(DownloadTrackHelper::StartTrackDownloads({first, refused, third})));

    QVERIFY(first->download);
    QVERIFY(!refused->download && !third->download);
    QCOMPARE(Data::Lists::ActiveDownloads().items(), (SDK::Data::AudioTrackList{first}));
    auto& notice = Zandole::NotifyChannel::NotifyContext();
    // Tells a refused start from a timeout, for which batchStarted() also gives false.
    QCOMPARE(notice.NotifyText(),
             platform::OptionalText(QString::fromUtf8("Что-то пошло ни так.")));
    QCOMPARE(notice.Glyph(), platform::OptionalText(Zandole::Strings::Constants::errorIcon));
    QTRY_VERIFY(isSaved(first));
    QVERIFY(!QFile::exists(cacheFile("Third.mp3")));
}

void DownloadsTest::restartResumesFromOffset() {
    const QString url = serveSlowSong();
    QProcess child;
    child.start(DOWNLOAD_CHILD, {"midway", url, "Long"});
    QVERIFY(child.waitForStarted());
    // The line appears once bytes are in the file, so the kill falls within the 1.5 s transfer.
    // SIGKILL gives the child no chance to save or tidy anything, and the resume has to rest on
    // what was on disk by then.
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 10000);
    QVERIFY(child.readLine().startsWith("progress "));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    checkPartialSong();
    // A failed QVERIFY in the helper leaves only the helper, so the test has to stop itself.
    if (QTest::currentTestFailed())
        return;

    // The download list file as the last run's suspension left it.
    saveDownloadList({record(m_server->url("/no-longer.mp3"), "Orphan"), record(url, "Long")});
    const QFuture<void> resumed = DownloadTrackHelper::ResumeSavedDownloads();
    QTRY_VERIFY(resumed.isFinished());
    // The song's record alone is listed; the orphan has no registered transfer to attach to.
    QCOMPARE(Data::Lists::ActiveDownloads().count(), 1);
    const auto saved = Data::Lists::ActiveDownloads().at(0);
    QCOMPARE(saved->url, platform::OptionalText(url));
    QVERIFY(saved->download);

    QTRY_VERIFY(isSaved(saved));
    checkSongResumed();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(saved->length, qint64(m_song.body.size()));
    QCOMPARE(m_notices->count(), 1);
    // The saved record whose transfer is gone was dropped.
    QCOMPARE(Data::Lists::LocalTracks().size(), 1);
    QVERIFY(Data::Lists::ActiveDownloads().isEmpty());
    QTRY_VERIFY(currentDownloads().isEmpty());
}

void DownloadsTest::normalEndResumesFromOffset_data() {
    QTest::addColumn<QByteArray>("path");   // what the record's address ends with
    QTest::addColumn<QByteArray>("target"); // what the server is asked for
    QTest::newRow("normal form") << QByteArray("/long.mp3") << QByteArray("/long.mp3");
    // Texts that Qt's own text form of the address rewrites: the record is matched by
    // the address exactly as it was given.
    QTest::newRow("escaped letter") << QByteArray("/%6Cong.mp3") << QByteArray("/long.mp3");
    // Only part of this address changes: %7E becomes a tilde while %20 stays.
    QTest::newRow("escaped tilde and blank")
        << QByteArray("/long.mp3?a=%7E%20b") << QByteArray("/long.mp3?a=~%20b");
    QTest::newRow("escaped Cyrillic")
        << QByteArray("/long.mp3?t=%D0%B0") << QByteArray("/long.mp3?t=%D0%B0");
    QTest::newRow("blank") << QByteArray("/long.mp3?t=a b") << QByteArray("/long.mp3?t=a%20b");
}

void DownloadsTest::normalEndResumesFromOffset() {
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, target);
    // The returned address is left aside: the server knows the file by the target, while the child
    // and the saved record use the address as the row writes it.
    serveSlowSong(target);
    const QString url = m_server->url(path);
    // The application quits mid-transfer: the transfer stops and stays registered.
    QProcess child;
    child.start(DOWNLOAD_CHILD, {"quit", url, "Long"});
    QVERIFY(child.waitForFinished(10000));
    // A crash would leave a partial file too, so the normal end is checked by itself.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    checkPartialSong();
    if (QTest::currentTestFailed())
        return;

    saveDownloadList({record(url, "Long")});
    DownloadTrackHelper::ResumeSavedDownloads();
    QTRY_COMPARE(Data::Lists::LocalTracks().size(), 1);
    checkSongResumed();
}

void DownloadsTest::finishedWhileClosedGoesToSavedTracks() {
    const QByteArray body = noise(200000);
    test::ServedFile served;
    served.body = body;
    served.holdAt = 100000; // until the child's UI thread is held
    m_server->serve("/done.mp3", served);
    const QString url = m_server->url("/done.mp3");

    QProcess child;
    child.start(DOWNLOAD_CHILD, {"finished", url, "Done"});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 10000);
    QCOMPARE(child.readLine(), QByteArray("running\n"));
    // Let go only after "running": the child prints it from its UI thread, which then stays in a
    // loop, so the completion cannot be handled there.
    m_server->release("/done.mp3");
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine(), 10000);
    // All bytes are in and the operation says Completed, but the child's record was not moved; the
    // kill freezes that state.
    QCOMPARE(child.readLine(), QByteArray("finished\n"));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());

    auto stored = record(url, "Done");
    // Unlike the 200000 bytes of the file, so the check below shows that the stored length is kept
    // and not measured anew.
    stored->length = 123;
    saveDownloadList({stored});
    const QFuture<void> resumed = DownloadTrackHelper::ResumeSavedDownloads();
    QTRY_VERIFY(resumed.isFinished());

    // ResumeSavedDownloads() has put the finished record among the saved tracks by the time its
    // future ends, with no notice posted.
    QCOMPARE(Data::Lists::LocalTracks().size(), 1);
    const auto saved = Data::Lists::LocalTracks().snapshot().at(0);
    QCOMPARE(saved->url, platform::OptionalText(url));
    QVERIFY(!isRunning(saved));
    QVERIFY(saved->download);
    QVERIFY(saved->LocalStatus());
    QCOMPARE(saved->DownloadStatus(), BackgroundTransferStatus::Completed);
    QCOMPARE(saved->localUri, platform::OptionalText(cacheFile("Done.mp3")));
    QCOMPARE(saved->file->Path(), cacheFile("Done.mp3"));
    QCOMPARE(saved->length, qint64(123));
    QCOMPARE(m_notices->count(), 0);
    // The child's request is the only one: a completed file is not fetched again.
    QCOMPARE(m_server->ranges("/done.mp3").size(), 1);
    QVERIFY(contents(cacheFile("Done.mp3")) == body);
    QTRY_VERIFY(currentDownloads().isEmpty());
}

QTEST_GUILESS_MAIN(DownloadsTest)
#include "tst_downloads.moc"
