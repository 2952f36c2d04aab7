#pragma once

#include "norvalib_global.h"

#include <QRecursiveMutex>

// Serialises every use of the process-wide JsonLogic evaluator by the rules.
// Re-entrant: an extra operator evaluates its operands under it while the
// evaluation that called the operator still holds it on the same thread.
NORVALIB_EXPORT QRecursiveMutex &evaluatorLock();
