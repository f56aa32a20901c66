#pragma once

#include "platform/DownloadOperationFwd.h"
#include "platform/Text.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>

namespace Zandole::Helpers {

// The artwork step for one track: the cached artist image when there is one, else
// the Last.fm image, downloaded into the cache, else the image straight from its
// address. Every wait gives the thread of `context` back and resumes on it; the
// artist given at the start names the cache file throughout.
class ArtworkLookup {
public:
    struct Steps {
        // The artist image address (absent or empty: none).
        std::function<QFuture<platform::OptionalText>(const QString& title, const QString& artist)>
            sourceImage;
        // The address requested by the last artist-image download, if any.
        std::function<platform::OptionalText()> lastDownloadAddress;
        // Starts the artist-image download of `address` into `path` (a transfer of this
        // run only, not resumed by a later one) and keeps it as the last one; yields
        // whether it finished well.
        std::function<QFuture<bool>(const QString& address, const QString& path)> download;
        // The now-playing image: a file path or an address (absent: none).
        std::function<void(const platform::OptionalText& image)> setImage;
        // The tile with this image path or address ("" for none).
        std::function<void(const QString& image)> tileUpdate;
    };

    static void Run(const QString& title, const QString& artist, const QString& folder, Steps steps,
                    QObject* context);

    // The most bytes an artist image may have. Last.fm's largest pictures are well under
    // a megabyte; the file is read whole by the views.
    static constexpr quint64 MaxImageBytes = 16 * 1024 * 1024;

    // Starts an artist-image download and yields whether it completed. A failed one is
    // cancelled: no transfer waits to be resumed and its partial file is removed. The
    // download is bound as a worker's request is (HttpClient's workerTotal, in all) and
    // to MaxImageBytes, announced or received; past either it fails.
    static QFuture<bool> StartDownload(const platform::DownloadOperationPtr& operation);
};

} // namespace Zandole::Helpers
