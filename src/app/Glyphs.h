#pragma once

#include <QHash>
#include <QObject>
#include <QQmlEngine>

namespace Zandole {

// The icon glyphs. Models and converters keep the code points of the icon font the
// application was designed with; the views draw each with the matching icon of the
// Material Icons font (by its ligature name). QML singleton "Glyphs".
class Glyphs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    using QObject::QObject;

    // The ligature name of the icon drawn for `glyph` (a one-character text); "help"
    // (and a warning) for a glyph that has no entry, "" for an empty text.
    Q_INVOKABLE QString icon(const QString& glyph) const;
    static QString fontFamily() { return QStringLiteral("Material Icons"); }

    // Every code point the application uses, with its icon.
    static const QHash<char16_t, QString>& table();
};

} // namespace Zandole
