#pragma once

#include "norvalib_global.h"

#include "workspace/notificationbase.h"

// The state that every browser instance shares. Its running, editing and usage
// state is not held yet; it keeps the workspace classes in their place below
// NotificationBase.
class NORVALIB_EXPORT BrowserInstanceBase : public NotificationBase
{
    Q_OBJECT

public:
    explicit BrowserInstanceBase(QObject *parent = nullptr);
};
