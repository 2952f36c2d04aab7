#include "workspace/notificationbase.h"

NotificationBase::NotificationBase(QObject *parent)
    : ObjectBase(parent)
{
}

int NotificationBase::notificationCount() const
{
    return m_notificationCount;
}

void NotificationBase::setNotificationCount(const int &notificationCount)
{
    if (m_notificationCount == notificationCount)
        return;
    m_notificationCount = notificationCount;
    emit notificationCountChanged();
}
