/*
 * Keeps the signed-in account in four process-wide values behind one mutex and moves two of them
 * to and from storage: the token through the credential store, the user identifier through local
 * settings. The photo and name live in memory only. GetData fills the token and identifier from a
 * redirect and saves them, UserDataLocalLoad restores them at launch, and UserDataLocalClear
 * empties both storage and memory.
 */
#include "UserData.h"

#include "LastFmAcc.h"
#include "Logging.h"
#include "StoredSecret.h"
#include "platform/ApplicationData.h"

#include <QCoreApplication>
#include <QPromise>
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

// Starts out finished, so waiting on AccountLoad before any load has begun does not block.
QFuture<void> accountLoad = QtFuture::makeReadyFuture();

const StoredSecret& tokenSecret() {
    static const StoredSecret secret(QStringLiteral("access_token"), QStringLiteral("token"));
    return secret;
}

// Returns a copy made under the lock, so a later set cannot alter what the caller holds.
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
    // For "access_token=ab=cd", equals is 12 and next is 15, so two characters from position 13
    // are taken: "ab".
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

// Tests the values in memory, not the stores, so during a launch load it can be false until the
// token has arrived. An empty text counts as present.
bool UserData::IsStored() {
    return accessToken().has_value() && userId().has_value();
}

QFuture<void> UserData::UserDataLocalLoad() {
    auto* context = QCoreApplication::instance();
    QFuture<void> token = tokenSecret()
                              .read()
                              .then(context, [](OptionalText value) { setAccessToken(value); })
                              .onFailed(context, [] {
                                  // Handling the failure here makes the token future finish
                                  // normally, so the continuation below still runs and the load
                                  // can end.
                                  platform::logSwallowedException(lcService(), "reading the access token");
                                  setAccessToken(std::nullopt);
                              });
    // The launch is where the stores may be waited for; the player reads the kept key.
    QFuture<void> key = LastFmAcc::LoadKey();
    auto& settings = platform::ApplicationData::Current().LocalSettingsContainer();
    setUserId(settings.textValue(kUserIdSetting));
    // Both never fail (their failures are logged above and in LoadKey).
    auto loaded = std::make_shared<QPromise<void>>();
    // Both continuations share the promise, which keeps it alive until the inner one finishes it;
    // a promise destroyed earlier would cancel the future.
    loaded->start();
    accountLoad = loaded->future();
    // Both reads are already running, so nesting only waits for the later one. The key is copied
    // because then() needs a non-const future and the captured one is const.
    token.then(context, [context, key, loaded] {
        QFuture<void>(key).then(context, [loaded] { loaded->finish(); });
    });
    return accountLoad;
}

QFuture<void> UserData::AccountLoad() {
    return accountLoad;
}

QFuture<void> UserData::UserDataLocalSave() {
    auto& settings = platform::ApplicationData::Current().LocalSettingsContainer();
    if (const auto id = userId())
        settings.setText(kUserIdSetting, *id);
    else
        settings.remove(kUserIdSetting);
    // Writing an absent token removes the stored one. A failure is logged and the returned future
    // still finishes normally.
    return tokenSecret().write(accessToken()).onFailed([] {
        platform::logSwallowedException(lcService(), "storing the access token");
    });
}

QFuture<void> UserData::UserDataLocalClear() {
    // The removal starts first, but memory is cleared without waiting for it: IsStored is false on
    // return, while the future reports just the credential store.
    QFuture<void> removed = tokenSecret().write(std::nullopt).onFailed([] {
        platform::logSwallowedException(lcService(), "removing the access token");
    });
    platform::ApplicationData::Current().LocalSettingsContainer().remove(kUserIdSetting);
    setAccessToken(std::nullopt);
    setUserId(std::nullopt);
    setPhoto(std::nullopt);
    setName(std::nullopt);
    return removed;
}

void AccessDataExtracting::GetData(const OptionalText& dataString) {
    if (!dataString)
        return;
    // "access_token=abc&user_id=42" gives the token "abc" and the identifier "42". Names are
    // matched by their beginning, parts without '=' are skipped, and a repeated name keeps its
    // last value.
    const QStringList parts = dataString->split('&');
    for (const QString& part : parts) {
        const qsizetype equals = part.indexOf('=');
        if (part.startsWith(QLatin1String("access_token")) && equals >= 0)
            UserData::setAccessToken(partValue(part, equals));
        if (part.startsWith(QLatin1String("user_id")) && equals >= 0)
            UserData::setUserId(partValue(part, equals));
    }
    // Runs even when no part matched, writing back the values already in memory. The result is not
    // awaited, since readers use the values just set.
    UserData::UserDataLocalSave();
}

} // namespace SDK
