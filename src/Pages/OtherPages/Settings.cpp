#include "Settings.h"

#include "Controls/LastFM_Auth.h"

#include "Pages/OtherPages/MainPage.h"
#include "ZandoleVersion.h"
#include "app/App.h"
#include "platform/ApplicationData.h"
#include "platform/Frame.h"
#include "platform/Window.h"
#include "service/Constants.h"
#include "service/Lists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtConcurrent>
#include <malloc.h>

namespace Zandole {

Settings::Settings() {
    setRootFrame(this);
    Verion.setText(VersionText(Version::Major, Version::Minor, Version::Build, Version::Revision));
    setViewModel(new SDK::LastFmAcc(this));
    // The Last.fm sign-in writes the account through this page's view-model.
    LastFM_Auth::setSettingsViewModel(ViewModel());
}

QUrl Settings::viewSource() const {
    return QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Pages/OtherPages/Settings.qml"));
}

QString Settings::VersionText(int major, int minor, int build, int revision) {
    return QStringLiteral("Zandole v%1.%2.%3.%4").arg(major).arg(minor).arg(build).arg(revision);
}

void Settings::setViewModel(SDK::LastFmAcc* value) {
    m_viewModel = value;
    emit ViewModelChanged();
}

void Settings::OnNavigatedTo(const platform::NavigationEventArgs&) {
    // Absent, or not a boolean: as start-up does, the whole window is used.
    const std::optional<bool> stored =
        platform::ApplicationData::Current().LocalSettingsContainer().boolValue(screenModeSetting);
    setScreenModeOn(stored.value_or(true));
}

void Settings::OnNavigatedFrom(const platform::NavigationEventArgs&) { Settings_Unloaded(); }

void Settings::setScreenModeOn(bool on) {
    const bool changed = ScreenModeToggle.IsChecked() != on;
    ScreenModeToggle.setIsChecked(on);
    if (changed)
        ToggleSwitch_Toggled();
}

void Settings::ToggleSwitch_Toggled() {
    if (App::IsPhone())
        return;
    // A desktop window has no area outside its visible bounds, so both modes show the
    // same window; the choice is kept for what start-up reads.
    const bool on = ScreenModeToggle.IsChecked();
    platform::Window::Current().SetDesiredBoundsMode(on ? platform::ApplicationViewBoundsMode::UseCoreWindow
                                                        : platform::ApplicationViewBoundsMode::UseVisible);
    platform::ApplicationData::Current().LocalSettingsContainer().setBool(screenModeSetting, on);
}

QFuture<void> Settings::ClearLocalButton_Click() {
    Data::Lists::LocalTracks().assign({});
    const QString folder = platform::ApplicationData::Current().LocalFolder();
    // One file after the other on a worker, so the page stays usable meanwhile. A file
    // that cannot be deleted (one being written, say) is left, and the rest still go:
    // the saved tracks are empty in memory and their file is written again at the next
    // suspension either way.
    return QtConcurrent::run([folder] {
               const QFileInfoList files =
                   QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
               for (const QFileInfo& file : files)
                   QFile::remove(file.absoluteFilePath());
           })
        .then(QCoreApplication::instance(),
              [] { MainPage::SetNotify(Strings::Constants::infoIcon, clearedText); });
}

void Settings::ExitButton_Click() { MainPage::SignOut(); }

void Settings::LastFmAuth_Click() {
    if (Frame() && s_lastFmAuthPage.isValid())
        Frame()->Navigate(s_lastFmAuthPage);
}

void Settings::LastFmExit_Click() {
    if (!m_viewModel)
        return;
    m_viewModel->setKey(QString());
    m_viewModel->setName(QString());
    m_viewModel->setScrobble(false);
}

void Settings::Settings_Unloaded() {
    // The full collection's counterpart: hand freed heap memory back to the system.
    malloc_trim(0);
}

} // namespace Zandole
