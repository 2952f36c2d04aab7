#include "capture/vevovovir.h"

QString Vevovovir::getDivsScript()
{
    return QString();
}

QString Vevovovir::getScrollableDivFilterScript()
{
    return QString();
}

QString Vevovovir::getFacebookModalContextScript()
{
    return QString();
}
