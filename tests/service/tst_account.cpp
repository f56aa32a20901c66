#include "Awaited.h"
#include "KeyringInMemory.h"
#include "PromptingVault.h"
#include "TestEnvironment.h"
#include "platform/ApplicationData.h"
#include "platform/ApplicationLifetime.h"
#include "platform/PasswordVault.h"
#include "service/LastFmAcc.h"
#include "service/StoredSecret.h"
#include "service/UserData.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

using namespace SDK;
using platform::OptionalText;

namespace {

// The in-memory store, counting how often it is asked.
class CountingVault : public test::KeyringInMemory {
public:
    QFuture<std::optional<QString>> Retrieve(const QString& resource, const QString& userName) override {
        ++reads;
        return KeyringInMemory::Retrieve(resource, userName);
    }
    int reads = 0;
};

platform::LocalSettings& settings() {
    return platform::ApplicationData::Current().LocalSettingsContainer();
}

void writeSettingsFile(const QString& path, const QByteArray& json) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(json), json.size());
}
} // namespace

class AccountTest : public QObject {
    Q_OBJECT

private slots:
    // UserData is static and outlives the environment, so values left by the previous test or row
    // are cleared here.
    void init() {
        m_env = std::make_unique<test::TestEnvironment>();
        UserData::setAccessToken(std::nullopt);
        UserData::setUserId(std::nullopt);
        UserData::setName(std::nullopt);
        UserData::setPhoto(std::nullopt);
    }
    // Ends the old environment before the next init() makes its own; the assignment there would
    // otherwise construct the new one while the old one still existed.
    void cleanup() { m_env.reset(); }

    void nothingStoredLoadsAbsent();
    void saveLoadClear();
    void legacySecretMovesIntoKeyring_data();
    void legacySecretMovesIntoKeyring();
    void getData_data();
    void getData();
    void lastFmDefaults();
    void lastFmClearOrderKeepsSig();
    void lastFmEveryAssignmentNotifies();
    void sessionKeyIsReadOnceAndWrittenThrough();
    void storeFailuresDoNotCrossPropertyCalls();
    void lateReadKeepsWhatWasSetMeanwhile_data();
    void lateReadKeepsWhatWasSetMeanwhile();
    void interruptedWritesLeaveOneAccount_data();
    void interruptedWritesLeaveOneAccount();
    void accountSurvivesANewStart();
    void storedValueOfAnotherTypeReadsAsAbsent_data();
    void storedValueOfAnotherTypeReadsAsAbsent();

private:
    std::unique_ptr<test::TestEnvironment> m_env;
};

void AccountTest::nothingStoredLoadsAbsent() {
    UserData::UserDataLocalLoad();
    QVERIFY(!UserData::accessToken());
    QVERIFY(!UserData::userId());
    QVERIFY(!UserData::IsStored());
}

// Follows one account through all three operations and checks both places of storage after saving
// and after clearing.
void AccountTest::saveLoadClear() {
    UserData::setAccessToken(QString("tok"));
    UserData::setUserId(QString("42"));
    UserData::setName(QString("Имя"));
    UserData::UserDataLocalSave();
    // The token goes to the vault, never to the settings file.
    QVERIFY(!settings().contains("token"));
    QCOMPARE(settings().textValue("userid"), std::optional<QString>("42"));
    // Dropped from memory only, so the load has to bring it back from the vault.
    UserData::setAccessToken(std::nullopt);
    UserData::UserDataLocalLoad();
    QCOMPARE(UserData::accessToken(), OptionalText("tok"));
    QCOMPARE(UserData::name(), OptionalText("Имя")); // load leaves name alone
    UserData::UserDataLocalClear();
    QVERIFY(!UserData::accessToken() && !UserData::userId() && !UserData::name() &&
            !UserData::photo());
    QVERIFY(!settings().contains("userid"));
    // Clearing has to reach the vault too, or the next load would sign the user in again.
    QVERIFY(!platform::PasswordVault::Current().Retrieve(kVaultResource, "access_token").result());
}

// Each row pairs the settings key that used to hold a secret with the user name it is stored under
// in the vault.
void AccountTest::legacySecretMovesIntoKeyring_data() {
    QTest::addColumn<QString>("legacyKey");
    QTest::addColumn<QString>("vaultUser");
    QTest::newRow("access token") << "token"
                                  << "access_token";
    QTest::newRow("Last.fm session key") << "last_key"
                                         << "lastfm_session_key";
}

// Run bare (no session bus) the keyring falls back to memory and the older setting must
// stay, or the next start would have no account; run through with-keyring.sh the
// Secret Service takes the secret and the older setting goes.
void AccountTest::legacySecretMovesIntoKeyring() {
    QFETCH(QString, legacyKey);
    QFETCH(QString, vaultUser);
    const bool keyring = !qEnvironmentVariableIsEmpty("ZANDOLE_EXPECT_KEYRING");
    auto vault = std::make_shared<platform::KeychainPasswordVault>();
    platform::PasswordVault::SetCurrent(vault);
    QVERIFY(test::finished(vault->Remove(kVaultResource, vaultUser)));
    settings().setText(legacyKey, "old-secret");
    settings().setText("userid", "7");

    const auto load = [&] {
        // The launch's load does not wait for the Last.fm key; its own read does.
        if (!test::finished(UserData::UserDataLocalLoad()) || !test::finished(LastFmAcc::LoadKey()))
            return QStringLiteral("(no answer)");
        return legacyKey == "token" ? UserData::accessToken().value_or(QString())
                                    : LastFmAcc().key();
    };
    QCOMPARE(load(), QString("old-secret"));
    QCOMPARE(vault->isUsingMemoryFallback(), !keyring);
    // The move into the keyring finishes after the value was handed out.
    QTRY_COMPARE(settings().contains(legacyKey), !keyring);
    // The next run (a fresh store over the same keyring and settings) still has it.
    platform::PasswordVault::SetCurrent(std::make_shared<platform::KeychainPasswordVault>());
    settings().reload();
    QCOMPARE(load(), QString("old-secret"));
    QVERIFY(test::finished(platform::PasswordVault::Current().Remove(kVaultResource, vaultUser)));
}

// Rows give a redirect fragment and the token and user id expected afterwards. getData() sets the
// token to "earlier" first, so that word in the token column means the fragment left it alone.
void AccountTest::getData_data() {
    QTest::addColumn<OptionalText>("fragment");
    QTest::addColumn<OptionalText>("token");
    QTest::addColumn<OptionalText>("userId");
    QTest::newRow("three parts") << OptionalText("access_token=abc&expires_in=0&user_id=42")
                                 << OptionalText("abc") << OptionalText("42");
    QTest::newRow("user only keeps earlier token")
        << OptionalText("user_id=7") << OptionalText("earlier") << OptionalText("7");
    // A name without '=' has no value to take, so the token is kept while the user id beside it is
    // still read.
    QTest::newRow("bare name ignored")
        << OptionalText("access_token&user_id=1") << OptionalText("earlier") << OptionalText("1");
    // Only the text between the first and second '=' counts: "access_token=a=b" gives "a" and
    // "user_id=5=6" gives "5".
    QTest::newRow("value ends at next '='")
        << OptionalText("access_token=a=b&user_id=5=6") << OptionalText("a") << OptionalText("5");
    // An empty value is still a value: it replaces the earlier token with an empty string and does
    // not leave it in place.
    QTest::newRow("empty value") << OptionalText("access_token=&user_id=3") << OptionalText("")
                                 << OptionalText("3");
}

void AccountTest::getData() {
    QFETCH(OptionalText, fragment);
    QFETCH(OptionalText, token);
    QFETCH(OptionalText, userId);
    UserData::setAccessToken(QString("earlier"));
    AccessDataExtracting::GetData(fragment);
    QCOMPARE(UserData::accessToken(), token);
    QCOMPARE(UserData::userId(), userId);
    // Saved whether or not a part matched.
    QCOMPARE(settings().textValue("userid"), userId);
}

// With nothing stored the texts read as empty strings, not as absent, and scrobbling is off.
void AccountTest::lastFmDefaults() {
    LastFmAcc account;
    QCOMPARE(account.name(), QString(""));
    QCOMPARE(account.key(), QString(""));
    QCOMPARE(account.sig(), QString(""));
    QCOMPARE(account.scrobble(), false);
    QVERIFY2(!QFile::exists(m_env->settingsFile()), "reading must not write");
}

// Clearing covers the key, the name and the scrobbling switch, in that order, and leaves the
// signature alone without a notification for it.
void AccountTest::lastFmClearOrderKeepsSig() {
    LastFmAcc account;
    account.setName("user");
    account.setKey("session");
    account.setSig("signature");
    account.setScrobble(true);
    // Attached after the setters, so its count of three comes from the clearing alone.
    QSignalSpy spy(&account, &LastFmAcc::PropertyChanged);
    account.UserDataLocalClear();
    QCOMPARE(spy.count(), 3);
    // The first index picks the signal and the second its argument, which is the name of the
    // changed property.
    QCOMPARE(spy.at(0).at(0).toString(), QString("key"));
    QCOMPARE(spy.at(1).at(0).toString(), QString("name"));
    QCOMPARE(spy.at(2).at(0).toString(), QString("scrobble"));
    QCOMPARE(account.sig(), QString("signature"));
    QCOMPARE(account.key(), QString(""));
    QVERIFY(!account.scrobble());
    QVERIFY(!platform::PasswordVault::Current().Retrieve(kVaultResource, "lastfm_session_key").result());
}

// Setting an equal value again is not filtered out: two assignments of "same" give two of each
// signal.
void AccountTest::lastFmEveryAssignmentNotifies() {
    LastFmAcc first;
    LastFmAcc second;
    QSignalSpy spy(&first, &LastFmAcc::PropertyChanged);
    QSignalSpy nameSpy(&first, &LastFmAcc::nameChanged);
    first.setName("same");
    first.setName("same");
    QCOMPARE(spy.count(), 2);
    QCOMPARE(nameSpy.count(), 2);
    // Every instance sees the stored values.
    QCOMPARE(second.name(), QString("same"));
    first.setScrobble(true);
    QCOMPARE(settings().boolValue(LastFmAcc::kScrobbleSetting), std::optional<bool>(true));
}

// The key is to be fetched from the vault at load and then served from memory, while a new key
// goes to both at once.
void AccountTest::sessionKeyIsReadOnceAndWrittenThrough() {
    auto vault = std::make_shared<CountingVault>();
    platform::PasswordVault::SetCurrent(vault);
    vault->Add(kVaultResource, "lastfm_session_key", "k1");
    UserData::UserDataLocalLoad();
    // Taken as a baseline after the load, so the test does not depend on how many reads loading
    // needs.
    const int readsAtLaunch = vault->reads;
    // What the player's timer and the views do: read the key again and again.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(LastFmAcc().key(), QString("k1"));
    LastFmAcc account;
    account.setKey("k2");
    QCOMPARE(LastFmAcc().key(), QString("k2"));
    // Asks the vault directly to prove the new key was written through. This read goes through the
    // counter too and is the one extra read allowed at the end.
    QCOMPARE(vault->Retrieve(kVaultResource, "lastfm_session_key").result(), OptionalText("k2"));
    account.setKey("");
    QCOMPARE(LastFmAcc().key(), QString(""));
    QCOMPARE(vault->reads, readsAtLaunch + 1); // only the check just above
}

void AccountTest::storedValueOfAnotherTypeReadsAsAbsent_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QByteArray>("value"); // as JSON
    QTest::addColumn<QString>("read");     // what the program reads, every key
    // The other keys hold values of their own type and are read as they are.
    const QString stored = "userid=7 token=<absent> last_name=n last_key= api_sig=s scrobble=true";
    const auto withDefault = [&](const QString& key, const QString& value) {
        QString read = stored;
        const QRegularExpression entry("\\b" + key + "=\\S*");
        return read.replace(entry, key + "=" + value);
    };
    QTest::newRow("userid, a number")
        << "userid" << QByteArray("5") << withDefault("userid", "<absent>");
    QTest::newRow("userid, an object")
        << "userid" << QByteArray("{\"id\": \"7\"}") << withDefault("userid", "<absent>");
    QTest::newRow("token, a number") << "token" << QByteArray("1") << stored;
    QTest::newRow("last_name, a boolean")
        << "last_name" << QByteArray("false") << withDefault("last_name", "");
    QTest::newRow("last_key, a list") << "last_key" << QByteArray("[\"k\"]") << stored;
    QTest::newRow("api_sig, null") << "api_sig" << QByteArray("null") << withDefault("api_sig", "");
    QTest::newRow("scrobble, a text")
        << "scrobble" << QByteArray("\"true\"") << withDefault("scrobble", "false");
    QTest::newRow("scrobble, a number")
        << "scrobble" << QByteArray("1") << withDefault("scrobble", "false");
}

// A value that a hand or another program put into the settings file fails alone: the
// key reads as not stored, with a log line, and the other keys are read as they are.
void AccountTest::storedValueOfAnotherTypeReadsAsAbsent() {
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, read);
    QMap<QString, QByteArray> entries{
        {"userid", "\"7\""}, {"last_name", "\"n\""}, {"api_sig", "\"s\""}, {"scrobble", "true"}};
    entries[key] = value;
    QByteArrayList lines;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        lines << "  \"" + it.key().toUtf8() + "\": " + it.value();
    const QByteArray json = "{\n" + lines.join(",\n") + "\n}\n";
    writeSettingsFile(m_env->settingsFile(), json);
    settings().reload();
    QTest::ignoreMessage(QtWarningMsg, qPrintable("the setting \"" + key +
                                                  "\" holds a value of another type and reads "
                                                  "as not stored"));

    QVERIFY(test::finished(UserData::UserDataLocalLoad()));
    LastFmAcc account;
    const QString got =
        QString("userid=%1 token=%2 last_name=%3 last_key=%4 api_sig=%5 scrobble=%6")
            .arg(UserData::userId().value_or("<absent>"),
                 UserData::accessToken().value_or("<absent>"), account.name(), account.key(),
                 account.sig(), account.scrobble() ? "true" : "false");
    QCOMPARE(got, read);
    // Reading leaves the file as it was.
    QFile file(m_env->settingsFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), json);
}

void AccountTest::storeFailuresDoNotCrossPropertyCalls() {
    // A value of another type: read as nothing stored.
    settings().setText(LastFmAcc::kScrobbleSetting, "yes");
    LastFmAcc account;
    QTest::ignoreMessage(QtWarningMsg, "the setting \"scrobble\" holds a value of another type "
                                       "and reads as not stored");
    QCOMPARE(account.property("scrobble"), QVariant(false));

    // A settings file that cannot be written: the write is logged, not thrown.
    const QString folder = QFileInfo(m_env->settingsFile()).absolutePath();
    QVERIFY(QDir(folder).removeRecursively());
    QFile blocker(folder); // a file where the settings folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    settings().reload();
    QSignalSpy spy(&account, &LastFmAcc::PropertyChanged);
    QTest::ignoreMessage(QtWarningMsg,
                         "storing the Last.fm name failed: platform::SettingWriteError");
    QVERIFY(account.setProperty("name", "bob"));
    QCOMPARE(spy.count(), 1);
}

void AccountTest::lateReadKeepsWhatWasSetMeanwhile_data() {
    QTest::addColumn<bool>("token"); // the access token, else the Last.fm session key
    QTest::newRow("access token") << true;
    QTest::newRow("Last.fm session key") << false;
}

// The launch's read waits on a locked keyring while the secret is set (a sign-in): the
// read's late answer is older and replaces nothing.
void AccountTest::lateReadKeepsWhatWasSetMeanwhile() {
    QFETCH(bool, token);
    auto vault = std::make_shared<test::PromptingVault>();
    platform::PasswordVault::SetCurrent(vault);
    vault->store(kVaultResource, "access_token", "old-token");
    vault->store(kVaultResource, "lastfm_session_key", "old-key");
    settings().setText("userid", "42");
    const QFuture<void> load = UserData::UserDataLocalLoad();
    const QFuture<void> keyLoad = LastFmAcc::LoadKey();
    QVERIFY(!load.isFinished() && !keyLoad.isFinished());
    QCOMPARE(vault->waiting(), 2); // the key is read once
    if (token)
        UserData::setAccessToken(QString("new-token"));
    else
        LastFmAcc().setKey("new-key");
    vault->answer(true);
    QVERIFY(test::finished(load) && test::finished(keyLoad));
    if (token)
        QCOMPARE(UserData::accessToken(), OptionalText("new-token"));
    else
        QCOMPARE(LastFmAcc().key(), QString("new-key"));
}

void AccountTest::interruptedWritesLeaveOneAccount_data() {
    QTest::addColumn<QString>("writes");  // what the user does while the keyring waits
    QTest::addColumn<bool>("opened");     // the keyring then answers, or declines
    QTest::addColumn<OptionalText>("userId");
    QTest::addColumn<OptionalText>("token");
    QTest::newRow("second sign-in") << "save" << true << OptionalText("2") << OptionalText("second");
    QTest::newRow("second sign-in, declined") << "save" << false << OptionalText() << OptionalText("first");
    QTest::newRow("sign-out") << "clear" << true << OptionalText() << OptionalText();
    QTest::newRow("sign-in, then sign-out") << "save clear" << true << OptionalText() << OptionalText();
}

// The first account is stored; the user signs in with a second one or signs out while
// the keyring waits. A start while the keyring has not answered (the program ended)
// finds no account, never the second "userid" beside the first token; once it has, the
// settings and the keyring hold one account, whole, or none.
void AccountTest::interruptedWritesLeaveOneAccount() {
    QFETCH(QString, writes);
    QFETCH(bool, opened);
    QFETCH(OptionalText, userId);
    QFETCH(OptionalText, token);
    auto vault = std::make_shared<test::PromptingVault>();
    platform::PasswordVault::SetCurrent(vault);
    vault->store(kVaultResource, "access_token", "first");
    settings().setText("userid", "1");
    QList<QFuture<void>> answers;
    for (const QString& write : writes.split(' ')) {
        if (write == "save") {
            UserData::setAccessToken(QString("second"));
            UserData::setUserId(QString("2"));
            answers.append(UserData::UserDataLocalSave());
        } else {
            answers.append(UserData::UserDataLocalClear());
        }
    }
    settings().reload();
    QCOMPARE(settings().textValue("userid"), OptionalText());
    vault->answer(opened);
    for (const QFuture<void>& answered : answers)
        QVERIFY(test::finished(answered));
    settings().reload();
    QCOMPARE(settings().textValue("userid"), userId);
    QCOMPARE(vault->stored(kVaultResource, "access_token"), token);
}

// Run through with-keyring.sh and with-kwallet.sh: the account and the Last.fm key go
// into the desktop's own store and a new start (a fresh vault over the same store and
// settings) finds them, without falling back to memory.
void AccountTest::accountSurvivesANewStart() {
    if (qEnvironmentVariableIsEmpty("ZANDOLE_EXPECT_KEYRING"))
        QSKIP("run through with-keyring.sh or with-kwallet.sh");
    auto first = std::make_shared<platform::KeychainPasswordVault>();
    platform::PasswordVault::SetCurrent(first);
    UserData::setAccessToken(QString("kept-token"));
    UserData::setUserId(QString("42"));
    QVERIFY(test::finished(UserData::UserDataLocalSave()));
    QVERIFY(test::finished(LastFmAcc::LoadKey()));
    LastFmAcc().setKey("kept-key");
    QVERIFY(platform::ApplicationLifetime::WaitFor(first->WhenIdle(), std::chrono::seconds(30)));
    QVERIFY2(!first->isUsingMemoryFallback(), "the desktop's store did not answer");

    auto next = std::make_shared<platform::KeychainPasswordVault>();
    platform::PasswordVault::SetCurrent(next);
    settings().reload();
    UserData::setAccessToken(std::nullopt);
    UserData::setUserId(std::nullopt);
    QVERIFY(test::finished(UserData::UserDataLocalLoad()));
    QVERIFY(test::finished(LastFmAcc::LoadKey()));
    QVERIFY(UserData::IsStored());
    QCOMPARE(UserData::accessToken(), OptionalText("kept-token"));
    QCOMPARE(UserData::userId(), OptionalText("42"));
    QCOMPARE(LastFmAcc().key(), QString("kept-key"));
    QVERIFY(!next->isUsingMemoryFallback());
    QVERIFY(test::finished(UserData::UserDataLocalClear()));
    LastFmAcc().setKey(QString());
    QVERIFY(platform::ApplicationLifetime::WaitFor(next->WhenIdle(), std::chrono::seconds(30)));
}

QTEST_GUILESS_MAIN(AccountTest)
#include "tst_account.moc"
