#pragma once

#include "norvalib_global.h"

#include "foundation/objectbase.h"

// A named object with an unread-notification count; the base of the workspace
// model classes. Used on the thread that owns it.
class NORVALIB_EXPORT NotificationBase : public ObjectBase
{
    Q_OBJECT
    Q_PROPERTY(int notificationCount READ notificationCount WRITE setNotificationCount
                   NOTIFY notificationCountChanged)

public:
    explicit NotificationBase(QObject *parent = nullptr);

    int notificationCount() const;
    void setNotificationCount(const int &notificationCount);

signals:
    void notificationCountChanged();

private:
    int m_notificationCount = 0;
};
