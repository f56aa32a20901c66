#include "Glyphs.h"

#include <QLoggingCategory>

namespace Zandole {
namespace {
Q_LOGGING_CATEGORY(lcGlyphs, "zandole.ui.glyphs")
}

const QHash<char16_t, QString>& Glyphs::table() {
    static const QHash<char16_t, QString> icons{
        {0xE0E7, QStringLiteral("person")},           // own track (add button)
        {0xE102, QStringLiteral("play_arrow")},       // play
        {0xE103, QStringLiteral("pause")},            // pause
        {0xE108, QStringLiteral("remove")},           // remove from own list
        {0xE109, QStringLiteral("add")},              // add to own list
        {0xE10A, QStringLiteral("close")},            // cancel a download
        {0xE10B, QStringLiteral("check")},            // added
        {0xE118, QStringLiteral("file_download")},    // download
        {0xE125, QStringLiteral("group")},            // groups
        {0xE13D, QStringLiteral("people")},           // friends
        {0xE142, QStringLiteral("headset")},          // now playing
        {0xE189, QStringLiteral("library_music")},    // songs
        {0xE19F, QStringLiteral("whatshot")},         // popular
        {0xE1CE, QStringLiteral("star")},             // recommended
        {0xE25B, QStringLiteral("warning")},          // list file failure
        {0xE783, QStringLiteral("info")},             // information notice
        {0xE896, QStringLiteral("save_alt")},         // saved tracks
        {0xEA39, QStringLiteral("error")},            // error notice
    };
    return icons;
}

QString Glyphs::icon(const QString& glyph) const {
    if (glyph.isEmpty())
        return {};
    const auto found = table().constFind(glyph.at(0).unicode());
    if (found != table().constEnd())
        return *found;
    qCWarning(lcGlyphs) << "no icon for glyph" << Qt::hex << glyph.at(0).unicode();
    return QStringLiteral("help");
}

} // namespace Zandole
