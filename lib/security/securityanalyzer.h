#pragma once

#include "norvalib_global.h"

#include <QString>

// The analysis of a text an investigator selected. Stateless: every function
// may be called from any thread.
namespace SecurityAnalyzer {

// The text with every dot and at-sign bracketed and http/https before "://"
// written hxxp/hxxps. Already defanged parts come out defanged once.
NORVALIB_EXPORT QString defangText(const QString &text);

// Undoes the defanged forms: hxxp/hxxps before "://", a dot in square, round
// or curly brackets, "[@]". Nothing else of the text changes.
NORVALIB_EXPORT QString refangText(const QString &text);

} // namespace SecurityAnalyzer
