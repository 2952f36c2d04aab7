#include "bodystorequeries.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using Store = RequestResponseBodyStore;

BodyStoreQueries::BodyStoreQueries(QSqlDatabase &db) : m_db(db) {}

void BodyStoreQueries::setSchema(bool normalizedValid, const BodyStoreSchema::Capabilities &caps)
{
    m_normalizedValid = normalizedValid;
    m_caps = caps;
}

bool BodyStoreQueries::linkingAvailable() const
{
    return m_caps.rowTable && m_caps.captureColumns && m_caps.linkTable;
}

Store::Result BodyStoreQueries::failure(Store::ErrorCode code, const QString &message)
{
    Store::Result result;
    result.code = code;
    result.message = message;
    return result;
}

Store::Result BodyStoreQueries::withBody(Store::Result result, const Store::BodyInfo &info)
{
    result.bodyId = info.id;
    result.nextSequence = info.nextSequence;
    result.capturedSize = info.capturedSize;
    result.committedSize = info.capturedSize;
    return result;
}

Store::Result BodyStoreQueries::dbFailure(const QString &step, const QSqlQuery &query)
{
    return failure(Store::ErrorCode::DatabaseError,
                   BodyStoreSchema::failureText(step, query.lastError().text()));
}

Store::Result BodyStoreQueries::connectionFailure(const QString &step) const
{
    return failure(Store::ErrorCode::DatabaseError,
                   BodyStoreSchema::failureText(step, m_db.lastError().text()));
}

qint64 BodyStoreQueries::now()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QVariant BodyStoreQueries::nullable(qint64 value)
{
    return value < 0 ? QVariant(QMetaType::fromType<qint64>()) : QVariant(value);
}

QVariant BodyStoreQueries::nullable(const QString &text)
{
    return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}

QString BodyStoreQueries::lengthColumn(int direction)
{
    return BodyStoreSchema::quote(direction == 0 ? QStringLiteral("Request_Data_Length")
                                                 : QStringLiteral("Response_Data_Length"));
}

QString BodyStoreQueries::dataColumn(int direction)
{
    return BodyStoreSchema::quote(direction == 0 ? QStringLiteral("Request_Data")
                                                 : QStringLiteral("Response_Data"));
}

static Store::State stateFromText(const QString &text)
{
    if (text == QLatin1String("complete"))
        return Store::State::Complete;
    if (text == QLatin1String("incomplete"))
        return Store::State::Incomplete;
    if (text == QLatin1String("storage-error"))
        return Store::State::StorageError;
    return Store::State::Open;
}

static Store::BodyInfo infoFromRow(const QSqlQuery &q)
{
    Store::BodyInfo info;
    info.id = q.value(0).toLongLong();
    info.captureId = q.value(1).toString();
    info.direction = static_cast<Store::Direction>(q.value(2).toInt());
    info.redirectIndex = q.value(3).toLongLong();
    info.attempt = q.value(4).toLongLong();
    info.delivery = q.value(5).toString();
    info.state = stateFromText(q.value(6).toString());
    info.expectedSize = q.value(7).isNull() ? -1 : q.value(7).toLongLong();
    info.capturedSize = q.value(8).toLongLong();
    info.nextSequence = q.value(9).toLongLong();
    info.sha256 = q.value(10).toString().toLatin1();
    info.errorText = q.value(11).toString();
    info.createdUtc = q.value(12).toLongLong();
    info.updatedUtc = q.value(13).toLongLong();
    info.completedUtc = q.value(14).isNull() ? 0 : q.value(14).toLongLong();
    return info;
}

QString BodyStoreQueries::loadBodySql()
{
    return QStringLiteral(
        "SELECT \"ID\", \"CaptureId\", \"Direction\", \"RedirectIndex\", \"Attempt\", "
        "\"Delivery\", \"State\", \"ExpectedSize\", \"CapturedSize\", \"NextSequence\", "
        "\"SHA256\", \"ErrorText\", \"CreatedUtc\", \"UpdatedUtc\", \"CompletedUtc\" FROM "
        "\"RRBody\" WHERE \"CaptureId\" = ? AND \"Direction\" = ? AND \"RedirectIndex\" = ? "
        "AND \"Attempt\" = ?");
}

Store::Result BodyStoreQueries::loadBody(const Store::BodyKey &key, Store::BodyInfo *info,
                                         const QString &failStep)
{
    if (!m_normalizedValid)
        return failure(Store::ErrorCode::NotFound,
                       QStringLiteral("normalized RR body schema is unavailable"));
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!q.prepare(loadBodySql()))
        return dbFailure(failStep, q);
    return loadBody(q, key, info, failStep);
}

Store::Result BodyStoreQueries::loadBody(QSqlQuery &prepared, const Store::BodyKey &key,
                                         Store::BodyInfo *info, const QString &failStep)
{
    if (!m_normalizedValid)
        return failure(Store::ErrorCode::NotFound,
                       QStringLiteral("normalized RR body schema is unavailable"));
    prepared.bindValue(0, key.captureId);
    prepared.bindValue(1, int(key.direction));
    prepared.bindValue(2, key.redirectIndex);
    prepared.bindValue(3, key.attempt);
    if (!prepared.exec())
        return dbFailure(failStep, prepared);
    if (!prepared.next())
        return failure(Store::ErrorCode::NotFound, QStringLiteral("capture body was not found"));
    *info = infoFromRow(prepared);
    return withBody(Store::Result(), *info);
}

Store::Result BodyStoreQueries::selectLatestBody(const QString &captureId, int direction,
                                                 qint64 redirectIndex, LatestBody *latest)
{
    if (!latest || (direction != 0 && direction != 1))
        return failure(Store::ErrorCode::InvalidArgument,
                       QStringLiteral("latest body output and valid direction are required"));
    *latest = LatestBody();
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT \"ID\", \"Attempt\", \"CapturedSize\" FROM \"RRBody\" "
                             "WHERE \"CaptureId\" = ? AND \"Direction\" = ? AND "
                             "\"RedirectIndex\" = ? ORDER BY \"Attempt\" DESC ROWS 1"));
    q.addBindValue(captureId);
    q.addBindValue(direction);
    q.addBindValue(redirectIndex);
    if (!q.exec())
        return dbFailure(QStringLiteral("select latest RR body"), q);
    if (q.next()) {
        latest->found = true;
        latest->id = q.value(0).toLongLong();
        latest->attempt = q.value(1).toLongLong();
        latest->capturedSize = q.value(2).toLongLong();
    }
    return Store::Result();
}

Store::Result BodyStoreQueries::upsertLink(qint64 rowId, int direction, qint64 bodyId)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE OR INSERT INTO \"RRBodyLink\" (\"RequestResponseId\", "
                             "\"Direction\", \"BodyId\") VALUES (?, ?, ?) MATCHING "
                             "(\"RequestResponseId\", \"Direction\")"));
    q.addBindValue(int(rowId));
    q.addBindValue(direction);
    q.addBindValue(bodyId);
    if (!q.exec())
        return dbFailure(QStringLiteral("link latest RR body"), q);
    return Store::Result();
}

Store::Result BodyStoreQueries::updateLinkedLength(qint64 rowId, int direction, qint64 length)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"ID\" = ?")
                  .arg(BodyStoreSchema::quote(QStringLiteral("RequestResponse")),
                       lengthColumn(direction)));
    q.addBindValue(length);
    q.addBindValue(int(rowId));
    if (!q.exec())
        return dbFailure(QStringLiteral("update linked RR body length"), q);
    return Store::Result();
}

Store::Result BodyStoreQueries::attachRow(qint64 rowId, int direction, qint64 bodyId)
{
    QSqlQuery owner(m_db);
    owner.setForwardOnly(true);
    owner.prepare(
        QStringLiteral("SELECT \"RequestResponseId\" FROM \"RRBodyLink\" WHERE \"BodyId\" = ?"));
    owner.addBindValue(bodyId);
    if (!owner.exec())
        return dbFailure(QStringLiteral("link latest RR body"), owner);
    if (!owner.next() || owner.value(0).toLongLong() == rowId)
        return upsertLink(rowId, direction, bodyId);
    // Another row of the segment shows this body already; this row finds it through
    // its capture metadata, so only a link of it to an older body has to go.
    QSqlQuery stale(m_db);
    stale.prepare(QStringLiteral("DELETE FROM \"RRBodyLink\" WHERE \"RequestResponseId\" = ? "
                                 "AND \"Direction\" = ? AND \"BodyId\" <> ?"));
    stale.addBindValue(int(rowId));
    stale.addBindValue(direction);
    stale.addBindValue(bodyId);
    if (!stale.exec())
        return dbFailure(QStringLiteral("remove stale RR body link"), stale);
    return Store::Result();
}

Store::Result BodyStoreQueries::linkCaptureRows(qint64 bodyId, const Store::BodyKey &key,
                                                qint64 length)
{
    if (!linkingAvailable())
        return Store::Result();
    const int direction = int(key.direction);
    LatestBody latest;
    Store::Result result = selectLatestBody(key.captureId, direction, key.redirectIndex, &latest);
    if (result.code != Store::ErrorCode::Ok || !latest.found || latest.id != bodyId
        || latest.attempt != key.attempt)
        return result;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ? AND %4 = ?")
                  .arg(BodyStoreSchema::quote(QStringLiteral("RequestResponse")),
                       lengthColumn(direction),
                       BodyStoreSchema::quote(QStringLiteral("Capture_Id")),
                       BodyStoreSchema::quote(QStringLiteral("Redirect_Index"))));
    q.addBindValue(length);
    q.addBindValue(key.captureId);
    q.addBindValue(key.redirectIndex);
    if (!q.exec())
        return dbFailure(QStringLiteral("update RR capture-metadata body length"), q);
    return linkSegmentRows(bodyId, key);
}

Store::Result BodyStoreQueries::linkSegmentRows(qint64 bodyId, const Store::BodyKey &key)
{
    QSqlQuery rows(m_db);
    rows.setForwardOnly(true);
    rows.prepare(QStringLiteral("SELECT \"ID\" FROM \"RequestResponse\" WHERE "
                                "\"Capture_Id\" = ? AND \"Redirect_Index\" = ? ORDER BY \"ID\""));
    rows.addBindValue(key.captureId);
    rows.addBindValue(key.redirectIndex);
    if (!rows.exec())
        return dbFailure(QStringLiteral("select RR rows for body link"), rows);
    QList<qint64> ids;
    while (rows.next())
        ids.append(rows.value(0).toLongLong());
    rows.finish();
    for (const qint64 id : ids) {
        const Store::Result linked = attachRow(id, int(key.direction), bodyId);
        if (linked.code != Store::ErrorCode::Ok)
            return linked;
    }
    return Store::Result();
}
