#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

namespace Zandole {

// The application resources, in one place for the C++ side and the views (the QML
// singleton "AppResources"): the window widths that switch the menu pane and the row
// shading, and the theme brushes the code looks up by name.
class ApplicationResources : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(AppResources)
    QML_SINGLETON
    Q_PROPERTY(double BigWindowSize READ bigWindowSize CONSTANT)
    Q_PROPERTY(double MiddleWindowSize READ middleWindowSize CONSTANT)
    Q_PROPERTY(QColor SystemControlPageBackgroundChromeLowBrush READ chromeLow CONSTANT)
    Q_PROPERTY(QColor CheckBoxCheckBackgroundStrokeIndeterminatePointerOver READ highlight CONSTANT)

public:
    static ApplicationResources& instance();
    static ApplicationResources* create(QQmlEngine*, QJSEngine*);

    // A resource by its key; an invalid value for an unknown key.
    QVariant lookup(const QString& key) const;

    double bigWindowSize() const { return lookup(QStringLiteral("BigWindowSize")).toDouble(); }
    double middleWindowSize() const { return lookup(QStringLiteral("MiddleWindowSize")).toDouble(); }
    QColor chromeLow() const { return lookup(QStringLiteral("SystemControlPageBackgroundChromeLowBrush")).value<QColor>(); }
    QColor highlight() const {
        return lookup(QStringLiteral("CheckBoxCheckBackgroundStrokeIndeterminatePointerOver")).value<QColor>();
    }

private:
    ApplicationResources();
    QVariantMap m_values;
};

} // namespace Zandole
