// The evidence baseline of a capture, the autoscroll preparation and the
// engine's capture start gate.
#include "controller/enginecallbacks.h"
#include "controller/quillon.h"
#include "controller/autoscrollfinish.h"
#include "controller/sessionend.h"
#include "controller/webprofiles.h"
#include "controller/capturereadiness.h"
#include "controller/standalonedownload.h"
#include "controller/webviewvariant.h"

#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/encodedscreenshot.h"
#include "traffic/interception/weburlrequestinterceptor.h"
#include "capture/preparation/evidencebaseline.h"
#include "capture/preparation/evidencebaselinepreparation.h"
#include "process/startup/configuration.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "database/evidence.h"
#include "foundation/uniquestamp.h"
#include "osint/scrapper.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace {

// This replaces the caller's settling time once a consent check is attached in
// prepareEvidenceBaseline. Without such a check the caller's value stands, which is 0 on both
// autoscroll routes.
constexpr int ConsentSettlingMs = 3000;
// Handed to each preparation started here, consent-gated or not. It has to stay well above
// ConsentSettlingMs, or the settling time alone would use it up.
constexpr int PreparationDeadlineMs = 30000;
// These strings are also the keys given to urlFor, userAgentFor and titleFor, so baselineSide must
// store the same spelling. finalizeCurrentEvidence spells them out again and has to change with
// them.
const QString LeftSide = QStringLiteral("left");
const QString RightSide = QStringLiteral("right");

// Consent is clicked automatically (accept or reject) only for actions 1 and 2.
bool consentActionAutomatic(int action)
{
    return action == 1 || action == 2;
}

// Folds the three flags into one type. An element run without pageshots is a page source run
// whatever source says, while a full page run with neither flag counts as a pageshot run.
Enums::EvidenceType autoscrollEvidenceType(bool isDiv, bool pageshots, bool source)
{
    using Type = Enums::EvidenceType;
    if (isDiv) {
        if (pageshots)
            return source ? Type::DivAutoScrollPageSourcePageshot : Type::DivAutoScrollPageshot;
        return Type::DivAutoScrollPageSource;
    }
    if (pageshots && source)
        return Type::AutoScrollPageSourcePageshot;
    // Both flags together have already returned, so source alone gives the page source type;
    // pageshots alone and neither flag give the pageshot type.
    return source && !pageshots ? Type::AutoScrollPageSource : Type::AutoScrollPageshot;
}

// The distinct non-empty "code" values of the entries, in first-seen order.
QStringList diagnosticCodes(const QJsonArray &entries)
{
    QStringList codes;
    for (const QJsonValue &entry : entries) {
        // An entry that is no object, or whose code is no string, converts to an empty string and
        // is skipped. Codes a, b, a and one missing code therefore give a, b.
        const QString code = entry.toObject().value(QLatin1String("code")).toString();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    return codes;
}

// An empty status, as when the metadata has none, counts as complete like the four listed
// outcomes. Any other text makes logSocialCollection note the evidence as incomplete; the
// comparison is case-sensitive.
bool socialCollectionComplete(const QString &status)
{
    static const QStringList complete = {QStringLiteral("matched"), QStringLiteral("unsupported"),
                                         QStringLiteral("not_applicable"),
                                         QStringLiteral("capture_cancelled")};
    return status.isEmpty() || complete.contains(status);
}

} // namespace

void onCaptureStarting(QObject *context)
{
    // The context arrives as a plain QObject. The cast gives null for a null or foreign object,
    // and the notice is then dropped.
    if (Quillon *controller = qobject_cast<Quillon *>(context))
        controller->captureStarting();
}

// For a prepared autoscroll this runs twice: first directly from prepareAutoscrollCapture, to give
// the capture its id and type, then through the engine's notice, when the ready flag makes it keep
// both. An unprepared capture gets its id and type from the notice itself.
void Quillon::captureStarting()
{
    // A prepared autoscroll keeps the evidence id and type its preparation gave.
    const bool prepared = m_autoscrollBaselineReady
                          && m_acquisitionEvidence
                          && currentEvidenceBaseline();
    // Only the next notice may use a preparation, whether it does or not.
    m_autoscrollBaselineReady = false;
    // From here on the id names started evidence, so releaseUnstartedCapture must no longer match
    // it and discard it.
    m_preparedAutoscrollId.clear();
    if (prepared) {
        m_autoscrollFinish->started(m_session->evidenceId());
        return;
    }
    const bool isDiv = m_forensics->isDiv();
    const qint64 attempt = isDiv ? m_autoscrollFinish->activeAttempt() : 0;
    traceElementAutoscroll(QStringLiteral("native-start"), attempt,
                           {{QStringLiteral("isDiv"), isDiv}});
    // Completions that still hold the previous id now fail isCaptureCurrent and stop. The type is
    // set along with the id so that the two describe the same capture.
    m_session->setEvidenceId(UniqueStamp::ForFileName(Evidence::Prefix));
    m_session->setEvidenceType(
        autoscrollEvidenceType(isDiv, m_forensics->doScreenshots(), m_forensics->doSource()));
    // An element run leaves the busy state as it is here; prepareAutoscrollCapture sets it for
    // both kinds once this method has returned.
    if (!isDiv) {
        setIsBusy(true);
        setBusyText(tr("Taking\nFull Pageshot"));
        setIsScreenshot(true);
    }
    m_autoscrollFinish->started(m_session->evidenceId());
    traceElementAutoscroll(QStringLiteral("native-start-ready"), attempt, {});
}

// Stricter than isBaselineCurrent, which looks only at the id, the generation and the session end:
// the baseline must also still be stored and its pages still be there. After the first test the
// stored copy is read, not the one passed in.
bool Quillon::isBaselineStillValid(const QSharedPointer<const EvidenceBaseline> &baseline) const
{
    if (!baseline || !m_acquisitionEvidence
        || !isBaselineCurrent(*baseline))
        return false;
    const QSharedPointer<const EvidenceBaseline> stored =
        m_acquisitionEvidence->GetEvidenceBaseline(baseline->evidenceId);
    if (!stored)
        return false;
    // Without sides no page can have moved on, which is acceptable only outside web mode. In web
    // mode baselineRequest adds a side without a view, and that fails in the loop below.
    if (stored->sides.isEmpty())
        return !m_configuration->isWeb();
    for (const BaselineSide &side : stored->sides) {
        if (!side.view)
            return false;
        // A consent-gated page may have moved on while its consent was handled.
        if (!stored->batchMode && (side.view->url() != side.url || side.view->isLoading()))
            return false;
    }
    return true;
}

void Quillon::prepareAutoscrollCapture(QVariant webLeft, QVariant webRight, QVariant control,
                                       QJSValue callback)
{
    prepareAutoscrollCapture(std::move(webLeft), std::move(webRight), std::move(control),
                             std::move(callback), 0);
}

// Gives the capture its id, prepares the baseline, waits for the pages and then tells the callback
// whether the engine may start. captureStarting must come before prepareEvidenceBaseline, because
// baselineRequest copies the evidence id from the session. When a newer capture takes over or the
// session ends, the callback may not be called at all, so a caller must not count on an answer.
void Quillon::prepareAutoscrollCapture(QVariant webLeft, QVariant webRight, QVariant control,
                                       QJSValue callback, qlonglong diagnosticAttempt)
{
    if (!callback.isCallable())
        return;
    if (m_forensics->justScroll() != 0) {
        // A scroll-only run records nothing: readiness alone.
        preparePageCapture(webLeft, webRight, callback, diagnosticAttempt);
        return;
    }
    // Refused before any state changes, so a running preparation keeps its id and generation.
    if (m_sessionEnd->ending() || m_baselinePreparation) {
        callback.call({QJSValue(false)});
        return;
    }
    m_forensics->setWebViews(webLeft, webRight);
    // baselineRequest copies this side and persistBaselineImage puts it back before the file is
    // named, so a side left over from an earlier capture would end up in the file name.
    m_forensics->_currentSide = Enums::SideTypes::NoSide;
    captureStarting();
    // Read after captureStarting, which clears this field and may set a new id.
    // releaseUnstartedCapture compares it with the session's id to recognise a preparation that
    // was never started.
    m_preparedAutoscrollId = m_session->evidenceId();
    // abandonAutoscroll reverses these three settings when the final check fails. After a
    // successful check they stay in place for the engine's run.
    setIsBusy(true);
    setIsScreenshot(true);
    setCanNavigate(false);
    auto *item = qobject_cast<QQuickItem *>(control.value<QObject *>());
    // The callbacks below can run long after this method has returned, so they hold the controller
    // weakly and stop when it is gone.
    QPointer<Quillon> self(this);
    // Guarded: a view closed during the preparation must read as none afterwards.
    QPointer<QObject> left(webLeft.value<QObject *>());
    QPointer<QObject> right(webRight.value<QObject *>());
    auto baselineReady = [self, left, right, callback](bool ok) {
        if (!self)
            return;
        if (!ok) {
            callback.call({QJSValue(false)});
            return;
        }
        // Held across the readiness wait, so that autoscrollBaselineChecked can tell whether a
        // newer capture has replaced this one in the meantime.
        const QSharedPointer<const EvidenceBaseline> baseline = self->currentEvidenceBaseline();
        self->m_readiness->whenReady(
            QVariant::fromValue(left.data()), QVariant::fromValue(right.data()),
            [self, baseline, callback](bool ready) {
                if (self)
                    self->autoscrollBaselineChecked(baseline, ready, callback);
            },
            0, 0);
    };
    // The null region makes the baseline image a Screenshot. The flags say that the primary view
    // is the left one, that a failure resets the window and that no download asked for this.
    prepareEvidenceBaseline(item, webViewOf(webLeft), webViewOf(webRight), baselineReady, QRect(),
                            QSize(), false, true, false, 0);
}

void Quillon::autoscrollBaselineChecked(const QSharedPointer<const EvidenceBaseline> &baseline,
                                        bool ready, const QJSValue &callback)
{
    if (!baseline || !isBaselineCurrent(*baseline))
        return; // a newer capture owns the state now
    // The pages may have navigated or closed during the readiness wait, so being ready is not
    // enough and the baseline is checked once more.
    const bool usable = ready && isBaselineStillValid(baseline);
    // Set before the callback, because the callback may start the engine at once and
    // captureStarting then reads this flag to keep the prepared id.
    m_autoscrollBaselineReady = usable;
    if (!usable)
        abandonAutoscroll(baseline->evidenceId);
    callback.call({QJSValue(usable)});
}

// False means that another operation still owns the capture state and that nothing was changed
// here. True means the state was released, even if no prepared evidence had to be discarded.
bool Quillon::releaseUnstartedCapture()
{
    if (m_sessionEnd->ending() || m_baselinePreparation || m_autoscrollFinish->inProgress()
        || m_crawler->isCrawling())
        return false;
    // The id of a preparation the engine never started names no evidence.
    if (!m_preparedAutoscrollId.isEmpty() && m_session->evidenceId() == m_preparedAutoscrollId) {
        discardAbandonedCapture(m_preparedAutoscrollId);
        // The session must not go on naming evidence that was just discarded, or later work would
        // be attached to it.
        m_session->setEvidenceId(QString());
    }
    // Cleared even when no prepared id matched, so that the next captureStarting gives out a fresh
    // id.
    m_preparedAutoscrollId.clear();
    m_autoscrollBaselineReady = false;
    cancelCapture();
    return true;
}

// Discards the evidence and reverses the window state set by prepareAutoscrollCapture. Unlike
// cancelCapture it sets no end status, and it reports to nobody: its callers pass false on
// themselves.
void Quillon::abandonAutoscroll(const QString &evidenceId)
{
    m_forensics->setPageShotCancelled(true);
    discardAbandonedCapture(evidenceId);
    setCanNavigate(true);
    setIsScreenshot(false);
    setIsBusy(false);
}

// Starts a new capture generation and a preparation that reports through done: true once the
// baseline is stored, false when it failed, and no call when the capture was replaced or the
// session is ending. The order matters, since the earlier preparation has to be cancelled under
// its own generation before baselineRequest advances the counter.
void Quillon::prepareEvidenceBaseline(QQuickItem *item, QQuickWebEngineView *left,
                                      QQuickWebEngineView *right, std::function<void(bool)> done,
                                      const QRect &region, const QSize &grabSize,
                                      bool primaryIsSplit, bool resetUiOnFailure,
                                      bool forDownload, int settlingMs)
{
    // Any other capture first ends a running standalone download.
    if (!forDownload)
        m_standaloneDownload->cancelRunning();
    if (m_baselinePreparation) {
        // Its completion runs now, before the generation advances.
        EvidenceBaselinePreparation *running = m_baselinePreparation;
        running->cancel(QStringLiteral("evidence_replaced"));
        // A completion whose capture is no longer current returns without clearing this pointer,
        // so it is cleared here as well.
        m_baselinePreparation = nullptr;
    }
    const bool crawlerConsent = crawlerConsentHolds(forDownload);
    // A batch run is gated whatever its consent action, a crawl only when consent is clicked
    // automatically, a download never. The result becomes batchMode, which spares the pages the
    // address and loading test in isBaselineStillValid.
    const bool consentGated = !forDownload && (m_configuration->isBatch || crawlerConsent);
    EvidenceBaseline request = baselineRequest(left, right, region, primaryIsSplit, consentGated);
    EvidenceBaselinePreparation::ConsentReadiness consentReady;
    // Being gated is not enough for a check. With action 0, for example, a batch run still gets
    // batchMode but no consent check, and it keeps the caller's settling time.
    if (consentGated && m_cookieConsent
        && consentActionAutomatic(m_configuration->cookieConsentAction)) {
        consentReady = consentReadiness(request);
        settlingMs = ConsentSettlingMs;
        if (crawlerConsent) {
            qInfo() << "Crawler consent readiness" << request.evidenceId << "settling_ms"
                    << ConsentSettlingMs << "deadline_ms" << PreparationDeadlineMs;
        }
    }
    qInfo() << "Evidence baseline" << request.evidenceId << "preparing"
            << (primaryIsSplit ? "right" : "left") << "acquisition" << m_session->acquisitionId()
            << "type" << int(m_session->evidenceType());

    // Copied out because the request is moved into the preparation below, while the callbacks
    // still need these values to recognise their own capture.
    const QString evidenceId = request.evidenceId;
    const qint64 generation = qint64(request.generation);
    const Enums::EvidenceType imageType = request.evidenceType;
    WebUrlRequestInterceptor *interceptor = m_interceptor;
    // Without an interceptor a reader that returns an empty array takes its place, so the
    // preparation gets a callable reader either way.
    auto readerFactory = [interceptor]() -> SocialMetadataReader {
        if (interceptor)
            return interceptor->createSocialMetadataReader();
        return [](const QUrl &) { return QJsonArray(); };
    };
    // The completion may run inside start when the preparation fails at once.
    auto completed = std::make_shared<bool>(false);
    EvidenceBaselinePreparation *preparation = EvidenceBaselinePreparation::start(
        this, std::move(request), item, region, grabSize, readerFactory,
        [this, evidenceId, generation] { return isCaptureCurrent(evidenceId, generation); },
        // Encoded on a worker; only its files are written on this thread.
        [this, evidenceId, generation, imageType](const QImage &image) {
            const auto encoded =
                std::make_shared<const EncodedScreenshot>(EncodedScreenshot::encode(image, imageType));
            // A newer capture may have begun during the encoding, so the writing step checks again
            // before it touches the evidence. The shared pointer keeps the encoded image alive
            // until then.
            return [this, evidenceId, generation, encoded](const EvidenceBaseline &baseline) {
                return isCaptureCurrent(evidenceId, generation)
                       && persistBaselineImage(*encoded, baseline);
            };
        },
        [this, evidenceId, generation, done, resetUiOnFailure,
         completed](QSharedPointer<const EvidenceBaseline> baseline, const QString &reason) {
            *completed = true;
            completeEvidenceBaseline(evidenceId, generation, baseline, reason, done,
                                     resetUiOnFailure);
        },
        settlingMs, consentReady, PreparationDeadlineMs);
    // Storing a preparation that has already finished would leave the pointer set with no
    // completion to clear it, and prepareAutoscrollCapture and releaseUnstartedCapture would then
    // refuse to work.
    if (*completed)
        return;
    m_baselinePreparation = preparation;
    // Comes after the pointer is stored, because this call may cancel at once and the completion
    // then has to find and clear the pointer.
    if (crawlerConsent)
        watchCrawlerCancel(preparation);
}

bool Quillon::crawlerConsentHolds(bool forDownload) const
{
    return !forDownload && m_crawler && m_crawler->isCrawling() && m_cookieConsent
           && consentActionAutomatic(m_configuration->cookieConsentAction);
}

// Fixes the id, side, addresses, titles and agents as they are at this moment. It also advances
// m_captureGeneration, so merely building a request makes earlier captures stale.
EvidenceBaseline Quillon::baselineRequest(QQuickWebEngineView *left, QQuickWebEngineView *right,
                                          const QRect &region, bool primaryIsSplit,
                                          bool consentGated)
{
    EvidenceBaseline request;
    request.evidenceId = m_session->evidenceId();
    // In these modes the fallback is a device or user string instead of a page address. Mobile
    // wins if several flags are set, and in other modes the field keeps its default.
    if (m_configuration->isMobile)
        request.fallbackUrl = m_configuration->mobileDevice;
    else if (m_configuration->isMail || m_configuration->isScreenCapture)
        request.fallbackUrl = m_configuration->mailUser;
    // With the counter at 4 this request gets 5, and callbacks that still hold 4 fail
    // isCaptureCurrent.
    request.generation = quint64(++m_captureGeneration);
    request.currentSide = m_forensics->_currentSide;
    // This is the type of the baseline image alone; the session keeps its own, such as an
    // autoscroll type. A default QRect is null and so stands for the whole view.
    request.evidenceType =
        region.isNull() ? Enums::EvidenceType::Screenshot : Enums::EvidenceType::Regionshot;
    request.batchMode = consentGated;
    if (m_acquisitionEvidence)
        request.socialRules = m_acquisitionEvidence->socialMetadataRules();
    // The primary view arrives as left even when it belongs to the split side, so primaryIsSplit
    // decides under which side and agent it is recorded.
    if (left) {
        request.sides << (primaryIsSplit
                              ? baselineSide(left, RightSide, m_configuration->lastSplitAgent())
                              : baselineSide(left, LeftSide, m_configuration->lastDefaultAgent()));
    }
    // One view passed for both sides is recorded once.
    if (right && right != left)
        request.sides << baselineSide(right, RightSide, m_configuration->lastSplitAgent());
    if (request.sides.isEmpty() && m_configuration->isWeb()) {
        // Recorded so that the preparation reports the missing page.
        BaselineSide only;
        only.side = primaryIsSplit ? RightSide : LeftSide;
        request.sides << only;
    }
    return request;
}

// Needs a non-null view; baselineRequest tests for that before each call.
BaselineSide Quillon::baselineSide(QQuickWebEngineView *view, const QString &side,
                                   const QString &userAgent) const
{
    BaselineSide entry;
    entry.side = side;
    entry.url = view->url();
    entry.title = view->title();
    // The profile overrides the side: a view on the main profile is recorded with the default
    // agent even when it stands on the right.
    entry.userAgent = view->profile() == m_webProfiles->mainProfile()
                          ? m_configuration->lastDefaultAgent()
                          : userAgent;
    entry.view = view;
    return entry;
}

// The returned check can outlive the views and the consent controller, so it holds both weakly.
// Without the controller it answers ready, and closed views are left out before isBusy is asked.
std::function<bool()> Quillon::consentReadiness(const EvidenceBaseline &request) const
{
    QPointer<CookieConsentController> consent(m_cookieConsent);
    QList<QPointer<QQuickWebEngineView>> views;
    for (const BaselineSide &side : request.sides)
        views << side.view;
    return [consent, views] {
        if (!consent)
            return true;
        QList<QQuickWebEngineView *> alive;
        for (const QPointer<QQuickWebEngineView> &view : views) {
            if (view)
                alive << view.data();
        }
        return !consent->isBusy(alive);
    };
}

// The addresses, agents and titles come from the baseline and not from the live views, so a page
// that moves on during the encoding does not change what is recorded with the image. Without a
// recorder the result is false.
bool Quillon::persistBaselineImage(const EncodedScreenshot &image,
                                   const EvidenceBaseline &baseline)
{
    // The side gives the evidence file its "-Left" or "-Right" suffix.
    m_forensics->_currentSide = baseline.currentSide;
    return m_acquisitionEvidence
           && m_acquisitionEvidence->SaveEncodedScreenshot(
               image, baseline.urlFor(LeftSide), baseline.urlFor(RightSide),
               baseline.userAgentFor(LeftSide), baseline.userAgentFor(RightSide),
               baseline.titleFor(LeftSide), baseline.titleFor(RightSide), baseline.evidenceType,
               0, false);
}

// The last step of a preparation, with three outcomes: stale, ready or failed. A null baseline
// means failure and reason says why. A stale capture is dropped without calling done, since its
// state now belongs to a newer capture or to the session end.
void Quillon::completeEvidenceBaseline(const QString &evidenceId, qint64 generation,
                                       const QSharedPointer<const EvidenceBaseline> &baseline,
                                       const QString &reason,
                                       const std::function<void(bool)> &done,
                                       bool resetUiOnFailure)
{
    if (!isCaptureCurrent(evidenceId, generation)) {
        if (m_acquisitionEvidence)
            m_acquisitionEvidence->RemoveEvidenceBaseline(evidenceId);
        // A stale preparation may arrive without a reason of its own; the log then names the
        // session end first and a replacement otherwise.
        const QString why = !reason.isEmpty() ? reason
                            : m_sessionEnd->ending() ? QStringLiteral("session_ending")
                                              : QStringLiteral("evidence_replaced");
        qInfo() << "Evidence baseline" << evidenceId << "dropped" << why;
        return;
    }
    // Cleared before done runs, because done may start another preparation, which would otherwise
    // try to cancel this finished one. The stale branch leaves the pointer alone, as it may
    // already belong to a newer preparation.
    m_baselinePreparation = nullptr;
    if (baseline) {
        // Must precede done, whose callbacks fetch the baseline again through
        // currentEvidenceBaseline.
        m_acquisitionEvidence->StoreEvidenceBaseline(baseline);
        logSocialCollection(*baseline);
        qInfo() << "Evidence baseline" << evidenceId << "ready";
        done(true);
        return;
    }
    m_autoscrollBaselineReady = false;
    if (m_acquisitionEvidence)
        m_acquisitionEvidence->RemoveEvidenceBaseline(evidenceId);
    qWarning() << "Evidence baseline" << evidenceId << "failed" << reason;
    if (resetUiOnFailure)
        cancelCapture();
    // Nothing else moves a crawl on from a page it could not capture.
    stopCrawl();
    done(false);
}

void Quillon::logSocialCollection(const EvidenceBaseline &baseline)
{
    for (const SocialPostCapture::Evaluation &record : baseline.socialRecords) {
        const QJsonObject &capture = record.snapshot;
        const QJsonObject &summary = record.metadata;
        const QString status = summary.value(QLatin1String("status")).toString();
        qInfo() << "Social collection result" << "acquisition" << m_session->acquisitionId()
                << "evidence" << baseline.evidenceId << "route" << "visible_document" << "side"
                << summary.value(QLatin1String("side")).toString() << "status" << status
                << "captureStatus" << capture.value(QLatin1String("captureStatus")).toString()
                << "ruleVersion" << summary.value(QLatin1String("ruleVersion")).toString()
                << "sourceCount" << capture.value(QLatin1String("scripts")).toArray().size()
                << "diagnostics"
                << diagnosticCodes(summary.value(QLatin1String("diagnostics")).toArray())
                << "captureDiagnostics"
                << diagnosticCodes(capture.value(QLatin1String("captureDiagnostics")).toArray());
        // One unsettled record is enough to mark the whole evidence. discardAbandonedCapture
        // removes the mark when the evidence is discarded.
        if (!socialCollectionComplete(status))
            m_incompleteSocialEvidence.note(baseline.evidenceId);
    }
}

void Quillon::watchCrawlerCancel(EvidenceBaselinePreparation *preparation)
{
    // The preparation is the context object, so the connection ends with it and the lambda cannot
    // run on a deleted pointer.
    connect(m_crawler, &Crawler::isCanceledChanged, preparation, [this, preparation] {
        if (m_crawler->isCanceled())
            preparation->cancel(QStringLiteral("crawler_cancelled"));
    });
    // The crawl may have been cancelled before the connection existed, and no signal would then
    // follow.
    if (m_crawler->isCanceled())
        preparation->cancel(QStringLiteral("crawler_cancelled"));
}

// Goes straight to scraping when the current capture already has a baseline, as after
// prepareAutoscrollCapture, and otherwise prepares one first. A new preparation would advance the
// generation and make the existing baseline stale.
void Quillon::prepareAutoscrollBaseline(QQuickItem *item, std::function<void(bool)> done)
{
    if (!item) {
        if (auto *window = qobject_cast<QQuickWindow *>(m_window.data()))
            item = window->contentItem();
    }
    const QSharedPointer<const EvidenceBaseline> stored = currentEvidenceBaseline();
    if (stored && isBaselineCurrent(*stored)) {
        scrapeForAutoscroll(stored, std::move(done));
        return;
    }
    QPointer<Quillon> self(this);
    auto baselineReady = [self, done](bool ok) {
        if (!self)
            return;
        if (ok)
            self->scrapeForAutoscroll(self->currentEvidenceBaseline(), done);
        else
            done(false);
    };
    prepareEvidenceBaseline(item, m_forensics->getWebViewLeft(), m_forensics->getWebViewRight(),
                            baselineReady, QRect(), QSize(), false, true, false, 0);
}

void Quillon::scrapeForAutoscroll(const QSharedPointer<const EvidenceBaseline> &baseline,
                                  std::function<void(bool)> done)
{
    if (!isBaselineStillValid(baseline)) {
        // A null baseline also fails the check above, so the id then has to come from the session.
        abandonAutoscroll(baseline ? baseline->evidenceId : m_session->evidenceId());
        done(false);
        return;
    }
    const QString outputBase = m_storage->EvidenceDirectory() + QLatin1Char('/')
                               + baseline->evidenceId;
    QPointer<Quillon> self(this);
    m_scrapper->initScrapAsync(outputBase, m_forensics->getWebView(),
                               [self, baseline, done](bool scraped) {
        // A scrape that outlived its capture ends here without calling done, so that it cannot
        // steer the newer one.
        if (!self || !self->isBaselineCurrent(*baseline))
            return;
        bool result = scraped && !self->m_forensics->pageShotCancelled();
        // The page may have moved on during the scrape. Only this case abandons the evidence here;
        // a failed or cancelled scrape just reports false.
        if (result && !self->isBaselineStillValid(baseline)) {
            self->abandonAutoscroll(baseline->evidenceId);
            result = false;
        }
        done(result);
    });
}
