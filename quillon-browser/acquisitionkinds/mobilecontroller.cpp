#include "mobilecontroller.h"

#include <QDebug>

MobileController::MobileController(QQmlEngine *, const QString &, const QString &,
                                   QObject *parent)
    : QObject(parent)
{
    qWarning().noquote() << "Mobile acquisition is not available in this build";
}

MobileController::~MobileController() = default;

void MobileController::disconnectFromDevice() {}

// No file is written: the caller's check of the file reports the failure.
void MobileController::screenshot(const QString &) {}
