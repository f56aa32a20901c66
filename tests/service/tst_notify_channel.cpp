/*
 * Checks that each notice set through NotifyChannel reaches its model as two property changes, the
 * glyph first and the text second. The tests share the one model returned by NotifyContext, so
 * each attaches its spies or handler just before the call it measures. The last test sends from a
 * worker thread and needs the event loop to run before anything arrives.
 */
#include "service/Constants.h"
#include "service/NotifyChannel.h"

#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>

using namespace Zandole;

class NotifyChannelTest : public QObject {
    Q_OBJECT

private slots:
    void glyphBeforeText();
    void sameNoticeTwiceNotifiesTwice();
    void offThreadNoticeArrivesOnUiThreadInOrder();
};

void NotifyChannelTest::glyphBeforeText() {
    auto& model = NotifyChannel::NotifyContext();
    QSignalSpy spy(&model, &NotifyElement::PropertyChanged);
    NotifyChannel::SetNotify(Strings::Constants::infoIcon, "first");
    NotifyChannel::SetNotify(Strings::Constants::errorIcon, "second");
    // Two notices with two changes each give four signals, so entries 0 and 1 both belong to
    // "first".
    QCOMPARE(spy.count(), 4);
    QCOMPARE(spy.at(0).at(0).toString(), QString("Glyph"));
    QCOMPARE(spy.at(1).at(0).toString(), QString("NotifyText"));
    QCOMPARE(model.Glyph(), std::optional<QString>(Strings::Constants::errorIcon));
    QCOMPARE(model.NotifyText(), std::optional<QString>("second"));
}

void NotifyChannelTest::sameNoticeTwiceNotifiesTwice() {
    auto& model = NotifyChannel::NotifyContext();
    NotifyChannel::SetNotify("g", "t");
    QSignalSpy glyph(&model, &NotifyElement::GlyphChanged);
    QSignalSpy text(&model, &NotifyElement::NotifyTextChanged);
    NotifyChannel::SetNotify("g", "t");
    QCOMPARE(glyph.count(), 1);
    QCOMPARE(text.count(), 1);
}

void NotifyChannelTest::offThreadNoticeArrivesOnUiThreadInOrder() {
    auto& model = NotifyChannel::NotifyContext();
    QList<QPair<QString, bool>> seen;
    auto connection = connect(
        &model, &NotifyElement::PropertyChanged, this,
        [&](const QString& n) {
            seen.append({n, QThread::currentThread() == QCoreApplication::instance()->thread()});
        },
        Qt::DirectConnection);
    QtConcurrent::run([] { NotifyChannel::SetNotify("w", "from worker"); }).waitForFinished();
    // The worker has finished, yet this thread has not run its event loop, so the queued changes
    // cannot have been delivered.
    QVERIFY(seen.isEmpty());
    QTRY_COMPARE(seen.size(), 2);
    // The handler refers to the local list, which the model outlives.
    disconnect(connection);
    QCOMPARE(seen.at(0), qMakePair(QString("Glyph"), true));
    QCOMPARE(seen.at(1), qMakePair(QString("NotifyText"), true));
    QCOMPARE(model.NotifyText(), std::optional<QString>("from worker"));
}

QTEST_GUILESS_MAIN(NotifyChannelTest)
#include "tst_notify_channel.moc"
