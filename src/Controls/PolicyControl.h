#pragma once

#include <QObject>
#include <QQmlEngine>

namespace Zandole {

// The note under the sign-in form on what happens to the login and password. It has no
// behaviour; the views make it by name and show PolicyControlView.qml for it.
class PolicyControl : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PolicyControl(QObject* parent = nullptr) : QObject(parent) {}
};

} // namespace Zandole
