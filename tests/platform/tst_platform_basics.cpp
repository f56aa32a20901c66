/*
 * Checks typed settings kept in a JSON file, the configuration file and the search for it, the
 * in-memory password store and the matching of web addresses. The settings and configuration tests
 * that write files do so in a temporary folder of their own, so no file passes from one to the
 * next. Where a slot's name ends in _data, it fills a table, and Qt Test runs the slot named
 * without that ending once for each row. Two pieces of process-wide state are touched, the message
 * handler and the ZANDOLE_CONFIG variable.
 */
#include "TestEnvironment.h"
#include "platform/ApplicationData.h"
#include "platform/Configuration.h"
#include "platform/LocalSettings.h"
#include "platform/PasswordVault.h"
#include "platform/WebAddress.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

// Qt Test finds the tests as private slots through the meta-object and runs them in the order
// declared here; a test declared outside that section is not run.
class PlatformBasicsTest : public QObject {
    Q_OBJECT

private slots:
    void settingsKeepTypesApart();
    void settingOfAnotherTypeReadsAsAbsent_data();
    void settingOfAnotherTypeReadsAsAbsent();
    void settingsSurviveReloadAndReadNeverWrites();
    void settingsRemove();
    void damagedSettingsFileIsKeptAside_data();
    void damagedSettingsFileIsKeptAside();
    void applicationDataHonoursEnvironment();
    void configurationRoundTrip();
    void configurationMissingKeyFails();
    void configurationLocatePath_data();
    void configurationLocatePath();
    void memoryVault();
    void addressAtCallback_data();
    void addressAtCallback();
};

void PlatformBasicsTest::settingsKeepTypesApart() {
    QTemporaryDir dir;
    LocalSettings settings(dir.filePath("s.json"));
    settings.setBool("b", true);
    // A text that looks like a number has to come back as text, not as 1 or true.
    settings.setText("t", "1");
    settings.setNumber("n", 2.5);
    QCOMPARE(settings.boolValue("b"), std::optional<bool>(true));
    QCOMPARE(settings.textValue("t"), std::optional<QString>("1"));
    QCOMPARE(settings.numberValue("n"), std::optional<double>(2.5));
    QVERIFY(!settings.boolValue("missing").has_value());
    // An empty text is a stored value, not a missing one.
    settings.setText("empty", "");
    // QString compares a null and an empty text as equal, so what this tells apart is an optional
    // that holds a text and one that holds nothing.
    QCOMPARE(settings.textValue("empty"), std::optional<QString>(QString("")));
}

// Each row stores a value of one JSON type and asks for it as another. Nothing is converted on the
// way: neither the text "true" nor the number 1 counts as a boolean, and an array is not unwrapped
// to the one text in it.
void PlatformBasicsTest::settingOfAnotherTypeReadsAsAbsent_data() {
    QTest::addColumn<QByteArray>("stored"); // the value in the file, as JSON
    QTest::addColumn<QString>("read");      // "bool", "text" or "number"
    QTest::newRow("number as text") << QByteArray("5") << "text";
    QTest::newRow("boolean as text") << QByteArray("true") << "text";
    QTest::newRow("null as text") << QByteArray("null") << "text";
    QTest::newRow("array as text") << QByteArray("[\"t\"]") << "text";
    QTest::newRow("text as boolean") << QByteArray("\"true\"") << "bool";
    QTest::newRow("number as boolean") << QByteArray("1") << "bool";
    QTest::newRow("object as boolean") << QByteArray("{\"b\": true}") << "bool";
    QTest::newRow("text as number") << QByteArray("\"2.5\"") << "number";
}

// The file is written as raw JSON because the typed setters used in these tests offer no way to
// store a null, an array or an object.
void PlatformBasicsTest::settingOfAnotherTypeReadsAsAbsent() {
    QFETCH(QByteArray, stored);
    QFETCH(QString, read);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.json");
    {
        // The inner block ends the file's life here, which flushes and closes it before
        // LocalSettings opens the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The row "number as text" gives {"k": 5, "other": "kept"}. The second key shows that one
        // value of the wrong type does not spoil its neighbours.
        file.write("{\"k\": " + stored + ", \"other\": \"kept\"}");
    }
    // A message handler is a plain function pointer, so the lambda can capture nothing and needs a
    // static list. The list outlives the row and is therefore emptied for each one.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { logged << message; });
    // A failed QVERIFY or QCOMPARE returns from the function at once. The guard puts the earlier
    // handler back on that way out too, or the messages of later tests would end up in this list.
    const auto restore = qScopeGuard([previous] { qInstallMessageHandler(previous); });

    LocalSettings settings(path);
    // Reads "k" with the getter the row names and tells only whether it found a value.
    const auto value = [&]() -> bool {
        if (read == "bool")
            return settings.boolValue("k").has_value();
        if (read == "text")
            return settings.textValue("k").has_value();
        return settings.numberValue("k").has_value();
    };
    const QString line = "the setting \"k\" holds a value of another type and reads as not stored";
    QVERIFY(!value());
    QVERIFY(!value());
    QCOMPARE(logged, QStringList{line}); // once, and never the value itself
    QCOMPARE(settings.textValue("other"), std::optional<QString>("kept"));
    settings.reload();
    QVERIFY(!value());
    QCOMPARE(logged, (QStringList{line, line})); // said again for a fresh reading
    // The key counts as present whatever the type of its value, so contains() can answer true
    // where a typed getter answers nothing.
    QVERIFY(settings.contains("k"));
}

void PlatformBasicsTest::settingsSurviveReloadAndReadNeverWrites() {
    QTemporaryDir dir;
    // The folder "sub" does not exist in the fresh temporary folder: the first write has to create
    // it along with the file.
    const QString path = dir.filePath("sub/s.json");
    {
        LocalSettings settings(path);
        QVERIFY(!settings.textValue("x").has_value());
        QVERIFY2(!QFileInfo::exists(path), "a read must not create the file");
        settings.setText("x", "Привет");
    }
    // A new instance has nothing in memory, so the text must come from the file; the Cyrillic
    // letters show that its encoding survives the trip.
    LocalSettings again(path);
    QCOMPARE(again.textValue("x"), std::optional<QString>("Привет"));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.filePath("sub")).entryList(QDir::Files), QStringList{"s.json"});
}

void PlatformBasicsTest::settingsRemove() {
    QTemporaryDir dir;
    LocalSettings settings(dir.filePath("s.json"));
    settings.setText("x", "1");
    settings.remove("x");
    // Removing a key that was never stored is allowed and changes nothing.
    settings.remove("never-there");
    // Reading the file again shows that the removal reached the disk and not just the values in
    // memory.
    settings.reload();
    QVERIFY(!settings.contains("x"));
}

void PlatformBasicsTest::damagedSettingsFileIsKeptAside_data() {
    // The rows are JSON that breaks off, valid JSON whose top level is an array, and bytes that
    // are no text at all.
    QTest::addColumn<QByteArray>("damaged");
    QTest::newRow("cut short") << QByteArray("{\"userid\": \"7\", \"last_name\": \"bo");
    QTest::newRow("not an object") << QByteArray("[\"userid\", \"7\"]");
    // The length is given because the first byte is zero: without it the constructor would stop
    // there and the row would hold an empty array.
    QTest::newRow("binary") << QByteArray("\x00\xff{\x01", 4);
}

// Follows a damaged file through its stages: a read leaves it in place, the first write moves its
// bytes to a ".damaged" copy and starts a new file, and a second damage gets a numbered copy of
// its own.
void PlatformBasicsTest::damagedSettingsFileIsKeptAside() {
    QFETCH(QByteArray, damaged);
    QTemporaryDir dir;
    const QString path = dir.filePath("s.json");
    const auto writeDamaged = [&] {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    };
    const auto contents = [](const QString& name) {
        QFile file(name);
        // The marker keeps a file that cannot be opened apart from one that is empty.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    writeDamaged();
    LocalSettings settings(path);
    QVERIFY(!settings.contains("userid"));
    QCOMPARE(contents(path), damaged); // reading leaves it as it is
    settings.setText("x", "1");
    QCOMPARE(contents(path + ".damaged"), damaged);
    settings.setText("y", "2"); // kept aside once, not again
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), (QStringList{"s.json", "s.json.damaged"}));
    settings.reload();
    QCOMPARE(settings.textValue("x"), std::optional<QString>("1"));

    // A later damage does not replace the copy kept earlier.
    writeDamaged();
    settings.reload();
    settings.setText("z", "3");
    // The plain ".damaged" name is taken by now, so the next copy gets "-2".
    QCOMPARE(contents(path + ".damaged-2"), damaged);
    QCOMPARE(contents(path + ".damaged"), damaged);
}

void PlatformBasicsTest::applicationDataHonoursEnvironment() {
    // Has to exist before the folders are asked for, since they are compared with the ones it set
    // up.
    test::TestEnvironment env;
    auto& data = ApplicationData::Current();
    QCOMPARE(data.LocalFolder(), env.localFolder());
    QCOMPARE(data.MusicLibrary(), env.musicFolder());
    QCOMPARE(data.LocalSettingsContainer().filePath(), env.settingsFile());
    QVERIFY(QFileInfo(data.LocalFolder()).isDir());
}

void PlatformBasicsTest::configurationRoundTrip() {
    QTemporaryDir dir;
    Configuration config;
    config.restBase = "http://127.0.0.1:1/method/";
    // The comma here and the semicolon, hash and equals sign in the client secret could pass for
    // list separators, comments or a key's end in a file of "key = value" lines. They must come
    // back unchanged.
    config.tokenEndpoint = "http://127.0.0.1:1/token?a=b,c";
    config.validationRedirect = "https://example.invalid/blank.html";
    config.clientId = "1234";
    config.clientSecret = "s;e#c=r,et";
    config.lastFmAuthPage = "http://127.0.0.1:1/api/auth/?";
    config.lastFmService = "http://127.0.0.1:1/2.0/";
    config.lastFmRedirectUri = "http://127.0.0.1";
    config.lastFmApiKey = "0123456789abcdef0123456789abcdef";
    config.lastFmSecret = "fedcba9876543210fedcba9876543210";
    const QString path = dir.filePath("zandole.conf");
    Configuration::WriteFile(config, path);
    const Configuration read = Configuration::FromFile(path);
    QCOMPARE(read.restBase, config.restBase);
    QCOMPARE(read.tokenEndpoint, config.tokenEndpoint);
    QCOMPARE(read.clientSecret, config.clientSecret);
    QCOMPARE(read.lastFmAuthPage, config.lastFmAuthPage);
    QCOMPARE(read.lastFmSecret, config.lastFmSecret);
}

// A file that can be read but lacks required keys and a file that does not exist fail with the
// same exception type.
void PlatformBasicsTest::configurationMissingKeyFails() {
    QTemporaryDir dir;
    QFile file(dir.filePath("c.conf"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[ormelo]\nrest_base = http://x/method/\n");
    // Closed by hand so that the bytes are on disk before FromFile opens the path; the object
    // itself lives on to the end of the test.
    file.close();
    QVERIFY_THROWS_EXCEPTION(ConfigurationError, Configuration::FromFile(file.fileName()));
    QVERIFY_THROWS_EXCEPTION(ConfigurationError, Configuration::FromFile(dir.filePath("none")));
}

void PlatformBasicsTest::configurationLocatePath_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("expected");
    // Both sources are set here, and the command line wins over the environment.
    QTest::newRow("option") << QStringList{"app", "--config", "/a.conf"} << "/env.conf"
                            << "/a.conf";
    QTest::newRow("option=") << QStringList{"app", "--config=/b.conf"} << ""
                             << "/b.conf";
    QTest::newRow("environment") << QStringList{"app"} << "/env.conf"
                                 << "/env.conf";
}

void PlatformBasicsTest::configurationLocatePath() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, environment);
    QFETCH(QString, expected);
    // Set for each row, also to an empty text, so that a value inherited from the shell cannot
    // decide the result.
    qputenv("ZANDOLE_CONFIG", environment.toUtf8());
    QCOMPARE(Configuration::LocatePath(arguments), expected);
    qunsetenv("ZANDOLE_CONFIG");
}

void PlatformBasicsTest::memoryVault() {
    MemoryPasswordVault vault;
    // Every answer is there when the call returns.
    QFuture<std::optional<QString>> missing = vault.Retrieve("r", "u");
    QVERIFY(missing.isFinished());
    QVERIFY(!missing.result().has_value());
    // The result tells whether the entry will outlast the process, not whether it was taken: it is
    // false, yet the entry can be read back.
    QFuture<bool> added = vault.Add("r", "u", "one");
    QVERIFY(added.isFinished());
    QVERIFY2(!added.result(), "memory is not a lasting store");
    // The same resource and user again replaces "one", while another user under the same resource
    // is an entry of its own.
    vault.Add("r", "u", "two");
    vault.Add("r", "other", "three");
    QCOMPARE(vault.Retrieve("r", "u").result(), std::optional<QString>("two"));
    QVERIFY(vault.Remove("r", "u").isFinished());
    // A second removal finds nothing and does no harm, and the other user's entry stays.
    vault.Remove("r", "u");
    QVERIFY(!vault.Retrieve("r", "u").result().has_value());
    QCOMPARE(vault.Retrieve("r", "other").result(), std::optional<QString>("three"));
}

// Callback and redirect addresses are recognised at a boundary of the address, not by
// a text prefix: look-alike hosts, ports, schemes and paths are other places.
void PlatformBasicsTest::addressAtCallback_data() {
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("at");

    const QString loopback = QStringLiteral("http://127.0.0.1");
    QTest::newRow("the callback") << loopback << "http://127.0.0.1/?token=T" << true;
    QTest::newRow("without a path") << loopback << "http://127.0.0.1?token=T" << true;
    QTest::newRow("the bare callback") << loopback << "http://127.0.0.1" << true;
    QTest::newRow("a path below it") << loopback << "http://127.0.0.1/cb?token=T" << true;
    // 80 is the default port of http, so naming it changes nothing; 8080 further down is another
    // place.
    QTest::newRow("the default port spelled out") << loopback << "http://127.0.0.1:80/?token=T" << true;
    QTest::newRow("another host that begins alike") << loopback << "http://127.0.0.10/?token=T" << false;
    QTest::newRow("a host under a look-alike name") << loopback << "http://127.0.0.1.example.net/?token=T" << false;
    // What stands before the @ is a user name; the host is example.net.
    QTest::newRow("the callback as user name") << loopback << "http://127.0.0.1@example.net/?token=T" << false;
    QTest::newRow("another port") << loopback << "http://127.0.0.1:8080/?token=T" << false;
    QTest::newRow("another scheme") << loopback << "https://127.0.0.1/?token=T" << false;
    QTest::newRow("the callback in the query") << loopback << "http://example.net/?r=http://127.0.0.1" << false;
    QTest::newRow("not a web address") << loopback << "file://127.0.0.1/?token=T" << false;

    const QString page = QStringLiteral("https://oauth.example.org/blank.html");
    QTest::newRow("the redirect page") << page << "https://oauth.example.org/blank.html#access_token=A" << true;
    // Host names are the same in upper and lower case.
    QTest::newRow("host case") << page << "https://OAuth.Example.org/blank.html#access_token=A" << true;
    QTest::newRow("a path that continues the name") << page << "https://oauth.example.org/blank.html.evil#a=b" << false;
    QTest::newRow("another page") << page << "https://oauth.example.org/other#access_token=A" << false;
    // After the prefix's path the address may go on with a slash, as in /cb/done, but not with
    // more of the same name, as in /cbx.
    QTest::newRow("a folder prefix, below it") << "https://h.example/cb" << "https://h.example/cb/done?t=1" << true;
    QTest::newRow("a folder prefix, a longer name") << "https://h.example/cb" << "https://h.example/cbx?t=1" << false;
    // A query in the prefix has to be matched as well, and further parameters may follow it.
    QTest::newRow("a prefix with a query") << "https://h.example/cb?app=1" << "https://h.example/cb?app=1&t=2" << true;
    QTest::newRow("a prefix with another query") << "https://h.example/cb?app=1" << "https://h.example/cb?app=2" << false;
    // As plain text an empty prefix would begin every address; here it has to match none.
    QTest::newRow("no prefix configured") << "" << "http://127.0.0.1/?token=T" << false;
}

void PlatformBasicsTest::addressAtCallback() {
    QFETCH(QString, prefix);
    QFETCH(QString, address);
    QFETCH(bool, at);
    QCOMPARE(WebAddress::StartsWith(address, prefix), at);
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(PlatformBasicsTest)
#include "tst_platform_basics.moc"
