#include "screencapture/screencapturelog.h"

Q_LOGGING_CATEGORY(lcScreenCapture, "sablonet.screencapture")
