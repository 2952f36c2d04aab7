/*
 * Serves the TLS certificate observations of one SQLite evidence database as a filterable, paged
 * list. Opening runs in a fixed order: connect, validate, count all observations, load the host
 * choices, then count and open the filtered cursor and take the first page. Rows keep the summary
 * columns only; the stored JSON is looked up by run id and sequence when a detail or the evidence
 * role asks for it. The filtered count and the cursor are built from the same filter, because
 * paging compares the rows loaded with that count.
 */
#include "review/models/tlscertificatereviewmodel.h"
#include "review/models/reviewfilter.h"
#include "review/models/reviewjson.h"
#include "review/models/reviewlistcore.h"
#include "review/models/reviewsqlite.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Compared exactly with "artifact_format" in the metadata table; a database with any other value
// is refused.
const QString ArtifactFormat = QStringLiteral("sablonet-tls-certificate-timeline-sqlite");
// Checked in two places, by checkUserVersion and as the text "1" in the metadata table, and both
// have to agree before a database opens.
constexpr int SupportedVersion = 1;
// With 600 matching rows the pages are 250, 250 and 100.
constexpr int PageSize = 250;

// Covers each column that SummaryStatement, HostStatement and RecordStatement read, so a database
// without one is refused at opening with a clear message rather than by a failing statement later.
const QSet<QString> TimelineColumns = {
    QStringLiteral("run_id"),          QStringLiteral("sequence"),
    QStringLiteral("schema_version"),  QStringLiteral("record_type"),
    QStringLiteral("observed_at_utc"), QStringLiteral("profile_id"),
    QStringLiteral("event_type"),      QStringLiteral("url"),
    QStringLiteral("host"),            QStringLiteral("port"),
    QStringLiteral("tls_protocol"),    QStringLiteral("leaf_subject"),
    QStringLiteral("leaf_issuer"),     QStringLiteral("leaf_sha256"),
    QStringLiteral("valid_from_utc"),  QStringLiteral("valid_to_utc"),
    QStringLiteral("chain_length"),    QStringLiteral("certificate_status"),
    QStringLiteral("certificate_has_error"), QStringLiteral("record_json"),
};

// The child table is checked for its shape only; no statement here reads its rows.
const QSet<QString> CertificateColumns = {
    QStringLiteral("run_id"),      QStringLiteral("sequence"),
    QStringLiteral("chain_kind"),  QStringLiteral("chain_index"),
    QStringLiteral("sha256"),      QStringLiteral("der_base64"),
    QStringLiteral("certificate_json"),
};

// One entry per host whatever its ASCII case: "A.test" and "a.test" share a group and appear under
// one of the two spellings. Either spelling finds both, since the host filter compares in lower
// case. The binary second sort key keeps the order fixed.
const QString HostStatement = QStringLiteral(
    "\nSELECT MIN(host) FROM timeline_records\n"
    "WHERE record_type='TLS_CERTIFICATE_OBSERVATION' AND host IS NOT NULL AND host<>''\n"
    "GROUP BY host COLLATE NOCASE\n"
    "ORDER BY MIN(host) COLLATE NOCASE, MIN(host) COLLATE BINARY\n");

// A plain substring search: INSTR has no wildcards, so "%" and "_" stand for themselves. Each
// nullable column needs its COALESCE, as one NULL in the "||" chain would make the whole text NULL
// and hide the row. The parts are joined by spaces, so "a.test 443" matches across host and port,
// and a row without a port is found by "-1".
const QString SearchExpression = QStringLiteral(
    "INSTR(LOWER(\n"
    " CAST(sequence AS TEXT)||' '||COALESCE(observed_at_utc,'')||' '||\n"
    " COALESCE(profile_id,'')||' '||COALESCE(event_type,'')||' '||\n"
    " COALESCE(url,'')||' '||COALESCE(host,'')||' '||CAST(COALESCE(port,-1) AS TEXT)||' '||\n"
    " COALESCE(terminal_status,'')||' '||COALESCE(tls_protocol,'')||' '||\n"
    " COALESCE(leaf_subject,'')||' '||COALESCE(leaf_issuer,'')||' '||\n"
    " COALESCE(leaf_sha256,'')||' '||COALESCE(verified_chain_sha256,'')||' '||\n"
    " COALESCE(received_chain_sha256,'')\n"
    "), LOWER(:search_filter))>0");

// The column order is a contract with TlsCertificateSummary::fromQuery, which reads positions 0 to
// 16. Run id and sequence break ties between equal times, so the rows come in a fixed order from
// page to page.
const QString SummaryStatement = QStringLiteral(
    "\nSELECT run_id, sequence, COALESCE(event_type,''), COALESCE(profile_id,''),\n"
    "       observed_at_utc, COALESCE(url,''), COALESCE(host,''), COALESCE(port,-1),\n"
    "       COALESCE(tls_protocol,''), COALESCE(leaf_subject,''), COALESCE(leaf_issuer,''),\n"
    "       COALESCE(leaf_sha256,''), COALESCE(valid_from_utc,''), COALESCE(valid_to_utc,''),\n"
    "       COALESCE(chain_length,0), COALESCE(certificate_status,0),\n"
    "       COALESCE(certificate_has_error,0)\n"
    "FROM timeline_records\n"
    "WHERE %1\n"
    "ORDER BY observed_at_utc DESC, run_id COLLATE BINARY ASC, sequence DESC\n");

// The two placeholders are bound by position, run id first. The pair is a row's identity, which
// detail() requires to be unique.
const QString RecordStatement =
    QStringLiteral("SELECT record_json FROM timeline_records WHERE run_id=? AND sequence=?");

// One loaded row, detached from the cursor it came from. It leaves out the record JSON, which may
// be large and is fetched through runId and sequence instead.
struct TlsCertificateSummary
{
    // Has no role of its own; it leaves the model only through toMap() and otherwise serves the
    // record lookup.
    QString runId;
    qint64 sequence = 0;
    QString eventType;
    QString profileId;
    QString observedAtUtc;
    QString url;
    QString host;
    // -1 means that no port was recorded; the statement turns NULL into the same value.
    int port = -1;
    QString tlsProtocol;
    QString leafSubject;
    QString leafIssuer;
    QString leafSha256;
    QString validFromUtc;
    QString validToUtc;
    int chainLength = 0;
    uint certificateStatus = 0;
    bool certificateHasError = false;

    static TlsCertificateSummary fromQuery(const QSqlQuery &query);
    QVariant value(int role) const;
    QVariantMap toMap() const;
};

// The query must stand on a valid row of SummaryStatement. A column added to or moved in that
// statement has to be changed here too, since a wrong position gives a wrong value and no error.
TlsCertificateSummary TlsCertificateSummary::fromQuery(const QSqlQuery &query)
{
    TlsCertificateSummary row;
    row.runId = query.value(0).toString();
    row.sequence = query.value(1).toLongLong();
    row.eventType = query.value(2).toString();
    row.profileId = query.value(3).toString();
    row.observedAtUtc = query.value(4).toString();
    row.url = query.value(5).toString();
    row.host = query.value(6).toString();
    row.port = query.value(7).toInt();
    row.tlsProtocol = query.value(8).toString();
    row.leafSubject = query.value(9).toString();
    row.leafIssuer = query.value(10).toString();
    row.leafSha256 = query.value(11).toString();
    row.validFromUtc = query.value(12).toString();
    row.validToUtc = query.value(13).toString();
    row.chainLength = query.value(14).toInt();
    row.certificateStatus = query.value(15).toUInt();
    // Any non-zero number counts as an error. It is read as 64 bits, because a narrower read could
    // drop the high bits of a value such as 4294967296 and leave 0.
    row.certificateHasError = query.value(16).toLongLong() != 0;
    return row;
}

// Answers from memory without touching the database. The evidence JSON role has no case here, as
// data() handles it before; an unknown role gives an invalid QVariant.
QVariant TlsCertificateSummary::value(int role) const
{
    switch (role) {
    // Host "a.test" with port 443 ends the text in "a.test:443", and a row without a port in
    // "a.test:-1".
    case Qt::DisplayRole: return QStringLiteral("%1 %2:%3").arg(eventType, host).arg(port);
    case TlsCertificateReviewModel::SequenceRole: return sequence;
    case TlsCertificateReviewModel::EventTypeRole: return eventType;
    case TlsCertificateReviewModel::ProfileIdRole: return profileId;
    case TlsCertificateReviewModel::ObservedAtUtcRole: return observedAtUtc;
    case TlsCertificateReviewModel::UrlRole: return url;
    case TlsCertificateReviewModel::HostRole: return host;
    case TlsCertificateReviewModel::PortRole: return port;
    case TlsCertificateReviewModel::TlsProtocolRole: return tlsProtocol;
    case TlsCertificateReviewModel::LeafSubjectRole: return leafSubject;
    case TlsCertificateReviewModel::LeafIssuerRole: return leafIssuer;
    case TlsCertificateReviewModel::LeafSha256Role: return leafSha256;
    case TlsCertificateReviewModel::ValidFromUtcRole: return validFromUtc;
    case TlsCertificateReviewModel::ValidToUtcRole: return validToUtc;
    case TlsCertificateReviewModel::ChainLengthRole: return chainLength;
    case TlsCertificateReviewModel::CertificateStatusRole: return certificateStatus;
    case TlsCertificateReviewModel::CertificateHasErrorRole: return certificateHasError;
    default: return {};
    }
}

// The keys equal the names in roleNames(), with runId added and the evidence JSON left out, so a
// detail view can use the names a delegate uses. Keep the two lists in step.
QVariantMap TlsCertificateSummary::toMap() const
{
    return {
        {QStringLiteral("runId"), runId},
        {QStringLiteral("sequence"), sequence},
        {QStringLiteral("eventType"), eventType},
        {QStringLiteral("profileId"), profileId},
        {QStringLiteral("observedAtUtc"), observedAtUtc},
        {QStringLiteral("url"), url},
        {QStringLiteral("host"), host},
        {QStringLiteral("port"), port},
        {QStringLiteral("tlsProtocol"), tlsProtocol},
        {QStringLiteral("leafSubject"), leafSubject},
        {QStringLiteral("leafIssuer"), leafIssuer},
        {QStringLiteral("leafSha256"), leafSha256},
        {QStringLiteral("validFromUtc"), validFromUtc},
        {QStringLiteral("validToUtc"), validToUtc},
        {QStringLiteral("chainLength"), chainLength},
        {QStringLiteral("certificateStatus"), certificateStatus},
        {QStringLiteral("certificateHasError"), certificateHasError},
    };
}

// A text of the model marked with QT_TRANSLATE_NOOP, translated.
QString translated(const char *source)
{
    // QT_TRANSLATE_NOOP only marks a literal and returns it unchanged, so the lookup happens here,
    // in the model's context. The context written in each mark must therefore be the model's class
    // name. Placeholders such as %1 stay in the text for message() to fill.
    return TlsCertificateReviewModel::tr(source);
}

} // namespace

// Binds the shared list core to this model: the core brings rows, filters, counts and connection,
// and this struct adds the statements, checks and texts for TLS certificates. The change signals
// are handed over by position, so their order matters.
struct TlsCertificateReviewModel::Private
    : ReviewListCore<TlsCertificateReviewModel, TlsCertificateSummary>
{
    explicit Private(TlsCertificateReviewModel *model)
        : ReviewListCore(model, {&TlsCertificateReviewModel::artifactExistsChanged,
                                 &TlsCertificateReviewModel::availableChanged,
                                 &TlsCertificateReviewModel::errorChanged,
                                 &TlsCertificateReviewModel::countChanged,
                                 &TlsCertificateReviewModel::totalCountChanged,
                                 &TlsCertificateReviewModel::filteredTotalCountChanged,
                                 &TlsCertificateReviewModel::hostsChanged,
                                 &TlsCertificateReviewModel::databasePathChanged})
    {
    }

    bool open(const QString &path);
    bool validateArtifact();
    bool checkQuickCheck();
    bool checkIdentity();
    bool checkColumns(const QString &table, const QSet<QString> &required, const char *inspect,
                      const char *lacks);
    bool loadTotalCount();
    bool loadHosts();
    // This and openSummaryCursor() are virtuals of the core; open() also calls them directly, the
    // count before the cursor.
    bool loadFilteredTotalCount() override;
    bool openSummaryCursor() override;
    ReviewFilter filter() const;
    void fetchPage();
    QVariantMap detail(const TlsCertificateSummary &row);
    QVariant storedRecord(const TlsCertificateSummary &row) const;
};

// Returns true only when the first page was loaded too.
bool TlsCertificateReviewModel::Private::open(const QString &path)
{
    // The state of an earlier database goes first, so a failure below can't leave its rows beside
    // the new path.
    reset();
    setPath(path);
    // A missing file gets a message of its own, apart from the one for a file that can't be
    // opened.
    if (!artifactExists) {
        markUnavailable(message(translated(
            QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                              "TLS certificate evidence database '%1' does not exist"))));
        return false;
    }
    if (!openConnection(
            QStringLiteral("TlsCertificateReview"),
            translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                         "Cannot open TLS certificate evidence database "
                                         "'%1' read-only: %2"))))
        return false;
    // The chain stops at the first failure, so nothing is counted in a database that did not pass
    // validation. The available flag is not raised yet, and closing the connection is enough here.
    if (!validateArtifact() || !loadTotalCount() || !loadHosts()) {
        connection.close();
        return false;
    }
    // From here on a failure must also take the flag back, as the next branch does.
    assign(available, true, Property::Available);
    if (!loadFilteredTotalCount() || !openSummaryCursor()) {
        connection.close();
        assign(available, false, Property::Available);
        return false;
    }
    return loadFirstPage();
}

// The message names the check's SQL error only, never the rows it reported.
bool TlsCertificateReviewModel::Private::checkQuickCheck()
{
    // SQLite answers a passed check with the single row "ok" and a failed one with rows that
    // describe problems. Comparing the whole list also refuses an empty answer.
    const auto check = connection.firstColumn(QStringLiteral("PRAGMA quick_check"));
    if (check.ran && check.values == QStringList{QStringLiteral("ok")})
        return true;
    // A check that ran but found damage has no SQL error, so its message ends in "unknown SQLite
    // error".
    return fail(message(translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                                     "TLS certificate database '%1' failed "
                                                     "quick_check: %2")),
                        check.error.isEmpty()
                            ? TlsCertificateReviewModel::tr("unknown SQLite error")
                            : check.error));
}

// Tells a database of this kind from another SQLite file that merely opens.
bool TlsCertificateReviewModel::Private::checkIdentity()
{
    const auto metadata = connection.keyValues(
        QStringLiteral("SELECT metadata_key, metadata_value FROM artifact_metadata"));
    if (!metadata.ran)
        return fail(
            message(translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                                 "Cannot read TLS certificate metadata from "
                                                 "'%1': %2")),
                    metadata.error));
    // A missing key yields an empty text and is refused like a wrong one. The version is compared
    // as text, so "1" passes while "01" does not.
    if (metadata.values.value(QStringLiteral("artifact_format")) != ArtifactFormat
        || metadata.values.value(QStringLiteral("schema_version"))
               != QString::number(SupportedVersion))
        return fail(message(translated(
            QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                              "TLS certificate database '%1' has invalid artifact metadata"))));
    return true;
}

// Both texts arrive as marked but untranslated literals and are translated here.
bool TlsCertificateReviewModel::Private::checkColumns(const QString &table,
                                                      const QSet<QString> &required,
                                                      const char *inspect, const char *lacks)
{
    const auto missing = missingColumns(table, required, translated(inspect));
    // There are three results: no value means the table could not be inspected, an empty set
    // passes, and a non-empty set fails with the "lacks" text, which does not name the columns.
    return missing && (missing->isEmpty() || fail(message(translated(lacks))));
}

// The order of the checks matters. Query-only mode comes first, so that the later checks run on a
// connection that refuses writes; integrity precedes the reading of version and metadata, and the
// columns are examined only once format and version fit.
bool TlsCertificateReviewModel::Private::validateArtifact()
{
    // The first check to fail ends the chain, so one cause is reported and not the errors that
    // would follow from it. The version texts are passed by position; in the longest, %2 takes the
    // "unsupported" wording, %3 the version found and %4 the supported one.
    return enterQueryOnly(
               QStringLiteral("PRAGMA query_only=ON"),
               translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                            "Cannot enable query-only mode for TLS "
                                            "certificate database '%1': %2")),
               translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                            "TLS certificate database '%1' did not enter "
                                            "query-only mode")))
           && checkQuickCheck()
           && checkUserVersion(SupportedVersion,
                               {translated(QT_TRANSLATE_NOOP(
                                    "TlsCertificateReviewModel",
                                    "Cannot read TLS certificate schema version from '%1': %2")),
                                TlsCertificateReviewModel::tr("unknown SQLite error"),
                                translated(QT_TRANSLATE_NOOP(
                                    "TlsCertificateReviewModel",
                                    "TLS certificate database '%1' has %2 schema version %3; "
                                    "supported version is %4")),
                                TlsCertificateReviewModel::tr("unsupported"),
                                TlsCertificateReviewModel::tr("unsupported future")})
           && checkIdentity()
           && checkColumns(
               QStringLiteral("timeline_records"), TimelineColumns,
               QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                 "Cannot inspect TLS certificate schema in '%1': %2"),
               QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                 "TLS certificate database '%1' lacks required timeline columns"))
           && checkColumns(
               QStringLiteral("tls_certificates"), CertificateColumns,
               QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                 "Cannot inspect TLS certificate child schema in '%1': %2"),
               QT_TRANSLATE_NOOP(
                   "TlsCertificateReviewModel",
                   "TLS certificate database '%1' lacks required certificate columns"));
}

// Counts the observations without the user's filters, which makes it the total that a filtered
// count is shown against.
bool TlsCertificateReviewModel::Private::loadTotalCount()
{
    // One text serves two failure cases, so it is passed twice. The third covers a count that the
    // model's int properties can't hold, such as 2147483648.
    const QString failed = translated(QT_TRANSLATE_NOOP(
        "TlsCertificateReviewModel", "Cannot count TLS certificate observations in '%1': %2"));
    return countTotal(
        QStringLiteral("SELECT COUNT(*) FROM timeline_records WHERE "
                       "record_type='TLS_CERTIFICATE_OBSERVATION'"),
        {failed, failed,
         translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                      "TLS certificate observation count in '%1' is outside the "
                                      "supported range"))});
}

// The hosts come from all observations and not from the filtered ones, so choosing a host does not
// shrink the list of choices. A query that fails at its start and one that breaks off midway have
// separate messages.
bool TlsCertificateReviewModel::Private::loadHosts()
{
    return loadFilterValues(
        HostStatement,
        translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                     "Cannot read TLS certificate hosts from '%1': %2")),
        translated(
            QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                              "Cannot finish reading TLS certificate hosts from '%1': %2")));
}

ReviewFilter TlsCertificateReviewModel::Private::filter() const
{
    ReviewFilter filter(QStringLiteral("record_type='TLS_CERTIFICATE_OBSERVATION'"));
    filter
        .where(filters.eventType, QStringLiteral("UPPER(COALESCE(event_type,''))=:event_filter"),
               QStringLiteral(":event_filter"))
        .where(filters.profile, QStringLiteral("LOWER(COALESCE(profile_id,''))=:profile_filter"),
               QStringLiteral(":profile_filter"))
        .where(filters.filterValue, QStringLiteral("LOWER(COALESCE(host,''))=:host_filter"),
               QStringLiteral(":host_filter"))
        .where(filters.search, SearchExpression, QStringLiteral(":search_filter"));
    return filter;
}

// fetchPage() takes this number as the rows owed, so it must be counted with the cursor's own
// conditions.
bool TlsCertificateReviewModel::Private::loadFilteredTotalCount()
{
    return countFiltered(filter(),
                         {translated(QT_TRANSLATE_NOOP(
                              "TlsCertificateReviewModel",
                              "Cannot prepare filtered TLS certificate count for '%1': %2")),
                          translated(QT_TRANSLATE_NOOP(
                              "TlsCertificateReviewModel",
                              "Cannot count filtered TLS certificate observations in '%1': %2")),
                          translated(QT_TRANSLATE_NOOP(
                              "TlsCertificateReviewModel",
                              "Filtered TLS certificate count in '%1' is outside the supported "
                              "range"))});
}

// Prepares and starts the query; the rows are pulled page by page afterwards. The filter's
// conditions take the place of %1 in the statement.
bool TlsCertificateReviewModel::Private::openSummaryCursor()
{
    return openFilteredCursor(
        SummaryStatement, filter(),
        {translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                      "Cannot prepare TLS certificate summaries for '%1': %2")),
         translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                      "Cannot read TLS certificate summaries from '%1': %2"))});
}

// A page is bounded by 250 alone; a failed read drops it, an empty one while rows are still
// owed ends the paging.
void TlsCertificateReviewModel::Private::fetchPage()
{
    // The pointer is used unchecked, so a cursor must exist; fetchMore() makes sure of it through
    // canFetchMore().
    QSqlQuery *cursor = connection.cursor();
    const QList<TlsCertificateSummary> page = readPage(*cursor, PageSize);
    // Stepping a QSqlQuery stops in the same way at the end of the rows and on an error, so only
    // lastError() tells a short last page from a broken read.
    if (cursor->lastError().isValid()) {
        markUnavailable(
            message(translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                                 "Cannot read TLS certificate summaries "
                                                 "from '%1': %2")),
                    sqliteErrorText(*cursor)));
        return;
    }
    // With 300 rows owed and 250 loaded, an empty page means 50 are gone. A page that is merely
    // short is accepted: after 40 more rows the list holds 290, and the next, empty page reveals
    // the gap.
    if (page.isEmpty() && rows.size() != filteredTotalCount)
        markUnavailable(message(translated(
            QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                              "TLS certificate summary count changed while reading '%1'"))));
    appendRows(page);
}

// The summary goes into the map first and is passed along with each failure, so a view can still
// show the row when its record can't be read.
QVariantMap TlsCertificateReviewModel::Private::detail(const TlsCertificateSummary &row)
{
    QVariantMap result = row.toMap();
    if (!available || !connection.isOpen())
        return failDetail(result, TlsCertificateReviewModel::tr(
                                      "TLS certificate evidence database is unavailable"));
    const auto stored = connection.record(RecordStatement, row.runId, row.sequence);
    // There is no default case, so a compiler can warn when an outcome is added and not handled
    // here.
    switch (stored.outcome) {
    case ReviewArtifactConnection::Record::PrepareFailed:
    case ReviewArtifactConnection::Record::ExecFailed:
    case ReviewArtifactConnection::Record::Missing:
        // The four values go into a single arg() call, which replaces them in one pass; a "%1"
        // inside a path or an SQL error is then not taken for a placeholder.
        return failDetail(
            result,
            TlsCertificateReviewModel::tr("Cannot read TLS certificate record run '%1' "
                                          "sequence %2 from '%3': %4")
                .arg(row.runId, QString::number(row.sequence), databasePath, stored.error));
    // Two records under one identity give an error and not a choice between them, unlike
    // storedRecord(), which takes the first.
    case ReviewArtifactConnection::Record::NotUnique:
        return failDetail(result, message(translated(QT_TRANSLATE_NOOP(
                                      "TlsCertificateReviewModel",
                                      "TLS certificate record identity is not unique in '%1'"))));
    case ReviewArtifactConnection::Record::Read:
        break;
    }
    const QString json = stored.value.toString();
    const ReviewJsonRecord record = ReviewJsonRecord::parse(json);
    // Invalid JSON ends here, before the two record keys are inserted.
    if (!record.valid)
        return failDetail(result,
                          message(translated(QT_TRANSLATE_NOOP("TlsCertificateReviewModel",
                                                               "TLS certificate record contains "
                                                               "invalid JSON in '%1': %2")),
                                  record.error));
    // The text exactly as stored, kept beside the indented form, which is for reading and may
    // differ from it in white space.
    result.insert(QStringLiteral("recordJson"), json);
    result.insert(QStringLiteral("formattedRecordJson"), record.indented);
    return completeDetail(result, json, record);
}

// The stored record text of the row, read at each access: the first match, no uniqueness
// test and no error.
QVariant TlsCertificateReviewModel::Private::storedRecord(const TlsCertificateSummary &row) const
{
    // A closed database gives an invalid QVariant, as an unknown role does.
    if (!connection.isOpen())
        return {};
    const auto stored = connection.record(RecordStatement, row.runId, row.sequence);
    const bool found = stored.outcome == ReviewArtifactConnection::Record::Read
                       || stored.outcome == ReviewArtifactConnection::Record::NotUnique;
    return found ? stored.value : QVariant();
}

// Creates an empty model; nothing is opened until openDatabase() is called.
TlsCertificateReviewModel::TlsCertificateReviewModel(QObject *parent)
    : QAbstractListModel(parent)
    , d(std::make_unique<Private>(this))
{
}

// Delegates first, so that the private part exists when the database is opened. The result of
// opening is dropped here; callers learn it from available() and error().
TlsCertificateReviewModel::TlsCertificateReviewModel(const QString &path, QObject *parent)
    : TlsCertificateReviewModel(parent)
{
    openDatabase(path);
}

// Defaulted here, where Private is a complete type, as std::unique_ptr needs that to delete it.
TlsCertificateReviewModel::~TlsCertificateReviewModel() = default;

int TlsCertificateReviewModel::rowCount(const QModelIndex &parent) const
{
    return d->rowCount(parent);
}

QVariant TlsCertificateReviewModel::data(const QModelIndex &index, int role) const
{
    const TlsCertificateSummary *row = d->rowAt(index);
    if (!row)
        return {};
    // Only the evidence role costs a database query, one for each call; the others are answered
    // from the loaded row.
    return role == EvidenceRecordJsonRole ? d->storedRecord(*row) : row->value(role);
}

bool TlsCertificateReviewModel::canFetchMore(const QModelIndex &parent) const
{
    // A flat list has no children, so a valid parent never has more rows.
    return !parent.isValid() && d->mayPage(d->rows.size()) && d->connection.cursor();
}

void TlsCertificateReviewModel::fetchMore(const QModelIndex &parent)
{
    // Repeats the test because fetchMore() can be called without asking canFetchMore() first.
    if (canFetchMore(parent))
        d->fetchPage();
}

// Replaces the base class's names, so Qt::DisplayRole has no name for QML here.
QHash<int, QByteArray> TlsCertificateReviewModel::roleNames() const
{
    return {
        {SequenceRole, "sequence"},         {EventTypeRole, "eventType"},
        {ProfileIdRole, "profileId"},       {ObservedAtUtcRole, "observedAtUtc"},
        {UrlRole, "url"},                   {HostRole, "host"},
        {PortRole, "port"},                 {TlsProtocolRole, "tlsProtocol"},
        {LeafSubjectRole, "leafSubject"},   {LeafIssuerRole, "leafIssuer"},
        {LeafSha256Role, "leafSha256"},     {ValidFromUtcRole, "validFromUtc"},
        {ValidToUtcRole, "validToUtc"},     {ChainLengthRole, "chainLength"},
        {CertificateStatusRole, "certificateStatus"},
        {CertificateHasErrorRole, "certificateHasError"},
        {EvidenceRecordJsonRole, "evidenceRecordJson"},
    };
}

bool TlsCertificateReviewModel::openDatabase(const QString &databasePath)
{
    // A relative path is resolved against the current directory now, so a later change of
    // directory has no effect on it. An empty path is passed on empty, as it has no absolute form.
    return d->open(databasePath.isEmpty() ? QString()
                                          : QFileInfo(databasePath).absoluteFilePath());
}

// Reaches loaded rows only: with 300 matches and one page of 250 read, row 250 is refused although
// it exists in the database. That answer carries no summary fields.
QVariantMap TlsCertificateReviewModel::get(int row)
{
    if (const TlsCertificateSummary *loaded = d->rowAt(row))
        return d->detail(*loaded);
    return d->failDetail({},
                         tr("TLS certificate review row %1 is outside the loaded range").arg(row));
}

void TlsCertificateReviewModel::setFilters(const QString &searchText, const QString &eventType,
                                           const QString &profileId, const QString &host)
{
    // The values are given by position: search, event type, profile, host. Their case is folded
    // here to suit the SQL in filter(), so " A.Test " becomes "a.test" as a host. The search text
    // keeps its case, since its expression lowers both sides.
    d->setFilters({searchText.trimmed(), eventType.trimmed().toUpper(),
                   profileId.trimmed().toLower(), host.trimmed().toLower()});
}

void TlsCertificateReviewModel::closeDatabase()
{
    d->reset();
}

bool TlsCertificateReviewModel::artifactExists() const { return d->artifactExists; }
bool TlsCertificateReviewModel::available() const { return d->available; }
QString TlsCertificateReviewModel::error() const { return d->error; }
// Three counts can differ: 250 rows loaded here, 300 that match the filters and 1000 observations
// in all.
int TlsCertificateReviewModel::count() const { return int(d->rows.size()); }
int TlsCertificateReviewModel::totalCount() const { return d->totalCount; }
int TlsCertificateReviewModel::filteredTotalCount() const { return d->filteredTotalCount; }
// The core's general list of filter choices, which loadHosts() fills with hosts.
QStringList TlsCertificateReviewModel::hosts() const { return d->filterValues; }
QString TlsCertificateReviewModel::databasePath() const { return d->databasePath; }
