// The application window against the sandbox: with a stored account the sign-in page
// hands over to the shell, which shows the menu, the user and the own audio page.

#include "Pages/OtherPages/MainPage.h"
#include "TestEnvironment.h"
#include "ViewHarness.h"
#include "app/App.h"
#include "platform/Window.h"
#include "sandbox/Sandbox.h"
#include "service/UserData.h"

#include <QtTest>

using namespace Zandole;

class ShellViewTest : public QObject {
    Q_OBJECT

private slots:
    void shellWithStoredAccount();
};

void ShellViewTest::shellWithStoredAccount() {
    test::TestEnvironment environment;
    sandbox::Sandbox service;
    platform::Configuration::SetCurrent(service.configuration());
    SDK::UserData::setAccessToken(service.accessToken());
    SDK::UserData::setUserId(service.userId());
    SDK::UserData::UserDataLocalSave();
    SDK::UserData::setAccessToken(std::nullopt);
    SDK::UserData::setUserId(std::nullopt);
    platform::Window::Current().reset();

    App app;
    test::ViewHarness views;
    QVERIFY(views.loadMainWindow());
    app.OnLaunched(QString());
    QTRY_VERIFY(qobject_cast<MainPage*>(platform::Window::Current().Content()->Content()));
    QTRY_COMPARE(views.textOf("UserName").isEmpty(), false);
    QCOMPARE(views.textOf("TitlePage"), QStringLiteral("МОИ АУДИОЗАПИСИ"));
    for (int i = 0; i < 7; ++i)
        QVERIFY2(views.find(QStringLiteral("MenuEntry%1").arg(i)), qPrintable(QString::number(i)));
    views.settle(300);
    views.screenshot(QStringLiteral("shell"));
    VIEW_VERIFY_NO_WARNINGS();
}

QTEST_MAIN(ShellViewTest)
#include "tst_shell_view.moc"
