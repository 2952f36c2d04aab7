#include "capture/vevovovir.h"

#include "capture/jswaiter.h"

#include <QDebug>

void Vevovovir::download(const bool &)
{
}

void Vevovovir::downlaoded(const int &left, const bool &done)
{
    _downloadDone = done;
    _leftDownloads = left;
    qInfo() << "Vevovovir::downlaoded endWait ";
    _jsWaiter->end();
}

void Vevovovir::endWait()
{
    qInfo() << "Vevovovir::endWait endWait ";
    _jsWaiter->end();
}

bool Vevovovir::doDownload() const
{
    return _doDownload;
}

bool Vevovovir::IsWaitingForDownload() const
{
    return _waitingForDownload;
}

int Vevovovir::LeftDownloads() const
{
    return _leftDownloads;
}
