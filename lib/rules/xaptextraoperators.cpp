#include "rules/xaptextraoperators.h"

#include <atomic>

namespace {

std::atomic<int> registrations{0};

} // namespace

namespace XAPTExtraOperators {

void registerAll()
{
    ++registrations;
    // No operator is added yet: they come with the evaluation of rule contexts.
}

int registrationCount()
{
    return registrations.load();
}

} // namespace XAPTExtraOperators
