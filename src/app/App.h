#pragma once

#include "platform/ApplicationLifetime.h"
#include "platform/Frame.h"
#include "platform/MemoryManager.h"

#include <QObject>
#include <QQmlEngine>
#include <atomic>
#include <cstdint>
#include <memory>

namespace Zandole {

// The application object: prepares the window, makes the root frame and shows the
// sign-in page, writes both list files and clears the tile at the suspension, follows
// the background state and releases playlist memory under memory pressure while in the
// background. It is also the root object the QML views reach as the singleton "App".
class App : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* window READ windowObject CONSTANT)
    Q_PROPERTY(QObject* dialogs READ dialogsObject CONSTANT)
    Q_PROPERTY(QObject* navigation READ navigationObject CONSTANT)
    Q_PROPERTY(bool clrTest READ clrTestValue NOTIFY themeChanged)

public:
    App();
    ~App() override;

    // The one instance; null before it is made.
    static App* Current() { return s_current; }
    static App* create(QQmlEngine*, QJSEngine*);

    // The application's requested theme is dark; set by StatusBarColor.
    bool clrTest = false;
    // Written on the UI thread, read by the memory handlers on the monitor's thread.
    std::atomic<bool> _isInBackgroundMode{false};

    // The device is never a phone on this desktop.
    static bool IsPhone() { return false; }

    void OnLaunched(const QString& arguments);
    void OnSuspending(platform::SuspendingOperation& e);
    void App_EnteredBackground();
    void App_LeavingBackground();
    void CreateRootFrame(int previousExecutionState, const QString& arguments);
    [[noreturn]] static void OnNavigationFailed(const platform::NavigationFailedEventArgs& e);
    // A frame's view could not make the view of `page`: the same end as a page that
    // could not be made.
    [[noreturn]] Q_INVOKABLE void ViewLoadFailed(QObject* page, const QString& error);
    // The fatal message for a page type name ("Zandole::MainPage" gives the full name
    // "Zandole.MainPage").
    static QString NavigationFailureMessage(const QString& pageType);
    void StatusBarColor();

    void MemoryManager_AppMemoryUsageIncreased();
    void MemoryManager_AppMemoryUsageLimitChanging(const platform::AppMemoryUsageLimitChangingEventArgs& e);
    void ReduceMemoryUsage(std::uint64_t newLimit);
    // How often the release of playlist memory was asked for (tests read it); the
    // release itself runs on the UI thread.
    int memoryReliefCount() const { return m_reliefCount.load(); }

signals:
    void themeChanged();

private:
    platform::Frame* makeRootFrame();
    QObject* windowObject() const;
    QObject* dialogsObject() const;
    QObject* navigationObject() const;
    bool clrTestValue() const { return clrTest; }

    std::vector<std::unique_ptr<platform::Frame>> m_frames;
    std::atomic<int> m_reliefCount{0};
    static inline App* s_current = nullptr;
};

// The QML singleton "App" is the one App the process made (the engine would otherwise
// make a second one with its default constructor).
struct AppForeign {
    Q_GADGET
    QML_FOREIGN(Zandole::App)
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON

public:
    static App* create(QQmlEngine* engine, QJSEngine* script) { return App::create(engine, script); }
};

} // namespace Zandole
