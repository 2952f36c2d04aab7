/*
 * Runs a paged search in a web archive and shows the captures as list rows sorted by time.
 * searchProvider checks the input, stores the search and calls startRequest; the reply's signals
 * lead through readResponse and finishResponse to readPage, mergePage and pageOn, which stores
 * where the next page starts and may ask for it at once. Signal handlers can call back into the
 * model during an emit, so a new search, a request and a cancel raise m_generation, and the steps
 * of a request compare their number before they go on.
 */
#include "webarchivemodel.h"

#include "cdxquery.h"
#include "searchdate.h"
#include "searchurl.h"
#include "textsearchquery.h"
#include "webarchivepage.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrlQuery>

#include <algorithm>
#include <tuple>
#include <utility>

namespace {

// The whole answer is held in memory: 8 MiB at most, checked as it arrives.
constexpr qint64 ResponseLimitBytes = 8 * 1024 * 1024;
constexpr qint64 ReadBufferBytes = 64 * 1024;
// From sending to finishing; the transfer time-out covers a stall inside it.
constexpr int WatchdogMs = 30000;
constexpr int TransferTimeoutMs = 20000;
constexpr int MaxRedirects = 5;
// Consecutive pages without a new capture after which the search gives up.
constexpr int EmptyPageLimit = 8;
constexpr int HttpErrorStatus = 400;

// Captures of one archive with the same second and address count as one, even when status, type or
// digest differ.
QString captureKey(const WebArchiveCapture &capture)
{
    return webArchiveDisplayName(capture.provider) + QLatin1Char('\n')
           + capture.captureTimestampUtc + QLatin1Char('\n') + capture.originalUrl;
}

bool captureLessThan(const WebArchiveCapture &a, const WebArchiveCapture &b)
{
    // Oldest first. The other fields settle ties, so that the order does not depend on which page
    // came first; std::sort and std::lower_bound must share this one order.
    if (a.captureTime != b.captureTime)
        return a.captureTime < b.captureTime;
    return std::tie(a.originalUrl, a.statusCode, a.mimeType, a.digest, a.provider)
           < std::tie(b.originalUrl, b.statusCode, b.mimeType, b.digest, b.provider);
}

} // namespace

WebArchiveModel::WebArchiveModel(QObject *parent)
    : WebArchiveModel(new QNetworkAccessManager, parent)
{
    // Parented here because the manager is made before this object exists; it then dies with the
    // model. A manager passed in by the caller keeps the parent it has.
    m_network->setParent(this);
}

WebArchiveModel::WebArchiveModel(QNetworkAccessManager *network, QObject *parent)
    : QAbstractListModel(parent)
    , m_network(network)
{
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(WatchdogMs);
    connect(&m_watchdog, &QTimer::timeout, this, &WebArchiveModel::expireRequest);
}

WebArchiveModel::~WebArchiveModel()
{
    // The reply belongs to the network manager, which may outlive the model, so a running transfer
    // is ended here.
    abortActiveRequest();
}

int WebArchiveModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WebArchiveModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_rows.size())
        return {};
    const WebArchiveCapture &capture = m_rows.at(index.row());
    switch (role) {
    case ProviderRole:
        return webArchiveDisplayName(capture.provider);
    case CaptureTimestampUtcRole:
        return capture.captureTimestampUtc;
    case ReplayUrlRole:
        return capture.replayUrl;
    case OriginalUrlRole:
        return capture.originalUrl;
    case StatusCodeRole:
        return capture.statusCode;
    case MimeTypeRole:
        return capture.mimeType;
    case DigestRole:
        return capture.digest;
    default:
        return {};
    }
}

QHash<int, QByteArray> WebArchiveModel::roleNames() const
{
    return {{ProviderRole, "provider"},     {CaptureTimestampUtcRole, "captureTimestampUtc"},
            {ReplayUrlRole, "replayUrl"},   {OriginalUrlRole, "originalUrl"},
            {StatusCodeRole, "statusCode"}, {MimeTypeRole, "mimeType"},
            {DigestRole, "digest"}};
}

void WebArchiveModel::search(const QString &url, const QString &fromDate, const QString &toDate)
{
    searchProvider(QStringLiteral("wayback"), url, fromDate, toDate);
}

void WebArchiveModel::searchProvider(const QString &providerId, const QString &url,
                                     const QString &fromDate, const QString &toDate)
{
    abortActiveRequest();
    // Steps of the former search that are still on the call stack see a new number and stop.
    ++m_generation;
    resetResults();
    setHasMore(false);
    setLastError(QString());
    WebArchiveProvider provider = m_provider;
    if (!parseProviderId(providerId, provider)) {
        setLastError(tr("Unknown web archive provider: %1").arg(providerId.trimmed()));
        return;
    }
    QString error;
    const QUrl target = normalizeSearchUrl(url, &error);
    QDate from;
    QDate to;
    if (target.isEmpty() || !parseSearchDate(fromDate, tr("Start date"), from, &error)
        || !parseSearchDate(toDate, tr("End date"), to, &error)) {
        // The checks stop at the first failure, so error holds the message of the field that
        // failed. The former target stays stored, but hasMore is already false and keeps loadMore
        // idle.
        setLastError(error);
        return;
    }
    if (from.isValid() && to.isValid() && from > to) {
        setLastError(tr("Start date must not be later than end date."));
        return;
    }
    m_targetUrl = target;
    m_fromDate = from;
    m_toDate = to;
    m_provider = provider;
    m_resumeKey.clear();
    m_offset = 0;
    m_emptyPages = 0;
    m_pendingTextSearchUrl = provider == WebArchiveProvider::PortugueseArchive
                                 ? buildTextSearchUrl(target, from, to, 0)
                                 : QUrl();
    // Set before the request, so that a failure of the first page can take it back.
    setHasMore(true);
    startRequest();
}

void WebArchiveModel::loadMore()
{
    if (!m_busy && m_hasMore && m_targetUrl.isValid())
        startRequest();
}

void WebArchiveModel::cancel()
{
    // Raised before the abort: its busyChanged may let a handler start a new request, whose number
    // must then stand.
    ++m_generation;
    abortActiveRequest();
    if (m_rows.isEmpty() && m_hasMore)
        setHasMore(false);
}

void WebArchiveModel::clear()
{
    cancel();
    resetResults();
    m_targetUrl.clear();
    m_fromDate = QDate();
    m_toDate = QDate();
    m_resumeKey.clear();
    m_pendingTextSearchUrl.clear();
    m_offset = 0;
    m_emptyPages = 0;
    setHasMore(false);
    setLastError(QString());
}

QString WebArchiveModel::normalizeUrl(const QString &url) const
{
    const QUrl page = normalizeSearchUrl(url);
    return page.isEmpty() ? QString() : page.toString(QUrl::FullyEncoded);
}

QVariantMap WebArchiveModel::get(int row) const
{
    QVariantMap values;
    if (row < 0 || row >= m_rows.size())
        return values;
    // Keyed by role name, so a new role in roleNames and data appears here by itself.
    const QHash<int, QByteArray> names = roleNames();
    for (auto name = names.cbegin(); name != names.cend(); ++name)
        values.insert(QString::fromLatin1(name.value()), data(index(row), name.key()));
    return values;
}

void WebArchiveModel::startRequest()
{
    // A running request, a missing manager or no target makes this a quiet no-op; callers have to
    // clear busy first.
    if (m_busy || !m_network || m_targetUrl.isEmpty() || !m_targetUrl.isValid())
        return;
    setLastError(QString());
    const QUrl url = nextRequestUrl();
    if (url.isEmpty() || !url.isValid()) {
        failRequest(providerMessage(QT_TR_NOOP("Could not construct the %1 request.")));
        return;
    }
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("User-Agent", "Sablonet Web Archive Client");
    // Redirects are followed, but never from HTTPS down to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(TransferTimeoutMs);
    m_body.clear();
    // The handlers below carry this number, so that signals of an overtaken request are
    // recognised.
    const qint64 generation = ++m_generation;
    QNetworkReply *reply = m_network->get(request);
    if (!reply) {
        failRequest(providerMessage(QT_TR_NOOP("Could not start the %1 request.")));
        return;
    }
    m_reply = reply;
    // Drained on every readyRead, so the size limit holds while the answer arrives.
    reply->setReadBufferSize(ReadBufferBytes);
    connect(reply, &QNetworkReply::readyRead, this,
            [this, reply, generation]() { readResponse(reply, generation); });
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, generation]() { finishResponse(reply, generation); });
    // Started once and not renewed by arriving data, so a slow but steady answer ends after 30
    // seconds too.
    m_watchdog.start();
    // Told last, so that a handler that cancels finds the reply, its connections and the watchdog
    // in place.
    setBusy(true);
}

// Only addresses built here are asked for: the Portuguese archive's next page
// was rebuilt from the running search when its answer proposed it.
QUrl WebArchiveModel::nextRequestUrl() const
{
    if (m_provider == WebArchiveProvider::PortugueseArchive)
        return m_pendingTextSearchUrl;
    return buildCdxQueryUrl(m_targetUrl, m_fromDate, m_toDate, m_resumeKey);
}

void WebArchiveModel::readResponse(QNetworkReply *reply, qint64 generation)
{
    if (generation != m_generation || reply != m_reply)
        return;
    if (appendResponseChunk(reply))
        return;
    // Aborting emits busyChanged; a handler that started something new by then must not get this
    // error.
    abortActiveRequest();
    if (generation == m_generation)
        failRequest(providerMessage(QT_TR_NOOP("The %1 response is too large.")));
}

void WebArchiveModel::finishResponse(QNetworkReply *reply, qint64 generation)
{
    if (generation != m_generation || reply != m_reply) {
        reply->deleteLater();
        return;
    }
    m_watchdog.stop();
    const bool fits = appendResponseChunk(reply);
    // Forgotten before the emits below, so that an abort from a handler does not touch the
    // finished reply.
    m_reply.clear();
    const QString failure = fits ? transferFailure(reply)
                                 : providerMessage(QT_TR_NOOP("The %1 response is too large."));
    reply->deleteLater();
    if (!failure.isEmpty()) {
        m_body.clear();
        failRequest(failure);
        // Busy stays set while the error is told, so a handler's loadMore does nothing, whereas
        // its new search has raised the number and keeps its own busy state.
        if (generation == m_generation)
            setBusy(false);
        return;
    }
    // m_body is left empty again, and the bytes live no longer than this call.
    readPage(std::exchange(m_body, QByteArray()), generation);
}

QString WebArchiveModel::transferFailure(QNetworkReply *reply) const
{
    // Without an HTTP answer the status reads as 0, so a refused connection is told as a failed
    // request, and so is a 200 that breaks off; a 404 comes out as "returned HTTP 404".
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Qt reports an HTTP error status as a reply error as well; such a status
    // is the archive's own answer, not a failed transfer.
    if (reply->error() != QNetworkReply::NoError && status < HttpErrorStatus)
        return providerMessage(QT_TR_NOOP("%1 request failed: %2"), reply->errorString());
    if (status < 200 || status > 299)
        return providerMessage(QT_TR_NOOP("%1 returned HTTP %2."), QString::number(status));
    return QString();
}

void WebArchiveModel::readPage(const QByteArray &body, qint64 generation)
{
    WebArchivePage page;
    QString error;
    const bool parsed = m_provider == WebArchiveProvider::PortugueseArchive
                            ? parseTextSearchPage(body, page, &error)
                            : parseCdxPage(body, page, &error);
    if (!parsed) {
        failRequest(error);
        if (generation == m_generation)
            setBusy(false);
        return;
    }
    // Inserting rows runs view and handler code; when that has moved the search on, the paging of
    // this page must not touch it.
    const int added = mergePage(page, generation);
    if (generation == m_generation)
        pageOn(page, added, generation);
}

bool WebArchiveModel::appendResponseChunk(QNetworkReply *reply)
{
    const qint64 available = reply->bytesAvailable();
    // m_body never exceeds the limit, so the difference is not negative: with 8388000 bytes held,
    // 608 more fit and 609 are refused.
    if (available > ResponseLimitBytes - m_body.size())
        return false;
    // A reply Qt aborted itself (its transfer time-out) is closed already.
    if (available > 0)
        m_body += reply->read(available);
    return true;
}

int WebArchiveModel::mergePage(const WebArchivePage &page, qint64 generation)
{
    QSet<QString> pageKeys;
    QList<WebArchiveCapture> taken;
    for (const WebArchiveCapture &capture : page.captures) {
        const QString key = captureKey(capture);
        if (m_seenKeys.contains(key) || pageKeys.contains(key))
            continue;
        pageKeys.insert(key);
        taken.append(capture);
    }
    std::sort(taken.begin(), taken.end(), captureLessThan);
    int inserted = 0;
    // One row at a time, so that a view keeps its scroll position.
    for (const WebArchiveCapture &capture : std::as_const(taken)) {
        // Looked up anew for each capture, as the insert before it has shifted the rows. m_rows
        // has to stay in captureLessThan order for this.
        const int row =
            int(std::lower_bound(m_rows.cbegin(), m_rows.cend(), capture, captureLessThan)
                - m_rows.cbegin());
        beginInsertRows(QModelIndex(), row, row);
        // Rows and keys change between begin and end, so a handler of the insertion sees both in
        // step.
        m_seenKeys.insert(captureKey(capture));
        m_rows.insert(row, capture);
        endInsertRows();
        ++inserted;
        if (generation != m_generation)
            break;
    }
    // Also when a handler cancelled meanwhile: the rows it left are counted.
    if (inserted > 0)
        emit resultCountChanged();
    return inserted;
}

void WebArchiveModel::pageOn(const WebArchivePage &page, int added, qint64 generation)
{
    // The next request is stored before hasMore is told, so that a handler's
    // new search is not overwritten afterwards.
    bool more = false;
    if (m_provider == WebArchiveProvider::PortugueseArchive) {
        m_pendingTextSearchUrl =
            nextTextSearchUrl(page.nextPage, m_targetUrl, m_fromDate, m_toDate, m_offset);
        more = !m_pendingTextSearchUrl.isEmpty() && m_pendingTextSearchUrl.isValid();
        // The offset moves on with the stored request, since the next proposal is compared with
        // it.
        if (more)
            m_offset =
                QUrlQuery(m_pendingTextSearchUrl).queryItemValue(QStringLiteral("offset")).toInt();
    } else {
        // A cursor that repeats ends the paging.
        more = !page.resumeKey.isEmpty() && page.resumeKey != m_resumeKey;
        m_resumeKey = page.resumeKey;
    }
    // A page of nothing but known captures counts as empty; a page with new ones, or the last
    // page, sets the count back to 0.
    m_emptyPages = added > 0 || !more ? 0 : m_emptyPages + 1;
    setHasMore(more);
    if (generation != m_generation)
        return;
    if (m_emptyPages < EmptyPageLimit) {
        // Busy has to go first, or startRequest would return at once. Empty pages one to seven are
        // followed by the next request without a call to loadMore; the eighth ends the search
        // below.
        setBusy(false);
        if (m_emptyPages > 0 && generation == m_generation)
            startRequest();
        return;
    }
    setHasMore(false);
    if (generation == m_generation)
        setLastError(providerMessage(QT_TR_NOOP("%1 returned too many empty result pages.")));
    if (generation == m_generation)
        setBusy(false);
}

void WebArchiveModel::expireRequest()
{
    if (!m_reply)
        return;
    const qint64 generation = m_generation;
    abortActiveRequest();
    if (generation == m_generation)
        failRequest(providerMessage(QT_TR_NOOP("The %1 request timed out.")));
}

void WebArchiveModel::abortActiveRequest()
{
    m_watchdog.stop();
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply.clear();
        // Before abort, which emits finished at once.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    m_body.clear();
    // Busy is cleared last: its handler may start a request, whose reply and buffer must not be
    // wiped afterwards.
    setBusy(false);
}

void WebArchiveModel::failRequest(const QString &text)
{
    // With rows, hasMore stays so that loadMore asks for the same page again.
    if (m_rows.isEmpty() && m_hasMore)
        setHasMore(false);
    setLastError(text);
}

void WebArchiveModel::resetResults()
{
    if (m_rows.isEmpty() && m_seenKeys.isEmpty())
        return;
    beginResetModel();
    m_rows.clear();
    m_seenKeys.clear();
    endResetModel();
    emit resultCountChanged();
}

void WebArchiveModel::setLastError(const QString &text)
{
    if (m_lastError == text)
        return;
    // Stored before the signal, so a handler reads the new value; an equal value is not told
    // again.
    m_lastError = text;
    emit lastErrorChanged();
}

void WebArchiveModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void WebArchiveModel::setHasMore(bool hasMore)
{
    if (m_hasMore == hasMore)
        return;
    m_hasMore = hasMore;
    emit hasMoreChanged();
}

QString WebArchiveModel::providerMessage(const char *text) const
{
    // The text is a source string marked with QT_TR_NOOP. The name comes from m_provider, so this
    // fits messages about the stored search, not about an id that was refused.
    return tr(text).arg(webArchiveDisplayName(m_provider));
}

QString WebArchiveModel::providerMessage(const char *text, const QString &detail) const
{
    // Both at once, so that a "%2" in the name is left alone.
    return tr(text).arg(webArchiveDisplayName(m_provider), detail);
}
