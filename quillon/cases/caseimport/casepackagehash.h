#pragma once

#include <QString>

// The integrity check of an imported case package: the summary's MD5 values
// of the inner archive and of the report, and its time-stamp pair when one
// came with it. A case closed without its optional report has a summary that
// names none, and then no report must come with it. Failures are logged;
// safe on any thread.
bool checkHash(const QString &summary, const QString &report, const QString &archive,
               const QString &tsq, const QString &tsr);
