#pragma once

#include "ScrobbleStatus.h"
#include "platform/Text.h"

#include <QObject>

namespace Zandole::Helpers {

using platform::OptionalText;

// The now-playing state: one instance for the process (MediaPlayerHelper::track()),
// written on the UI thread and shown by the player views. Every setter stores its
// value and then raises PropertyChanged with the property's name, also when the value
// is unchanged.
class NowAudio : public QObject {
    Q_OBJECT
    Q_PROPERTY(double Bitrate READ Bitrate WRITE setBitrate NOTIFY BitrateChanged)
    Q_PROPERTY(double ThumbValue READ ThumbValue WRITE setThumbValue NOTIFY ThumbValueChanged)
    Q_PROPERTY(double ThumbMax READ ThumbMax WRITE setThumbMax NOTIFY ThumbMaxChanged)
    Q_PROPERTY(QString AddIcon READ addIconText NOTIFY AddIconChanged)
    Q_PROPERTY(QString PlayIcon READ playIconText NOTIFY PlayIconChanged)
    Q_PROPERTY(QString Owner READ ownerText NOTIFY OwnerChanged)
    Q_PROPERTY(QString Title READ titleText NOTIFY TitleChanged)
    Q_PROPERTY(QString Artist READ artistText NOTIFY ArtistChanged)
    Q_PROPERTY(QString Image READ imageText NOTIFY ImageChanged)
    Q_PROPERTY(bool Shuffle READ Shuffle WRITE setShuffle NOTIFY ShuffleChanged)
    Q_PROPERTY(int Scrobbled READ scrobbledValue NOTIFY ScrobbledChanged)
    Q_PROPERTY(bool Repeat READ Repeat WRITE setRepeat NOTIFY RepeatChanged)
    Q_PROPERTY(bool Local READ Local WRITE setLocal NOTIFY LocalChanged)
    Q_PROPERTY(bool BufferStatus READ BufferStatus WRITE setBufferStatus NOTIFY BufferStatusChanged)
    Q_PROPERTY(double Opacity READ Opacity WRITE setOpacity NOTIFY OpacityChanged)
    Q_PROPERTY(double Volume READ Volume WRITE setVolume NOTIFY VolumeChanged)

public:
    explicit NowAudio(QObject* parent = nullptr);

    // kb/s of the current track; 0 = not computed yet.
    double Bitrate() const { return bitrate; }
    void setBitrate(double value);
    // Position and duration in seconds.
    double ThumbValue() const { return thumbValue; }
    void setThumbValue(double value);
    double ThumbMax() const { return thumbMax; }
    void setThumbMax(double value);
    // Glyph of the add button.
    const OptionalText& AddIcon() const { return addIcon; }
    void setAddIcon(const OptionalText& value);
    // Glyph of the play button.
    const OptionalText& PlayIcon() const { return playIcon; }
    void setPlayIcon(const OptionalText& value);
    const OptionalText& Owner() const { return owner; }
    void setOwner(const OptionalText& value);
    const OptionalText& Title() const { return title; }
    void setTitle(const OptionalText& value);
    const OptionalText& Artist() const { return artist; }
    void setArtist(const OptionalText& value);
    // The artwork: a file path or an address the views load; absent for none.
    const OptionalText& Image() const { return image; }
    void setImage(const OptionalText& value);
    bool Shuffle() const { return shuffle; }
    void setShuffle(bool value);
    ScrobbleStatus Scrobbled() const { return scrobbled; }
    void setScrobbled(ScrobbleStatus value);
    bool Repeat() const { return repeat; }
    void setRepeat(bool value);
    // True when the current track can still be downloaded. The setter stores the
    // negation of what it is given: the player passes "the track is stored".
    bool Local() const { return local; }
    void setLocal(bool value);
    bool BufferStatus() const { return bufferStatus; }
    void setBufferStatus(bool value);
    double Opacity() const { return opacity; }
    void setOpacity(double value);
    // Percent; the setter also sets the player's volume to value / 100.
    double Volume() const { return volume; }
    void setVolume(double value);
    // The player's volume changed elsewhere (the system media controls): takes it, in
    // percent, and notifies, without setting the player again.
    void takePlayerVolume(double percent);

signals:
    void PropertyChanged(const QString& name);
    void BitrateChanged();
    void ThumbValueChanged();
    void ThumbMaxChanged();
    void AddIconChanged();
    void PlayIconChanged();
    void OwnerChanged();
    void TitleChanged();
    void ArtistChanged();
    void ImageChanged();
    void ShuffleChanged();
    void ScrobbledChanged();
    void RepeatChanged();
    void LocalChanged();
    void BufferStatusChanged();
    void OpacityChanged();
    void VolumeChanged();

private:
    QString addIconText() const { return addIcon.value_or(QString()); }
    QString playIconText() const { return playIcon.value_or(QString()); }
    QString ownerText() const { return owner.value_or(QString()); }
    QString titleText() const { return title.value_or(QString()); }
    QString artistText() const { return artist.value_or(QString()); }
    QString imageText() const { return image.value_or(QString()); }
    int scrobbledValue() const { return static_cast<int>(scrobbled); }

    double bitrate = 0;
    double thumbValue = 0;
    double thumbMax = 0;
    OptionalText addIcon;
    OptionalText playIcon;
    OptionalText owner;
    OptionalText title;
    OptionalText artist;
    OptionalText image;
    bool shuffle = false;
    ScrobbleStatus scrobbled = ScrobbleStatus::No;
    bool repeat = false;
    bool local = false;
    bool bufferStatus = false;
    double opacity = 0;
    double volume = 100.0;
};

} // namespace Zandole::Helpers
