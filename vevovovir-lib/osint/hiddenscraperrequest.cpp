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
    // Moved out first: the handler may delete this object's owner chain later,
    // and must never run twice.
    const FinishHandler handler = std::move(onFinished);
    onFinished = nullptr;
    if (handler)
        handler(result, reason, elapsed.elapsed());
}
