#include "ArtworkLookup.h"

#include "ArtistImageCache.h"
#include "platform/DownloadOperation.h"
#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace Zandole::Helpers {
namespace {

using platform::OptionalText;

struct Lookup : std::enable_shared_from_this<Lookup> {
    QString title;
    QString artist;
    QString folder;
    ArtworkLookup::Steps steps;
    QPointer<QObject> context;
    OptionalText cacheFile;
    QString partialFile;

    void start() {
        steps.setImage(std::nullopt);
        if (!ArtistImageCache::CopyDefaultImage(folder)) {
            fallback();
            return;
        }
        cacheFile = ArtistImageCache::FileFor(folder, artist);
        if (cacheFile) {
            const QFileInfo info(*cacheFile);
            if (info.isFile() && info.size() > 0) {
                showFile();
                return;
            }
            // An empty file counts as none; it is dropped before the lookup.
            if (info.isFile())
                QFile::remove(*cacheFile);
        }
        lookUp();
    }

    void lookUp() {
        auto self = shared_from_this();
        steps.sourceImage(title, artist).then(context, [self](const OptionalText& source) {
            self->onSource(source);
        });
    }

    void onSource(const OptionalText& source) {
        if (!source || source->isEmpty()) {
            steps.setImage(std::nullopt);
            steps.tileUpdate(QString());
            return;
        }
        // The cache name must be free (another lookup may have filled it meanwhile).
        if (!cacheFile || QFileInfo::exists(*cacheFile) || !makePartialFile()) {
            fallback();
            return;
        }
        // The same address as the last download is not fetched again.
        if (steps.lastDownloadAddress() == *source) {
            QFile::remove(partialFile);
            return;
        }
        auto self = shared_from_this();
        steps.download(*source, partialFile).then(context, [self](bool finished) {
            if (finished && QFile::rename(self->partialFile, *self->cacheFile)) {
                self->showFile();
                return;
            }
            QFile::remove(self->partialFile);
            self->fallback();
        });
    }

    // The image is downloaded under a name of its own and takes the cache name only
    // once complete, so an interrupted or failed download never passes for the artist's
    // picture.
    bool makePartialFile() {
        QTemporaryFile partial(*cacheFile + QStringLiteral(".part-XXXXXX"));
        partial.setAutoRemove(false);
        if (!partial.open())
            return false;
        partialFile = partial.fileName();
        return true;
    }

    void showFile() {
        steps.setImage(*cacheFile);
        steps.tileUpdate(*cacheFile);
    }

    // Without a usable cache file: a second lookup, and the image straight from its
    // address, uncached.
    void fallback() {
        auto self = shared_from_this();
        steps.sourceImage(title, artist).then(context, [self](const OptionalText& source) {
            if (source && !source->isEmpty()) {
                const QUrl address(*source, QUrl::StrictMode);
                if (address.isValid() && !address.isRelative())
                    self->steps.setImage(*source);
            }
            self->steps.tileUpdate(QString());
        });
    }
};

} // namespace

void ArtworkLookup::Run(const QString& title, const QString& artist, const QString& folder,
                        Steps steps, QObject* context) {
    auto lookup = std::make_shared<Lookup>();
    lookup->title = title;
    lookup->artist = artist;
    lookup->folder = folder;
    lookup->steps = std::move(steps);
    lookup->context = context;
    lookup->start();
}

QFuture<bool> ArtworkLookup::StartDownload(const platform::DownloadOperationPtr& operation) {
    const auto tooLarge = [](const platform::DownloadOperationPtr& download) {
        const platform::BackgroundDownloadProgress progress = download->Progress();
        return progress.BytesReceived > MaxImageBytes ||
               progress.TotalBytesToReceive > MaxImageBytes;
    };
    // Reports come a few times a second and as soon as the reply's headers are read.
    const auto cancelWhenTooLarge = [tooLarge](const platform::DownloadOperationPtr& download) {
        if (tooLarge(download))
            download->Cancel();
    };
    // A cancel that comes after the end changes nothing.
    QTimer::singleShot(platform::HttpClient::CurrentLimits().workerTotal,
                       QCoreApplication::instance(), [weak = std::weak_ptr(operation)] {
                           if (const auto download = weak.lock())
                               download->Cancel();
                       });
    // One handler for the failure, then one for the cancellation: a failure handler
    // placed on a future that ends cancelled (the end of the process drops the
    // transfer's futures) would read a result that was never set.
    return operation->StartAsync(cancelWhenTooLarge)
        .then([operation, tooLarge](QFuture<void> ended) {
            try {
                ended.waitForFinished();
                // Whole before a report could stop it: still too large to keep.
                return !tooLarge(operation);
            } catch (...) {
                operation->Cancel();
                return false;
            }
        })
        .onCanceled([] { return false; });
}

} // namespace Zandole::Helpers
