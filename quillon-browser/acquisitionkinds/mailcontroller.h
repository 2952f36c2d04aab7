#pragma once

#include <QObject>
#include <QVariant>

class AcquisitionEvidence;
class Configuration;
class QQmlApplicationEngine;
class Quillon;
class SessionInfo;
class Storage;

// The mailbox of a mail acquisition: the login and the messages the mail
// window shows and captures.
class MailController : public QObject
{
    Q_OBJECT

public:
    MailController(QQmlApplicationEngine *engine, Configuration *configuration,
                   SessionInfo *session, Quillon *controller, Storage *storage,
                   AcquisitionEvidence *evidence, QObject *parent = nullptr);
    ~MailController() override;

    // Starts the login on a worker, with the progress popup of the window.
    void login(QVariant window);

signals:
    void progressChanged();
    void canStopChanged();
    void stopRequestedChanged();
    void cancelModeChanged();
    void beforeChanged();
    void sinceChanged();
    void statusChanged();
    // The count of marked messages may have changed; the message table raises it too.
    void selectedChanged();
    void modelChanged();
};
