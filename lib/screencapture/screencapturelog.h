#pragma once

#include "norvalib_global.h"

#include <QLoggingCategory>

// "sablonet.screencapture"; declared by hand to export it (the macro that
// exports one came after Qt 6.4).
NORVALIB_EXPORT const QLoggingCategory &lcScreenCapture();
