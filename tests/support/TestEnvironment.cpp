#include "TestEnvironment.h"

#include "KeyringInMemory.h"
#include "platform/ApplicationData.h"
#include "platform/BackgroundDownloader.h"
#include "platform/PasswordVault.h"

namespace test {

TestEnvironment::TestEnvironment() {
    // The transfer service keeps the registry path of its folders: a new one reads the
    // new folders.
    platform::BackgroundDownloader::Shutdown();
    qputenv("ZANDOLE_LOCAL_FOLDER", localFolder().toUtf8());
    qputenv("ZANDOLE_DATA_DIR", (path() + "/data").toUtf8());
    qputenv("ZANDOLE_MUSIC_DIR", musicFolder().toUtf8());
    qputenv("ZANDOLE_SETTINGS_FILE", settingsFile().toUtf8());
    platform::ApplicationData::Reset();
    platform::PasswordVault::SetCurrent(std::make_shared<KeyringInMemory>());
}

TestEnvironment::~TestEnvironment() {
    // Before the folder goes: a service left running would write its registry (and so
    // make the folder again) after it.
    platform::BackgroundDownloader::Shutdown();
    platform::ApplicationData::Reset();
    platform::PasswordVault::SetCurrent(nullptr);
}

QString TestEnvironment::localFolder() const {
    return path() + "/local";
}
QString TestEnvironment::musicFolder() const {
    return path() + "/music";
}
QString TestEnvironment::settingsFile() const {
    return path() + "/config/settings.json";
}

} // namespace test
