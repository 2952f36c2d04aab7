#include "controller/quillon.h"

void Quillon::handlePageSave(QQuickWebEngineDownloadRequest *, bool) {}
