#pragma once

#include "controller/browserrun.h"
#include "controller/quilloncontroller.h"

#include <QString>

// Steps in for the launch of a batch address and for the exit handling after
// it, which call these of the controller.
class BatchProbe
{
public:
    // What the launch hands over of the batch; with every saved proxy, the
    // next one is configured first.
    static QString launch(QuillonController &controller)
    {
        controller.useNextBatchProxy();
        return controller.batchUrl();
    }
    static void ended(QuillonController &controller) { controller.nextBatch(); }
    static void launched(QuillonController &controller, Acquisition *acquisition)
    {
        controller.m_run->setAcquisition(acquisition);
    }
};
