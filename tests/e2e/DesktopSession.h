#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace e2e {

// A private desktop for the end-to-end test: an X server (Xvfb) on a free display, a
// D-Bus session bus with a Secret Service (an unlocked GNOME keyring, or the stand-in
// whose collection can be locked behind a prompt that answers late), and a home folder
// of its own. Everything it starts ends with it.
class DesktopSession {
public:
    // Inherited: the session bus and its store are the test's own (with-kwallet.sh).
    enum class SecretService { GnomeKeyring, StandIn, Inherited };
    explicit DesktopSession(SecretService secrets = SecretService::GnomeKeyring);
    ~DesktopSession();

    bool isReady() const { return m_ready; }
    QString failure() const { return m_failure; }
    const QString& home() const { return m_homePath; }
    // The environment programs on this desktop run with.
    QProcessEnvironment environment() const { return m_environment; }
    // Runs a command on this desktop's bus (playerctl, gdbus); its standard output.
    QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) const;

private:
    bool startX();
    bool startBus();
    bool startKeyring();
    bool startStandIn();

    QTemporaryDir m_home;
    QString m_homePath;
    QProcessEnvironment m_environment;
    QProcess m_x;
    QProcess m_bus;
    QProcess m_standIn;
    bool m_ready = false;
    bool m_ownBus = true;
    QString m_failure;
};

// The application under test, started as its own process on a desktop session, and the
// channel to its test driver.
class Application {
public:
    Application(const DesktopSession& desktop, const QString& configPath, const QString& dataRoot);
    ~Application();

    bool start();
    bool isRunning() const { return m_process.state() == QProcess::Running; }
    // Waits for the process to end (after a close); its exit code, -1 on a crash/timeout.
    int waitForExit(int ms = 20000);
    QString output() const { return m_output; }

    // One driver command; the reply ({"ok":..., "value":...}).
    QJsonObject send(const QJsonObject& command, int timeoutMs = 10000);
    QJsonValue value(const QJsonObject& command) { return send(command).value("value"); }

    bool exists(const QString& name) { return value({{"cmd", "exists"}, {"name", name}}).toBool(); }
    QJsonValue property(const QString& name, const QString& property, int index = 0) {
        return value({{"cmd", "property"}, {"name", name}, {"property", property}, {"index", index}});
    }
    bool click(const QString& name, int index = 0, const QString& button = "left") {
        return send({{"cmd", "click"}, {"name", name}, {"index", index}, {"button", button}}).value("ok").toBool();
    }
    bool type(const QString& name, const QString& text, bool enter = false) {
        return send({{"cmd", "type"}, {"name", name}, {"text", text}, {"enter", enter}}).value("ok").toBool();
    }
    bool drag(const QString& name, int dx, int dy) {
        return send({{"cmd", "drag"}, {"name", name}, {"dx", dx}, {"dy", dy}}).value("ok").toBool();
    }
    int count(const QString& name) { return value({{"cmd", "count"}, {"name", name}}).toInt(); }
    QStringList problems();
    bool screenshot(const QString& name);
    void close() { send({{"cmd", "close"}}); }
    // Sends the process a signal (SIGHUP: its terminal closed).
    void signal(int number);

    // Polls `condition` (driver calls) until it holds or `ms` pass.
    bool waitFor(const std::function<bool()>& condition, int ms = 15000);

private:
    QProcess m_process;
    QLocalSocket m_socket;
    QString m_socketPath;
    QString m_config;
    QString m_output;
    QProcessEnvironment m_environment;
};

} // namespace e2e
