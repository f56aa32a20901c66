#pragma once

namespace platform::curl {

// Opens libcurl on a thread of the global pool, unless a request has opened it already.
// The application calls this once its first frame is out, so that the first request
// (the own audio list's, which the window waits for) finds the library loaded.
void OpenInBackground();

} // namespace platform::curl
