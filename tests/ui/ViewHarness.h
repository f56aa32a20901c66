#pragma once

#include <QImage>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <memory>

namespace test {

// Loads QML views of the application offscreen and checks them: every QML warning
// (and every warning of the "qml"/"js" categories) is recorded, and tests fail on any.
class ViewHarness {
public:
    ViewHarness();
    ~ViewHarness();

    QQmlEngine& engine() { return *m_engine; }

    // Makes the component at `url` with `properties` inside an offscreen window of
    // `size`; null (with the errors recorded as warnings) when it cannot be made.
    QQuickItem* load(const QUrl& url, const QVariantMap& properties = {}, QSize size = {1100, 720});
    // Loads the whole window (Main.qml); its root frame follows the App's window.
    QQuickWindow* loadMainWindow(QSize size = {1100, 720});
    QQuickWindow* window() const { return m_window; }

    // An item by objectName below the loaded root (the window's content for Main.qml).
    QQuickItem* find(const QString& objectName) const;
    // The text property of the named item; fails the test when there is no such item.
    QString textOf(const QString& objectName) const;
    // The first item named `objectName` below `root` (visual children first), or null.
    static QQuickItem* below(QQuickItem* root, const QString& objectName);
    // A click with the pointer at the middle of the named item; false (with a warning)
    // when the item is missing or hidden.
    [[nodiscard]] bool click(const QString& objectName, Qt::MouseButton button = Qt::LeftButton);

    // Lets the scene settle (events, bindings, a frame rendered).
    void settle(int ms = 100);
    // Writes a screenshot of the window to the build's screenshots folder; the path.
    QString screenshot(const QString& name);

    // What was warned since the harness was made (or cleared).
    static QStringList warnings();
    static void clearWarnings();

private:
    std::unique_ptr<QQmlEngine> m_engine;
    QPointer<QQuickWindow> m_window;
    std::unique_ptr<QQuickWindow> m_ownWindow;
    QPointer<QQuickItem> m_root;
};

// Fails the current test when any warning was recorded.
#define VIEW_VERIFY_NO_WARNINGS()                                                        \
    do {                                                                                 \
        const QStringList recorded = test::ViewHarness::warnings();                      \
        QVERIFY2(recorded.isEmpty(), qPrintable(recorded.join(QLatin1Char('\n'))));      \
    } while (false)

} // namespace test
