#pragma once

#include <QString>
#include <optional>

namespace platform {

// A text that may be absent. Absent and empty are different values everywhere in the
// system (requests and files depend on the difference), so they are never folded into
// one QString.
using OptionalText = std::optional<QString>;

} // namespace platform
