// A TestCase with the pixel checks of the themed controls' grabs. Points are given in an
// item's own coordinates; grabs are of the whole window, popups included.
import QtQuick
import QtTest

TestCase {
    id: themeCase

    // Channel difference allowed between a sampled and an expected colour (0-255).
    property int tolerance: 6
    // Small antialiased glyphs never quite reach their colour; this still tells apart colours
    // as far from each other as a label's enabled and disabled ones.
    property int textTolerance: 24

    when: windowShown

    SignalSpy {
        id: paintSpy
        signalName: "painted"
    }

    // A frame of the item's window drawn after the call, asked for; false when none came.
    // Qt Quick Test's own takes the render thread's frameSwapped into a spy that thread calls
    // directly, and it may still be calling it as the wait ends and the spy goes.
    function waitForRendering(item, timeout) {
        verify(item, "waitForRendering needs an item")
        return renderedFrames.waitForFrame(item, timeout === undefined ? 5000 : timeout)
    }

    // The window's content as it is now. A grab polishes and draws the pending changes, but a
    // canvas paints on a later turn of its own: each shown one is repainted and waited for,
    // those of open popups in the window's overlay too.
    function grabScene() {
        paintCanvasesIn(Window.contentItem || parent)
        return grabImage(parent)
    }

    function paintCanvasesIn(item) {
        if (!item.visible)
            return
        if (typeof item.requestPaint === "function") {
            paintSpy.target = item
            paintSpy.clear()
            item.requestPaint()
            paintSpy.wait()
        }
        for (let i = 0; i < item.children.length; ++i)
            paintCanvasesIn(item.children[i])
    }

    function pixelAt(image, item, x, y) {
        const p = item.mapToItem(null, x, y)
        return image.pixel(Math.floor(p.x), Math.floor(p.y))
    }

    function expectPixel(image, item, x, y, expected, what) {
        fuzzyCompare(pixelAt(image, item, x, y), expected, tolerance,
                     what + " at (" + x + ", " + y + ")")
    }

    // The pixel of the item's rectangle nearest to the colour (largest channel difference).
    function nearestColour(image, item, rect, colour) {
        const wanted = Qt.color(colour)
        let best = { colour: undefined, difference: 256 }
        for (let y = rect.y; y < rect.y + rect.height; ++y) {
            for (let x = rect.x; x < rect.x + rect.width; ++x) {
                const c = pixelAt(image, item, x, y)
                const difference = 255 * Math.max(Math.abs(c.r - wanted.r),
                                                  Math.abs(c.g - wanted.g),
                                                  Math.abs(c.b - wanted.b))
                if (difference < best.difference)
                    best = { colour: c, difference: difference }
            }
        }
        return best
    }

    function expectShown(image, item, rect, colour, what, allowance) {
        const best = nearestColour(image, item, rect, colour)
        verify(best.difference <= allowance,
               what + " shows " + colour + " (nearest " + best.colour + ")")
    }

    // Some pixel of the rectangle shows the colour.
    function expectColourIn(image, item, rect, colour, what) {
        expectShown(image, item, rect, colour, what, tolerance)
    }

    // Text is checked by its colour, not by its glyphs, which differ between platforms: some
    // pixel of the rectangle shows it.
    function expectTextColour(image, item, rect, colour, what) {
        expectShown(image, item, rect, colour, what, textTolerance)
    }

    // A translucent colour as it shows over an opaque one.
    function over(base, fill) {
        return Qt.tint(base, fill)
    }

    // Keeps the grab as a test artifact.
    // One later turn of the event loop: what was deferred with Qt.callLater before the call
    // has run, what that deferred in turn has not.
    function oneTurn() {
        let reached = false
        Qt.callLater(() => { reached = true })
        tryVerify(() => reached, 5000, "the event loop turned")
    }

    // Two later turns: whatever was deferred, and what that deferred, has run.
    function nextTurn() {
        oneTurn()
        oneTurn()
    }

    function keep(image, fileName) {
        image.save(artifactDir + "/" + fileName)
    }

    // A live panel resized through each step's widths with no frame between, as a window
    // dragged to another width is: its filter bar's first, second and last cells then stand
    // in one row when wide and one below the other when compact. Grabs named after the step.
    function expectFilterBarAcross(panel, steps, first, second, last, prefix) {
        const at = item => item.mapToItem(panel, 0, 0)
        const stacked = () => at(second).y >= at(first).y + first.height
                              && at(last).y >= at(second).y + second.height
        const inRow = () => at(second).y < at(first).y + first.height
                            && at(last).y < at(first).y + first.height
                            && at(last).x > at(second).x + second.width
        for (const step of steps) {
            for (const width of step.widths)
                panel.width = width
            compare(panel.compactLayout, step.compact, "compact at " + step.widths)
            tryVerify(step.compact ? stacked : inRow, 5000,
                      (step.compact ? "stacked" : "in one row") + " at " + step.widths)
            keep(grabScene(), prefix + "-switch-" + step.widths.join("-") + ".png")
        }
    }

    // A row of the case manager's drop-down lists: the highlighted one yellow and bold on a
    // rounded blue fill inset from the list's, the others light on the list's own fill.
    function expectComboRow(image, row, highlighted, what) {
        if (highlighted) {
            expectPixel(image, row, 6, row.height / 2, "#284A79", what + " fill")
            expectPixel(image, row, row.width / 2, 2, "#F9C712", what + " border")
            expectPixel(image, row, row.width / 2, 1, "#10233C", what + " inset")
            expectTextColour(image, row, Qt.rect(12, 4, 100, 26), "#F9C712", what + " text")
            verify(row.contentItem.font.bold, what + " bold")
        } else {
            expectPixel(image, row, 6, row.height / 2, "#10233C", what + " fill")
            expectTextColour(image, row, Qt.rect(12, 4, 100, 26), "#D8E5F7", what + " text")
            verify(!row.contentItem.font.bold, what + " not bold")
        }
    }

    // Chooses a combo box's entry as a person does: a click on the combo's field opens its
    // list, a click on the entry closes it.
    function chooseByMouse(combo, index) {
        const field = combo.contentItem
        mouseClick(field, field.width / 3, field.height / 2)
        tryVerify(() => combo.popup.opened, 5000, "the list opened by a click")
        const list = combo.popup.contentItem
        list.positionViewAtIndex(index, ListView.Contain)
        const entry = list.itemAtIndex(index)
        verify(entry, "entry " + index)
        mouseClick(entry, entry.width / 2, entry.height / 2)
        tryVerify(() => !combo.popup.visible, 5000, "the list closed by the choice")
        compare(combo.currentIndex, index)
    }
}
