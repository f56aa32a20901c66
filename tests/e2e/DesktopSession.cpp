/*
 * Sets up a throwaway home folder, X display, session bus and secret store, then runs the
 * application on them and drives it over a local socket. The DesktopSession constructor does all
 * the starting: each step reads m_environment and may add what the next one needs, first DISPLAY,
 * then the bus address. Failures end up in m_ready and m_failure, so callers check those before
 * going on. Application copies the finished environment when it is constructed, which is why the
 * session has to be ready first and has to outlive the process. After start() connects, commands
 * and replies travel as single lines of JSON.
 */
#include "DesktopSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTest>
#include <csignal>
#include <unistd.h>

#ifndef ZANDOLE_EXECUTABLE
#error "ZANDOLE_EXECUTABLE must name the application to test"
#endif

namespace e2e {

DesktopSession::DesktopSession(SecretService secrets) : m_homePath(m_home.path()) {
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert("HOME", m_homePath);
    m_environment.insert("XDG_CONFIG_HOME", m_homePath + "/.config");
    m_environment.insert("XDG_DATA_HOME", m_homePath + "/.local/share");
    m_environment.insert("XDG_CACHE_HOME", m_homePath + "/.cache");
    m_environment.insert("XDG_RUNTIME_DIR", m_homePath + "/run");
    QDir().mkpath(m_homePath + "/run");
    // The XDG rules want the runtime folder to be accessible to its owner alone (mode 0700), and
    // programs may complain about or refuse a wider one.
    QFile::setPermissions(m_homePath + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // With this variable left in, toolkits could open their windows on the developer's own Wayland
    // session instead of on Xvfb.
    m_environment.remove("WAYLAND_DISPLAY");
    if (secrets == SecretService::Inherited) {
        m_ownBus = false;
        m_ready = m_environment.contains("DBUS_SESSION_BUS_ADDRESS") && startX();
        if (!m_environment.contains("DBUS_SESSION_BUS_ADDRESS"))
            m_failure = "no session bus to use";
        return;
    }
    m_environment.remove("DBUS_SESSION_BUS_ADDRESS");
    // The chain stops at the first step that fails, so m_failure names that step. X comes first
    // because the bus, and whatever is started on it, should inherit DISPLAY.
    m_ready = startX() && startBus() && (secrets == SecretService::StandIn ? startStandIn() : startKeyring());
}

DesktopSession::~DesktopSession() {
    // An inherited bus belongs to the caller. Asking it for the owner of the secrets name and
    // signalling that process would end a store this session never started.
    if (!m_ownBus) {
        m_x.terminate();
        if (!m_x.waitForFinished(3000))
            m_x.kill();
        m_x.waitForFinished();
        return;
    }
    // The keyring daemon left its starter behind; the bus knows its process.
    const QString owner = run("gdbus", {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                        "/org/freedesktop/DBus", "--method",
                                        "org.freedesktop.DBus.GetConnectionUnixProcessID", "org.freedesktop.secrets"});
    // gdbus prints a reply such as "(uint32 4711,)", from which 4711 is captured. If nobody owns
    // the name, standard output holds no such tuple and no signal is sent. This has to happen
    // while the bus is still up.
    const QRegularExpressionMatch pid = QRegularExpression("^\\(uint32 (\\d+),\\)$").match(owner);
    if (pid.hasMatch())
        ::kill(static_cast<pid_t>(pid.captured(1).toLongLong()), SIGTERM);
    for (QProcess* process : {&m_standIn, &m_bus, &m_x}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished();
        }
    }
}

bool DesktopSession::startX() {
    // Xvfb names the display it took on a descriptor we give it.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return m_failure = "pipe", false;
    m_x.setProcessEnvironment(m_environment);
    // Runs in the child between fork and exec. Only the read end is closed there; the write end
    // must stay open under the same number, since that number is what -displayfd is given.
    m_x.setChildProcessModifier([writeEnd = pipeEnds[1], readEnd = pipeEnds[0]] { ::close(readEnd); (void)writeEnd; });
    m_x.start("Xvfb", {"-displayfd", QString::number(pipeEnds[1]), "-screen", "0", "1280x860x24", "-nolisten", "tcp",
                       "-auth", m_homePath + "/.Xauthority"});
    ::close(pipeEnds[1]);
    if (!m_x.waitForStarted(5000)) {
        ::close(pipeEnds[0]);
        return m_failure = "Xvfb does not start", false;
    }
    QByteArray display;
    char c;
    // Ends at the newline or at end of file. End of file can only come because this process closed
    // its own copy of the write end; otherwise an Xvfb that died early would leave the read
    // blocked for good. "99\n" becomes DISPLAY ":99".
    while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n')
        display.append(c);
    ::close(pipeEnds[0]);
    if (display.isEmpty())
        return m_failure = "Xvfb gave no display", false;
    m_environment.insert("DISPLAY", ":" + QString::fromLatin1(display));
    return true;
}

bool DesktopSession::startBus() {
    m_bus.setProcessEnvironment(m_environment);
    // --nofork keeps the daemon a direct child, so that m_bus can terminate it later. The address
    // arrives as one line on descriptor 1, its standard output.
    m_bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1", "--nopidfile"});
    if (!m_bus.waitForStarted(5000) || !m_bus.waitForReadyRead(5000))
        return m_failure = "dbus-daemon does not start", false;
    const QString address = QString::fromUtf8(m_bus.readLine()).trimmed();
    if (address.isEmpty())
        return m_failure = "dbus-daemon gave no address", false;
    m_environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
    return true;
}

bool DesktopSession::startKeyring() {
    QProcess keyring;
    keyring.setProcessEnvironment(m_environment);
    // The daemon reads the unlocking password from standard input up to end of file, hence the
    // closed write channel below. With --daemonize the started process exits once the daemon is in
    // the background, so waiting for it to finish is the test of success.
    keyring.start("gnome-keyring-daemon", {"--unlock", "--components=secrets", "--daemonize"});
    keyring.write("zandole-e2e");
    keyring.closeWriteChannel();
    if (!keyring.waitForFinished(10000) || keyring.exitCode() != 0)
        return m_failure = "gnome-keyring-daemon does not start", false;
    return true;
}

bool DesktopSession::startStandIn() {
    m_standIn.setProcessEnvironment(m_environment);
    m_standIn.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_standIn.start(QStringLiteral(ZANDOLE_STAND_IN_SECRET_SERVICE), {"--store", m_homePath + "/secrets.json"});
    if (!m_standIn.waitForStarted(5000))
        return m_failure = "the stand-in Secret Service does not start", false;
    QElapsedTimer waited;
    waited.start();
    // A started process has not necessarily claimed its bus name yet, and the application would
    // find no Secret Service until it has. NameHasOwner answers "(true,)" once the name is taken.
    while (waited.elapsed() < 10000) {
        if (run("gdbus", {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path", "/org/freedesktop/DBus",
                          "--method", "org.freedesktop.DBus.NameHasOwner", "org.freedesktop.secrets"})
                .contains("true"))
            return true;
        QTest::qWait(50);
    }
    return m_failure = "the stand-in Secret Service does not take its name", false;
}

QString DesktopSession::run(const QString& program, const QStringList& arguments, int* exitCode) const {
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(program, arguments);
    process.waitForFinished(10000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

Application::Application(const DesktopSession& desktop, const QString& configPath, const QString& dataRoot)
    : m_socketPath(desktop.home() + "/run/zandole-driver"), m_config(configPath) {
    m_environment = desktop.environment();
    m_environment.insert("QT_QPA_PLATFORM", "xcb");
    m_environment.insert("ZANDOLE_TEST_DRIVER", m_socketPath);
    m_environment.insert("ZANDOLE_LOCAL_FOLDER", dataRoot + "/local");
    m_environment.insert("ZANDOLE_DATA_DIR", dataRoot + "/data");
    m_environment.insert("ZANDOLE_MUSIC_DIR", dataRoot + "/music");
    m_environment.insert("ZANDOLE_SETTINGS_FILE", dataRoot + "/settings.json");
    m_environment.insert("ZANDOLE_TILE_FILE", dataRoot + "/tile.xml");
    m_environment.insert("ZANDOLE_AUDIO_OUTPUT", "null");
    m_environment.insert("QT_QUICK_CONTROLS_UNIVERSAL_THEME", "Dark");
    // The browser engine in libQt6WebEngineCore frees some objects through a base of
    // another size; that is not in our code and must not end the run.
    m_environment.insert("ASAN_OPTIONS", "detect_leaks=0:new_delete_type_mismatch=0");
    // Chromium refuses to run as root with its sandbox on, as happens in many containers.
    if (::geteuid() == 0)
        m_environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    m_process.setProcessEnvironment(m_environment);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, [this] { m_output += QString::fromUtf8(m_process.readAll()); });
}

// m_output is destroyed before m_process, and the readyRead handler appends to it. Ending the
// process here lets the last output arrive while the string still exists.
Application::~Application() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool Application::start() {
    m_output.clear();
    m_process.start(QStringLiteral(ZANDOLE_EXECUTABLE), {"--config", m_config});
    if (!m_process.waitForStarted(10000))
        return false;
    QElapsedTimer clock;
    clock.start();
    // waitForStarted only tells that the program was launched; its socket appears some time later,
    // so the connection is retried for up to 30 s. A process that has ended stops the retries
    // early.
    while (clock.elapsed() < 30000) {
        m_socket.connectToServer(m_socketPath);
        if (m_socket.waitForConnected(200))
            return true;
        QTest::qWait(100);
        if (m_process.state() != QProcess::Running)
            return false;
    }
    return false;
}

void Application::signal(int number) {
    // processId() is 0 when nothing runs, and kill(0, ...) would signal the test's own process
    // group.
    if (m_process.state() == QProcess::Running)
        ::kill(static_cast<pid_t>(m_process.processId()), number);
}

int Application::waitForExit(int ms) {
    // A timeout leaves the process running, so the caller may wait again or let the destructor
    // kill it.
    if (!m_process.waitForFinished(ms))
        return -1;
    m_output += QString::fromUtf8(m_process.readAll());
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
}

QJsonObject Application::send(const QJsonObject& command, int timeoutMs) {
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return {{"ok", false}, {"error", "not connected"}};
    // Compact JSON contains no raw newline, so '\n' marks the end of the command. Replies carry no
    // identifier here and are matched to commands by order alone. A reply that is not a JSON
    // object comes back empty, which callers read as "ok" being false.
    m_socket.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    m_socket.flush();
    QElapsedTimer clock;
    clock.start();
    while (!m_socket.canReadLine() && clock.elapsed() < timeoutMs)
        m_socket.waitForReadyRead(50);
    if (!m_socket.canReadLine())
        return {{"ok", false}, {"error", "no reply"}};
    return QJsonDocument::fromJson(m_socket.readLine()).object();
}

QStringList Application::problems() {
    QStringList list;
    for (const QJsonValue& v : value({{"cmd", "warnings"}}).toArray())
        list.append(v.toString());
    return list;
}

bool Application::screenshot(const QString& name) {
    QDir().mkpath(QStringLiteral(ZANDOLE_SCREENSHOT_DIR));
    return send({{"cmd", "screenshot"}, {"path", QStringLiteral(ZANDOLE_SCREENSHOT_DIR "/e2e-") + name + ".png"}})
        .value("ok")
        .toBool();
}

bool Application::waitFor(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    // The limit is checked between calls, so a slow condition can overrun it. The final call after
    // the loop counts a condition that came true during the last pause, and gives one check even
    // when ms is 0.
    while (clock.elapsed() < ms) {
        if (condition())
            return true;
        QTest::qWait(100);
    }
    return condition();
}

} // namespace e2e
