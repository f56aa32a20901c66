// The value converters as one table, their ConvertBack, and the icon glyph table.

#include "app/ApplicationResources.h"
#include "app/Glyphs.h"
#include "app/ImageAddress.h"
#include "converters/ValueConverters.h"
#include "platform/BackgroundTransferStatus.h"
#include "service/AudioTracks.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QtTest>

using Zandole::ValueConvertersSingleton;

namespace {
// The visibility rows expect these numbers, and convert() compares them as text, so a converter's
// result has to read "0" or "1". A bool result would read "true" or "false" and fail the row.
constexpr int Visible = 0;
constexpr int Collapsed = 1;
// Rows hand a status over as a plain int, and the same number goes into the row names of the
// status loop.
int status(platform::BackgroundTransferStatus s) { return static_cast<int>(s); }
} // namespace

// Qt Test pairs a slot with the slot of the same name ending in _data: the _data slot fills a
// table, then the other runs once per row and fetches the columns by name. Slots without such a
// partner run once.
class ConvertersTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void convert_data();
    void convert();
    void downloadTitle();
    void convertBack_data();
    void convertBack();
    void everyGlyphHasAnIcon();
    void imageAddress_data();
    void imageAddress();
    void stateGlyphIcons_data();
    void stateGlyphIcons();

private:
    // One instance serves all conversions here. It is built with the test object, before
    // initTestCase() sets the default locale.
    ValueConvertersSingleton converters;
};

// Runs once before the other slots, so their results don't hang on the machine's own locale. The
// row for 47.5 percent expects a decimal comma, which an English locale would not give.
void ConvertersTest::initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian)); }

// Value and expectation are both QVariant columns, so a single table can hold numbers, flags,
// texts, colours and missing values. The first column is the name by which convert() picks the
// converter.
void ConvertersTest::convert_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("expected");
    using platform::BackgroundTransferStatus;
    const QVariant absent; // an absent text reaches the converters as no value
    // Unlike the variant above, this one is valid and holds a QString. The url and lastfm rows
    // need both, as the results differ: LastFmTrueConverter gives Visible for no value and
    // Collapsed for this text.
    const QVariant empty = QVariant::fromValue(QStringLiteral(""));

    QTest::newRow("time 0") << "DoubleToTimeConverter" << QVariant(0.0) << QVariant("00:00");
    // The fraction is cut off, not rounded: 59.9 stays at 59 seconds and does not become 01:00.
    QTest::newRow("time 59.9") << "DoubleToTimeConverter" << QVariant(59.9) << QVariant("00:59");
    QTest::newRow("time 60") << "DoubleToTimeConverter" << QVariant(60.0) << QVariant("01:00");
    QTest::newRow("time 3599") << "DoubleToTimeConverter" << QVariant(3599.0) << QVariant("59:59");
    // There is no hours field: 6000 / 60 = 100 minutes, so the minutes grow to three digits.
    QTest::newRow("time 6000") << "DoubleToTimeConverter" << QVariant(6000.0) << QVariant("100:00");
    // The flag hides: true gives Collapsed. DownloadViewConverter, further down, maps the same
    // flag the other way round.
    QTest::newRow("bool hides true") << "BoolToVisibilityConverter" << QVariant(true) << QVariant(Collapsed);
    QTest::newRow("bool hides false") << "BoolToVisibilityConverter" << QVariant(false) << QVariant(Visible);
    QTest::newRow("percent") << "PercentToDownloadProgressConverter" << QVariant(47.0) << QVariant("ЗАГРУЗКА... 47%");
    // The fraction is kept and written with the Russian comma, while the whole number in the row
    // above has no decimals.
    QTest::newRow("percent culture") << "PercentToDownloadProgressConverter" << QVariant(47.5)
                                     << QVariant("ЗАГРУЗКА... 47,5%");
    QTest::newRow("running visible") << "DownloadStatusToVisibilityConverter"
                                     << QVariant(status(BackgroundTransferStatus::Running)) << QVariant(Visible);
    // The expected value is looked up, not written out, so the row follows a change in the
    // application's resources.
    QTest::newRow("highlight true") << "BoolToToForegroundConverter" << QVariant(true)
                                    << Zandole::ApplicationResources::instance().lookup(
                                           "CheckBoxCheckBackgroundStrokeIndeterminatePointerOver");
    // The invalid variant means "no value", and convert() then requires the result to be invalid
    // too.
    QTest::newRow("highlight false") << "BoolToToForegroundConverter" << QVariant(false) << QVariant();
    QTest::newRow("count 99") << "ActiveDownloadsCountConverter" << QVariant(99) << QVariant("99");
    // 99 is the highest count written in full; from 100 on the text stays at "99+".
    QTest::newRow("count 100") << "ActiveDownloadsCountConverter" << QVariant(100) << QVariant("99+");
    QTest::newRow("count title 0") << "DownloadCountTitleConverter" << QVariant(0)
                                   << QVariant("В данный момент нет активных загрузок.");
    QTest::newRow("count title 3") << "DownloadCountTitleConverter" << QVariant(3)
                                   << QVariant("Всего активных загрузок (3)");
    // The glyph and the text below describe the same action: true gives 0xE108, drawn as "remove"
    // in stateGlyphIcons_data(), with "Удалить"; false gives 0xE109, drawn as "add", with
    // "Добавить".
    QTest::newRow("owner adds true") << "OwnerToAddsConverter" << QVariant(true) << QVariant(QString(QChar(0xE108)));
    QTest::newRow("owner adds false") << "OwnerToAddsConverter" << QVariant(false) << QVariant(QString(QChar(0xE109)));
    QTest::newRow("adds text true") << "OwnerToAddsTextConverter" << QVariant(true) << QVariant("Удалить");
    QTest::newRow("adds text false") << "OwnerToAddsTextConverter" << QVariant(false) << QVariant("Добавить");
    // Text and glyph offer the next action, not the state: a running download can be cancelled,
    // and each other status, covered by the loop below, offers to download.
    QTest::newRow("flyout running") << "DownloadFlyoutTextConverter"
                                    << QVariant(status(BackgroundTransferStatus::Running)) << QVariant("Отменить");
    QTest::newRow("status running") << "DownloadStatusConverter"
                                    << QVariant(status(BackgroundTransferStatus::Running))
                                    << QVariant(QString(QChar(0xE10A)));
    // Only the empty text gives gray. No value and a real address both give transparent, so a test
    // for "no address" that treats absent and empty alike would break one of these rows.
    QTest::newRow("url absent") << "UrlToBackgroundConverter" << absent << QVariant(QColor(Qt::transparent));
    QTest::newRow("url set") << "UrlToBackgroundConverter" << QVariant("http://x") << QVariant(QColor(Qt::transparent));
    QTest::newRow("url empty") << "UrlToBackgroundConverter" << empty << QVariant(QColor(Qt::gray));
    // The two lastfm converters mirror each other, and an absent value falls on the same side as a
    // real name: LastFmFalseConverter gives Collapsed for both.
    QTest::newRow("lastfm true absent") << "LastFmTrueConverter" << absent << QVariant(Visible);
    QTest::newRow("lastfm true empty") << "LastFmTrueConverter" << empty << QVariant(Collapsed);
    QTest::newRow("lastfm false absent") << "LastFmFalseConverter" << absent << QVariant(Collapsed);
    QTest::newRow("lastfm false empty") << "LastFmFalseConverter" << empty << QVariant(Visible);
    QTest::newRow("lastfm false name") << "LastFmFalseConverter" << QVariant("rj") << QVariant(Collapsed);
    // The inputs 0, 1 and 2 are scrobble results, not the visibility constants; success alone is
    // Visible.
    QTest::newRow("scrobbled success") << "LastFmScrobbleToVisibleConverter" << QVariant(0) << QVariant(Visible);
    QTest::newRow("scrobbled error") << "LastFmScrobbleToVisibleConverter" << QVariant(1) << QVariant(Collapsed);
    QTest::newRow("scrobbled no") << "LastFmScrobbleToVisibleConverter" << QVariant(2) << QVariant(Collapsed);
    // Zero stands for a rate not known yet and gives a waiting text instead of "0 кб/с".
    QTest::newRow("bitrate 0") << "BitRateToTextConverter" << QVariant(0.0) << QVariant("Ждите...");
    QTest::newRow("bitrate 320") << "BitRateToTextConverter" << QVariant(320.0) << QVariant("320 кб/с");
    QTest::newRow("count button 0") << "DownloadCountButtonConverter" << QVariant(0) << QVariant(Collapsed);
    QTest::newRow("count button 2") << "DownloadCountButtonConverter" << QVariant(2) << QVariant(Visible);
    QTest::newRow("view true") << "DownloadViewConverter" << QVariant(true) << QVariant(Visible);
    QTest::newRow("view false") << "DownloadViewConverter" << QVariant(false) << QVariant(Collapsed);

    // Every status other than Running gives the non-running output.
    for (auto other : {BackgroundTransferStatus::Idle, BackgroundTransferStatus::PausedByApplication,
                       BackgroundTransferStatus::Completed, BackgroundTransferStatus::Canceled,
                       BackgroundTransferStatus::Error}) {
        // The number keeps the row names apart, so a failure tells which status broke. newRow()
        // copies the name, so the temporary built from it may go at once.
        const QByteArray tag = QByteArray::number(status(other));
        QTest::newRow("visibility status " + tag) << "DownloadStatusToVisibilityConverter" << QVariant(status(other))
                                                  << QVariant(Collapsed);
        QTest::newRow("flyout status " + tag) << "DownloadFlyoutTextConverter" << QVariant(status(other))
                                              << QVariant("Загрузить");
        QTest::newRow("glyph status " + tag) << "DownloadStatusConverter" << QVariant(status(other))
                                             << QVariant(QString(QChar(0xE118)));
    }
}

// The expected value picks the comparison: a colour is compared as QColor, an invalid variant
// demands an invalid result, and the rest is compared as text. The text comparison ignores the
// type, so the int 0 equals "0".
void ConvertersTest::convert() {
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(QVariant, expected);
    const QVariant result = converters.convert(name, value);
    if (expected.typeId() == QMetaType::QColor)
        QCOMPARE(result.value<QColor>(), expected.value<QColor>());
    else if (!expected.isValid())
        QVERIFY(!result.isValid());
    else
        QCOMPARE(result.toString(), expected.toString());
}

// Kept out of the table because this converter takes a track object instead of a plain value.
void ConvertersTest::downloadTitle() {
    auto track = std::make_shared<SDK::Data::AudioTracks>();
    track->title = "Song";
    track->artist = "Band";
    // The variant is made to hold a QObject*, not the track's own type, and it doesn't own the
    // object; the shared pointer above keeps the track alive during the call.
    QCOMPARE(converters.convert("DownloadTitleConverter", QVariant::fromValue<QObject*>(track.get())).toString(),
             QStringLiteral("Song • Band"));
}

void ConvertersTest::convertBack_data() {
    QTest::addColumn<QString>("name");
    // True means ConvertBack returns its argument unchanged; false means it throws
    // NotImplementedError.
    QTest::addColumn<bool>("identity");
    for (const char* name : {"DoubleToTimeConverter", "BoolToVisibilityConverter", "PercentToDownloadProgressConverter",
                             "DownloadStatusToVisibilityConverter", "BoolToToForegroundConverter",
                             "ActiveDownloadsCountConverter", "DownloadCountTitleConverter", "DownloadTitleConverter",
                             "OwnerToAddsConverter", "OwnerToAddsTextConverter", "DownloadFlyoutTextConverter",
                             "DownloadStatusConverter"})
        QTest::newRow(name) << name << true;
    for (const char* name : {"UrlToBackgroundConverter", "LastFmTrueConverter", "LastFmFalseConverter",
                             "LastFmScrobbleToVisibleConverter", "BitRateToTextConverter",
                             "DownloadCountButtonConverter", "DownloadViewConverter"})
        QTest::newRow(name) << name << false;
}

void ConvertersTest::convertBack() {
    QFETCH(QString, name);
    QFETCH(bool, identity);
    // The 12 identity names and 7 throwing ones make 19. A converter added to names() fails here
    // until the number is raised, a reminder to give it a row and a BACK entry as well.
    QCOMPARE(ValueConvertersSingleton::names().size(), 19);
    QVERIFY(ValueConvertersSingleton::names().contains(name));
    // A bare object serves as the value because its address can't be mistaken for a converted
    // result.
    QObject given;
    const QVariant value = QVariant::fromValue(&given);
    // The call is wrapped in a lambda so that it runs inside the checks below, where an exception
    // can be caught. A name without a BACK entry yields an invalid variant, which fails either
    // way: it holds no pointer to the given object, and nothing is thrown.
    auto back = [&]() -> QVariant {
// ConvertBack is called on the type itself, so the row's name must be turned into a type.
// BACK(Zandole, X) becomes: if the name is "X", return Zandole::X::ConvertBack(value). Each use is
// a whole statement, hence no semicolons in the list.
#define BACK(ns, type)                                                                                       \
    if (name == QLatin1String(#type))                                                                        \
        return ns::type::ConvertBack(value);
        BACK(Zandole, DoubleToTimeConverter) BACK(Zandole, BoolToVisibilityConverter)
        BACK(Zandole, PercentToDownloadProgressConverter) BACK(Zandole, DownloadStatusToVisibilityConverter)
        BACK(Zandole, BoolToToForegroundConverter) BACK(Zandole, ActiveDownloadsCountConverter)
        BACK(Zandole, DownloadCountTitleConverter) BACK(Zandole, DownloadTitleConverter)
        BACK(Converters, OwnerToAddsConverter) BACK(Converters, OwnerToAddsTextConverter)
        BACK(Converters, DownloadFlyoutTextConverter) BACK(Converters, DownloadStatusConverter)
        BACK(Converters, UrlToBackgroundConverter) BACK(Converters, LastFmTrueConverter)
        BACK(Converters, LastFmFalseConverter) BACK(Converters, LastFmScrobbleToVisibleConverter)
        BACK(Converters, BitRateToTextConverter) BACK(Converters, DownloadCountButtonConverter)
        BACK(Converters, DownloadViewConverter)
#undef BACK
        return {};
    };
    if (identity) {
        QCOMPARE(back().value<QObject*>(), &given); // the very object given
    } else {
        // Passes only for this exception type; a normal return or another exception fails the row.
        QVERIFY_THROWS_EXCEPTION(Converters::NotImplementedError, back());
    }
}

void ConvertersTest::everyGlyphHasAnIcon() {
    // Every code point the application uses, and that its icon is a real ligature of the
    // icon font (one glyph wide, not the letters of its name).
    const QList<char16_t> used{0xE0E7, 0xE102, 0xE103, 0xE108, 0xE109, 0xE10A, 0xE10B, 0xE118, 0xE125,
                               0xE13D, 0xE142, 0xE189, 0xE19F, 0xE1CE, 0xE25B, 0xE783, 0xE896, 0xEA39};
    QFont font(Zandole::Glyphs::fontFamily());
    font.setPixelSize(24);
    // Must come before the widths are trusted: for a missing family Qt silently substitutes
    // another font, and the measurements would describe that one.
    QVERIFY2(QFontDatabase::families().contains(Zandole::Glyphs::fontFamily()), "icon font not installed");
    QFontMetricsF metrics(font);
    Zandole::Glyphs glyphs;
    for (char16_t code : used) {
        const QString name = glyphs.icon(QString(QChar(code)));
        // Checked before the width, so a code without an entry is reported by its hexadecimal
        // value.
        QVERIFY2(Zandole::Glyphs::table().contains(code), qPrintable(QString::number(code, 16)));
        // At 24 pixels a ligature icon is one 24-pixel square, and the extra half pixel allows for
        // rounding. A name the font doesn't know is laid out letter by letter and comes out wider.
        QVERIFY2(metrics.horizontalAdvance(name) <= 24.5, qPrintable(name));
    }
    // These names are measured directly, without a glyph code leading to them.
    for (const char* extra : {"menu", "search", "settings", "arrow_back", "close", "skip_next", "skip_previous",
                              "shuffle", "repeat_one", "volume_up", "queue_music", "check_box", "delete"})
        QVERIFY2(metrics.horizontalAdvance(QString::fromLatin1(extra)) <= 24.5, extra);
}

// Pictures load from the web only; the artwork's cached file is a file, by its name.
void ConvertersTest::imageAddress_data() {
    // The flag chooses the function under test. An expected QUrl() means that the text is refused
    // and no address comes back.
    QTest::addColumn<bool>("artwork"); // ImageAddress.artwork, else ImageAddress.web
    QTest::addColumn<QString>("text");
    QTest::addColumn<QUrl>("expected");

    QTest::newRow("https") << false << "https://cdn.example/p.jpg" << QUrl("https://cdn.example/p.jpg");
    // QUrl stores the scheme in small letters, so the result equals the address written that way.
    QTest::newRow("http, scheme in capitals") << false << "HTTP://cdn.example/p.jpg" << QUrl("http://cdn.example/p.jpg");
    QTest::newRow("a local file") << false << "file:///etc/passwd" << QUrl();
    QTest::newRow("a path") << false << "/etc/passwd" << QUrl();
    QTest::newRow("resources") << false << "qrc:/qt/qml/Zandole/app/Main.qml" << QUrl();
    QTest::newRow("data") << false << "data:image/png;base64,AAAA" << QUrl();
    // The scheme alone is not enough: three slashes leave the host empty, and the address is
    // refused.
    QTest::newRow("no host") << false << "http:///p.jpg" << QUrl();
    QTest::newRow("empty") << false << "" << QUrl();
    // Parsed as an address, this text would end at '#', leaving the path "/cache/AC" and a
    // fragment. It has to be taken as a file name.
    QTest::newRow("artwork file") << true << "/cache/AC#DC.jpg" << QUrl::fromLocalFile("/cache/AC#DC.jpg");
    // "%2F" must stay three characters of the name. Decoded, the path would become
    // "/cache/a/../b.jpg", which is a different file.
    QTest::newRow("artwork file, escaped slash") << true << "/cache/a%2F..%2Fb.jpg"
                                                 << QUrl::fromLocalFile("/cache/a%2F..%2Fb.jpg");
    QTest::newRow("artwork address") << true << "https://cdn.example/a.png" << QUrl("https://cdn.example/a.png");
    // Artwork accepts a plain path or a web address, but not a path already written as a file
    // address.
    QTest::newRow("artwork file address") << true << "file:///cache/a.png" << QUrl();
    QTest::newRow("no artwork") << true << "" << QUrl();
}

void ConvertersTest::imageAddress() {
    QFETCH(bool, artwork);
    QFETCH(QString, text);
    QFETCH(QUrl, expected);
    const QUrl address = artwork ? Zandole::ImageAddress::artwork(text) : Zandole::ImageAddress::web(text);
    QCOMPARE(address, expected);
    // For local files the path read back must equal the input character for character, which shows
    // that '#' and '%' survived. Web and refused addresses have no local path to compare.
    if (artwork && expected.isLocalFile())
        QCOMPARE(address.toLocalFile(), text);
}

// The glyphs that tell a state apart draw the icon of that state, not just some icon.
void ConvertersTest::stateGlyphIcons_data() {
    QTest::addColumn<QString>("glyph");
    QTest::addColumn<QString>("icon");
    QTest::newRow("not playing") << QString(QChar(0xE102)) << "play_arrow";
    // Row names give the state, while the icon shows what a press would do: a playing track shows
    // "pause".
    QTest::newRow("playing") << QString(QChar(0xE103)) << "pause";
    QTest::newRow("own track") << QString(QChar(0xE0E7)) << "person";
    QTest::newRow("can be added") << QString(QChar(0xE109)) << "add";
    QTest::newRow("added") << QString(QChar(0xE10B)) << "check";
    QTest::newRow("in the own list") << QString(QChar(0xE108)) << "remove";
    QTest::newRow("can be downloaded") << QString(QChar(0xE118)) << "file_download";
    // Same code as DownloadStatusConverter gives for Running in convert_data(); 0xE118 above is
    // its result for the other statuses.
    QTest::newRow("downloading") << QString(QChar(0xE10A)) << "close";
    QTest::newRow("success notice") << QString(QChar(0xE783)) << "info";
    QTest::newRow("error notice") << QString(QChar(0xEA39)) << "error";
    QTest::newRow("list file notice") << QString(QChar(0xE25B)) << "warning";
}

void ConvertersTest::stateGlyphIcons() {
    QFETCH(QString, glyph);
    QFETCH(QString, icon);
    QCOMPARE(Zandole::Glyphs().icon(glyph), icon);
}

// Creates the GUI application object that the font calls in everyGlyphHasAnIcon() need. The
// include after it brings in the generated meta-object code, required because the Q_OBJECT class
// is declared in a source file.
QTEST_MAIN(ConvertersTest)
#include "tst_converters.moc"
