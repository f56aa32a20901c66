#pragma once

#include <QFuture>
#include <QString>
#include <optional>

namespace Zandole::Helpers {

// Asks for an address with a GET and reads only the reply's headers, on a thread of the
// blocking I/O pool.
// Yields the announced body length (-1 when the reply gives none), or absent when the
// request failed. The address is never logged.
class ContentLengthProbe {
public:
    static QFuture<std::optional<qint64>> Start(const QString& url);
    // The same, blocking the calling thread.
    static std::optional<qint64> Run(const QString& url);
};

} // namespace Zandole::Helpers
