// The console protocol: the ready marker of the controller's user script and
// the click reports of the page script. Both carry a secret that only world
// 103 knows, so a page's own console lines are never taken for them.
#include "capture/cookieconsent/cookieconsentcontroller.h"

#include <QtWebEngineQuick/private/qquickwebengineview_p.h>

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString ReadyPrefix = QStringLiteral("ZKQ-CONSENT-READY:");
const QString ReportPrefix = QStringLiteral("ZKQ-CONSENT:");

bool isExactTextAttribute(const QString &attribute)
{
    return attribute == QLatin1String("innerText") || attribute == QLatin1String("value")
           || attribute == QLatin1String("aria-label");
}

} // namespace

void CookieConsentController::handleConsoleMessage(QQuickWebEngineView *view,
                                                   const QString &message)
{
    if (message == ReadyPrefix + m_readyToken) {
        m_loadingViews.remove(view);
        startHostSearch(view);
    } else if (message.startsWith(ReportPrefix)) {
        handleClickReport(view, message.mid(ReportPrefix.size()));
    }
}

void CookieConsentController::handleClickReport(QQuickWebEngineView *view, const QString &report)
{
    const qsizetype colon = report.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return;
    const QString token = report.left(colon);
    const auto context = m_clickContexts.find(token);
    if (context == m_clickContexts.end() || !context->detected || context->view.data() != view)
        return;
    const QJsonObject parsed = QJsonDocument::fromJson(report.mid(colon + 1).toUtf8()).object();
    if (!isAcceptableReport(parsed, context->sequence))
        return;
    context->sequence = parsed.value(QStringLiteral("sequence")).toInt();
    // A copy: what acceptClickReport sets off may start attempts and grow the map.
    acceptClickReport(token, ClickContext(*context), parsed);
}

// One click per dialog, on a control the package names: anything else that
// claims to be a report is dropped without a word.
bool CookieConsentController::isAcceptableReport(const QJsonObject &report, int previousSequence)
{
    const QJsonValue sequenceValue = report.value(QStringLiteral("sequence"));
    const double sequence = sequenceValue.isUndefined() ? 0 : sequenceValue.toDouble(-1);
    if (sequence != 1 || previousSequence + 1 != 1)
        return false;
    if (report.value(QStringLiteral("mode")).toString() != QLatin1String("direct"))
        return false;
    const QString match = report.value(QStringLiteral("match")).toString();
    const QString attribute = report.value(QStringLiteral("matchedAttribute")).toString();
    const bool explicitMatch =
        match == QLatin1String("explicit-selector") && attribute == QLatin1String("selector");
    const bool textMatch =
        match == QLatin1String("exact-text-fallback") && isExactTextAttribute(attribute);
    return (explicitMatch || textMatch)
           && !report.value(QStringLiteral("matchedText")).toString().isEmpty()
           && !report.value(QStringLiteral("selector")).toString().isEmpty();
}

void CookieConsentController::acceptClickReport(const QString &token,
                                                const ClickContext &context,
                                                const QJsonObject &report)
{
    const bool limited = m_hostAttemptLimitsEnabled && !isFacebookHost(context.host);
    if (limited)
        m_doneHosts.insert(context.host);
    if (const AttemptPointer active = m_attempts.value(context.host)) {
        if (active->token == token)
            active->clicks = qMax(active->clicks, context.sequence);
        else if (limited)
            finishAttempt(active, false, QStringLiteral("previous-page-consent-clicked"), true);
    }
    qInfo().noquote() << "Cookie consent click" << context.host
                      << QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Compact));
    emit clicked(context.url, report.value(QStringLiteral("rule")).toString(),
                 m_action == AcceptAll ? QStringLiteral("Accept all") : QStringLiteral("Reject all"),
                 report.value(QStringLiteral("selector")).toString(), context.userAgent);
}
