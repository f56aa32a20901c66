// Pictures the views load from the web go through the engine's bounded manager: a reply
// too large or too slow ends as an error (the view's placeholder), a picture within the
// bounds is shown.

#include "TestHttpServer.h"
#include "ViewHarness.h"
#include "app/BoundedNetworkAccess.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

QByteArray smallPng() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

test::ScriptedReply pngReply(QByteArray body) {
    test::ScriptedReply reply;
    reply.body = std::move(body);
    reply.contentType = "image/png";
    return reply;
}

} // namespace

class PictureLoadingTest : public QObject {
    Q_OBJECT

private slots:
    void replyWithinTheBoundsOnly_data();
    void replyWithinTheBoundsOnly();
    void oversizedPictureShowsNothing();
};

using Pieces = test::ScriptedReply::Pieces;
Q_DECLARE_METATYPE(test::ScriptedReply)

void PictureLoadingTest::replyWithinTheBoundsOnly_data() {
    QTest::addColumn<test::ScriptedReply>("reply");
    QTest::addColumn<bool>("kept");
    constexpr qint64 limit = 64 * 1024;
    const QByteArray kib(1024, 'x');

    QTest::newRow("picture") << pngReply(smallPng()) << true;
    QTest::newRow("exactly at the limit") << pngReply(QByteArray(limit, 'x')) << true;
    QTest::newRow("one byte past") << pngReply(QByteArray(limit + 1, 'x')) << false;
    test::ScriptedReply announced = pngReply({});
    announced.pieces = Pieces{kib, 1024, 1ms, 1024 * 1024};
    QTest::newRow("announced past, sent slowly") << announced << false;
    test::ScriptedReply chunked = pngReply({});
    chunked.pieces = Pieces{kib, 1 << 20, 0ms, -1};
    QTest::newRow("chunked without end") << chunked << false;
    test::ScriptedReply dribbling = pngReply({});
    dribbling.pieces = Pieces{QByteArray(1, 'x'), 100, 100ms, -1};
    QTest::newRow("dribbling past the total") << dribbling << false;
}

void PictureLoadingTest::replyWithinTheBoundsOnly() {
    QFETCH(test::ScriptedReply, reply);
    QFETCH(bool, kept);
    test::TestHttpServer server;
    server.setReply(reply);
    Zandole::BoundedNetworkAccess access(nullptr, 64 * 1024, 1000ms);
    QNetworkReply* answer = access.get(QNetworkRequest(QUrl(server.baseUrl() + "/picture.png")));
    QSignalSpy finished(answer, &QNetworkReply::finished);
    // Each row ends well within this: at the limit, or at the 1 s total.
    QVERIFY(finished.wait(8000));
    QCOMPARE(answer->error() == QNetworkReply::NoError, kept);
    if (kept)
        QCOMPARE(answer->readAll().size(), reply.body.size());
    delete answer;
}

// A picture followed by more bytes than the views take: without the bound the image
// reader decodes the picture at the head of the reply and shows it.
void PictureLoadingTest::oversizedPictureShowsNothing() {
    test::TestHttpServer server;
    server.setReply(
        pngReply(smallPng() + QByteArray(Zandole::BoundedNetworkAccess::MaxReplyBytes, '\0')));
    QQmlEngine engine;
    Zandole::BoundedNetworkAccessFactory::InstallOn(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nImage { asynchronous: true }", QUrl());
    std::unique_ptr<QObject> image(component.create());
    QVERIFY(image);
    image->setProperty("source", QUrl(server.baseUrl() + "/big.png"));
    QTRY_VERIFY_WITH_TIMEOUT(image->property("status").toInt() != 2 /* Loading */, 20000);
    QCOMPARE(image->property("status").toInt(), 3 /* Error */);

    server.setReply(pngReply(smallPng()));
    image->setProperty("source", QUrl(server.baseUrl() + "/small.png"));
    QTRY_COMPARE_WITH_TIMEOUT(image->property("status").toInt(), 1 /* Ready */, 20000);
}

QTEST_MAIN(PictureLoadingTest)
#include "tst_picture_loading.moc"
