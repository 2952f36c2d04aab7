#pragma once

#include <QString>
#include <QVariantList>

class QSqlDatabase;

// The one Evidence row an inspection of a timeline event reads again, by the row ID the event
// carries. Each caller words its own messages from the outcome and the SQL error text.

// The row's type, file name, file path and evidence id, NULL read as empty, and its recorded
// SHA-256 when the table has the column (else empty); the stored image's length when asked
// for and the table has the column (else 0).
struct EvidenceArtifactRow
{
    QString type;
    QString fileName;
    QString filePath;
    QString evidenceId;
    QString recordedSha256;
    qint64 imageLength = 0;
};

enum class EvidenceRowRead { Read, ColumnsFailed, PrepareFailed, ExecFailed, NotUnique };

// ColumnsFailed: error holds the message of tableColumns; PrepareFailed and ExecFailed (no
// row too): the statement's error text. Nothing is set on NotUnique.
EvidenceRowRead readEvidenceArtifactRow(const QSqlDatabase &database, qint64 rowId,
                                        bool withImageLength, EvidenceArtifactRow *row,
                                        QString *error);

// A recorded SHA-256 counts only as exactly 64 hexadecimal digits, in either case; anything
// else is no recorded hash.
bool isRecordedSha256(const QString &hash);

// The values of the only row of a fixed statement whose one placeholder takes the row ID;
// the outcomes as above, ColumnsFailed aside.
EvidenceRowRead readRowById(const QSqlDatabase &database, const QString &statement, qint64 rowId,
                            QVariantList *values, QString *error);
