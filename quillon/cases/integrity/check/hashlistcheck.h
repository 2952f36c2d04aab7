#pragma once

#include "cases/integrity/check/integritycheck.h"

namespace IntegrityCheck {

// Package-relative "Evidences/<name>" -> where that file was extracted.
using EvidenceFiles = QMap<QString, QString>;

struct HashListMode
{
    bool reportUnrecorded = false; // files below root the list does not name
    bool evidenceMode = false;     // rows may start with the package name
    // The package's source folder: a copy a row's file still has there must
    // be the sealed file; one the packaging removed is no finding.
    QString looseFolder;
};

// Checks every row of the tab-separated hash list hashListName in root.
void checkHashList(const QString &root, const QString &hashListName, HashListMode mode,
                   Record &record, const CancelFlag &cancel, const ProgressCallback &progress,
                   const EvidenceFiles &evidenceFiles = {});

} // namespace IntegrityCheck
