/*
 * Reduces the autoscroll path's diagnostic calls to bounded log lines. Each call passes the stage
 * check, then the rate limit, and only then is a record built from those entries whose key, type
 * and value are accepted; the others are left out without notice. The two scan stages that carry
 * measurements have their own keys and value rules, while the remaining stages share the general
 * keys. The rate limit's window and count live on from call to call, so the admission step has to
 * run once for each call that counts.
 */
#include "capture/trace/autoscrolltrace.h"

#include <QHash>
#include <QJsonDocument>
#include <QMetaType>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// The words the trace accepts, built once on first use and looked up by hash.
struct Vocabulary
{
    QSet<QString> stages;
    // For stages other than scan-summary and scan-candidate; the values may be booleans or
    // numbers.
    QSet<QString> generalKeys;
    // Values are cut to the range from 0 to a cap and rounded down.
    QSet<QString> countKeys;
    QSet<QString> geometryKeys;
    // Has to be a subset of geometryKeys, as it is consulted only for a key already found there.
    QSet<QString> signedGeometryKeys;
    QSet<QString> flagKeys;
    // For each text key, the exact words that it may hold.
    QHash<QString, QSet<QString>> textValues;
};

QSet<QString> setOf(const QStringList &words)
{
    return QSet<QString>(words.cbegin(), words.cend());
}

// A stage that is not listed makes take ignore the call, so a new stage in a caller needs its
// entry here as well.
QSet<QString> stageNames()
{
    return setOf({
        // The acquisition window, its capture menu, the context menu and the scan script.
        "menu-click", "menu-opened", "menu-closed", "context-entry", "frame-requested",
        "guard-rejected", "comment-skipped", "comment-unavailable", "comment-opened",
        "comment-accepted", "comment-cancelled", "scroll-entry", "scroll-prepared",
        "scan-started", "scan-raw", "scan-filtered", "scan-tab-rejected", "scan-summary",
        "scan-candidate", "no-elements-opened", "no-elements-closed", "options-opened",
        "options-accepted", "options-closed", "options-tab-rejected", "picker-shown",
        "picker-selection", "picker-reselection", "picker-missing-tab", "picker-prepared",
        "capture-dispatch", "in-action-changed", "busy-changed", "screenshot-changed",
        "modal-count-changed", "progress-opened", "progress-close-requested", "progress-closed",
        // The readiness run and the preparation slots.
        "preparation-requested", "preparation-not-callable", "preparation-entry",
        "preparation-ending", "preparation-zoom-pending", "preparation-consent-pending",
        "preparation-missing-view", "preparation-consent-wait", "preparation-consent-result",
        "preparation-consent-ending", "preparation-consent-cancelled", "preparation-ready",
        "preparation-zoom-wait", "preparation-zoom-result", "preparation-zoom-ending",
        "preparation-callback", "native-start", "native-start-ready",
        // The finishing step of an autoscroll evidence.
        "native-finalize", "native-finalize-source-failed", "native-finalize-evidence-failed",
        "native-finalize-success", "native-finalize-cleanup", "native-just-scroll-cleanup"});
}

Vocabulary buildVocabulary()
{
    Vocabulary words;
    words.stages = stageNames();
    // rawCount and index are also count keys. Which rule applies to them depends on the stage, not
    // on the key.
    words.generalKeys = setOf(
        {"entry", "inAction", "qmlBusy", "modalCount", "ready", "tabMatch", "justScroll",
         "rawCount", "filterCount", "rawDefined", "rawArray", "filterDefined", "filterArray",
         "hasLeft", "hasRight", "unchanged", "cancelled", "success", "callable", "callbackError",
         "zoom", "index", "pickerCount", "preparation", "isDiv"});
    words.countKeys = setOf(
        {"elementCount", "visitedCount", "supportedCount", "rawCount", "inputCount",
         "acceptedCount", "sampleCount", "samplesDropped", "index", "ancestorDepth", "frameDepth",
         "rejectNoViewport", "rejectNoClientHeight", "rejectNoOverflow",
         "rejectUnsupportedOverflow", "rejectUnsupportedTag", "rejectFrameAccess",
         "rejectException", "rejectDisconnected", "rejectHidden", "rejectAriaHidden",
         "rejectDisplay", "rejectVisibility", "rejectOpacity", "rejectClipped",
         "rejectOffscreen", "rejectOccluded", "rejectFrameClipped", "rejectChangedNoOverflow",
         "rejectChangedOverflow", "rejectModalContextChanged"});
    words.geometryKeys = setOf(
        {"rootScrollHeight", "rootClientHeight", "rootScrollTop", "viewportWidth",
         "viewportHeight", "innerViewportWidth", "innerViewportHeight", "scrollHeight",
         "clientHeight", "scrollTop", "x", "y", "width", "height"});
    // Scroll offsets and positions may be negative; for the other geometry keys a negative value
    // becomes 0.
    words.signedGeometryKeys = setOf({"rootScrollTop", "scrollTop", "x", "y"});
    words.flagKeys = setOf({"transportValid", "diagnosticsValid", "empty", "facebookModal"});
    words.textValues.insert(QStringLiteral("phase"), setOf({"raw", "filter"}));
    words.textValues.insert(QStringLiteral("tag"), setOf({"DIV", "UL", "SECTION", "IFRAME",
                                                          "OTHER"}));
    words.textValues.insert(
        QStringLiteral("reason"),
        setOf({"accepted", "no-viewport", "no-client-height", "no-overflow",
               "unsupported-overflow", "unsupported-tag", "frame-access", "exception",
               "disconnected", "hidden", "aria-hidden", "display", "visibility", "opacity",
               "clipped", "offscreen", "occluded", "frame-clipped", "changed-no-overflow",
               "changed-overflow", "modal-context-changed"}));
    return words;
}

const Vocabulary &vocabulary()
{
    static const Vocabulary words = buildVocabulary();
    return words;
}

// Other stages of the scan, such as scan-started or scan-raw, are not included and use the general
// keys.
bool isScanStage(const QString &stage)
{
    return stage == QLatin1String("scan-summary") || stage == QLatin1String("scan-candidate");
}

// The finite value of a number of the listed kinds; nothing for anything else.
std::optional<double> finiteNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        // JSON has no form for NaN or infinity, so such a value is refused like a wrong type.
        const double number = value.toDouble();
        if (std::isfinite(number))
            return number;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Whole numbers are written as such, not in exponent form.
QJsonValue jsonNumber(double number)
{
    // Below this limit a whole double converts to qint64 without loss. 1500000.0 is written as
    // 1500000, while 0.5 stays a double.
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    if (std::abs(number) < exactLimit && number == std::trunc(number))
        return QJsonValue(qint64(number));
    return QJsonValue(number);
}

bool isBool(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool;
}

// The key's group decides the rule: flags must be booleans, text values must be listed words, and
// counts and geometry must be finite numbers. An empty result means that the entry is left out,
// not that it is written as null.
std::optional<QJsonValue> scanValue(const QString &key, const QVariant &value)
{
    const Vocabulary &words = vocabulary();
    if (words.flagKeys.contains(key))
        return isBool(value) ? std::optional<QJsonValue>(value.toBool()) : std::nullopt;
    if (words.textValues.contains(key)) {
        if (value.typeId() != QMetaType::QString || !words.textValues[key].contains(value.toString()))
            return std::nullopt;
        return QJsonValue(value.toString());
    }
    const std::optional<double> number = finiteNumber(value);
    if (!number)
        return std::nullopt;
    if (words.countKeys.contains(key)) {
        // The clamp comes before the cast, so a huge number cannot overflow the integer. A count
        // of -3 gives 0, 7.9 gives 7, and 2000000 gives 1000000, or 8 for sampleCount.
        const double cap = key == QLatin1String("sampleCount") ? 8 : 1000000;
        return QJsonValue(qint64(std::floor(std::clamp(*number, 0.0, cap))));
    }
    if (words.geometryKeys.contains(key)) {
        // A y of -120.5 is kept, whereas a height of -4 becomes 0.
        const double low = words.signedGeometryKeys.contains(key) ? -10000000.0 : 0.0;
        return jsonNumber(std::clamp(*number, low, 10000000.0));
    }
    return std::nullopt;
}

std::optional<QJsonValue> generalValue(const QString &key, const QVariant &value)
{
    if (!vocabulary().generalKeys.contains(key))
        return std::nullopt;
    // The type is not tied to the key: any general key may carry a boolean or a number.
    if (isBool(value))
        return QJsonValue(value.toBool());
    const std::optional<double> number = finiteNumber(value);
    // A number out of range is left out here, not clamped as in scanValue: 3e12 gives no entry at
    // all.
    if (number && std::abs(*number) <= 1e12)
        return jsonNumber(*number);
    return std::nullopt;
}

// The clock's starting point is arbitrary, so only the difference between two readings has a
// meaning.
qint64 steadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

// An empty function is replaced at once, since calling it in admit would throw.
AutoscrollTrace::AutoscrollTrace(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(steadyMilliseconds))
{
}

std::optional<QString> AutoscrollTrace::take(const QString &stage, qint64 attempt,
                                             const QVariantMap &state, const Flags &flags,
                                             bool writing)
{
    if (attempt < 0 || !isStage(stage))
        return std::nullopt;
    // This runs even when no line is wanted. If writing is false at the call that reaches the
    // limit, the window's one notice is used up without being returned.
    const Admission admission = admit();
    if (!writing || admission == Admission::Silent)
        return std::nullopt;
    if (admission == Admission::RateLimited)
        return rateLimitLine();
    return line(stage, attempt, record(stage, state, flags));
}

bool AutoscrollTrace::isStage(const QString &stage)
{
    return vocabulary().stages.contains(stage);
}

QJsonObject AutoscrollTrace::record(const QString &stage, const QVariantMap &state,
                                    const Flags &flags)
{
    const bool scan = isScanStage(stage);
    QJsonObject entries;
    for (auto entry = state.cbegin(); entry != state.cend(); ++entry) {
        // The stage alone selects the rule set, so the same key can be accepted in one stage and
        // left out in another.
        const std::optional<QJsonValue> value =
            scan ? scanValue(entry.key(), entry.value()) : generalValue(entry.key(), entry.value());
        if (value)
            entries.insert(entry.key(), *value);
    }
    // The fixed keys are inserted after the entries of the state, so an entry of the same name
    // could not override them.
    entries.insert(QStringLiteral("diagnosticsVersion"), 1);
    entries.insert(QStringLiteral("busy"), flags.busy);
    entries.insert(QStringLiteral("screenshot"), flags.screenshot);
    entries.insert(QStringLiteral("canNavigate"), flags.canNavigate);
    entries.insert(QStringLiteral("ending"), flags.ending);
    entries.insert(QStringLiteral("zoomPreparationPending"), flags.zoomPreparationPending);
    entries.insert(QStringLiteral("consentWaiting"), flags.consentWaiting);
    return entries;
}

QString AutoscrollTrace::line(const QString &stage, qint64 attempt, const QJsonObject &record)
{
    // The match includes the hyphen and looks only at the start: preparation-entry gets the first
    // prefix, while picker-prepared keeps the second.
    const QString prefix = stage.startsWith(QLatin1String("preparation-"))
                               ? QStringLiteral("CapturePreparation")
                               : QStringLiteral("ElementAutoscroll");
    // All four texts go into one arg call. Chained calls would take a %1 inside the JSON for a
    // placeholder.
    return QStringLiteral("%1 stage %2 attempt %3 %4")
        .arg(prefix, stage, QString::number(attempt),
             QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

// The stage in this text is not part of the vocabulary, so take cannot produce a normal record
// under the same name.
QString AutoscrollTrace::rateLimitLine()
{
    return QStringLiteral("ElementAutoscroll stage diagnostics-rate-limit diagnosticsVersion 1 "
                          "limit %1 windowMs %2")
        .arg(RecordLimit)
        .arg(WindowMs);
}

// The window opens with the first counted call that finds none running; it is not tied to the
// clock's full minutes.
AutoscrollTrace::Admission AutoscrollTrace::admit()
{
    const qint64 now = m_clock();
    // A window opened at 1000 covers calls up to 60999; a call at 61000 opens the next one with a
    // count of zero.
    if (!m_windowStart || now - *m_windowStart >= WindowMs) {
        m_windowStart = now;
        m_count = 0;
    }
    if (m_count < RecordLimit) {
        ++m_count;
        return Admission::Record;
    }
    // The count stops at one above the limit, which marks the notice as given. Calls 1 to 512 of a
    // window are recorded, call 513 gives the notice, and later ones stay silent until the next
    // window.
    if (m_count == RecordLimit) {
        m_count = RecordLimit + 1;
        return Admission::RateLimited;
    }
    return Admission::Silent;
}
