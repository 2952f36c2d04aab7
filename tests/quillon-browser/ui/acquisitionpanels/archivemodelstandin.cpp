#include "archivemodelstandin.h"

#include "review/acquisitioninfo/searchurl.h"

namespace {

const QByteArray RoleNames[] = {"provider", "captureTimestampUtc", "replayUrl", "originalUrl",
                                "statusCode", "mimeType", "digest"};

} // namespace

int ArchiveModelStandIn::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ArchiveModelStandIn::data(const QModelIndex &index, int role) const
{
    const QHash<int, QByteArray> names = roleNames();
    if (!index.isValid() || index.row() >= m_rows.size() || !names.contains(role))
        return {};
    return m_rows.at(index.row()).value(QString::fromLatin1(names.value(role))).toString();
}

QHash<int, QByteArray> ArchiveModelStandIn::roleNames() const
{
    QHash<int, QByteArray> names;
    int role = Qt::UserRole;
    for (const QByteArray &name : RoleNames)
        names.insert(++role, name);
    return names;
}

void ArchiveModelStandIn::searchProvider(const QString &providerId, const QString &url,
                                         const QString &fromDate, const QString &toDate)
{
    record({QStringLiteral("searchProvider"), providerId, url, fromDate, toDate});
    removeRows();
    setLastError(QString());
    setHasMore(true);
    setBusy(true);
}

void ArchiveModelStandIn::loadMore()
{
    record({QStringLiteral("loadMore")});
    if (m_busy || !m_hasMore)
        return;
    setLastError(QString());
    setBusy(true);
}

void ArchiveModelStandIn::cancel()
{
    record({QStringLiteral("cancel")});
    setBusy(false);
    if (m_rows.isEmpty())
        setHasMore(false);
}

void ArchiveModelStandIn::clear()
{
    record({QStringLiteral("clear")});
    setBusy(false);
    removeRows();
    setHasMore(false);
    setLastError(QString());
}

QString ArchiveModelStandIn::normalizeUrl(const QString &url) const
{
    const QUrl normalized = normalizeSearchUrl(url);
    return normalized.isEmpty() ? QString() : normalized.toString(QUrl::FullyEncoded);
}

void ArchiveModelStandIn::deliver(const QVariantList &captures, bool more)
{
    if (!captures.isEmpty()) {
        beginInsertRows(QModelIndex(), int(m_rows.size()),
                        int(m_rows.size() + captures.size()) - 1);
        for (const QVariant &capture : captures)
            m_rows.append(capture.toMap());
        endInsertRows();
        emit resultCountChanged();
    }
    setHasMore(more);
    setBusy(false);
}

void ArchiveModelStandIn::fail(const QString &message)
{
    if (m_rows.isEmpty())
        setHasMore(false);
    setLastError(message);
    setBusy(false);
}

void ArchiveModelStandIn::reset()
{
    removeRows();
    setBusy(false);
    setHasMore(false);
    setLastError(QString());
    m_calls.clear();
    emit callsChanged();
}

void ArchiveModelStandIn::record(const QStringList &call)
{
    m_calls.append(call.join(QLatin1Char('|')));
    emit callsChanged();
}

void ArchiveModelStandIn::setBusy(bool busy)
{
    if (busy == m_busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void ArchiveModelStandIn::setHasMore(bool more)
{
    if (more == m_hasMore)
        return;
    m_hasMore = more;
    emit hasMoreChanged();
}

void ArchiveModelStandIn::setLastError(const QString &message)
{
    if (message == m_lastError)
        return;
    m_lastError = message;
    emit lastErrorChanged();
}

void ArchiveModelStandIn::removeRows()
{
    if (m_rows.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
    emit resultCountChanged();
}
