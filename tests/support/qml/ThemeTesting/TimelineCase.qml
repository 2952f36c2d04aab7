// The acquisition timeline's cases: the screen's laid-out axis at the width a case counts
// with. The screen's layouts place the axis when the window polishes them, and the axis's
// margins follow the tick labels' width, so a new width may move them once more.
import QtQuick
import QtQuick.Controls

ThemeCase {
    // The window takes the scene's new size a turn or more later, and popups place themselves
    // in its overlay: a case goes on once the overlay has that size.
    function resizeScene(scene, width, height) {
        scene.width = width
        scene.height = height
        tryCompare(scene.Overlay.overlay, "width", width)
        tryCompare(scene.Overlay.overlay, "height", height)
    }

    // Times of some 1.7e12 ms within tolerance ms. fuzzyCompare compares as 32-bit floats,
    // which tell such times apart only by a few minutes.
    function compareTimes(actual, expected, tolerance, message) {
        verify(Math.abs(actual - expected) <= tolerance,
               message + ": " + actual + " is not within " + tolerance + " ms of " + expected)
    }

    function timelineAxisOf(screen) {
        return findChild(screen, "timelineAxis")
    }

    function setAxisWidth(screen, axisWidth) {
        const axis = timelineAxisOf(screen)
        screen.width = axisWidth + 200
        waitForRendering(screen)
        for (let attempt = 0; attempt < 4 && axis.width !== axisWidth; ++attempt) {
            screen.width = axisWidth + screen.width - axis.width
            waitForRendering(screen)
            nextTurn()
        }
        compare(axis.width, axisWidth, "the axis's width")
    }
}
