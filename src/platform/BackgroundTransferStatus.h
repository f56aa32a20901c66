#pragma once

#include <cstdint>

namespace platform {

// State of a background transfer; the values are those stored in the download list file.
enum class BackgroundTransferStatus : std::int32_t {
    Idle = 0,
    Running = 1,
    PausedByApplication = 2,
    PausedCostedNetwork = 3,
    PausedNoNetwork = 4,
    Completed = 5,
    Canceled = 6,
    Error = 7,
    PausedSystemPolicy = 32,
};

} // namespace platform
