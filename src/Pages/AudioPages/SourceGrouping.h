#pragma once

#include "service/AudioTracks.h"

#include <QString>

namespace Zandole {

// The ways a track list page can show its list: as it is, grouped by the first
// character of the title, or grouped by artist (the entries of the page's source combo
// box, in this order).
enum class SourceGrouping { Plain = 0, FirstCharacter = 1, Artist = 2 };

// Grouping keys and group orders.
struct SourceGroups {
    // The first UTF-16 code unit of the title; every unit up to '@' (digits, spaces,
    // punctuation) becomes '#'. A title without a character joins the '#' group.
    static QString firstCharacterKey(const SDK::Data::AudioTracks& track);
    // The artist text as it is (letter case counts).
    static QString artistKey(const SDK::Data::AudioTracks& track);

    // The records of `tracks` group after group, inside a group in their order in
    // `tracks`: first-character groups ascending by code value; artist groups in the
    // current locale's order, groups that compare equal in the order their artists
    // first occur.
    static SDK::Data::AudioTrackList byFirstCharacter(const SDK::Data::AudioTrackList& tracks);
    static SDK::Data::AudioTrackList byArtist(const SDK::Data::AudioTrackList& tracks);
};

} // namespace Zandole
