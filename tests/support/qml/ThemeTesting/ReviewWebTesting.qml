// What the review web views' cases do with the real engine: raise its own download of a view's
// page, and look for a colour that a shown document paints.
import QtQuick
import QtTest
import QtWebEngine

QtObject {
    id: testing

    // The engine's download of the shown page, as the view's save action raises it.
    function engineDownload(view) {
        const spy = Qt.createQmlObject("import QtTest; SignalSpy { signalName: "
                                       + "'downloadRequested' }", testing)
        spy.target = view.profile
        view.triggerWebAction(WebEngineView.SavePage)
        spy.wait(10000)
        const download = spy.signalArguments[0][0]
        spy.destroy()
        return download
    }

    // Whether some point of a grid over the image, 40 px apart, shows the colour.
    function shows(image, width, height, colour) {
        const wanted = Qt.color(colour)
        for (let y = 20; y < height - 20; y += 40) {
            for (let x = 20; x < width - 20; x += 40) {
                const c = image.pixel(x, y)
                if (Math.abs(c.r - wanted.r) < 0.03 && Math.abs(c.g - wanted.g) < 0.03
                        && Math.abs(c.b - wanted.b) < 0.03)
                    return true
            }
        }
        return false
    }
}
