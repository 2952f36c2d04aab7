/*
 * Defines the logging category that the video sources write to.
 */
#include "video/videolog.h"

Q_LOGGING_CATEGORY(lcVideo, "sablonet.video")
