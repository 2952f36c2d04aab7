/*
 * Shows the semantic cookie events of a cookie timeline SQLite database as a list model, newest
 * first, with filters and the stored evidence JSON of single events. Opening runs in a fixed
 * order: validate the artifact, count all events, collect the domains, count the filtered events,
 * open one cursor, load the first page. Later pages continue on that same cursor, so the list
 * holds only summaries of what has been fetched so far. The full record is queried when a row is
 * asked for, by run and sequence. Counting and paging take their condition from the same filter,
 * which keeps the expected number of rows and the cursor in step.
 */
#include "review/models/cookiereviewmodel.h"
#include "review/models/reviewfilter.h"
#include "review/models/reviewjson.h"
#include "review/models/reviewlistcore.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

// Compared exactly, case included, with the artifact_format entry of artifact_metadata.
const QString ArtifactFormat = QStringLiteral("sablonet-cookie-timeline-sqlite");
constexpr int SupportedVersion = 1;
constexpr int PageSize = 250;
// A filter choice that stands for a group of event types, not for one stored value. It has to stay
// in upper case, because setFilters upper-cases the event type before filter() compares it with
// this.
const QString StartupSnapshot = QStringLiteral("PRESENT_IN_STARTUP_SNAPSHOT");

// Only the presence of these names is checked, not their types. Each column that the statements
// below read must be listed here, so that an unsuitable table is reported by column name at
// opening instead of as an SQL error later.
const QSet<QString> &requiredColumns()
{
    static const QSet<QString> columns = {
        QStringLiteral("run_id"),           QStringLiteral("sequence"),
        QStringLiteral("schema_version"),   QStringLiteral("record_type"),
        QStringLiteral("observed_at_utc"),  QStringLiteral("profile_id"),
        QStringLiteral("event_type"),       QStringLiteral("chromium_change_cause"),
        QStringLiteral("cookie_name"),      QStringLiteral("cookie_name_base64"),
        QStringLiteral("cookie_value"),     QStringLiteral("cookie_value_base64"),
        QStringLiteral("cookie_domain"),    QStringLiteral("cookie_path"),
        QStringLiteral("evidence_json"),
    };
    return columns;
}

// Joins the searchable columns into one text and looks for the search text in it. COALESCE is
// needed because a single NULL would turn the whole concatenation into NULL and drop the row.
// INSTR takes the text literally, so % and _ are no wildcards. A number also matches inside a
// longer one: "12" finds sequence 112. The evidence JSON is not searched.
const QString SearchPart = QStringLiteral(
    "INSTR(LOWER(\n"
    "    CAST(sequence AS TEXT) || ' ' ||\n"
    "    COALESCE(observed_at_utc, '') || ' ' ||\n"
    "    COALESCE(profile_id, '') || ' ' ||\n"
    "    COALESCE(event_type, '') || ' ' ||\n"
    "    COALESCE(chromium_change_cause, '') || ' ' ||\n"
    "    COALESCE(cookie_domain, '') || ' ' ||\n"
    "    COALESCE(cookie_path, '') || ' ' ||\n"
    "    COALESCE(cookie_name, '') || ' ' ||\n"
    "    COALESCE(cookie_name_base64, '') || ' ' ||\n"
    "    COALESCE(cookie_value, '') || ' ' ||\n"
    "    COALESCE(cookie_value_base64, '')\n"
    "), LOWER(:search_filter)) > 0");

// fromQuery reads these columns by position, so both must change together. A name stored only as
// base64 is shown with the prefix "base64:", while an empty but non-NULL name stays empty. Run and
// sequence in the ORDER BY settle the order of events with the same time, which is compared as
// stored text.
const QString PageStatement = QStringLiteral(R"(
SELECT
    run_id,
    sequence,
    observed_at_utc,
    COALESCE(cookie_domain, ''),
    CASE
        WHEN cookie_name IS NOT NULL THEN cookie_name
        WHEN cookie_name_base64 IS NOT NULL THEN 'base64:' || cookie_name_base64
        ELSE ''
    END,
    COALESCE(event_type, ''),
    COALESCE(profile_id, ''),
    COALESCE(chromium_change_cause, ''),
    COALESCE(cookie_path, '')
FROM timeline_records
WHERE %1
ORDER BY
    observed_at_utc DESC,
    run_id COLLATE BINARY ASC,
    sequence DESC
)");

// Yields one spelling for each domain regardless of ASCII case: "Example.com" and "example.com"
// become a single entry. The domain condition in filter() also compares with NOCASE, so whichever
// spelling is offered finds the rows of both.
const QString DomainStatement = QStringLiteral(R"(
SELECT MIN(cookie_domain) AS domain
FROM timeline_records
WHERE record_type = 'SEMANTIC_COOKIE_EVENT'
  AND cookie_domain IS NOT NULL
  AND cookie_domain <> ''
GROUP BY cookie_domain COLLATE NOCASE
ORDER BY domain COLLATE NOCASE ASC, domain COLLATE BINARY ASC
)");

// LIMIT 2 rather than 1, since a second row is what reveals an identity that is not unique;
// detail() reports that case as an error instead of showing one of the two.
const QString DetailStatement =
    QStringLiteral("SELECT evidence_json FROM timeline_records WHERE record_type = "
                   "'SEMANTIC_COOKIE_EVENT' AND run_id = ? AND sequence = ? LIMIT 2");

// The light part of an event that is kept for each loaded row. Run and sequence together identify
// the event when its evidence is read later.
struct CookieEventSummary
{
    QString runId;
    qint64 sequence = 0;
    QString observedAtUtc;
    QString domain;
    // Display form of the name, possibly with the "base64:" prefix from PageStatement, so not
    // necessarily the raw cookie name.
    QString name;
    QString eventType;
    QString profileId;
    QString changeCause;
    QString path;

    static CookieEventSummary fromQuery(const QSqlQuery &query);
    QVariant value(int role) const;
    QVariantMap toMap() const;
};

// Aggregate initialisation: the order of the values must follow both the member order above and
// the column order of PageStatement. Most members are strings, so a swapped pair would compile and
// show up only as wrong data.
CookieEventSummary CookieEventSummary::fromQuery(const QSqlQuery &query)
{
    return {query.value(0).toString(), query.value(1).toLongLong(), query.value(2).toString(),
            query.value(3).toString(), query.value(4).toString(),   query.value(5).toString(),
            query.value(6).toString(), query.value(7).toString(),   query.value(8).toString()};
}

QVariant CookieEventSummary::value(int role) const
{
    switch (role) {
    // The three texts go into one arg call, which substitutes in a single pass; a domain that
    // happens to contain "%2" is therefore not replaced by the name.
    case Qt::DisplayRole: return QStringLiteral("%1 · %2 · %3").arg(domain, name, eventType);
    case CookieReviewModel::RunIdRole: return runId;
    case CookieReviewModel::SequenceRole: return sequence;
    case CookieReviewModel::SequenceTextRole: return QString::number(sequence);
    case CookieReviewModel::ObservedAtUtcRole: return observedAtUtc;
    case CookieReviewModel::DomainRole: return domain;
    case CookieReviewModel::NameRole: return name;
    case CookieReviewModel::EventTypeRole: return eventType;
    case CookieReviewModel::ProfileIdRole: return profileId;
    case CookieReviewModel::ChangeCauseRole: return changeCause;
    case CookieReviewModel::PathRole: return path;
    default: return {};
    }
}

// The base of every detail result. Name and path appear under two keys each, the short one and the
// one that roleNames gives to delegates, so a reader can use either.
QVariantMap CookieEventSummary::toMap() const
{
    return {
        {QStringLiteral("runId"), runId},
        {QStringLiteral("sequence"), sequence},
        {QStringLiteral("sequenceText"), QString::number(sequence)},
        {QStringLiteral("observedAtUtc"), observedAtUtc},
        {QStringLiteral("domain"), domain},
        {QStringLiteral("name"), name},
        {QStringLiteral("cookieName"), name},
        {QStringLiteral("eventType"), eventType},
        {QStringLiteral("profileId"), profileId},
        {QStringLiteral("changeCause"), changeCause},
        {QStringLiteral("path"), path},
        {QStringLiteral("cookiePath"), path},
    };
}

} // namespace

// The state behind the model, built on the list core shared through the template. In the core's
// general terms filterValues is the list of domains here, and filters.filterValue the chosen
// domain.
struct CookieReviewModel::Private : ReviewListCore<CookieReviewModel, CookieEventSummary>
{
    // The signals are matched by position, so their order must stay that of the core's list; the
    // pointers look alike to the compiler and a swap would notify the wrong property.
    explicit Private(CookieReviewModel *model)
        : ReviewListCore(
            model,
            {&CookieReviewModel::artifactExistsChanged, &CookieReviewModel::availableChanged,
             &CookieReviewModel::errorStringChanged, &CookieReviewModel::countChanged,
             &CookieReviewModel::totalCountChanged, &CookieReviewModel::filteredTotalCountChanged,
             &CookieReviewModel::domainsChanged, &CookieReviewModel::databasePathChanged})
    {
    }

    bool open(const QString &path);
    bool validateArtifact();
    bool checkQuickCheck();
    bool checkRequiredColumns();
    bool checkArtifactMetadata();
    bool loadTotalCount();
    bool loadDomains();
    bool loadFilteredTotalCount() override;
    bool openSummaryCursor() override;
    ReviewFilter filter() const;
    void fetchPage();
    QVariantMap detail(const CookieEventSummary &row);
};

// Starts from a reset state and becomes available only after validation, counts, domains and
// cursor have all succeeded. The result is that of the first page, so it can still be false after
// the availability was set.
bool CookieReviewModel::Private::open(const QString &path)
{
    reset();
    // The chosen domain comes from the list of the previous database. It has to go before the
    // filtered count, which would otherwise be narrowed to a domain that the new file may not
    // contain.
    filters.filterValue.clear();
    setPath(path);
    if (path.isEmpty())
        return fail(QStringLiteral("Cookie review database path is empty"));
    if (!artifactExists)
        return fail(message(QStringLiteral("Cookie review database does not exist: '%1'")));
    if (!openConnection(QStringLiteral("CookieReview"),
                        QStringLiteral("Cannot open cookie review database '%1' read-only: %2")))
        return false;
    // The order matters: nothing is counted before the artifact is validated, and the cursor comes
    // last. The chain stops at the first failure.
    if (!validateArtifact() || !loadTotalCount() || !loadDomains() || !loadFilteredTotalCount()
        || !openSummaryCursor()) {
        connection.close();
        // The domains may already be loaded when the filtered count or the cursor fails, so they
        // are emptied again along with closing the connection.
        assign(filterValues, QStringList(), Property::FilterValues);
        return false;
    }
    assign(available, true, Property::Available);
    return loadFirstPage();
}

// SQLite answers with the single row "ok" for a sound file and otherwise with one row for each
// problem found; these are joined with "; " for the message. No row at all counts as a failure
// too.
bool CookieReviewModel::Private::checkQuickCheck()
{
    const auto check = connection.firstColumn(QStringLiteral("PRAGMA quick_check"));
    if (!check.ran)
        return fail(message(QStringLiteral("Cannot validate cookie review database '%1': %2"),
                            check.error));
    if (check.values == QStringList{QStringLiteral("ok")})
        return true;
    const QString found = check.values.isEmpty() ? QStringLiteral("no result")
                                                 : check.values.join(QStringLiteral("; "));
    return fail(message(QStringLiteral("Cookie review database '%1' failed quick_check: %2"),
                        found));
}

bool CookieReviewModel::Private::checkRequiredColumns()
{
    const auto missing =
        missingColumns(QStringLiteral("timeline_records"), requiredColumns(),
                       QStringLiteral("Cannot inspect cookie review schema in '%1': %2"));
    // No list means that the schema could not be inspected, which differs from an empty list,
    // where nothing is missing. The message for the first case was handed to missingColumns above.
    if (!missing)
        return false;
    return missing->isEmpty()
           || fail(message(QStringLiteral("Cookie review database '%1' lacks required "
                                          "timeline_records columns: %2"),
                           missing->join(QStringLiteral(", "))));
}

bool CookieReviewModel::Private::checkArtifactMetadata()
{
    const auto metadata = connection.keyValues(QStringLiteral(
        "SELECT metadata_key, metadata_value FROM artifact_metadata WHERE metadata_key IN "
        "('artifact_format', 'schema_version')"));
    if (!metadata.ran)
        return fail(message(QStringLiteral("Cannot read cookie review metadata from '%1': %2"),
                            metadata.error));
    // For the messages only. The comparisons below use the plain value, which is empty for an
    // absent key and so fails like a wrong one.
    const auto shown = [&](const QString &key) {
        return metadata.values.value(key, QStringLiteral("<missing>"));
    };
    if (metadata.values.value(QStringLiteral("artifact_format")) != ArtifactFormat)
        return fail(message(
            QStringLiteral("Cookie review database '%1' has an invalid artifact format '%2'"),
            shown(QStringLiteral("artifact_format"))));
    // Compared as text: "1" passes, "01" or "1.0" does not.
    if (metadata.values.value(QStringLiteral("schema_version"))
        != QString::number(SupportedVersion))
        return fail(message(
            QStringLiteral("Cookie review database '%1' has invalid metadata schema version '%2'"),
            shown(QStringLiteral("schema_version"))));
    return true;
}

// Query-only mode comes first, so that the later checks already run under it. The cheap schema and
// metadata checks follow the quick_check, and the first failing step ends the sequence. The schema
// version is tested both here and in the metadata, and both must be supported.
bool CookieReviewModel::Private::validateArtifact()
{
    return enterQueryOnly(
               QStringLiteral("PRAGMA query_only = ON"),
               QStringLiteral("Cannot enable query-only mode for cookie review database '%1': %2"),
               QStringLiteral("Cookie review database '%1' did not enter query-only mode"))
           && checkQuickCheck()
           && checkUserVersion(
               SupportedVersion,
               {QStringLiteral("Cannot read cookie review schema version from '%1': %2"),
                QStringLiteral("unknown SQLite error"),
                QStringLiteral("Cookie review database '%1' has %2 schema version %3; "
                               "supported version is %4"),
                QStringLiteral("unsupported"), QStringLiteral("unsupported future")})
           && checkRequiredColumns() && checkArtifactMetadata();
}

// Counts without the user's filters, but with the same record type condition that filter() starts
// from, so the total and the filtered total refer to the same kind of record.
bool CookieReviewModel::Private::loadTotalCount()
{
    const QString failed = QStringLiteral("Cannot count cookie events in '%1': %2");
    return countTotal(
        QStringLiteral("SELECT COUNT(*) FROM timeline_records WHERE record_type = "
                       "'SEMANTIC_COOKIE_EVENT'"),
        {failed, failed,
         QStringLiteral("Cookie event count in '%1' is outside the supported range")});
}

bool CookieReviewModel::Private::loadDomains()
{
    return loadFilterValues(DomainStatement,
                            QStringLiteral("Cannot read cookie domains from '%1': %2"),
                            QStringLiteral("Cannot finish reading cookie domains from '%1': %2"));
}

// Builds the condition anew from the current filters for each use. The values are bound through
// placeholders and never written into the SQL text.
ReviewFilter CookieReviewModel::Private::filter() const
{
    // The startup snapshot choice matches any event type containing SNAPSHOT or EXISTING, in any
    // case. Its condition has no placeholder, hence the empty name passed below; other choices
    // must equal the whole event type.
    const bool snapshot = filters.eventType == StartupSnapshot;
    ReviewFilter filter(QStringLiteral("record_type = 'SEMANTIC_COOKIE_EVENT'"));
    filter
        .where(filters.eventType,
               snapshot
                   ? QStringLiteral("(INSTR(UPPER(COALESCE(event_type, '')), 'SNAPSHOT') > 0 OR "
                                    "INSTR(UPPER(COALESCE(event_type, '')), 'EXISTING') > 0)")
                   : QStringLiteral("UPPER(COALESCE(event_type, '')) = :event_filter"),
               snapshot ? QString() : QStringLiteral(":event_filter"))
        .where(filters.profile,
               QStringLiteral("LOWER(COALESCE(profile_id, '')) = :profile_filter"),
               QStringLiteral(":profile_filter"))
        .where(filters.filterValue,
               QStringLiteral("COALESCE(cookie_domain, '') COLLATE NOCASE = :domain_filter"),
               QStringLiteral(":domain_filter"))
        .where(filters.search, SearchPart, QStringLiteral(":search_filter"));
    return filter;
}

bool CookieReviewModel::Private::loadFilteredTotalCount()
{
    return countFiltered(
        filter(),
        {QStringLiteral("Cannot prepare filtered cookie event count for '%1': %2"),
         QStringLiteral("Cannot count filtered cookie events in '%1': %2"),
         QStringLiteral("Filtered cookie event count in '%1' is outside the supported range")});
}

// Must see the same filters as loadFilteredTotalCount: fetchPage works out from that count how
// many rows this cursor still owes.
bool CookieReviewModel::Private::openSummaryCursor()
{
    return openFilteredCursor(
        PageStatement, filter(),
        {QStringLiteral("Cannot prepare cookie review summary query for '%1': %2"),
         QStringLiteral("Cannot read cookie review summaries from '%1': %2")});
}

// A page is the smaller of 250 and the rows still owed; a short one ends the paging.
void CookieReviewModel::Private::fetchPage()
{
    QSqlQuery *cursor = connection.cursor();
    if (!cursor || !cursor->isActive()) {
        markUnavailable(
            message(QStringLiteral("Cookie review summary cursor for '%1' is not available")));
        return;
    }
    // With 620 matching events the batches are 250, 250 and 120. The last one asks for exactly the
    // remainder, so a page shorter than its batch means that something went wrong.
    const int batch = std::min(filteredTotalCount - int(rows.size()), PageSize);
    // Taken before appendRows changes the size, for the message below.
    const int loadedBefore = int(rows.size());
    const QList<CookieEventSummary> page = readPage(*cursor, batch);
    // Rows read before a failure are still appended; the error is worked out afterwards.
    appendRows(page);
    if (page.size() == batch)
        return;
    // A short page has three explanations, tried in this order: the driver reports an error, the
    // cursor had no rows left, or it stopped partway. With 620 expected, a cursor ending at 500
    // gives "ended after 500 of 620", one ending at 300 gives "returned 50 of 250".
    const QString driverText = cursor->lastError().text().trimmed();
    if (!driverText.isEmpty())
        markUnavailable(message(
            QStringLiteral("Cannot continue reading cookie summaries from '%1': %2"), driverText));
    else if (page.isEmpty())
        markUnavailable(message(
            QStringLiteral("Cookie review database '%1' ended after %2 of %3 expected events"),
            QString::number(loadedBefore), QString::number(filteredTotalCount)));
    else
        markUnavailable(message(
            QStringLiteral("Cookie review database '%1' returned %2 of %3 requested events"),
            QString::number(page.size()), QString::number(batch)));
}

// Starts from the summary, so the caller gets the fields of the row even when its evidence cannot
// be read. The evidence keys are added only once the stored text has parsed as JSON.
QVariantMap CookieReviewModel::Private::detail(const CookieEventSummary &row)
{
    QVariantMap result = row.toMap();
    // An earlier error is passed on in preference to the general text, as it tells why the
    // database is not available.
    if (!available || !connection.isOpen())
        return withDetailError(result,
                               error.isEmpty()
                                   ? QStringLiteral("Cookie review database is not available")
                                   : error);
    const auto stored = connection.record(DetailStatement, row.runId, row.sequence);
    // Filled in before it is joined to the messages below, whose own numbering starts again at %1
    // with the path.
    const QString identity = QStringLiteral("Cookie event run '%1' sequence %2 ")
                                 .arg(row.runId, QString::number(row.sequence));
    switch (stored.outcome) {
    case ReviewArtifactConnection::Record::PrepareFailed:
        return failDetail(
            result, message(QStringLiteral("Cannot prepare cookie detail query for '%1': %2"),
                            stored.error));
    case ReviewArtifactConnection::Record::ExecFailed:
        return failDetail(result,
                          message(QStringLiteral("Cannot read cookie details from '%1': %2"),
                                  stored.error));
    case ReviewArtifactConnection::Record::Missing:
        return failDetail(result, identity + message(QStringLiteral("is missing from '%1'")));
    case ReviewArtifactConnection::Record::NotUnique:
        return failDetail(
            result,
            QStringLiteral("Cookie event identity run '%1' sequence %2 is not unique in '%3'")
                .arg(row.runId, QString::number(row.sequence), databasePath));
    case ReviewArtifactConnection::Record::Read:
        break;
    }
    const QString text = stored.value.toString();
    const ReviewJsonRecord record = ReviewJsonRecord::parse(text);
    if (!record.valid)
        return failDetail(result, identity
                                      + message(QStringLiteral("has invalid evidence JSON in "
                                                               "'%1': %2"),
                                                record.error));
    // The text exactly as stored, next to the indented form for display.
    result.insert(QStringLiteral("evidenceJson"), text);
    result.insert(QStringLiteral("prettyEvidenceJson"), record.indented);
    return completeDetail(result, text, record);
}

CookieReviewModel::CookieReviewModel(QObject *parent)
    : QAbstractListModel(parent)
    , d(std::make_unique<Private>(this))
{
}

// The outcome of the opening is not returned here, and signals emitted during construction reach
// no later connection. Callers read available() and errorString() afterwards.
CookieReviewModel::CookieReviewModel(const QString &path, QObject *parent)
    : CookieReviewModel(parent)
{
    openDatabase(path);
}

// Defined here because destroying the private part needs its complete type, which exists only in
// this source file.
CookieReviewModel::~CookieReviewModel() = default;

int CookieReviewModel::rowCount(const QModelIndex &parent) const
{
    return d->rowCount(parent);
}

QVariant CookieReviewModel::data(const QModelIndex &index, int role) const
{
    const CookieEventSummary *row = d->rowAt(index);
    return row ? row->value(role) : QVariant();
}

// A flat list: a valid parent is one of its rows and has no children to fetch.
bool CookieReviewModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && d->mayPage(d->rows.size());
}

// Repeats the check, so a call without a preceding canFetchMore does not read past the expected
// rows, and does nothing once the connection is closed.
void CookieReviewModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent) && d->connection.isOpen())
        d->fetchPage();
}

// These names are what delegates bind to. Name and path are called cookieName and cookiePath here.
QHash<int, QByteArray> CookieReviewModel::roleNames() const
{
    return {
        {RunIdRole, "runId"},           {SequenceRole, "sequence"},
        {SequenceTextRole, "sequenceText"}, {ObservedAtUtcRole, "observedAtUtc"},
        {DomainRole, "domain"},         {NameRole, "cookieName"},
        {EventTypeRole, "eventType"},   {ProfileIdRole, "profileId"},
        {ChangeCauseRole, "changeCause"}, {PathRole, "cookiePath"},
    };
}

// A path of blanks is passed on as empty, so open reports it as such. Any other path is made
// absolute, against the current directory if it is relative.
bool CookieReviewModel::openDatabase(const QString &databasePath)
{
    const QString trimmed = databasePath.trimmed();
    return d->open(trimmed.isEmpty() ? QString() : QFileInfo(trimmed).absoluteFilePath());
}

// Looks only at the rows loaded so far and fetches none: with 620 matches and one page of 250
// loaded, row 300 gives the error result.
QVariantMap CookieReviewModel::get(int row)
{
    if (const CookieEventSummary *loaded = d->rowAt(row))
        return d->detail(*loaded);
    return d->failDetail(
        {}, QStringLiteral("Cookie review row %1 is outside the loaded range").arg(row));
}

// Brings the values into the form that filter() compares with: " inserted " becomes "INSERTED" to
// meet UPPER(event_type), and the profile is lower-cased to meet LOWER(profile_id). Search text
// and domain keep their case, since the SQL ignores it for them.
void CookieReviewModel::setFilters(const QString &searchText, const QString &eventType,
                                   const QString &profileId, const QString &domain)
{
    d->setFilters({searchText.trimmed(), eventType.trimmed().toUpper(),
                   profileId.trimmed().toLower(), domain.trimmed()});
}

// Passes an empty domain, so this form also drops a domain chosen earlier instead of keeping it.
void CookieReviewModel::setFilters(const QString &searchText, const QString &eventType,
                                   const QString &profileId)
{
    setFilters(searchText, eventType, profileId, QString());
}

void CookieReviewModel::closeDatabase()
{
    d->reset();
    d->filters.filterValue.clear();
}

bool CookieReviewModel::artifactExists() const { return d->artifactExists; }
bool CookieReviewModel::available() const { return d->available; }
QString CookieReviewModel::errorString() const { return d->error; }
int CookieReviewModel::count() const { return int(d->rows.size()); }
int CookieReviewModel::totalCount() const { return d->totalCount; }
int CookieReviewModel::filteredTotalCount() const { return d->filteredTotalCount; }
QStringList CookieReviewModel::domains() const { return d->filterValues; }
QString CookieReviewModel::databasePath() const { return d->databasePath; }
