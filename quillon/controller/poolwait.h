#pragma once

#include <functional>

// Runs the task on the global pool while this thread goes on with its events
// (queued calls, timers, input); returns once the task is done.
void waitOnPool(const std::function<void()> &task);
