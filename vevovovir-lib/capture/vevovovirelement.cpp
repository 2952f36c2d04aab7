// Element capture: the scrollable element the investigator chose is scrolled step
// by step in the direction its content grows, with an image of the element at
// every step, until it no longer moves; its HTML is the capture's finishing text.
//
// Protocol: the selection script reports the element (initScrollDiv), the
// direction script reports where its content grows (gotDirectionScrollDiv), and
// every step reports where the element came to rest (scrollDiv). Each report
// comes through the page channel, late and only within the capture's epoch.

#include "capture/vevovovir.h"

#include "capture/capturelog.h"
#include "capture/capturestepguard.h"
#include "capture/image.h"
#include "capture/jswaiter.h"
#include "capture/workflow.h"
#include "enginebridge/webviewadapter.h"
#include "foundation/scriptliteral.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QPointer>
#include <QQuickItem>
#include <QScreen>
#include <QWindow>

namespace {

constexpr int ContinueMs = 3000;
constexpr int AfterWorkflowMs = 100;
// The element's first report is due about a second after the selection script.
constexpr int SetupBoundMs = 300000;
const char FacebookWebHost[] = "www.facebook.com";

qreal devicePixelRatio(const QVariant &window)
{
    const auto *qwindow = qobject_cast<QWindow *>(window.value<QObject *>());
    if (!qwindow)
        return 1;
    if (qwindow->devicePixelRatio() > 0)
        return qwindow->devicePixelRatio();
    return qwindow->screen() ? qwindow->screen()->devicePixelRatio() : 1;
}

} // namespace

bool Vevovovir::isDiv() const
{
    return _isDiv;
}

void Vevovovir::setDivScrollInfo(QVariant webLeft, QVariant webRight, QVariant grid,
                                 QVariant window, int x, int y, int w, int h)
{
    _divScrollInfo.grid = grid;
    setWebViews(webLeft, webRight);
    const QUrl current = _autoScrollWebView ? _autoScrollWebView->url() : QUrl();
    _isFacebookHost = current.host().toLower() == QLatin1String(FacebookWebHost);
    const qreal ratio = devicePixelRatio(window);
    _divScrollInfo.rect = QRect(int(x * ratio), int(y * ratio), int(w * ratio), int(h * ratio));
    _divScrollInfoAtShot = _divScrollInfo;
}

void Vevovovir::goScrollDiv(int index, QString clsName)
{
    const quint64 epoch = _captureEpoch;
    _pageShotFinalizing = false;
    _finalizeSent = false;
    setPageShotCancelled(false);
    _currentSide = Enums::SideTypes::NoSide;
    if (_justScroll) {
        goScrollDivPrepared(index, clsName);
        return;
    }
    if (preCaptureCallback)
        preCaptureCallback(parent());
    if (!_captureStartGate) {
        setPageShotCancelled(true);
        return;
    }
    auto *item = qobject_cast<QQuickItem *>(_divScrollInfo.grid.value<QObject *>());
    QPointer<Vevovovir> self(this);
    _captureStartGate(item, [self, epoch, index, clsName](bool approved) {
        if (approved && self && self->_captureEpoch == epoch && !self->_pageShotCancelled)
            self->goScrollDivPrepared(index, clsName);
    });
}

void Vevovovir::goScrollDivPrepared(const int &index, QString clsName)
{
    const quint64 epoch = _captureEpoch;
    QPointer<Vevovovir> self(this);
    m_elementReported = false;
    watchElementView(epoch);
    // Known before the first report, so that a stop before it restores the width.
    _divScrollInfo.savedWidth = _autoScrollWebView ? _autoScrollWebView->width() : 0;
    _divScrollInfo.source.clear(); // never the finishing text of an earlier capture
    addWebChannel();
    addScripts();
    if (_doDownload)
        download(true);
    if (!self || epoch != _captureEpoch)
        return;
    _selectedDivIndex = index;
    clsName.remove(QLatin1Char('\n'));
    qDebug() << "goScrollDiv selected index" << index;
    const QString script = pageScript(QStringLiteral(":/divselect.js"))
                               .arg(QString::number(index), ScriptLiteral::string(clsName));
    runElementScript(script, [this] {
        stopChangedCapture(QStringLiteral("selected-region-detached"));
    });
    // Without any report of the element the capture would never end.
    scheduleCapture(SetupBoundMs, [this] {
        if (!m_elementReported)
            failElementSetup();
    });
}

// Until the element's first report begins the page guard, nothing else watches
// the view: a view closed before it would leave the capture waiting for a report
// that cannot come.
void Vevovovir::watchElementView(quint64 epoch)
{
    disconnect(m_elementViewWatch);
    if (!_autoScrollWebView)
        return;
    m_elementViewWatch = connect(_autoScrollWebView, &QObject::destroyed, this, [this, epoch] {
        if (!m_elementReported && captureLive(epoch))
            stopChangedCapture(QStringLiteral("view-destroyed"));
    });
}

// Runs a script that evaluates to true once its report is on its way; any other
// outcome (the script threw, the element is missing) calls onFailure while the
// capture is still the same one.
void Vevovovir::runElementScript(const QString &script, const std::function<void()> &onFailure)
{
    if (!_autoScrollWebView)
        return;
    const quint64 epoch = _captureEpoch;
    QPointer<Vevovovir> self(this);
    WebViewAdapter::forView(_autoScrollWebView)
        ->runJavaScript(script, quint32(_scriptWorldId),
                        [self, epoch, onFailure](const QVariant &result) {
                            if (result.toBool() || !self || !self->captureLive(epoch))
                                return;
                            qWarning() << "Element capture script failed" << result;
                            onFailure();
                        });
}

void Vevovovir::failElementSetup()
{
    qCritical() << "Element capture: the page did not report the selected element";
    setPageShotCancelled(true);
    _endStatus = JavaScriptUnresponsive;
    _pageShotFinalizing = true;
    expanderFinished();
}

bool Vevovovir::elementStepEnds()
{
    if (!CaptureStepGuard(this).holds(CaptureStepGuard::Capture))
        return true;
    if (!_pageShotCancelled)
        return false;
    // Cancelled: the capture closes here.
    _pageShotFinalizing = true;
    expanderFinished();
    return true;
}

void Vevovovir::initScrollDiv(const int &, const int &, const int &, const int &scrollWidth,
                              const int &clientWidth, const QString &)
{
    // A stop asked for before the element's first report: the first report would
    // otherwise clear it.
    if (elementStepEnds())
        return;
    _currentSide = Enums::SideTypes::NoSide;
    const QString script = pageScript(QStringLiteral(":/divdirection.js"));
    qDebug() << "initScrollDiv js" << script;
    runElementScript(script, [this] { failElementSetup(); });
    if (!_autoScrollWebView)
        return;
    _divScrollInfo.savedWidth = _autoScrollWebView->width();
    if (clientWidth + 1 < scrollWidth) {
        // Wide enough for the element's whole width to be seen.
        const int extra = scrollWidth - clientWidth;
        _divScrollInfo.rect.setWidth(_divScrollInfo.rect.width() + extra);
        _autoScrollWebView->setWidth(_autoScrollWebView->width() + extra);
    }
}

void Vevovovir::gotDirectionScrollDiv(bool upwards, const int &scrollTop,
                                      const int &scrollHeight, const int &clientHeight,
                                      const QString &text)
{
    qDebug() << "gotDirectionScrollDiv";
    if (elementStepEnds())
        return;
    if (_scrollDirection == 0)
        _scrollDirection = upwards ? -1 : 1;
    runScript(pageScript(QStringLiteral(":/divstepdefinition.js")).arg(_scrollDirection));
    qDebug() << "div scroll direction " << _scrollDirection;
    qDebug() << "manual scrollDiv";
    scrollDiv(true, false, scrollTop, scrollHeight, clientHeight, text);
}

void Vevovovir::scrollDiv(bool first, bool recursive, int scrollTop, int scrollHeight,
                          int clientHeight, QString innerHTML)
{
    Q_UNUSED(innerHTML)
    const CaptureStepGuard step(this);
    // The first report begins the page guard: there is no page to ask yet.
    if (!step.holds(first ? CaptureStepGuard::Capture
                          : CaptureStepGuard::Capture | CaptureStepGuard::Page))
        return;
    m_elementReported = true;
    disconnect(m_elementViewWatch);
    _divScrollInfo.scrollTop = scrollTop;
    _divScrollInfo.scrollHeight = scrollHeight;
    _divScrollInfo.clientHeight = clientHeight;
    _divScrollInfo.first = first;
    bool ended = first ? false : _pageShotCancelled;
    if (!recursive) {
        if (first) {
            _divScrollInfo.previousScrollTop = -1;
            initDivScroll();
            setPageShotCancelled(false);
            _sourceBuffer.clear();
            const bool ready = beginCaptureGuard(true);
            if (!ready || !step.holds(CaptureStepGuard::Capture))
                return;
            _divLastHeight = scrollHeight;
            _divLastTop = scrollTop;
        } else if (scrollTop == _divScrollInfo.previousScrollTop) {
            setPageShotRetries(_pageShotRetries + 1);
            if (_pageShotRetries > _pageShotRetriesMax)
                ended = true;
        } else {
            // Content that grew or shrank behind the position earns more patience.
            if (_divLastHeight != 0 && _divLastHeight != scrollHeight)
                setPageShotRetriesMax(qMin(_pageShotRetriesMax + 1, _pageShotRetriesCap));
            _divLastTop = scrollTop;
            _divLastHeight = scrollHeight;
            setPageShotRetries(0);
        }
        setPageShotContentLength(scrollHeight);
    }
    if (!_pageShotCancelled) {
        QString html;
        const bool taken = takeNativeHtml(html);
        if (!step.holds(CaptureStepGuard::Epoch))
            return;
        if (!taken) {
            if (!_pageShotCancelled) {
                setPageShotCancelled(true);
                _endStatus = JavaScriptUnresponsive;
            }
            _pageShotFinalizing = true;
            expanderFinished();
            return;
        }
        _divScrollInfo.source = html;
        // A stop finishes with the buffer: it must hold the element's source too
        // when sources are not saved as they come.
        if (html.length() > _sourceBuffer.length())
            _sourceBuffer = html;
        if (_doSource && !recursive)
            setPageShotSourceLength(html.length());
    }
    if (_doDownload) {
        download(false);
        if (!step.holds(CaptureStepGuard::Epoch))
            return;
    }
    if (ended) {
        qDebug() << " _pageShotFinalizing = true;  if (ended)";
        _pageShotFinalizing = true;
    } else {
        if (_doSource)
            savePageSource(_divScrollInfo.source, true, true, false);
        if (!step.holds(CaptureStepGuard::Epoch))
            return;
        qDebug() << "clientHeight" << clientHeight << "imagesTaken" << _imagesTaken
                 << "scrollHeight" << scrollHeight << "scrollTop" << scrollTop;
        if (scrollTop == _divScrollInfo.previousScrollTop) {
            // Not moved since the last image: no new image, one more step.
            scrollDiv();
            return;
        }
        _divScrollInfo.previousScrollTop = scrollTop;
    }
    if (_doExpand)
        expand();
    else
        expanderFinished();
}

void Vevovovir::scrollDiv()
{
    if (elementStepEnds())
        return;
    const CaptureStepGuard step(this);
    if (!step.holds(CaptureStepGuard::Capture | CaptureStepGuard::Page))
        return;
    qDebug() << "scrollDiv";
    const bool reported = waitForPageReport(pageScript(QStringLiteral(":/divstep.js")));
    if (!step.holds(CaptureStepGuard::Epoch) || _finalizeSent)
        return;
    qDebug() << "Vevovovir::scrolldiv waiter passtrough";
    if (_pageShotCancelled) {
        _pageShotFinalizing = true;
        expanderFinished();
    } else if (!reported) {
        qCritical() << "JS FAIL on scrolldiv finisheing";
        _pageShotFinalizing = true;
        _endStatus = JavaScriptUnresponsive;
        expanderFinished();
    }
    qInfo() << "scrollDiv exit";
}

void Vevovovir::initDivScroll()
{
    qDebug() << "initDivScroll";
    _endStatus = CompletedScroll;
    _pageShotFinalizing = false;
    _finalizeSent = false;
    setImagesTaken(0);
    setPageShotRetries(0);
    setPageShotRetriesMax(_divRetriesDefault);
    setPageShotContentLength(0);
    setPageShotSourceLength(0);
    qDebug() << "initDivScroll end";
}

void Vevovovir::continueDivCapture()
{
    if (_pageShotFinalizing) {
        finishElementCapture();
        return;
    }
    qCInfo(lcBrowserCapture) << "expanderFinished _isDiv !_pageShotFinalizing";
    const quint64 epoch = _captureEpoch;
    scheduleCapture(ContinueMs, [this, epoch] {
        const CaptureStepGuard step(this, epoch);
        if (!step.holds(CaptureStepGuard::Capture | CaptureStepGuard::Page))
            return;
        if (_pageShotCancelled) {
            _pageShotFinalizing = true;
            expanderFinished();
            return;
        }
        qCInfo(lcBrowserCapture) << "expanderFinished in timer";
        _workflow->runBeforePageShot(url().toString(), _autoScrollWebView);
        scheduleCapture(AfterWorkflowMs, [this] { takeElementShot(); });
    });
}

void Vevovovir::takeElementShot()
{
    const CaptureStepGuard step(this);
    if (!step.holds(CaptureStepGuard::Capture | CaptureStepGuard::Page))
        return;
    if (_pageShotCancelled) {
        _pageShotFinalizing = true;
        expanderFinished();
        return;
    }
    if (!_doScreenshots) {
        setImagesTaken(_imagesTaken + 1);
        scrollDiv();
        return;
    }
    _divScrollInfoAtShot = _divScrollInfo;
    qCInfo(lcBrowserCapture) << "taking div Pageshot _divScrollInfo.rect  " << _imagesTaken;
    QImage image = getElementScreenShot();
    if (!step.engineAlive())
        return;
    if (image.isNull()) {
        endAfterFailedGrab(step.epoch());
        return;
    }
    deliverElementImage(image, false);
    setImagesTaken(_imagesTaken + 1);
    scrollDiv();
}

void Vevovovir::finishElementCapture()
{
    const quint64 epoch = _captureEpoch;
    QPointer<Vevovovir> self(this);
    // A last image only when the element moved since the previous one.
    if (!_pageShotCancelled && _doScreenshots
        && _divScrollInfo.scrollTop != _divScrollInfoAtShot.scrollTop) {
        QImage image = getElementScreenShot();
        if (!self)
            return;
        if (image.isNull()) {
            endAfterFailedGrab(epoch);
            return;
        }
        if (!_rendererCrashed) {
            qCInfo(lcBrowserCapture)
                << "taking div Pageshot _divScrollInfo.rect _pageShotFinalizing " << _imagesTaken;
            deliverElementImage(image, true);
        }
    }
    if (!self || epoch != _captureEpoch)
        return;
    if (_autoScrollWebView && _divScrollInfo.savedWidth > 0)
        _autoScrollWebView->setWidth(_divScrollInfo.savedWidth);
    sendFinalizeCallback(_divScrollInfo.source);
}

void Vevovovir::deliverElementImage(QImage &image, bool last)
{
    QImage stamped = Image::addImageMeta(image, last, _imagesTaken, _sessionInfo,
                                         url().toString());
    if (imageCallback)
        imageCallback(stamped, Enums::EvidenceType::Pageshot, _imagesTaken, false, parent());
}

// The grab records a stop reason, or closes a cancelled capture, by itself; a
// grab that failed in any other way must still end the capture, and say why.
void Vevovovir::endAfterFailedGrab(quint64 epoch)
{
    if (!CaptureStepGuard(this, epoch).holds(CaptureStepGuard::Capture) || _cancelClosePending)
        return;
    if (_pageShotCancelled) {
        _pageShotFinalizing = true;
        expanderFinished();
        return;
    }
    stopChangedCapture(QStringLiteral("frame-unavailable"));
}
