#pragma once

#include <sys/types.h>

class QProcess;

// A program a test starts ends with the test's process should that be killed (at its
// time-out, say), so that none outlives its test holding a display, a port or a lock
// table that later tests need. It is asked to end (SIGTERM), so that it can let go of
// them as it does at a normal end.

// Called in the child between fork and exec; parent is the test's process.
void tieToParent(pid_t parent);
// Ties the children the process starts from now on.
void tieToThisProcess(QProcess &process);
