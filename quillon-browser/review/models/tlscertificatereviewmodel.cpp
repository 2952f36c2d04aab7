#include "review/models/tlscertificatereviewmodel.h"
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

namespace {

const QString ArtifactFormat = QStringLiteral("sablonet-tls-certificate-timeline-sqlite");
constexpr int SupportedVersion = 1;
constexpr int PageSize = 250;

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

const QSet<QString> CertificateColumns = {
    QStringLiteral("run_id"),      QStringLiteral("sequence"),
    QStringLiteral("chain_kind"),  QStringLiteral("chain_index"),
    QStringLiteral("sha256"),      QStringLiteral("der_base64"),
    QStringLiteral("certificate_json"),
};

const QString HostStatement = QStringLiteral(
    "\nSELECT MIN(host) FROM timeline_records\n"
    "WHERE record_type='TLS_CERTIFICATE_OBSERVATION' AND host IS NOT NULL AND host<>''\n"
    "GROUP BY host COLLATE NOCASE\n"
    "ORDER BY MIN(host) COLLATE NOCASE, MIN(host) COLLATE BINARY\n");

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

const QString RecordStatement =
    QStringLiteral("SELECT record_json FROM timeline_records WHERE run_id=? AND sequence=?");

struct TlsCertificateSummary
{
    QString runId;
    qint64 sequence = 0;
    QString eventType;
    QString profileId;
    QString observedAtUtc;
    QString url;
    QString host;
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
};

struct Filters
{
    QString search;
    QString eventType;
    QString profile;
    QString host;
    bool operator==(const Filters &other) const
    {
        return search == other.search && eventType == other.eventType
               && profile == other.profile && host == other.host;
    }
};

TlsCertificateSummary readSummary(const QSqlQuery &query)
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
    row.certificateHasError = query.value(16).toLongLong() != 0;
    return row;
}

QVariantMap summaryToMap(const TlsCertificateSummary &row)
{
    return {
        {QStringLiteral("runId"), row.runId},
        {QStringLiteral("sequence"), row.sequence},
        {QStringLiteral("eventType"), row.eventType},
        {QStringLiteral("profileId"), row.profileId},
        {QStringLiteral("observedAtUtc"), row.observedAtUtc},
        {QStringLiteral("url"), row.url},
        {QStringLiteral("host"), row.host},
        {QStringLiteral("port"), row.port},
        {QStringLiteral("tlsProtocol"), row.tlsProtocol},
        {QStringLiteral("leafSubject"), row.leafSubject},
        {QStringLiteral("leafIssuer"), row.leafIssuer},
        {QStringLiteral("leafSha256"), row.leafSha256},
        {QStringLiteral("validFromUtc"), row.validFromUtc},
        {QStringLiteral("validToUtc"), row.validToUtc},
        {QStringLiteral("chainLength"), row.chainLength},
        {QStringLiteral("certificateStatus"), row.certificateStatus},
        {QStringLiteral("certificateHasError"), row.certificateHasError},
    };
}

} // namespace

struct TlsCertificateReviewModel::Private : ReviewModelCore
{
    explicit Private(TlsCertificateReviewModel *model)
        : ReviewModelCore(model)
        , q(model)
    {
    }

    TlsCertificateReviewModel *q;
    QList<TlsCertificateSummary> rows;
    Filters filters;

    QString message(const char *text) const
    {
        return TlsCertificateReviewModel::tr(text).arg(databasePath);
    }
    void changed(Property property) override;
    void clearRows() override;
    bool validateArtifact();
    bool checkQueryOnlyAndIntegrity();
    bool checkIdentity();
    bool checkColumns(const QString &table, const QSet<QString> &required, const char *inspect,
                      const char *lacks);
    bool loadTotalCount();
    bool loadHosts();
    bool loadFilteredTotalCount() override;
    bool openSummaryCursor() override;
    ReviewFilter filter() const;
    void fetchPage();
    QVariantMap detail(const TlsCertificateSummary &row);
};

void TlsCertificateReviewModel::Private::changed(Property property)
{
    switch (property) {
    case Property::Error: emit q->errorChanged(); break;
    case Property::Available: emit q->availableChanged(); break;
    case Property::TotalCount: emit q->totalCountChanged(); break;
    case Property::FilteredTotalCount: emit q->filteredTotalCountChanged(); break;
    case Property::FilterValues: emit q->hostsChanged(); break;
    }
}

void TlsCertificateReviewModel::Private::clearRows()
{
    if (rows.isEmpty())
        return;
    q->beginResetModel();
    rows.clear();
    q->endResetModel();
    emit q->countChanged();
}

bool TlsCertificateReviewModel::Private::checkQueryOnlyAndIntegrity()
{
    QString sqlError;
    switch (connection.enterQueryOnly(QStringLiteral("PRAGMA query_only=ON"), &sqlError)) {
    case ReviewArtifactConnection::QueryOnly::EnableFailed:
        return fail(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", 
                                "Cannot enable query-only mode for TLS certificate database '%1': %2"))
                        .arg(sqlError));
    case ReviewArtifactConnection::QueryOnly::NotEntered:
        return fail(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "TLS certificate database '%1' did not enter query-only mode")));
    case ReviewArtifactConnection::QueryOnly::Entered:
        break;
    }
    const auto check = connection.firstColumn(QStringLiteral("PRAGMA quick_check"));
    if (check.ran && check.values == QStringList{QStringLiteral("ok")})
        return true;
    // The check's own rows are not part of this message: only the statement's error text.
    const QString sqlText = check.error.isEmpty() ? TlsCertificateReviewModel::tr("unknown SQLite error") : check.error;
    return fail(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "TLS certificate database '%1' failed quick_check: %2")).arg(sqlText));
}

bool TlsCertificateReviewModel::Private::checkIdentity()
{
    const auto version = connection.firstColumn(QStringLiteral("PRAGMA user_version"));
    if (!version.ran || version.values.isEmpty())
        return fail(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot read TLS certificate schema version from '%1': %2"))
                        .arg(version.error.isEmpty() ? TlsCertificateReviewModel::tr("unknown SQLite error") : version.error));
    const int value = version.values.first().toInt();
    if (value != SupportedVersion)
        return fail(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "TLS certificate database '%1' has %2 schema version %3; "
                                       "supported version is %4"))
                        .arg(value < 2 ? TlsCertificateReviewModel::tr("unsupported") : TlsCertificateReviewModel::tr("unsupported future"))
                        .arg(value)
                        .arg(SupportedVersion));
    const auto metadata = connection.keyValues(
        QStringLiteral("SELECT metadata_key, metadata_value FROM artifact_metadata"));
    if (!metadata.ran)
        return fail(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot read TLS certificate metadata from '%1': %2"))
                        .arg(metadata.error));
    if (metadata.values.value(QStringLiteral("artifact_format")) != ArtifactFormat
        || metadata.values.value(QStringLiteral("schema_version")) != QString::number(SupportedVersion))
        return fail(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "TLS certificate database '%1' has invalid artifact metadata")));
    return true;
}

bool TlsCertificateReviewModel::Private::checkColumns(const QString &table,
                                                      const QSet<QString> &required,
                                                      const char *inspect, const char *lacks)
{
    QSet<QString> present;
    QString sqlError;
    if (readTableColumns(connection.database(), table, &present, &sqlError) != TableColumnsRead::Read)
        return fail(message(inspect).arg(sqlError));
    return present.contains(required) || fail(message(lacks));
}

bool TlsCertificateReviewModel::Private::validateArtifact()
{
    return checkQueryOnlyAndIntegrity() && checkIdentity()
           && checkColumns(QStringLiteral("timeline_records"), TimelineColumns,
                           QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot inspect TLS certificate schema in '%1': %2"),
                           QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "TLS certificate database '%1' lacks required timeline columns"))
           && checkColumns(QStringLiteral("tls_certificates"), CertificateColumns,
                           QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot inspect TLS certificate child schema in '%1': %2"),
                           QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "TLS certificate database '%1' lacks required certificate columns"));
}

bool TlsCertificateReviewModel::Private::loadTotalCount()
{
    const QString failed = message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot count TLS certificate observations in '%1': %2"));
    return countTotal(
        QStringLiteral("SELECT COUNT(*) FROM timeline_records WHERE "
                       "record_type='TLS_CERTIFICATE_OBSERVATION'"),
        {failed, failed,
         message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", 
             "TLS certificate observation count in '%1' is outside the supported range"))});
}

bool TlsCertificateReviewModel::Private::loadHosts()
{
    return loadFilterValues(
        HostStatement,
        message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot read TLS certificate hosts from '%1': %2")),
        message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot finish reading TLS certificate hosts from '%1': %2")));
}

ReviewFilter TlsCertificateReviewModel::Private::filter() const
{
    ReviewFilter filter(QStringLiteral("record_type='TLS_CERTIFICATE_OBSERVATION'"));
    filter.where(filters.eventType, QStringLiteral("UPPER(COALESCE(event_type,''))=:event_filter"),
                 QStringLiteral(":event_filter"))
        .where(filters.profile, QStringLiteral("LOWER(COALESCE(profile_id,''))=:profile_filter"),
               QStringLiteral(":profile_filter"))
        .where(filters.host, QStringLiteral("LOWER(COALESCE(host,''))=:host_filter"),
               QStringLiteral(":host_filter"))
        .where(filters.search, SearchExpression, QStringLiteral(":search_filter"));
    return filter;
}

bool TlsCertificateReviewModel::Private::loadFilteredTotalCount()
{
    return countFiltered(
        filter(),
        {message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot prepare filtered TLS certificate count for '%1': %2")),
         message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot count filtered TLS certificate observations in '%1': %2")),
         message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", 
             "Filtered TLS certificate count in '%1' is outside the supported range"))});
}

bool TlsCertificateReviewModel::Private::openSummaryCursor()
{
    return openFilteredCursor(
        SummaryStatement, filter(),
        {message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot prepare TLS certificate summaries for '%1': %2")),
         message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot read TLS certificate summaries from '%1': %2"))});
}

void TlsCertificateReviewModel::Private::fetchPage()
{
    QSqlQuery *cursor = connection.cursor();
    QList<TlsCertificateSummary> page;
    page.reserve(std::min(filteredTotalCount - int(rows.size()), PageSize));
    while (page.size() < PageSize && cursor->next())
        page.append(readSummary(*cursor));
    if (cursor->lastError().isValid()) {
        markUnavailable(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot read TLS certificate summaries from '%1': %2"))
                            .arg(sqliteErrorText(*cursor)));
        return;
    }
    if (page.isEmpty()) {
        if (rows.size() != filteredTotalCount)
            markUnavailable(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "TLS certificate summary count changed while reading '%1'")));
        return;
    }
    const int first = int(rows.size());
    {
        // A view or a model tester may ask for more from inside the announcement.
        const QScopedValueRollback<bool> blockPaging(refreshing, true);
        q->beginInsertRows(QModelIndex(), first, first + int(page.size()) - 1);
        rows.append(page);
        q->endInsertRows();
    }
    emit q->countChanged();
}

QVariantMap TlsCertificateReviewModel::Private::detail(const TlsCertificateSummary &row)
{
    QVariantMap result = summaryToMap(row);
    const auto failed = [&](const QString &text) { return failDetail(result, text); };
    if (!available || !connection.isOpen())
        return failed(TlsCertificateReviewModel::tr("TLS certificate evidence database is unavailable"));
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    const bool ran = query.prepare(RecordStatement)
                     && (query.addBindValue(row.runId), query.addBindValue(row.sequence), query.exec());
    if (!ran || !query.next())
        return failed(TlsCertificateReviewModel::tr("Cannot read TLS certificate record run '%1' sequence %2 from '%3': %4")
                          .arg(row.runId, QString::number(row.sequence), databasePath,
                               sqliteErrorText(query)));
    const QString text = query.value(0).toString();
    if (query.next())
        return failed(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "TLS certificate record identity is not unique in '%1'")));
    const ReviewJsonRecord record = ReviewJsonRecord::parse(text);
    if (!record.valid)
        return failed(message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "TLS certificate record contains invalid JSON in '%1': %2"))
                          .arg(record.error));
    result.insert(QStringLiteral("recordJson"), text);
    result.insert(QStringLiteral("formattedRecordJson"), record.indented);
    return completeDetail(result, text, record);
}

TlsCertificateReviewModel::TlsCertificateReviewModel(QObject *parent)
    : QAbstractListModel(parent)
    , d(std::make_unique<Private>(this))
{
}

TlsCertificateReviewModel::TlsCertificateReviewModel(const QString &path, QObject *parent)
    : TlsCertificateReviewModel(parent)
{
    openDatabase(path);
}

TlsCertificateReviewModel::~TlsCertificateReviewModel() = default;

int TlsCertificateReviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(d->rows.size());
}

QVariant TlsCertificateReviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= d->rows.size())
        return {};
    const TlsCertificateSummary &row = d->rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return QStringLiteral("%1 %2:%3").arg(row.eventType, row.host).arg(row.port);
    case SequenceRole: return row.sequence;
    case EventTypeRole: return row.eventType;
    case ProfileIdRole: return row.profileId;
    case ObservedAtUtcRole: return row.observedAtUtc;
    case UrlRole: return row.url;
    case HostRole: return row.host;
    case PortRole: return row.port;
    case TlsProtocolRole: return row.tlsProtocol;
    case LeafSubjectRole: return row.leafSubject;
    case LeafIssuerRole: return row.leafIssuer;
    case LeafSha256Role: return row.leafSha256;
    case ValidFromUtcRole: return row.validFromUtc;
    case ValidToUtcRole: return row.validToUtc;
    case ChainLengthRole: return row.chainLength;
    case CertificateStatusRole: return row.certificateStatus;
    case CertificateHasErrorRole: return row.certificateHasError;
    case EvidenceRecordJsonRole: {
        if (!d->connection.isOpen())
            return {};
        QSqlQuery query(d->connection.database());
        query.setForwardOnly(true);
        if (!query.prepare(RecordStatement))
            return {};
        query.addBindValue(row.runId);
        query.addBindValue(row.sequence);
        return query.exec() && query.next() ? query.value(0) : QVariant();
    }
    default: return {};
    }
}

bool TlsCertificateReviewModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && d->mayPage(d->rows.size()) && d->connection.cursor();
}

void TlsCertificateReviewModel::fetchMore(const QModelIndex &parent)
{
    if (canFetchMore(parent))
        d->fetchPage();
}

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
    d->reset();
    const QString path = databasePath.isEmpty() ? QString() : QFileInfo(databasePath).absoluteFilePath();
    assignReviewProperty(this, d->databasePath, path, &TlsCertificateReviewModel::databasePathChanged);
    assignReviewProperty(this, d->artifactExists, !path.isEmpty() && QFileInfo(path).isFile(),
                         &TlsCertificateReviewModel::artifactExistsChanged);
    if (!d->artifactExists) {
        d->markUnavailable(d->message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "TLS certificate evidence database '%1' does not exist")));
        return false;
    }
    QString driverError;
    if (!d->connection.open(path, QStringLiteral("TlsCertificateReview"), &driverError)) {
        d->connection.close();
        d->markUnavailable(
            d->message(QT_TRANSLATE_NOOP("TlsCertificateReviewModel", "Cannot open TLS certificate evidence database '%1' read-only: %2"))
                .arg(driverError));
        return false;
    }
    if (!d->validateArtifact() || !d->loadTotalCount() || !d->loadHosts()) {
        d->connection.close();
        return false;
    }
    d->assign(d->available, true, ReviewModelCore::Property::Available);
    if (!d->loadFilteredTotalCount() || !d->openSummaryCursor()) {
        d->connection.close();
        d->assign(d->available, false, ReviewModelCore::Property::Available);
        return false;
    }
    if (d->filteredTotalCount > 0)
        fetchMore(QModelIndex());
    return d->available;
}

QVariantMap TlsCertificateReviewModel::get(int row)
{
    if (row < 0 || row >= d->rows.size()) {
        return d->failDetail(
            {}, tr("TLS certificate review row %1 is outside the loaded range").arg(row));
    }
    return d->detail(d->rows.at(row));
}

void TlsCertificateReviewModel::setFilters(const QString &searchText, const QString &eventType,
                                           const QString &profileId, const QString &host)
{
    const Filters normalised{searchText.trimmed(), eventType.trimmed().toUpper(),
                             profileId.trimmed().toLower(), host.trimmed().toLower()};
    if (normalised == d->filters)
        return;
    d->filters = normalised;
    d->refilter();
}

void TlsCertificateReviewModel::closeDatabase()
{
    d->reset();
}

bool TlsCertificateReviewModel::artifactExists() const { return d->artifactExists; }
bool TlsCertificateReviewModel::available() const { return d->available; }
QString TlsCertificateReviewModel::error() const { return d->error; }
int TlsCertificateReviewModel::count() const { return int(d->rows.size()); }
int TlsCertificateReviewModel::totalCount() const { return d->totalCount; }
int TlsCertificateReviewModel::filteredTotalCount() const { return d->filteredTotalCount; }
QStringList TlsCertificateReviewModel::hosts() const { return d->filterValues; }
QString TlsCertificateReviewModel::databasePath() const { return d->databasePath; }
