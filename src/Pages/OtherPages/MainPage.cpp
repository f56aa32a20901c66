/*
 * Builds the application shell and routes menu, header and back commands into one inner content
 * frame. The constructor fills the menu, binds the view-model to the title and the menu selection
 * in both directions, and registers the shell as the current root with its dispatcher. Navigation
 * to the shell then fills the menu view, starts the user data request and opens the own audio page
 * without waiting for the reply. Signing out acts on the window's outer frame instead, which
 * replaces the shell itself. Network work runs on a worker, and its results reach the controls on
 * the UI thread.
 */
#include "MainPage.h"

#include "Controls/MediaPlayerControl.h"
#include "Controls/Notify.h"
#include "Pages/AudioPages/MyAudioPage.h"
#include "Pages/AudioPages/PopularPage.h"
#include "Pages/AudioPages/RecomendedPage.h"
#include "Pages/AudioPages/SavedPage.h"
#include "Pages/AudioPages/SearchAudio.h"
#include "Pages/OtherPages/AuthPage.h"
#include "Pages/OtherPages/DownloadsPage.h"
#include "Pages/OtherPages/FriendsPage.h"
#include "Pages/OtherPages/GroupsPage.h"
#include "Pages/OtherPages/Settings.h"
#include "Pages/PlayerPage.h"
#include "app/ApplicationResources.h"
#include "platform/ApplicationData.h"
#include "platform/MessageDialog.h"
#include "platform/Window.h"
#include "playback/MediaPlayerHelper.h"
#include "playback/ShellSeams.h"
#include "service/Constants.h"
#include "service/GetXmlDataHelper.h"
#include "service/Lists.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"
#include "service/XmlExtractHelper.h"

#include <QtConcurrent>
#include <malloc.h>

namespace Zandole {

MainPage::MainPage() {
    // The glyph is a single UTF-16 unit, so an icon code above 0xFFFF would not fit.
    auto entry = [this](const char* title, platform::PageType type, char16_t glyph) {
        splitItemsTopList.push_back(std::make_unique<SplitItems>(QString::fromUtf8(title), std::move(type), QString(QChar(glyph))));
    };
    // The order of these calls is a contract: other pages select their entry by position. The
    // player page, for example, passes 6, which is the seventh call here, so inserting or moving
    // an entry means changing those numbers too.
    entry("Мои аудиозаписи", platform::PageType::of<MyAudioPage>(), 0xE189);
    entry("Сохраненные", platform::PageType::of<SavedPage>(), 0xE896);
    entry("Рекомендуемые", platform::PageType::of<RecomendedPage>(), 0xE1CE);
    entry("Популярные", platform::PageType::of<PopularPage>(), 0xE19F);
    entry("Друзья", platform::PageType::of<FriendsPage>(), 0xE13D);
    entry("Группы", platform::PageType::of<GroupsPage>(), 0xE125);
    entry("Сейчас играет", platform::PageType::of<PlayerPage>(), 0xE142);

    auto& navigation = platform::SystemNavigationManager::GetForCurrentView();
    navigation.setAppViewBackButtonVisibility(platform::AppViewBackButtonVisibility::Visible);
    // The connection is kept so that leaving the root frame can cut it while the shell object
    // still exists.
    m_backRequested = connect(&navigation, &platform::SystemNavigationManager::BackRequested, this,
                              &MainPage::BackRequsted);

    // The markup: the controls the shell hosts, and the search box's closed state.
    m_player = std::make_unique<MediaPlayerControl>();
    m_notify = std::make_unique<Notify>();
    HeaderSearchBox.setIsEnabled(false);
    HeaderSearchBox.setOpacity(0.0);
    // The pane starts open when the window is at least as wide as the threshold. Equality counts
    // as wide here and in applyPaneRule alike.
    MainSplitView.setIsPaneOpen(platform::Window::Current().BoundsWidth() >= ApplicationResources::instance().bigWindowSize());

    // Two-way bindings between the view-model and the header and menu.
    connect(&ViewModel, &ViewModels::MainPageViewModel::PropertyChanged, this, [this](const QString& name) {
        // An empty name stands for a change of all properties, so both the title and the selection
        // are then copied.
        if (name.isEmpty() || name == QLatin1String("Title"))
            TitlePage.setText(ViewModel.Title().value_or(QString()));
        if (name.isEmpty() || name == QLatin1String("Num"))
            SplitViewTopList.setSelectedIndex(ViewModel.Num());
    });
    connect(&TitlePage, &platform::TextBlock::TextChanged, this, [this] { ViewModel.setTitle(TitlePage.Text()); });
    // Num is written before the downloads selection is cleared. This also runs when code, not the
    // user, moves the selection.
    connect(&SplitViewTopList, &platform::ListViewState::SelectedIndexChanged, this, [this] {
        ViewModel.setNum(SplitViewTopList.SelectedIndex());
        SplitViewTopList_SelectionChanged();
    });

    // The notice is shown while the setting is absent; only its presence counts, not its value.
    // The future is dropped, so construction does not wait for the answer.
    try {
        if (!platform::ApplicationData::Current().LocalSettingsContainer().contains(QStringLiteral("ReloadNotyfi")))
            ReloadNotify();
    } catch (...) {
        // An unreadable setting counts as present.
    }
    // The bindings above react to changes only, so the initial selection has to be copied once by
    // hand.
    SplitViewTopList.setSelectedIndex(ViewModel.Num());
    s_root = this;
    ShellSeams::SetDispatcher(&m_dispatcher);
}

// The back connection may already be cut by OnNavigatedFrom; a second disconnect does nothing. The
// dispatcher is a member, so its address is withdrawn here, before the members are destroyed.
MainPage::~MainPage() {
    disconnect(m_backRequested);
    ShellSeams::ClearDispatcher(&m_dispatcher);
}

QUrl MainPage::viewSource() const { return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/MainPage.qml")); }

// The list holds plain pointers; the entries stay owned by splitItemsTopList and must outlive
// every use of the returned list.
QVariantList MainPage::menuItems() const {
    QVariantList items;
    for (const auto& item : splitItemsTopList)
        items.append(QVariant::fromValue(static_cast<QObject*>(item.get())));
    return items;
}

Data::TrackCollection* MainPage::activeDownloads() const { return &Data::Lists::ActiveDownloads(); }

void MainPage::OnNavigatedTo(const platform::NavigationEventArgs&) {
    SplitViewTopList.setItemsSource(menuItems());
    GetUserData();
    ContentFrame.Navigate<MyAudioPage>();
}

void MainPage::OnPrepared() { ContentFrame.Prepare<MyAudioPage>(); }

void MainPage::OnNavigatedFrom(const platform::NavigationEventArgs&) {
    // A shell that leaves the root frame no longer answers the back request.
    disconnect(m_backRequested);
}

// Only ever closes the pane. With a threshold of 800, a width of 799 closes it, while 800 leaves
// it as it is.
void MainPage::applyPaneRule() {
    if (ApplicationResources::instance().bigWindowSize() > platform::Window::Current().BoundsWidth())
        MainSplitView.setIsPaneOpen(false);
}

// An index outside the menu, such as -1 for no selection, still applies the pane rule but
// navigates nowhere.
void MainPage::SplitViewTopList_ItemClick(int index) {
    applyPaneRule();
    if (index >= 0 && index < static_cast<int>(splitItemsTopList.size()))
        ContentFrame.Navigate(splitItemsTopList[index]->classType);
}

// Keeps the two menu lists from both showing a selection once the top list's selection moves.
void MainPage::SplitViewTopList_SelectionChanged() { DownloadsListView.setSelectedIndex(-1); }

void MainPage::DownloadsListView_ItemClick() {
    applyPaneRule();
    ContentFrame.Navigate<DownloadsPage>();
}

void MainPage::SettingsButton_Click() {
    applyPaneRule();
    // Settings has no entry in the top list, hence the index -1.
    if (MainPage* shell = rootMainPage())
        shell->ViewModel.GetSelected(-1, QStringLiteral("НАСТРОЙКИ"));
    ContentFrame.Navigate<Settings>();
}

void MainPage::SplitViewControlButton() { MainSplitView.setIsPaneOpen(!MainSplitView.IsPaneOpen()); }

// Only a swipe to the right of more than 50 opens the pane: 51 does, 50 does not, and a leftward
// swipe gives a negative value.
void MainPage::SplitViewOpener_ManipulationCompleted(double cumulativeX) {
    if (cumulativeX > 50)
        MainSplitView.setIsPaneOpen(true);
}

// Goes back inside the content frame only. When its history is empty, or another handler was
// first, the event is left untouched.
void MainPage::BackRequsted(platform::BackRequestedEventArgs& e) {
    if (!e.Handled && ContentFrame.CanGoBack()) {
        ContentFrame.GoBack();
        e.Handled = true;
    }
}

// The box is enabled and made visible before the view is asked to move the focus into it.
void MainPage::ShowSearchButton_Click() {
    HeaderSearchBox.setIsEnabled(true);
    ShowSearchButton.setVisibility(platform::Visibility::Collapsed);
    TitlePage.setVisibility(platform::Visibility::Collapsed);
    HeaderSearchBox.setOpacity(1.0);
    emit searchBoxFocusRequested();
}

// Restores the state the constructor set up. It only assigns fixed values, so it may run twice, as
// when a submitted query closes the box and the box then loses the focus.
void MainPage::closeSearchBox() {
    HeaderSearchBox.setIsEnabled(false);
    HeaderSearchBox.setOpacity(0.0);
    ShowSearchButton.setVisibility(platform::Visibility::Visible);
    TitlePage.setVisibility(platform::Visibility::Visible);
}

void MainPage::HeaderSearchBox_LostFocus() { closeSearchBox(); }

// An empty query leaves the box open. The title is set after the navigation so that the quoted
// query has the last word: the text jazz gives "jazz", quotes included.
void MainPage::HeaderSearchBox_QuerySubmitted(const QString& text) {
    if (text.isEmpty())
        return;
    closeSearchBox();
    ContentFrame.Navigate<SearchAudio>(text);
    TitlePage.setText(QLatin1Char('"') + text + QLatin1Char('"'));
}

// The worker fetches and extracts the reply, and the continuation takes the picture and name from
// SDK::UserData. An exception in either step skips what follows and ends in the notice, so the
// returned future finishes without an error.
QFuture<void> MainPage::GetUserData() {
    QPointer<MainPage> self = this;
    return QtConcurrent::run([] {
               const platform::OptionalText reply = SDK::GetXmlDataHelper::GetUserInfo();
               if (!reply)
                   throw std::runtime_error("no reply");
               SDK::XmlExtractHelper::UserInfoExtract(reply);
           })
        // The continuations run on the UI thread with the application as their context:
        // Qt 6.4 asserts when a continuation's context is gone by the time it runs, and the
        // shell may be gone (signed out) before the reply arrives.
        .then(QCoreApplication::instance(),
              [self] {
                  // The picture is required, while a missing name just leaves the text empty. The
                  // self check must come before any control is touched.
                  const platform::OptionalText photo = SDK::UserData::photo();
                  if (!photo || !self)
                      throw std::runtime_error("no picture");
                  self->AccountImage.setSource(QUrl(*photo));
                  self->UserName.setText(SDK::UserData::name().value_or(QString()));
              })
        .onFailed(QCoreApplication::instance(), [] { SetNotify(Strings::Constants::errorIcon, userDataError); });
}

// Both buttons end in the same continuation, which ignores the chosen index, so either answer
// records the notice as seen.
QFuture<void> MainPage::ReloadNotify() {
    platform::MessageDialog dialog(
        QStringLiteral("Пожалуйста перезайдите в приложение и вы увидите больше аудиозаписей."));
    dialog.Commands.append({QStringLiteral("Выход"), [] { SignOut(); }});
    dialog.Commands.append({QStringLiteral("Закрыть"), {}});
    return dialog.ShowAsync()
        .then([](int) {
            try {
                platform::ApplicationData::Current().LocalSettingsContainer().setBool(QStringLiteral("ReloadNotyfi"),
                                                                                     true);
            } catch (...) {
                // The dialog is shown again at the next start.
            }
        });
}

// The user data is cleared before the sign-in page is opened, and it is cleared even when the
// window has no root frame.
void MainPage::SignOut() {
    platform::Frame* rootFrame = platform::Window::Current().Content();
    SDK::UserData::UserDataLocalClear();
    if (rootFrame)
        rootFrame->Navigate<AuthPage>();
}

// Of three items with opened sources and the second one current, the first and third are reset.
// Sources in another state are skipped, and without a current item every opened source is reset.
void MainPage::MainPage_Unloaded() {
    const platform::MediaPlaybackListPtr list = Helpers::MediaPlayerHelper::playbackList();
    if (list) {
        const platform::MediaPlaybackItemPtr current = list->CurrentItem();
        for (const platform::MediaPlaybackItemPtr& item : list->Items()) {
            if (item && item != current && item->Source() &&
                item->Source()->CurrentState() == platform::MediaSource::State::Opened)
                item->Source()->Reset();
        }
    }
    // The full collection's counterpart: hand freed heap memory back to the system.
    malloc_trim(0);
}

void MainPage::SetNotify(const QString& icon, const QString& text) { NotifyChannel::SetNotify(icon, text); }

} // namespace Zandole
