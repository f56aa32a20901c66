#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QUrl>

namespace Zandole {

// The addresses the views load pictures from. A picture from outside (a photo, the
// captcha, album and track art) loads only from the web: any other scheme would let a
// reply read a local file, so it gives no address and the view shows its placeholder.
// The artist artwork is a file of the local cache, named after the artist; it is made
// an address the way a file name must be, so "#" or "%2F" in a name stays in the name.
// QML singleton "ImageAddress".
class ImageAddress : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // `address` when it is an http or https address; empty otherwise.
    Q_INVOKABLE static QUrl web(const QString& address);
    // The artwork of the now-playing state: an absolute path is a cached file, any
    // other text a picture from outside (see web).
    Q_INVOKABLE static QUrl artwork(const QString& image);
};

} // namespace Zandole
