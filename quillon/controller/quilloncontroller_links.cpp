#include "controller/quilloncontroller.h"

#include "foundation/systemvars.h"

QString QuillonController::myportal() const
{
    return SystemVars::GetInstance()->myportalPage;
}

QString QuillonController::loadingIntro() const
{
    return SystemVars::GetInstance()->loadingIntro;
}

QString QuillonController::logo() const
{
    return QString();
}

bool QuillonController::hasDuplicate(QString name, QVariantList objects)
{
    Q_UNUSED(name) Q_UNUSED(objects)
    return false;
}

void QuillonController::openLogsFolder()
{
    notAvailableYet("openLogsFolder");
}

void QuillonController::openDataFolder()
{
    notAvailableYet("openDataFolder");
}

QString QuillonController::selectFile()
{
    notAvailableYet("selectFile");
    return QString();
}

bool QuillonController::canDumpVideo()
{
    return false;
}

void QuillonController::openOsintJson()
{
    notAvailableYet("openOsintJson");
}

void QuillonController::copyToClipboard(QString data)
{
    Q_UNUSED(data)
    notAvailableYet("copyToClipboard");
}

QString QuillonController::clipboardText()
{
    return QString();
}

QString QuillonController::getSysVar(QString var)
{
    Q_UNUSED(var)
    return QString();
}

bool QuillonController::isWin()
{
    return false;
}
