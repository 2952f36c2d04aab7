#pragma once

#include "custody/eventlist/eventmodel.h"

#include "database/event.h"

#include "sqlite3program.h"

#include <QString>
#include <QStringList>

// What a session recorded of its chain of custody, read back for checks.

// "type|description|url" of every chain-of-custody row of the acquisition
// database, oldest first, as the sqlite3 program reads them.
inline QStringList custodyRows(const QString &databasePath)
{
    return runSqlite3(databasePath,
                      QStringLiteral("SELECT Event_Type || '|' || Event_Description || '|' "
                                     "|| ifnull(URL, '') FROM ChainOfCustody ORDER BY ID"));
}

// The descriptions an event list shows, top (newest) row first; also of rows
// whose event it released. On the model's thread.
inline QStringList listedDescriptions(const EventModel &model)
{
    QStringList descriptions;
    for (int row = 0; row < model.rowCount(); ++row)
        descriptions << model.index(row, EventModel::DescriptionColumn).data().toString();
    return descriptions;
}
