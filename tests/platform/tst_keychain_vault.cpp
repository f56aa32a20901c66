#include "platform/PasswordVault.h"

#include <QtTest>

using namespace platform;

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
        QVERIFY2(!vault.Add("ZandoleTest", "user", "secret"), "memory is not a lasting store");
        QVERIFY(vault.isUsingMemoryFallback());
        QCOMPARE(vault.Retrieve("ZandoleTest", "user"), std::optional<QString>("secret"));
        vault.Remove("ZandoleTest", "user");
        QVERIFY(!vault.Retrieve("ZandoleTest", "user").has_value());
    }

    void storesReadsAndRemoves() {
        if (qEnvironmentVariableIsEmpty("ZANDOLE_EXPECT_KEYRING"))
            QSKIP("run through with-keyring.sh");
        KeychainPasswordVault vault;
        vault.Remove("ZandoleTest", "user");
        QVERIFY(!vault.Retrieve("ZandoleTest", "user").has_value());
        QVERIFY(vault.Add("ZandoleTest", "user", "s3cr3t Привет"));
        QVERIFY2(!vault.isUsingMemoryFallback(), "the Secret Service did not answer");
        // A second instance reads it back from the keyring, not from memory.
        KeychainPasswordVault other;
        QCOMPARE(other.Retrieve("ZandoleTest", "user"), std::optional<QString>("s3cr3t Привет"));
        vault.Remove("ZandoleTest", "user");
        QVERIFY(!other.Retrieve("ZandoleTest", "user").has_value());
        QVERIFY(!other.isUsingMemoryFallback());
    }
};

QTEST_GUILESS_MAIN(KeychainVaultTest)
#include "tst_keychain_vault.moc"
