#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariant>
#include <stdexcept>

// The value converters of the views. Each is a stateless class with Convert and
// ConvertBack over QVariant; visibilities are platform::Visibility values (as int:
// Visible 0, Collapsed 1), brushes QColor values (null: no brush). The views call them
// through the QML singleton "ValueConverters".

namespace Converters {

// Raised by the ConvertBack of the one-way converters.
class NotImplementedError : public std::logic_error {
public:
    NotImplementedError() : std::logic_error("The method or operation is not implemented.") {}
};

} // namespace Converters

#define ZANDOLE_IDENTITY_CONVERTER(Name)                                                  \
    class Name {                                                                          \
    public:                                                                               \
        static QVariant Convert(const QVariant& value);                                   \
        static QVariant ConvertBack(const QVariant& value) { return value; }              \
    };
#define ZANDOLE_ONE_WAY_CONVERTER(Name)                                                   \
    class Name {                                                                          \
    public:                                                                               \
        static QVariant Convert(const QVariant& value);                                   \
        [[noreturn]] static QVariant ConvertBack(const QVariant&) { throw NotImplementedError(); } \
    };

namespace Zandole {
ZANDOLE_IDENTITY_CONVERTER(DoubleToTimeConverter)
ZANDOLE_IDENTITY_CONVERTER(BoolToVisibilityConverter)
ZANDOLE_IDENTITY_CONVERTER(PercentToDownloadProgressConverter)
ZANDOLE_IDENTITY_CONVERTER(DownloadStatusToVisibilityConverter)
ZANDOLE_IDENTITY_CONVERTER(BoolToToForegroundConverter)
ZANDOLE_IDENTITY_CONVERTER(ActiveDownloadsCountConverter)
ZANDOLE_IDENTITY_CONVERTER(DownloadCountTitleConverter)
ZANDOLE_IDENTITY_CONVERTER(DownloadTitleConverter)

// The position text of the timelines: "{0:00}:{1:00}" of whole minutes and seconds.
QString timeText(double seconds);
// A number in the current culture's default text form (shortest round trip).
QString defaultNumberText(double value);
} // namespace Zandole

namespace Converters {
ZANDOLE_IDENTITY_CONVERTER(OwnerToAddsConverter)
ZANDOLE_IDENTITY_CONVERTER(OwnerToAddsTextConverter)
ZANDOLE_IDENTITY_CONVERTER(DownloadFlyoutTextConverter)
ZANDOLE_IDENTITY_CONVERTER(DownloadStatusConverter)
ZANDOLE_ONE_WAY_CONVERTER(UrlToBackgroundConverter)
ZANDOLE_ONE_WAY_CONVERTER(LastFmTrueConverter)
ZANDOLE_ONE_WAY_CONVERTER(LastFmFalseConverter)
ZANDOLE_ONE_WAY_CONVERTER(LastFmScrobbleToVisibleConverter)
ZANDOLE_ONE_WAY_CONVERTER(BitRateToTextConverter)
ZANDOLE_ONE_WAY_CONVERTER(DownloadCountButtonConverter)
ZANDOLE_ONE_WAY_CONVERTER(DownloadViewConverter)
} // namespace Converters

#undef ZANDOLE_IDENTITY_CONVERTER
#undef ZANDOLE_ONE_WAY_CONVERTER

namespace Zandole {

// The converters for the views, by class name: convert("DoubleToTimeConverter", v).
// `visible` turns a visibility result into a bool for an item's visible property.
class ValueConvertersSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ValueConverters)
    QML_SINGLETON

public:
    using QObject::QObject;
    // An unknown name gives an invalid value and a warning.
    Q_INVOKABLE QVariant convert(const QString& name, const QVariant& value) const;
    Q_INVOKABLE bool visible(const QString& name, const QVariant& value) const;
    // The names of every converter.
    static QStringList names();
};

} // namespace Zandole
