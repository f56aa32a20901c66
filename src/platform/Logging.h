#pragma once

#include <QLoggingCategory>

// The platform library's logging category. Nothing logged in any of the categories
// names an address, a path of the user's or a secret.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

namespace platform {

// Called inside a catch block: logs under `category` that `step` failed, naming the
// exception's type only (exception messages may carry addresses or secrets).
void logSwallowedException(const QLoggingCategory& category, const char* step);

} // namespace platform
