/*
 * Round-trip check for the local track list: what the reader accepts is written, read again and
 * compared on seven fields. Refused input must come with an error text.
 */
#include "FuzzInput.h"
#include "service/ListFileFormats.h"

using SDK::Data::AudioTrackList;

namespace {

// Not symmetric: b is the list read back, and LocalStatus is required of its records alone, not
// compared with a's. Entries are dereferenced untested, so neither list may hold a null pointer.
bool sameRecords(const AudioTrackList& a, const AudioTrackList& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const auto& x = *a[i];
        const auto& y = *b[i];
        if (x.aid != y.aid || x.localUri != y.localUri || x.url != y.url || x.title != y.title ||
            x.artist != y.artist || x.owner_id != y.owner_id || x.duration != y.duration ||
            !y.LocalStatus())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString error;
    const auto tracks = SDK::Detail::readLocalTracks(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), error);
    FUZZ_ASSERT(tracks || !error.isEmpty());
    if (!tracks)
        return 0;
    // Whatever was read is written so that it reads back the same, or not written.
    const QByteArray written = SDK::Detail::writeLocalTracks(*tracks, error);
    if (written.isNull())
        return 0;
    const auto again = SDK::Detail::readLocalTracks(written, error);
    FUZZ_ASSERT(again && sameRecords(*tracks, *again));
    return 0;
}
