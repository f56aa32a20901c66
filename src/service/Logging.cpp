/*
 * Defines the category under which the service code logs.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcService, "zandole.service")
