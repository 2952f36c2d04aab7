#include "acquisitionkinds/mailcontroller.h"

#include "browserharness.h"

MailController::MailController(QQmlApplicationEngine *, Configuration *, SessionInfo *,
                               Quillon *, Storage *, AcquisitionEvidence *, QObject *parent)
    : QObject(parent)
{
    BrowserHarness::instance().mailControllers.append(this);
}

MailController::~MailController() = default;

void MailController::login(QVariant)
{
    BrowserHarness::instance().record(QStringLiteral("MailController::login"));
}
