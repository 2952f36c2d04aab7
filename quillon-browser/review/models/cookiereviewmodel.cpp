#include "review/models/cookiereviewmodel.h"
#include "review/models/reviewfilter.h"
#include "review/models/reviewjson.h"
#include "review/models/reviewmodelcore.h"
#include "review/models/reviewproperty.h"
#include "review/models/reviewsqlite.h"

#include <QFileInfo>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>

namespace {

const QString ArtifactFormat = QStringLiteral("sablonet-cookie-timeline-sqlite");
constexpr int SupportedVersion = 1;
constexpr int PageSize = 250;
const QString StartupSnapshot = QStringLiteral("PRESENT_IN_STARTUP_SNAPSHOT");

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

const QString DomainStatement = QStringLiteral(R"(
SELECT MIN(cookie_domain) AS domain
FROM timeline_records
WHERE record_type = 'SEMANTIC_COOKIE_EVENT'
  AND cookie_domain IS NOT NULL
  AND cookie_domain <> ''
GROUP BY cookie_domain COLLATE NOCASE
ORDER BY domain COLLATE NOCASE ASC, domain COLLATE BINARY ASC
)");

struct CookieEventSummary
{
    QString runId;
    qint64 sequence = 0;
    QString observedAtUtc;
    QString domain;
    QString name;
    QString eventType;
    QString profileId;
    QString changeCause;
    QString path;
};

struct Filters
{
    QString search;
    QString eventType;
    QString profile;
    QString domain;
    bool operator==(const Filters &other) const
    {
        return search == other.search && eventType == other.eventType
               && profile == other.profile && domain == other.domain;
    }
};

CookieEventSummary readSummary(const QSqlQuery &query)
{
    return {query.value(0).toString(), query.value(1).toLongLong(), query.value(2).toString(),
            query.value(3).toString(), query.value(4).toString(),   query.value(5).toString(),
            query.value(6).toString(), query.value(7).toString(),   query.value(8).toString()};
}

QVariantMap summaryToMap(const CookieEventSummary &row)
{
    return {
        {QStringLiteral("runId"), row.runId},
        {QStringLiteral("sequence"), row.sequence},
        {QStringLiteral("sequenceText"), QString::number(row.sequence)},
        {QStringLiteral("observedAtUtc"), row.observedAtUtc},
        {QStringLiteral("domain"), row.domain},
        {QStringLiteral("name"), row.name},
        {QStringLiteral("cookieName"), row.name},
        {QStringLiteral("eventType"), row.eventType},
        {QStringLiteral("profileId"), row.profileId},
        {QStringLiteral("changeCause"), row.changeCause},
        {QStringLiteral("path"), row.path},
        {QStringLiteral("cookiePath"), row.path},
    };
}

} // namespace

struct CookieReviewModel::Private : ReviewModelCore
{
    explicit Private(CookieReviewModel *model)
        : ReviewModelCore(model)
        , q(model)
    {
    }

    CookieReviewModel *q;
    QList<CookieEventSummary> rows;
    Filters filters;

    QString message(const QString &text) const { return text.arg(databasePath); }
    void changed(Property property) override;
    void clearRows() override;
    bool validateArtifact();
    bool checkQueryOnly();
    bool checkQuickCheck();
    bool checkUserVersion();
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

void CookieReviewModel::Private::changed(Property property)
{
    switch (property) {
    case Property::Error: emit q->errorStringChanged(); break;
    case Property::Available: emit q->availableChanged(); break;
    case Property::TotalCount: emit q->totalCountChanged(); break;
    case Property::FilteredTotalCount: emit q->filteredTotalCountChanged(); break;
    case Property::FilterValues: emit q->domainsChanged(); break;
    }
}

void CookieReviewModel::Private::clearRows()
{
    if (rows.isEmpty())
        return;
    q->beginResetModel();
    rows.clear();
    q->endResetModel();
    emit q->countChanged();
}

bool CookieReviewModel::Private::checkQueryOnly()
{
    QString sqlError;
    switch (connection.enterQueryOnly(QStringLiteral("PRAGMA query_only = ON"), &sqlError)) {
    case ReviewArtifactConnection::QueryOnly::EnableFailed:
        return fail(message(QStringLiteral(
                                "Cannot enable query-only mode for cookie review database '%1': %2"))
                        .arg(sqlError));
    case ReviewArtifactConnection::QueryOnly::NotEntered:
        return fail(message(QStringLiteral("Cookie review database '%1' did not enter query-only mode")));
    case ReviewArtifactConnection::QueryOnly::Entered:
        break;
    }
    return true;
}

bool CookieReviewModel::Private::checkQuickCheck()
{
    const auto check = connection.firstColumn(QStringLiteral("PRAGMA quick_check"));
    if (!check.ran)
        return fail(message(QStringLiteral("Cannot validate cookie review database '%1': %2"))
                        .arg(check.error));
    if (check.values == QStringList{QStringLiteral("ok")})
        return true;
    const QString found = check.values.isEmpty() ? QStringLiteral("no result")
                                                 : check.values.join(QStringLiteral("; "));
    return fail(message(QStringLiteral("Cookie review database '%1' failed quick_check: %2"))
                    .arg(found));
}

bool CookieReviewModel::Private::checkUserVersion()
{
    const auto version = connection.firstColumn(QStringLiteral("PRAGMA user_version"));
    if (!version.ran || version.values.isEmpty())
        return fail(message(QStringLiteral("Cannot read cookie review schema version from '%1': %2"))
                        .arg(version.error.isEmpty() ? QStringLiteral("unknown SQLite error")
                                                     : version.error));
    const int value = version.values.first().toInt();
    if (value == SupportedVersion)
        return true;
    return fail(message(QStringLiteral(
                            "Cookie review database '%1' has %2 schema version %3; supported "
                            "version is %4"))
                    .arg(value < SupportedVersion ? QStringLiteral("unsupported")
                                                  : QStringLiteral("unsupported future"))
                    .arg(value)
                    .arg(SupportedVersion));
}

bool CookieReviewModel::Private::checkRequiredColumns()
{
    QSet<QString> present;
    QString sqlError;
    if (readTableColumns(connection.database(), QStringLiteral("timeline_records"), &present,
                         &sqlError)
        != TableColumnsRead::Read)
        return fail(message(QStringLiteral("Cannot inspect cookie review schema in '%1': %2"))
                        .arg(sqlError));
    QStringList missing = (requiredColumns() - present).values();
    if (missing.isEmpty())
        return true;
    std::sort(missing.begin(), missing.end());
    return fail(message(QStringLiteral(
                            "Cookie review database '%1' lacks required timeline_records columns: %2"))
                    .arg(missing.join(QStringLiteral(", "))));
}

bool CookieReviewModel::Private::checkArtifactMetadata()
{
    const auto metadata = connection.keyValues(QStringLiteral(
        "SELECT metadata_key, metadata_value FROM artifact_metadata WHERE metadata_key IN "
        "('artifact_format', 'schema_version')"));
    if (!metadata.ran)
        return fail(message(QStringLiteral("Cannot read cookie review metadata from '%1': %2"))
                        .arg(metadata.error));
    const auto shown = [&](const QString &key) {
        return metadata.values.value(key, QStringLiteral("<missing>"));
    };
    if (metadata.values.value(QStringLiteral("artifact_format")) != ArtifactFormat)
        return fail(message(QStringLiteral(
                                "Cookie review database '%1' has an invalid artifact format '%2'"))
                        .arg(shown(QStringLiteral("artifact_format"))));
    if (metadata.values.value(QStringLiteral("schema_version")) != QString::number(SupportedVersion))
        return fail(message(QStringLiteral(
                                "Cookie review database '%1' has invalid metadata schema version '%2'"))
                        .arg(shown(QStringLiteral("schema_version"))));
    return true;
}

bool CookieReviewModel::Private::validateArtifact()
{
    return checkQueryOnly() && checkQuickCheck() && checkUserVersion() && checkRequiredColumns()
           && checkArtifactMetadata();
}

bool CookieReviewModel::Private::loadTotalCount()
{
    const QString failed = message(QStringLiteral("Cannot count cookie events in '%1': %2"));
    return countTotal(
        QStringLiteral("SELECT COUNT(*) FROM timeline_records WHERE record_type = "
                       "'SEMANTIC_COOKIE_EVENT'"),
        {failed, failed,
         message(QStringLiteral("Cookie event count in '%1' is outside the supported range"))});
}

bool CookieReviewModel::Private::loadDomains()
{
    return loadFilterValues(
        DomainStatement, message(QStringLiteral("Cannot read cookie domains from '%1': %2")),
        message(QStringLiteral("Cannot finish reading cookie domains from '%1': %2")));
}

ReviewFilter CookieReviewModel::Private::filter() const
{
    const bool snapshot = filters.eventType == StartupSnapshot;
    ReviewFilter filter(QStringLiteral("record_type = 'SEMANTIC_COOKIE_EVENT'"));
    filter.where(filters.eventType,
                 snapshot ? QStringLiteral(
                     "(INSTR(UPPER(COALESCE(event_type, '')), 'SNAPSHOT') > 0 OR "
                     "INSTR(UPPER(COALESCE(event_type, '')), 'EXISTING') > 0)")
                          : QStringLiteral("UPPER(COALESCE(event_type, '')) = :event_filter"),
                 snapshot ? QString() : QStringLiteral(":event_filter"))
        .where(filters.profile,
               QStringLiteral("LOWER(COALESCE(profile_id, '')) = :profile_filter"),
               QStringLiteral(":profile_filter"))
        .where(filters.domain,
               QStringLiteral("COALESCE(cookie_domain, '') COLLATE NOCASE = :domain_filter"),
               QStringLiteral(":domain_filter"))
        .where(filters.search, SearchPart, QStringLiteral(":search_filter"));
    return filter;
}

bool CookieReviewModel::Private::loadFilteredTotalCount()
{
    return countFiltered(
        filter(),
        {message(QStringLiteral("Cannot prepare filtered cookie event count for '%1': %2")),
         message(QStringLiteral("Cannot count filtered cookie events in '%1': %2")),
         message(QStringLiteral(
             "Filtered cookie event count in '%1' is outside the supported range"))});
}

bool CookieReviewModel::Private::openSummaryCursor()
{
    return openFilteredCursor(
        PageStatement, filter(),
        {message(QStringLiteral("Cannot prepare cookie review summary query for '%1': %2")),
         message(QStringLiteral("Cannot read cookie review summaries from '%1': %2"))});
}

void CookieReviewModel::Private::fetchPage()
{
    QSqlQuery *cursor = connection.cursor();
    if (!cursor || !cursor->isActive()) {
        markUnavailable(message(QStringLiteral("Cookie review summary cursor for '%1' is not available")));
        return;
    }
    const int batch = std::min(filteredTotalCount - int(rows.size()), PageSize);
    QList<CookieEventSummary> page;
    page.reserve(batch);
    while (page.size() < batch && cursor->next())
        page.append(readSummary(*cursor));
    const int loadedBefore = int(rows.size());
    if (!page.isEmpty()) {
        {
            // A view or a model tester may ask for more from inside the announcement.
            const QScopedValueRollback<bool> blockPaging(refreshing, true);
            q->beginInsertRows(QModelIndex(), loadedBefore, loadedBefore + int(page.size()) - 1);
            rows.append(page);
            q->endInsertRows();
        }
        emit q->countChanged();
    }
    if (page.size() == batch)
        return;
    const QString driverText = cursor->lastError().text().trimmed();
    if (!driverText.isEmpty())
        markUnavailable(message(QStringLiteral("Cannot continue reading cookie summaries from '%1': %2"))
                            .arg(driverText));
    else if (page.isEmpty())
        markUnavailable(message(QStringLiteral(
                                    "Cookie review database '%1' ended after %2 of %3 expected events"))
                            .arg(loadedBefore)
                            .arg(filteredTotalCount));
    else
        markUnavailable(message(QStringLiteral(
                                    "Cookie review database '%1' returned %2 of %3 requested events"))
                            .arg(page.size())
                            .arg(batch));
}

QVariantMap CookieReviewModel::Private::detail(const CookieEventSummary &row)
{
    QVariantMap result = summaryToMap(row);
    const auto failed = [&](const QString &text) { return failDetail(result, text); };
    if (!available || !connection.isOpen())
        return withDetailError(result, error.isEmpty()
                                           ? QStringLiteral("Cookie review database is not available")
                                           : error);
    QSqlQuery query(connection.database());
    if (!query.prepare(QStringLiteral(
            "SELECT evidence_json FROM timeline_records WHERE record_type = "
            "'SEMANTIC_COOKIE_EVENT' AND run_id = ? AND sequence = ? LIMIT 2")))
        return failed(message(QStringLiteral("Cannot prepare cookie detail query for '%1': %2"))
                          .arg(sqliteErrorText(query)));
    query.addBindValue(row.runId);
    query.addBindValue(row.sequence);
    if (!query.exec())
        return failed(message(QStringLiteral("Cannot read cookie details from '%1': %2"))
                          .arg(sqliteErrorText(query)));
    const QString identity = QStringLiteral("Cookie event run '%1' sequence %2 ")
                                 .arg(row.runId, QString::number(row.sequence));
    if (!query.next())
        return failed(identity + QStringLiteral("is missing from '%1'").arg(databasePath));
    const QString text = query.value(0).toString();
    if (query.next())
        return failed(QStringLiteral("Cookie event identity run '%1' sequence %2 is not unique in '%3'")
                          .arg(row.runId, QString::number(row.sequence), databasePath));
    const ReviewJsonRecord record = ReviewJsonRecord::parse(text);
    if (!record.valid)
        return failed(identity + QStringLiteral("has invalid evidence JSON in '%1': %2")
                                     .arg(databasePath, record.error));
    result.insert(QStringLiteral("evidenceJson"), text);
    result.insert(QStringLiteral("prettyEvidenceJson"), record.indented);
    return completeDetail(result, text, record);
}

CookieReviewModel::CookieReviewModel(QObject *parent)
    : QAbstractListModel(parent)
    , d(std::make_unique<Private>(this))
{
}

CookieReviewModel::CookieReviewModel(const QString &path, QObject *parent)
    : CookieReviewModel(parent)
{
    openDatabase(path);
}

CookieReviewModel::~CookieReviewModel() = default;

int CookieReviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->rows.size());
}

QVariant CookieReviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= d->rows.size())
        return {};
    const CookieEventSummary &row = d->rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("%1 · %2 · %3").arg(row.domain, row.name, row.eventType);
    case RunIdRole: return row.runId;
    case SequenceRole: return row.sequence;
    case SequenceTextRole: return QString::number(row.sequence);
    case ObservedAtUtcRole: return row.observedAtUtc;
    case DomainRole: return row.domain;
    case NameRole: return row.name;
    case EventTypeRole: return row.eventType;
    case ProfileIdRole: return row.profileId;
    case ChangeCauseRole: return row.changeCause;
    case PathRole: return row.path;
    default: return {};
    }
}

bool CookieReviewModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && d->mayPage(d->rows.size());
}

void CookieReviewModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent) && d->connection.isOpen())
        d->fetchPage();
}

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

bool CookieReviewModel::openDatabase(const QString &databasePath)
{
    d->reset();
    d->filters.domain.clear();

    const QString trimmed = databasePath.trimmed();
    const QString path = trimmed.isEmpty() ? QString() : QFileInfo(trimmed).absoluteFilePath();
    assignReviewProperty(this, d->databasePath, path, &CookieReviewModel::databasePathChanged);
    const QFileInfo file(path);
    assignReviewProperty(this, d->artifactExists, !path.isEmpty() && file.isFile(),
                         &CookieReviewModel::artifactExistsChanged);
    if (path.isEmpty())
        return d->fail(QStringLiteral("Cookie review database path is empty"));
    if (!d->artifactExists)
        return d->fail(d->message(QStringLiteral("Cookie review database does not exist: '%1'")));
    QString driverError;
    if (!d->connection.open(path, QStringLiteral("CookieReview"), &driverError)) {
        d->connection.close();
        return d->fail(d->message(QStringLiteral("Cannot open cookie review database '%1' read-only: %2"))
                           .arg(driverError));
    }
    if (!d->validateArtifact() || !d->loadTotalCount() || !d->loadDomains()
        || !d->loadFilteredTotalCount() || !d->openSummaryCursor()) {
        d->connection.close();
        d->assign(d->filterValues, QStringList(), ReviewModelCore::Property::FilterValues);
        return false;
    }
    d->assign(d->available, true, ReviewModelCore::Property::Available);
    if (d->filteredTotalCount > 0)
        fetchMore(QModelIndex());
    return d->available;
}

QVariantMap CookieReviewModel::get(int row)
{
    if (row < 0 || row >= d->rows.size()) {
        return d->failDetail(
            {}, QStringLiteral("Cookie review row %1 is outside the loaded range").arg(row));
    }
    return d->detail(d->rows.at(row));
}

void CookieReviewModel::setFilters(const QString &searchText, const QString &eventType,
                                   const QString &profileId, const QString &domain)
{
    const Filters normalised{searchText.trimmed(), eventType.trimmed().toUpper(),
                             profileId.trimmed().toLower(), domain.trimmed()};
    if (normalised == d->filters)
        return;
    d->filters = normalised;
    d->refilter();
}

void CookieReviewModel::setFilters(const QString &searchText, const QString &eventType,
                                   const QString &profileId)
{
    setFilters(searchText, eventType, profileId, QString());
}

void CookieReviewModel::closeDatabase()
{
    d->reset();
    d->filters.domain.clear();
}

bool CookieReviewModel::artifactExists() const { return d->artifactExists; }
bool CookieReviewModel::available() const { return d->available; }
QString CookieReviewModel::errorString() const { return d->error; }
int CookieReviewModel::count() const { return int(d->rows.size()); }
int CookieReviewModel::totalCount() const { return d->totalCount; }
int CookieReviewModel::filteredTotalCount() const { return d->filteredTotalCount; }
QStringList CookieReviewModel::domains() const { return d->filterValues; }
QString CookieReviewModel::databasePath() const { return d->databasePath; }
