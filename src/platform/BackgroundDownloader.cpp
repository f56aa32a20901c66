#include "BackgroundDownloader.h"

#include "TransferService.h"

namespace platform {

DownloadOperationPtr BackgroundDownloader::CreateDownload(const QUrl& uri,
                                                          const StorageFilePtr& resultFile) {
    return TransferService::current()->create(uri, resultFile);
}

QFuture<QList<DownloadOperationPtr>> BackgroundDownloader::GetCurrentDownloadsAsync() {
    return QtFuture::makeReadyFuture(TransferService::current()->listed());
}

QFuture<bool>
BackgroundDownloader::RequestUnconstrainedDownloadsAsync(const QList<DownloadOperationPtr>&) {
    return QtFuture::makeReadyFuture(true);
}

void BackgroundDownloader::Shutdown() {
    TransferService::shutdownCurrent();
}

} // namespace platform
