// The application as a user meets it: the real executable in a real X window.

#include "DesktopSession.h"
#include "sandbox/Sandbox.h"

#include <QtTest>

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void signInForm();
};

void EndToEndTest::signInForm() {
    e2e::DesktopSession desktop;
    QVERIFY2(desktop.isReady(), qPrintable(desktop.failure()));
    sandbox::Sandbox service;
    QTemporaryDir data;
    const QString config = data.filePath("zandole.conf");
    service.writeConfiguration(config);
    e2e::Application app(desktop, config, data.path());
    QVERIFY2(app.start(), qPrintable(app.output()));
    QVERIFY(app.waitFor([&] { return app.exists("AuthPage"); }));
    app.screenshot("sign-in");
    QCOMPARE(app.problems(), QStringList());
    app.close();
    QCOMPARE(app.waitForExit(), 0);
}

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_e2e.moc"
