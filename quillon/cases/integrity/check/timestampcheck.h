#pragma once

#include "cases/integrity/check/integritycheck.h"

namespace IntegrityCheck {

// Validates the RFC 3161 pair (summary + ".tsq", ".tsr") over a summary on
// private copies in folder against the deployment's authority certificates.
// Returns the validated copy of the summary, or empty with the finding: an
// unstamped summary cannot be shown to be the sealed one.
QString checkSummaryStamp(const QString &summaryPath, const QString &folder, Record &record);
// Offline check of a blockchain receipt: every transaction that is neither
// the library's placeholder nor its failure form must name the summary's
// SHA-256; a receipt that is no JSON object, or a transaction that is none,
// names nothing. No receipt is no finding: a failed submission leaves it
// out. Whether the transactions are on a chain stays unchecked.
void checkSummaryReceipt(const QString &receiptPath, const QString &summaryPath, Record &record);

} // namespace IntegrityCheck
