/*
 * Builds the base controller with all its arguments and replaces two of its calls by log entries
 * under the MailController name.
 */
#include "recordingmailcontroller.h"

#include "browserharness.h"

RecordingMailController::RecordingMailController(
    QQmlApplicationEngine *engine, Configuration *configuration, SessionInfo *session,
    QObject *controller, Storage *storage, AcquisitionEvidence *evidence, QObject *parent)
    : MailController(engine, configuration, session, controller, storage, evidence, parent)
{
    BrowserHarness::instance().mailControllers.append(this);
}

void RecordingMailController::login(const QVariant &window)
{
    // A variant without a QObject gives null here and is logged as an empty name.
    const QObject *object = qvariant_cast<QObject *>(window);
    BrowserHarness::instance().record(QStringLiteral("MailController::login"),
                                      {object ? object->objectName() : QString()});
}

void RecordingMailController::setCaFile(const QString &path)
{
    // The base method is not called, so the file need not exist.
    BrowserHarness::instance().record(QStringLiteral("MailController::setCaFile"), {path});
}
