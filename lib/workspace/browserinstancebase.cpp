#include "workspace/browserinstancebase.h"

BrowserInstanceBase::BrowserInstanceBase(QObject *parent)
    : NotificationBase(parent)
{
}
