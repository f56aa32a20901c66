#pragma once

#include "platform/Logging.h"

// The service library's logging category (see platform/Logging.h for what may be logged).
Q_DECLARE_LOGGING_CATEGORY(lcService)
