#pragma once

#include "cases/integrity/check/integritycheck.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class Acquisition;
class Case;
class FileInfo;
class IntegrityVerifier;
class Storage;

// The integrity verifications started from the selection, and the verdicts
// they left, shown as "integrityAltered" on the listed cases and acquisitions.
// The verifier, published to QML, is the one place a run's progress lives.
class IntegrityRuns : public QObject
{
    Q_OBJECT

public:
    // statusFile keeps the last verdict per package across runs.
    IntegrityRuns(const QString &statusFile, QObject *parent = nullptr);

    IntegrityVerifier *verifier() const { return m_verifier; }
    bool busy() const;
    // The whole case, or only that acquisition of it; false, nothing started,
    // while a run goes on or when an identifier could name another path.
    bool start(const Storage &storage, Case &item, const Acquisition *only,
               const QString &password);
    // Each case of rows and each acquisition listed in it.
    void markAltered(const Storage &storage, const QList<QObject *> &rows) const;

private:
    static IntegrityCheck::PackageRecord packageRecord(const QString &id, const FileInfo *archive);
    // Skips a missing acquisition and one already in ids.
    static void addAcquisition(IntegrityCheck::Request &request, QSet<QString> &ids,
                               const Acquisition *acquisition);
    // Each id names one folder entry of the case folder, nothing above or below.
    static bool safeIdentifiers(const QSet<QString> &ids);

    IntegrityVerifier *m_verifier;
};
