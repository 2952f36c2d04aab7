#include "hostfacts/systeminformation.h"

bool writeSystemInformation(const QString &)
{
    return false;
}
