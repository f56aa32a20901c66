#pragma once

#include "LocalSettings.h"

#include <QString>
#include <memory>

namespace platform {

// The application's storage places:
// - the local folder, a folder of its own under the XDG data dir (the settings page
//   empties it, so nothing else lives there);
// - the private data folder beside it, for state that must survive that emptying;
// - the music library (the XDG music dir), with the downloads' folder in it;
// - the local settings container (a JSON file in the XDG config dir).
// ZANDOLE_LOCAL_FOLDER, ZANDOLE_DATA_DIR, ZANDOLE_MUSIC_DIR and ZANDOLE_SETTINGS_FILE
// point them elsewhere (tests, the sandbox demo).
class ApplicationData {
public:
    static ApplicationData& Current();

    // Reads the environment again; for tests that switch folders between cases.
    static void Reset();

    const QString& LocalFolder() const { return m_localFolder; }
    const QString& DataFolder() const { return m_dataFolder; }
    const QString& MusicLibrary() const { return m_musicLibrary; }
    // The folder of the downloaded tracks in the music library (made when the first
    // download starts); every file of a kept transfer lies in it.
    QString DownloadsFolder() const;
    static inline const QString DownloadsFolderName = QStringLiteral("Zandole Cache");
    LocalSettings& LocalSettingsContainer() { return *m_settings; }

private:
    ApplicationData();

    QString m_localFolder;
    QString m_dataFolder;
    QString m_musicLibrary;
    std::unique_ptr<LocalSettings> m_settings;
};

} // namespace platform
