#include "capture/vevovovir.h"

#include "capture/domainsettings.h"
#include "capture/jswaiter.h"

#include <QDebug>
#include <QEventLoop>

namespace {

constexpr int PageReplyTimeoutMs = 300000;
constexpr int TriggerTimeoutMs = 2000;
constexpr int RemainingTimeoutMs = 5000;
// Passes in a row in which no download ended; and passes beyond the count the
// page announced. Either ends the loop: a page that keeps reporting downloads
// it never delivers, or delivers the same one again and again, is not followed
// for ever.
constexpr int StalledPassLimit = 3;

} // namespace

void Vevovovir::download(const bool &click)
{
    qDebug() << "Vevovovir::download " << click;
    if (_pageShotCancelled)
        return;
    // Without the domain's script nothing in the page can answer: waiting for
    // it would only hold the capture up to the bound at every step.
    const DomainSettings *settings =
        _autoScrollWebView ? domainSettingsFor(_autoScrollWebView->url().toString()) : nullptr;
    const QString script = settings ? settings->downloadScript() : QString();
    if (script.isEmpty()) {
        qDebug() << "Vevovovir::download no download script for the page";
        return;
    }
    if (click)
        clickDownloads(script);
    else
        fetchDownloads();
}

void Vevovovir::clickDownloads(const QString &script)
{
    // What an earlier capture left is not this page's to fetch.
    _leftDownloads = 0;
    _downloadDone = false;
    // The script answers over the channel, which a new document lacks until
    // it is attached.
    addWebChannel();
    waitForPageReply(PageReplyTimeoutMs, script);
    qDebug() << "Vevovovir::download waiter passtrough";
}

void Vevovovir::fetchDownloads()
{
    const QPointer<Vevovovir> self(this);
    // Only what the page reports now is fetched: a page that does not answer
    // leaves nothing over from before.
    _leftDownloads = 0;
    _downloadDone = false;
    waitForPageReply(PageReplyTimeoutMs, QStringLiteral("collect()"));
    if (!self || _pageShotCancelled)
        return;
    qDebug() << "Vevovovir::download-1 waiter passtrough";
    _waitingForDownload = true;
    const qint64 maxPasses = qint64(_leftDownloads) + StalledPassLimit;
    qint64 passes = 0;
    int stalled = 0;
    // A view closed meanwhile leaves no page to answer.
    while (_leftDownloads > 0 && !_pageShotCancelled && _autoScrollWebView) {
        if (stalled >= StalledPassLimit || passes >= maxPasses) {
            qWarning() << "Vevovovir::download stopped: the page still reports"
                       << _leftDownloads << "downloads after" << passes << "passes";
            break;
        }
        ++passes;
        const bool ended = downloadPass();
        if (!self)
            return;
        stalled = ended ? 0 : stalled + 1;
    }
    _waitingForDownload = false;
}

// One "downloadNext()": true when the browser reported a download that ended.
bool Vevovovir::downloadPass()
{
    const QPointer<Vevovovir> self(this);
    _downloadDone = false;
    _downloadEnded = false;
    qDebug() << "downloadNext";
    waitForPageReply(PageReplyTimeoutMs, QStringLiteral("downloadNext()"));
    if (!self || _pageShotCancelled)
        return false;
    if (!_downloadDone) {
        waitForPageReply(TriggerTimeoutMs, QString());
        if (!self || _pageShotCancelled || !_jsWaiter->ok)
            return false; // not triggered: ask for the next one
    }
    if (_leftDownloads < 0)
        return false;
    qDebug() << "wait for download";
    // Its end may have come with the page's report, before this wait began.
    if (!_downloadEnded)
        waitForPageReply(PageReplyTimeoutMs, QString());
    if (!self || _pageShotCancelled)
        return false;
    const bool ended = _downloadEnded || _jsWaiter->ok;
    qDebug() << "wait for remaining download";
    waitForPageReply(RemainingTimeoutMs, QString());
    return ended;
}

// Starts the engine's wait, runs the script (if any) and waits for a report or
// the bound; the engine may be gone afterwards, which the caller checks.
void Vevovovir::waitForPageReply(int timeoutMs, const QString &script)
{
    QEventLoop loop;
    connect(_jsWaiter, &JsWaiter::done, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    _jsWaiter->start(timeoutMs);
    if (!script.isEmpty())
        runScript(script);
    loop.exec();
}

void Vevovovir::downlaoded(const int &left, const bool &done)
{
    _downloadDone = done;
    _leftDownloads = left;
    qInfo() << "Vevovovir::downlaoded endWait ";
    _jsWaiter->end();
}

void Vevovovir::downloadEnded()
{
    _downloadEnded = true;
    qInfo() << "Vevovovir::downloadEnded endWait ";
    _jsWaiter->end();
}

void Vevovovir::endWait()
{
    qInfo() << "Vevovovir::endWait endWait ";
    _jsWaiter->end();
}

bool Vevovovir::doDownload() const
{
    return _doDownload;
}

bool Vevovovir::IsWaitingForDownload() const
{
    return _waitingForDownload;
}

int Vevovovir::LeftDownloads() const
{
    return _leftDownloads;
}
