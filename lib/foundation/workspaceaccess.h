#pragma once

#include "norvalib_global.h"
#include "foundation/sqlquerywrapper.h"

#include <QList>
#include <QString>
#include <QVariant>

class ObjectBase;
class QObject;
class Resource;
class TrelkDatabase;
class WorkspaceDatabase;

// What the general utilities and the exit-node headers use of the workspace
// classes (workspaces, resources and their databases), which sit in the
// workspace layer above foundation. That layer implements it and installs the
// implementation when the library loads; until then instance() is null.
class NORVALIB_EXPORT WorkspaceAccess
{
public:
    virtual ~WorkspaceAccess() = default;

    static const WorkspaceAccess *instance();
    static void install(const WorkspaceAccess *access);

    // WorkspaceDatabase::transaction, sqlQueryWrapper and transactionCommit.
    virtual bool transaction(WorkspaceDatabase *db, const QString &name) const = 0;
    virtual SqlQueryWrapper sqlQueryWrapper(WorkspaceDatabase *db) const = 0;
    virtual bool transactionCommit(WorkspaceDatabase *db) const = 0;

    // WorkspaceBase::resources of a QVariant holding a WorkspaceBase pointer;
    // empty when it holds none.
    virtual QList<QVariant> resources(const QVariant &workspace) const = 0;
    // The object, or the object a QVariant holds, as a Resource; null when it is none.
    virtual Resource *resource(QObject *object) const = 0;
    virtual Resource *resource(const QVariant &entry) const = 0;
    virtual ObjectBase *object(Resource *resource) const = 0;
    virtual bool isGroup(const Resource *resource) const = 0;

    // Resource::getHeaderByName, addHeader, headers and removeHeader.
    virtual QVariant headerByName(const Resource *resource, const QString &name) const = 0;
    virtual void addHeader(Resource *resource, ObjectBase *header) const = 0;
    virtual QList<QVariant> headers(const Resource *resource) const = 0;
    virtual void removeHeader(Resource *resource, const QVariant &entry,
                              TrelkDatabase *database, bool emitSignal) const = 0;
};
