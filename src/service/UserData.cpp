#include "UserData.h"

#include "LastFmAcc.h"
#include "Logging.h"
#include "StoredSecret.h"
#include "platform/ApplicationData.h"
#include "platform/ApplicationLifetime.h"

#include <QCoreApplication>
#include <QPromise>
#include <QStringList>
#include <atomic>
#include <mutex>

namespace SDK {
namespace {

std::mutex accountMutex;
OptionalText storedAccessToken;
OptionalText storedUserId;
OptionalText storedPhoto;
OptionalText storedName;

const QString kUserIdSetting = QStringLiteral("userid");

QFuture<void> accountLoad = QtFuture::makeReadyFuture();
// Counts the assignments of the token, so that a load's late answer never replaces a
// token set meanwhile (a sign-in, a sign-out).
std::atomic<quint64> tokenAssignments{0};
// Counts the saves and clears of the account, so that a save's deferred "userid"
// write never brings back an account that was cleared or replaced meanwhile.
std::atomic<quint64> accountWrites{0};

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
    ++tokenAssignments;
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
    auto& settings = platform::ApplicationData::Current().LocalSettingsContainer();
    const OptionalText id = settings.textValue(kUserIdSetting);
    setUserId(id);
    if (!id) {
        // No "userid": no stored account, whatever the keyring holds, and nothing to
        // wait for. The player's key is still read, in the background.
        setAccessToken(std::nullopt);
        LastFmAcc::LoadKey();
        accountLoad = QtFuture::makeReadyFuture();
        return accountLoad;
    }
    // The token is asked first: the store answers in order, and the account's
    // hand-over waits for nothing else. A token assigned while the store is asked is
    // newer than its answer, which then changes nothing.
    const quint64 assignments = ++tokenAssignments;
    const auto keep = [assignments](const OptionalText& value) {
        if (tokenAssignments.load() == assignments)
            set(storedAccessToken, value);
    };
    accountLoad = tokenSecret()
                      .read()
                      .then(context, [keep](OptionalText value) { keep(value); })
                      .onFailed(context, [keep] {
                          platform::logSwallowedException(lcService(), "reading the access token");
                          keep(std::nullopt);
                      });
    // The launch is where the stores may be waited for; the player reads the kept key.
    LastFmAcc::LoadKey();
    return accountLoad;
}

QFuture<void> UserData::AccountLoad() {
    return accountLoad;
}

QFuture<void> UserData::UserDataLocalSave() {
    // "userid" goes first and comes back only once the keyring keeps the token, so that
    // a save cut short (the program ended, the keyring declined) leaves no account,
    // never one account's "userid" beside another account's token.
    auto& settings = platform::ApplicationData::Current().LocalSettingsContainer();
    const quint64 write = ++accountWrites;
    settings.remove(kUserIdSetting);
    const OptionalText id = userId();
    const OptionalText token = accessToken();
    const bool tokenGiven = token && !token->isEmpty();
    QFuture<void> saved = tokenSecret()
        .write(token)
        .then(QCoreApplication::instance(),
              [write, id, tokenGiven](bool lasting) {
                  if (!id || accountWrites.load() != write)
                      return;
                  if (tokenGiven && !lasting) {
                      qCWarning(lcService) << "the keyring did not keep the account; it is not stored";
                      return;
                  }
                  platform::ApplicationData::Current().LocalSettingsContainer().setText(kUserIdSetting, *id);
              })
        .onFailed(QCoreApplication::instance(),
                  [] { platform::logSwallowedException(lcService(), "storing the account"); });
    platform::ApplicationLifetime::instance().FinishBeforeExit(saved);
    return saved;
}

QFuture<void> UserData::UserDataLocalClear() {
    // "userid" goes first: a sign-out cut short leaves no account.
    ++accountWrites;
    platform::ApplicationData::Current().LocalSettingsContainer().remove(kUserIdSetting);
    QFuture<void> removed = tokenSecret().write(std::nullopt).then([](bool) {}).onFailed([] {
        platform::logSwallowedException(lcService(), "removing the access token");
    });
    platform::ApplicationLifetime::instance().FinishBeforeExit(removed);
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
