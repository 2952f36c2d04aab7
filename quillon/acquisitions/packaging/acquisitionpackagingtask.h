#pragma once

#include "session/acquisition.h"

#include <QCoreApplication>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

class Storage;

// What the case manager does on the thread pool once the browser has left an
// acquisition folder: it notes the evidence packages that are missing, removes
// the temporary domain data, writes the hash list and builds the archive.
// Whatever fails becomes an issue of the packaging report stored in the
// archive; only a missing archive fails the task. The task works on a storage
// frozen when it is made, so that the GUI thread's session may change meanwhile.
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

    // The storage is frozen here, on the caller's thread; the token (owned
    // by the caller) receives the archive's identity.
    AcquisitionPackagingTask(const Storage &storage, const QStringList &expectedPackages,
                             Acquisition::ArchiveValidationToken *token, const QString &copyFolder,
                             StatusReport status);

    Result run();

    // "Evidences/<id>.zip" for each evidence, mail and evidence archive of the
    // acquisition that has an id, in that order, each once.
    static QStringList expectedEvidencePackages(Acquisition &acquisition,
                                                const QString &evidenceRoot);

private:
    QSharedPointer<Storage> m_storage;
    QStringList m_expectedPackages;
    Acquisition::ArchiveValidationToken *m_token;
    QString m_copyFolder;
    StatusReport m_status;
};
