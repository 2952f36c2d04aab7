// Page shots: the engine's scrolled page shot and the printed A4 PDF of each view.
#include "controller/quillon.h"
#include "controller/capture/evidencebaselinecapture.h"
#include "controller/profiles/webprofiles.h"
#include "controller/capture/capturereadiness.h"
#include "controller/capture/webviewvariant.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "osint/scrapper.h"
#include "session/storage.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPageSize>
#include <QQuickItem>
#include <QScopeGuard>

namespace {

// Takes a shot of one or two views, through the engine's scrolled capture or as one printed PDF
// per view, and settles the evidence baseline behind it. A request passes the baseline capture,
// then the readiness wait, then the run for its type, the first two answering through callbacks.
// Views can vanish and captures can be replaced while these steps wait, so views travel as guarded
// pointers and isBaselineCurrent is asked before shared state is released. The capture engine's
// _currentSide is that shared state's key part: it must be right before a side is taken.
constexpr int PrintedPageshot = 1;
constexpr int EnginePageshot = 2;
// Used for automated requests only; other requests pass 0 as their settling time.
constexpr int AutomatedSettlingMs = 3000;

// Prints the view as an A4 portrait PDF; false when the printing failed or the
// view went or lost its renderer first.
bool printViewToPdf(QQuickWebEngineView *view, const QString &file)
{
    // Stays false unless the finished signal reports success, so a wait ended by a destroyed view
    // or a terminated renderer reads as a failed print.
    bool printed = false;
    QEventLoop loop;
    // The loop is the connection's context object, so the lambda's references to these locals are
    // dropped when the loop is destroyed on return.
    QObject::connect(view, &QQuickWebEngineView::pdfPrintingFinished, &loop,
                     [&printed, &loop](const QString &, bool success) {
                         printed = success;
                         loop.quit();
                     });
    // Without these two exits a view lost in mid-print might never report the end of the printing,
    // and loop.exec() would not return.
    QObject::connect(view, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(view, &QQuickWebEngineView::renderProcessTerminated, &loop,
                     &QEventLoop::quit);
    // Qt 6.4's view casts its page-size enumerator straight to QPageSize, whose
    // order differs (its A4 gives US Letter): QPageSize's own value is A4 on
    // both sides, and stays so where the view's enumerators follow QPageSize.
    view->printToPdf(file, static_cast<QQuickWebEngineView::PrintedPageSizeId>(QPageSize::A4),
                     QQuickWebEngineView::Portrait);
    // Other events are handled during this wait, so the view and the capture may both have changed
    // on return; printPageshotView asks for the baseline again right after it.
    loop.exec();
    return printed;
}

} // namespace

void Quillon::pageshot(QVariant webLeft, QVariant webRight, QVariant window, int type,
                       bool automated)
{
    // Tested before resetCaptureContext, so a refused request, or a type other than 1 or 2, leaves
    // the engine's context as it was.
    if (webCaptureRefused() || (type != PrintedPageshot && type != EnginePageshot))
        return;
    // Guarded pointers, because the callback below may run after a view or the window has been
    // destroyed; they then read as null.
    const QPointer<QQuickWebEngineView> left = webViewOf(webLeft);
    const QPointer<QQuickWebEngineView> right = webViewOf(webRight);
    const QPointer<QQuickItem> item = qobject_cast<QQuickItem *>(window.value<QObject *>());
    m_captureParts.captureEngine()->resetCaptureContext();
    m_captureParts.captureEngine()->setWebViews(webLeft, webRight);
    // An engine shot with a right view begins as Left, which runEnginePageshot later reads as "two
    // views". A printed shot begins as NoSide even with two views, since printPageshotView sets
    // the side for each one.
    beginWebCapture(type == EnginePageshot && right ? Enums::SideTypes::Left
                                                    : Enums::SideTypes::NoSide,
                    Enums::EvidenceType::Pageshot, tr("Taking\nPageshot"), true);
    BaselineCaptureRequest request;
    request.item = item;
    request.left = left;
    request.right = right;
    request.settlingMs = automated ? AutomatedSettlingMs : 0;
    m_baselineCapture->prepare(request, [this, left, right, item, type](bool ready) {
        if (ready)
            preparePageshotReadiness(left, right, item, type);
    });
}

// Keeps the baseline by shared pointer across the readiness wait, so that the callback can still
// compare it with the one in force when another capture has taken over.
void Quillon::preparePageshotReadiness(QPointer<QQuickWebEngineView> left,
                                       QPointer<QQuickWebEngineView> right,
                                       QPointer<QQuickItem> window, int type)
{
    const QSharedPointer<const EvidenceBaseline> baseline = currentEvidenceBaseline();
    if (!baseline)
        return;
    m_readiness->whenReady(
        variantOf(left), variantOf(right),
        [this, baseline, left, right, window, type](bool ok) {
            // The order of the tests matters: a baseline that is no longer current means the state
            // may belong to another capture, so nothing is discarded or released here.
            if (!isBaselineCurrent(*baseline))
                return;
            if (ok && isBaselineStillValid(baseline)) {
                runPageshot(left, right, window, type);
                return;
            }
            // Reached only while this capture is still the current one but its pages were not
            // ready or its baseline no longer holds; its evidence goes before the state is
            // released.
            discardAbandonedCapture(baseline->evidenceId);
            releaseCapture();
        },
        0, 0);
}

void Quillon::runPageshot(QPointer<QQuickWebEngineView> left, QPointer<QQuickWebEngineView> right,
                          QPointer<QQuickItem>, int type)
{
    // This local shared pointer keeps the baseline alive while the called methods hold it by
    // reference through their waits.
    const QSharedPointer<const EvidenceBaseline> baseline = currentEvidenceBaseline();
    if (!baseline || !isBaselineCurrent(*baseline))
        return;
    // The cookie file of a video download holds every session cookie: it goes
    // whichever way the page shot ends, current or not.
    const auto removeCookies = qScopeGuard([this] { removeVideoCookieFile(); });
    if (type == EnginePageshot)
        runEnginePageshot(*baseline);
    else
        runPrintedPageshot(left, right, *baseline);
}

void Quillon::runEnginePageshot(const EvidenceBaseline &baseline)
{
    // Read before the first shot, because the side moves on to Right below and could then no
    // longer tell two views from one.
    const bool twoViews = m_captureParts.captureEngine()->_currentSide == Enums::SideTypes::Left;
    takeEnginePageshotSide();
    // The second shot needs a first one that left the capture current, the side at Left and
    // nothing cancelled. A single view, begun as NoSide, skips this block.
    if (isBaselineCurrent(baseline)
        && m_captureParts.captureEngine()->_currentSide == Enums::SideTypes::Left
        && !m_captureParts.captureEngine()->pageShotCancelled()) {
        // takeEnginePageshotSide has no parameter: the side and the switched view set here are
        // what make its second call take the right view.
        m_captureParts.captureEngine()->_currentSide = Enums::SideTypes::Right;
        m_captureParts.captureEngine()->switchtWebView();
        takeEnginePageshotSide();
    }
    // A capture replaced during the shots gets no outcome recorded and no release, which would
    // otherwise hit its successor.
    if (!isBaselineCurrent(baseline))
        return;
    const bool cancelled = m_captureParts.captureEngine()->pageShotCancelled();
    recordCrashNoticeOutcome(baseline, !cancelled);
    m_services.acquisitionEvidence()->RemoveEvidenceBaseline(baseline.evidenceId);
    // The last image of a single view has ended the capture already, and a
    // failed save has cancelled it: the state is released only once.
    if (m_windowState.isBusy() && (twoViews || cancelled))
        releaseCapture();
}

void Quillon::takeEnginePageshotSide()
{
    // The checked form stops the shot as soon as its view navigates, reloads,
    // crashes or goes.
    m_captureParts.captureEngine()->pageshot_v2(
        m_services.storage().data(), m_webProfiles->cookieExporter(), m_captureParts.scrapper(),
        windowDevicePixelRatio(m_qml.window()), m_services.configuration()->dumpVideo, false,
        QString());
    // Done after each side, so that the cookie file does not stay on disk while the second side is
    // taken; the guard in runPageshot covers the remaining ways out.
    removeVideoCookieFile();
}

// Prints the views in order and stops at the first that does not succeed. The shot counts as a
// whole: one missing PDF makes it fail.
void Quillon::runPrintedPageshot(QPointer<QQuickWebEngineView> left,
                                 QPointer<QQuickWebEngineView> right,
                                 const EvidenceBaseline &baseline)
{
    // The left view is listed even when null, and printPageshotView then answers Failed. A right
    // view that is null or the same as the left adds no second entry.
    QList<QPointer<QQuickWebEngineView>> views{left};
    if (right && right != left)
        views.append(right);
    int printed = 0;
    for (int i = 0; i < views.size(); ++i) {
        const PrintOutcome outcome = printPageshotView(views.at(i), i, int(views.size()), baseline);
        // A superseded capture leaves by its own way: its evidence is dropped by id, but
        // releaseCapture is not called because the state is no longer its own.
        if (outcome == PrintOutcome::Superseded) {
            discardSupersededCapture(baseline.evidenceId);
            return;
        }
        // With two views, a failure of the first leaves printed at 0 and skips the second, and a
        // failure of the second leaves it at 1. Both differ from views.size().
        if (outcome == PrintOutcome::Failed)
            break;
        ++printed;
    }
    // Printing moved the engine's side to Left or Right for a pair, so both views and NoSide are
    // put back before the evidence is finalized as one.
    m_captureParts.captureEngine()->setWebViews(
        variantOf(views.constFirst()), variantOf(views.size() == 2 ? views.at(1) : nullptr));
    m_captureParts.captureEngine()->_currentSide = Enums::SideTypes::NoSide;
    if (printed == views.size()) {
        if (finalizeCurrentEvidence())
            storeEvidenceComment();
    } else {
        recordCrashNoticeOutcome(baseline, false);
    }
    // Asked again after the finalizing, so that the release below cannot fall on a capture begun
    // meanwhile.
    if (!isBaselineCurrent(baseline))
        return;
    // A partial print discards the evidence under this id even if the first view was printed; a
    // full one removes only the baseline.
    if (printed < views.size())
        discardAbandonedCapture(baseline.evidenceId);
    else
        m_services.acquisitionEvidence()->RemoveEvidenceBaseline(baseline.evidenceId);
    releaseCapture();
}

// Saves the page sources, prepares the scrapper and prints, in that order. After a step the
// baseline is tested before the view, so a lost capture answers Superseded even when its view is
// gone too, and a lost view alone answers Failed.
Quillon::PrintOutcome Quillon::printPageshotView(QPointer<QQuickWebEngineView> view, int position,
                                                 int count, const EvidenceBaseline &baseline)
{
    if (!isBaselineCurrent(baseline))
        return PrintOutcome::Superseded;
    if (!view)
        return PrintOutcome::Failed;
    // EvidencePath receives this side below. A count of 1 gives NoSide; a count of 2 gives Left at
    // position 0 and Right at position 1.
    m_captureParts.captureEngine()->_currentSide = count == 1      ? Enums::SideTypes::NoSide
                                                   : position == 0 ? Enums::SideTypes::Left
                                                                   : Enums::SideTypes::Right;
    const auto current = [this, &baseline] { return isBaselineCurrent(baseline); };
    // The predicate lets the source step notice that the capture or the view has gone. On failure
    // the baseline alone decides between Superseded and Failed.
    if (!takePageSources(view, variantOf(view), QVariant(), [&view, &current] {
            return current() && view;
        }))
        return current() ? PrintOutcome::Failed : PrintOutcome::Superseded;
    if (!view || m_captureParts.captureEngine()->pageShotCancelled())
        return PrintOutcome::Failed;
    m_captureParts.scrapper()->initScrap(
        m_services.storage()->EvidenceDirectory() + QLatin1Char('/') + baseline.evidenceId, view);
    if (!isBaselineCurrent(baseline))
        return PrintOutcome::Superseded;
    if (!view)
        return PrintOutcome::Failed;
    const QString file =
        m_services.storage()->EvidencePath(0, Enums::EvidenceType::Pageshot, QString(),
                                           m_captureParts.captureEngine()->_currentSide, false)
        + QStringLiteral(".pdf");
    const bool printed = printViewToPdf(view, file);
    // Comes before the print's own result: a PDF completed for a replaced capture is Superseded,
    // not Printed.
    if (!isBaselineCurrent(baseline))
        return PrintOutcome::Superseded;
    return printed ? PrintOutcome::Printed : PrintOutcome::Failed;
}

// May be called repeatedly for one shot: a missing file passes in silence, and a failed removal is
// logged without stopping the capture.
void Quillon::removeVideoCookieFile()
{
    const QString file =
        QDir(m_services.storage()->VideoDirectory()).filePath(QStringLiteral("cks.txt"));
    if (QFile::exists(file) && !QFile::remove(file))
        qCritical().noquote() << "Quillon could not remove the video cookie file" << file;
}
