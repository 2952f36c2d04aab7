#pragma once

#include "cases/integrity/check/hashlistcheck.h"
#include "cases/integrity/check/integritycheck.h"

namespace IntegrityCheck {

// Carries out one request on the calling thread: a private folder below the
// request's temporary folder, the closed case's package first, then every
// acquisition with its evidence packages, one record published per package.
// Failures are findings in the result; nothing is thrown.
Result run(const Request &request, const CancelFlag &cancel, const ProgressCallback &progress,
           const LogCallback &log, const AcquisitionProgressCallback &acquisitionProgress,
           const RecordCallback &recordCallback);

// One acquisition archive and everything inside it; program is the run's 7-Zip.
// Rows of its list naming "Evidences/" files it does not hold are looked up
// in the evidence bundles, then among the files the acquisition folder keeps;
// every copy that folder still has of a sealed file, its list among them,
// must equal the sealed one.
void checkAcquisitionPackage(const QString &program, const QString &archive,
                             const PackageRecord &expected, const QString &temporaryFolder,
                             Record &record, const CancelFlag &cancel,
                             const ProgressCallback &progress,
                             const QString &acquisitionFolder = QString());

} // namespace IntegrityCheck
