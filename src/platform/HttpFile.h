#pragma once

#include <QString>
#include <optional>

namespace platform {

// Blocking HTTP transfers of binary resources on libcurl, for the calling thread.
// Addresses are never logged.
class HttpFile {
public:
    // GETs `url` and reads only the reply's headers: the announced length of the body,
    // -1 when the reply gives none; absent when the request failed.
    static std::optional<qint64> ContentLength(const QString& url);

    // GETs `url` into the file at `path`, replacing its content with the bytes as
    // served. False on a transport failure or an HTTP error status.
    static bool DownloadTo(const QString& url, const QString& path);
};

} // namespace platform
