/*
 * Writes one Evidence row by building a single INSERT statement for the sqlite3 program, with each
 * value from the test passed in hexadecimal.
 */
#include "reviewevidencerow.h"

#include "sqlite3program.h"

#include <QFileInfo>

namespace ReviewEvidenceRow {

namespace {

// Bytes from the test as an SQL literal that no quote in them can end.
QString textLiteral(const QByteArray &bytes)
{
    // The bytes a'b give CAST(X'612762' AS TEXT); the cast makes SQLite store them as text and not
    // as a blob.
    return QStringLiteral("CAST(X'%1' AS TEXT)").arg(QString::fromLatin1(bytes.toHex()));
}

QString blobLiteral(const QByteArray &bytes)
{
    // Without a cast the value stays a blob; empty content gives X'', an empty blob and not NULL.
    return QStringLiteral("X'%1'").arg(QString::fromLatin1(bytes.toHex()));
}

} // namespace

bool insert(const QString &databasePath, const Row &row)
{
    const QString insert =
        QStringLiteral("INSERT INTO Evidence (Evidence_ID, Type, FileName, FilePath, Image, "
                       "TimeStamp_UTC) VALUES (%1, %2, %3, %4, %5, '2026-12-16 10:00:00');")
            .arg(textLiteral(row.uid.toUtf8()), textLiteral(row.type.toUtf8()),
                 textLiteral(QFileInfo(row.relativePath).fileName().toUtf8()),
                 textLiteral(row.relativePath.toUtf8()), blobLiteral(row.content));
    bool ok = false;
    runSqlite3(databasePath, insert, &ok, false);
    return ok;
}

} // namespace ReviewEvidenceRow
