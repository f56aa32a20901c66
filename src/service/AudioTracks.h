#pragma once

#include "platform/BackgroundTransferStatus.h"
#include "platform/DownloadOperationFwd.h"
#include "platform/StorageFile.h"
#include "platform/Text.h"

#include <QList>
#include <QObject>
#include <memory>

namespace SDK::Data {

using platform::OptionalText;

// The track record shared by the page lists, the player, the downloads and both list
// files. Records are shared by pointer: one record can stand in several lists at once
// and a change shows in all of them.
//
// Make shared records with create(): the last reference may go on any thread, and the
// record is then deleted on the thread it belongs to (the UI thread), as Qt requires.
//
// The notifying members raise their own NOTIFY signal and PropertyChanged(name) on
// every assignment, also when the value is unchanged. The other members are plain.
class AudioTracks : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Added READ Added WRITE setAdded NOTIFY AddedChanged)
    Q_PROPERTY(bool Focused READ Focused WRITE setFocused NOTIFY FocusedChanged)
    Q_PROPERTY(bool LocalStatus READ LocalStatus WRITE setLocalStatus NOTIFY LocalStatusChanged)
    Q_PROPERTY(bool PlaybackStatus READ PlaybackStatus WRITE setPlaybackStatus NOTIFY
                   PlaybackStatusChanged)
    Q_PROPERTY(int DownloadStatus READ downloadStatusValue NOTIFY DownloadStatusChanged)
    Q_PROPERTY(double Percent READ Percent WRITE setPercent NOTIFY PercentChanged)
    Q_PROPERTY(QString BytesDownload READ bytesDownloadText NOTIFY BytesDownloadChanged)
    // Read-only views of the plain members for the list views.
    Q_PROPERTY(QString artist READ artistText CONSTANT)
    Q_PROPERTY(QString title READ titleText CONSTANT)
    Q_PROPERTY(QString duration READ durationText CONSTANT)
    Q_PROPERTY(QString post READ postText CONSTANT)

public:
    AudioTracks();

    // A new record owned by a shared pointer that deletes it on its owner thread.
    static std::shared_ptr<AudioTracks> create();

    // Plain members, in the record's declaration order.
    OptionalText post;
    OptionalText aid;
    OptionalText owner_id;
    OptionalText local_id;
    qint64 length = 0;
    OptionalText artist;
    OptionalText title;
    OptionalText duration;
    OptionalText url;
    OptionalText genre;
    OptionalText albom_img;
    OptionalText localUri;
    platform::DownloadOperationPtr download;
    platform::StorageFilePtr file;

    bool Added() const { return m_added; }
    void setAdded(bool value);
    bool Focused() const { return m_focused; }
    void setFocused(bool value);
    bool LocalStatus() const { return m_localStatus; }
    void setLocalStatus(bool value);
    bool PlaybackStatus() const { return m_playbackStatus; }
    void setPlaybackStatus(bool value);
    platform::BackgroundTransferStatus DownloadStatus() const { return m_downloadStatus; }
    void setDownloadStatus(platform::BackgroundTransferStatus value);
    double Percent() const { return m_percent; }
    void setPercent(double value);
    const OptionalText& BytesDownload() const { return m_bytesDownload; }
    void setBytesDownload(const OptionalText& value);

    // Raises PropertyChanged(name) when a handler is attached.
    void OnPropertyChanged(const QString& name);

signals:
    void PropertyChanged(const QString& name);
    void AddedChanged();
    void FocusedChanged();
    void LocalStatusChanged();
    void PlaybackStatusChanged();
    void DownloadStatusChanged();
    void PercentChanged();
    void BytesDownloadChanged();

private:
    // Stores, then raises the member's own signal and PropertyChanged(name).
    template <typename T>
    void assign(T& member, const T& value, void (AudioTracks::*signal)(), const QString& name);

    int downloadStatusValue() const { return static_cast<int>(m_downloadStatus); }
    QString bytesDownloadText() const { return m_bytesDownload.value_or(QString()); }
    QString artistText() const { return artist.value_or(QString()); }
    QString titleText() const { return title.value_or(QString()); }
    QString durationText() const { return duration.value_or(QString()); }
    QString postText() const { return post.value_or(QString()); }

    bool m_added = false;
    bool m_focused = true;
    bool m_localStatus = false;
    bool m_playbackStatus = false;
    platform::BackgroundTransferStatus m_downloadStatus = platform::BackgroundTransferStatus::Idle;
    double m_percent = 0;
    OptionalText m_bytesDownload;
};

using AudioTracksPtr = std::shared_ptr<AudioTracks>;
using AudioTrackList = QList<AudioTracksPtr>;

// Records built by the reply parsers; every member starts absent.
struct Friends {
    OptionalText uid;
    OptionalText name;
    OptionalText photo;
};

struct Groups {
    OptionalText gid; // negative owner form: '-' before the group's number
    OptionalText name;
    OptionalText photo;
};

struct Album {
    OptionalText id; // absent for the leading all-tracks entry
    OptionalText owner_id;
    OptionalText title;
};

} // namespace SDK::Data
