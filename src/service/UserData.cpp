#include "UserData.h"

#include "LastFmAcc.h"
#include "StoredSecret.h"
#include "platform/ApplicationData.h"

#include <QStringList>
#include <mutex>

namespace SDK {
namespace {

std::mutex accountMutex;
OptionalText storedAccessToken;
OptionalText storedUserId;
OptionalText storedPhoto;
OptionalText storedName;

const QString kUserIdSetting = QStringLiteral("userid");

const StoredSecret& tokenSecret() {
    static const StoredSecret secret(QStringLiteral("access_token"), QStringLiteral("token"));
    return secret;
}

OptionalText get(const OptionalText& member) {
    std::lock_guard lock(accountMutex);
    return member;
}

void set(OptionalText& member, const OptionalText& value) {
    std::lock_guard lock(accountMutex);
    member = value;
}

// The value of a fragment part after its first '=' up to the next '=' or the end.
QString partValue(const QString& part, qsizetype equals) {
    const qsizetype next = part.indexOf('=', equals + 1);
    return next < 0 ? part.mid(equals + 1) : part.mid(equals + 1, next - equals - 1);
}

} // namespace

OptionalText UserData::accessToken() {
    return get(storedAccessToken);
}
void UserData::setAccessToken(const OptionalText& value) {
    set(storedAccessToken, value);
}
OptionalText UserData::userId() {
    return get(storedUserId);
}
void UserData::setUserId(const OptionalText& value) {
    set(storedUserId, value);
}
OptionalText UserData::photo() {
    return get(storedPhoto);
}
void UserData::setPhoto(const OptionalText& value) {
    set(storedPhoto, value);
}
OptionalText UserData::name() {
    return get(storedName);
}
void UserData::setName(const OptionalText& value) {
    set(storedName, value);
}

bool UserData::IsStored() {
    return accessToken().has_value() && userId().has_value();
}

void UserData::UserDataLocalLoad() {
    setAccessToken(tokenSecret().read());
    // The launch is where the stores may be waited for; the player reads the kept key.
    LastFmAcc::LoadKey();
    auto& settings = platform::ApplicationData::Current().LocalSettingsContainer();
    setUserId(settings.textValue(kUserIdSetting));
}

void UserData::UserDataLocalSave() {
    tokenSecret().write(accessToken());
    auto& settings = platform::ApplicationData::Current().LocalSettingsContainer();
    if (const auto id = userId())
        settings.setText(kUserIdSetting, *id);
    else
        settings.remove(kUserIdSetting);
}

void UserData::UserDataLocalClear() {
    tokenSecret().write(std::nullopt);
    platform::ApplicationData::Current().LocalSettingsContainer().remove(kUserIdSetting);
    setAccessToken(std::nullopt);
    setUserId(std::nullopt);
    setPhoto(std::nullopt);
    setName(std::nullopt);
}

void AccessDataExtracting::GetData(const OptionalText& dataString) {
    if (!dataString)
        return;
    const QStringList parts = dataString->split('&');
    for (const QString& part : parts) {
        const qsizetype equals = part.indexOf('=');
        if (part.startsWith(QLatin1String("access_token")) && equals >= 0)
            UserData::setAccessToken(partValue(part, equals));
        if (part.startsWith(QLatin1String("user_id")) && equals >= 0)
            UserData::setUserId(partValue(part, equals));
    }
    UserData::UserDataLocalSave();
}

} // namespace SDK
