#pragma once

// A signed-in shell against the sandbox, without a window, for tests of the track list
// pages: the shell's content frame shows the page under test.

#include "Pages/AudioPages/MyAudioPage.h"
#include "Pages/ListPage.h"
#include "Pages/OtherPages/MainPage.h"
#include "SandboxSignIn.h"
#include "TestEnvironment.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/Window.h"
#include "playback/DownloadTrackHelper.h"
#include "playback/MediaPlayerHelper.h"
#include "sandbox/Sandbox.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace test {

// The track ids of `tracks`, in order.
inline QStringList aidsOf(const SDK::Data::AudioTrackList& tracks) {
    QStringList aids;
    for (const SDK::Data::AudioTracksPtr& t : tracks)
        aids.append(t->aid.value_or(QString()));
    return aids;
}

// Spies on loadFinished of the next track list page that a navigation of `frame`
// shows, from before that page starts its load: a load whose work has ended by the
// time its continuation is attached finishes within the navigation itself.
class NextLoadSpy {
public:
    explicit NextLoadSpy(platform::Frame& frame) {
        m_connection = QObject::connect(&frame, &platform::Frame::ContentChanged, [this, &frame] {
            if (auto* page = qobject_cast<Zandole::TrackListPage*>(frame.Content())) {
                QObject::disconnect(m_connection);
                m_spy = std::make_unique<QSignalSpy>(page, &Zandole::TrackListPage::loadFinished);
            }
        });
    }
    ~NextLoadSpy() { QObject::disconnect(m_connection); }
    NextLoadSpy(const NextLoadSpy&) = delete;
    NextLoadSpy& operator=(const NextLoadSpy&) = delete;

    // The load has finished, or does within `ms`.
    bool finished(int ms = 10000) { return m_spy && (!m_spy->isEmpty() || m_spy->wait(ms)); }
    bool finishedAlready() const { return m_spy && !m_spy->isEmpty(); }

private:
    QMetaObject::Connection m_connection;
    std::unique_ptr<QSignalSpy> m_spy;
};

class TrackPagesFixture {
public:
    explicit TrackPagesFixture(sandbox::Sandbox& service) : m_service(service) {}

    // A fresh account, shell and content frame; the own audio page's first load is over.
    bool start() {
        m_environment = std::make_unique<TestEnvironment>();
        m_service.reset();
        signInTo(m_service);
        platform::Window::Current().reset();
        platform::Window::Current().setBoundsWidth(1100);
        m_app = std::make_unique<Zandole::App>();
        m_root = std::make_unique<platform::Frame>();
        m_root->Navigate<Zandole::MainPage>();
        shell = Zandole::MainPage::rootMainPage();
        if (!shell)
            return false;
        auto* own = shown<Zandole::MyAudioPage>();
        if (own && own->progressRing.IsActive()) {
            QSignalSpy finished(own, &Zandole::TrackListPage::loadFinished);
            if (!emitted(finished))
                return false;
        }
        m_service.clearRequests();
        return true;
    }

    void stop() {
        Zandole::Helpers::DownloadTrackHelper::CancelDownloads();
        Zandole::Helpers::DownloadTrackHelper::requestOperations.clear();
        Zandole::ListPage::DropAllCaches();
        Data::Lists::ActiveDownloads().clear();
        Data::Lists::LocalTracks().clear();
        Data::Lists::MyAudio().clear();
        Data::Lists::PlayList().clear();
        Zandole::Helpers::MediaPlayerHelper::player().Pause();
        platform::Window::Current().reset();
        m_root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_app.reset();
        shell = nullptr;
        m_service.clearAudioFaults();
        platform::Configuration::SetCurrent(m_service.configuration());
        m_environment.reset();
    }

    // The application's dark theme (the rows shade for it).
    void darkTheme() { m_app->StatusBarColor(); }

    // Navigates the content frame to `Page` and shows its view in `views` before its
    // list comes in (so the header's animations play), then waits for the list.
    template <typename Page>
    Page* openInView(ViewHarness& views, const QVariant& parameter = {}) {
        shell->ContentFrame.Navigate<Page>(parameter);
        Page* page = shown<Page>();
        if (!page)
            return nullptr;
        QSignalSpy finished(page, &Zandole::TrackListPage::loadFinished);
        if (!views.load(page->viewSource(), {{"page", QVariant::fromValue<QObject*>(page)}}))
            return nullptr;
        views.window()->setColor(QColor(0, 0, 0));
        if (page->progressRing.IsActive() && !emitted(finished))
            return nullptr;
        views.settle(700);
        return page;
    }

    // The page the content frame shows, as a `Page`; null when it shows another one.
    template <typename Page>
    Page* shown() const {
        platform::Page* content = shell ? shell->ContentFrame.Content() : nullptr;
        return content ? qobject_cast<Page*>(content->displayedPage()) : nullptr;
    }

    // Navigates the content frame to `Page` and waits until its list is shown.
    template <typename Page>
    Page* open(const QVariant& parameter = {}) {
        shell->ContentFrame.Navigate<Page>(parameter);
        Page* page = shown<Page>();
        if (page && page->progressRing.IsActive()) {
            QSignalSpy finished(page, &Zandole::TrackListPage::loadFinished);
            if (!emitted(finished))
                return nullptr;
        }
        return page;
    }

    // The spied signal was emitted already, or is within `ms`.
    static bool emitted(QSignalSpy& spy, int ms = 10000) { return !spy.isEmpty() || spy.wait(ms); }

    // The requests of REST method `method` since the last clearRequests().
    int requestsFor(const char* method) const {
        int n = 0;
        const QByteArray path = QByteArray("/method/") + method + ".xml";
        for (const sandbox::Request& request : m_service.requests())
            n += request.path == path;
        return n;
    }

    // The REST client pointed at a port nobody listens on: every request fails.
    static void breakNetwork() {
        platform::Configuration broken = platform::Configuration::Current();
        broken.restBase = QStringLiteral("http://127.0.0.1:1/method/");
        platform::Configuration::SetCurrent(broken);
    }

    static QString lastNotice() {
        return Zandole::NotifyChannel::NotifyContext().NotifyText().value_or(QString());
    }

    Zandole::MainPage* shell = nullptr;
    TestEnvironment& environment() { return *m_environment; }

private:
    sandbox::Sandbox& m_service;
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<Zandole::App> m_app;
    std::unique_ptr<platform::Frame> m_root;
};

} // namespace test
