// The finishing step of an engine autoscroll run (autoscrollfinish.cpp runs
// it) and what the step asks of the controller.
#include "controller/capture/enginecallbacks.h"
#include "controller/quillon.h"
#include "controller/capture/autoscrollfinish.h"

void onFinishingText(const QString &text, QObject *context)
{
    if (Quillon *controller = qobject_cast<Quillon *>(context))
        controller->finalize(text);
}

void Quillon::finalize(const QString &text)
{
    m_autoscrollFinish->finish(text);
}
