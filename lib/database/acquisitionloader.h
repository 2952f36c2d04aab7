#pragma once

#include <QSharedPointer>
#include <QSqlRecord>
#include <QString>

class Acquisition;
class AcquisitionDatabase;
class Storage;
class TableAcquisitionMeta;

// Turns AcquisitionMeta rows back into Acquisition objects (settings, options,
// metadata values, archive and summary file information), or makes the
// corrupted placeholder of a database that cannot be read. Every acquisition it
// makes holds the database, so the database lives as long as they do. Runs on
// the database's owner thread; the acquisitions have no parent.
class AcquisitionLoader
{
public:
    AcquisitionLoader(const TableAcquisitionMeta &names,
                      const QSharedPointer<AcquisitionDatabase> &database,
                      const QSharedPointer<Storage> &storage);

    // Columns added by later layouts may be missing from the row.
    Acquisition *fromRow(const QSqlRecord &row) const;
    // Named after the database file: uid from the name, start from its time.
    Acquisition *corrupted(const QString &databasePath) const;

private:
    void readSettings(const QSqlRecord &row, Acquisition *acquisition) const;
    void readOptions(const QSqlRecord &row, Acquisition *acquisition) const;
    void readFlags(const QSqlRecord &row, Acquisition *acquisition) const;
    void readMetaValues(const QSqlRecord &row, Acquisition *acquisition) const;
    void attachFiles(Acquisition *acquisition) const;

    const TableAcquisitionMeta &m_names;
    QSharedPointer<AcquisitionDatabase> m_database;
    QSharedPointer<Storage> m_storage;
};
