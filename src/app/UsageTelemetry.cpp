/*
 * Keeps the collector flags of the latest start in one atomic, where a negative value means not
 * started.
 */
#include "UsageTelemetry.h"

#include <atomic>

namespace Zandole {
namespace {
std::atomic<int> startedCollectors{-1};
}

void UsageTelemetry::InitializeAsync(const char*, int collectors) { startedCollectors = collectors; }

bool UsageTelemetry::started() { return startedCollectors >= 0; }

int UsageTelemetry::collectors() { return startedCollectors; }

} // namespace Zandole
