#include "workspace/resource.h"

Resource::Resource(QObject *parent)
    : NotificationBase(parent)
{
}

bool Resource::isGroup() const
{
    return m_isGroup;
}

void Resource::setIsGroup(const bool &isGroup)
{
    if (m_isGroup == isGroup)
        return;
    m_isGroup = isGroup;
    emit isGroupChanged();
}
