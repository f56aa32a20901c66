#pragma once

#include <QByteArray>
#include <QString>

// Generated media: WAV tones that any decoder plays, and PNG pictures.
namespace sandbox::media {

inline constexpr int kSampleRate = 22050; // mono, 16-bit PCM
inline constexpr int kWavHeaderSize = 44;

// A complete WAV file: a sine tone of `frequency` Hz lasting `seconds`.
QByteArray ToneWav(int seconds, double frequency);

// Bytes [offset, offset + length) of a WAV file of `total` bytes holding a steady
// 441 Hz tone; any piece can be produced without the rest, so huge files stream.
QByteArray SteadyWavBytes(qint64 total, qint64 offset, qint64 length);

// A PNG of one colour.
QByteArray SolidPng(int width, int height, quint32 rgb);
// A PNG that shows `digits` (0-9 only) large enough for a person to read.
QByteArray DigitsPng(const QString& digits);

} // namespace sandbox::media
