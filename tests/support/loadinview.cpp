/*
 * Records the view's load signals from before the address is set, then polls the record until one
 * tells the end of that load.
 */
#include "loadinview.h"

#include "signalwait.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QUrl>
#include <QWebEngineLoadingInfo>

#include <optional>

bool loadInView(QObject *target, QQuickItem *view, const QUrl &url, int timeoutMs)
{
    if (!target || !view)
        return false;
    // The view is known here only as a QQuickItem, so the signal is named by text and looked up at
    // run time.
    QSignalSpy loads(view, SIGNAL(loadingChanged(QWebEngineLoadingInfo)));
    target->setProperty("url", url);
    const auto ended = [&]() -> std::optional<bool> {
        for (const QList<QVariant> &arguments : loads) {
            // Not default-constructible: read in place.
            const QVariant &value = arguments.constFirst();
            if (value.metaType() != QMetaType::fromType<QWebEngineLoadingInfo>())
                continue;
            const auto &info = *static_cast<const QWebEngineLoadingInfo *>(value.constData());
            // Loads of other addresses are skipped. A stopped or failed load counts as ended and
            // gives false, as a timeout does below.
            if (info.url() == url && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                return info.status() == QWebEngineLoadingInfo::LoadSucceededStatus;
        }
        return std::nullopt;
    };
    SignalWait::polling([&] { return ended().has_value(); }, timeoutMs, 50);
    return ended().value_or(false);
}
