/*
 * Implements the setters of the now-playing state, which store first and signal afterwards, so a
 * slot that reads the property back sees the new value. One macro produces the plain ones; the
 * local flag and the volume are written out because they do more than store. Volume has two ways
 * in: one also drives the player, the other only records a level the player already has.
 */
#include "NowAudio.h"

#include "MediaPlayerHelper.h"

namespace Zandole::Helpers {

NowAudio::NowAudio(QObject* parent)
    : QObject(parent)
    , playIcon(QString(QChar(0xE102))) {}

// Name is both pasted into the identifiers and turned into the text PropertyChanged carries, so
// the two can't drift apart.
#define ZANDOLE_SETTER(Name, field, Type)                                                          \
    void NowAudio::set##Name(Type value) {                                                         \
        field = value;                                                                             \
        emit Name##Changed();                                                                      \
        emit PropertyChanged(QStringLiteral(#Name));                                               \
    }

ZANDOLE_SETTER(Bitrate, bitrate, double)
ZANDOLE_SETTER(ThumbValue, thumbValue, double)
ZANDOLE_SETTER(ThumbMax, thumbMax, double)
ZANDOLE_SETTER(AddIcon, addIcon, const OptionalText&)
ZANDOLE_SETTER(PlayIcon, playIcon, const OptionalText&)
ZANDOLE_SETTER(Owner, owner, const OptionalText&)
ZANDOLE_SETTER(Title, title, const OptionalText&)
ZANDOLE_SETTER(Artist, artist, const OptionalText&)
ZANDOLE_SETTER(Image, image, const OptionalText&)
ZANDOLE_SETTER(Shuffle, shuffle, bool)
ZANDOLE_SETTER(Scrobbled, scrobbled, ScrobbleStatus)
ZANDOLE_SETTER(Repeat, repeat, bool)
ZANDOLE_SETTER(BufferStatus, bufferStatus, bool)
ZANDOLE_SETTER(Opacity, opacity, double)
#undef ZANDOLE_SETTER

// The player passes "the track is stored"; the state keeps "can still be downloaded".
void NowAudio::setLocal(bool value) {
    // Because of the negation, writing back the value just read flips the flag.
    local = !value;
    emit LocalChanged();
    emit PropertyChanged(QStringLiteral("Local"));
}

void NowAudio::setVolume(double value) {
    volume = value;
    // Percent becomes a fraction, 75 giving 0.75; the range isn't checked here.
    MediaPlayerHelper::setPlayerVolume(value / 100.0);
    emit VolumeChanged();
    emit PropertyChanged(QStringLiteral("Volume"));
}

void NowAudio::takePlayerVolume(double percent) {
    volume = percent;
    emit VolumeChanged();
    emit PropertyChanged(QStringLiteral("Volume"));
}

} // namespace Zandole::Helpers
