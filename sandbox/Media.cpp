/*
 * Produces WAV audio and PNG pictures as byte arrays, computed from numbers alone. Both sound
 * functions share one header builder: ToneWav makes a whole short file, while SteadyWavBytes makes
 * just a requested slice of a possibly huge one, using a precomputed wave period. Both picture
 * functions fill a buffer of RGB bytes and pass it to encodePng, which wraps it in checksummed
 * chunks. The only lasting state is two constant tables, each built on first use.
 */
#include "Media.h"

#include <QtEndian>
#include <array>
#include <cmath>
#include <numbers>

namespace sandbox::media {
namespace {

// Writes the header for 16-bit mono PCM; `dataBytes` counts the sample bytes that follow it.
QByteArray wavHeader(quint32 dataBytes) {
    QByteArray header(kWavHeaderSize, '\0');
    char* h = header.data();
    auto put32 = [h](int at, quint32 v) { qToLittleEndian<quint32>(v, h + at); };
    auto put16 = [h](int at, quint16 v) { qToLittleEndian<quint16>(v, h + at); };
    memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: one second at 22050 Hz has 44100 data bytes,
    // so 44136 is written here.
    put32(4, 36 + dataBytes);
    memcpy(h + 8, "WAVEfmt ", 8);
    put32(16, 16);              // fmt chunk size
    put16(20, 1);               // PCM
    put16(22, 1);               // mono
    put32(24, kSampleRate);     // sample rate
    put32(28, kSampleRate * 2); // byte rate
    put16(32, 2);               // block align
    put16(34, 16);              // bits per sample
    memcpy(h + 36, "data", 4);
    put32(40, dataBytes);
    return header;
}

// One period of the steady tone: 22050 / 441 = 50 samples, 100 bytes.
const std::array<char, 100>& steadyPeriod() {
    // A function-local static is initialised once even when several threads arrive together, and
    // is only read afterwards.
    static const std::array<char, 100> period = [] {
        std::array<char, 100> bytes{};
        for (int i = 0; i < 50; ++i) {
            const auto sample =
                static_cast<qint16>(std::lround(8000 * std::sin(2 * std::numbers::pi * i / 50)));
            qToLittleEndian<qint16>(sample, bytes.data() + 2 * i);
        }
        return bytes;
    }();
    return period;
}

// The CRC-32 that PNG requires, processed lowest bit first. The table holds the result for each
// byte value, so the loop below advances a byte at a time.
quint32 crc32(const QByteArray& data) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char byte : data)
        c = table[(c ^ static_cast<quint8>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// A PNG chunk is length, type, data and checksum. The length counts the data alone, while the
// checksum covers type and data, hence the joined buffer. Empty data, as for IEND, gives length 0.
void appendChunk(QByteArray& png, const char* type, const QByteArray& data) {
    char length[4];
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), length);
    png.append(length, 4);
    const QByteArray typed = QByteArray(type, 4) + data;
    png.append(typed);
    char crc[4];
    qToBigEndian<quint32>(crc32(typed), crc);
    png.append(crc, 4);
}

// An 8-bit RGB PNG from rows of width * 3 bytes.
QByteArray encodePng(int width, int height, const QByteArray& rgb) {
    QByteArray raw;
    // Each row takes one filter byte besides its pixels; `rgb` must hold height * width * 3 bytes.
    raw.reserve(height * (1 + width * 3));
    for (int y = 0; y < height; ++y) {
        raw.append('\0'); // filter: none
        raw.append(rgb.constData() + y * width * 3, width * 3);
    }
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(width, ihdr.data());
    qToBigEndian<quint32>(height, ihdr.data() + 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 2; // colour type: RGB
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", ihdr);
    // qCompress prefixes the zlib stream with its own 4-byte length.
    appendChunk(png, "IDAT", qCompress(raw, 9).mid(4));
    appendChunk(png, "IEND", {});
    return png;
}

// 5 x 7 glyphs of the digits, one row per entry, the high bit of 5 on the left.
constexpr std::array<std::array<quint8, 7>, 10> kDigitGlyphs = {{
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E},
    {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F},
    {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02},
    {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E},
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E},
    {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
}};

} // namespace

// Makes a complete file in memory: 4 seconds at 22050 Hz are 88200 samples, or 176400 bytes after
// the header. Zero seconds give a header alone.
QByteArray ToneWav(int seconds, double frequency) {
    const int samples = seconds * kSampleRate;
    const int fade = kSampleRate / 50; // 20 ms in and out, so the edges do not click
    QByteArray file = wavHeader(static_cast<quint32>(samples * 2));
    file.resize(kWavHeaderSize + samples * 2);
    char* pcm = file.data() + kWavHeaderSize;
    for (int i = 0; i < samples; ++i) {
        // The smallest of three values: full level, the rise from the start and the fall to the
        // end. With a fade of 441 samples, sample 0 is silent, sample 441 is at full level in a
        // long enough file, and the last sample is silent again.
        const double envelope = std::min({1.0, double(i) / fade, double(samples - 1 - i) / fade});
        const double value =
            9000 * envelope * std::sin(2 * std::numbers::pi * frequency * i / kSampleRate);
        qToLittleEndian<qint16>(static_cast<qint16>(std::lround(value)), pcm + 2 * i);
    }
    return file;
}

// Returns the bytes from `offset` of an imagined file of `total` bytes without building the rest,
// so any split into ranges joins up to the same file.
QByteArray SteadyWavBytes(qint64 total, qint64 offset, qint64 length) {
    // The order matters, as each limit uses the one before: total 1000, offset 990, length 100
    // gives 10 bytes, and an offset past the end gives none. The upper bound keeps the header's
    // size fields within 32 bits.
    total = std::clamp<qint64>(total, kWavHeaderSize, 0xFFFFFFFFll);
    offset = std::clamp<qint64>(offset, 0, total);
    length = std::clamp<qint64>(length, 0, total - offset);
    QByteArray bytes(length, Qt::Uninitialized);
    char* out = bytes.data();
    qint64 at = offset;
    const qint64 end = offset + length;
    if (at < kWavHeaderSize) {
        // A data size that is not a whole number of samples leaves a trailing byte
        // that decoders ignore.
        const QByteArray header = wavHeader(static_cast<quint32>(total - kWavHeaderSize));
        // A range can end inside the header or run beyond it: offset 40 with length 10 takes 4
        // header bytes here and 6 tone bytes below.
        const qint64 n = std::min<qint64>(end, kWavHeaderSize) - at;
        memcpy(out, header.constData() + at, n);
        out += n;
        at += n;
    }
    const auto& period = steadyPeriod();
    while (at < end) {
        // Finds the place within the wave from the distance to the header's end, so a range may
        // start anywhere, even in the middle of a sample. At 250 bytes into the data this is 50,
        // and the first copy takes at most the remaining 50 bytes.
        const qint64 inPeriod = (at - kWavHeaderSize) % qint64(period.size());
        const qint64 n = std::min<qint64>(end - at, qint64(period.size()) - inPeriod);
        memcpy(out, period.data() + inPeriod, n);
        out += n;
        at += n;
    }
    return bytes;
}

// The colour is 0xRRGGBB; bits above the lowest 24 are ignored.
QByteArray SolidPng(int width, int height, quint32 rgb) {
    QByteArray pixels(width * height * 3, Qt::Uninitialized);
    for (int i = 0; i < width * height; ++i) {
        pixels[3 * i] = char((rgb >> 16) & 0xFF);
        pixels[3 * i + 1] = char((rgb >> 8) & 0xFF);
        pixels[3 * i + 2] = char(rgb & 0xFF);
    }
    return encodePng(width, height, pixels);
}

QByteArray DigitsPng(const QString& digits) {
    // A glyph is 5 * 6 = 30 pixels wide in a step of 42, which leaves a gap of 12.
    constexpr int scale = 6, margin = 12, advance = 7 * scale;
    // Five digits give 24 + 5 * 42 = 234 pixels. Empty text still gets one blank cell.
    const int width = margin * 2 + std::max<int>(1, digits.size()) * advance;
    const int height = margin * 2 + 7 * scale;
    QByteArray pixels(width * height * 3, char(0xF0));
    for (int d = 0; d < digits.size(); ++d) {
        const int digit = digits[d].digitValue();
        // A character that is not a digit leaves its cell blank, and the later ones keep their
        // positions.
        if (digit < 0)
            continue;
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                // Column 0 tests the highest of the five bits; the top row of "1", 0x04, sets only
                // the middle column.
                if (!(kDigitGlyphs[digit][row] & (0x10 >> col)))
                    continue;
                // Each set glyph bit becomes a block of 6 by 6 pixels.
                for (int y = 0; y < scale; ++y) {
                    for (int x = 0; x < scale; ++x) {
                        const int px = margin + d * advance + col * scale + x;
                        const int py = margin + row * scale + y;
                        char* p = pixels.data() + 3 * (py * width + px);
                        p[0] = char(0x20);
                        p[1] = char(0x30);
                        p[2] = char(0x60);
                    }
                }
            }
        }
    }
    return encodePng(width, height, pixels);
}

} // namespace sandbox::media
