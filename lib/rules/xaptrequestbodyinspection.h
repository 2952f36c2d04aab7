#pragma once

#include <QByteArray>
#include <QMutex>

class RequestResponse;

// A request body inspected while it streams. Held through a shared pointer, so
// that a caller that looked it up keeps it after it leaves the engine's table.
struct XAPTRequestBodyInspection
{
    // Not owned; nothing but finishing the inspection touches it.
    RequestResponse *request = nullptr;
    // The first bytes of the body, at most 65536. Guarded by mutex.
    QByteArray body;
    // Serialises feeding chunks and finishing.
    QMutex mutex;
};
