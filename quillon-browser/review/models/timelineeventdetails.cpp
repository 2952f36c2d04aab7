/*
 * Builds the map that the screen shows for one timeline event, reading the stored row again at
 * each call. timelineEventDetail picks a builder by the event's kind. Each builder starts from
 * eventToMap, looks up its row by the event's own numbers and adds the record, its formatted JSON
 * and the success flags. Certificates and cookies share one path over their recorder's JSON;
 * evidence and video events read rows of the acquisition database through readUniqueRow. A failed
 * read returns the event's fields with an error text instead of a record.
 */
#include "review/models/timelineeventdetails.h"

#include "review/models/evidenceartifactpaths.h"
#include "review/models/reviewartifactconnection.h"
#include "review/models/reviewjson.h"
#include "review/models/reviewmodelcore.h"
#include "review/models/reviewsqlite.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>
#include <utility>

namespace {

// Detail keys and the Evidence columns whose values they repeat for the screen's layout.
const std::array<std::pair<const char *, const char *>, 15> EvidenceColumnCopies{
    {{"evidenceId", "Evidence_ID"},
     {"eventId", "Event_ID"},
     {"description", "Description"},
     {"fileName", "FileName"},
     {"filePath", "FilePath"},
     {"md5", "MD5"},
     {"sha2_256", "SHA2_256"},
     {"sha3_256", "SHA3_256"},
     {"url", "URL"},
     {"url2", "URL2"},
     {"ua", "UA"},
     {"ua2", "UA2"},
     {"pageTitle", "Page_Title"},
     {"pageTitle2", "Page_Title2"},
     {"parentType", "Parent_Type"}}};

// Detail keys and the recording map's keys they repeat, in the screen's order.
const std::array<std::pair<const char *, const char *>, 11> RecordingCopies{
    {{"videoAvailable", "available"},
     {"videoError", "error"},
     {"recordingFilePath", "filePath"},
     {"recordingFileName", "fileName"},
     {"durationMs", "durationMs"},
     {"mappingQuality", "mappingQuality"},
     {"recordingStartUtcMs", "recordingStartUtcMs"},
     {"recordingStartUtc", "recordingStartUtc"},
     {"recordingEndUtcMs", "recordingEndUtcMs"},
     {"recordingEndUtc", "recordingEndUtc"},
     {"boundaryPositionMs", "boundaryPositionMs"}}};

// Compared exactly, both when the select list is built and when the row is read. The two places
// must agree, or a length would be shown as the column's value.
const QString ImageColumn = QStringLiteral("Image");
// Used for evidence and video events alike. The star brings along columns beyond the two that the
// schema check requires.
const char CustodyStatement[] = "SELECT * FROM ChainOfCustody WHERE ID=?";

// The stored record of one recorder's artifact and the messages that name it.
struct ArtifactRecordSource
{
    // The statement selects the JSON as its one column and binds run id, then sequence. cannotRead
    // and invalidJson take the stable id and a detail, notUnique the stable id alone, which
    // decides the message overload to call.
    const char *statement;
    const char *cannotRead;
    const char *notUnique;
    const char *invalidJson;
};

// The record_type condition keeps rows of other types out, so an identity found only under another
// type is reported as unreadable.
const ArtifactRecordSource CertificateRecords{
    "SELECT record_json FROM timeline_records WHERE record_type='TLS_CERTIFICATE_OBSERVATION' "
    "AND run_id=? AND sequence=?",
    "Cannot read TLS certificate event '%1': %2", "TLS certificate event '%1' is not unique",
    "TLS certificate event '%1' contains invalid JSON: %2"};

// The JSON column has another name here than in the certificate artifact, yet the finished detail
// offers both under the same keys.
const ArtifactRecordSource CookieRecords{
    "SELECT evidence_json FROM timeline_records WHERE record_type='SEMANTIC_COOKIE_EVENT' "
    "AND run_id=? AND sequence=?",
    "Cannot read cookie event '%1': %2", "Cookie event '%1' is not unique",
    "Cookie event '%1' contains invalid JSON: %2"};

// One pass of arg: a stable id holding "%2" stays as it is.
QString message(const char *text, const TimelineEvent &event, const QString &detail)
{
    return QString::fromLatin1(text).arg(event.stableId, detail);
}

QString message(const char *text, const TimelineEvent &event)
{
    return QString::fromLatin1(text).arg(event.stableId);
}

// Writes an empty detailError as well, so the screen finds both keys after a success and after a
// failure.
QVariantMap succeeded(QVariantMap detail)
{
    detail.insert(QStringLiteral("detailAvailable"), true);
    detail.insert(QStringLiteral("detailError"), QString());
    return detail;
}

// The value with every byte array, also inside maps and lists, as its length and Base64:
// the JSON library would otherwise write bytes as text.
QVariant jsonSafeVariant(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QByteArray: {
        // The bytes 01 02 03 become byteCount 3 and base64 "AQID".
        const QByteArray bytes = value.toByteArray();
        return QVariantMap{{QStringLiteral("byteCount"), qint64(bytes.size())},
                           {QStringLiteral("base64"), QString::fromLatin1(bytes.toBase64())}};
    }
    case QMetaType::QVariantMap: {
        QVariantMap rewritten;
        const QVariantMap map = value.toMap();
        // Fills a new map, so the caller's record keeps its raw bytes.
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry)
            rewritten.insert(entry.key(), jsonSafeVariant(entry.value()));
        return rewritten;
    }
    case QMetaType::QVariantList: {
        QVariantList rewritten;
        for (const QVariant &element : value.toList())
            rewritten.append(jsonSafeVariant(element));
        return rewritten;
    }
    // Just QVariantMap and QVariantList are descended into. The records assembled here nest in
    // QVariantMap, so bytes inside another kind of container would pass through unchanged.
    default:
        return value;
    }
}

// Four blanks per level, keys sorted, a line break at the end.
QString indentedJson(const QVariantMap &record)
{
    return QString::fromUtf8(
        QJsonDocument::fromVariant(jsonSafeVariant(record)).toJson(QJsonDocument::Indented));
}

// "record" receives the values as read, while the JSON text is made from the rewritten copy. The
// two formatted keys hold the same text and match those that artifactRecordDetail sets.
QVariantMap withRecord(QVariantMap detail, const QVariantMap &record)
{
    const QString formatted = indentedJson(record);
    detail.insert(QStringLiteral("record"), record);
    detail.insert(QStringLiteral("formattedRecordJson"), formatted);
    detail.insert(QStringLiteral("formattedEvidenceJson"), formatted);
    return succeeded(detail);
}

// The driver's value, but a NULL as a null: the driver gives it as a null text, which QML and
// the JSON library would show as an empty one.
QVariant storedValue(const QSqlQuery &query, int column)
{
    // The difference shows in the JSON: a NULL column is written as null, a stored empty text as
    // "". The query must stand on a row.
    return query.isNull(column) ? QVariant::fromValue(nullptr) : query.value(column);
}

// The current row keyed by its result names; of two columns of one name the later wins.
QVariantMap rowToVariantMap(const QSqlQuery &query)
{
    QVariantMap row;
    const QSqlRecord record = query.record();
    for (int column = 0; column < record.count(); ++column)
        row.insert(record.fieldName(column), storedValue(query, column));
    return row;
}

// The one row a statement finds for an identity; a second row is only stepped to.
struct UniqueRow
{
    // ExecFailed is the starting value, so the branch for a failed exec sets just the error.
    // values is filled for Read and NotUnique.
    enum Outcome { Read, PrepareFailed, ExecFailed, Missing, NotUnique } outcome = ExecFailed;
    QVariantMap values;
    QString error;
};

// Binds id to the statement's single placeholder and lets toMap turn the row into a map, so
// callers choose how columns are named. Each way out leaves an outcome for the caller to word.
UniqueRow readUniqueRow(const QSqlDatabase &database, const QString &statement, qint64 id,
                        const std::function<QVariantMap(const QSqlQuery &)> &toMap)
{
    UniqueRow row;
    QSqlQuery query(database);
    // The rows are visited once and in order, so the driver need not keep earlier ones.
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        row.outcome = UniqueRow::PrepareFailed;
        row.error = sqliteErrorText(query);
        return row;
    }
    query.addBindValue(id);
    if (!query.exec()) {
        row.error = sqliteErrorText(query);
        return row;
    }
    // next() is false for an empty result and for an error while stepping, so the error text is
    // fetched here too.
    if (!query.next()) {
        row.outcome = UniqueRow::Missing;
        row.error = sqliteErrorText(query);
        return row;
    }
    // The row must be copied before the next step, because next() moves the query off it. The
    // second step then tells one match from several without reading the other row.
    row.values = toMap(query);
    row.outcome = query.next() ? UniqueRow::NotUnique : UniqueRow::Read;
    return row;
}

// Shared by certificates and cookies; source supplies the statement and the wording. The stored
// text has to parse as JSON before anything is marked as available.
QVariantMap artifactRecordDetail(const TimelineEvent &event, const QSqlDatabase &database,
                                 const ArtifactRecordSource &source)
{
    // Kept unchanged as the base of each result, so a failure still shows the event's own fields.
    const QVariantMap detail = eventToMap(event);
    const auto stored = ReviewArtifactConnection::readRecord(database,
                                                             QString::fromLatin1(source.statement),
                                                             event.runId, event.sequence);
    // The first three outcomes share one message, with the reader's error text telling them apart.
    switch (stored.outcome) {
    case ReviewArtifactConnection::Record::PrepareFailed:
    case ReviewArtifactConnection::Record::ExecFailed:
    case ReviewArtifactConnection::Record::Missing:
        return ReviewModelCore::withDetailError(detail,
                                                message(source.cannotRead, event, stored.error));
    case ReviewArtifactConnection::Record::NotUnique:
        return ReviewModelCore::withDetailError(detail, message(source.notUnique, event));
    case ReviewArtifactConnection::Record::Read:
        break;
    }
    // Goes out as stored under evidenceRecordJson, beside the parsed record and its indented form.
    const QString text = stored.value.toString();
    const ReviewJsonRecord record = ReviewJsonRecord::parse(text);
    if (!record.valid)
        return ReviewModelCore::withDetailError(detail,
                                                message(source.invalidJson, event, record.error));
    QVariantMap result = succeeded(detail);
    result.insert(QStringLiteral("record"), record.object.toVariantMap());
    result.insert(QStringLiteral("evidenceRecordJson"), text);
    result.insert(QStringLiteral("formattedRecordJson"), record.indented);
    result.insert(QStringLiteral("formattedEvidenceJson"), record.indented);
    return result;
}

QVariantMap certificateDetail(const TimelineEvent &event, const TimelineReadContext &context)
{
    // The run id and sequence mean something only within the artifact they came from, so each kind
    // must be paired with its own connection.
    return artifactRecordDetail(event, context.certificate, CertificateRecords);
}

QVariantMap cookieDetail(const TimelineEvent &event, const TimelineReadContext &context)
{
    return artifactRecordDetail(event, context.cookie, CookieRecords);
}

// The Evidence columns in table order and the select list over them, read again at every
// detail. The stored image is selected as its length only.
struct EvidenceColumns
{
    // Entry n of the select list belongs to name n. evidenceRow reads by position and relies on
    // this.
    QStringList names;
    QString selectList;
};

// Asks the table for its columns instead of using a fixed list, so optional and additional ones
// appear in the detail as well.
bool evidenceDetailColumns(const QSqlDatabase &database, EvidenceColumns *columns, QString *error)
{
    QString sqlError;
    switch (readTableColumnNames(database, QStringLiteral("Evidence"), &columns->names,
                                 &sqlError)) {
    case TableColumnsRead::StatementFailed:
        *error = QStringLiteral("Cannot inspect Evidence detail columns: %1").arg(sqlError);
        return false;
    case TableColumnsRead::FinishFailed:
        *error =
            QStringLiteral("Cannot finish inspecting Evidence detail columns: %1").arg(sqlError);
        return false;
    case TableColumnsRead::Read:
        break;
    }
    // Without names the select list would be empty and the later statement would not parse, so
    // this ends with a message of its own.
    if (columns->names.isEmpty()) {
        // A missing table gives no rows and no error.
        *error = QStringLiteral(
            "Cannot finish inspecting Evidence detail columns: unknown SQLite error");
        return false;
    }
    QStringList entries;
    for (const QString &name : std::as_const(columns->names)) {
        // Column names cannot be bound as values, so they are quoted as SQL identifiers with inner
        // quotes doubled: a"b becomes "a""b". The copy is needed because replace changes the
        // string it is called on.
        const QString quoted = QLatin1Char('"')
                               + QString(name).replace(u'"', QLatin1String("\"\""))
                               + QLatin1Char('"');
        // Columns ID and Image give "ID",LENGTH("Image"), so the image itself is not handed over
        // by the query.
        entries.append(name == ImageColumn ? QStringLiteral("LENGTH(%1)").arg(quoted) : quoted);
    }
    columns->selectList = entries.join(QLatin1Char(','));
    return true;
}

// The stored image stands in as its length; a NULL image has a null length.
QVariantMap imageSummary(const QVariant &length)
{
    // The flag tells a reader of the formatted record that the content was left out on purpose,
    // not lost.
    return {{QStringLiteral("byteCount"), length},
            {QStringLiteral("omittedFromTimelineDetail"), true}};
}

// Keyed by the names the table reports: the SQLite driver drops the double quotes from the
// result names it hands on, which would rename a column whose name holds one.
QVariantMap evidenceRow(const QSqlQuery &query, const QStringList &names)
{
    QVariantMap row;
    // Runs over the names, not the result's record; both have the same count because the select
    // list was made from these names.
    for (int column = 0; column < names.size(); ++column) {
        const QVariant value = storedValue(query, column);
        row.insert(names.at(column),
                   names.at(column) == ImageColumn ? imageSummary(value) : value);
    }
    return row;
}

// Writes to evidence on success only. The columns must be read first, since they shape the
// statement and name its values.
bool readEvidenceRow(const TimelineEvent &event, const QSqlDatabase &database,
                     QVariantMap *evidence, QString *error)
{
    EvidenceColumns columns;
    if (!evidenceDetailColumns(database, &columns, error))
        return false;
    // The lambda refers to the local columns, which is fine because readUniqueRow calls it before
    // returning.
    const UniqueRow row = readUniqueRow(
        database, QStringLiteral("SELECT %1 FROM Evidence WHERE ID=?").arg(columns.selectList),
        event.evidenceRowId,
        [&columns](const QSqlQuery &query) { return evidenceRow(query, columns.names); });
    switch (row.outcome) {
    case UniqueRow::PrepareFailed:
        *error = message("Cannot prepare evidence detail '%1': %2", event, row.error);
        return false;
    case UniqueRow::ExecFailed:
    // A row that is gone counts as a failure here, as the event has nothing to show without it;
    // compare readEvidenceCustody.
    case UniqueRow::Missing:
        *error = message("Cannot read evidence event '%1': %2", event, row.error);
        return false;
    case UniqueRow::NotUnique:
        *error = message("Evidence event '%1' is not unique", event);
        return false;
    case UniqueRow::Read:
        break;
    }
    *evidence = row.values;
    return true;
}

// An evidence without a chain-of-custody row, named or still there, has an empty one.
bool readEvidenceCustody(const TimelineEvent &event, const QSqlDatabase &database,
                         QVariantMap *custody, QString *error)
{
    // Custody ids start at 1 here; 0 is what an event without one carries. The caller's map then
    // stays empty and no query runs.
    if (event.cocEventId < 1)
        return true;
    const UniqueRow row = readUniqueRow(database, QString::fromLatin1(CustodyStatement),
                                        event.cocEventId, rowToVariantMap);
    switch (row.outcome) {
    case UniqueRow::PrepareFailed:
    case UniqueRow::ExecFailed:
        *error = message("Cannot read chain-of-custody event for '%1': %2", event, row.error);
        return false;
    case UniqueRow::NotUnique:
        *error = message("Chain-of-custody event for '%1' is not unique", event);
        return false;
    // No match is accepted: row.values is empty then, and so is the custody map.
    case UniqueRow::Missing:
    case UniqueRow::Read:
        break;
    }
    *custody = row.values;
    return true;
}

// Combines the Evidence row and its custody row. Both appear inside the record, again at the top
// level, and partly a third time under the keys the screen lays out.
QVariantMap evidenceDetail(const TimelineEvent &event, const TimelineReadContext &context)
{
    QVariantMap detail = eventToMap(event);
    QVariantMap evidence;
    QVariantMap custody;
    QString error;
    // The custody row is not read once the evidence read has failed, so error holds the message of
    // the step that stopped.
    if (!readEvidenceRow(event, context.evidence, &evidence, &error)
        || !readEvidenceCustody(event, context.evidence, &custody, &error))
        return ReviewModelCore::withDetailError(detail, error);
    detail = withRecord(detail, {{QStringLiteral("evidence"), evidence},
                                 {QStringLiteral("chainOfCustody"), custody}});
    detail.insert(QStringLiteral("evidence"), evidence);
    detail.insert(QStringLiteral("chainOfCustody"), custody);
    // A column the table lacks gives an invalid value, but its key is still inserted. That is the
    // case for an optional column such as MD5.
    for (const auto &[key, column] : EvidenceColumnCopies)
        detail.insert(QString::fromLatin1(key), evidence.value(QString::fromLatin1(column)));
    // Gives an empty text for a NULL or absent column.
    const auto text = [&evidence](const char *column) {
        return evidence.value(QString::fromLatin1(column)).toString();
    };
    detail.insert(QStringLiteral("displayName"),
                  evidenceArtifactDisplayName(context.evidenceDbPath, text("FilePath"),
                                              text("Evidence_ID"), text("FileName")));
    return detail;
}

QString utcTextFrom(qint64 utcMs)
{
    // 0 stands for an unknown time and must not appear as an instant in 1970.
    return utcMs >= 1 ? utcMillisToIsoText(utcMs) : QString();
}

// Where the recording lies, as opening placed it; a start event sits at position 0.
QVariantMap recordingMap(const RecordingMapping &mapping, VideoBoundary boundary)
{
    // Mapped, the start and the duration add up without overflow.
    const qint64 endUtcMs =
        mapping.mapped ? mapping.recordingStartUtcMs + mapping.recordingDurationMs : 0;
    // With a start of 1000 and a duration of 5000 the end is 6000; the end event sits at position
    // 5000 and the start event at 0. Unmapped, end and position are both 0.
    const qint64 position =
        mapping.mapped && boundary == RecordingEnded ? mapping.recordingDurationMs : 0;
    const QString fileName =
        mapping.recordingPath.isEmpty() ? QString() : QFileInfo(mapping.recordingPath).fileName();
    // Path and error are passed on even when nothing is mapped, so the screen can say why there is
    // no video.
    return {{QStringLiteral("available"), mapping.mapped},
            {QStringLiteral("error"), mapping.recordingError},
            {QStringLiteral("filePath"), mapping.recordingPath},
            {QStringLiteral("fileName"), fileName},
            {QStringLiteral("durationMs"), mapping.recordingDurationMs},
            {QStringLiteral("mappingQuality"), mapping.mappingQuality},
            {QStringLiteral("recordingStartUtcMs"), mapping.recordingStartUtcMs},
            {QStringLiteral("recordingStartUtc"), utcTextFrom(mapping.recordingStartUtcMs)},
            {QStringLiteral("recordingEndUtcMs"), endUtcMs},
            {QStringLiteral("recordingEndUtc"), utcTextFrom(endUtcMs)},
            {QStringLiteral("boundaryPositionMs"), position}};
}

// The custody row is the event itself here, so a missing one is an error, unlike for evidence. An
// unmapped recording is not: the detail still succeeds, with videoAvailable false and the reason
// in videoError.
QVariantMap videoLifecycleDetail(const TimelineEvent &event, const TimelineReadContext &context)
{
    QVariantMap detail = eventToMap(event);
    const UniqueRow row = readUniqueRow(context.evidence, QString::fromLatin1(CustodyStatement),
                                        event.cocEventId, rowToVariantMap);
    switch (row.outcome) {
    case UniqueRow::PrepareFailed:
    case UniqueRow::ExecFailed:
    case UniqueRow::Missing:
        return ReviewModelCore::withDetailError(
            detail, message("Cannot read video lifecycle event '%1': %2", event, row.error));
    case UniqueRow::NotUnique:
        return ReviewModelCore::withDetailError(
            detail, message("Video lifecycle event '%1' is not unique", event));
    case UniqueRow::Read:
        break;
    }
    const QVariantMap recording = recordingMap(context.recording, event.boundary);
    detail = withRecord(detail, {{QStringLiteral("chainOfCustody"), row.values},
                                 {QStringLiteral("desktopRecording"), recording}});
    detail.insert(QStringLiteral("chainOfCustody"), row.values);
    detail.insert(QStringLiteral("desktopRecording"), recording);
    // Taken from the custody row, under the same key that an evidence detail fills from its
    // Description column.
    detail.insert(QStringLiteral("description"),
                  row.values.value(QStringLiteral("Event_Description")));
    // The source keys must be spelled as recordingMap writes them; an unknown one would yield an
    // invalid value without any error.
    for (const auto &[key, recordingKey] : RecordingCopies)
        detail.insert(QString::fromLatin1(key),
                      recording.value(QString::fromLatin1(recordingKey)));
    return detail;
}

// Holds three keys alone, as there is no event whose fields could be added.
QVariantMap notAvailable(const QString &stableId)
{
    return {{QStringLiteral("stableId"), stableId},
            {QStringLiteral("detailAvailable"), false},
            {QStringLiteral("detailError"),
             QStringLiteral("Timeline event '%1' is not available").arg(stableId)}};
}

} // namespace

// event may be null, for an id that is not in the timeline; stableId is used just for that answer
// and the fallback at the end. The databases in context must belong to the same acquisition as the
// event.
QVariantMap timelineEventDetail(const QString &stableId, const TimelineEvent *event,
                                const TimelineReadContext &context)
{
    if (!event)
        return notAvailable(stableId);
    switch (event->kind) {
    case CertificateSource:
        return certificateDetail(*event, context);
    case CookieSource:
        return cookieDetail(*event, context);
    case EvidenceSource:
        return evidenceDetail(*event, context);
    case VideoSource:
        return videoLifecycleDetail(*event, context);
    }
    // Reached when kind holds a value outside the enum. The switch has no default, which lets a
    // compiler warn when a new kind is not handled.
    return notAvailable(stableId);
}
