#pragma once

#include <QString>
#include <QVariantMap>

// The analysis operations that read the selected text as a whole rather than
// searching inside it. Reached through SecurityAnalyzer::transform, which has
// applied the size limit; stateless, callable from any thread.
namespace SecurityAnalyzer {

// The kinds of value the whole text could be, most plausible first, in
// "types", "matches", "primaryType" and "primaryConfidence", with a report in
// "result". Fails only on an empty or blank text.
QVariantMap identifyText(const QString &text);

// A compact JSON Web Token taken apart for reading: "header" and "payload" as
// indented JSON, "signature" as written. The signature is never verified,
// whatever algorithm the header names, and "warning" says so.
QVariantMap decodeJwt(const QString &text);

} // namespace SecurityAnalyzer
