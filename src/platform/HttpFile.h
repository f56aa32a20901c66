#pragma once

#include <QString>

namespace platform {

// Blocking HTTP transfers of binary resources on libcurl, for the calling thread.
// Addresses are never logged.
class HttpFile {
public:
    // GETs `url` into the file at `path`, replacing its content with the bytes as
    // served. False on a transport failure or an HTTP error status; the file is then
    // left empty, never with part of the body.
    static bool DownloadTo(const QString& url, const QString& path);
};

} // namespace platform
