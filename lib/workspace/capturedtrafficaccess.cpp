#include "workspace/capturedtrafficaccess.h"

namespace {

// A plain pointer is constant-initialised, so it is null before any installer runs.
const CapturedTrafficAccess *s_access = nullptr;

} // namespace

const CapturedTrafficAccess *CapturedTrafficAccess::instance()
{
    return s_access;
}

void CapturedTrafficAccess::install(const CapturedTrafficAccess *access)
{
    s_access = access;
}
