#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// The web archive model as the panel drives it, with the model's properties, roles and
// operations, but no archive behind it: the cases deliver pages of captures or failures
// themselves and read the operations the panel asked for, in order. Its URL check is the real
// search URL rule. Searching, loading more, cancelling and clearing change the state as the
// model does, so that the panel passes through the states it meets.
class ArchiveModelStandIn : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultCountChanged)
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)

public:
    using QAbstractListModel::QAbstractListModel;

    bool busy() const { return m_busy; }
    QString lastError() const { return m_lastError; }
    bool hasMore() const { return m_hasMore; }
    int resultCount() const { return int(m_rows.size()); }
    QStringList calls() const { return m_calls; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void searchProvider(const QString &providerId, const QString &url,
                                    const QString &fromDate, const QString &toDate);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void clear();
    Q_INVOKABLE QString normalizeUrl(const QString &url) const;

    // The request in flight ends with these captures (maps by role name) added after the
    // rows there are, and with or without a further page.
    Q_INVOKABLE void deliver(const QVariantList &captures, bool more);
    // The request in flight fails; the rows stay.
    Q_INVOKABLE void fail(const QString &message);
    // Back to no rows, no state and no recorded operation.
    Q_INVOKABLE void reset();

signals:
    void busyChanged();
    void lastErrorChanged();
    void hasMoreChanged();
    void resultCountChanged();
    void callsChanged();

private:
    void record(const QStringList &call);
    void setBusy(bool busy);
    void setHasMore(bool more);
    void setLastError(const QString &message);
    void removeRows();

    QList<QVariantMap> m_rows;
    QStringList m_calls;
    QString m_lastError;
    bool m_busy = false;
    bool m_hasMore = false;
};
