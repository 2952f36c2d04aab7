#pragma once

#include "database/bodystore/requestresponsebodystore.h"

#include <QSharedPointer>
#include <QString>
#include <QTemporaryDir>

class AcquisitionDatabase;

// An acquisition database of a temporary folder of its own, with its
// captured-traffic store over embedded Firebird. Made and closed on the
// test's thread.
class BodyStoreDatabase
{
public:
    BodyStoreDatabase();
    ~BodyStoreDatabase();
    BodyStoreDatabase(const BodyStoreDatabase &) = delete;
    BodyStoreDatabase &operator=(const BodyStoreDatabase &) = delete;

    // Prepares the process's Firebird runtime (once) and creates the database;
    // false with the reason in *error.
    bool open(QString *error);
    void close();

    QSharedPointer<AcquisitionDatabase> database() const { return m_database; }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    QString storePath() const;

    // Flips the first byte of one of a body's stored chunks (the first unless
    // told) over a connection of its own, leaving the digests the store
    // recorded: a body altered after its capture.
    bool flipFirstByte(const QString &captureId, RequestResponseBodyStore::Direction direction,
                       qint64 sequence = 0);

private:
    QTemporaryDir m_appData;
    QTemporaryDir m_dir;
    QSharedPointer<AcquisitionDatabase> m_database;
};
