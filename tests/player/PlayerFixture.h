#pragma once

#include "platform/MediaPlayer.h"
#include "service/AudioTracks.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>
#include <QtEndian>
#include <cmath>
#include <memory>

namespace test {

// A mono 8-bit PCM WAV file of a sine tone, `seconds` long.
inline QByteArray toneWav(double seconds, int sampleRate = 8000) {
    const quint32 samples = static_cast<quint32>(seconds * sampleRate);
    QByteArray wav;
    auto put32 = [&wav](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        wav.append(b, 4);
    };
    auto put16 = [&wav](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    put32(36 + samples);
    wav.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(sampleRate);
    put32(sampleRate); // bytes per second
    put16(1);          // block align
    put16(8);          // bits per sample
    wav.append("data");
    put32(samples);
    wav.reserve(wav.size() + samples);
    for (quint32 i = 0; i < samples; ++i)
        wav.append(static_cast<char>(128 + 60 * std::sin(i * 2 * M_PI * 440.0 / sampleRate)));
    return wav;
}

// Waits until the media event thread has run what was posted to it so far, and the UI
// thread what that work posted back: a test can then assert that nothing happened.
inline void drainMediaEvents() {
    bool drained = false;
    QObject receiver;
    platform::MediaEventThread::Post([&drained, &receiver] {
        QMetaObject::invokeMethod(
            &receiver, [&drained] { drained = true; }, Qt::QueuedConnection);
    });
    QTRY_VERIFY(drained);
}

inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline SDK::Data::AudioTracksPtr makeTrack(const QString& aid, const platform::OptionalText& url,
                                           const QString& owner = QStringLiteral("7")) {
    auto track = std::make_shared<SDK::Data::AudioTracks>();
    track->aid = aid;
    track->owner_id = owner;
    track->title = QStringLiteral("Title ") + aid;
    track->artist = QStringLiteral("Artist ") + aid;
    track->duration = QStringLiteral("3:20");
    track->url = url;
    return track;
}

} // namespace test
