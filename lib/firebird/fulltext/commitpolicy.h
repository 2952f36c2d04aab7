#pragma once

#include <chrono>
#include <cstddef>

// When an index's applied changes are committed to its folder: a Xapian
// commit rewrites every block the changes touch, so they are gathered first.
// Tests set the thresholds through the environment, read once per process.
struct CommitPolicy
{
    std::size_t documents = 64;
    std::size_t bytes = 16 * 1024 * 1024;
    std::chrono::milliseconds delay{1000};

    // NORVA_FTS_COMMIT_DOCUMENTS, NORVA_FTS_COMMIT_BYTES, NORVA_FTS_COMMIT_DELAY_MS.
    static CommitPolicy fromEnvironment();
};
