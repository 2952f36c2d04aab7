#include "controller/quilloncontroller.h"

#include "settings/configuration.h"

#include <QDebug>

// Commands of the acquisitions, reviews, storage and case packages: their
// names are published now so that the window binds to them; each says that
// it is not available yet, and never reports a success. An audited one still
// leaves the line of its request.

bool QuillonController::importCase(QString password)
{
    Q_UNUSED(password)
    auditAction(QStringLiteral("importCase"));
    notAvailableYet("importCase");
    return false;
}

bool QuillonController::selectImportCase(QString file)
{
    Q_UNUSED(file)
    auditAction(QStringLiteral("selectImportCase"));
    notAvailableYet("selectImportCase");
    return false;
}

void QuillonController::openAcuisition(QString pass)
{
    Q_UNUSED(pass)
    auditAction(QStringLiteral("openAcuisition"));
    notAvailableYet("openAcuisition");
}

void QuillonController::openAcquisitionById(QString caseId, QString acquisitionId)
{
    Q_UNUSED(caseId) Q_UNUSED(acquisitionId)
    auditAction(QStringLiteral("openAcquisitionById"));
    notAvailableYet("openAcquisitionById");
}

void QuillonController::cancelOpenAcquisition()
{
    auditAction(QStringLiteral("cancelOpenAcquisition"));
    notAvailableYet("cancelOpenAcquisition");
}