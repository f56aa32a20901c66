#pragma once

#include <QString>
#include <cstdint>

namespace Zandole {

// Where a user's, friend's or group's track list comes from.
enum class audioSource : std::int32_t { audio = 0, marks = 1, wall = 2, news = 3 };

} // namespace Zandole

namespace Zandole::Strings {

struct Constants {
    static inline const QString emptyViewString =
        QStringLiteral("Нет аудизаписей для отображения.");
    static inline const QString errorViewString = QStringLiteral("Упс... Что-то пошло не так!");
    // Glyphs of the icon font.
    static inline const QString infoIcon = QString(QChar(0xE783));
    static inline const QString errorIcon = QString(QChar(0xEA39));
    static inline const QString songsIcon = QString(QChar(0xE189));
};

// Names of the custom properties under which each playlist item carries its track.
struct PlayerKeys {
    static inline const QString TrackIdKey = QStringLiteral("trackid");
    static inline const QString TitleKey = QStringLiteral("title");
    static inline const QString ArtistKey = QStringLiteral("artist");
    static inline const QString OwnerKey = QStringLiteral("owner");
    static inline const QString UrlKey = QStringLiteral("url");
    static inline const QString DurKey = QStringLiteral("duration");
    static inline const QString LocalKey = QStringLiteral("local");
    static inline const QString Length = QStringLiteral("length");
};

} // namespace Zandole::Strings
