#include "controller/quillon.h"

void Quillon::doStandaloneDownload(QQuickWebEngineDownloadRequest *, QQuickWebEngineProfile *,
                                   QQuickItem *, bool)
{
}
