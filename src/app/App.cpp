#include "App.h"

#include "Pages/OtherPages/AuthPage.h"
#include "Controls/LastFM_Auth.h"
#include "Pages/OtherPages/MainPage.h"
#include "Pages/OtherPages/Settings.h"
#include "UsageTelemetry.h"
#include "platform/ApplicationData.h"
#include "platform/CoreDispatcher.h"
#include "platform/MessageDialog.h"
#include "platform/SystemNavigationManager.h"
#include "platform/TileUpdateManager.h"
#include "platform/Window.h"
#include "playback/MediaPlayerHelper.h"
#include "service/Lists.h"
#include "service/UserData.h"
#include "service/XmlSerializeHelper.h"

#include <QColor>
#include <QLocale>
#include <QtConcurrent>
#include <cstdio>

namespace Zandole {
namespace {
constexpr std::uint64_t memoryMargin = 1'000'000'000;
}

App::App() {
    // Set first, so that code reached from the rest of the constructor can already find the
    // instance.
    s_current = this;
    // The settings page's Last.fm button opens the Last.fm sign-in page.
    Settings::setLastFmAuthPage(platform::PageType::of<LastFM_Auth>());
    UsageTelemetry::InitializeAsync("", 5);
    auto& lifetime = platform::ApplicationLifetime::instance();
    connect(&lifetime, &platform::ApplicationLifetime::Suspending, this, &App::OnSuspending);
    connect(&lifetime, &platform::ApplicationLifetime::EnteredBackground, this, &App::App_EnteredBackground);
    connect(&lifetime, &platform::ApplicationLifetime::LeavingBackground, this, &App::App_LeavingBackground);
    // The playlist exists, empty, from the start, made on the UI thread that owns it.
    Helpers::MediaPlayerHelper::playbackList();
    // The memory events arrive on the monitor's thread and are decided there; the
    // release they ask for runs on the UI thread (ReduceMemoryUsage).
    auto& memory = platform::MemoryManager::instance();
    // An automatic connection would queue the call to this object's thread; the direct one runs
    // the handler on the monitor's thread, so the handlers must not touch UI objects themselves.
    connect(&memory, &platform::MemoryManager::AppMemoryUsageLimitChanging, this,
            &App::MemoryManager_AppMemoryUsageLimitChanging, Qt::DirectConnection);
    connect(&memory, &platform::MemoryManager::AppMemoryUsageIncreased, this,
            &App::MemoryManager_AppMemoryUsageIncreased, Qt::DirectConnection);
}

App::~App() {
    // The monitor calls this object directly from its own thread. The QObject destructor would cut
    // the connections only after the members are gone, so they are cut here.
    disconnect(&platform::MemoryManager::instance(), nullptr, this, nullptr);
    // Another instance may have taken the place since; its pointer is kept.
    if (s_current == this)
        s_current = nullptr;
}

App* App::create(QQmlEngine*, QJSEngine*) {
    // The engine would otherwise take ownership of the singleton and delete an object that belongs
    // to C++ code.
    QQmlEngine::setObjectOwnership(s_current, QQmlEngine::CppOwnership);
    return s_current;
}

QObject* App::windowObject() const { return &platform::Window::Current(); }
QObject* App::dialogsObject() const { return &platform::DialogHost::instance(); }
QObject* App::navigationObject() const { return &platform::SystemNavigationManager::GetForCurrentView(); }

platform::Frame* App::makeRootFrame() {
    auto frame = std::make_unique<platform::Frame>();
    // Connected before the frame is handed out, so even its first navigation reports a failure.
    connect(frame.get(), &platform::Frame::NavigationFailed, this,
            [](platform::NavigationFailedEventArgs& e) { OnNavigationFailed(e); });
    // The pointer is taken before the move empties `frame`. m_frames keeps ownership, while the
    // window and the callers get a plain pointer.
    platform::Frame* raw = frame.get();
    m_frames.push_back(std::move(frame));
    platform::Window::Current().setContent(raw);
    return raw;
}

void App::OnLaunched(const QString& arguments) {
    auto& window = platform::Window::Current();
    if (!IsPhone()) {
        // Absent, or not a boolean: the default applies.
        const std::optional<bool> screenMode =
            platform::ApplicationData::Current().LocalSettingsContainer().boolValue(QStringLiteral("ScreenMode"));
        window.SetDesiredBoundsMode(screenMode.value_or(true) ? platform::ApplicationViewBoundsMode::UseCoreWindow
                                                              : platform::ApplicationViewBoundsMode::UseVisible);
    }
    window.SetPreferredMinSize(350, 300);
    StatusBarColor();

    platform::Frame* rootFrame = window.Content();
    if (!rootFrame)
        rootFrame = makeRootFrame();
    if (!rootFrame->Content()) {
        // The keyring may keep the account waiting (a locked keyring's prompt); the
        // sign-in page turns its ring until the account is known (AuthPage::NavMain).
        // While the token is still being read, a stored "userid" stands for the stored
        // account; without one the load is over at once and the form shows.
        const QFuture<void> loading = SDK::UserData::UserDataLocalLoad();
        const bool stored = loading.isFinished() ? SDK::UserData::IsStored() : SDK::UserData::userId().has_value();
        if (stored)
            rootFrame->Navigate<AuthPage>();
        else
            rootFrame->Navigate<AuthPage>(arguments);
    }
    window.Activate();
}

void App::StatusBarColor() {
    // The application's requested theme is dark (Universal, Dark).
    clrTest = true;
    // Emitted before the phone check, so listeners hear of the theme on phones too, where no title
    // bar colours are set.
    emit themeChanged();
    if (IsPhone())
        return;
    const QColor black(Qt::black), white(Qt::white);
    if (clrTest)
        platform::Window::Current().SetTitleBarColors(black, white, black, white);
    else
        platform::Window::Current().SetTitleBarColors(white, black, white, black);
}

void App::OnSuspending(platform::SuspendingOperation& e) {
    // Held by the last continuation. The failure handler turns an exception into a normal end, so
    // the deferral is completed after success and failure alike.
    platform::SuspendingDeferralPtr deferral = e.GetDeferral();
    // A copy taken here lets the worker write the file while the live list goes on changing.
    const Data::AudioTrackList saved = Data::Lists::LocalTracks().snapshot();
    QtConcurrent::run([saved] { SDK::XmlSerializeHelper::XmlSerialize(saved); })
        .then(this,
              [] {
                  // The active downloads are passed as the live list and not as a copy, so this
                  // step runs on this object's thread and not on the worker.
                  SDK::XmlSerializeHelper::Serialize(&Data::Lists::ActiveDownloads(),
                                                     SDK::XmlSerializeHelper::DOWNLOADS_FILE);
                  platform::TileUpdateManager::CreateTileUpdaterForApplication().Clear();
              })
        .onFailed(this, [] {
            // A failed step skips the later ones; the saved-tracks write posted its notice.
        })
        .then(this, [deferral] { deferral->Complete(); });
}

void App::App_EnteredBackground() { _isInBackgroundMode = true; }

void App::App_LeavingBackground() {
    // Cleared before the frame is rebuilt, so a memory event arriving meanwhile asks for no
    // release.
    _isInBackgroundMode = false;
    if (!platform::Window::Current().Content())
        CreateRootFrame(0, QString());
}

void App::CreateRootFrame(int, const QString& arguments) {
    platform::Frame* rootFrame = platform::Window::Current().Content();
    if (!rootFrame) {
        rootFrame = makeRootFrame();
        const QStringList languages = QLocale().uiLanguages();
        // Set only on a frame made here; it is the first of the user's interface languages, or
        // empty if the locale lists none.
        rootFrame->Language = languages.isEmpty() ? QString() : languages.first();
    }
    if (!rootFrame->Content())
        rootFrame->Navigate<MainPage>(arguments);
}

QString App::NavigationFailureMessage(const QString& pageType) {
    // "Zandole::MainPage" gives "Failed to load Page Zandole.MainPage". The copy is needed because
    // replace changes the string it is called on.
    return QStringLiteral("Failed to load Page ") + QString(pageType).replace(QStringLiteral("::"), QStringLiteral("."));
}

void App::OnNavigationFailed(const platform::NavigationFailedEventArgs& e) {
    // Kept in a variable because constData points into it. The function ends in abort, so it never
    // returns to its caller and no destructors run; the messages are written first.
    const QByteArray message = NavigationFailureMessage(e.SourcePageType).toUtf8();
    std::fprintf(stderr, "%s\n", message.constData());
    if (!e.Message.isEmpty())
        std::fprintf(stderr, "%s\n", e.Message.toUtf8().constData());
    std::abort();
}

void App::ViewLoadFailed(QObject* page, const QString& error) {
    // className includes the namespace, which the message then shows with dots. A null page leaves
    // the type empty, and the process still ends.
    const QString type = page ? QString::fromLatin1(page->metaObject()->className()) : QString();
    OnNavigationFailed({type, error, false});
}

void App::MemoryManager_AppMemoryUsageIncreased() {
    const auto level = platform::MemoryManager::AppMemoryUsageLevelNow();
    // Lower levels are ignored, even though usage has risen.
    if (level == platform::AppMemoryUsageLevel::High || level == platform::AppMemoryUsageLevel::OverLimit)
        ReduceMemoryUsage(platform::MemoryManager::AppMemoryUsageLimit());
}

void App::MemoryManager_AppMemoryUsageLimitChanging(const platform::AppMemoryUsageLimitChangingEventArgs& e) {
    // With usage at 1.2 billion, a new limit of 2 billion asks for a release, as 2.2 is above it,
    // while 3 billion does not. Adding the margin to the usage, and not subtracting it from the
    // limit, keeps the unsigned arithmetic from wrapping below zero.
    if (e.NewLimit <= memoryMargin ||
        platform::MemoryManager::AppMemoryUsage() + memoryMargin >= e.NewLimit)
        ReduceMemoryUsage(e.NewLimit);
}

void App::ReduceMemoryUsage(std::uint64_t) {
    // Pages are released only in the background and never on a phone. The new limit has no
    // influence on what is released.
    if (!_isInBackgroundMode.load() || IsPhone())
        return;
    // Counts the requests, not the finished releases: it rises before the queued call has run.
    ++m_reliefCount;
    // The memory events come on the monitor's thread, but the playlist belongs to the UI
    // thread: the release runs there.
    platform::CoreDispatcher::ForCurrentApplication().RunAsync(platform::CoreDispatcherPriority::Normal,
                                                               [] { MainPage::MainPage_Unloaded(); });
}

} // namespace Zandole
