#pragma once

namespace platform {

// Whether an element takes part in the layout and is shown.
enum class Visibility { Visible, Collapsed };

} // namespace platform
