/*
 * Fills the commit thresholds from the environment, keeping the default where a variable is unset,
 * empty or zero.
 */
#include "commitpolicy.h"

#include <cstdlib>

namespace {

// A positive number from the environment, or the fallback.
unsigned long long setting(const char *name, unsigned long long fallback)
{
    const char *text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char *end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // The number must reach the end of the text: for "64k" parsing stops at "k", so the fallback
    // is used.
    return *end == '\0' && value > 0 ? value : fallback;
}

} // namespace

CommitPolicy CommitPolicy::fromEnvironment()
{
    CommitPolicy policy;
    policy.documents = setting("NORVA_FTS_COMMIT_DOCUMENTS", policy.documents);
    policy.bytes = setting("NORVA_FTS_COMMIT_BYTES", policy.bytes);
    policy.delay = std::chrono::milliseconds(setting(
        "NORVA_FTS_COMMIT_DELAY_MS", static_cast<unsigned long long>(policy.delay.count())));
    return policy;
}
