// Scrobbling, artwork, live tile and bitrate of MediaPlayerHelper.

#include "ArtworkLookup.h"
#include "LiveTile.h"
#include "MediaPlayerHelper.h"
#include "ShellSeams.h"
#include "platform/ApplicationData.h"
#include "platform/BackgroundDownloader.h"
#include "platform/BlockingIoPool.h"
#include "service/Constants.h"
#include "service/LastFM_Auth.h"
#include "service/LastFmAcc.h"

#include <QDateTime>
#include <QtConcurrent>
#include <cmath>

namespace Zandole::Helpers {
namespace {

using Zandole::Strings::PlayerKeys;

// Rounds to the nearest whole number, a half to the even neighbour, whatever the
// floating-point environment's rounding mode.
double roundHalfToEven(double value) {
    // Infinity and NaN come back unchanged. BitRateCalc can produce both: a zero duration gives
    // infinity, or NaN when the length is below 128 bytes as well.
    if (!std::isfinite(value))
        return value;
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    // Only an exact half gets here: 2.5 has the even floor 2 and gives 2, while 3.5 has the odd
    // floor 3 and gives 4.
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

} // namespace

// Looks up the current item inside the task rather than before it, so the track that counts is the
// one current when the task runs. With no current item the scrobble status keeps its old value.
void MediaPlayerHelper::Scrobble() {
    ShellSeams::RunAsync([] {
        const platform::MediaPlaybackItemPtr item = playbackList()->CurrentItem();
        if (!item)
            return;
        const platform::ValueSet& properties = item->Source()->CustomProperties();
        track().setScrobbled(TrackScrobble(properties.Text(PlayerKeys::TitleKey),
                                           properties.Text(PlayerKeys::ArtistKey)));
    });
}

// Absent texts are sent as empty strings, and the session key is read anew on each call. The time
// sent is the moment of this call in UTC, not the start of the track. A refusal becomes Error; an
// exception passes on to the caller.
ScrobbleStatus MediaPlayerHelper::TrackScrobble(const OptionalText& title,
                                                const OptionalText& artist) {
    const QString sessionKey = SDK::LastFmAcc().key();
    const bool accepted =
        SDK::LastFM_Auth::Scrobble(title.value_or(QString()), artist.value_or(QString()),
                                   sessionKey, QDateTime::currentDateTimeUtc());
    return accepted ? ScrobbleStatus::Success : ScrobbleStatus::Error;
}

// Hands ArtworkLookup the steps it needs as callbacks. They capture nothing and reach the player's
// state through statics, so they stay valid after this method has returned.
void MediaPlayerHelper::GetImage(const OptionalText& title, const OptionalText& artist) {
    ArtworkLookup::Steps steps;
    steps.sourceImage = [](const QString& forTitle, const QString& forArtist) {
        return GetSourceImage(forTitle, forArtist);
    };
    steps.lastDownloadAddress = []() -> OptionalText {
        if (!imageDownload)
            return std::nullopt;
        return imageDownload->RequestedAddress();
    };
    steps.download = [](const QString& address, const QString& path) -> QFuture<bool> {
        try {
            // The member is assigned only once CreateDownload has returned, so after an exception
            // it still holds the previous download, and lastDownloadAddress goes on reporting that
            // one.
            imageDownload = platform::BackgroundDownloader().CreateDownload(
                address, std::make_shared<platform::StorageFile>(path),
                platform::TransferLifetime::Transient);
        } catch (const std::exception&) {
            // Not a web address: the image is shown without the cache.
            return QtFuture::makeReadyFuture(false);
        }
        return ArtworkLookup::StartDownload(imageDownload);
    };
    steps.setImage = [](const OptionalText& image) { track().setImage(image); };
    steps.tileUpdate = [](const QString& image) { TileUpdate(image); };
    ArtworkLookup::Run(title.value_or(QString()), artist.value_or(QString()),
                       platform::ApplicationData::Current().LocalFolder(), std::move(steps),
                       &track());
}

// Looks up by artist alone; the title is ignored. The name is copied into the task because the
// blocking request runs on a pool thread, where the caller's reference may no longer be valid.
QFuture<OptionalText> MediaPlayerHelper::GetSourceImage(const OptionalText&,
                                                        const OptionalText& artist) {
    const QString name = artist.value_or(QString());
    return QtConcurrent::run(platform::BlockingIoPool::Instance(),
                             [name] { return SDK::LastFM_Auth::ArtistImageUrl(name); });
}

// Takes title and artist from the now-playing state at the time of the call, not from the values
// the artwork lookup began with.
void MediaPlayerHelper::TileUpdate(const QString& s) {
    const NowAudio& now = track();
    LiveTile::Show(s, now.Title().value_or(QString()), now.Artist().value_or(QString()));
}

double MediaPlayerHelper::BitRateCalc(qint64 length, double duration) {
    // Bytes to kibibits, truncated; then kb/s in steps of 16.
    const qint64 kibibits = length / 128;
    // Dividing by 16 here and multiplying back after rounding gives the steps. For 8,000,000 bytes
    // over 200 seconds: 62,500 kibibits, 312.5 per second, 19.53 sixteenths, rounded to 20, so
    // 320.
    const double sixteenths = static_cast<double>(kibibits) / duration * 0.0625;
    return roundHalfToEven(sixteenths) * 16.0;
}

} // namespace Zandole::Helpers
