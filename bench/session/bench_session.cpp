// A listening session, measured: the application starts with an account stored against an
// in-process sandbox, and through its test driver a track of the own audio list is tapped
// (the list plays on, round and round), the player page opens, the playing track is
// downloaded (slowed, so that it is still running) and the downloads page opened, then
// the player page again, where the session stays. An empty window of the same style runs
// alongside as the floor. Every minute, and at the end, the resident memory of both is
// printed with the track the application plays. The session lasts ten minutes;
// BENCH_SECONDS sets another length for a quick run.
#include "sandbox/Sandbox.h"
#include "support/PrivateKeyring.h"
#include "support/StoredAccountRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <functional>

namespace {

// The application's test driver: one JSON command per line, one JSON reply per line.
class Driver {
public:
    bool connect(const QString& path, const QProcess& process) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000 && process.state() == QProcess::Running) {
            m_socket.connectToServer(path);
            if (m_socket.waitForConnected(200))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    QJsonObject send(const QJsonObject& command) {
        m_socket.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
        QElapsedTimer clock;
        clock.start();
        while (!m_socket.canReadLine() && clock.elapsed() < 10000)
            m_socket.waitForReadyRead(50);
        return m_socket.canReadLine() ? QJsonDocument::fromJson(m_socket.readLine()).object()
                                      : QJsonObject{{"ok", false}, {"error", "no reply"}};
    }

    bool exists(const QString& name) { return send({{"cmd", "exists"}, {"name", name}}).value("value").toBool(); }
    bool click(const QString& name) { return send({{"cmd", "click"}, {"name", name}}).value("ok").toBool(); }
    QString text(const QString& name) {
        return send({{"cmd", "property"}, {"name", name}, {"property", "text"}}).value("value").toString();
    }
    QJsonArray problems() { return send({{"cmd", "warnings"}}).value("value").toArray(); }

    // Clicks `name` until `shown` is there: a control that has just appeared may still be
    // sliding into its place.
    bool clickUntil(const QString& name, const QString& shown) {
        for (int attempt = 0; attempt < 8; ++attempt) {
            click(name);
            if (waitFor([&] { return exists(shown); }, 2000))
                return true;
        }
        return false;
    }

    bool waitFor(const std::function<bool()>& condition, int ms = 15000) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < ms) {
            if (condition())
                return true;
            QThread::msleep(100);
        }
        return condition();
    }

private:
    QLocalSocket m_socket;
};

bool waitForLine(QProcess& process, const QByteArray& line, int ms) {
    QElapsedTimer clock;
    clock.start();
    QByteArray output;
    while (process.state() == QProcess::Running && clock.elapsed() < ms) {
        process.waitForReadyRead(20);
        output += process.readAllStandardOutput();
        if (output.contains(line))
            return true;
    }
    return false;
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(10000))
        process.kill();
    process.waitForFinished();
}

int fail(const char* step, QProcess& application, QProcess& floor) {
    std::fprintf(stderr, "bench_session: %s\n", step);
    stop(application);
    stop(floor);
    std::fprintf(stderr, "%s", application.readAllStandardError().constData());
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    bench::runInPrivateKeyring(argc, argv);
    QCoreApplication app(argc, argv);
    const int seconds = qEnvironmentVariableIntValue("BENCH_SECONDS") > 0 ? qEnvironmentVariableIntValue("BENCH_SECONDS") : 600;
    sandbox::Sandbox service;
    const bench::StoredAccountRun run(service);
    run.storeAccount();
    QProcessEnvironment environment = run.environment();
    const QString driverPath = run.path(QStringLiteral("driver.socket"));

    QProcess floor;
    floor.setProcessEnvironment(environment);
    floor.start(QStringLiteral(EMPTY_WINDOW_EXECUTABLE), {});
    floor.waitForStarted();
    QProcess application;
    environment.insert(QStringLiteral("ZANDOLE_TEST_DRIVER"), driverPath);
    application.setProcessEnvironment(environment);
    application.start(QStringLiteral(ZANDOLE_EXECUTABLE), {QStringLiteral("--config"), run.configPath()});
    application.waitForStarted();
    if (!waitForLine(floor, "first-frame", 30000))
        return fail("the empty window showed no frame", application, floor);
    if (!waitForLine(application, "list-frame", 30000))
        return fail("the own audio list was not shown", application, floor);
    Driver driver;
    if (!driver.connect(driverPath, application))
        return fail("no test driver", application, floor);

    // Playback, then the player page; the playing track's download is slowed to a few
    // seconds so that the downloads entry of the menu is there to be opened.
    if (!driver.click(QStringLiteral("AudioRow0")) ||
        !driver.waitFor([&] { return !driver.text(QStringLiteral("TrackTitle")).isEmpty(); }))
        return fail("tapping the first track started no playback", application, floor);
    if (!driver.clickUntil(QStringLiteral("NowPlayingButton"), QStringLiteral("PlayerPage")))
        return fail("the player page did not open", application, floor);
    sandbox::AudioFaults slow;
    slow.bytesPerSecond = 32 * 1024;
    service.setAudioFaults(slow);
    if (!driver.click(QStringLiteral("DownloadButton")))
        return fail("no download button on the player page", application, floor);
    if (!driver.exists(QStringLiteral("DownloadsListView")))
        driver.click(QStringLiteral("SplitToggleButton"));
    if (!driver.waitFor([&] { return driver.exists(QStringLiteral("DownloadsListView")); }) ||
        !driver.clickUntil(QStringLiteral("DownloadsListView"), QStringLiteral("DownloadsPage")))
        return fail("the downloads page did not open", application, floor);
    QThread::msleep(1000);
    service.clearAudioFaults();
    if (!driver.clickUntil(QStringLiteral("NowPlayingButton"), QStringLiteral("PlayerPage")))
        return fail("the player page did not open again", application, floor);

    std::printf("session of %d s, platform %s\n", seconds, qPrintable(environment.value(QStringLiteral("QT_QPA_PLATFORM"))));
    std::printf("%6s %12s %12s %10s %14s  %s\n", "time", "zandole MB", "floor MB", "difference", "anon/file MB",
                "playing");
    QElapsedTimer clock;
    clock.start();
    auto sample = [&] {
        const double applicationMb = bench::statusMb(application.processId());
        const double floorMb = bench::statusMb(floor.processId());
        const QString split = QStringLiteral("%1/%2")
                                  .arg(bench::statusMb(application.processId(), "RssAnon"), 0, 'f', 1)
                                  .arg(bench::statusMb(application.processId(), "RssFile"), 0, 'f', 1);
        std::printf("%5llds %12.1f %12.1f %+10.1f %14s  %s (%s)\n", static_cast<long long>(clock.elapsed() / 1000),
                    applicationMb, floorMb, applicationMb - floorMb, qPrintable(split),
                    qPrintable(driver.text(QStringLiteral("TrackTitle"))),
                    qPrintable(driver.text(QStringLiteral("TimePosition"))));
        std::fflush(stdout);
        return applicationMb - floorMb;
    };
    sample();
    for (int next = 60; next < seconds; next += 60) {
        QThread::msleep(std::max<qint64>(0, next * 1000LL - clock.elapsed()));
        if (application.state() != QProcess::Running)
            return fail("the application ended during the session", application, floor);
        sample();
    }
    QThread::msleep(std::max<qint64>(0, seconds * 1000LL - clock.elapsed()));
    if (application.state() != QProcess::Running)
        return fail("the application ended during the session", application, floor);
    const double difference = sample();
    std::printf("peak resident: zandole %.1f MB, floor %.1f MB; floor anon/file %.1f/%.1f MB\n",
                bench::statusMb(application.processId(), "VmHWM"), bench::statusMb(floor.processId(), "VmHWM"),
                bench::statusMb(floor.processId(), "RssAnon"), bench::statusMb(floor.processId(), "RssFile"));
    std::printf("after %d s: floor + %.1f MB (goal at most + 60 MB)\n", seconds, difference);
    const QJsonArray problems = driver.problems();
    for (const QJsonValue& problem : problems)
        std::printf("problem: %s\n", qPrintable(problem.toString()));

    driver.send({{"cmd", "close"}});
    if (!application.waitForFinished(20000))
        stop(application);
    stop(floor);
    return problems.isEmpty() ? 0 : 1;
}
