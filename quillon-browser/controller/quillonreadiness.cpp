// The readiness run before a capture: settled cookie consent and 100% zoom.
#include "controller/quillon.h"

void Quillon::withCaptureZoomReady(const QVariant &, const QVariant &,
                                   std::function<void(bool)> done, qint64, qint64)
{
    done(false);
}

void Quillon::preparePageCapture(QVariant webLeft, QVariant webRight, QJSValue callback)
{
    preparePageCapture(std::move(webLeft), std::move(webRight), std::move(callback), 0);
}

void Quillon::preparePageCapture(QVariant, QVariant, QJSValue, qlonglong) {}

void Quillon::justScroll(QVariant, bool) {}
