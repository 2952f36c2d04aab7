#include "capture/vevovovir.h"

void Vevovovir::saveWebPage(QQuickWebEngineView *)
{
}

void Vevovovir::takeSource(QVariant, QVariant, bool, bool)
{
}

void Vevovovir::savePageSource(QString, bool, bool, bool)
{
}

void Vevovovir::justTakeSource(const bool &, const bool &)
{
}

void Vevovovir::takeMSHTML(QQuickWebEngineView *, const Enums::MSHTMLRequestTypes &)
{
}

bool Vevovovir::takeNativeHtml(QString &)
{
    return false;
}
