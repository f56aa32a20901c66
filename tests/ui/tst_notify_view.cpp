// The notification banner's view on its own, offscreen: what the person sees is the
// border's opacity and position, which the show and hide animations write.

#include "Controls/Notify.h"
#include "ViewHarness.h"
#include "platform/Storyboard.h"
#include "service/Constants.h"
#include "service/NotifyChannel.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using namespace Zandole;

class NotifyViewTest : public QObject {
    Q_OBJECT

private slots:
    void noticeDuringTheHideComesBackIn();
};

// A notice, the close button, and a second notice while the hide animation is still
// running: the show must win over the hide for the whole of the second notice's time,
// until the first notice's display time ends and takes the banner down.
void NotifyViewTest::noticeDuringTheHideComesBackIn() {
    const int displayTime = std::exchange(Notify::displayTime, 1500);
    Notify banner;
    test::ViewHarness views;
    QQuickItem* view = views.load(QUrl(QStringLiteral("qrc:/qt/qml/Zandole/Controls/NotifyView.qml")),
                                  {{QStringLiteral("notify"), QVariant::fromValue(&banner)}}, {600, 200});
    QVERIFY(view);
    QQuickItem* border = views.find(QStringLiteral("NotifyBorder"));
    QVERIFY(border);
    QVERIFY(!view->isVisible());

    NotifyChannel::SetNotify(Strings::Constants::infoIcon, QStringLiteral("Первое"));
    QTRY_COMPARE(border->opacity(), 1.0);
    QTRY_COMPARE(border->y(), 0.0);

    QSignalSpy hidden(&banner.HideNotifyStoryboard, &platform::Storyboard::Completed);
    banner.CloseButton_Click();
    QTRY_VERIFY(border->opacity() < 1.0); // the hide is under way
    NotifyChannel::SetNotify(Strings::Constants::infoIcon, QStringLiteral("Второе"));
    QCOMPARE(views.textOf(QStringLiteral("NotifyText")), QStringLiteral("Второе"));

    // The hide's clock ends while the second notice holds the banner: it stays, in place.
    QVERIFY(hidden.wait());
    QVERIFY(banner.NotifyBorder.isVisible());
    QTRY_COMPARE(border->opacity(), 1.0);
    QTRY_COMPARE(border->y(), 0.0);
    views.settle(50);
    QCOMPARE(border->opacity(), 1.0);
    QCOMPARE(border->y(), 0.0);
    QVERIFY(view->isVisible());

    // The first notice's runs end and take it down, out of sight.
    QVERIFY(hidden.wait(Notify::displayTime + 2000));
    QVERIFY(!banner.NotifyBorder.isVisible());
    QVERIFY(!view->isVisible());
    QTRY_COMPARE(border->opacity(), 0.0);
    QTRY_COMPARE(border->y(), -border->height());

    VIEW_VERIFY_NO_WARNINGS();
    Notify::displayTime = displayTime;
}

QTEST_MAIN(NotifyViewTest)
#include "tst_notify_view.moc"
