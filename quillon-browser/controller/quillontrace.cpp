// The autoscroll diagnostics trace, the options record and the review tree's
// path tests.
#include "controller/quillon.h"

void Quillon::traceElementAutoscroll(QString, qlonglong, QVariantMap) {}

void Quillon::recordAutoscrollOptions(QVariant, QVariant, bool, bool, bool, bool, bool, bool, int)
{
}

bool Quillon::needExpandTree(QString)
{
    return false;
}

bool Quillon::isTreeNodeVisible(QString)
{
    return false;
}
