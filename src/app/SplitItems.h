/*
 * Carries the data of a menu entry: QML reads the title, icon and numDownloads, while classType
 * has no property and is reached from C++.
 */
#pragma once

#include "platform/Page.h"

#include <QObject>
#include <QString>

namespace Zandole {

// One entry of the shell's menu.
class SplitItems : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(int numDownloads MEMBER numDownloads CONSTANT)

public:
    // Inside the initialisers the arguments name the parameters, not the members they shadow.
    SplitItems(QString title, platform::PageType classType, QString icon, QObject* parent = nullptr)
        : QObject(parent), title(std::move(title)), classType(std::move(classType)), icon(std::move(icon)) {}

    QString title;
    platform::PageType classType;
    QString icon;
    int numDownloads = 0;
};

} // namespace Zandole
