#include "rules/xaptevaluatorlock.h"

QRecursiveMutex &evaluatorLock()
{
    static QRecursiveMutex lock;
    return lock;
}
