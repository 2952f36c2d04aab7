#include "mailcontroller.h"

#include <QDebug>

MailController::MailController(QQmlApplicationEngine *, Configuration *, SessionInfo *, Quillon *,
                               Storage *, AcquisitionEvidence *, QObject *parent)
    : QObject(parent)
{
    qWarning().noquote() << "Mail acquisition is not available in this build";
}

MailController::~MailController() = default;

void MailController::login(QVariant) {}
