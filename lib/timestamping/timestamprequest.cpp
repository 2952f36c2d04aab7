/*
 * Obtains one time-stamp response from an authority: clears old files, has the external tool build
 * the query, posts it over HTTP and saves the answer. The steps run in that order, each returning
 * an empty text to continue or an outcome word that ends the run. They share m_timing, which
 * collects durations and flags on the way. Whichever way the run ends, finish() names the reason,
 * clears up after a failure and returns the timing.
 */
#include "timestamprequest.h"

#include "timestamping/timedreplywait.h"
#include "timestamping/timestamptool.h"
#include "timestamping/ts.h"
#include "foundation/checkedsavefile.h"

#include <QFile>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <memory>

namespace {

// These words are returned or compared in several places, so each is spelled once; the others
// appear where they arise and again in reasonOf().
const QString ResponseWritten = QStringLiteral("response_written");
const QString OutputCleanupFailed = QStringLiteral("output_cleanup_failed");
const QString Cancelled = QStringLiteral("cancelled");
const QString NoAuthority = QStringLiteral("no_authority_configured");

} // namespace

TimestampRequest::TimestampRequest(const QString &data, const QString &query,
                                   const QString &response,
                                   const TimestampRequestOptions &options)
    : m_data(data)
    , m_query(query)
    , m_response(response)
    , m_options(options)
    , m_program(TimestampTool::locate(TS::OpensslProgram))
    , m_toolDirectory(TimestampTool::directory(options))
{
}

TimestampRequestTiming TimestampRequest::run()
{
    m_service.start();
    // Leaves before prepare(), so without an authority no earlier file is removed and no tool is
    // started.
    if (m_options.url.isEmpty())
        return finish(NoAuthority);
    QString outcome = prepare();
    if (outcome.isEmpty())
        outcome = makeQuery();
    if (outcome.isEmpty())
        outcome = makeTextQuery();
    // The last step always returns a word, so finish() never receives an empty outcome.
    if (outcome.isEmpty())
        outcome = exchange();
    return finish(outcome);
}

QString TimestampRequest::prepare()
{
    // Earlier output goes first; otherwise an old response could be taken for the answer to this
    // query.
    if (!TS::discardTimestampArtifacts(m_query, m_response)) {
        m_timing.artifactCleanupSucceeded = false;
        return OutputCleanupFailed;
    }
    // From here on, files at these paths belong to this run and finish() may remove them. When the
    // clearing above fails, the flag is not set here and the removal is not tried again.
    m_discardOnFailure = true;
    return cancelled() ? Cancelled : QString();
}

QString TimestampRequest::makeQuery()
{
    QElapsedTimer clock;
    clock.start();
    const TimestampTool::Run run = TimestampTool::run(
        m_program, TimestampTool::queryArguments(m_data, m_query, m_toolDirectory, false),
        QString(), m_options.cancelRequested);
    m_timing.queryNs = clock.nsecsElapsed();
    m_timing.queryCreated = TimestampTool::succeeded(run, m_query);
    // Asked before the result is judged: stopping the tool also leaves no query, and that must
    // read as cancelled rather than as a failed query.
    if (cancelled())
        return Cancelled;
    // Cancellation is ruled out by now, so a killed tool is reported as a time-out.
    if (!m_timing.queryCreated)
        return run.killed ? QStringLiteral("query_timeout") : QStringLiteral("query_failed");
    return {};
}

// The text rendering is a convenience for readers: its failure stops nothing
// unless its remains cannot be cleared.
QString TimestampRequest::makeTextQuery()
{
    // A query "a.tsq" gets its text as "a.tsq_text".
    const QString text = m_query + QStringLiteral("_text");
    QElapsedTimer clock;
    clock.start();
    const TimestampTool::Run run = TimestampTool::run(
        m_program, TimestampTool::queryArguments(m_data, text, m_toolDirectory, true),
        QString(), m_options.cancelRequested);
    m_timing.textQueryNs = clock.nsecsElapsed();
    m_timing.textQueryCreated = TimestampTool::succeeded(run, text);
    if (cancelled())
        return Cancelled;
    // A failed rendering may leave a partial file; once it is gone the run goes on, with
    // textQueryCreated false as the only trace.
    if (!m_timing.textQueryCreated && !TimestampTool::removeIfPresent(text)) {
        m_timing.artifactCleanupSucceeded = false;
        return OutputCleanupFailed;
    }
    return {};
}

QString TimestampRequest::exchange()
{
    QFile file(m_query);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("query_open_failed");
    const QByteArray body = file.readAll();
    file.close();

    // Declared before the reply so that it is destroyed after it; the reply depends on its
    // manager.
    QNetworkAccessManager manager;
    manager.setProxy(m_options.proxy);
    // Raised to at least 1 because Qt takes a transfer time-out of 0 as none at all.
    const int timeoutMs = std::max(1, m_options.timeoutMs);
    QElapsedTimer http;
    http.start();
    m_timing.httpAttempted = true;
    const std::unique_ptr<QNetworkReply> reply(manager.post(buildRequest(timeoutMs), body));
    const TimedReplyWait::Result wait =
        TimedReplyWait::wait(reply.get(), timeoutMs, m_options.cancelRequested);
    m_timing.httpNs = http.nsecsElapsed();

    QElapsedTimer writing;
    writing.start();
    // The response-write time covers judging and reading the reply as well as saving it, so a
    // failed exchange also gets a figure.
    const QString outcome = classify(*reply, wait.timedOut);
    m_timing.responseWriteNs = writing.nsecsElapsed();
    return outcome;
}

QString TimestampRequest::classify(QNetworkReply &reply, bool timedOut)
{
    // Without an HTTP answer the attribute is invalid and status becomes 0.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The callback is asked again here, so a cancel that comes just after the answer still
    // prevents saving it.
    m_timing.httpSucceeded = !timedOut && !cancelled() && status == 200
                             && reply.error() == QNetworkReply::NoError;
    if (!m_timing.httpSucceeded) {
        // Cancellation outranks the time-out when both hold.
        if (cancelled())
            return Cancelled;
        if (timedOut || reply.error() == QNetworkReply::TimeoutError)
            return QStringLiteral("timeout");
        // A redirect such as 302 is no network error, so its reason is built from the status; a
        // 404 is one and uses Qt's own text.
        m_networkError = reply.error() != QNetworkReply::NoError
                             ? reply.errorString()
                             : QStringLiteral("the authority answered HTTP %1").arg(status);
        return QStringLiteral("http_error");
    }
    const QByteArray body = reply.readAll();
    if (body.isEmpty())
        return QStringLiteral("empty_response");
    m_timing.responseWritten = saveResponse(body);
    return m_timing.responseWritten ? ResponseWritten : QStringLiteral("response_write_failed");
}

// All or nothing: a short write or a failed commit leaves no response file.
bool TimestampRequest::saveResponse(const QByteArray &body) const
{
    CheckedSaveFile file(m_response);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(body) != body.size()) {
        file.cancelWriting();
        return false;
    }
    // The file is checked only after a successful commit, since until then the new content is not
    // in place under this name.
    return file.commit() && TimestampTool::isNonEmptyFile(m_response);
}

QNetworkRequest TimestampRequest::buildRequest(int timeoutMs) const
{
    QNetworkRequest request(m_options.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/timestamp-query"));
    // A redirect is an answer of its own (not 200), never followed.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // This limit restarts whenever data moves, while the deadline in TimedReplyWait covers the
    // whole exchange; a slow trickle is stopped only by the latter.
    request.setTransferTimeout(timeoutMs);
    return request;
}

bool TimestampRequest::cancelled() const
{
    // An unset callback means never cancelled. The answer is not remembered, so two calls in one
    // step may differ.
    return m_options.cancelRequested && m_options.cancelRequested();
}

QString TimestampRequest::reasonOf(const QString &outcome) const
{
    static const QHash<QString, QString> reasons{
        {NoAuthority, QStringLiteral("no authority configured")},
        {OutputCleanupFailed, QStringLiteral("earlier time-stamp files could not be removed")},
        {Cancelled, QStringLiteral("cancelled")},
        {QStringLiteral("query_failed"), QStringLiteral("the time-stamp query could not be made")},
        {QStringLiteral("query_timeout"),
         QStringLiteral("the time-stamp query could not be made")},
        {QStringLiteral("query_open_failed"),
         QStringLiteral("the time-stamp query could not be read")},
        {QStringLiteral("empty_response"), QStringLiteral("the authority's answer was empty")},
        {QStringLiteral("response_write_failed"),
         QStringLiteral("the authority's answer could not be saved")}};
    if (outcome == ResponseWritten)
        return {};
    // This text depends on the exchange and was stored by classify(), so it cannot come from the
    // fixed table.
    if (outcome == QLatin1String("http_error"))
        return m_networkError;
    // Uses the same floor as exchange(): 2500 ms reads "2.5 s", and 0 counts as 1 ms and reads
    // "0.001 s". toDisplayString() leaves out a password in the address.
    if (outcome == QLatin1String("timeout"))
        return QStringLiteral("no answer from %1 within %2 s")
            .arg(m_options.url.toDisplayString())
            .arg(std::max(1, m_options.timeoutMs) / 1000.0);
    // A word without an entry is returned as its own reason, so a new outcome still gives a
    // readable text.
    return reasons.value(outcome, outcome);
}

TimestampRequestTiming TimestampRequest::finish(const QString &outcome)
{
    m_timing.outcome = outcome;
    m_timing.reason = reasonOf(outcome);
    // A failed clean-up changes only its flag; the outcome keeps naming what first went wrong.
    if (outcome != ResponseWritten && m_discardOnFailure
        && !TS::discardTimestampArtifacts(m_query, m_response))
        m_timing.artifactCleanupSucceeded = false;
    // Read last so that the total includes the clean-up.
    m_timing.serviceNs = m_service.nsecsElapsed();
    return m_timing;
}
