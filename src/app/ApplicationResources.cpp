/*
 * Keeps the window widths and theme colours in one map, filled at construction and not written
 * afterwards in this code; C++ and QML use the same instance.
 */
#include "ApplicationResources.h"

namespace Zandole {

ApplicationResources::ApplicationResources() {
    m_values.insert(QStringLiteral("BigWindowSize"), 1008.0);
    m_values.insert(QStringLiteral("MiddleWindowSize"), 640.0);
    m_values.insert(QStringLiteral("SystemControlPageBackgroundChromeLowBrush"), QColor(0x17, 0x17, 0x17));
    m_values.insert(QStringLiteral("CheckBoxCheckBackgroundStrokeIndeterminatePointerOver"), QColor(0x00, 0x78, 0xD7));
}

ApplicationResources& ApplicationResources::instance() {
    static ApplicationResources resources;
    return resources;
}

ApplicationResources* ApplicationResources::create(QQmlEngine*, QJSEngine*) {
    // The instance is a function-local static, so the QML engine must not take ownership and
    // delete it.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

QVariant ApplicationResources::lookup(const QString& key) const { return m_values.value(key); }

} // namespace Zandole
