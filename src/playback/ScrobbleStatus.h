#pragma once

#include <cstdint>

namespace Zandole::Helpers {

// Whether the current track has been scrobbled.
enum class ScrobbleStatus : std::int32_t {
    Success = 0, // the scrobble request succeeded
    Error = 1,   // the request failed; not repeated for this track
    No = 2,      // not scrobbled yet; set at every track change
};

} // namespace Zandole::Helpers
