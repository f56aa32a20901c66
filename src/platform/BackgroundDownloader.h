#pragma once

#include "DownloadOperation.h"

#include <QFuture>
#include <QList>
#include <QUrl>

namespace platform {

// Makes background transfers and lists the ones the application has: those it started
// in this run, and those of earlier runs that did not end (found in the transfer
// registry in the application's data folder).
class BackgroundDownloader {
public:
    // How many persistent transfers move bytes at once; the others wait their turn,
    // reported as Idle.
    static constexpr int RunningTransferLimit = 4;

    // A transfer of `address` into `resultFile`, not started yet; throws
    // std::invalid_argument for an address that is not http or https (WebAddress), or
    // without a file. The operation keeps the address text exactly as given.
    DownloadOperationPtr CreateDownload(const QString& address, const StorageFilePtr& resultFile,
                                        TransferLifetime lifetime = TransferLifetime::Persistent);

    // Whether CreateDownload takes `address`; checked before a result file is made.
    static bool IsDownloadable(const QString& address);

    // The transfers started and not yet ended (cancelled, or completed and attached to),
    // in the order they were started.
    static QFuture<QList<DownloadOperationPtr>> GetCurrentDownloadsAsync();

    // Linux sets no limits on background transfers, so there is nothing to lift: the
    // answer is always yes.
    static QFuture<bool>
    RequestUnconstrainedDownloadsAsync(const QList<DownloadOperationPtr>& operations);

    // Stops every running transfer as an end of the process does (the registry keeps
    // them for the next run) and forgets this run's transfers; the next use reads the
    // registry again. Runs by itself when the application object goes away.
    static void Shutdown();
};

} // namespace platform
