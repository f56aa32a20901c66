/*
 * Handles the buttons of the player view by acting on the shared player, its playlist and the
 * now-playing state. Most handlers first ask whether the player is closed and then do nothing,
 * which also avoids creating the player just for a click. Adding and downloading take their data
 * from the custom properties of the current playlist item, not from the displayed texts.
 */
#include "PlayerViewModel.h"

#include "DownloadTrackHelper.h"
#include "MediaPlayerHelper.h"

#include "service/Constants.h"
#include "service/GetXmlDataHelper.h"
#include "service/NotifyChannel.h"
#include "service/UserData.h"
#include <QVariant>

namespace ViewModels {

using platform::MediaPlayerState;
using platform::OptionalText;
using Zandole::Helpers::MediaPlayerHelper;
using Zandole::Strings::Constants;
using Zandole::Strings::PlayerKeys;

namespace {

// Serves as the glyph shown after a successful add and as the mark AddButton_Click checks to see
// that the track was already added.
const QString addedIcon = QString(QChar(0xE10B));

bool playerClosed() {
    return MediaPlayerHelper::CurrentState() == MediaPlayerState::Closed;
}

// The playlist item that is playing, or none while the player is closed.
platform::MediaPlaybackItemPtr currentItem() {
    if (playerClosed())
        return nullptr;
    return MediaPlayerHelper::playbackList()->CurrentItem();
}

// A null sender, or one without a "checked" property, counts as unchecked.
bool isChecked(QObject* toggle) {
    return toggle && toggle->property("checked").toBool();
}

} // namespace

PlayerViewModel::PlayerViewModel(QObject* parent)
    : QObject(parent)
    , track(&MediaPlayerHelper::track()) {}

void PlayerViewModel::previosButton_Click(QObject*, QObject*) {
    if (playerClosed())
        return;
    MediaPlayerHelper::playbackList()->MovePrevious();
}

void PlayerViewModel::nextButton_Click(QObject*, QObject*) {
    if (playerClosed())
        return;
    MediaPlayerHelper::playbackList()->MoveNext();
}

// Acts only on Playing and Paused. Any other state, Closed included, leaves the player as it is,
// so this button can't start playback without a source.
void PlayerViewModel::playButton_Click(QObject*, QObject*) {
    platform::MediaPlayer& player = MediaPlayerHelper::player();
    switch (player.CurrentState()) {
    case MediaPlayerState::Playing:
        player.Pause();
        break;
    case MediaPlayerState::Paused:
        player.Play();
        break;
    default:
        break;
    }
}

void PlayerViewModel::ShuffleButton_Click(QObject* sender, QObject*) {
    if (playerClosed())
        return;
    const bool checked = isChecked(sender);
    // The playlist does the shuffling, while the now-playing state keeps the flag for the views;
    // both are set so that they agree.
    MediaPlayerHelper::playbackList()->setShuffleEnabled(checked);
    MediaPlayerHelper::track().setShuffle(checked);
}

void PlayerViewModel::RepeatButton_Click(QObject* sender, QObject*) {
    if (playerClosed())
        return;
    // Only the flag changes here. The playlist isn't told, because repeating one track is the work
    // of the helper's timer.
    MediaPlayerHelper::track().setRepeat(isChecked(sender));
}

void PlayerViewModel::AddButton_Click(QObject*, QObject*) {
    const platform::MediaPlaybackItemPtr item = currentItem();
    if (!item)
        return;
    const platform::ValueSet& properties = item->Source()->CustomProperties();
    const OptionalText owner = properties.Text(PlayerKeys::OwnerKey);
    Zandole::Helpers::NowAudio& now = MediaPlayerHelper::track();
    // Nothing is sent for a track the user already owns, or for one whose icon shows it was added,
    // so a second click makes no second request.
    if (owner == SDK::UserData::userId() || now.AddIcon() == addedIcon)
        return;
    const OptionalText added = SDK::GetXmlDataHelper::AddAudio(
        properties.Text(PlayerKeys::TrackIdKey).value_or(QString()), owner.value_or(QString()));
    const QString title = properties.Text(PlayerKeys::TitleKey).value_or(QString());
    // Any value counts as success, whatever its text. The icon changes only in this branch, so
    // after an error the user can try again.
    if (added) {
        Zandole::NotifyChannel::SetNotify(Constants::infoIcon,
                                          QStringLiteral("%1 - успешно добавлен!").arg(title));
        now.setAddIcon(addedIcon);
    } else {
        Zandole::NotifyChannel::SetNotify(
            Constants::errorIcon, QStringLiteral("При добалении %1 произошла ошибка!").arg(title));
    }
}

void PlayerViewModel::DownloadButton_Click(QObject*, QObject*) {
    const platform::MediaPlaybackItemPtr item = currentItem();
    if (!item)
        return;
    const platform::ValueSet& properties = item->Source()->CustomProperties();
    // Passing true makes Local() read false, so the track no longer counts as downloadable. This
    // happens before the download starts and doesn't wait for its result.
    MediaPlayerHelper::track().setLocal(true);
    // A record of its own: the download belongs to no page's list.
    auto download = SDK::Data::AudioTracks::create();
    // The properties are copied without a fallback text, unlike in AddButton_Click, where absent
    // ones become empty strings.
    download->aid = properties.Text(PlayerKeys::TrackIdKey);
    download->title = properties.Text(PlayerKeys::TitleKey);
    download->artist = properties.Text(PlayerKeys::ArtistKey);
    download->url = properties.Text(PlayerKeys::UrlKey);
    download->duration = properties.Text(PlayerKeys::DurKey);
    download->owner_id = properties.Text(PlayerKeys::OwnerKey);
    Zandole::Helpers::DownloadTrackHelper::StartTrackDownload(download);
}

} // namespace ViewModels
