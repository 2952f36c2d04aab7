/*
 * Bounds each wait with a single-shot timer: the caller's end() and the timer's expiry both finish
 * in end(), which counts failures in a row and emits done() to release the caller.
 */
#include "capture/jswaiter.h"

#include <QDebug>
#include <QMutexLocker>
#include <QTimer>

JsWaiter::JsWaiter(QObject *parent)
    : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(300000);
    connect(m_timer, &QTimer::timeout, this, &JsWaiter::timedOut);
}

void JsWaiter::start(int timeoutMs)
{
    m_timer->setInterval(timeoutMs);
    ok = true;
    waiting = true;
    m_timer->start();
}

void JsWaiter::end()
{
    m_timer->stop();
    QMutexLocker locker(&m_mutex);
    if (!waiting)
        return;
    if (ok) {
        consecutiveFailures = 0;
    } else {
        ++consecutiveFailures;
        qDebug() << "JsWaiter::Failed consecutive" << consecutiveFailures;
    }
    waiting = false;
    emit done();
}

bool JsWaiter::isWaiting() const
{
    return waiting;
}

void JsWaiter::timedOut()
{
    qCritical() << "JsWaiter-timedout";
    // Cleared before end(), which reads ok to choose between resetting and raising the count.
    ok = false;
    end();
}
