#pragma once

#include <QtGlobal>

// Whether `pid` is `root` or one of its descendants, by the parent links in
// /proc; false for a process that is gone.
bool isInProcessTree(quint32 pid, quint32 root);
