#include "capture/vevovovir.h"

void Vevovovir::expand()
{
}

void Vevovovir::expand(const int &)
{
}

void Vevovovir::runExpanderPhase(const QString &, const QString &, std::function<void()>)
{
}
