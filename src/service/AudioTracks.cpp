/*
 * Keeps the changing state of a track record and tells observers about it. Each notifying setter
 * passes its member, the new value, a signal and a property name to one shared helper, which
 * stores first and raises the signals afterwards. New records are handed to the application's
 * thread, so a worker can build one that views bind to later.
 */
#include "AudioTracks.h"

#include "platform/OwnerThreadDelete.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>

namespace SDK::Data {

// The move works because a new object belongs to the thread that constructs it, and Qt lets only
// that thread give it away. Without an application object the record stays where it was built.
AudioTracks::AudioTracks() {
    // Records are often built on worker tasks, but the views that bind to them live
    // on the UI thread; give every record to that thread so bindings may connect.
    if (auto* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

std::shared_ptr<AudioTracks> AudioTracks::create() {
    return platform::makeOwnerThreadShared<AudioTracks>();
}

void AudioTracks::OnPropertyChanged(const QString& name) {
    if (isSignalConnected(QMetaMethod::fromSignal(&AudioTracks::PropertyChanged)))
        emit PropertyChanged(name);
}

template <typename T>
void AudioTracks::assign(T& member, const T& value, void (AudioTracks::*signal)(),
                         const QString& name) {
    // Storing comes first, so a handler that reads the property back sees the new value.
    member = value;
    emit(this->*signal)();
    OnPropertyChanged(name);
}

void AudioTracks::setAdded(bool value) {
    assign(m_added, value, &AudioTracks::AddedChanged, QStringLiteral("Added"));
}

void AudioTracks::setFocused(bool value) {
    assign(m_focused, value, &AudioTracks::FocusedChanged, QStringLiteral("Focused"));
}

void AudioTracks::setLocalStatus(bool value) {
    assign(m_localStatus, value, &AudioTracks::LocalStatusChanged, QStringLiteral("LocalStatus"));
}

void AudioTracks::setPlaybackStatus(bool value) {
    assign(m_playbackStatus, value, &AudioTracks::PlaybackStatusChanged,
           QStringLiteral("PlaybackStatus"));
}

void AudioTracks::setDownloadStatus(platform::BackgroundTransferStatus value) {
    assign(m_downloadStatus, value, &AudioTracks::DownloadStatusChanged,
           QStringLiteral("DownloadStatus"));
}

void AudioTracks::setPercent(double value) {
    assign(m_percent, value, &AudioTracks::PercentChanged, QStringLiteral("Percent"));
}

void AudioTracks::setBytesDownload(const OptionalText& value) {
    assign(m_bytesDownload, value, &AudioTracks::BytesDownloadChanged,
           QStringLiteral("BytesDownload"));
}

} // namespace SDK::Data
