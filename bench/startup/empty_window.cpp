// The floor of the start-up benchmarks: an empty Universal-style window, dark, that says
// "first-frame" on stdout after its first frame, as the application does.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char* argv[]) {
    qputenv("QT_QUICK_CONTROLS_UNIVERSAL_THEME", "Dark");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Universal
ApplicationWindow { width: 1100; height: 720; visible: true; Universal.theme: Universal.Dark })");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 1;
    bool reported = false;
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [&reported] {
        if (reported)
            return;
        reported = true;
        std::fputs("first-frame\n", stdout);
        std::fflush(stdout);
    });
    return app.exec();
}
