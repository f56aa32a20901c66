/*
 * Turns model values into what the views show: texts, glyphs, brushes and visibilities as ints.
 * Each Convert is a stateless function, called directly or by class name through the table that
 * ValueConvertersSingleton::convert() consults; visible() goes through convert() too and reduces
 * the result to a bool. Some converters treat an absent text differently from an empty one, so
 * convert() settles which of the two a null string means before the converter runs.
 */
#include "ValueConverters.h"

#include "app/ApplicationResources.h"
#include "platform/BackgroundTransferStatus.h"
#include "platform/Visibility.h"
#include "service/AudioTracks.h"

#include <QColor>
#include <QLocale>
#include <QLoggingCategory>
#include <cmath>
#include <functional>

namespace {

QVariant visibility(bool visible) {
    return static_cast<int>(visible ? platform::Visibility::Visible : platform::Visibility::Collapsed);
}

QString twoDigits(int n) {
    // Widened before abs, since the absolute value of the smallest int does not fit an int. The
    // sign goes in front of the padding: 7 gives "07", -5 gives "-05", and 123 stays "123".
    const QString digits = QString::number(std::abs(static_cast<qint64>(n))).rightJustified(2, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

bool isRunning(const QVariant& status) {
    // A value that does not convert to a number reads as 0, which is Idle and so not running.
    return status.toInt() == static_cast<int>(platform::BackgroundTransferStatus::Running);
}

// The default text form of any value: numbers in the current culture, texts as they are.
QString defaultText(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Zandole::defaultNumberText(value.toDouble());
    default:
        return value.toString();
    }
}

// An absent text (no value, or a null QString) is not the empty text.
bool isEmptyText(const QVariant& value) {
    if (value.typeId() != QMetaType::QString)
        return false;
    const QString text = value.toString();
    return !text.isNull() && text.isEmpty();
}

} // namespace

namespace Zandole {

QString timeText(double seconds) {
    // Both parts are cut toward zero and minutes never roll over into hours: 125.7 gives "02:05"
    // and 3725 gives "62:05". fmod keeps the sign, so -65 gives "-01:-05".
    const int minutes = static_cast<int>(seconds / 60);
    const int rest = static_cast<int>(std::fmod(seconds, 60));
    return twoDigits(minutes) + QLatin1Char(':') + twoDigits(rest);
}

QString defaultNumberText(double value) {
    QLocale locale;
    // Without this option a locale may group thousands; with a decimal comma, 1234.5 becomes
    // "1234,5".
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', QLocale::FloatingPointShortest);
}

QVariant DoubleToTimeConverter::Convert(const QVariant& value) { return timeText(value.toDouble()); }

// Inverted: true collapses the item, false shows it. DownloadViewConverter is the direct form.
QVariant BoolToVisibilityConverter::Convert(const QVariant& value) { return visibility(!value.toBool()); }

QVariant PercentToDownloadProgressConverter::Convert(const QVariant& value) {
    return QStringLiteral("ЗАГРУЗКА... %1%").arg(defaultText(value));
}

QVariant DownloadStatusToVisibilityConverter::Convert(const QVariant& value) { return visibility(isRunning(value)); }

QVariant BoolToToForegroundConverter::Convert(const QVariant& value) {
    if (!value.toBool())
        return {};
    return ApplicationResources::instance().lookup(QStringLiteral("CheckBoxCheckBackgroundStrokeIndeterminatePointerOver"));
}

QVariant ActiveDownloadsCountConverter::Convert(const QVariant& value) {
    const int n = value.toInt();
    return n >= 100 ? QStringLiteral("99+") : QString::number(n);
}

QVariant DownloadCountTitleConverter::Convert(const QVariant& value) {
    const int n = value.toInt();
    if (n == 0)
        return QStringLiteral("В данный момент нет активных загрузок.");
    return QStringLiteral("Всего активных загрузок (%1)").arg(n);
}

QVariant DownloadTitleConverter::Convert(const QVariant& value) {
    // A value that holds no QObject, or an object of another type, ends as null here and gives an
    // invalid result.
    const auto* track = qobject_cast<const SDK::Data::AudioTracks*>(value.value<QObject*>());
    if (!track)
        return {};
    // Both texts go in with one arg() call, so a "%2" inside a title is not taken for a
    // placeholder. A missing title or artist leaves its side of the bullet empty.
    return QStringLiteral("%1 • %2").arg(track->title.value_or(QString()), track->artist.value_or(QString()));
}

} // namespace Zandole

namespace Converters {

QVariant OwnerToAddsConverter::Convert(const QVariant& value) {
    return QString(QChar(value.toBool() ? 0xE108 : 0xE109));
}

QVariant OwnerToAddsTextConverter::Convert(const QVariant& value) {
    return value.toBool() ? QStringLiteral("Удалить") : QStringLiteral("Добавить");
}

QVariant DownloadFlyoutTextConverter::Convert(const QVariant& value) {
    return isRunning(value) ? QStringLiteral("Отменить") : QStringLiteral("Загрузить");
}

QVariant DownloadStatusConverter::Convert(const QVariant& value) {
    return QString(QChar(isRunning(value) ? 0xE10A : 0xE118));
}

QVariant UrlToBackgroundConverter::Convert(const QVariant& value) {
    // Only a present but empty text is gray; an absent one gives transparent, like a filled one.
    return QColor(isEmptyText(value) ? Qt::gray : Qt::transparent);
}

// Exact opposite of LastFmFalseConverter, so for one value just one of the two says visible. An
// absent value counts as not empty and is visible here.
QVariant LastFmTrueConverter::Convert(const QVariant& value) { return visibility(!isEmptyText(value)); }

QVariant LastFmFalseConverter::Convert(const QVariant& value) { return visibility(isEmptyText(value)); }

QVariant LastFmScrobbleToVisibleConverter::Convert(const QVariant& value) { return visibility(value.toInt() == 0); }

QVariant BitRateToTextConverter::Convert(const QVariant& value) {
    const double b = value.toDouble();
    // Text that is not a number also converts to 0 and shows the waiting text.
    if (b == 0)
        return QStringLiteral("Ждите...");
    return QStringLiteral("%1 кб/с").arg(Zandole::defaultNumberText(b));
}

QVariant DownloadCountButtonConverter::Convert(const QVariant& value) { return visibility(value.toInt() != 0); }

QVariant DownloadViewConverter::Convert(const QVariant& value) { return visibility(value.toBool()); }

} // namespace Converters

namespace Zandole {
namespace {

using ConvertFunction = QVariant (*)(const QVariant&);

const QHash<QString, ConvertFunction>& table() {
    // Built on the first call and kept for the process. Keys carry no namespace, so a class name
    // must be unique across Zandole and Converters, and a converter missing from this list cannot
    // be reached by name.
    static const QHash<QString, ConvertFunction> converters{
        {QStringLiteral("DoubleToTimeConverter"), &DoubleToTimeConverter::Convert},
        {QStringLiteral("BoolToVisibilityConverter"), &BoolToVisibilityConverter::Convert},
        {QStringLiteral("PercentToDownloadProgressConverter"), &PercentToDownloadProgressConverter::Convert},
        {QStringLiteral("DownloadStatusToVisibilityConverter"), &DownloadStatusToVisibilityConverter::Convert},
        {QStringLiteral("BoolToToForegroundConverter"), &BoolToToForegroundConverter::Convert},
        {QStringLiteral("ActiveDownloadsCountConverter"), &ActiveDownloadsCountConverter::Convert},
        {QStringLiteral("DownloadCountTitleConverter"), &DownloadCountTitleConverter::Convert},
        {QStringLiteral("DownloadTitleConverter"), &DownloadTitleConverter::Convert},
        {QStringLiteral("OwnerToAddsConverter"), &::Converters::OwnerToAddsConverter::Convert},
        {QStringLiteral("OwnerToAddsTextConverter"), &::Converters::OwnerToAddsTextConverter::Convert},
        {QStringLiteral("DownloadFlyoutTextConverter"), &::Converters::DownloadFlyoutTextConverter::Convert},
        {QStringLiteral("DownloadStatusConverter"), &::Converters::DownloadStatusConverter::Convert},
        {QStringLiteral("UrlToBackgroundConverter"), &::Converters::UrlToBackgroundConverter::Convert},
        {QStringLiteral("LastFmTrueConverter"), &::Converters::LastFmTrueConverter::Convert},
        {QStringLiteral("LastFmFalseConverter"), &::Converters::LastFmFalseConverter::Convert},
        {QStringLiteral("LastFmScrobbleToVisibleConverter"), &::Converters::LastFmScrobbleToVisibleConverter::Convert},
        {QStringLiteral("BitRateToTextConverter"), &::Converters::BitRateToTextConverter::Convert},
        {QStringLiteral("DownloadCountButtonConverter"), &::Converters::DownloadCountButtonConverter::Convert},
        {QStringLiteral("DownloadViewConverter"), &::Converters::DownloadViewConverter::Convert},
    };
    return converters;
}

Q_LOGGING_CATEGORY(lcConverters, "zandole.ui.converters")

} // namespace

// A null string is passed on as a non-null empty one, because isEmptyText() says false for null:
// without this, UrlToBackgroundConverter would answer transparent, not gray, for an empty text.
QVariant ValueConvertersSingleton::convert(const QString& name, const QVariant& value) const {
    const ConvertFunction function = table().value(name);
    if (!function) {
        qCWarning(lcConverters) << "no converter named" << name;
        return {};
    }
    // A text from a view is never absent (absent is undefined there); an empty JS
    // string may arrive as a null QString.
    if (value.typeId() == QMetaType::QString && value.toString().isNull())
        return function(QVariant(QStringLiteral("")));
    return function(value);
}

bool ValueConvertersSingleton::visible(const QString& name, const QVariant& value) const {
    // Meant for converters that return a visibility: toInt() gives 0, the value of Visible, for
    // whatever does not convert to a number.
    return convert(name, value).toInt() == static_cast<int>(platform::Visibility::Visible);
}

QStringList ValueConvertersSingleton::names() { return table().keys(); }

} // namespace Zandole
