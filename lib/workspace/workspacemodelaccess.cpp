/*
 * Gives foundation's code a way to reach the workspace classes without including their headers.
 * One stateless object implements WorkspaceAccess by forwarding to the database, workspace or
 * resource passed in, and it is installed while static objects are initialised. The forwarding
 * calls dereference their pointers unchecked, so callers must pass non-null ones.
 */
#include "foundation/objectbase.h"
#include "foundation/workspaceaccess.h"
#include "workspace/resource.h"
#include "workspace/trelkdatabase.h"
#include "workspace/workspacebase.h"
#include "workspace/workspacedatabase.h"

namespace {

// The workspace classes as foundation's utilities see them (WorkspaceAccess).
class WorkspaceModelAccess final : public WorkspaceAccess
{
public:
    bool transaction(WorkspaceDatabase *db, const QString &name) const override
    {
        return db->transaction(name);
    }

    SqlQueryWrapper sqlQueryWrapper(WorkspaceDatabase *db) const override
    {
        return db->sqlQueryWrapper();
    }

    bool transactionCommit(WorkspaceDatabase *db) const override
    {
        return db->transactionCommit();
    }

    QList<QVariant> resources(const QVariant &workspace) const override
    {
        const WorkspaceBase *base = workspace.value<WorkspaceBase *>();
        // A QVariant without a WorkspaceBase pointer yields an empty list rather than a crash.
        return base ? base->resources() : QList<QVariant>();
    }

    Resource *resource(QObject *object) const override { return qobject_cast<Resource *>(object); }

    // Null when the QVariant holds no Resource, just as the cast above returns null for another
    // type.
    Resource *resource(const QVariant &entry) const override { return entry.value<Resource *>(); }

    // An implicit upcast that needs the full Resource definition; null stays null.
    ObjectBase *object(Resource *resource) const override { return resource; }

    bool isGroup(const Resource *resource) const override { return resource->isGroup(); }

    QVariant headerByName(const Resource *resource, const QString &name) const override
    {
        return resource->getHeaderByName(name);
    }

    void addHeader(Resource *resource, ObjectBase *header) const override
    {
        resource->addHeader(header);
    }

    QList<QVariant> headers(const Resource *resource) const override
    {
        return resource->headers();
    }

    void removeHeader(Resource *resource, const QVariant &entry, TrelkDatabase *database,
                      bool emitSignal) const override
    {
        resource->removeHeader(entry, database, emitSignal);
    }
};

// Must stay above accessInstalled: objects in one source file are initialised in order of
// definition, and install receives this address.
const WorkspaceModelAccess access{};
// The comma expression runs install for its effect and yields true, which gives the call a
// variable to initialise at namespace scope.
[[maybe_unused]] const bool accessInstalled = (WorkspaceAccess::install(&access), true);

} // namespace
