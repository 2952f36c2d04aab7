#pragma once

#include "controller/profiles/renderermemory.h"
#include "controller/profiles/rendererpidresolver.h"

#include <QJsonObject>
#include <QPointer>
#include <QTimer>

// What the renderer memory monitor keeps for one view of an acquisition, held
// by the view's start-up diagnostics: the sampling timer (a child of the view,
// so it ends with it), the renderer confirmed last, the previous successful
// sample with the view's elapsed time when it was taken, and the fields of the
// last successful sample for the termination record. GUI thread.
struct RendererMonitorState
{
    QPointer<QTimer> timer;
    RendererPidResolver resolver;
    RendererMemorySample previousSample;
    qint64 previousElapsedMs = 0;
    bool hasPreviousSample = false;
    QJsonObject lastSample;
};
