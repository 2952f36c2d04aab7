#include "controller/quillon.h"

void Quillon::admitEvidenceDownload(QQuickWebEngineDownloadRequest *, bool) {}
