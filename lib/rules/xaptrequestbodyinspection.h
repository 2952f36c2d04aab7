#pragma once

#include "database/requestresponse.h"
#include "rules/xaptbodypredicateplan.h"

#include <QByteArray>
#include <QMutex>
#include <QPointer>

// A request body inspected while it streams. Held through a shared pointer, so
// that a caller that looked it up keeps it after it leaves the engine's table.
struct XAPTRequestBodyInspection
{
    // Not owned, and nothing but finishing the inspection touches it. Tracked,
    // since the host may delete a request whose upload never ends.
    QPointer<RequestResponse> request;
    // The first bytes of the body, at most 65536. Guarded by mutex.
    QByteArray body;
    // Built at begin from the rules loaded then; counts every byte consumed.
    // Guarded by mutex.
    XAPTBodyPredicatePlan plan;
    // Serialises feeding chunks and finishing.
    QMutex mutex;
};
