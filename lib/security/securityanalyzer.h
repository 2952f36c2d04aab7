#pragma once

#include "norvalib_global.h"
#include "security/securitylimits.h"

#include <QString>
#include <QVariantMap>

// The analysis of a text an investigator selected. Stateless: every function
// may be called from any thread.
namespace SecurityAnalyzer {

// Runs analysis operation 0 (extract indicators), 1 (identify the text type)
// or 2 (decode a JSON Web Token) on the text, after refusing a text of more
// than policy.analyzeBytes UTF-8 bytes whatever the operation.
NORVALIB_EXPORT QVariantMap transform(const QString &text, int operation,
                                      const SecurityLimits::Policy &policy);
// The same under the default limits.
NORVALIB_EXPORT QVariantMap transform(const QString &text, int operation);

// The text with every dot and at-sign bracketed and http/https before "://"
// written hxxp/hxxps. Already defanged parts come out defanged once.
NORVALIB_EXPORT QString defangText(const QString &text);

// Undoes the defanged forms: hxxp/hxxps before "://", a dot in square, round
// or curly brackets, "[@]". Nothing else of the text changes.
NORVALIB_EXPORT QString refangText(const QString &text);

} // namespace SecurityAnalyzer
