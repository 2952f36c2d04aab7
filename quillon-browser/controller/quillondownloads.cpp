#include "controller/quillon.h"

void Quillon::routeDownloadRequest(QQuickWebEngineDownloadRequest *, bool, QQuickWebEngineProfile *,
                                   QQuickItem *)
{
}

void Quillon::handleDownloadRequest(QQuickWebEngineDownloadRequest *, QQuickWebEngineProfile *,
                                    QQuickItem *, const bool &, const bool &)
{
}
