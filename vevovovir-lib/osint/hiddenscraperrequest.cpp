#include "osint/hiddenscraperrequest.h"

HiddenScraperRequest::HiddenScraperRequest(FinishHandler handler, QObject *parent)
    : QObject(parent)
    , onFinished(std::move(handler))
{
    elapsed.start();
    timeoutTimer.setSingleShot(true);
    timeoutTimer.setTimerType(Qt::PreciseTimer);
    connect(&timeoutTimer, &QTimer::timeout, this, [this] {
        if (!parsing)
            finish(Unavailable, QStringLiteral("timeout"));
    });
    timeoutTimer.start(timeoutMs);
}

HiddenScraperRequest::~HiddenScraperRequest() = default;

void HiddenScraperRequest::finish(Result result, const QString &reason)
{
    if (finished)
        return;
    finished = true;
    timeoutTimer.stop();
    // Taken out before the call: a moved-from function is not reliably empty,
    // and the handler must run once whatever it sets off.
    const FinishHandler handler = std::move(onFinished);
    onFinished = nullptr;
    if (handler)
        handler(result, reason, elapsed.elapsed());
}
