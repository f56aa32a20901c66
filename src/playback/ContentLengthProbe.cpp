/*
 * Fetches an announced body length: Start runs the blocking Run on a pool thread, with its own
 * copy of the address.
 */
#include "ContentLengthProbe.h"

#include "platform/BlockingIoPool.h"
#include "platform/HttpClient.h"

#include <QtConcurrent>

namespace Zandole::Helpers {

std::optional<qint64> ContentLengthProbe::Run(const QString& url) {
    return platform::HttpClient::ContentLength(url);
}

QFuture<std::optional<qint64>> ContentLengthProbe::Start(const QString& url) {
    return QtConcurrent::run(platform::BlockingIoPool::Instance(), [url] { return Run(url); });
}

} // namespace Zandole::Helpers
