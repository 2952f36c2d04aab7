#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class TableAcquisitionMeta;
class TableChainOfCustody;
class TableDomain;
class TableEvidence;
class TableEvidenceMeta;
class TableHistory;

// The opening checks and the schema of an acquisition database file, over the
// table objects of the database that owns the connection. Runs on the
// connection's owner thread. Each failure is described in `error`.
class AcquisitionSchema
{
public:
    AcquisitionSchema(const TableChainOfCustody &chainOfCustody, const TableDomain &domain,
                      const TableHistory &history, const TableEvidence &evidence,
                      const TableEvidenceMeta &evidenceMeta,
                      const TableAcquisitionMeta &acquisitionMeta);

    static bool enableForeignKeys(const QSqlDatabase &db, QString *error);
    // One reported problem at most, so that opening stays fast on large files.
    static bool probeIntegrity(const QSqlDatabase &db, QString *error);
    // Journal and sync settings of a writable connection.
    static bool makeDurable(const QSqlDatabase &db, QString *error);

    // The few columns a reader needs; changes nothing.
    bool checkReadOnly(const QSqlDatabase &db, QString *error) const;
    // Creates missing tables and checks every required column; meant to run
    // inside one transaction.
    bool initialize(QSqlDatabase &db, QString *error) const;

    static bool checkRequiredColumns(const QSqlDatabase &db, const QString &table,
                                     const QStringList &columns, QString *error);

private:
    bool createTables(QSqlDatabase &db) const;
    QList<QPair<QString, QStringList>> requiredColumns() const;
    QStringList requiredAcquisitionMetaColumns() const;
    static bool execute(const QSqlDatabase &db, const QString &statement, QString *error);

    const TableChainOfCustody &m_chainOfCustody;
    const TableDomain &m_domain;
    const TableHistory &m_history;
    const TableEvidence &m_evidence;
    const TableEvidenceMeta &m_evidenceMeta;
    const TableAcquisitionMeta &m_acquisitionMeta;
};
