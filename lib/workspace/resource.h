#pragma once

#include "norvalib_global.h"

#include "workspace/notificationbase.h"

// One entry of a workspace's resource list: a browser tab, or a group that heads
// the tabs following it. Used on the thread that owns it.
class NORVALIB_EXPORT Resource : public NotificationBase
{
    Q_OBJECT
    Q_PROPERTY(bool isGroup READ isGroup WRITE setIsGroup NOTIFY isGroupChanged)

public:
    explicit Resource(QObject *parent = nullptr);

    bool isGroup() const;
    void setIsGroup(const bool &isGroup);

signals:
    void isGroupChanged();

private:
    bool m_isGroup = false;
};
