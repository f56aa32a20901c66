/*
 * Defines the logging category under which playback code reports caught exceptions.
 */
#include "Logging.h"

Q_LOGGING_CATEGORY(lcPlayback, "zandole.playback")
