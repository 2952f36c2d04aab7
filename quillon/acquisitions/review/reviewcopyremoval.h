#pragma once

struct ReviewCleanupPlan;
struct ReviewCleanupTargets;

// Removes the collected review copy between two audit records: the files
// first, then the folders left empty, and a closed case's package copies
// only when every file went. True when nothing failed. Worker thread.
bool removeReviewCopy(const ReviewCleanupTargets &targets);

// The stored cleanup task: collects the targets of the plan and removes them.
bool reviewCleanupTask(const ReviewCleanupPlan &plan);
