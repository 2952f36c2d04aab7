/*
 * Takes the baseline of a capture through one asynchronous preparation at a time: the request is
 * built from the configuration and the live views, and complete() stores the result or removes it.
 * Evidence id and generation travel with each preparation, and its callbacks check both against
 * the context, so a late result cannot act on a newer capture. For an autoscroll,
 * prepareAutoscrollCapture() draws the id and prepares, the engine's captureStarting() notice then
 * uses up the ready flag, and prepareAutoscrollBaseline() reuses a baseline that is still current
 * before it scrapes. Page state is checked again after each asynchronous wait on that path.
 */
#include "controller/capture/evidencebaselinecapture.h"
#include "controller/capture/evidencebaselinecontext.h"
#include "controller/capture/webviewvariant.h"

#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/encodedscreenshot.h"
#include "evidence/recorder/evidencecontroller.h"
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

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>

#include <memory>
#include <utility>

namespace {

// Replaces the settling time of the request when consent is clicked automatically; other
// preparations keep their own.
constexpr int ConsentSettlingMs = 3000;
constexpr int PreparationDeadlineMs = 30000;
// These names are lookup keys as well as labels: persistImage() asks for url, agent and title by
// the same strings that baselineRequest() gave the sides.
const QString LeftSide = QStringLiteral("left");
const QString RightSide = QStringLiteral("right");

// Consent is clicked automatically (accept or reject) only for actions 1 and 2.
bool consentActionAutomatic(int action)
{
    return action == 1 || action == 2;
}

// With neither pageshots nor source set, an element run still maps to DivAutoScrollPageSource and
// a page run to AutoScrollPageshot, so a valid type always comes out.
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
    // Pageshots together with source returned above, so source alone gives AutoScrollPageSource
    // and the two cases left, pageshots alone or neither, give AutoScrollPageshot.
    return source && !pageshots ? Type::AutoScrollPageSource : Type::AutoScrollPageshot;
}

// The distinct non-empty "code" values of the entries, in first-seen order.
QStringList diagnosticCodes(const QJsonArray &entries)
{
    QStringList codes;
    for (const QJsonValue &entry : entries) {
        // An entry that is no object, or has no string code, reads as an empty string and is
        // skipped: codes a, empty, b, a give a, b.
        const QString code = entry.toObject().value(QLatin1String("code")).toString();
        if (!code.isEmpty() && !codes.contains(code))
            codes << code;
    }
    return codes;
}

// Decides whether a record needs the incomplete warning. An empty status counts as complete, and
// so does a cancelled capture; a status outside the list does not.
bool socialCollectionComplete(const QString &status)
{
    static const QStringList complete = {QStringLiteral("matched"), QStringLiteral("unsupported"),
                                         QStringLiteral("not_applicable"),
                                         QStringLiteral("capture_cancelled")};
    return status.isEmpty() || complete.contains(status);
}

} // namespace

EvidenceBaselineCapture::EvidenceBaselineCapture(EvidenceController &session,
                                                 EvidenceBaselineContext &context,
                                                 WebUrlRequestInterceptor *interceptor)
    : m_session(session)
    , m_context(context)
    , m_interceptor(interceptor)
{
}

// The pointer is a QPointer, so this also turns false when the preparation object is deleted
// without complete() having cleared it.
bool EvidenceBaselineCapture::preparing() const
{
    return m_preparation;
}

void EvidenceBaselineCapture::cancelPreparation(const QString &reason)
{
    if (m_preparation)
        m_preparation->cancel(reason);
}

// Runs for the engine's notice and also from prepareAutoscrollCapture(), which uses it to draw the
// id and type before the baseline is taken. A prepared run takes the short path, because a new id
// here would part the evidence from the baseline stored under the old one.
void EvidenceBaselineCapture::captureStarting()
{
    SessionInfo *session = m_session.session().data();
    Vevovovir *engine = m_session.vevovovir();
    // A prepared autoscroll keeps the evidence id and type its preparation gave.
    const bool prepared = m_autoscrollBaselineReady && m_context.acquisitionEvidence()
                          && m_context.currentEvidenceBaseline();
    // Only the next notice may use a preparation, whether it does or not.
    m_autoscrollBaselineReady = false;
    // Cleared on both paths, so releaseUnstartedCapture() no longer takes this id for that of a
    // capture that never started.
    m_preparedAutoscrollId.clear();
    if (prepared) {
        m_context.autoscrollStarted(session->evidenceId());
        return;
    }
    const bool isDiv = engine->isDiv();
    const qint64 attempt = isDiv ? m_context.activeAutoscrollAttempt() : 0;
    m_context.traceElementAutoscroll(QStringLiteral("native-start"), attempt,
                                     {{QStringLiteral("isDiv"), isDiv}});
    // The id has to be in the session before autoscrollStarted() and before baselineRequest(),
    // which both take it from there.
    session->setEvidenceId(UniqueStamp::ForFileName(Evidence::Prefix));
    session->setEvidenceType(
        autoscrollEvidenceType(isDiv, engine->doScreenshots(), engine->doSource()));
    // An element run leaves the window state alone here; prepareAutoscrollCapture() sets busy and
    // screenshot itself for both kinds of run.
    if (!isDiv) {
        m_context.setIsBusy(true);
        m_session.setBusyText(QCoreApplication::translate("Quillon", "Taking\nFull Pageshot"));
        m_context.setIsScreenshot(true);
    }
    m_context.autoscrollStarted(session->evidenceId());
    m_context.traceElementAutoscroll(QStringLiteral("native-start-ready"), attempt, {});
}

// Compares the live views with the stored baseline, looked up by id, so a baseline that has been
// removed fails even while a caller still holds a pointer to it.
bool EvidenceBaselineCapture::isStillValid(
    const QSharedPointer<const EvidenceBaseline> &baseline) const
{
    AcquisitionEvidence *evidence = m_context.acquisitionEvidence();
    if (!baseline || !evidence || !m_context.isBaselineCurrent(*baseline))
        return false;
    const QSharedPointer<const EvidenceBaseline> stored =
        evidence->GetEvidenceBaseline(baseline->evidenceId);
    if (!stored)
        return false;
    // Without sides there is no page to compare, which is right only outside a web session;
    // baselineRequest() gives a web request at least one side.
    if (stored->sides.isEmpty())
        return !m_session.configuration()->isWeb();
    // Outside batch mode a view must still show the recorded address and not be loading, so a page
    // that went from /a to /b fails. In batch mode it is enough that the view exists.
    for (const BaselineSide &side : stored->sides) {
        if (!side.view)
            return false;
        // A consent-gated page may have moved on while its consent was handled.
        if (!stored->batchMode && (side.view->url() != side.url || side.view->isLoading()))
            return false;
    }
    return true;
}

// Prepares in two waits: first the baseline, then the readiness of the views. The QML callback
// hears true only after both succeed and the pages still match the baseline.
void EvidenceBaselineCapture::prepareAutoscrollCapture(const QVariant &webLeft,
                                                       const QVariant &webRight,
                                                       const QVariant &control,
                                                       const QJSValue &callback,
                                                       qlonglong diagnosticAttempt)
{
    // Without a callback nobody could learn the result, so the call ends before any capture state
    // changes.
    if (!callback.isCallable())
        return;
    Vevovovir *engine = m_session.vevovovir();
    if (engine->justScroll() != 0) {
        // A scroll-only run records nothing: readiness alone.
        m_context.preparePageCapture(webLeft, webRight, callback, diagnosticAttempt);
        return;
    }
    // Refuses instead of replacing: prepare() would cancel the running preparation, and this path
    // must not end another capture.
    if (m_context.sessionEnding() || m_preparation) {
        callback.call({QJSValue(false)});
        return;
    }
    // Views and side are set first because captureStarting() asks the engine for the kind of run
    // and baselineRequest() copies the current side.
    engine->setWebViews(webLeft, webRight);
    engine->_currentSide = Enums::SideTypes::NoSide;
    captureStarting();
    // Must follow captureStarting(), which clears this member and puts the id into the session.
    m_preparedAutoscrollId = m_session.session()->evidenceId();
    m_context.setIsBusy(true);
    m_context.setIsScreenshot(true);
    m_context.setCanNavigate(false);
    auto *item = qobject_cast<QQuickItem *>(control.value<QObject *>());
    // Becomes null when m_lifetime is destroyed with this object, so callbacks that arrive later
    // return before they use a dangling this.
    const QPointer<QObject> alive(&m_lifetime);
    // Guarded: a view closed during the preparation must read as none afterwards.
    QPointer<QObject> left(webLeft.value<QObject *>());
    QPointer<QObject> right(webRight.value<QObject *>());
    auto baselineReady = [this, alive, left, right, callback](bool ok) {
        if (!alive)
            return;
        if (!ok) {
            callback.call({QJSValue(false)});
            return;
        }
        // Held across the readiness wait so that autoscrollBaselineChecked() can tell whether this
        // very baseline, and not a later one, is still current.
        const QSharedPointer<const EvidenceBaseline> baseline =
            m_context.currentEvidenceBaseline();
        m_context.whenCaptureReady(
            QVariant::fromValue(left.data()), QVariant::fromValue(right.data()),
            [this, alive, baseline, callback](bool ready) {
                if (alive)
                    autoscrollBaselineChecked(baseline, ready, callback);
            });
    };
    BaselineCaptureRequest request;
    request.item = item;
    request.left = webViewOf(webLeft);
    request.right = webViewOf(webRight);
    prepare(request, baselineReady);
}

// Last step of the QML preparation. It checks the pages once more, since they may have navigated
// while the views were being made ready.
void EvidenceBaselineCapture::autoscrollBaselineChecked(
    const QSharedPointer<const EvidenceBaseline> &baseline, bool ready, const QJSValue &callback)
{
    if (!baseline || !m_context.isBaselineCurrent(*baseline))
        return; // a newer capture owns the state now
    const bool usable = ready && isStillValid(baseline);
    // Set before the callback, because the callback may lead to the engine's notice, and
    // captureStarting() reads this flag to keep the prepared id.
    m_autoscrollBaselineReady = usable;
    if (!usable)
        abandonAutoscroll(baseline->evidenceId);
    callback.call({QJSValue(usable)});
}

// Gives the window back only when nothing is running: a preparation, an autoscroll, a crawl or the
// end of the session each make it return false with no change.
bool EvidenceBaselineCapture::releaseUnstartedCapture()
{
    // A review has no crawler.
    Crawler *crawler = m_context.crawler();
    if (m_context.sessionEnding() || m_preparation || m_context.autoscrollInProgress()
        || (crawler && crawler->isCrawling()))
        return false;
    // The id of a preparation the engine never started names no evidence.
    SessionInfo *session = m_session.session().data();
    // The ids are compared because the session may have moved on to other evidence since; then
    // only the flags are reset and the newer id stays.
    if (!m_preparedAutoscrollId.isEmpty() && session->evidenceId() == m_preparedAutoscrollId) {
        m_context.discardAbandonedCapture(m_preparedAutoscrollId);
        session->setEvidenceId(QString());
    }
    m_preparedAutoscrollId.clear();
    m_autoscrollBaselineReady = false;
    m_context.cancelCapture();
    return true;
}

// Undoes what prepareAutoscrollCapture() set on the window. The cancelled mark is also read when a
// scrape ends, so a result arriving after this counts as failed.
void EvidenceBaselineCapture::abandonAutoscroll(const QString &evidenceId)
{
    m_session.vevovovir()->setPageShotCancelled(true);
    m_context.discardAbandonedCapture(evidenceId);
    m_context.setCanNavigate(true);
    m_context.setIsScreenshot(false);
    m_context.setIsBusy(false);
}

// Starts the preparation and returns; the outcome arrives through complete(). The order matters:
// end the running one, build the request under a new generation, start, then remember the object.
void EvidenceBaselineCapture::prepare(const BaselineCaptureRequest &capture,
                                      std::function<void(bool)> done)
{
    // Any other capture first ends a running standalone download.
    if (!capture.forDownload)
        m_context.cancelStandaloneDownload();
    if (m_preparation) {
        // Its completion runs now, before the generation advances.
        EvidenceBaselinePreparation *running = m_preparation;
        // The old capture is still current at this point, so complete() takes its failure path and
        // the earlier caller hears false. After the generation advanced, the same result would be
        // dropped as stale.
        running->cancel(QStringLiteral("evidence_replaced"));
        m_preparation = nullptr;
    }
    const Configuration &configuration = *m_session.configuration();
    const bool crawlerConsent = crawlerConsentHolds(capture.forDownload);
    const bool consentGated = !capture.forDownload && (configuration.isBatch || crawlerConsent);
    EvidenceBaseline request = baselineRequest(capture, consentGated);
    int settlingMs = capture.settlingMs;
    EvidenceBaselinePreparation::ConsentReadiness consentReady;
    // When this does not hold, consentReady stays empty and the settling time of the request
    // applies.
    if (consentGated && m_context.cookieConsent()
        && consentActionAutomatic(configuration.cookieConsentAction)) {
        consentReady = consentReadiness(request);
        settlingMs = ConsentSettlingMs;
        if (crawlerConsent) {
            qInfo() << "Crawler consent readiness" << request.evidenceId << "settling_ms"
                    << ConsentSettlingMs << "deadline_ms" << PreparationDeadlineMs;
        }
    }
    const SessionInfo &session = *m_session.session();
    qInfo() << "Evidence baseline" << request.evidenceId << "preparing"
            << (capture.primaryIsSplit ? "right" : "left") << "acquisition"
            << session.acquisitionId() << "type" << int(session.evidenceType());

    // Copied out first because request is moved into the preparation below, while the callbacks
    // still need these values.
    const QString evidenceId = request.evidenceId;
    const qint64 generation = qint64(request.generation);
    const Enums::EvidenceType imageType = request.evidenceType;
    const bool resetUiOnFailure = capture.resetUiOnFailure;
    WebUrlRequestInterceptor *interceptor = m_interceptor;
    // Without an interceptor the reader returns an empty array for any address, so the preparation
    // runs the same way with no social metadata.
    auto readerFactory = [interceptor]() -> SocialMetadataReader {
        if (interceptor)
            return interceptor->createSocialMetadataReader();
        return [](const QUrl &) { return QJsonArray(); };
    };
    // The completion may run inside start when the preparation fails at once.
    auto completed = std::make_shared<bool>(false);
    EvidenceBaselinePreparation *preparation = EvidenceBaselinePreparation::start(
        m_session.controllerObject(), std::move(request), capture.item, capture.region,
        capture.grabSize, readerFactory,
        [this, evidenceId, generation] {
            return m_context.isCaptureCurrent(evidenceId, generation);
        },
        // Encoded on a worker; only its files are written on this thread.
        [this, evidenceId, generation, imageType](const QImage &image) {
            // The worker uses only the image and the type. The shared pointer lets copies of the
            // returned function share one encoded result.
            const auto encoded = std::make_shared<const EncodedScreenshot>(
                EncodedScreenshot::encode(image, imageType));
            return [this, evidenceId, generation, encoded](const EvidenceBaseline &baseline) {
                // Checked again on the GUI thread, since a newer capture may have begun during the
                // encoding; a replaced capture then writes no files.
                return m_context.isCaptureCurrent(evidenceId, generation)
                       && persistImage(*encoded, baseline);
            };
        },
        [this, evidenceId, generation, done, resetUiOnFailure,
         completed](QSharedPointer<const EvidenceBaseline> baseline, const QString &reason) {
            *completed = true;
            complete(evidenceId, generation, baseline, reason, done, resetUiOnFailure);
        },
        settlingMs, consentReady, PreparationDeadlineMs);
    // Remembering a preparation that already ended would make preparing() report a run that is
    // over.
    if (*completed)
        return;
    // Stored before the crawler is watched: an already cancelled crawl cancels at once, and
    // complete() must then find the member set so that it can clear it.
    m_preparation = preparation;
    if (crawlerConsent)
        watchCrawlerCancel(preparation);
}

bool EvidenceBaselineCapture::crawlerConsentHolds(bool forDownload) const
{
    Crawler *crawler = m_context.crawler();
    return !forDownload && crawler && crawler->isCrawling() && m_context.cookieConsent()
           && consentActionAutomatic(m_session.configuration()->cookieConsentAction);
}

// Not a plain builder: it advances the capture generation, which makes earlier generations stale,
// so it runs once for each preparation and after the old one has been cancelled.
EvidenceBaseline EvidenceBaselineCapture::baselineRequest(const BaselineCaptureRequest &capture,
                                                          bool consentGated)
{
    const Configuration &configuration = *m_session.configuration();
    EvidenceBaseline request;
    request.evidenceId = m_session.session()->evidenceId();
    if (configuration.isMobile)
        request.fallbackUrl = configuration.mobileDevice;
    else if (configuration.isMail || configuration.isScreenCapture)
        request.fallbackUrl = configuration.mailUser;
    request.generation = quint64(m_context.advanceCaptureGeneration());
    request.currentSide = m_session.vevovovir()->_currentSide;
    // Describes the baseline image, not the run: an autoscroll without a region still gets a
    // Screenshot baseline, while the session keeps its autoscroll type.
    request.evidenceType =
        capture.region.isNull() ? Enums::EvidenceType::Screenshot : Enums::EvidenceType::Regionshot;
    // Also set for a crawl with automatic consent, not just for batch sessions; isStillValid()
    // then accepts a page that has moved on.
    request.batchMode = consentGated;
    if (AcquisitionEvidence *evidence = m_context.acquisitionEvidence())
        request.socialRules = evidence->socialMetadataRules();
    QQuickWebEngineView *left = capture.left;
    QQuickWebEngineView *right = capture.right;
    // The single view of a split-side capture arrives as left, so with primaryIsSplit it is
    // recorded as "right" with the split agent.
    if (left) {
        request.sides << (capture.primaryIsSplit
                              ? baselineSide(left, RightSide, configuration.lastSplitAgent())
                              : baselineSide(left, LeftSide, configuration.lastDefaultAgent()));
    }
    // The same view given for both sides is recorded once.
    if (right && right != left)
        request.sides << baselineSide(right, RightSide, configuration.lastSplitAgent());
    if (request.sides.isEmpty() && configuration.isWeb()) {
        // Recorded so that the preparation reports the missing page.
        BaselineSide only;
        only.side = capture.primaryIsSplit ? RightSide : LeftSide;
        request.sides << only;
    }
    return request;
}

BaselineSide EvidenceBaselineCapture::baselineSide(QQuickWebEngineView *view, const QString &side,
                                                   const QString &userAgent) const
{
    BaselineSide entry;
    entry.side = side;
    entry.url = view->url();
    entry.title = view->title();
    // The profile decides before the side does: a right view on the main profile gets the default
    // agent, not the split agent passed in.
    entry.userAgent = view->profile() == m_context.mainProfile()
                          ? m_session.configuration()->lastDefaultAgent()
                          : userAgent;
    entry.view = view;
    return entry;
}

// Builds the check the preparation uses to learn whether consent handling has finished. It holds
// guarded pointers because controller and views may go away during the wait.
std::function<bool()> EvidenceBaselineCapture::consentReadiness(
    const EvidenceBaseline &request) const
{
    QPointer<CookieConsentController> consent(m_context.cookieConsent());
    QList<QPointer<QQuickWebEngineView>> views;
    for (const BaselineSide &side : request.sides)
        views << side.view;
    return [consent, views] {
        // With the controller gone no click can follow, so waiting longer would only run into the
        // deadline.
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

// Writes the encoded image through the recorder, with page facts taken from the baseline and not
// from the live views, which may have changed since. False without a recorder or when saving
// fails.
bool EvidenceBaselineCapture::persistImage(const EncodedScreenshot &image,
                                           const EvidenceBaseline &baseline)
{
    // The side gives the evidence file its "-Left" or "-Right" suffix.
    m_session.vevovovir()->_currentSide = baseline.currentSide;
    AcquisitionEvidence *evidence = m_context.acquisitionEvidence();
    return evidence
           && evidence->SaveEncodedScreenshot(
               image, baseline.urlFor(LeftSide), baseline.urlFor(RightSide),
               baseline.userAgentFor(LeftSide), baseline.userAgentFor(RightSide),
               baseline.titleFor(LeftSide), baseline.titleFor(RightSide), baseline.evidenceType,
               0, false);
}

// The single end of a preparation. A stale result is only cleaned up and logged, a baseline is
// stored, and a missing baseline resets the capture and stops the crawl.
void EvidenceBaselineCapture::complete(const QString &evidenceId, qint64 generation,
                                       const QSharedPointer<const EvidenceBaseline> &baseline,
                                       const QString &reason,
                                       const std::function<void(bool)> &done,
                                       bool resetUiOnFailure)
{
    AcquisitionEvidence *evidence = m_context.acquisitionEvidence();
    // A stale result leaves m_preparation alone, as it may already belong to a newer capture, and
    // done is not called on this path.
    if (!m_context.isCaptureCurrent(evidenceId, generation)) {
        if (evidence)
            evidence->RemoveEvidenceBaseline(evidenceId);
        const QString why = !reason.isEmpty()          ? reason
                            : m_context.sessionEnding() ? QStringLiteral("session_ending")
                                                        : QStringLiteral("evidence_replaced");
        qInfo() << "Evidence baseline" << evidenceId << "dropped" << why;
        return;
    }
    // Cleared before done runs, because done may start another preparation or call something that
    // refuses while one is running.
    m_preparation = nullptr;
    if (baseline) {
        // Stored before done(true), since the autoscroll callers fetch the baseline back through
        // currentEvidenceBaseline().
        evidence->StoreEvidenceBaseline(baseline);
        logSocialCollection(*baseline);
        qInfo() << "Evidence baseline" << evidenceId << "ready";
        done(true);
        return;
    }
    m_autoscrollBaselineReady = false;
    if (evidence)
        evidence->RemoveEvidenceBaseline(evidenceId);
    qWarning() << "Evidence baseline" << evidenceId << "failed" << reason;
    if (resetUiOnFailure)
        m_context.cancelCapture();
    // Nothing else moves a crawl on from a page it could not capture.
    m_context.stopCrawl();
    // Called last, so the caller finds the baseline removed and the crawl stopped.
    done(false);
}

void EvidenceBaselineCapture::logSocialCollection(const EvidenceBaseline &baseline)
{
    const QString acquisitionId = m_session.session()->acquisitionId();
    for (const SocialPostCapture::Evaluation &record : baseline.socialRecords) {
        const QJsonObject &capture = record.snapshot;
        const QJsonObject &summary = record.metadata;
        const QString status = summary.value(QLatin1String("status")).toString();
        qInfo() << "Social collection result" << "acquisition" << acquisitionId
                << "evidence" << baseline.evidenceId << "route" << "visible_document" << "side"
                << summary.value(QLatin1String("side")).toString() << "status" << status
                << "captureStatus" << capture.value(QLatin1String("captureStatus")).toString()
                << "ruleVersion" << summary.value(QLatin1String("ruleVersion")).toString()
                << "sourceCount" << capture.value(QLatin1String("scripts")).toArray().size()
                << "diagnostics"
                << diagnosticCodes(summary.value(QLatin1String("diagnostics")).toArray())
                << "captureDiagnostics"
                << diagnosticCodes(capture.value(QLatin1String("captureDiagnostics")).toArray());
        // A status of "matched" passes; one outside the complete list puts this evidence id into
        // the warning.
        if (!socialCollectionComplete(status))
            m_context.noteIncompleteSocialEvidence(baseline.evidenceId);
    }
}

void EvidenceBaselineCapture::watchCrawlerCancel(EvidenceBaselinePreparation *preparation)
{
    Crawler *crawler = m_context.crawler();
    // The preparation is the context object of the connection, so the connection ends with it and
    // the lambda cannot reach a deleted one.
    QObject::connect(crawler, &Crawler::isCanceledChanged, preparation, [crawler, preparation] {
        if (crawler->isCanceled())
            preparation->cancel(QStringLiteral("crawler_cancelled"));
    });
    // The signal tells only of later changes; a crawl cancelled before the connection was made has
    // to be caught here.
    if (crawler->isCanceled())
        preparation->cancel(QStringLiteral("crawler_cancelled"));
}

// Takes the baseline again only when none is current, so a run prepared from QML goes straight to
// the scrape with the image it already has.
void EvidenceBaselineCapture::prepareAutoscrollBaseline(QQuickItem *item,
                                                        std::function<void(bool)> done)
{
    // Falls back to the content of the whole window; without a window the item stays null and is
    // passed on as such.
    if (!item) {
        if (auto *window = qobject_cast<QQuickWindow *>(m_context.captureWindow()))
            item = window->contentItem();
    }
    const QSharedPointer<const EvidenceBaseline> stored = m_context.currentEvidenceBaseline();
    if (stored && m_context.isBaselineCurrent(*stored)) {
        scrapeForAutoscroll(stored, std::move(done));
        return;
    }
    const QPointer<QObject> alive(&m_lifetime);
    auto baselineReady = [this, alive, done](bool ok) {
        if (!alive)
            return;
        if (ok)
            scrapeForAutoscroll(m_context.currentEvidenceBaseline(), done);
        else
            done(false);
    };
    Vevovovir *engine = m_session.vevovovir();
    BaselineCaptureRequest request;
    request.item = item;
    request.left = engine->getWebViewLeft();
    request.right = engine->getWebViewRight();
    prepare(request, baselineReady);
}

// Checks the pages before and after the scrape, because the scrape is asynchronous and the page
// may navigate meanwhile. Evidence from a changed page is given up.
void EvidenceBaselineCapture::scrapeForAutoscroll(
    const QSharedPointer<const EvidenceBaseline> &baseline, std::function<void(bool)> done)
{
    if (!isStillValid(baseline)) {
        // isStillValid() also fails for a null baseline, in which case the id comes from the
        // session.
        abandonAutoscroll(baseline ? baseline->evidenceId : m_session.session()->evidenceId());
        done(false);
        return;
    }
    // A path prefix without extension: directory /ev and id X1 give /ev/X1.
    const QString outputBase =
        m_session.storage()->EvidenceDirectory() + QLatin1Char('/') + baseline->evidenceId;
    const QPointer<QObject> alive(&m_lifetime);
    Vevovovir *engine = m_session.vevovovir();
    m_context.scrapper()->initScrapAsync(
        outputBase, engine->getWebView(), [this, alive, baseline, done](bool scraped) {
            if (!alive || !m_context.isBaselineCurrent(*baseline))
                return;
            // The run can be cancelled during the scrape, so a successful scrape alone does not
            // let it start.
            bool result = scraped && !m_session.vevovovir()->pageShotCancelled();
            if (result && !isStillValid(baseline)) {
                abandonAutoscroll(baseline->evidenceId);
                result = false;
            }
            done(result);
        });
}
