/*
 * Sends real HTTP requests to a Sandbox on loopback and compares the answers with what the same
 * object reports directly. One instance serves the whole run and is reset before each test. The
 * audio tests read generated files whole, in ranges and with faults switched on, while the token
 * and scrobble tests build their requests from the sandbox's own configuration. The last tests
 * start the separate executable as a process and judge it by its output, the file it writes and
 * its exit code.
 */
#include "Fetch.h"
#include "sandbox/Sandbox.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <csignal>
#include <pugixml.hpp>

using sandbox::AudioFaults;
using sandbox::Sandbox;
using test::Fetch;
using test::Fetched;

// Lets the fault settings travel through a QVariant, which the data tables and QFETCH need. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(AudioFaults)

namespace {

// Hashes the UTF-8 bytes and gives lower-case hex, so Cyrillic text must be in UTF-8 on both sides
// for the signatures to match.
QString md5(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

// Separators are escaped as well: "a&b=c" becomes "a%26b%3Dc" and stays one value inside a query.
QString encoded(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// The path and query of an address of the sandbox.
QString target(const QString& url) {
    // The encoded form is kept because a request line cannot carry a raw blank. The question mark
    // is added only when there is a query, so a plain path stays as it is.
    const QUrl parsed(url);
    return parsed.path(QUrl::FullyEncoded) +
           (parsed.hasQuery() ? '?' + parsed.query(QUrl::FullyEncoded) : QString());
}

} // namespace

class SandboxTest : public QObject {
    Q_OBJECT

private slots:
    // Tests leave state behind, such as the fault for all addresses in faultForOneAddressWins, and
    // the scrobble test counts its records from zero. Both depend on this reset.
    void init() { m_sandbox.reset(); }

    void configurationPointsAtTheSandbox();
    void audioIsARealWavFile();
    void rangeRequests_data();
    void rangeRequests();
    void audioFaults_data();
    void audioFaults();
    void faultForOneAddressWins();
    void throttledBodyTakesItsTime();
    void largeFileStreams();

    void tokenGrantedAtOnce();
    void wrongPasswordIsRefused();
    void captchaThenToken();

    void scrobbleIsCheckedAndRecorded();
    void executableServesUntilSignalled_data();
    void executableServesUntilSignalled();
    void busyPortIsAnError();

private:
    Sandbox m_sandbox;
};

void SandboxTest::configurationPointsAtTheSandbox() {
    QTemporaryDir dir;
    const QString path = dir.filePath("zandole.conf");
    m_sandbox.writeConfiguration(path);
    // The file is read back through the application's own configuration class, so a key that it
    // does not recognise would show up here.
    const platform::Configuration config = platform::Configuration::FromFile(path);
    const QString base = m_sandbox.baseUrl();
    QCOMPARE(base, QStringLiteral("http://127.0.0.1:%1").arg(m_sandbox.port()));
    QCOMPARE(config.restBase, base + "/method/");
    QVERIFY(config.tokenEndpoint.startsWith(base) && config.tokenEndpoint.endsWith("/token"));
    QVERIFY(config.validationRedirect.endsWith("/blank.html"));
    QVERIFY(config.lastFmAuthPage.startsWith(base) &&
            config.lastFmAuthPage.endsWith("/api/auth/?"));
    QVERIFY(config.lastFmService.endsWith("/2.0/"));
    // The redirect address must not be a prefix of the service or of the login page, otherwise a
    // test by prefix would take either of them for the redirect.
    QVERIFY(!config.lastFmService.startsWith(config.lastFmRedirectUri));
    QVERIFY(!config.lastFmAuthPage.startsWith(config.lastFmRedirectUri));
    QCOMPARE(config.clientId.size(), 7);
    QCOMPARE(config.clientSecret.size(), 20);
    QCOMPARE(config.lastFmApiKey.size(), 32);
    QCOMPARE(config.lastFmSecret.size(), 32);
    // Compares the value read from the file with the one in memory, so writing and reading must
    // keep it unchanged.
    QCOMPARE(config.clientSecret, m_sandbox.configuration().clientSecret);
}

void SandboxTest::audioIsARealWavFile() {
    const sandbox::Track track = m_sandbox.userTracks().first();
    const Fetched fetched = Fetch(m_sandbox.port(), target(track.url));
    QVERIFY(fetched.complete);
    QCOMPARE(fetched.status, 200);
    // The announced length is compared with the bytes that arrived, and the body after that with
    // the sandbox's own copy.
    QCOMPARE(fetched.header("Content-Length").toLongLong(), fetched.body.size());
    QCOMPARE(fetched.body, m_sandbox.audioFile(track.url));
    QVERIFY(fetched.body.startsWith("RIFF"));
    QCOMPARE(fetched.body.mid(8, 8), QByteArray("WAVEfmt "));
    // 22050 samples of two bytes per second after the 44-byte header.
    QCOMPARE(fetched.body.size(), 44 + track.duration * 22050 * 2);
    // An id that is not in the catalogue gives 404 and not an empty file.
    QCOMPARE(Fetch(m_sandbox.port(), "/audio/100_999999.wav").status, 404);
}

void SandboxTest::rangeRequests_data() {
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    // Offset of the first byte; a negative one counts from the end of the file.
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("length"); // -1: to the end
    QTest::newRow("closed") << QByteArray("bytes=100-199") << 206 << qint64(100) << qint64(100);
    QTest::newRow("open") << QByteArray("bytes=1000-") << 206 << qint64(1000) << qint64(-1);
    QTest::newRow("suffix") << QByteArray("bytes=-10") << 206 << qint64(-10) << qint64(10);
    // For a refused range only the status and the total size are checked, so the two zeros are not
    // used.
    QTest::newRow("past the end") << QByteArray("bytes=99999999-") << 416 << qint64(0) << qint64(0);
}

void SandboxTest::rangeRequests() {
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, length);
    const QString url = m_sandbox.userTracks().first().url;
    const QByteArray whole = m_sandbox.audioFile(url);
    const Fetched fetched = Fetch(m_sandbox.port(), target(url), {{"Range", range.toStdString()}});
    QVERIFY(fetched.complete);
    QCOMPARE(fetched.status, status);
    if (status == 416) {
        // A refused range still tells the size of the file, with a star in place of the positions.
        QCOMPARE(fetched.header("Content-Range"), "bytes */" + QByteArray::number(whole.size()));
        return;
    }
    // In a file of 1000 bytes, -10 becomes 990, and the answer must then read "bytes
    // 990-999/1000".
    if (first < 0)
        first += whole.size();
    // A length of -1 makes mid run to the end, which is what an open range asks for.
    const QByteArray expected = whole.mid(first, length);
    QCOMPARE(fetched.body, expected);
    QCOMPARE(fetched.header("Content-Length").toLongLong(), expected.size());
    if (status == 206) {
        // The last position is inclusive, hence the minus one: 100 bytes from 100 end at 199.
        QCOMPARE(fetched.header("Content-Range"), QStringLiteral("bytes %1-%2/%3")
                                                      .arg(first)
                                                      .arg(first + expected.size() - 1)
                                                      .arg(whole.size())
                                                      .toLatin1());
    }
}

void SandboxTest::audioFaults_data() {
    // The four values of a fault are, in order, the rate in bytes per second with 0 for no limit,
    // whether to leave out the length, the number of body bytes after which to cut with -1 for no
    // cut, and the status to answer with, where 0 keeps the usual one.
    QTest::addColumn<AudioFaults>("faults");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("bodyBytes"); // -1: the whole file (or range)
    QTest::addColumn<bool>("hasLength");
    // In the two error rows the byte count is the size of the error's own short body, not of any
    // audio.
    QTest::newRow("not found") << AudioFaults{0, false, -1, 404} << QByteArray() << true << 404
                               << qint64(9) << true;
    QTest::newRow("server error") << AudioFaults{0, false, -1, 500} << QByteArray() << true << 500
                                  << qint64(21) << true;
    QTest::newRow("drop after 1000")
        << AudioFaults{0, false, 1000, 0} << QByteArray() << false << 200 << qint64(1000) << true;
    QTest::newRow("drop at once") << AudioFaults{0, false, 0, 0} << QByteArray() << false << 200
                                  << qint64(0) << true;
    // The cut counts from the start of the range: 500 bytes are sent, from offset 2000 to 2499.
    QTest::newRow("drop inside a range")
        << AudioFaults{0, false, 500, 0} << QByteArray("bytes=2000-") << false << 206 << qint64(500)
        << true;
    QTest::newRow("no length") << AudioFaults{0, true, -1, 0} << QByteArray() << true << 200
                               << qint64(-1) << false;
    QTest::newRow("no length, range") << AudioFaults{0, true, -1, 0} << QByteArray("bytes=100-")
                                      << true << 206 << qint64(-1) << false;
    QTest::newRow("no length, dropped")
        << AudioFaults{0, true, 4096, 0} << QByteArray() << true << 200 << qint64(4096) << false;
}

void SandboxTest::audioFaults() {
    QFETCH(AudioFaults, faults);
    QFETCH(QByteArray, range);
    QFETCH(bool, complete);
    QFETCH(int, status);
    QFETCH(qint64, bodyBytes);
    QFETCH(bool, hasLength);
    const QString url = m_sandbox.userTracks().at(1).url;
    QByteArray expected = m_sandbox.audioFile(url);
    // Takes the offset out of the header text: mid(6) drops "bytes=" and chopped(1) the final
    // dash, so "bytes=2000-" gives 2000. This holds for open ranges only, the one form used in the
    // table.
    if (!range.isEmpty())
        expected = expected.mid(range.mid(6).chopped(1).toLongLong());
    m_sandbox.setAudioFaults(faults);
    httplib::Headers headers;
    if (!range.isEmpty())
        headers.emplace("Range", range.toStdString());
    const Fetched fetched = Fetch(m_sandbox.port(), target(url), headers);
    // Without a length a cut connection cannot be told from the end of the body.
    QCOMPARE(fetched.complete, complete);
    QCOMPARE(fetched.status, status);
    QCOMPARE(fetched.hasHeader("Content-Length"), hasLength);
    if (status < 400) {
        if (bodyBytes >= 0)
            expected = expected.left(bodyBytes);
        // Sizes are compared first, so a mismatch shows two numbers before any long byte dump.
        QCOMPARE(fetched.body.size(), expected.size());
        QCOMPARE(fetched.body, expected);
        // A cut body still announces its full length, which is how the client notices the loss.
        // Only the row with a cut inside a range gets here, so the 2000 is that row's offset.
        if (hasLength && !range.isEmpty())
            QCOMPARE(fetched.header("Content-Length").toLongLong(),
                     m_sandbox.audioFile(url).size() - 2000);
    } else {
        QCOMPARE(fetched.body.size(), bodyBytes);
    }

    // The same address must be whole again at once, which shows that a broken transfer does no
    // lasting harm to the server.
    m_sandbox.clearAudioFaults();
    const Fetched healthy = Fetch(m_sandbox.port(), target(url));
    QVERIFY(healthy.complete);
    QCOMPARE(healthy.body, m_sandbox.audioFile(url));
}

void SandboxTest::faultForOneAddressWins() {
    const QString broken = m_sandbox.userTracks().at(0).url;
    const QString other = m_sandbox.userTracks().at(1).url;
    m_sandbox.setAudioFaults(AudioFaults{0, false, -1, 500});
    // Set after the general fault, yet only this address is affected; the other one keeps
    // answering 500.
    m_sandbox.setAudioFaults(broken, AudioFaults{0, false, -1, 404});
    QCOMPARE(Fetch(m_sandbox.port(), target(broken)).status, 404);
    QCOMPARE(Fetch(m_sandbox.port(), target(other)).status, 500);
    // An empty fault for one address still counts as its own setting. It yields 200 and does not
    // fall back to the general 500.
    m_sandbox.setAudioFaults(broken, AudioFaults{});
    QCOMPARE(Fetch(m_sandbox.port(), target(broken)).status, 200);
}

void SandboxTest::throttledBodyTakesItsTime() {
    const QString url = m_sandbox.userTracks().at(0).url;
    const qint64 size = m_sandbox.audioFile(url).size();
    // Twice the size per second gives half a second for the body, whatever the size of the track.
    const qint64 rate = size * 2; // the body needs half a second
    m_sandbox.setAudioFaults(AudioFaults{rate, false, -1, 0});
    QElapsedTimer timer;
    timer.start();
    const Fetched fetched = Fetch(m_sandbox.port(), target(url));
    QVERIFY(fetched.complete);
    QCOMPARE(fetched.body, m_sandbox.audioFile(url));
    // The limit lies 50 ms under the expected 500 to allow for timing slack. There is no upper
    // limit, because a busy machine may take longer.
    QVERIFY2(timer.elapsed() >= 450, qPrintable(QString::number(timer.elapsed())));
}

void SandboxTest::largeFileStreams() {
    // 209,715,200 bytes. The test never holds the whole file: it fetches small ranges and has
    // LargeAudioBytes produce the same piece from the size, an offset and a length.
    const qint64 size = 200ll * 1024 * 1024;
    const QString url = m_sandbox.largeAudioUrl(size);
    // Both ends are inclusive, so 0-99 asks for 100 bytes.
    const Fetched head = Fetch(m_sandbox.port(), target(url), {{"Range", "bytes=0-99"}});
    QCOMPARE(head.status, 206);
    QCOMPARE(head.header("Content-Range"), "bytes 0-99/" + QByteArray::number(size));
    QVERIFY(head.body.startsWith("RIFF"));
    QCOMPARE(head.body, sandbox::LargeAudioBytes(size, 0, 100));
    const Fetched tail = Fetch(m_sandbox.port(), target(url), {{"Range", "bytes=-1000"}});
    QCOMPARE(tail.body, sandbox::LargeAudioBytes(size, size - 1000, 1000));
    // A whole smaller file, read in one go, is the same bytes as its pieces.
    const Fetched small = Fetch(m_sandbox.port(), target(m_sandbox.largeAudioUrl(300000)));
    QVERIFY(small.complete);
    QCOMPARE(small.body, sandbox::LargeAudioBytes(300000, 0, 300000));
    // A piece made from offset 1234 must equal the same stretch of the whole, so the generated
    // bytes may depend on their position but not on where the reading began.
    QCOMPARE(small.body.mid(1234, 777), sandbox::LargeAudioBytes(300000, 1234, 777));
}

namespace {

// Login and password are encoded here, but the captcha part is appended as given, so it must begin
// with '&' and already be fit for a query.
QString tokenQuery(const platform::Configuration& config, const QString& login,
                   const QString& password, const QString& captcha = {}) {
    return "/token?grant_type=password&password=" + encoded(password) +
           "&username=" + encoded(login) + "&client_id=" + config.clientId +
           "&client_secret=" + config.clientSecret + captcha;
}

// Going through a variant turns numbers into text too, so an id may be sent as a number or as a
// string. Broken JSON or a missing key gives an empty string.
QString jsonValue(const QByteArray& json, const QString& key) {
    return QJsonDocument::fromJson(json).object().value(key).toVariant().toString();
}

} // namespace

void SandboxTest::tokenGrantedAtOnce() {
    const Fetched fetched =
        Fetch(m_sandbox.port(), tokenQuery(m_sandbox.configuration(), sandbox::logins::kUser,
                                           sandbox::logins::kPassword));
    QCOMPARE(fetched.status, 200);
    QCOMPARE(jsonValue(fetched.body, "access_token"), m_sandbox.accessToken());
    QCOMPARE(jsonValue(fetched.body, "user_id"), m_sandbox.userId());
    // The raw text is searched, since the lifetime only has to be present and its value does not
    // matter.
    QVERIFY(fetched.body.contains("\"expires_in\":"));
}

// The wrong password contains separators, so it also goes through the encoding: unescaped, it
// would add a parameter b to the query.
void SandboxTest::wrongPasswordIsRefused() {
    const Fetched fetched = Fetch(
        m_sandbox.port(), tokenQuery(m_sandbox.configuration(), sandbox::logins::kUser, "a&b=c"));
    QCOMPARE(fetched.status, 401);
    QCOMPARE(jsonValue(fetched.body, "error"), QString("invalid_client"));
    QVERIFY(!jsonValue(fetched.body, "error_description").isEmpty());
}

void SandboxTest::captchaThenToken() {
    const platform::Configuration config = m_sandbox.configuration();
    // The password is right, so the captcha request comes from the login alone.
    const Fetched first = Fetch(m_sandbox.port(), tokenQuery(config, sandbox::logins::kCaptcha,
                                                             sandbox::logins::kPassword));
    QCOMPARE(jsonValue(first.body, "error"), QString("need_captcha"));
    const QString sid = jsonValue(first.body, "captcha_sid");
    const QString image = jsonValue(first.body, "captcha_img");
    QVERIFY(first.body.contains(":\\/\\/")); // the service's escaped form of '/'
    QVERIFY(image.startsWith(m_sandbox.baseUrl()));
    const Fetched png = Fetch(m_sandbox.port(), target(image));
    QCOMPARE(png.status, 200);
    // The hex escape ends after 89 because P is not a hex digit, so the text is the first four
    // bytes of a PNG file.
    QVERIFY(png.body.startsWith("\x89PNG"));
    // The key is asked of the sandbox by its sid, which takes the place of reading the picture.
    const QString key = m_sandbox.captchaKey(sid);
    QVERIFY(!key.isEmpty());

    const Fetched wrong = Fetch(
        m_sandbox.port(), tokenQuery(config, sandbox::logins::kCaptcha, sandbox::logins::kPassword,
                                     "&captcha_sid=" + sid + "&captcha_key=nope"));
    QCOMPARE(jsonValue(wrong.body, "error"), QString("need_captcha"));
    const QString sid2 = jsonValue(wrong.body, "captcha_sid");
    // A wrong answer uses up the captcha: the new request brings another sid, and the next attempt
    // has to send that one with its own key.
    QVERIFY(sid2 != sid);
    const Fetched solved =
        Fetch(m_sandbox.port(),
              tokenQuery(config, sandbox::logins::kCaptcha, sandbox::logins::kPassword,
                         "&captcha_sid=" + sid2 + "&captcha_key=" + m_sandbox.captchaKey(sid2)));
    QCOMPARE(solved.status, 200);
    QCOMPARE(jsonValue(solved.body, "access_token"), m_sandbox.accessToken());
}

void SandboxTest::scrobbleIsCheckedAndRecorded() {
    const platform::Configuration config = m_sandbox.configuration();
    const QString artist = "Сухие листья", title = "Осень & зима", timestamp = "1766827200";
    // The session key and the secret are parameters so that each can be spoiled alone while the
    // rest of the form stays valid.
    auto form = [&](const QString& sk, const QString& secret) {
        // The signature covers names and values joined without separators, in alphabetical order
        // of the names, with the secret at the end. "methodtrack.scrobblesk" is thus the method,
        // its value and the name sk. A new parameter would have to go into its alphabetical place.
        const QString sig =
            md5("api_key" + config.lastFmApiKey + "artist" + artist + "methodtrack.scrobblesk" +
                sk + "timestamp" + timestamp + "track" + title + secret);
        // The signature was made from the plain text, while the body carries encoded values with
        // '+' for blanks. The replacement cannot hit a percent sign typed in a title, as that is
        // already %25 by then.
        return QByteArray("api_key=" + config.lastFmApiKey.toUtf8() + "&api_sig=" + sig.toUtf8() +
                          "&artist=" + QUrl::toPercentEncoding(artist) +
                          "&method=track.scrobble&sk=" + sk.toUtf8() + "&timestamp=" +
                          timestamp.toUtf8() + "&track=" + QUrl::toPercentEncoding(title))
            .replace("%20", "+");
    };
    const QString path = QUrl(config.lastFmService).path();
    const Fetched ok = test::PostForm(m_sandbox.port(), path,
                                      form(m_sandbox.lastFmSessionKey(), config.lastFmSecret));
    QVERIFY(ok.body.contains("<lfm status=\"ok\">"));
    // Only the secret differs, so code 13 can come from nothing but the signature.
    const Fetched badSig =
        test::PostForm(m_sandbox.port(), path, form(m_sandbox.lastFmSessionKey(), "wrong"));
    QVERIFY(badSig.body.contains("status=\"failed\""));
    QVERIFY(badSig.body.contains("code=\"13\""));
    // The signature is correct for an empty session key, so the answer is about the session, code
    // 9.
    const Fetched noSession = test::PostForm(m_sandbox.port(), path, form("", config.lastFmSecret));
    QVERIFY(noSession.body.contains("code=\"9\""));
    QVERIFY(!noSession.body.contains("ok"));

    const auto scrobbles = m_sandbox.scrobbles();
    // Refused calls are recorded as well, in the order they were sent, each with its own error
    // code.
    QCOMPARE(scrobbles.size(), size_t(3));
    QCOMPARE(scrobbles[0].artist, artist);
    QCOMPARE(scrobbles[0].track, title);
    QCOMPARE(scrobbles[0].timestamp, timestamp);
    QCOMPARE(scrobbles[0].sessionKey, m_sandbox.lastFmSessionKey());
    QVERIFY(scrobbles[0].accepted);
    QVERIFY(!scrobbles[1].accepted);
    QCOMPARE(scrobbles[1].errorCode, 13);
    QCOMPARE(scrobbles[2].errorCode, 9);
}

void SandboxTest::executableServesUntilSignalled_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void SandboxTest::executableServesUntilSignalled() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    // The folder "client" does not exist yet, so the executable has to create it before it writes
    // the file.
    const QString config = dir.filePath("client/zandole.conf");
    QProcess process;
    // Port 0 lets the system pick a free one, so parallel runs do not collide; the number is then
    // read from the output.
    process.start(SANDBOX_EXECUTABLE, {"--port", "0", "--config", config});
    QVERIFY(process.waitForStarted());
    QByteArray output;
    // Output may arrive in pieces, so it is gathered until the message about the written file
    // appears. That wait is also what makes it right to read the file below. The loop gives up
    // when the process ends or stays silent for ten seconds.
    while (!output.contains("written to") && process.waitForReadyRead(10000))
        output += process.readAllStandardOutput();
    const QByteArray mark = "listening on http://127.0.0.1:";
    QVERIFY2(output.contains(mark), output.constData());
    // Points just behind the mark, so the digits up to the line end are the port. Text that is no
    // number gives 0, which the next check rejects.
    const qsizetype at = output.indexOf(mark) + mark.size();
    const int port = output.mid(at, output.indexOf('\n', at) - at).toInt();
    QVERIFY(port > 0);
    const platform::Configuration written = platform::Configuration::FromFile(config);
    // The file must name the port actually bound and not the 0 from the command line.
    QCOMPARE(written.restBase, QStringLiteral("http://127.0.0.1:%1/method/").arg(port));
    // Even a refused token gets an XML answer, which is enough to show that the process is
    // serving.
    const Fetched reply = Fetch(port, "/method/users.get.xml?access_token=wrong");
    QVERIFY(reply.body.contains("<error>"));

    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(10000));
    // A process ended by a signal it does not handle counts as a crash exit. Normal exit with code
    // 0 therefore requires the signal to be caught and the program to return from main or call
    // exit.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
}

void SandboxTest::busyPortIsAnError() {
    QProcess process;
    // The sandbox of this test is already listening on that port, so the executable cannot bind
    // it.
    process.start(SANDBOX_EXECUTABLE,
                  {"--port", QString::number(m_sandbox.port()), "--config", "/nonexistent/x.conf"});
    // The process has to end by itself; one that kept running would fail here after ten seconds.
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 1);
    // The message must be about the port, although the path given for the file is of no use
    // either.
    QVERIFY(process.readAllStandardError().contains("cannot listen"));
}

// Runs on QCoreApplication, which is enough for processes and sockets, so the tests need no
// display.
QTEST_GUILESS_MAIN(SandboxTest)
#include "tst_sandbox.moc"
