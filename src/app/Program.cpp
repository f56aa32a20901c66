// The process entry: reads the configuration, starts the Qt Quick application with the
// one App, loads the window, and runs the suspension when the application quits.

#include "Pages/ListPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "app/App.h"
#include "app/BoundedNetworkAccess.h"
#include "app/Glyphs.h"
#include "platform/Window.h"
#include "platform/ApplicationLifetime.h"
#include "platform/Configuration.h"
#include "platform/CurlLibrary.h"
#include "platform/MemoryManager.h"
#include "platform/PasswordVault.h"
#ifdef ZANDOLE_WITH_TEST_DRIVER
#include "app/TestDriver.h"
#endif

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSessionManager>
#include <QSocketNotifier>
#include <chrono>
#include <csignal>
#include <malloc.h>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

Q_IMPORT_QML_PLUGIN(ZandolePlugin)

namespace {

// How long the end of the run waits for the keyring to answer what it was asked: a
// prompt that nobody answers holds the end this long at most.
constexpr std::chrono::milliseconds kKeyringBoundAtEnd{3000};
// The lists are written however long the disk takes at a quit; the session's end
// gives the handler a bound, as the session manager itself does.
constexpr std::chrono::milliseconds kQuitSuspensionBound = std::chrono::hours(1);
constexpr std::chrono::milliseconds kCommitSuspensionBound{10000};

int signalPipe[2] = {-1, -1};

void onQuitSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP (the terminal closed) end the application the way closing
// its window does, so the suspension writes the lists.
void quitOnSignals(QGuiApplication& app) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] {
        char byte;
        [[maybe_unused]] const auto read = ::read(signalPipe[0], &byte, 1);
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

// Whether an item of that name is in the tree under `root` and shown: it and every item
// above it visible and not transparent.
bool showsItemNamed(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeLast();
        if (!item->isVisible() || item->opacity() <= 0.0)
            continue;
        if (item->objectName() == name)
            return true;
        pending.append(item->childItems());
    }
    return false;
}

// For the start-up benchmarks: says on stdout how far start-up has come. "first-frame"
// once the window's first frame has been drawn; "handover-end" when the root frame begins
// to navigate to the shell (with an account stored: the sign-in page's wait has ended);
// "shell-frame" once a frame has been drawn with the shell in the root frame; and
// "list-frame" once a frame has been drawn with the first row of a track list shown.
// Frames are looked at after the window's items are polished (where list views make their
// rows), just before the scene is handed to the frame.
void reportMilestones(QQmlApplicationEngine& engine) {
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return;
    const auto say = [](const char* line) {
        std::fputs(line, stdout);
        std::fflush(stdout);
    };
    auto& rootWindow = platform::Window::Current();
    // Start-up makes the root frame once, after this.
    QObject::connect(&rootWindow, &platform::Window::contentChanged, window, [&rootWindow, window, say] {
        if (platform::Frame* root = rootWindow.Content()) {
            QObject::connect(root, &platform::Frame::Navigating, window, [say](const platform::NavigationEventArgs& e) {
                if (e.SourcePageType == QLatin1String(Zandole::MainPage::staticMetaObject.className()))
                    say("handover-end\n");
            });
        }
    });
    struct Milestone {
        const char* line;
        bool inFrame = false;
        bool reported = false;
    };
    auto first = std::make_shared<Milestone>(Milestone{"first-frame\n", true});
    auto shell = std::make_shared<Milestone>(Milestone{"shell-frame\n"});
    auto list = std::make_shared<Milestone>(Milestone{"list-frame\n"});
    QObject::connect(window, &QQuickWindow::afterAnimating, window, [window, shell, list] {
        if (!shell->inFrame) {
            platform::Frame* root = platform::Window::Current().Content();
            shell->inFrame = root && qobject_cast<Zandole::MainPage*>(root->Content());
        }
        if (shell->inFrame && !list->inFrame)
            list->inFrame = showsItemNamed(window->contentItem(), QStringLiteral("AudioRow0"));
    });
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [first, shell, list, say] {
        for (Milestone* milestone : {first.get(), shell.get(), list.get()}) {
            if (milestone->inFrame && !milestone->reported) {
                milestone->reported = true;
                say(milestone->line);
            }
        }
    });
}

// The icon font: from the system, else the copy installed beside the application.
void ensureIconFont() {
    if (QFontDatabase::families().contains(Zandole::Glyphs::fontFamily()))
        return;
    const QString fonts = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/zandole/fonts");
    for (const QFileInfo& font : QDir(fonts).entryInfoList({QStringLiteral("*.ttf")}, QDir::Files))
        QFontDatabase::addApplicationFont(font.absoluteFilePath());
}

} // namespace

int main(int argc, char* argv[]) {
    // The media engine, the transfers and the worker pools run many threads; glibc's
    // allocator gives each busy thread an arena of its own, which kept tens of MB of
    // freed memory per thread. Two arenas serve this application as well.
    mallopt(M_ARENA_MAX, 2);
    qputenv("QT_QUICK_CONTROLS_UNIVERSAL_THEME", "Dark");
    // The embedded browser shares the window's graphics contexts, which must be asked for
    // before the application object is made. The browser itself (its QML module and the
    // engine library) is loaded only when a page opens a web view, so the application is
    // not linked with it and start-up does not pay for it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("zandole"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Zandole"));
    QGuiApplication::setDesktopFileName(QStringLiteral("zandole"));
    QQuickStyle::setStyle(QStringLiteral("Universal"));
    ensureIconFont();

    try {
        platform::Configuration::SetCurrent(
            platform::Configuration::FromFile(platform::Configuration::LocatePath(app.arguments())));
    } catch (const platform::ConfigurationError& error) {
        std::fprintf(stderr, "zandole: %s\n", error.what());
        return 2;
    }
    quitOnSignals(app);
    // Logging out of the desktop: the session manager asks for the data first and may
    // end the process as soon as the handler returns, without a quit. So the lists and
    // the keyring work still pending are written before it returns (the one handler
    // that waits), with no input handled meanwhile; a second request while it waits
    // finds the work already under way.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager&) {
        static bool committing = false;
        if (std::exchange(committing, true))
            return;
        platform::ApplicationLifetime::instance().SuspendAndFinish(kCommitSuspensionBound, kKeyringBoundAtEnd,
                                                                   QEventLoop::ExcludeUserInputEvents);
        committing = false;
    });

    Zandole::App application;
    QQmlApplicationEngine engine;
    Zandole::BoundedNetworkAccessFactory::InstallOn(engine);
    // Qt 6.4 does not look for modules under the resource prefix by itself.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreationFailed, &app,
                     [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Zandole/app/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;

    // Minimising or hiding the window is entering the background.
    if (auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first())) {
        QObject::connect(window, &QWindow::visibilityChanged, &app, [](QWindow::Visibility visibility) {
            platform::ApplicationLifetime::instance().setInBackground(visibility == QWindow::Minimized ||
                                                                     visibility == QWindow::Hidden);
        });
        // Once the first frame is out: the window's icon (decoding it and loading the image
        // plugins it takes came to about a tenth of the work before that frame), and
        // libcurl, which the first request (the own audio list's) would otherwise wait for.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [] {
                QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/Assets/icons/zandole-256.png")));
                platform::curl::OpenInBackground();
            },
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    platform::MemoryManager::instance().startMonitor();

#ifdef ZANDOLE_WITH_TEST_DRIVER
    // The end-to-end test's driver (only with ZANDOLE_TEST_DRIVER set).
    Zandole::TestDriver::startIfRequested(qobject_cast<QQuickWindow*>(engine.rootObjects().first()));
#endif

    // For the start-up benchmarks: say on stdout how far start-up has come.
    if (qEnvironmentVariableIsSet("ZANDOLE_REPORT_MILESTONES"))
        reportMilestones(engine);

    QStringList arguments = app.arguments().mid(1);
    application.OnLaunched(arguments.join(QLatin1Char(' ')));
    const int status = app.exec();

    // The suspension: both lists written and the tile cleared before the process ends,
    // and the keyring's answers to what it was asked (a sign-in, a sign-out) waited for.
    platform::MemoryManager::instance().stopMonitor();
    platform::ApplicationLifetime::instance().SuspendAndFinish(kQuitSuspensionBound, kKeyringBoundAtEnd);
    // What the keyring has not answered by now is given up, before the application goes.
    platform::PasswordVault::Current().AbandonPending();
    // Work still queued for the views (a reply's continuation) is dropped now, while the
    // pages it belongs to exist: dropped with the application, after them, it would
    // end in a continuation bound to a page that is gone.
    QCoreApplication::removePostedEvents(nullptr);
    // The cached list pages go while the application and its event loop still exist.
    Zandole::ListPage::DropAllCaches();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}
