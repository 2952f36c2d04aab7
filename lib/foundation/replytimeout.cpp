#include "foundation/replytimeout.h"

#include <QTimerEvent>

ReplyTimeout::ReplyTimeout(QNetworkReply *reply, int timeoutMs, HandleMethod method)
    : QObject(reply)
    , m_method(method)
{
    if (!reply || !reply->isRunning())
        return;
    m_timer.start(timeoutMs, this);
    connect(reply, &QNetworkReply::finished, this, &QObject::deleteLater);
}

bool ReplyTimeout::timedOut() const
{
    return m_timedOut;
}

void ReplyTimeout::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId())
        return;
    // A basic timer repeats: it has served its purpose either way.
    m_timer.stop();
    auto *reply = qobject_cast<QNetworkReply *>(parent());
    if (!reply || !reply->isRunning())
        return;
    m_timedOut = true;
    emit timedout();
    if (m_method == Close)
        reply->close();
    else
        reply->abort();
}
