/*
 * Fetches one Evidence row by its ID and reports how that went as a value, so that the callers can
 * word their own messages. readEvidenceArtifactRow asks which columns the table has, builds a
 * SELECT that fits them, has readRowById run it and then copies the values out by position. The
 * order of the selected columns and the list indexes must therefore stay in step.
 */
#include "review/models/timelineevidencerow.h"

#include "review/models/reviewsqlite.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace {

const char RowStatement[] = "SELECT COALESCE(Type,''), COALESCE(FileName,''), "
                            "COALESCE(FilePath,''), COALESCE(Evidence_ID,''), %1 "
                            "FROM Evidence WHERE ID=?";

// Older databases lack the optional columns; a fixed fragment stands in for each. A stored
// image is measured in bytes: LENGTH counts the characters of a text.
QString rowStatement(const QSet<QString> &columns, bool withImageLength)
{
    // The hash takes position 4 and the image length position 5 whether or not the table has the
    // columns, since a constant fills the gap.
    QString selected = columns.contains(QStringLiteral("SHA2_256"))
                           ? QStringLiteral("COALESCE(SHA2_256,'')")
                           : QStringLiteral("''");
    if (withImageLength)
        selected += columns.contains(QStringLiteral("Image"))
                        ? QStringLiteral(", COALESCE(LENGTH(CAST(Image AS BLOB)),0)")
                        : QStringLiteral(", 0");
    return QString::fromLatin1(RowStatement).arg(selected);
}

} // namespace

EvidenceRowRead readEvidenceArtifactRow(const QSqlDatabase &database, qint64 rowId,
                                        bool withImageLength, EvidenceArtifactRow *row,
                                        QString *error)
{
    QSet<QString> columns;
    if (!tableColumns(database, QStringLiteral("Evidence"), &columns, error))
        return EvidenceRowRead::ColumnsFailed;
    QVariantList values;
    const EvidenceRowRead read =
        readRowById(database, rowStatement(columns, withImageLength), rowId, &values, error);
    // On a failure the caller's row stays as it was.
    if (read != EvidenceRowRead::Read)
        return read;
    row->type = values.value(0).toString();
    row->fileName = values.value(1).toString();
    row->filePath = values.value(2).toString();
    row->evidenceId = values.value(3).toString();
    row->recordedSha256 = values.value(4).toString();
    // Position 5 exists only when the length was asked for.
    row->imageLength = withImageLength ? values.value(5).toLongLong() : 0;
    return EvidenceRowRead::Read;
}

bool isRecordedSha256(const QString &hash)
{
    // Anchored at the very end: "$" would also let a final line break through.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9A-Fa-f]{64}")));
    return form.match(hash).hasMatch();
}

EvidenceRowRead readRowById(const QSqlDatabase &database, const QString &statement, qint64 rowId,
                            QVariantList *values, QString *error)
{
    values->clear();
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        *error = sqliteErrorText(query);
        return EvidenceRowRead::PrepareFailed;
    }
    query.addBindValue(rowId);
    // No row leaves no error text: "unknown SQLite error".
    if (!query.exec() || !query.next()) {
        *error = sqliteErrorText(query);
        return EvidenceRowRead::ExecFailed;
    }
    // Copied before the next step, which moves the query off this row.
    for (int column = 0; column < query.record().count(); ++column)
        values->append(query.value(column));
    // A second row makes the answer ambiguous, so the values of the first are dropped too.
    if (query.next()) {
        values->clear();
        return EvidenceRowRead::NotUnique;
    }
    return EvidenceRowRead::Read;
}
