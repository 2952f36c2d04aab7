#pragma once

#include "acquisitionkinds/mailcontroller.h"

// The program's mail controller whose login and certificate file are recorded
// in BrowserHarness instead of reaching a mail server.
class RecordingMailController final : public MailController
{
    Q_OBJECT

public:
    RecordingMailController(QQmlApplicationEngine *engine, Configuration *configuration,
                            SessionInfo *session, QObject *controller, Storage *storage,
                            AcquisitionEvidence *evidence, QObject *parent);

    // Recorded with the object name of the window the login shows its progress in.
    void login(const QVariant &window) override;
    void setCaFile(const QString &path) override;
};
