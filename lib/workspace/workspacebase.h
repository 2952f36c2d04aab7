#pragma once

#include "norvalib_global.h"

#include "workspace/browserinstancebase.h"

#include <QList>
#include <QVariant>

// One investigation workspace with its ordered list of resources (QVariants
// holding Resource pointers). Used on the thread that owns it.
class NORVALIB_EXPORT WorkspaceBase : public BrowserInstanceBase
{
    Q_OBJECT
    Q_PROPERTY(QVariantList resources READ resources WRITE setResources
                   NOTIFY resourcesChanged)

public:
    explicit WorkspaceBase(QObject *parent = nullptr);

    // A copy of the list; the objects stay owned as they are.
    QList<QVariant> resources() const;
    // Replaces the list; notifies only when it differs.
    void setResources(const QList<QVariant> &resources);

signals:
    void resourcesChanged();

private:
    QList<QVariant> m_resources;
};
