#pragma once

#include "cases/integrity/check/integritycheck.h"

namespace IntegrityCheck {

// Vets an untrusted archive's directory, then extracts it into folder and
// checks that every listed file arrived with its listed size. program is the
// 7-Zip program of the run. False when anything stopped it; the findings are
// on the record.
bool extract(const QString &program, const QString &archive, const QString &folder,
             const QString &password, Record &record, const CancelFlag &cancel,
             const ProgressCallback &progress);

} // namespace IntegrityCheck
