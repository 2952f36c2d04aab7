#pragma once

#include "quicktestsetup.h"
#include "screenshotflag.h"

// The set-up of Qt Quick Test cases that read `quillon.isScreenshot`: a ScreenshotFlag,
// false at the start, which the cases switch by writing `quillon.isScreenshot`.
class ScreenshotFlagSetUp : public QuickTestSetUp
{
public:
    void engineAvailable(QQmlEngine *engine) override;

private:
    ScreenshotFlag m_quillon;
};
