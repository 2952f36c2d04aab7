#pragma once

#include "sqlite3program.h"
#include "testfiles.h"

#include "database/acquisitiondatabase.h"

#include <QDir>
#include <QDirIterator>
#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// The acquisition database of a finished acquisition as a review finds it:
// the schema the browser made while acquiring, then one AcquisitionMeta row
// per id written with the sqlite3 program (the reviewed acquisition first; a
// second id makes a case a review must refuse). False when it could not be made.
inline bool writeReviewableAcquisitionDatabase(const QString &path,
                                               const QStringList &acquisitionIds)
{
    {
        const QSharedPointer<AcquisitionDatabase> database =
            AcquisitionDatabase::create(path, acquisitionIds.value(0), 2, false);
        if (!database->isReady())
            return false;
        database->Close();
    }
    QString statements;
    for (const QString &id : acquisitionIds)
        statements += QStringLiteral("INSERT INTO AcquisitionMeta (AcquisitionID, Name) "
                                     "VALUES ('%1', 'Acquisition %1');")
                          .arg(id);
    bool ok = false;
    runSqlite3(path, statements, &ok, false);
    return ok;
}

// Every file below the folder with its SHA-256 as sha256sum prints it, to show
// that a review changed no byte and added no file.
inline QHash<QString, QString> folderDigests(const QString &folder)
{
    QStringList files;
    // No FIFO, socket or device: reading one would block or change it.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return toolDigests(QStringLiteral("sha256sum"), {}, files);
}
