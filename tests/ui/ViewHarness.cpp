/*
 * Shows a QML view in a window, drives it with synthetic input and collects the warnings it
 * causes. load() puts one component into a window the harness owns, while loadMainWindow() takes
 * the window that Main.qml makes; either way m_window points at the window the other methods use.
 * Warnings come from the Qt message handler, from failed load() calls and from the markup scan in
 * settle() and screenshot(), and they share one process-wide list behind a mutex. A test therefore
 * loads first, settles after a change, and reads warnings() last.
 */
#include "ViewHarness.h"

#include "app/BoundedNetworkAccess.h"

#include <QDir>
#include <QMutex>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QTest>

// The plugin is linked statically, so it has to be named here for its QML module to be available
// to the engines.
Q_IMPORT_QML_PLUGIN(ZandolePlugin)

namespace test {
namespace {

QMutex warningsMutex;
QStringList recordedWarnings;
// Doubles as the "already installed" mark: the constructor installs recordMessage only while this
// is null.
QtMessageHandler previousHandler = nullptr;

void recordMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    const QByteArray category(context.category ? context.category : "");
    // Some view warnings carry another category, so a message that names a QML position, such as
    // "Main.qml:12: ...", counts as well.
    const bool fromViews = category.startsWith("qml") || category.startsWith("js") ||
                           category.startsWith("qt.qml") || category.startsWith("zandole.ui") ||
                           message.contains(QLatin1String(".qml:"));
    if ((type == QtWarningMsg || type == QtCriticalMsg) && fromViews) {
        QMutexLocker lock(&warningsMutex);
        recordedWarnings.append(message);
    }
    // Runs for every message, recorded or not, and after the lock is released, so a handler that
    // logs something itself does not deadlock on the mutex.
    if (previousHandler)
        previousHandler(type, context, message);
}

// The browser engine's own items come from a library built without type information,
// which the sanitizer's dynamic-type check cannot tell from a bad object.
__attribute__((no_sanitize("vptr"))) bool isTextElement(const QObject* item) {
    // Types declared in QML and the Controls' labels have class names of their own, so the check
    // climbs the superclasses until it meets the base text class.
    for (const QMetaObject* type = item->metaObject(); type; type = type->superClass()) {
        const char* name = type->className();
        if (qstrcmp(name, "QQuickText") == 0 || qstrcmp(name, "QQuickTextEdit") == 0)
            return true;
    }
    return false;
}

// Every text element in the scene, the Controls' own labels included, shows plain text:
// what the views show comes from outside. Each one that would read markup is recorded
// as a warning, so every view test that settles a scene checks the rule.
void recordMarkupTexts(QQuickWindow* window) {
    QList<QQuickItem*> pending{window->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        pending.append(item->childItems());
        if (!isTextElement(item) || item->property("textFormat").toInt() == Qt::PlainText)
            continue;
        // Most text elements have no objectName, so the message names the nearest ancestor that
        // has one, counting the element itself, as in "QQuickText in SignInButton".
        QString where = item->metaObject()->className();
        for (QQuickItem* up = item; up; up = up->parentItem())
            if (!up->objectName().isEmpty()) {
                where += QStringLiteral(" in ") + up->objectName();
                break;
            }
        const QString message = QStringLiteral("text element reads markup: %1, text \"%2\"")
                                    .arg(where, item->property("text").toString());
        QMutexLocker lock(&warningsMutex);
        // The scan repeats on every settle() and screenshot(), so without this check one offending
        // element would be listed many times.
        if (!recordedWarnings.contains(message))
            recordedWarnings.append(message);
    }
}

} // namespace

ViewHarness::ViewHarness() {
    // The style can be set once per process, before the first view is made.
    static const bool styled = [] {
        QQuickStyle::setStyle(QStringLiteral("Universal"));
        return true;
    }();
    Q_UNUSED(styled);
    // Installed once per process and left in place. A second installation would make recordMessage
    // its own predecessor and recurse without end.
    if (!previousHandler)
        previousHandler = qInstallMessageHandler(recordMessage);
    clearWarnings();
}

ViewHarness::~ViewHarness() {
    // The root has only a visual parent, which does not own it, so it is deleted here. The order
    // is item, window, engine: QML objects must go before the engine that runs them. After
    // loadMainWindow() the first two steps have nothing to do, and the engine takes its window
    // with it.
    if (m_root)
        delete m_root.data();
    m_ownWindow.reset();
    m_engine.reset();
}

QQuickItem* ViewHarness::load(const QUrl& url, const QVariantMap& properties, QSize size) {
    if (!m_engine) {
        m_engine = std::make_unique<QQmlEngine>();
        // The factory must be in place before a component is created, since the engine builds its
        // network access from it on demand.
        Zandole::BoundedNetworkAccessFactory::InstallOn(*m_engine);
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    }
    QQmlComponent component(m_engine.get(), url);
    if (component.status() != QQmlComponent::Ready) {
        QMutexLocker lock(&warningsMutex);
        recordedWarnings.append(component.errorString());
        return nullptr;
    }
    m_ownWindow = std::make_unique<QQuickWindow>();
    m_window = m_ownWindow.get();
    m_window->resize(size);
    // Initial properties are set before creation completes, so required properties are satisfied
    // and bindings see the given values.
    QObject* object = component.createWithInitialProperties(properties);
    auto* item = qobject_cast<QQuickItem*>(object);
    // Covers both a failed creation (null object) and a root that is not an item; the delete
    // handles either case.
    if (!item) {
        QMutexLocker lock(&warningsMutex);
        recordedWarnings.append(component.errorString());
        delete object;
        return nullptr;
    }
    item->setParentItem(m_window->contentItem());
    // The window's content item does not resize its children, so the root gets the size
    // explicitly.
    item->setSize(size);
    m_root = item;
    m_window->show();
    settle();
    return item;
}

QQuickWindow* ViewHarness::loadMainWindow(QSize size) {
    auto engine = std::make_unique<QQmlApplicationEngine>();
    Zandole::BoundedNetworkAccessFactory::InstallOn(*engine);
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Zandole/app/Main.qml")));
    // load() returns nothing, so an empty root list is the sign of failure; the local engine is
    // then destroyed on return.
    if (engine->rootObjects().isEmpty())
        return nullptr;
    m_window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
    // The engine owns the window, so it must move into the member or the window would die with
    // this function.
    m_engine = std::move(engine);
    if (m_window) {
        m_window->resize(size);
        m_window->show();
        settle();
    }
    return m_window;
}

QQuickItem* ViewHarness::find(const QString& objectName) const {
    QQuickItem* root = m_root ? m_root.data() : (m_window ? m_window->contentItem() : nullptr);
    if (!root)
        return nullptr;
    // Visual children first (delegates, views made by frames), then object children.
    if (QQuickItem* item = below(root, objectName))
        return item;
    return root->findChild<QQuickItem*>(objectName);
}

QQuickItem* ViewHarness::below(QQuickItem* root, const QString& objectName) {
    // Searches breadth first and includes `root` itself, so of two items with the same name the
    // one nearer the root wins.
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == objectName)
            return item;
        pending.append(item->childItems());
    }
    return nullptr;
}

bool ViewHarness::click(const QString& objectName, Qt::MouseButton button) {
    QQuickItem* item = find(objectName);
    if (!item || !item->isVisible()) {
        qWarning().noquote() << objectName << "is not there to click";
        return false;
    }
    // Maps the middle to window coordinates: an unscaled item of 100 by 40 at (200, 300) is
    // clicked at (250, 320). The window then picks the receiver, so an item lying on top gets the
    // click, and true means only that it was sent.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, button, {}, centre.toPoint());
    return true;
}

QString ViewHarness::textOf(const QString& objectName) const {
    QQuickItem* item = find(objectName);
    if (!item) {
        // qFail marks the test as failed but does not leave it, so the caller goes on with an
        // empty string.
        QTest::qFail(qPrintable(QStringLiteral("no item named ") + objectName), __FILE__, __LINE__);
        return {};
    }
    return item->property("text").toString();
}

void ViewHarness::settle(int ms) {
    QTest::qWait(ms);
    // Grabbing forces a frame to be rendered now, which is done only for an exposed window; the
    // markup scan needs no frame and runs regardless.
    if (m_window && m_window->isExposed())
        m_window->grabWindow();
    if (m_window)
        recordMarkupTexts(m_window);
}

QString ViewHarness::screenshot(const QString& name) {
    QDir().mkpath(QStringLiteral(ZANDOLE_SCREENSHOT_DIR));
    const QString path = QStringLiteral(ZANDOLE_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
    if (m_window) {
        m_window->grabWindow().save(path);
        recordMarkupTexts(m_window);
    }
    return path;
}

QStringList ViewHarness::warnings() {
    QMutexLocker lock(&warningsMutex);
    // Returns a copy made under the lock, so later messages do not change what the caller holds.
    return recordedWarnings;
}

void ViewHarness::clearWarnings() {
    QMutexLocker lock(&warningsMutex);
    recordedWarnings.clear();
}

} // namespace test
