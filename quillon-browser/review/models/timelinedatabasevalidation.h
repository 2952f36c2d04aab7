#pragma once

#include <QSet>
#include <QString>

class QSqlDatabase;
class ReviewArtifactConnection;

// The checks the timeline passes a file through before it reads a row of it: a read-only,
// query-only connection, SQLite's quick check, the artifact's identity and the columns the
// readers rely on. Each returns false with one message in error (untouched on success);
// nothing is logged. path is the caller's absolute path, as it appears in the messages.

// Opens path on connection under "<baseName>-<uuid>"; the name stays registered after a
// failure past the opening step until the caller closes the connection.
bool openReadOnlyDatabase(const QString &path, const QString &baseName,
                          ReviewArtifactConnection *connection, QString *error);
// True only when quick_check answers the single row "ok"; otherwise every row it gave.
bool quickCheckDatabase(const ReviewArtifactConnection &connection, const QString &path,
                        QString *error);
// True when every required name is a column of the fixed table, compared exactly.
bool requireColumns(const QSqlDatabase &database, const QString &table,
                    const QSet<QString> &required, QString *error);
// True when user_version is 1 and artifact_metadata names formatId and schema version "1".
bool validateArtifactIdentity(const ReviewArtifactConnection &connection, const QString &path,
                              const QString &formatId, QString *error);

// The columns of the acquisition database's Evidence and ChainOfCustody tables.
bool validateAcquisitionSchema(const ReviewArtifactConnection &connection, QString *error);
// Identity, then the columns of timeline_records, of each recorder's artifact.
bool validateCookieSchema(const ReviewArtifactConnection &connection, const QString &path,
                          QString *error);
bool validateCertificateSchema(const ReviewArtifactConnection &connection, const QString &path,
                               QString *error);
