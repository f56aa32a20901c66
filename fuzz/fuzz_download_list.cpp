/*
 * Round-trip check: bytes that read as a download list are written out, read again and compared
 * record by record. Input the reader refuses ends the run early, but must come with an error text.
 */
#include "FuzzInput.h"
#include "service/ListFileFormats.h"

#include <cmath>
#include <cstring>

using SDK::Data::AudioTrackList;

namespace {

// Compares bit patterns, so 0.0 and -0.0 differ, while two NaNs match whatever their bits; with ==
// alone a NaN percentage would fail the round trip.
bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

bool sameRecords(const AudioTrackList& a, const AudioTrackList& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        // A null entry matches only a null at the same index; past this block both pointers can be
        // dereferenced.
        if (!a[i] || !b[i]) {
            if (a[i] || b[i])
                return false;
            continue;
        }
        const auto& x = *a[i];
        const auto& y = *b[i];
        if (x.length != y.length || x.post != y.post || x.aid != y.aid ||
            x.owner_id != y.owner_id || x.local_id != y.local_id || x.Added() != y.Added() ||
            x.artist != y.artist || x.title != y.title || x.duration != y.duration ||
            x.url != y.url || x.genre != y.genre || x.albom_img != y.albom_img ||
            x.localUri != y.localUri || x.LocalStatus() != y.LocalStatus() ||
            x.DownloadStatus() != y.DownloadStatus() || !sameDouble(x.Percent(), y.Percent()) ||
            x.BytesDownload() != y.BytesDownload())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString error;
    const auto tracks = SDK::Detail::readDownloadList(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), error);
    FUZZ_ASSERT(tracks || !error.isEmpty());
    if (!tracks)
        return 0;
    // Whatever was read is written so that it reads back the same, or not written.
    const QByteArray written = SDK::Detail::writeDownloadList(*tracks, error);
    // A null array is the writer's refusal, which is allowed; an empty but non-null one is still
    // read back.
    if (written.isNull())
        return 0;
    const auto again = SDK::Detail::readDownloadList(written, error);
    FUZZ_ASSERT(again && sameRecords(*tracks, *again));
    return 0;
}
