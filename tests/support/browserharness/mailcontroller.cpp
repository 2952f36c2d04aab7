#include "acquisitionkinds/mailcontroller.h"

#include "browserharness.h"

MailController::MailController(QQmlApplicationEngine *, Configuration *, SessionInfo *,
                               Quillon *, Storage *, AcquisitionEvidence *, QObject *parent)
    : QObject(parent)
{
    BrowserHarness::instance().mailControllers.append(this);
}

MailController::~MailController() = default;

// Argument: the object name of the window the login shows its progress in.
void MailController::login(QVariant window)
{
    const QObject *object = qvariant_cast<QObject *>(window);
    BrowserHarness::instance().record(QStringLiteral("MailController::login"),
                                      {object ? object->objectName() : QString()});
}
