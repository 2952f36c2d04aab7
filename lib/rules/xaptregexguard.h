#pragma once

#include <QRegularExpression>
#include <QString>

// The checks that keep a rule's regular expression from running away: rule
// patterns are outside input and are compiled only behind them.
namespace XAPTRegexGuard {

// Whether the pattern has a group holding "+" or "*" that is itself repeated
// ("(a+)+", "(x*) {2,}"), the shape of catastrophic backtracking.
bool hasNestedRepetition(const QString &pattern);

// The pattern compiled as rules compile it: no capturing groups, Unicode
// properties; case-sensitive and "." short of line breaks unless the pattern
// says otherwise.
QRegularExpression compiled(const QString &pattern);

} // namespace XAPTRegexGuard
