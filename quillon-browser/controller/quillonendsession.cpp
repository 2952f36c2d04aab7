// The end of the session as asked (sessionend.cpp runs it) and the
// acquisition's time limit.
#include "controller/quillon.h"
#include "controller/sessionend.h"

#include <QTimer>

#include <limits>

void Quillon::endSession(int reason)
{
    m_sessionEnd->request(reason);
}

void Quillon::endSessionOnSignal(int signalNumber)
{
    m_sessionEnd->requestOnSignal(signalNumber);
}

void Quillon::armMaximumTime(qint64 remainingMs)
{
    if (remainingMs <= 0)
        return;
    const qint64 step = qMin<qint64>(remainingMs, std::numeric_limits<int>::max());
    QTimer::singleShot(int(step), this, [this, rest = remainingMs - step] {
        if (rest > 0)
            armMaximumTime(rest);
        else
            maximumTimeReached();
    });
}

void Quillon::maximumTimeReached()
{
    // A running capture ends the session once it has finished.
    if (m_isBusy) {
        m_autoclose = true;
        return;
    }
    endSession(1);
}
