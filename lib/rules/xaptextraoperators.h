#pragma once

#include "norvalib_global.h"

// The condition operators that the rule engine adds to the process-wide
// JsonLogic evaluator: "starts_with", "ends_with" and "regex".
namespace XAPTExtraOperators {

// Adds the operators. The first engine of the process runs it, once.
void registerAll();

// How many times registerAll ran in this process, for the tests of that "once".
NORVALIB_EXPORT int registrationCount();

} // namespace XAPTExtraOperators
