#pragma once

#include "session/acquisition.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>

class SessionInfo;

// What the case manager does on the thread pool once the browser has left an
// acquisition folder: it notes the evidence packages that are missing, removes
// the temporary domain data, writes the hash list and builds the archive.
// Whatever fails becomes an issue of the packaging report stored in the
// archive; only a missing archive fails the task. The task works on paths of
// its own, so that the session may change meanwhile on the GUI thread.
class AcquisitionPackagingTask
{
    // Its texts are the controller's.
    Q_DECLARE_TR_FUNCTIONS(QuillonController)

public:
    // Receives each stage text, on the task's thread.
    using StatusReport = std::function<void(const QString &)>;

    struct Result
    {
        bool archived = false;
        // Why the domain data stayed; empty when it was removed or absent.
        QString domainCacheError;
        // Set when the archive could not be created.
        QString failureText;
    };

    // The session's data folder, user, case and acquisition are copied; the
    // token (owned by the caller) receives the archive's identity.
    AcquisitionPackagingTask(const SessionInfo &session, const QString &dataFolder,
                             const QStringList &expectedPackages,
                             Acquisition::ArchiveValidationToken *token, const QString &copyFolder,
                             StatusReport status);

    Result run();

    // "Evidences/<id>.zip" for each evidence, mail and evidence archive of the
    // acquisition that has an id, in that order, each once.
    static QStringList expectedEvidencePackages(Acquisition &acquisition,
                                                const QString &evidenceRoot);

private:
    QString m_userEmail;
    QString m_caseId;
    QString m_acquisitionId;
    QString m_dataFolder;
    QStringList m_expectedPackages;
    Acquisition::ArchiveValidationToken *m_token;
    QString m_copyFolder;
    StatusReport m_status;
};
