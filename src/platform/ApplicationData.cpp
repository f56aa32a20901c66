#include "ApplicationData.h"

#include "PrivateStorage.h"

#include <QDir>
#include <QStandardPaths>
#include <mutex>

namespace platform {
namespace {

QString fromEnvironment(const char* name, const QString& fallback) {
    // A variable set to nothing counts as unset.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString xdgDir(QStandardPaths::StandardLocation location, const char* xdgVar,
               const QString& homeRelative) {
    // Read XDG variables directly: QStandardPaths would fold in the organisation name.
    const QString xdg = qEnvironmentVariable(xdgVar);
    if (!xdg.isEmpty())
        return xdg;
    const QString standard = QStandardPaths::writableLocation(location);
    return standard.isEmpty() ? QDir::homePath() + homeRelative : standard;
}

std::mutex instanceMutex;
std::unique_ptr<ApplicationData> instance;

} // namespace

ApplicationData::ApplicationData() {
    const QString dataHome =
        xdgDir(QStandardPaths::GenericDataLocation, "XDG_DATA_HOME", "/.local/share");
    const QString configHome =
        xdgDir(QStandardPaths::GenericConfigLocation, "XDG_CONFIG_HOME", "/.config");
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (music.isEmpty())
        music = QDir::homePath() + "/Music";

    m_localFolder = fromEnvironment("ZANDOLE_LOCAL_FOLDER", dataHome + "/zandole/LocalState");
    m_dataFolder = fromEnvironment("ZANDOLE_DATA_DIR", dataHome + "/zandole");
    m_musicLibrary = fromEnvironment("ZANDOLE_MUSIC_DIR", music);
    m_settings = std::make_unique<LocalSettings>(
        fromEnvironment("ZANDOLE_SETTINGS_FILE", configHome + "/zandole/settings.json"));
    PrivateStorage::MakeFolder(m_localFolder);
    PrivateStorage::MakeFolder(m_dataFolder);
}

QString ApplicationData::DownloadsFolder() const {
    return QDir(m_musicLibrary).filePath(DownloadsFolderName);
}

ApplicationData& ApplicationData::Current() {
    std::lock_guard lock(instanceMutex);
    if (!instance)
        instance.reset(new ApplicationData);
    return *instance;
}

void ApplicationData::Reset() {
    // References handed out by Current() die with the object, so callers must fetch them again.
    std::lock_guard lock(instanceMutex);
    instance.reset();
}

} // namespace platform
