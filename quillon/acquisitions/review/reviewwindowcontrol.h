#pragma once

#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QTimer>

class QLocalSocket;
class QProcess;

// Closes a review browser on the investigator's request: before a review
// starts it opens a local server whose name the browser finds in
// SABLONET_REVIEW_CLOSE_SERVER; a close request sends the connected browser
// "close-review\n" and kills the process when it has not ended within the
// close time-out. Without a channel the time-out alone closes the review.
// Everything runs on the thread of the process's signals.
class ReviewWindowControl : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(bool closing READ closing NOTIFY changed)

public:
    static constexpr int DefaultCloseTimeoutMs = 10000;
    static const QString ServerVariable;
    static const QByteArray CloseLine;

    // The process is not owned and must outlive the control.
    ReviewWindowControl(QProcess *process, int closeTimeoutMs);

    bool active() const { return m_active; }
    bool closing() const { return m_closing; }

    // Called for every launch just before the environment is set on the
    // process: a review gets a fresh channel; any other launch none. Does
    // nothing while the process runs.
    void prepareLaunch(QProcessEnvironment &environment, bool review);

    Q_INVOKABLE void requestClose();

signals:
    void changed();

private:
    void acceptConnection();
    void sendCloseRequest();
    void onCloseTimeout();
    void resetChannel();

    QProcess *m_process;
    QLocalServer m_server;
    QPointer<QLocalSocket> m_client;
    QTimer m_timer;
    bool m_active = false;
    bool m_closing = false;
    bool m_closeSent = false;
};
