// The evidence baseline of a capture, the autoscroll preparation and the
// engine's capture start gate.
#include "controller/enginecallbacks.h"
#include "controller/quillon.h"

void onCaptureStarting(QObject *context)
{
    if (Quillon *controller = qobject_cast<Quillon *>(context))
        controller->captureStarting();
}

void Quillon::captureStarting() {}

bool Quillon::isBaselineStillValid(const QSharedPointer<const EvidenceBaseline> &) const
{
    return false;
}

void Quillon::prepareAutoscrollCapture(QVariant webLeft, QVariant webRight, QVariant control,
                                       QJSValue callback)
{
    prepareAutoscrollCapture(std::move(webLeft), std::move(webRight), std::move(control),
                             std::move(callback), 0);
}

void Quillon::prepareAutoscrollCapture(QVariant, QVariant, QVariant, QJSValue, qlonglong) {}

void Quillon::prepareEvidenceBaseline(QQuickItem *, QQuickWebEngineView *, QQuickWebEngineView *,
                                      std::function<void(bool)> done, const QRect &,
                                      const QSize &, bool, bool, bool, int)
{
    done(false);
}

void Quillon::prepareAutoscrollBaseline(QQuickItem *, std::function<void(bool)> done)
{
    done(false);
}
