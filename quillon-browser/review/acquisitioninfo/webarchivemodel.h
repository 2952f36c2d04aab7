#pragma once

#include "webarchivecapture.h"
#include "webarchiveprovider.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

class QNetworkAccessManager;
class QNetworkReply;
struct WebArchivePage;

// The captures a public web archive holds of one page, for the archive panel
// of the web acquisition window: one page request at a time, the rows kept in
// ascending capture time without duplicates across pages. GUI thread only; a
// signal's handler may cancel, clear or search again at any point.
class WebArchiveModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    Q_PROPERTY(int resultCount READ resultCount NOTIFY resultCountChanged)

public:
    enum Role {
        ProviderRole = Qt::UserRole + 1,
        CaptureTimestampUtcRole,
        ReplayUrlRole,
        OriginalUrlRole,
        StatusCodeRole,
        MimeTypeRole,
        DigestRole
    };
    Q_ENUM(Role)

    // With an access manager of its own.
    explicit WebArchiveModel(QObject *parent = nullptr);
    // With the caller's manager, which it does not own; null sends nothing.
    WebArchiveModel(QNetworkAccessManager *network, QObject *parent);
    ~WebArchiveModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool busy() const { return m_busy; }
    QString lastError() const { return m_lastError; }
    bool hasMore() const { return m_hasMore; }
    int resultCount() const { return int(m_rows.size()); }

    // The Wayback Machine's captures of the page; dates "yyyy-MM-dd", blank
    // for an open end.
    Q_INVOKABLE void search(const QString &url, const QString &fromDate = QString(),
                            const QString &toDate = QString());
    Q_INVOKABLE void searchProvider(const QString &providerId, const QString &url,
                                    const QString &fromDate = QString(),
                                    const QString &toDate = QString());
    // The next page, or the same page again after a failure.
    Q_INVOKABLE void loadMore();
    // Abandons the request in flight; the rows and the search stay.
    Q_INVOKABLE void cancel();
    // Abandons the request and forgets the search and its rows.
    Q_INVOKABLE void clear();
    // The exact page address a search would look for; "" when none.
    Q_INVOKABLE QString normalizeUrl(const QString &url) const;
    // The row's values keyed by role name; empty outside the rows.
    Q_INVOKABLE QVariantMap get(int row) const;

signals:
    void busyChanged();
    void lastErrorChanged();
    void hasMoreChanged();
    void resultCountChanged();

private:
    void startRequest();
    QUrl nextRequestUrl() const;
    void readResponse(QNetworkReply *reply, qint64 generation);
    void finishResponse(QNetworkReply *reply, qint64 generation);
    // Why a finished reply cannot be used; empty when its body can be read.
    QString transferFailure(QNetworkReply *reply) const;
    void readPage(const QByteArray &body, qint64 generation);
    bool appendResponseChunk(QNetworkReply *reply);
    // The number of captures inserted.
    int mergePage(const WebArchivePage &page, qint64 generation);
    void pageOn(const WebArchivePage &page, int added, qint64 generation);
    void expireRequest();
    void abortActiveRequest();
    void failRequest(const QString &text);
    void resetResults();
    void setLastError(const QString &text);
    void setBusy(bool busy);
    void setHasMore(bool hasMore);
    // The message with the archive's name for %1 (and the detail for %2).
    QString providerMessage(const char *text) const;
    QString providerMessage(const char *text, const QString &detail) const;

    QPointer<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_reply;
    QTimer m_watchdog;
    QByteArray m_body;
    QList<WebArchiveCapture> m_rows;
    QSet<QString> m_seenKeys;
    QUrl m_targetUrl;
    QDate m_fromDate;
    QDate m_toDate;
    WebArchiveProvider m_provider = WebArchiveProvider::Wayback;
    QString m_resumeKey;
    QUrl m_pendingTextSearchUrl;
    qint32 m_offset = 0;
    qint32 m_emptyPages = 0;
    QString m_lastError;
    qint64 m_generation = 0;
    bool m_busy = false;
    bool m_hasMore = false;
};
