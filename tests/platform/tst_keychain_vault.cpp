#include "Awaited.h"
#include "platform/ApplicationLifetime.h"
#include "platform/PasswordVault.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QtTest>

using namespace platform;
using test::awaited;

namespace {
// What a read gives once it has finished: the secret or nothing stored.
using Answer = std::optional<std::optional<QString>>;
Answer answer(const QString& secret) { return Answer(std::optional<QString>(secret)); }
const Answer missing(std::in_place, std::nullopt);

bool underStandIn() {
    return !qEnvironmentVariableIsEmpty("ZANDOLE_STAND_IN_KEYRING");
}

bool underKeyring() {
    return !qEnvironmentVariableIsEmpty("ZANDOLE_EXPECT_KEYRING") || underStandIn();
}

// The stand-in Secret Service's own controls (with-stand-in-keyring.sh).
QDBusMessage standIn(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.secrets", "/org/zandole/StandIn",
                                                       "org.zandole.StandIn", method);
    call.setArguments(arguments);
    return QDBusConnection::sessionBus().call(call);
}

QString standInSecret(const QString& user) {
    const QMap<QString, QString> attributes{{"user", user}, {"server", "ZandoleTest"}};
    return standIn("Secret", {QVariant::fromValue(attributes)}).arguments().value(0).toString();
}
} // namespace

// Exercises the Secret Service for real. Run by ctest through with-keyring.sh, which
// gives it a private session bus and an unlocked keyring, and through
// with-stand-in-keyring.sh, whose Secret Service can keep its collection locked until a
// prompt is answered; run bare (no bus) it checks the in-memory fallback instead.
class KeychainVaultTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qDBusRegisterMetaType<QMap<QString, QString>>(); }

    void init() {
        if (underStandIn()) {
            QVERIFY(standIn("Configure", {false, 0, false}).type() == QDBusMessage::ReplyMessage);
            QVERIFY(standIn("Fail", {QString()}).type() == QDBusMessage::ReplyMessage);
        }
    }

    void noSecretServiceKeepsSecretsInMemory() {
        if (underKeyring())
            QSKIP("a keyring answers in this run");
        KeychainPasswordVault vault;
        QVERIFY(!KeychainPasswordVault::KeyringOnBus());
        // Nothing on the bus to wait for: the answer is there at once.
        QFuture<bool> added = vault.Add("ZandoleTest", "user", "secret");
        QVERIFY(added.isFinished());
        QVERIFY2(!added.result(), "memory is not a lasting store");
        QVERIFY(vault.isUsingMemoryFallback());
        QCOMPARE(vault.Retrieve("ZandoleTest", "user").result(), std::optional<QString>("secret"));
        vault.Remove("ZandoleTest", "user");
        QVERIFY(!vault.Retrieve("ZandoleTest", "user").result().has_value());
    }

    void storesReadsAndRemoves() {
        if (!underKeyring())
            QSKIP("run through with-keyring.sh");
        KeychainPasswordVault vault;
        QVERIFY(test::finished(vault.Remove("ZandoleTest", "user")));
        QCOMPARE(awaited(vault.Retrieve("ZandoleTest", "user")), missing);
        QCOMPARE(awaited(vault.Add("ZandoleTest", "user", "s3cr3t Привет")), std::optional<bool>(true));
        QVERIFY2(!vault.isUsingMemoryFallback(), "the Secret Service did not answer");
        // A second instance reads it back from the keyring, not from memory.
        KeychainPasswordVault other;
        QCOMPARE(awaited(other.Retrieve("ZandoleTest", "user")),
                 answer(QString("s3cr3t Привет")));
        QVERIFY(test::finished(vault.Remove("ZandoleTest", "user")));
        QCOMPARE(awaited(other.Retrieve("ZandoleTest", "user")), missing);
        QVERIFY(!other.isUsingMemoryFallback());
    }

    // A vault dropped while its jobs still run: the jobs end on their own and reach
    // nothing that is gone (the old local loop's stack object did).
    void vaultGoneBeforeItsJobsEnd() {
        if (!underKeyring())
            QSKIP("run through with-keyring.sh");
        QFuture<bool> added;
        QFuture<std::optional<QString>> read;
        {
            KeychainPasswordVault vault;
            added = vault.Add("ZandoleTest", "gone", "value");
            read = vault.Retrieve("ZandoleTest", "gone");
        }
        QCOMPARE(awaited(added), std::optional<bool>(true));
        QCOMPARE(awaited(read), answer(QString("value")));
        QVERIFY(test::finished(KeychainPasswordVault().Remove("ZandoleTest", "gone")));
    }

    // The keyring is locked and its unlock prompt is answered after more than the 10 s
    // the vault once waited: the answer is waited for and used, also by a vault that is
    // gone by then, and nothing falls back to memory.
    void lateUnlockAnswerIsWaitedFor() {
        if (!underStandIn())
            QSKIP("run through with-stand-in-keyring.sh");
        QCOMPARE(awaited(KeychainPasswordVault().Add("ZandoleTest", "late", "value")), std::optional<bool>(true));
        QVERIFY(standIn("Configure", {true, 11000, false}).type() == QDBusMessage::ReplyMessage);
        QElapsedTimer waited;
        waited.start();
        QFuture<std::optional<QString>> read;
        QFuture<bool> written;
        bool fellBack = true;
        {
            KeychainPasswordVault vault;
            read = vault.Retrieve("ZandoleTest", "late");
            written = vault.Add("ZandoleTest", "written", "later");
            QVERIFY(!read.isFinished());
            fellBack = vault.isUsingMemoryFallback();
        }
        QVERIFY(!fellBack);
        QCOMPARE(awaited(read, std::chrono::seconds(40)), answer("value"));
        QVERIFY2(waited.elapsed() > 10000, "answered before the prompt was");
        QCOMPARE(awaited(written), std::optional<bool>(true));
        QCOMPARE(standInSecret("written"), QString("later"));
        QCOMPARE(standIn("PromptCount").arguments().value(0).toInt(), 1);
    }

    // A dismissed unlock prompt reads as nothing stored for this run; the entry stays
    // for the next one and the keyring stays in use.
    void dismissedPromptLeavesTheEntry() {
        if (!underStandIn())
            QSKIP("run through with-stand-in-keyring.sh");
        QCOMPARE(awaited(KeychainPasswordVault().Add("ZandoleTest", "kept", "value")), std::optional<bool>(true));
        QVERIFY(standIn("Configure", {true, 50, true}).type() == QDBusMessage::ReplyMessage);
        KeychainPasswordVault vault;
        QCOMPARE(awaited(vault.Retrieve("ZandoleTest", "kept")), missing);
        QVERIFY(!vault.isUsingMemoryFallback());
        QCOMPARE(standInSecret("kept"), QString("value"));
    }

    // The person refuses access (the keyring answers that it stays locked): that
    // request fails alone, and the keyring keeps serving the requests after it.
    void declinedRequestKeepsTheKeyring() {
        if (!underStandIn())
            QSKIP("run through with-stand-in-keyring.sh");
        QCOMPARE(awaited(KeychainPasswordVault().Add("ZandoleTest", "refused", "before")), std::optional<bool>(true));
        QVERIFY(standIn("Fail", {"org.freedesktop.Secret.Error.IsLocked"}).type() == QDBusMessage::ReplyMessage);
        KeychainPasswordVault vault;
        QCOMPARE(awaited(vault.Retrieve("ZandoleTest", "refused")), missing);
        QCOMPARE(awaited(vault.Add("ZandoleTest", "refused", "declined")), std::optional<bool>(false));
        QVERIFY2(!vault.isUsingMemoryFallback(), "a refusal is not a broken keyring");
        QVERIFY(standIn("Fail", {QString()}).type() == QDBusMessage::ReplyMessage);
        QCOMPARE(awaited(vault.Add("ZandoleTest", "refused", "after")), std::optional<bool>(true));
        QCOMPARE(standInSecret("refused"), QString("after"));
        QVERIFY(test::finished(vault.Remove("ZandoleTest", "refused")));
    }

    // Changes to one entry asked back to back, while the keyring breaks under them and
    // answers each late: the memory store that takes over ends with the last one asked.
    void memoryStoreKeepsTheOrderAsked_data() {
        QTest::addColumn<QStringList>("operations"); // "add VALUE" or "remove", asked in order
        QTest::addColumn<Answer>("kept");
        QTest::newRow("add, remove") << QStringList{"add a", "remove"} << missing;
        QTest::newRow("remove, add") << QStringList{"remove", "add a"} << answer("a");
        QTest::newRow("add, add") << QStringList{"add a", "add b"} << answer("b");
        QTest::newRow("add, remove, add") << QStringList{"add a", "remove", "add b"} << answer("b");
        QTest::newRow("add, add, remove") << QStringList{"add a", "add b", "remove"} << missing;
    }

    void memoryStoreKeepsTheOrderAsked() {
        if (!underStandIn())
            QSKIP("run through with-stand-in-keyring.sh");
        QFETCH(QStringList, operations);
        QFETCH(Answer, kept);
        QVERIFY(standIn("Configure", {false, 100, false}).type() == QDBusMessage::ReplyMessage);
        QVERIFY(standIn("Fail", {"org.freedesktop.DBus.Error.Failed"}).type() == QDBusMessage::ReplyMessage);
        KeychainPasswordVault vault;
        QList<QFuture<void>> answers;
        for (const QString& operation : operations) {
            if (operation == "remove")
                answers.append(vault.Remove("ZandoleTest", "ordered"));
            else
                answers.append(vault.Add("ZandoleTest", "ordered", operation.mid(4)).then([](bool) {}));
        }
        for (const QFuture<void>& answered : answers)
            QVERIFY(test::finished(answered));
        QVERIFY(vault.isUsingMemoryFallback());
        QCOMPARE(awaited(vault.Retrieve("ZandoleTest", "ordered")), kept);
    }

    // The end of a run waits for what the keyring was asked, but a prompt that nobody
    // answers holds it only for the bound.
    void pendingWorkIsWaitedForWithinABound() {
        if (!underStandIn())
            QSKIP("run through with-stand-in-keyring.sh");
        QVERIFY(standIn("Configure", {true, 400, false}).type() == QDBusMessage::ReplyMessage);
        KeychainPasswordVault vault;
        QFuture<bool> answered = vault.Add("ZandoleTest", "ending", "value");
        QVERIFY(ApplicationLifetime::WaitFor(vault.WhenIdle(), std::chrono::seconds(20)));
        QVERIFY(answered.isFinished());
        QCOMPARE(standInSecret("ending"), QString("value"));

        QVERIFY(standIn("Configure", {true, 600000, false}).type() == QDBusMessage::ReplyMessage);
        QFuture<bool> again = vault.Add("ZandoleTest", "ending", "again");
        QElapsedTimer waited;
        waited.start();
        QVERIFY(!ApplicationLifetime::WaitFor(vault.WhenIdle(), std::chrono::milliseconds(700)));
        QVERIFY2(waited.elapsed() >= 700 && waited.elapsed() < 10000, qPrintable(QString::number(waited.elapsed())));
        QVERIFY(!again.isFinished());
    }
};

QTEST_GUILESS_MAIN(KeychainVaultTest)
#include "tst_keychain_vault.moc"
