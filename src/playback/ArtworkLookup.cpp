#include "ArtworkLookup.h"

#include "ArtistImageCache.h"
#include "platform/DownloadOperation.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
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
        if (!cacheFile || !QFile(*cacheFile).open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            fallback();
            return;
        }
        // The same address as the last download is not fetched again; the empty file
        // just made stays and is dropped by the next lookup of this artist.
        if (steps.lastDownloadAddress() == *source)
            return;
        auto self = shared_from_this();
        steps.download(*source, *cacheFile).then(context, [self](bool finished) {
            if (finished)
                self->showFile();
            else
                self->fallback();
        });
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
    return operation->StartAsync()
        .then([] { return true; })
        .onFailed([operation] {
            operation->Cancel();
            return false;
        })
        .onCanceled([] { return false; });
}

} // namespace Zandole::Helpers
