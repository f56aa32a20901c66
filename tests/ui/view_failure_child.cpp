// The application window with a root frame that opens a page whose view file does not
// exist. The process must end as a page that cannot be made ends it; the shell test runs
// it and reads how it ended.
#include "app/App.h"
#include "platform/Frame.h"
#include "platform/Page.h"
#include "platform/Window.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QTimer>
#include <sys/resource.h>

Q_IMPORT_QML_PLUGIN(ZandolePlugin)

namespace Probe {

class ViewlessPage : public platform::Page {
    Q_OBJECT

public:
    QUrl viewSource() const override { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/ViewlessPage.qml")); }
};

} // namespace Probe

int main(int argc, char** argv) {
    // The expected end leaves no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Universal"));

    Zandole::App application;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Zandole/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 2;
    platform::Frame frame;
    platform::Window::Current().setContent(&frame);
    frame.Navigate<Probe::ViewlessPage>();
    // Still here once control returns to the loop: the failure went unnoticed.
    QTimer::singleShot(0, &app, [] { QCoreApplication::exit(0); });
    const int status = app.exec();
    platform::Window::Current().reset();
    return status;
}

#include "view_failure_child.moc"
