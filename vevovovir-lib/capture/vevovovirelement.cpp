#include "capture/vevovovir.h"

void Vevovovir::goScrollDiv(int, QString)
{
}

void Vevovovir::setDivScrollInfo(QVariant, QVariant, QVariant, QVariant, int, int, int, int)
{
}

void Vevovovir::scrollDiv(bool, bool, int, int, int, QString)
{
}

void Vevovovir::goScrollDivPrepared(const int &, QString)
{
}

void Vevovovir::initScrollDiv(const int &, const int &, const int &, const int &, const int &,
                              const QString &)
{
}

void Vevovovir::gotDirectionScrollDiv(bool, const int &, const int &, const int &,
                                      const QString &)
{
}

void Vevovovir::scrollDiv()
{
}

void Vevovovir::initDivScroll()
{
}

void Vevovovir::continueDivCapture()
{
}

bool Vevovovir::isDiv() const
{
    return _isDiv;
}
