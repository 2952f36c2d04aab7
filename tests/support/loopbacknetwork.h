#pragma once

#include <QString>

// Moves the calling thread, and the processes it starts from then on, into a
// network namespace of its own in which only loopback is up: a program under
// test can listen on 127.0.0.1 and reach nothing else. Needs root (or
// CAP_SYS_ADMIN); false with the reason in error otherwise.
bool enterLoopbackOnlyNetwork(QString *error);
