// The images of the engine's scrolled page shot and the disk-space guard of
// long page shots.
#include "controller/enginecallbacks.h"
#include "controller/quillon.h"

void onCapturedImage(QImage &image, const Enums::EvidenceType &type, const int &index,
                     const bool &last, QObject *context)
{
    if (Quillon *controller = qobject_cast<Quillon *>(context))
        controller->addScreenshot(image, type, index, last);
}

bool Quillon::addScreenshot(QImage &, const Enums::EvidenceType &, const int &, const bool &)
{
    return false;
}
