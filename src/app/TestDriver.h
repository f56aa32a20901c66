#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QStringList>

class QLocalServer;
class QLocalSocket;
class QQuickItem;
class QQuickWindow;

namespace Zandole {

// Drives the running application for the end-to-end test: with ZANDOLE_TEST_DRIVER set
// to a socket path, the application listens there for one JSON command per line and
// answers each with one JSON line. Items are found by objectName among the visible
// items of the window; input goes through Qt's test input, as a user's would. Commands:
//   {"cmd":"exists","name":N}                 -> {"ok":true,"value":bool}
//   {"cmd":"property","name":N,"property":P}  -> {"ok":true,"value":...}  (P may be a path: "track.title")
//   {"cmd":"click","name":N[,"index":i][,"button":"right"]}  (the i-th visible item of that name)
//   {"cmd":"type","name":N,"text":T}          (focus by click, select all, type, Enter if "enter")
//   {"cmd":"drag","name":N,"dx":x,"dy":y}
//   {"cmd":"key","key":K}                      (a Qt::Key value)
//   {"cmd":"screenshot","path":P}
//   {"cmd":"warnings"}                        -> QML warnings and error notices so far
//   {"cmd":"count","name":N}                  -> visible items of that name
//   {"cmd":"close"}                           (closes the window: the application quits)
// Nothing listens unless the variable is set.
class TestDriver : public QObject {
    Q_OBJECT

public:
    // Starts listening when ZANDOLE_TEST_DRIVER is set; null otherwise.
    static TestDriver* startIfRequested(QQuickWindow* window);

private:
    TestDriver(QQuickWindow* window, const QString& path);
    void onConnection();
    void onReadyRead(QLocalSocket* socket);
    QJsonObject handle(const QJsonObject& command);
    QList<QQuickItem*> itemsNamed(const QString& name) const;
    QQuickItem* itemNamed(const QJsonObject& command) const;

    QPointer<QQuickWindow> m_window;
    QLocalServer* m_server;
};

// The QML warnings and error notices of the run, recorded for the driver.
QStringList recordedProblems();
void installProblemRecorder();

} // namespace Zandole
