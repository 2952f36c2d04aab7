import QtQuick

// Lets the investigator point at the control the multipage crawler presses on
// every page. Every click picks, with either button: the overlay has no way
// out of its own, the timer it starts ends it. Its colours stay dark in the
// screenshot palette: it is gone before the first capture.
Rectangle {
    id: pickerOverlay

    property var crawlTimer: null
    property var webView: null

    // A text inserted between single quotes of a page script stays literal.
    function escapeJs(s) {
        if (s === undefined || s === null || s === "")
            return ""
        return String(s).replace(/\\/g, "\\\\").replace(/'/g, "\\'")
                        .replace(/\n/g, "\\n").replace(/\r/g, "\\r")
    }

    // The nearest clickable element at the point, its class (the item's
    // rather than the link's in the paginations that put the class on the
    // link) and its visible text; null when nothing there can be clicked.
    readonly property string pickScript: `
        (function(x, y) {
            function classOf(element) {
                if (!element)
                    return '';
                if (typeof element.className === 'string')
                    return element.className;
                if (element.className && element.className.baseVal !== undefined)
                    return element.className.baseVal;
                return '';
            }
            var element = document.elementFromPoint(x, y);
            while (element && typeof element.click !== 'function')
                element = element.parentElement;
            if (!element)
                return null;
            var linkClass = 'comet-pagination-item-link';
            var parent = element.parentElement;
            var name = classOf(element);
            if (name === linkClass)
                name = classOf(parent);
            else if (classOf(parent) === linkClass)
                name = parent ? classOf(parent.parentElement) : '';
            return { className: name, innerText: (element.innerText || '').trim() };
        })(%1, %2)`

    function pick(x, y) {
        const timer = crawlTimer
        const view = webView
        if (!view) {
            picked(timer, null)
            return
        }
        const point = mapToItem(view, x, y)
        view.runJavaScript(pickScript.arg(Math.round(point.x)).arg(Math.round(point.y)),
                           function(result) { picked(timer, result) })
    }

    function picked(timer, result) {
        if (!result || !result.className) {
            timer.canceled = true
            window.showMessage(qsTranslate("Container", "Element not found under the mouse pointer"))
        } else {
            console.log("crawler picked class", escapeJs(result.className))
            timer.className = escapeJs(result.className)
            timer.text = escapeJs(result.innerText)
            timer.canceled = false
        }
        timer.start()
    }

    anchors.fill: parent
    z: 9999
    visible: false
    color: "#33000000"
    border.width: 1
    border.color: "#66ffffff"

    Rectangle {
        id: hint
        objectName: "pickerHint"
        x: pointer.mouseX + 14
        y: pointer.mouseY + 14
        width: hintText.implicitWidth + 16
        height: hintText.implicitHeight + 10
        radius: 6
        color: "#dd1f2329"
        border.color: "#99ffffff"

        Text {
            id: hintText
            anchors.centerIn: parent
            text: qsTranslate("Container", "Select point")
            color: "white"
            font.pixelSize: 12
        }
    }

    MouseArea {
        id: pointer
        objectName: "pickerArea"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: (mouse) => pickerOverlay.pick(mouse.x, mouse.y)
    }
}
