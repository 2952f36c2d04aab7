#include "capture/vevovovir.h"

#include <QPointer>
#include <QTimer>

void Vevovovir::setCaptureStartGate(CaptureStartGate gate)
{
    _captureStartGate = std::move(gate);
}

void Vevovovir::fullPageshot(QVariant, QVariant, QVariant)
{
}

void Vevovovir::expanderFinished()
{
}

void Vevovovir::setAutoScrollParameters(bool, bool, bool, bool, bool, int)
{
}

void Vevovovir::fullPageshotPrepared(QVariant)
{
}

void Vevovovir::scroll2End()
{
}

void Vevovovir::doImageDuringScrollIfNeeded()
{
}

void Vevovovir::finalizeScrollAndShot()
{
}

void Vevovovir::autoScrollPageshot()
{
}

void Vevovovir::restoreAfterPageShot()
{
}

bool Vevovovir::getScrollAndHeight()
{
    return false;
}

void Vevovovir::scroll(double)
{
}

void Vevovovir::scheduleCapture(int ms, std::function<void()> fn)
{
    const quint64 epoch = _captureEpoch;
    QTimer::singleShot(ms, this, [this, epoch, fn = std::move(fn)] {
        if (epoch == _captureEpoch && !_finalizeSent)
            fn();
    });
}
