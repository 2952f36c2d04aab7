#pragma once

#include "norvalib_global.h"

#include <QString>
#include <QStringList>

class Acquisition;

// The acquisition report lists the evidence packages of
// Acquisition::evidencesArchive; finalisation checks that list against the
// packages it validated before it writes the report.

// True for a name that stays inside its folder: not empty, "." or "..", and
// without separators or NUL.
NORVALIB_EXPORT bool isPlainFileName(const QString &name);

// True when the uids of evidencesArchive are exactly validatedUids and, when
// extracted is set, every listed package whose record carries a SHA-256 names a
// file in evidenceRoot (where the validated packages were extracted) with that
// SHA-256. Otherwise logs a critical line naming the difference and returns false.
NORVALIB_EXPORT bool reportListMatchesPackages(Acquisition &acquisition,
                                               const QStringList &validatedUids,
                                               const QString &evidenceRoot, bool extracted);
