#include "Awaited.h"
#include "platform/PasswordVault.h"

#include <QtTest>

using namespace platform;
using test::awaited;

namespace {
// What a read gives once it has finished: the secret or nothing stored.
using Answer = std::optional<std::optional<QString>>;
Answer answer(const QString& secret) { return Answer(std::optional<QString>(secret)); }
const Answer missing(std::in_place, std::nullopt);
} // namespace

// Exercises the Secret Service for real. Run by ctest through with-keyring.sh, which
// gives it a private session bus and an unlocked keyring; run bare (no bus) it checks
// the in-memory fallback instead.
class KeychainVaultTest : public QObject {
    Q_OBJECT

private slots:
    void noSecretServiceKeepsSecretsInMemory() {
        if (!qEnvironmentVariableIsEmpty("ZANDOLE_EXPECT_KEYRING"))
            QSKIP("a keyring answers in this run");
        KeychainPasswordVault vault;
        QVERIFY(!KeychainPasswordVault::SecretServiceOnBus());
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
        if (qEnvironmentVariableIsEmpty("ZANDOLE_EXPECT_KEYRING"))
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
        if (qEnvironmentVariableIsEmpty("ZANDOLE_EXPECT_KEYRING"))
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
};

QTEST_GUILESS_MAIN(KeychainVaultTest)
#include "tst_keychain_vault.moc"
