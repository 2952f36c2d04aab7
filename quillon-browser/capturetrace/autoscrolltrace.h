#pragma once

// The controller's single diagnostics sink of the autoscroll path: a fixed
// vocabulary of stages and keys, one bounded and sanitised record per stage,
// at most 512 records a minute.
class AutoscrollTrace
{
};
