#pragma once

// A secret handed over in an environment variable (Linux): the variable
// leaves the environment that child processes inherit, and its text is
// overwritten where the kernel keeps showing it, in the initial environment
// block read through /proc/<pid>/environ. Read the value first; the copy a
// QProcessEnvironment took before is the holder's to clear. False when the
// initial block could not be found (the variable has left the environment
// all the same).
bool removeSecretVariable(const char *name);
