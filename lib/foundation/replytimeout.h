#pragma once

#include "norvalib_global.h"

#include <QBasicTimer>
#include <QNetworkReply>
#include <QObject>

class QTimerEvent;

// Aborts (or closes) the network reply it is the child of once the time-out
// passes while the reply is still running. Lives on the reply's thread.
class NORVALIB_EXPORT ReplyTimeout : public QObject
{
    Q_OBJECT

public:
    enum HandleMethod { Abort = 0, Close = 1 };

    // Becomes the reply's child; arms only while the reply runs, and goes away
    // with the reply's finished signal.
    ReplyTimeout(QNetworkReply *reply, int timeoutMs, HandleMethod method = Abort);

    bool timedOut() const;

signals:
    void timedout();

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    QBasicTimer m_timer;
    HandleMethod m_method = Abort;
    bool m_timedOut = false;
};
