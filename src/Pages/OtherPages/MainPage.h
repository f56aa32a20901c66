#pragma once

#include "app/MainPageViewModel.h"
#include "app/SplitItems.h"
#include "platform/CoreDispatcher.h"
#include "platform/Elements.h"
#include "platform/Frame.h"
#include "platform/SystemNavigationManager.h"
#include "service/TrackCollection.h"

#include <QPointer>
#include <QQmlEngine>

namespace Zandole {

class MediaPlayerControl;
class Notify;

// The shell: the menu pane, the header with the page title and the search box, the
// content frame in which every other page is shown, the mini player and the banner.
class MainPage : public platform::Page {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ViewModels::MainPageViewModel* ViewModel READ viewModel CONSTANT)
    Q_PROPERTY(QVariantList splitItemsTopList READ menuItems CONSTANT)
    Q_PROPERTY(platform::Frame* ContentFrame READ contentFrame CONSTANT)
    Q_PROPERTY(platform::SplitViewState* MainSplitView READ mainSplitView CONSTANT)
    Q_PROPERTY(platform::TextBlock* TitlePage READ titlePage CONSTANT)
    Q_PROPERTY(platform::ListViewState* SplitViewTopList READ splitViewTopList CONSTANT)
    Q_PROPERTY(platform::ListViewState* DownloadsListView READ downloadsListView CONSTANT)
    Q_PROPERTY(platform::TextBlock* HeaderSearchBox READ headerSearchBox CONSTANT)
    Q_PROPERTY(platform::UIElement* ShowSearchButton READ showSearchButton CONSTANT)
    Q_PROPERTY(platform::TextBlock* UserName READ userName CONSTANT)
    Q_PROPERTY(platform::ImageState* AccountImage READ accountImage CONSTANT)
    Q_PROPERTY(Data::TrackCollection* ActiveDownloads READ activeDownloads CONSTANT)
    Q_PROPERTY(Zandole::MediaPlayerControl* Player READ player CONSTANT)
    Q_PROPERTY(Zandole::Notify* MainNotyfi READ mainNotyfi CONSTANT)

public:
    MainPage();
    ~MainPage() override;

    QUrl viewSource() const override;

    // The shell constructed last; null once it is gone.
    static MainPage* rootMainPage() { return s_root.data(); }

    std::vector<std::unique_ptr<SplitItems>> splitItemsTopList;
    ViewModels::MainPageViewModel ViewModel;
    platform::SplitViewState MainSplitView;
    platform::Frame ContentFrame;
    platform::TextBlock TitlePage;
    platform::ListViewState SplitViewTopList;
    platform::ListViewState DownloadsListView;
    platform::TextBlock HeaderSearchBox;
    platform::UIElement ShowSearchButton;
    platform::UIElement SettingsButton;
    platform::TextBlock UserName;
    platform::ImageState AccountImage;

    MediaPlayerControl& Player() { return *m_player; }
    Notify& MainNotyfi() { return *m_notify; }
    // The shell's UI dispatcher, to which the player posts its events.
    platform::CoreDispatcher& Dispatcher() { return m_dispatcher; }

    // The message of the user data notice.
    static inline const QString userDataError = QStringLiteral("Ошибка получения данных пользователя.");

    Q_INVOKABLE void SplitViewTopList_ItemClick(int index);
    Q_INVOKABLE void SplitViewTopList_SelectionChanged();
    Q_INVOKABLE void DownloadsListView_ItemClick();
    Q_INVOKABLE void SettingsButton_Click();
    Q_INVOKABLE void SplitViewControlButton();
    // The pane opener's swipe ended with this cumulative horizontal translation.
    Q_INVOKABLE void SplitViewOpener_ManipulationCompleted(double cumulativeX);
    Q_INVOKABLE void ShowSearchButton_Click();
    Q_INVOKABLE void HeaderSearchBox_LostFocus();
    Q_INVOKABLE void HeaderSearchBox_QuerySubmitted(const QString& text);
    void BackRequsted(platform::BackRequestedEventArgs& e);

    QFuture<void> GetUserData();
    QFuture<void> ReloadNotify();
    // Signs out and shows the sign-in form; the player, the lists and Last.fm stay.
    static void SignOut();
    // Releases the opened media sources of the playlist other than the current one. On
    // the UI thread, which owns the playlist (SetPlayList replaces it there).
    static void MainPage_Unloaded();

    // Sets the glyph, then the text, of the notice channel.
    static void SetNotify(const QString& icon, const QString& text);

signals:
    // Focus to the search box (the view moves it).
    void searchBoxFocusRequested();

protected:
    void OnNavigatedTo(const platform::NavigationEventArgs& e) override;
    void OnNavigatedFrom(const platform::NavigationEventArgs& e) override;
    // Made ahead of the hand-over: the own audio page that OnNavigatedTo shows is made
    // ahead too, so that both views are built before the shell is shown.
    void OnPrepared() override;

private:
    // Closes the pane when the window is narrower than "BigWindowSize".
    void applyPaneRule();
    void closeSearchBox();

    ViewModels::MainPageViewModel* viewModel() { return &ViewModel; }
    QVariantList menuItems() const;
    platform::Frame* contentFrame() { return &ContentFrame; }
    platform::SplitViewState* mainSplitView() { return &MainSplitView; }
    platform::TextBlock* titlePage() { return &TitlePage; }
    platform::ListViewState* splitViewTopList() { return &SplitViewTopList; }
    platform::ListViewState* downloadsListView() { return &DownloadsListView; }
    platform::TextBlock* headerSearchBox() { return &HeaderSearchBox; }
    platform::UIElement* showSearchButton() { return &ShowSearchButton; }
    platform::TextBlock* userName() { return &UserName; }
    platform::ImageState* accountImage() { return &AccountImage; }
    Data::TrackCollection* activeDownloads() const;
    MediaPlayerControl* player() { return m_player.get(); }
    Notify* mainNotyfi() { return m_notify.get(); }

    platform::CoreDispatcher m_dispatcher;
    std::unique_ptr<MediaPlayerControl> m_player;
    std::unique_ptr<Notify> m_notify;
    QMetaObject::Connection m_backRequested;
    static inline QPointer<MainPage> s_root;
};

} // namespace Zandole
