/*
 * Rules a target out step by step and asks for its rectangle last, because a minimised window has
 * to be brought back before its geometry counts.
 */
#include "acquisitions/screencapture/capturelaunchcheck.h"

#include "acquisitions/screencapture/capturesources.h"
#include "acquisitions/screencapture/capturewindowcommands.h"

CaptureLaunchCheck::Outcome CaptureLaunchCheck::check(const ScreenCaptureSelection &selection)
{
    if (!selection.isTargetAvailable())
        return Outcome::Unusable;
    if (!selection.targetsMonitor()) {
        const CaptureSources sources;
        if (!sources.isVisible(selection.target) || sources.isOnOtherDesktop(selection.target))
            return Outcome::Unusable;
        if (selection.isMinimizedWindow()) {
            // Restoring means only that the request went out, so the window may still be minimised
            // when this returns.
            return CaptureWindowCommands().restore(selection.target) ? Outcome::Restoring
                                                                     : Outcome::Unusable;
        }
    }
    return selection.captureRect().isEmpty() ? Outcome::Unusable : Outcome::Ready;
}
