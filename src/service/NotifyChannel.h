#pragma once

#include "platform/Text.h"

#include <QObject>
#include <QString>

namespace Zandole {

// The one notice model the banner binds to. Each assignment notifies, also with an
// unchanged value.
class NotifyElement : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString NotifyText READ notifyTextValue NOTIFY NotifyTextChanged)
    Q_PROPERTY(QString Glyph READ glyphValue NOTIFY GlyphChanged)

public:
    using QObject::QObject;

    // Absent until the first notice.
    const platform::OptionalText& NotifyText() const { return m_notifyText; }
    void setNotifyText(const QString& value);
    const platform::OptionalText& Glyph() const { return m_glyph; }
    void setGlyph(const QString& value);

signals:
    void PropertyChanged(const QString& name);
    void NotifyTextChanged();
    void GlyphChanged();

private:
    void OnPropertyChanged(const QString& name);
    QString notifyTextValue() const { return m_notifyText.value_or(QString()); }
    QString glyphValue() const { return m_glyph.value_or(QString()); }

    platform::OptionalText m_notifyText;
    platform::OptionalText m_glyph;
};

// The channel through which every part of the application tells the user about
// finished or failed work. The shell's SetNotify is this same entry; the service and
// playback code call it without knowing the views.
class NotifyChannel {
public:
    // The process-wide model (the banner's NotifyContext); lives on the UI thread.
    static NotifyElement& NotifyContext();

    // Sets the glyph, then the text. On the UI thread this happens at once; from any
    // other thread both assignments are handed to the UI thread, in that order.
    static void SetNotify(const QString& icon, const QString& text);
};

} // namespace Zandole
