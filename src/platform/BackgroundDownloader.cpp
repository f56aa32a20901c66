/*
 * A thin front: creating, listing and stopping transfers go to the current TransferService, while
 * the address check asks WebAddress alone.
 */
#include "BackgroundDownloader.h"

#include "TransferService.h"
#include "WebAddress.h"

namespace platform {

DownloadOperationPtr BackgroundDownloader::CreateDownload(const QString& address,
                                                          const StorageFilePtr& resultFile,
                                                          TransferLifetime lifetime) {
    return TransferService::current()->create(address, resultFile, lifetime);
}

bool BackgroundDownloader::IsDownloadable(const QString& address) {
    return WebAddress::Parse(address).has_value();
}

QFuture<QList<DownloadOperationPtr>> BackgroundDownloader::GetCurrentDownloadsAsync() {
    // The list is taken during the call, so the future is already finished.
    return QtFuture::makeReadyFuture(TransferService::current()->listed());
}

QFuture<bool>
BackgroundDownloader::RequestUnconstrainedDownloadsAsync(const QList<DownloadOperationPtr>&) {
    // The operations passed in are not looked at.
    return QtFuture::makeReadyFuture(true);
}

void BackgroundDownloader::Shutdown() {
    TransferService::shutdownCurrent();
}

} // namespace platform
