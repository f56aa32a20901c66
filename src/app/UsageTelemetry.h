#pragma once

namespace Zandole {

// The usage-telemetry client: a local stand-in that only records that it was started.
// Nothing leaves the machine.
class UsageTelemetry {
public:
    // Collector flags as the client names them (Metadata | Session = 5).
    static void InitializeAsync(const char* instrumentationKey, int collectors);
    static bool started();
    static int collectors();
};

} // namespace Zandole
