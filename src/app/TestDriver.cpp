/*
 * Lets another process inspect and operate the window over a local socket: each line received is a
 * JSON command and gets one line of JSON back. startIfRequested installs the problem recorder
 * before the driver listens, so the list already fills when the first command arrives. Commands
 * that need an item find it by objectName among the shown items and then read it or send input
 * events to the window.
 */
#include "TestDriver.h"

#include "service/NotifyChannel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace Zandole {
namespace {

// Guards problems, because Qt calls a message handler on whichever thread logs.
QMutex problemsMutex;
QStringList problems;
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray category(context.category ? context.category : "");
    // A message is kept if its category begins with qml or js, or if its text holds a place such
    // as "Main.qml:12"; debug and info messages are not kept.
    if ((type == QtWarningMsg || type == QtCriticalMsg) &&
        (category.startsWith("qml") || category.startsWith("js") || message.contains(QLatin1String(".qml:")))) {
        QMutexLocker lock(&problemsMutex);
        problems.append(message);
    }
    // The lock ended with the block above, so the earlier handler runs without the mutex held.
    if (previousHandler)
        previousHandler(type, context, message);
}

// opacity() gives an item's own value, so an item at 1 inside a parent at 0 is found hidden only
// by walking up the parents.
bool shown(QQuickItem* item) {
    for (QQuickItem* up = item; up; up = up->parentItem())
        if (!up->isVisible() || up->opacity() <= 0.0)
            return false;
    return true;
}

// A property of `object`, or along a path of them ("track.title": the title of the
// object in the item's track property).
QVariant propertyAlong(QObject* object, const QString& path) {
    QVariant value;
    for (const QString& name : path.split(QLatin1Char('.'))) {
        // For "track.title" the first pass makes the track the object for the second. If a step
        // before the last gives no object, the next pass returns an invalid value.
        if (!object)
            return {};
        value = object->property(name.toUtf8());
        object = value.canConvert<QObject*>() ? value.value<QObject*>() : nullptr;
    }
    return value;
}

QJsonValue toJson(const QVariant& value) {
    if (value.canConvert<QObject*>() && value.value<QObject*>())
        return QJsonValue(value.value<QObject*>()->objectName());
    // Enumerations (an Image's status) as their numbers.
    if (value.metaType().flags().testFlag(QMetaType::IsEnumeration))
        return QJsonValue(value.toInt());
    return QJsonValue::fromVariant(value);
}

} // namespace

void installProblemRecorder() {
    // Installing again would return recordMessage as the previous handler, and forwarding to it
    // would recurse without end.
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(recordMessage);
    QObject::connect(&NotifyChannel::NotifyContext(), &NotifyElement::NotifyTextChanged, [] {
        const NotifyElement& notice = NotifyChannel::NotifyContext();
        // The glyph is read when the text changes, so a notice counts as an error only if its
        // glyph was set before its text.
        if (notice.Glyph() == QString(QChar(0xEA39))) {
            QMutexLocker lock(&problemsMutex);
            problems.append(QStringLiteral("error notice: ") + notice.NotifyText().value_or(QString()));
        }
    });
}

QStringList recordedProblems() {
    QMutexLocker lock(&problemsMutex);
    return problems;
}

TestDriver* TestDriver::startIfRequested(QQuickWindow* window) {
    const QString path = qEnvironmentVariable("ZANDOLE_TEST_DRIVER");
    if (path.isEmpty() || !window)
        return nullptr;
    installProblemRecorder();
    // The window becomes the parent and deletes the driver, so callers must not.
    return new TestDriver(window, path);
}

TestDriver::TestDriver(QQuickWindow* window, const QString& path)
    : QObject(window), m_window(window), m_server(new QLocalServer(this)) {
    // A socket file left by a run that ended abruptly would make listen fail.
    QLocalServer::removeServer(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        qFatal("the test driver cannot listen");
    connect(m_server, &QLocalServer::newConnection, this, &TestDriver::onConnection);
}

void TestDriver::onConnection() {
    // One signal can stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void TestDriver::onReadyRead(QLocalSocket* socket) {
    // Data can arrive in pieces: an unfinished line stays buffered until a later readyRead, and
    // one signal may bring several lines. Text that is not a JSON object becomes an empty command
    // and still gets a reply, with ok false.
    while (socket->canReadLine()) {
        const QJsonObject command = QJsonDocument::fromJson(socket->readLine()).object();
        QJsonObject reply = handle(command);
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    }
}

QList<QQuickItem*> TestDriver::itemsNamed(const QString& name) const {
    QList<QQuickItem*> found;
    if (!m_window)
        return found;
    // The search goes level by level, so matches nearer the root come first; the index in a
    // command counts in this order.
    QList<QQuickItem*> pending{m_window->contentItem()};
    // Popups (dialogs) live in the window's overlay, which is a child of the content item.
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == name && shown(item))
            found.append(item);
        pending.append(item->childItems());
    }
    return found;
}

QQuickItem* TestDriver::itemNamed(const QJsonObject& command) const {
    const QList<QQuickItem*> items = itemsNamed(command.value("name").toString());
    const int index = command.value("index").toInt(0);
    // A missing index means 0, the first match; an index equal to or above the count gives null.
    return index < items.size() ? items[index] : nullptr;
}

QJsonObject TestDriver::handle(const QJsonObject& command) {
    const QString cmd = command.value("cmd").toString();
    auto fail = [](const QString& why) { return QJsonObject{{"ok", false}, {"error", why}}; };
    auto ok = [](const QJsonValue& value = QJsonValue()) { return QJsonObject{{"ok", true}, {"value", value}}; };
    if (!m_window)
        return fail("no window");

    if (cmd == "warnings")
        return ok(QJsonArray::fromStringList(recordedProblems()));
    if (cmd == "close") {
        // Queued, so the reply is written before the window begins to close.
        QMetaObject::invokeMethod(m_window, &QWindow::close, Qt::QueuedConnection);
        return ok();
    }
    if (cmd == "screenshot") {
        const bool saved = m_window->grabWindow().save(command.value("path").toString());
        return saved ? ok() : fail("screenshot not written");
    }
    if (cmd == "key") {
        QTest::keyClick(m_window.data(), static_cast<Qt::Key>(command.value("key").toInt()));
        return ok();
    }
    // Answered ahead of the item check below, because for these two commands a missing item is a
    // result, not a failure.
    if (cmd == "exists")
        return ok(itemNamed(command) != nullptr);
    if (cmd == "count")
        return ok(static_cast<int>(itemsNamed(command.value("name").toString()).size()));

    QQuickItem* item = itemNamed(command);
    if (!item)
        return fail("no visible item named " + command.value("name").toString());
    // Scene coordinates are the window's own, which the QTest mouse calls expect.
    const QPoint center = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();

    if (cmd == "property")
        return ok(toJson(propertyAlong(item, command.value("property").toString())));
    if (cmd == "click") {
        const Qt::MouseButton button = command.value("button").toString() == "right" ? Qt::RightButton : Qt::LeftButton;
        QTest::mouseClick(m_window.data(), button, Qt::NoModifier, center);
        return ok();
    }
    if (cmd == "type") {
        // The click gives the field focus and Ctrl+A selects its content, so the first character
        // typed replaces the old text.
        QTest::mouseClick(m_window.data(), Qt::LeftButton, Qt::NoModifier, center);
        QTest::keyClick(m_window.data(), Qt::Key_A, Qt::ControlModifier);
        // Each character is sent as text with an unknown key, so characters without a key code can
        // be typed too.
        for (const QChar character : command.value("text").toString())
            QTest::sendKeyEvent(QTest::Click, m_window.data(), Qt::Key_unknown, QString(character), Qt::NoModifier);
        if (command.value("enter").toBool())
            QTest::keyClick(m_window.data(), Qt::Key_Return);
        return ok();
    }
    if (cmd == "drag") {
        const QPoint to = center + QPoint(command.value("dx").toInt(), command.value("dy").toInt());
        QTest::mousePress(m_window.data(), Qt::LeftButton, Qt::NoModifier, center);
        const int steps = 12;
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing puts the last move exactly on the target: with dx 120
            // the steps are 10, 20 and so on to 120. The 15 ms waits spread the drag over about
            // 180 ms.
            QTest::mouseMove(m_window.data(), center + (to - center) * i / steps, 15);
        }
        QTest::mouseRelease(m_window.data(), Qt::LeftButton, Qt::NoModifier, to);
        return ok();
    }
    // Reached only when a shown item matched; otherwise an unknown command gets the missing-item
    // error above.
    return fail("unknown command " + cmd);
}

} // namespace Zandole
