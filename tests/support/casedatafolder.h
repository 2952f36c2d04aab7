#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>

class AcquisitionDatabase;
class SessionInfo;
class Storage;

// A data folder as the case manager meets it, written with the library's own
// case and acquisition databases: cases, acquisitions with evidence, and the
// faults a data folder can hold. The session and the storage are the ones a
// test hands to the code under test; every write puts the session's case and
// acquisition ids back.
class CaseDataFolder
{
public:
    struct CaseEntry
    {
        QString id;
        QString externalId;
        QString state = QStringLiteral("Open");
        QString description;
        QDateTime created;
    };
    struct AcquisitionEntry
    {
        QString id;
        QString name;
        // 0 web, 1 mobile, 2 mail, 3 screen.
        int type = 0;
        int evidence = 0;
        qint64 durationMs = 60000;
        // Each evidence sealed by the browser: its package "Evidences/<id>.zip"
        // holding the screenshot, and the package's record.
        bool packaged = false;
        // The DNS over HTTPS mode asked for, with its resolvers, and the
        // browser's record of it: -1 none, 0 not applied, 1 applied.
        int dnsOverHttps = 0;
        QString dnsOverHttpsServers = QString();
        int dnsOverHttpsApplied = -1;
    };

    CaseDataFolder();
    ~CaseDataFolder();

    QString root() const { return m_dir.path(); }
    QString userFolder() const;
    QString caseFolder(const QString &caseId) const;
    QString acquisitionDatabase(const QString &caseId, const QString &acquisitionId) const;
    QString caseDatabase(const QString &caseId) const;
    // The case's row in its own database as sqlite3 reads it, by column name;
    // empty unless the database holds exactly one case.
    QJsonObject storedCase(const QString &caseId) const;

    // The case folder with its case database holding this one case.
    bool addCase(const CaseEntry &entry);
    // A case folder without its case database.
    bool addCaseFolder(const QString &caseId);
    // Moves the case folder below another folder of the user folder.
    bool moveBelow(const QString &caseId, const QString &folder);
    // The acquisition's folder and database, with a screenshot file and its
    // chain-of-custody row for each evidence; started at the time of its id.
    bool addAcquisition(const QString &caseId, const AcquisitionEntry &entry);
    // An acquisition folder whose database file is no database.
    bool addUnreadableAcquisition(const QString &caseId, const QString &acquisitionId);

    QSharedPointer<SessionInfo> session;
    QSharedPointer<Storage> storage;

private:
    bool recordEvidence(AcquisitionDatabase &database, const QString &folder,
                        const QString &acquisitionId, int index, bool packaged);

    QTemporaryDir m_dir;
};
