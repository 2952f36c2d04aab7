#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The evidences whose social metadata could not be fully collected, and the
// debug warning that names them in the acquisition's error file, written at
// most once. GUI thread.
class IncompleteSocialEvidence
{
    // The warning keeps the controller's translation context.
    Q_DECLARE_TR_FUNCTIONS(Quillon)

public:
    void note(const QString &evidenceId);
    // A discarded evidence is no longer named.
    void forget(const QString &evidenceId);
    // Appends the warning to the errors file unless none is incomplete or
    // it was saved already; says when it could not.
    void saveWarning(const QString &errorsFile, const QString &acquisitionId);

private:
    QStringList m_evidenceIds;
    bool m_warningSaved = false;
};
