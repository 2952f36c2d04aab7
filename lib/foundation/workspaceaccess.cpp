#include "foundation/workspaceaccess.h"

namespace {

// A plain pointer is constant-initialised, so it is null before any installer runs.
const WorkspaceAccess *s_access = nullptr;

} // namespace

const WorkspaceAccess *WorkspaceAccess::instance()
{
    return s_access;
}

void WorkspaceAccess::install(const WorkspaceAccess *access)
{
    s_access = access;
}
