// After an empty TikTok search: three read-only snapshots of the page, only
// logged, that tell whether a banner showed up later and could have been
// recognised. They never click, never change an outcome, never hold a capture.
#include "capture/cookieconsent/cookieconsentcontroller.h"

#include "process/startup/startuplog.h"

#include "enginebridge/webviewadapter.h"

#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>

namespace {

// Leads each line logged here, so a reader of the startup log can tell these samples from the
// consent handling itself.
const char DiagnosticPrefix[] = "CookieConsentLateDiagnostic diagnostic-only; no action";
// Delays in milliseconds, counted from startLateDiagnostic and not from the start of the attempt.
// Each value also serves as the key of its sample in pendingSamples and completedSamples, so the
// values must differ, and their number must equal LateSampleCount, or recordLateSample would end
// the diagnostic too early or not at all.
constexpr std::array<int, 3> SampleOffsetsMs = {0, 5000, 15000};
// Matches MAX_QUEUED in the snapshot script. An element is visited only after it was queued, and
// label nodes stop at 2000, so a count made by the script cannot be higher.
constexpr double MaximumCount = 6000;

// The names must equal the fields of the script's result object. lateSampleObject copies only the
// keys in this list and the next, so a field added to the script stays out of the log until it is
// listed here too.
const QStringList FlagKeys = {
    QStringLiteral("available"),    QStringLiteral("truncated"),
    QStringLiteral("depthLimited"), QStringLiteral("shadowDepthLimited"),
    QStringLiteral("textLimited"),  QStringLiteral("snapshotError"),
};

const QStringList CountKeys = {
    QStringLiteral("bannerHostCount"),           QStringLiteral("bannerHostVisibleCount"),
    QStringLiteral("bannerOpenShadowRootCount"), QStringLiteral("openShadowRootCount"),
    QStringLiteral("openShadowHostVisibleCount"), QStringLiteral("innerBannerCount"),
    QStringLiteral("innerVisibleCount"),         QStringLiteral("candidateCount"),
    QStringLiteral("recognizedBannerCount"),     QStringLiteral("recognizedVisibleBannerCount"),
    QStringLiteral("allowLabelCount"),           QStringLiteral("declineLabelCount"),
    QStringLiteral("allowVisibleCount"),         QStringLiteral("declineVisibleCount"),
    QStringLiteral("iframeCount"),               QStringLiteral("nodesVisited"),
    QStringLiteral("labelNodesVisited"),
};

// A count the page script reported, when it is one: integral and in range.
bool isAcceptedCount(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double number = value.toDouble();
        // NaN fails the first comparison, infinity the second and 2.5 the third, while 12.0
        // passes.
        return number >= 0 && number <= MaximumCount && number == std::floor(number);
    }
    default:
        return false;
    }
}

} // namespace

// Called with an attempt whose search ran out. It copies what the samples need into a
// LateDiagnostic, files that under the view and starts one timer per offset; the rest happens in
// the timer callbacks.
void CookieConsentController::startLateDiagnostic(const AttemptPointer &attempt)
{
    QQuickWebEngineView *view = attempt->view;
    // The attempt may outlive the document it searched. A different generation means that the view
    // has moved on, and samples would then describe another page.
    if (m_shutDown || !view || !m_attachedViews.contains(view)
        || generationOf(view) != attempt->viewGeneration)
        return;
    // A view has at most one diagnostic. Ending the earlier one first also gives its place back
    // before the capacity is checked.
    endLateDiagnostic(view, QStringLiteral("superseded"));
    const QString version = m_package ? m_package->version : QString();
    if (m_lateDiagnostics.size() >= MaximumLateDiagnostics) {
        const qint64 elapsed = attempt->elapsed.elapsed();
        qCInfo(lcStartup) << DiagnosticPrefix << attempt->host
                          << "unavailable: native diagnostic capacity limit"
                          << "elapsedSinceAttemptMs" << elapsed << "elapsedSinceSearchDeadlineMs"
                          << elapsed - attempt->searchDeadlineMs << "packageVersion" << version;
        return;
    }
    const auto diagnostic = DiagnosticPointer::create();
    diagnostic->view = view;
    // Copies, so that later log lines need neither the attempt nor the view; endLateDiagnostic
    // also runs while the view is being destroyed.
    diagnostic->host = attempt->host;
    diagnostic->packageVersion = version;
    diagnostic->url = attempt->url;
    // Carries on the attempt's clock, so the elapsed times in the samples count from the start of
    // the attempt and can be compared with searchDeadlineMs.
    diagnostic->elapsed = attempt->elapsed;
    diagnostic->viewGeneration = attempt->viewGeneration;
    diagnostic->searchDeadlineMs = attempt->searchDeadlineMs;
    m_lateDiagnostics.insert(view, diagnostic);
    qCInfo(lcStartup) << DiagnosticPrefix << attempt->host
                      << "scheduled at timeout, +5000ms, +15000ms; samples are not continuous; "
                         "closed shadow roots and iframe documents excluded"
                      << "packageVersion" << version;
    // Offset 0 goes through a timer as well, so even the first sample is taken from the event
    // loop, after this method has returned.
    for (const int offset : SampleOffsetsMs)
        scheduleLateSample(diagnostic, offset);
}

// Makes a single-shot timer without starting it. The controller is its parent, and the diagnostic
// lists it so that endLateDiagnostic can stop sample timers and watchdogs alike.
QTimer *CookieConsentController::addDiagnosticTimer(const DiagnosticPointer &diagnostic,
                                                    int intervalMs)
{
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    // Qt's default coarse timers may be off by about 5 percent, which would be 750 ms for the
    // sample at 15000 ms.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(intervalMs);
    diagnostic->timers.append(timer);
    return timer;
}

void CookieConsentController::scheduleLateSample(const DiagnosticPointer &diagnostic, int offsetMs)
{
    QTimer *timer = addDiagnosticTimer(diagnostic, offsetMs);
    // The callback holds only a weak reference, so a waiting timer does not keep a diagnostic
    // alive once it has left m_lateDiagnostics.
    connect(timer, &QTimer::timeout, this,
            [controller = QPointer<CookieConsentController>(this),
             weak = diagnostic.toWeakRef(), offsetMs] {
                const DiagnosticPointer strong = weak.toStrongRef();
                if (controller && strong)
                    controller->sampleLateDiagnostic(strong, offsetMs);
            });
    timer->start();
}

// Asked again whenever an answer comes back, because the view can navigate, vanish or be given a
// new diagnostic in between. It does not compare the URL; recordLateSample does that itself.
bool CookieConsentController::diagnosticStillCurrent(const DiagnosticPointer &diagnostic) const
{
    return !m_shutDown && !diagnostic->ended && diagnostic->view
           && generationOf(diagnostic->view) == diagnostic->viewGeneration;
}

// Takes one sample: marks the offset as pending, then lets the script's answer and a watchdog
// compete to record it.
void CookieConsentController::sampleLateDiagnostic(const DiagnosticPointer &diagnostic,
                                                   int offsetMs)
{
    if (m_shutDown || diagnostic->ended || !diagnostic->view)
        return;
    if (generationOf(diagnostic->view) != diagnostic->viewGeneration
        || diagnostic->view->url() != diagnostic->url) {
        // A changed document ends the whole diagnostic and not just this sample, since the later
        // offsets would look at the wrong page too.
        endLateDiagnostic(diagnostic->view, QStringLiteral("document-changed"));
        return;
    }
    const qint64 requestedMs = diagnostic->elapsed.elapsed();
    // Must come before the first path into recordLateSample, which drops an offset that is not
    // pending.
    diagnostic->pendingSamples.insert(offsetMs);
    const EngineFrame main = WebViewAdapter::forView(diagnostic->view)->mainFrame();
    // Without a main frame the sample is recorded at once with an empty map. It reads as SNAPSHOT
    // UNAVAILABLE and still counts as completed.
    if (!main.isValid()) {
        recordLateSample(diagnostic, offsetMs, requestedMs, {});
        return;
    }
    // A busy or hung page may not answer in time. Whichever comes first, answer or watchdog,
    // removes the pending offset, and the later one finds nothing to record.
    QTimer *watchdog = addDiagnosticTimer(diagnostic, LateSnapshotWatchdogMs);
    const QWeakPointer<LateDiagnostic> weak = diagnostic.toWeakRef();
    const QPointer<CookieConsentController> controller(this);
    connect(watchdog, &QTimer::timeout, this, [controller, weak, offsetMs, requestedMs] {
        const DiagnosticPointer strong = weak.toStrongRef();
        if (controller && strong)
            controller->recordLateSample(strong, offsetMs, requestedMs, {});
    });
    watchdog->start();
    main.runJavaScript(lateSnapshotScript(), ScriptWorld,
                       [controller, weak, offsetMs, requestedMs,
                        watchdog = QPointer<QTimer>(watchdog)](const QVariant &result) {
                           const DiagnosticPointer strong = weak.toStrongRef();
                           // The script cannot be called back once it is sent, so its answer may
                           // arrive after the diagnostic has ended.
                           if (!controller || !strong || !controller->diagnosticStillCurrent(strong))
                               return;
                           if (watchdog)
                               watchdog->stop();
                           // An answer that is not an object becomes an empty map here and is
                           // logged as unavailable.
                           controller->recordLateSample(strong, offsetMs, requestedMs,
                                                        result.toMap());
                       });
}

void CookieConsentController::recordLateSample(const DiagnosticPointer &diagnostic, int offsetMs,
                                               qint64 requestedMs, const QVariantMap &result)
{
    // The removal stands last on purpose: it uses up the pending entry, and it runs only when the
    // sample still belongs to the current document.
    if (!diagnosticStillCurrent(diagnostic) || diagnostic->view->url() != diagnostic->url
        || !diagnostic->pendingSamples.remove(offsetMs))
        return;
    diagnostic->completedSamples.insert(offsetMs);
    const QJsonObject sample = lateSampleObject(diagnostic, offsetMs, requestedMs, result);
    // noquote() keeps the JSON readable; otherwise its quotation marks would be escaped in the
    // log.
    qCInfo(lcStartup).noquote() << DiagnosticPrefix << diagnostic->host << lateVerdict(sample)
                                << QString::fromUtf8(
                                       QJsonDocument(sample).toJson(QJsonDocument::Compact));
    // Samples that ran into the watchdog count too, so the diagnostic ends after the last offset
    // even if the page never answered.
    if (diagnostic->completedSamples.size() == LateSampleCount)
        endLateDiagnostic(diagnostic->view, QStringLiteral("sampling-complete"));
}

// Builds the logged object from listed keys with checked types, so a page result cannot bring
// other text into the log. Times and limits are added on this side.
QJsonObject CookieConsentController::lateSampleObject(const DiagnosticPointer &diagnostic,
                                                      int offsetMs, qint64 requestedMs,
                                                      const QVariantMap &result)
{
    QJsonObject sample;
    for (const QString &key : FlagKeys) {
        const QVariant value = result.value(key);
        // A value of the wrong type is left out and not logged as false, which keeps "not
        // reported" apart from "reported as false".
        if (value.typeId() == QMetaType::Bool)
            sample.insert(key, value.toBool());
    }
    for (const QString &key : CountKeys) {
        const QVariant value = result.value(key);
        if (isAcceptedCount(value))
            sample.insert(key, qint64(value.toDouble()));
    }
    const QVariant available = result.value(QStringLiteral("available"));
    // Written a second time so that the key is present in any case: missing or not a bool becomes
    // false, and lateVerdict decides on it first.
    sample.insert(QStringLiteral("available"),
                  available.typeId() == QMetaType::Bool && available.toBool());
    const qint64 now = diagnostic->elapsed.elapsed();
    // This and the next five entries are fixed statements about how the sample was taken, not
    // findings from the page.
    sample.insert(QStringLiteral("diagnosticOnly"), true);
    sample.insert(QStringLiteral("continuousObservation"), false);
    sample.insert(QStringLiteral("closedShadowRootsExcluded"), true);
    sample.insert(QStringLiteral("iframeDocumentsExcluded"), true);
    sample.insert(QStringLiteral("knownStructuresAndExactEnglishLabelsOnly"), true);
    sample.insert(QStringLiteral("visibilityIsLayoutAndCssOnly"), true);
    sample.insert(QStringLiteral("plannedOffsetAfterTimeoutMs"), offsetMs);
    // The distance to elapsedSinceAttemptMs below is the time spent waiting for the page or the
    // watchdog.
    sample.insert(QStringLiteral("requestedElapsedSinceAttemptMs"), requestedMs);
    sample.insert(QStringLiteral("elapsedSinceAttemptMs"), now);
    // With a deadline of 20000 ms and a sample recorded at 25040 ms this gives 5040.
    sample.insert(QStringLiteral("elapsedSinceSearchDeadlineMs"),
                  now - diagnostic->searchDeadlineMs);
    sample.insert(QStringLiteral("searchDeadlineMs"), diagnostic->searchDeadlineMs);
    sample.insert(QStringLiteral("packageVersion"), diagnostic->packageVersion);
    return sample;
}

// Picks one verdict by going from the strongest finding to the weakest, so the order of the tests
// matters. With bannerHostCount 1, innerBannerCount 1 and the other counts 0, the answer is KNOWN
// BANNER STRUCTURE and not KNOWN BANNER HOST.
QString CookieConsentController::lateVerdict(const QJsonObject &sample)
{
    const auto count = [&sample](const char *key) {
        // A count that lateSampleObject left out reads as 0 here.
        return sample.value(QLatin1String(key)).toInteger();
    };
    if (!sample.value(QStringLiteral("available")).toBool())
        return QStringLiteral("SNAPSHOT UNAVAILABLE");
    if (count("recognizedVisibleBannerCount") >= 1)
        return QStringLiteral("VISIBLE BANNER FOUND AT SAMPLE");
    if (count("recognizedBannerCount") >= 1)
        return QStringLiteral("BANNER FOUND BUT NOT VISIBLE AT SAMPLE");
    if (count("innerVisibleCount") >= 1)
        return QStringLiteral("KNOWN VISIBLE BANNER STRUCTURE AT SAMPLE; exact label pair not found");
    if (count("innerBannerCount") >= 1)
        return QStringLiteral("KNOWN BANNER STRUCTURE AT SAMPLE; exact label pair not found");
    if (count("bannerHostCount") > 0)
        return QStringLiteral("KNOWN BANNER HOST AT SAMPLE; exact label pair not found");
    return QStringLiteral("NOT FOUND AT SAMPLE (does not mean never appeared)");
}

// Ends the view's diagnostic, if it has one, and logs the reason. Callers need not check first:
// without a diagnostic, or on a second call, nothing happens.
void CookieConsentController::endLateDiagnostic(QObject *view, const QString &reason)
{
    const DiagnosticPointer diagnostic = m_lateDiagnostics.take(view);
    if (!diagnostic)
        return;
    // Callbacks that already hold a strong reference, and script answers still under way, see this
    // flag and stop.
    diagnostic->ended = true;
    for (const QPointer<QTimer> &timer : std::as_const(diagnostic->timers)) {
        if (timer) {
            timer->stop();
            // Not deleted directly, because this can run inside the timeout of one of these very
            // timers, for example when a watchdog records the last sample.
            timer->deleteLater();
        }
    }
    diagnostic->timers.clear();
    qCInfo(lcStartup) << DiagnosticPrefix << diagnostic->host << "sampling ended" << reason
                      << "packageVersion" << diagnostic->packageVersion << "completedSamples"
                      << diagnostic->completedSamples.size() << "elapsedSinceAttemptMs"
                      << diagnostic->elapsed.elapsed();
}
