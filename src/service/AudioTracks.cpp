#include "AudioTracks.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>

namespace SDK::Data {

AudioTracks::AudioTracks() {
    // Records are often built on worker tasks, but the views that bind to them live
    // on the UI thread; give every record to that thread so bindings may connect.
    if (auto* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

void AudioTracks::OnPropertyChanged(const QString& name) {
    if (isSignalConnected(QMetaMethod::fromSignal(&AudioTracks::PropertyChanged)))
        emit PropertyChanged(name);
}

void AudioTracks::setAdded(bool value) {
    m_added = value;
    emit AddedChanged();
    OnPropertyChanged(QStringLiteral("Added"));
}

void AudioTracks::setFocused(bool value) {
    m_focused = value;
    emit FocusedChanged();
    OnPropertyChanged(QStringLiteral("Focused"));
}

void AudioTracks::setLocalStatus(bool value) {
    m_localStatus = value;
    emit LocalStatusChanged();
    OnPropertyChanged(QStringLiteral("LocalStatus"));
}

void AudioTracks::setPlaybackStatus(bool value) {
    m_playbackStatus = value;
    emit PlaybackStatusChanged();
    OnPropertyChanged(QStringLiteral("PlaybackStatus"));
}

void AudioTracks::setDownloadStatus(platform::BackgroundTransferStatus value) {
    m_downloadStatus = value;
    emit DownloadStatusChanged();
    OnPropertyChanged(QStringLiteral("DownloadStatus"));
}

void AudioTracks::setPercent(double value) {
    m_percent = value;
    emit PercentChanged();
    OnPropertyChanged(QStringLiteral("Percent"));
}

void AudioTracks::setBytesDownload(const OptionalText& value) {
    m_bytesDownload = value;
    emit BytesDownloadChanged();
    OnPropertyChanged(QStringLiteral("BytesDownload"));
}

} // namespace SDK::Data
