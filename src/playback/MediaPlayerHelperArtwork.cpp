// Scrobbling, artwork, live tile and bitrate of MediaPlayerHelper.
//
// SEAM: placeholders only. The player calls these at the points where the Last.fm
// scrobble, the artist artwork with its tile and the bitrate estimate belong; the
// Last.fm work replaces this whole file with the real operations. Until then each one
// does nothing (or gives its neutral result).

#include "MediaPlayerHelper.h"

#include <QtConcurrent>

namespace Zandole::Helpers {

void MediaPlayerHelper::Scrobble() {}

ScrobbleStatus MediaPlayerHelper::TrackScrobble(const OptionalText&, const OptionalText&) {
    return ScrobbleStatus::Error;
}

void MediaPlayerHelper::GetImage(const OptionalText&, const OptionalText&) {}

QFuture<OptionalText> MediaPlayerHelper::GetSourceImage(const OptionalText&, const OptionalText&) {
    return QtFuture::makeReadyFuture(OptionalText());
}

void MediaPlayerHelper::TileUpdate(const QString&) {}

double MediaPlayerHelper::BitRateCalc(qint64, double) {
    return 0;
}

} // namespace Zandole::Helpers
