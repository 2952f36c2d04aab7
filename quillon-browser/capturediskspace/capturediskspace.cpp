/*
 * Answers with constants whatever the arguments: an invalid, zeroed snapshot, and Close without
 * any window.
 */
#include "capturediskspace/capturediskspace.h"

CaptureDiskSpace::Snapshot CaptureDiskSpace::check(const QString &)
{
    return {};
}

CaptureDiskSpace::Choice CaptureDiskSpace::prompt(const Snapshot &, const QString &,
                                                  const QString &, QWindow *)
{
    return Close;
}
