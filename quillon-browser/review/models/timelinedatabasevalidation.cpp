/*
 * Decides whether an SQLite file may serve as a timeline source, in two stages on one connection
 * that the caller owns. The first tests the path, opens the file, switches to query-only mode and
 * runs the quick check. The second needs that open connection and compares the tables' columns
 * with fixed sets, after the identity checks for the two recorders' artifacts. The steps are
 * chained so that the first failure ends the run and its message is the one left in error. Nothing
 * here closes the connection.
 */
#include "review/models/timelinedatabasevalidation.h"
#include "review/models/reviewartifactconnection.h"
#include "review/models/reviewsqlite.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

// Both recorders keep their rows under this table name, so their validators differ just in format
// id and column set.
const QString TimelineRecords = QStringLiteral("timeline_records");

// Both at once: a path holding "%2" stays as it is.
QString withPath(const QString &text, const QString &path, const QString &detail)
{
    return text.arg(path, detail);
}

// Yields false so that a check can end in "return fail(...)" or "condition || fail(...)". The
// pointer is written without a test and must be valid.
bool fail(QString *error, const QString &message)
{
    *error = message;
    return false;
}

// In this mode SQLite refuses statements that change the database, on top of the read-only
// opening. sqlError goes into the first message alone; the second reports a mode that did not take
// hold.
bool enterQueryOnly(const ReviewArtifactConnection &connection, const QString &path,
                    QString *error)
{
    QString sqlError;
    switch (connection.enterQueryOnly(QStringLiteral("PRAGMA query_only=ON"), &sqlError)) {
    case ReviewArtifactConnection::QueryOnly::EnableFailed:
        return fail(error, withPath(QStringLiteral("Cannot enable query-only mode for '%1': %2"),
                                    path, sqlError));
    case ReviewArtifactConnection::QueryOnly::NotEntered:
        return fail(error, QStringLiteral("SQLite database '%1' did not enter "
                                          "query-only mode")
                               .arg(path));
    case ReviewArtifactConnection::QueryOnly::Entered:
        break;
    }
    return true;
}

// SQLite stores user_version in the file header and leaves its meaning to the application. A
// database that never set it answers 0 and is refused here as version 0.
bool checkUserVersion(const ReviewArtifactConnection &connection, const QString &path,
                      QString *error)
{
    const auto version = connection.firstColumn(QStringLiteral("PRAGMA user_version"));
    // An answer without a row counts as unreadable too. The driver may have no text for that case,
    // hence the fallback.
    if (!version.ran || version.values.isEmpty())
        return fail(error,
                    withPath(QStringLiteral("Cannot read SQLite schema version from "
                                            "'%1': %2"),
                             path,
                             version.error.isEmpty() ? QStringLiteral("unknown SQLite error")
                                                     : version.error));
    // Text that is no number converts to 0 and so fails the comparison below.
    const qlonglong value = version.values.first().toLongLong();
    return value == 1
           || fail(error, withPath(QStringLiteral("SQLite artifact '%1' has unsupported schema "
                                                  "version %2"),
                                   path, QString::number(value)));
}

// Looks at the columns before checkIdentityMetadata selects them, so a table of another shape gets
// this message instead of an SQL error. Further columns are accepted.
bool checkMetadataTable(const ReviewArtifactConnection &connection, const QString &path,
                        QString *error)
{
    QSet<QString> columns;
    if (!tableColumns(connection.database(), QStringLiteral("artifact_metadata"), &columns, error))
        return false;
    return (columns.contains(QStringLiteral("metadata_key"))
            && columns.contains(QStringLiteral("metadata_value")))
           || fail(error, QStringLiteral("SQLite artifact '%1' has an invalid metadata "
                                         "table")
                              .arg(path));
}

// Reads the whole table into a map, then tests two of its keys. A missing key compares unequal to
// the expected text and is refused like a wrong one.
bool checkIdentityMetadata(const ReviewArtifactConnection &connection, const QString &path,
                           const QString &formatId, QString *error)
{
    const auto metadata = connection.keyValues(
        QStringLiteral("SELECT metadata_key, metadata_value FROM artifact_metadata"));
    if (!metadata.ran)
        return fail(error, withPath(QStringLiteral("Cannot read artifact metadata from '%1': %2"),
                                    path, metadata.error));
    // Rows that arrived before a read error may be incomplete, so they are not judged.
    if (!metadata.finished)
        return fail(error, withPath(QStringLiteral("Cannot finish reading artifact metadata "
                                                   "from '%1': %2"),
                                    path, metadata.error));
    // The version is compared as text here: "01" fails, although checkUserVersion compares its
    // number as an integer.
    return (metadata.values.value(QStringLiteral("artifact_format")) == formatId
            && metadata.values.value(QStringLiteral("schema_version")) == QLatin1String("1"))
           || fail(error, QStringLiteral("SQLite artifact '%1' has invalid artifact "
                                         "identity metadata")
                              .arg(path));
}

// These are the required columns, not all that a detail shows: MD5 or Page_Title, for example, may
// be absent and the database still passes.
const QSet<QString> &evidenceColumns()
{
    static const QSet<QString> columns = {
        QStringLiteral("ID"),          QStringLiteral("Event_ID"),
        QStringLiteral("Evidence_ID"), QStringLiteral("TimeStamp_UTC"),
        QStringLiteral("Type"),        QStringLiteral("Description"),
        QStringLiteral("FileName"),    QStringLiteral("FilePath"),
        QStringLiteral("URL")};
    return columns;
}

// ID is what the detail statements look a custody row up by; Event_Description becomes the
// description of a video event.
const QSet<QString> &custodyColumns()
{
    static const QSet<QString> columns = {QStringLiteral("ID"),
                                          QStringLiteral("Event_Description")};
    return columns;
}

// The columns both recorders' timeline_records share.
QSet<QString> recordColumns()
{
    return {QStringLiteral("run_id"),      QStringLiteral("sequence"),
            QStringLiteral("record_type"), QStringLiteral("observed_at_utc"),
            QStringLiteral("profile_id"),  QStringLiteral("event_type")};
}

// The shared columns joined with the cookie recorder's own, built once on first use. evidence_json
// holds the record that a cookie's detail parses.
const QSet<QString> &cookieColumns()
{
    static const QSet<QString> columns =
        recordColumns()
        + QSet<QString>{QStringLiteral("chromium_change_cause"), QStringLiteral("cookie_name"),
                        QStringLiteral("cookie_domain"), QStringLiteral("cookie_path"),
                        QStringLiteral("evidence_json")};
    return columns;
}

// Same construction as cookieColumns, but the certificate recorder keeps its full record in
// record_json.
const QSet<QString> &certificateColumns()
{
    static const QSet<QString> columns =
        recordColumns()
        + QSet<QString>{QStringLiteral("url"),          QStringLiteral("host"),
                        QStringLiteral("port"),         QStringLiteral("tls_protocol"),
                        QStringLiteral("leaf_subject"), QStringLiteral("leaf_issuer"),
                        QStringLiteral("leaf_sha256"),  QStringLiteral("certificate_has_error"),
                        QStringLiteral("record_json")};
    return columns;
}

} // namespace

// The connection is not touched until both path tests have passed. isFile would refuse an empty
// path as well; the separate test gives it a message of its own.
bool openReadOnlyDatabase(const QString &path, const QString &baseName,
                          ReviewArtifactConnection *connection, QString *error)
{
    if (path.isEmpty())
        return fail(error, QStringLiteral("SQLite database path is empty"));
    // isFile follows a link to its target; a folder is refused here, before any connection.
    if (!QFileInfo(path).isFile())
        return fail(error, QStringLiteral("SQLite database does not exist: '%1'").arg(path));
    QString driverError;
    if (!connection->open(path, baseName, &driverError))
        return fail(error, withPath(QStringLiteral("Cannot open SQLite database '%1' read-only: "
                                                   "%2"),
                                    path, driverError));
    // Query-only mode comes first, so that the quick check already runs under it.
    return enterQueryOnly(*connection, path, error)
           && quickCheckDatabase(*connection, path, error);
}

bool quickCheckDatabase(const ReviewArtifactConnection &connection, const QString &path,
                        QString *error)
{
    // quick_check leaves out the comparison of index content with table content that
    // integrity_check makes, which keeps it cheaper on large files.
    const auto check = connection.firstColumn(QStringLiteral("PRAGMA quick_check"));
    if (!check.ran)
        return fail(error, withPath(QStringLiteral("Cannot validate SQLite database '%1': %2"),
                                    path, check.error));
    // Comparing the whole list also refuses an empty answer. Rows "a" and "b" end up in the
    // message as "a; b".
    return check.values == QStringList{QStringLiteral("ok")}
           || fail(error, withPath(QStringLiteral("SQLite database '%1' failed quick_check: %2"),
                                   path, check.values.join(QStringLiteral("; "))));
}

// With ID, Type and URL required and a table holding ID and url, the message lists "Type, URL",
// since case counts. Extra columns do no harm.
bool requireColumns(const QSqlDatabase &database, const QString &table,
                    const QSet<QString> &required, QString *error)
{
    QSet<QString> columns;
    if (!tableColumns(database, table, &columns, error))
        return false;
    // A QSet has no fixed order, so the names are sorted below to keep the message the same from
    // run to run.
    QStringList missing = (required - columns).values();
    if (missing.isEmpty())
        return true;
    // Code-unit order, as QString compares by default.
    std::sort(missing.begin(), missing.end());
    return fail(error, QStringLiteral("Table '%1' lacks required columns: %2")
                           .arg(table, missing.join(QStringLiteral(", "))));
}

// The order matters: the last step selects columns whose presence the middle step has established.
bool validateArtifactIdentity(const ReviewArtifactConnection &connection, const QString &path,
                              const QString &formatId, QString *error)
{
    return checkUserVersion(connection, path, error) && checkMetadataTable(connection, path, error)
           && checkIdentityMetadata(connection, path, formatId, error);
}

// Tests columns alone, without user_version or artifact_metadata, and takes no path, so a missing
// column is reported by table name.
bool validateAcquisitionSchema(const ReviewArtifactConnection &connection, QString *error)
{
    return requireColumns(connection.database(), QStringLiteral("Evidence"), evidenceColumns(),
                          error)
           && requireColumns(connection.database(), QStringLiteral("ChainOfCustody"),
                             custodyColumns(), error);
}

// The format id is what tells this artifact from the certificate recorder's, as both hold a
// timeline_records table.
bool validateCookieSchema(const ReviewArtifactConnection &connection, const QString &path,
                          QString *error)
{
    return validateArtifactIdentity(connection, path,
                                    QStringLiteral("sablonet-cookie-timeline-sqlite"), error)
           && requireColumns(connection.database(), TimelineRecords, cookieColumns(), error);
}

bool validateCertificateSchema(const ReviewArtifactConnection &connection, const QString &path,
                               QString *error)
{
    return validateArtifactIdentity(connection, path,
                                    QStringLiteral("sablonet-tls-certificate-timeline-sqlite"),
                                    error)
           && requireColumns(connection.database(), TimelineRecords, certificateColumns(), error);
}
