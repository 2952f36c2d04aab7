/*
 * Checks a cookie timeline file by putting SQL to the sqlite3 program and comparing the answers
 * with fixed expectations. The two violation methods gather messages and do not stop at the first;
 * sealing starts from the acceptance list and adds its own. On the row side, rows() reads the
 * table as JSON, and records() and columnMismatches() work on what it returned without opening the
 * file again. The helpers bring columns and record members to one JSON form, so that they compare
 * directly.
 */
#include "cookieartifactcheck.h"

#include "sqlite3program.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <sys/stat.h>

namespace {

// Stands for metadata that could not be read: it equals no expected text, so the check fails and
// the message shows it.
const QString Missing = QStringLiteral("<missing>");

// The columns the review side reads.
const QStringList ReviewColumns = {
    QStringLiteral("run_id"),         QStringLiteral("sequence"),
    QStringLiteral("schema_version"), QStringLiteral("record_type"),
    QStringLiteral("observed_at_utc"), QStringLiteral("profile_id"),
    QStringLiteral("event_type"),     QStringLiteral("chromium_change_cause"),
    QStringLiteral("cookie_name"),    QStringLiteral("cookie_name_base64"),
    QStringLiteral("cookie_value"),   QStringLiteral("cookie_value_base64"),
    QStringLiteral("cookie_domain"),  QStringLiteral("cookie_path"),
    QStringLiteral("evidence_json"),
};

// Column and the member of the record it comes from ("cookie." for the cookie's).
const QList<QPair<QString, QString>> ColumnSources = {
    {QStringLiteral("sequence"), QStringLiteral("sequence")},
    {QStringLiteral("schema_version"), QStringLiteral("schemaVersion")},
    {QStringLiteral("record_type"), QStringLiteral("recordType")},
    {QStringLiteral("run_id"), QStringLiteral("runId")},
    {QStringLiteral("observed_at_utc"), QStringLiteral("observedAtUtc")},
    {QStringLiteral("monotonic_milliseconds"), QStringLiteral("monotonicMilliseconds")},
    {QStringLiteral("profile_id"), QStringLiteral("profileId")},
    {QStringLiteral("control_type"), QStringLiteral("controlType")},
    {QStringLiteral("event_type"), QStringLiteral("eventType")},
    {QStringLiteral("signal_name"), QStringLiteral("signal")},
    {QStringLiteral("signal_layer"), QStringLiteral("signalLayer")},
    {QStringLiteral("source_signal_layer"), QStringLiteral("sourceSignalLayer")},
    {QStringLiteral("raw_sequence"), QStringLiteral("rawSequence")},
    {QStringLiteral("source_snapshot_sequence"), QStringLiteral("sourceSnapshotSequence")},
    {QStringLiteral("snapshot_request_sequence"), QStringLiteral("snapshotRequestSequence")},
    {QStringLiteral("chromium_change_cause"), QStringLiteral("chromiumChangeCause")},
    {QStringLiteral("derivation"), QStringLiteral("derivation")},
    {QStringLiteral("cookie_name"), QStringLiteral("cookie.name")},
    {QStringLiteral("cookie_name_base64"), QStringLiteral("cookie.nameBase64")},
    {QStringLiteral("cookie_value"), QStringLiteral("cookie.value")},
    {QStringLiteral("cookie_value_base64"), QStringLiteral("cookie.valueBase64")},
    {QStringLiteral("cookie_domain"), QStringLiteral("cookie.domain")},
    {QStringLiteral("cookie_path"), QStringLiteral("cookie.path")},
    {QStringLiteral("cookie_path_base64"), QStringLiteral("cookie.pathBase64")},
    {QStringLiteral("cookie_expires_utc"), QStringLiteral("cookie.expiresUtc")},
    {QStringLiteral("cookie_same_site"), QStringLiteral("cookie.sameSite")},
    {QStringLiteral("cookie_metadata_fidelity"), QStringLiteral("cookie.metadataFidelity")},
};

// Column holding a JSON text and the record member it must equal.
const QList<QPair<QString, QString>> JsonColumnSources = {
    {QStringLiteral("source_qt_signal_sequences_json"),
     QStringLiteral("sourceQtSignalSequences")},
    {QStringLiteral("chromium_change_causes_json"), QStringLiteral("chromiumChangeCauses")},
    {QStringLiteral("cookie_unavailable_fields_json"), QStringLiteral("cookie.unavailableFields")},
    {QStringLiteral("cookie_json"), QStringLiteral("cookie")},
    {QStringLiteral("previous_cookie_json"), QStringLiteral("previousCookie")},
};

// Gives the first line of the answer, or an empty string when there is none. Setting query_only
// prints no row of its own, so that line belongs to the caller's statement.
QString value(const QString &path, const QString &sql, bool *ok = nullptr)
{
    return runSqlite3(path, QStringLiteral("PRAGMA query_only = ON; ") + sql, ok).value(0);
}

QString metadata(const QString &path, const QString &key)
{
    bool ok = false;
    const QString sql = QStringLiteral(
        "SELECT metadata_value FROM artifact_metadata WHERE metadata_key = '%1'");
    const QStringList lines = runSqlite3(path, sql.arg(key), &ok);
    return ok && !lines.isEmpty() ? lines.first() : Missing;
}

// A record member by its column source ("cookie.name"); undefined when absent.
QJsonValue member(const QJsonObject &record, const QString &source)
{
    // "cookie.name" splits at 6 into "cookie" and "name". A record without a cookie gives an empty
    // object there, so the result is undefined, as for an absent plain member.
    const int dot = source.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return record.value(source);
    return record.value(source.left(dot)).toObject().value(source.mid(dot + 1));
}

// A JSON value as the column rule stores it: booleans as 1 and 0, absent as null.
QJsonValue asStored(const QJsonValue &value)
{
    if (value.isUndefined())
        return QJsonValue::Null;
    // SQLite has no boolean type: a true in the record comes back from the column as the number 1.
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    return value;
}

QJsonValue parsedColumn(const QJsonValue &column)
{
    if (column.isNull())
        return QJsonValue::Null;
    // Comparing parsed values leaves spacing and key order out of account.
    const QJsonDocument document = QJsonDocument::fromJson(column.toString().toUtf8());
    if (document.isArray())
        return document.array();
    if (document.isObject())
        return document.object();
    // Reached by broken text and by a bare number or string; the marker equals no array or object,
    // so the column is reported.
    return QStringLiteral("<unparsable>");
}

QString describe(const QJsonValue &value)
{
    // A QJsonDocument holds an array or object at its top, so the value is wrapped: the text v
    // shows as ["v"] and null as [null].
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

} // namespace

QStringList CookieArtifactCheck::acceptanceViolations(const QString &path)
{
    QStringList violations;
    const QString format = metadata(path, QStringLiteral("artifact_format"));
    if (format != QLatin1String("sablonet-cookie-timeline-sqlite"))
        violations << QStringLiteral("Cookie review database '%1' has an invalid artifact "
                                     "format '%2'").arg(path, format);
    const QString schema = metadata(path, QStringLiteral("schema_version"));
    if (schema != QLatin1String("1"))
        violations << QStringLiteral("Cookie review database '%1' has invalid metadata schema "
                                     "version '%2'").arg(path, schema);
    bool ok = false;
    const QString userVersion = value(path, QStringLiteral("PRAGMA user_version"), &ok);
    // Version 2 reads "unsupported future schema version 2", and 0 reads "unsupported schema
    // version 0". An empty answer converts to 0 and so takes the plain wording.
    if (!ok || userVersion != QLatin1String("1"))
        violations << QStringLiteral("Cookie review database '%1' has %2 schema version %3; "
                                     "supported version is 1")
                          .arg(path,
                               userVersion.toInt() > 1 ? QStringLiteral("unsupported future")
                                                       : QStringLiteral("unsupported"),
                               ok ? userVersion : QStringLiteral("<unreadable>"));
    const QStringList quickCheck =
        runSqlite3(path, QStringLiteral("PRAGMA query_only = ON; PRAGMA quick_check"), &ok);
    // A sound file gives the single line "ok", a damaged one a line per problem. The whole list is
    // compared, so further lines fail too and reach the message.
    if (!ok || quickCheck != QStringList{QStringLiteral("ok")})
        violations << QStringLiteral("Cookie review database '%1' failed quick_check: %2")
                          .arg(path, quickCheck.join(QStringLiteral("; ")));
    const QStringList columns = runSqlite3(
        path, QStringLiteral("SELECT name FROM pragma_table_info('timeline_records')"));
    QStringList missing;
    for (const QString &column : ReviewColumns) {
        if (!columns.contains(column))
            missing << column;
    }
    if (!missing.isEmpty())
        violations << QStringLiteral("Cookie review database '%1' lacks required "
                                     "timeline_records columns: %2")
                          .arg(path, missing.join(QStringLiteral(", ")));
    return violations;
}

QStringList CookieArtifactCheck::sealingViolations(const QString &path)
{
    QStringList violations = acceptanceViolations(path);
    // WAL is the journal mode that stays recorded in the database file, so a new connection still
    // sees it if the writer did not switch back.
    const QString journalMode = value(path, QStringLiteral("PRAGMA journal_mode"));
    if (journalMode != QLatin1String("delete"))
        violations << QStringLiteral("journal mode is '%1', not delete").arg(journalMode);
    // Goes further than quick_check, which does not compare index content with the tables. Only
    // the first problem line is reported.
    const QString integrity = value(path, QStringLiteral("PRAGMA integrity_check"));
    if (integrity != QLatin1String("ok"))
        violations << QStringLiteral("integrity_check: ") + integrity;
    // A -wal file can hold committed pages and a -journal the pages needed to undo an unfinished
    // transaction, so the database file alone could be incomplete or half written.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        if (QFileInfo::exists(path + QLatin1String(suffix)))
            violations << QStringLiteral("%1 remains beside the artifact").arg(suffix);
    }
    // The mask below drops the file type bits and keeps the permissions with setuid, setgid and
    // sticky: 0100600 becomes 0600. Base 8 makes 0644 read "644".
    struct stat status = {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        violations << QStringLiteral("the artifact cannot be examined");
    else if ((status.st_mode & 07777) != 0600)
        violations << QStringLiteral("file mode is %1, not 600").arg(status.st_mode & 07777, 0, 8);
    return violations;
}

QList<QJsonObject> CookieArtifactCheck::rows(const QString &path, const QString &where)
{
    QString sql = QStringLiteral("SELECT * FROM timeline_records");
    // The condition is pasted in as SQL, so a caller quotes its own text values.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY rowid");
    // The -json option prints the rows as one array spread over lines, hence the joining before
    // parsing. No success flag is asked for, so a caller cannot tell a failed query from one
    // without rows.
    const QStringList lines = runSqlite3(path, sql, nullptr, true, {QStringLiteral("-json")});
    QList<QJsonObject> found;
    const QJsonArray array =
        QJsonDocument::fromJson(lines.join(QLatin1Char('\n')).toUtf8()).array();
    for (const QJsonValue &row : array)
        found.append(row.toObject());
    return found;
}

QList<QJsonObject> CookieArtifactCheck::records(const QList<QJsonObject> &rows)
{
    QList<QJsonObject> parsed;
    for (const QJsonObject &row : rows)
        parsed.append(
            QJsonDocument::fromJson(row.value(QStringLiteral("evidence_json")).toString().toUtf8())
                .object());
    return parsed;
}

QStringList CookieArtifactCheck::columnMismatches(const QJsonObject &row)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(row.value(QStringLiteral("evidence_json")).toString().toUtf8());
    if (!document.isObject())
        return {QStringLiteral("evidence_json is not a JSON object")};
    const QJsonObject record = document.object();
    QStringList mismatches;
    for (const auto &[column, source] : ColumnSources) {
        const QJsonValue expected = asStored(member(record, source));
        // Types count as well: the text "7" differs from the number 7. A column that the row lacks
        // is undefined, which is not equal to null, so it is reported even when the record has no
        // such member; the message then shows [null] on both sides.
        if (row.value(column) != expected)
            mismatches << QStringLiteral("%1 holds %2, the record %3")
                              .arg(column, describe(row.value(column)), describe(expected));
    }
    for (const auto &[column, source] : JsonColumnSources) {
        const QJsonValue expected = asStored(member(record, source));
        if (parsedColumn(row.value(column)) != expected)
            mismatches << QStringLiteral("%1 holds %2, the record %3")
                              .arg(column, describe(row.value(column)), describe(expected));
    }
    return mismatches;
}
