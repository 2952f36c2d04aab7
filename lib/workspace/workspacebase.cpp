#include "workspace/workspacebase.h"

WorkspaceBase::WorkspaceBase(QObject *parent)
    : BrowserInstanceBase(parent)
{
}

QList<QVariant> WorkspaceBase::resources() const
{
    return m_resources;
}

void WorkspaceBase::setResources(const QList<QVariant> &resources)
{
    if (m_resources == resources)
        return;
    m_resources = resources;
    emit resourcesChanged();
}
