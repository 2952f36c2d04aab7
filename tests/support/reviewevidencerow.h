#pragma once

#include <QByteArray>
#include <QString>

// An Evidence row of the acquisition database as the recorders store one for a file of the
// acquisition folder: its type, its name, its path below the folder as given (with or
// without the leading separator) and its content in the Image column, written with the
// sqlite3 program. A review loads it into the acquisition's lists by its type.
namespace ReviewEvidenceRow {

struct Row
{
    QString uid;
    QString type; // Mail, Screenshot, ...
    QString relativePath;
    QByteArray content;
};

// False when the row could not be written.
bool insert(const QString &databasePath, const Row &row);

} // namespace ReviewEvidenceRow
