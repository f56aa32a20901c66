#pragma once

#include "platform/Elements.h"
#include "platform/Page.h"
#include "service/LastFmAcc.h"

#include <QFuture>
#include <QPointer>
#include <QQmlEngine>

namespace Zandole {

// The settings: the program's version, how the window uses the screen, clearing the
// saved tracks, signing out of the social network, and the Last.fm account with its
// scrobbling switch. A new page is made on every navigation to it.
class Settings : public platform::Page {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(SDK::LastFmAcc* ViewModel READ ViewModel WRITE setViewModel NOTIFY ViewModelChanged)
    Q_PROPERTY(platform::TextBlock* Verion READ verion CONSTANT)
    Q_PROPERTY(platform::ToggleButton* ScreenModeToggle READ screenModeToggle CONSTANT)
    Q_PROPERTY(platform::UIElement* ClearLocalButton READ clearLocalButton CONSTANT)
    Q_PROPERTY(platform::UIElement* ExitButton READ exitButton CONSTANT)
    Q_PROPERTY(platform::UIElement* LastFmAccPanel READ lastFmAccPanel CONSTANT)

public:
    Settings();
    QUrl viewSource() const override;

    // The settings page made last; the Last.fm sign-in page writes the account it gets
    // into its ViewModel. Null when none is alive.
    static Settings* rootFrame() { return s_rootFrame.data(); }
    static void setRootFrame(Settings* page) { s_rootFrame = page; }

    // The Last.fm account the panel shows; the page makes one, reading and writing the
    // stored account.
    SDK::LastFmAcc* ViewModel() const { return m_viewModel.data(); }
    void setViewModel(SDK::LastFmAcc* value);

    // The page the Last.fm sign-in button opens in this page's frame, registered by that
    // page; nothing opens while none is registered.
    static const platform::PageType& LastFmAuthPage() { return s_lastFmAuthPage; }
    static void setLastFmAuthPage(platform::PageType type) { s_lastFmAuthPage = std::move(type); }

    // "Zandole v{0}.{1}.{2}.{3}".
    static QString VersionText(int major, int minor, int build, int revision);

    static inline const QString screenModeSetting = QStringLiteral("ScreenMode");
    static inline const QString clearedText = QStringLiteral("Список сохраненных треков очищен!");

    platform::TextBlock Verion;
    platform::ToggleButton ScreenModeToggle;
    platform::UIElement ClearLocalButton;
    platform::UIElement ExitButton;
    platform::UIElement LastFmAccPanel;

    // The switch as the user (or the page) moves it: a change of its state raises its
    // toggled event, ToggleSwitch_Toggled.
    Q_INVOKABLE void setScreenModeOn(bool on);
    Q_INVOKABLE void ToggleSwitch_Toggled();
    // Empties the saved tracks and every file of the local folder, then tells the user.
    Q_INVOKABLE QFuture<void> ClearLocalButton_Click();
    Q_INVOKABLE void ExitButton_Click();
    Q_INVOKABLE void LastFmAuth_Click();
    Q_INVOKABLE void LastFmExit_Click();
    void Settings_Unloaded();

signals:
    void ViewModelChanged();

protected:
    void OnNavigatedTo(const platform::NavigationEventArgs& e) override;
    void OnNavigatedFrom(const platform::NavigationEventArgs& e) override;

private:
    platform::TextBlock* verion() { return &Verion; }
    platform::ToggleButton* screenModeToggle() { return &ScreenModeToggle; }
    platform::UIElement* clearLocalButton() { return &ClearLocalButton; }
    platform::UIElement* exitButton() { return &ExitButton; }
    platform::UIElement* lastFmAccPanel() { return &LastFmAccPanel; }

    QPointer<SDK::LastFmAcc> m_viewModel;
    static inline QPointer<Settings> s_rootFrame;
    static inline platform::PageType s_lastFmAuthPage;
};

} // namespace Zandole
