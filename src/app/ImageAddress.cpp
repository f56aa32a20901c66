/*
 * Turns picture texts into URLs; text that the address parser rejects becomes an empty URL instead
 * of an error.
 */
#include "ImageAddress.h"

#include "platform/WebAddress.h"

#include <QDir>

namespace Zandole {

QUrl ImageAddress::web(const QString& address) {
    return platform::WebAddress::Parse(address).value_or(QUrl());
}

QUrl ImageAddress::artwork(const QString& image) {
    if (QDir::isAbsolutePath(image))
        return QUrl::fromLocalFile(image);
    return web(image);
}

} // namespace Zandole
