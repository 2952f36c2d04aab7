import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

// The settings window's expander workbench in a host of the test's own, over
// the real controller and web engine: pages of the test's own site, the real
// clipboard and a template that marks what it matched.
Rectangle {
    id: root
    width: 1240
    height: 640
    color: "#10233C"

    Component {
        id: tabComponent
        QuillonUi.AppSettings.ExpanderTab {
            anchors.fill: parent
        }
    }

    // As the settings window holds it: a modal popup on the window's overlay.
    Component {
        id: popupComponent
        Popup {
            parent: Overlay.overlay
            width: root.width
            height: root.height
            modal: true
            closePolicy: Popup.NoAutoClose
            padding: 0
            background: Rectangle { color: "#10233C" }

            contentItem: Item {
                QuillonUi.AppSettings.ExpanderTab {
                    anchors.fill: parent
                }
            }
        }
    }

    SignalSpy {
        id: boxChanges
        target: tabCase.box
        signalName: "visibleChanged"
    }

    ThemeCase {
        id: tabCase
        name: "ExpanderTab"

        property var tab: null
        property var view: null
        property var box: null
        property var osint: null

        function init() {
            tab = createTemporaryObject(tabComponent, root)
            verify(tab)
            view = findChild(tab, "expanderWebView")
            box = findChild(tab, "expanderActionBox")
            osint = findChild(tab, "expanderOsintEditor")
            verify(view, "view"); verify(box, "box"); verify(osint, "editor")
        }

        function settled(title) {
            tryVerify(() => !view.loading && view.title === title
                            && view.loadProgress === 100, 20000,
                      "the page titled " + title + " (now " + view.title + ")")
        }

        function open(path, title) {
            const field = findChild(tab, "expanderAddress")
            field.text = expanderSite.url(path)
            tab.loadOsintUrl()
            settled(title)
            // The instrumentation runs after the load; a hover proves it is there.
            waitForInstrumentation()
        }

        function waitForInstrumentation() {
            tryVerify(() => pageValue("!!window.__norvaExpanderSelectionHandlers") === true,
                      10000, "the page instrumented")
        }

        function pageValue(script) {
            let done = false
            let value
            view.runJavaScript(script, (result) => { value = result; done = true })
            tryVerify(() => done, 10000, "the page answered " + script)
            return value
        }

        // Waits until the page's value of the script is the expected one.
        function expectPage(script, expected) {
            let value
            let pending = false
            tryVerify(() => {
                if (!pending) {
                    pending = true
                    view.runJavaScript(script, (result) => { value = result; pending = false })
                }
                return value === expected
            }, 10000, script + " gives " + expected + " (last " + value + ")")
        }

        // Both moves name the same element, so the line of the first may show
        // while the second is still on its way: the page's own note of the last
        // move it took says when the second has been handled, and with it its
        // line written.
        function hover(x, y, description) {
            const status = findChild(tab, "expanderStatus")
            pageValue("(function () {"
                      + " if (!window.__testLastMove) {"
                      + "   window.__testLastMove = [-1, -1];"
                      + "   document.addEventListener('mousemove', function (event) {"
                      + "     window.__testLastMove = [event.clientX, event.clientY];"
                      + "   }, true);"
                      + " }"
                      + " return true; })()")
            mouseMove(view, x - 2, y - 2)
            mouseMove(view, x, y)
            expectPage("Math.abs(window.__testLastMove[0] - " + x + ") < 1"
                       + " && Math.abs(window.__testLastMove[1] - " + y + ") < 1", true)
            tryCompare(status, "text", description, 10000)
        }

        // Should the box not show, the failing step says how far the press
        // got: not taken by the page, or the box shown and closed again.
        function rightClick(x, y) {
            pageValue("(function () {"
                      + " window.__testPresses = 0;"
                      + " if (!window.__testNotesPresses) {"
                      + "   window.__testNotesPresses = true;"
                      + "   document.addEventListener('mousedown', function () {"
                      + "     ++window.__testPresses; }, true);"
                      + " }"
                      + " return true; })()")
            boxChanges.clear()
            mouseClick(view, x, y, Qt.RightButton)
            expectPage("window.__testPresses", 1)
            tryVerify(() => box.visible || boxChanges.count > 1, 10000, "the action box shown")
            verify(box.visible, "the action box still shown once it showed")
        }

        // A press on the window at a point of the box, `below` pixels under its top.
        function pressBox(below, button) {
            const corner = box.mapToItem(root, 0, 0)
            mouseClick(root, corner.x + 20, corner.y + below, button === undefined
                                                                ? Qt.LeftButton : button)
        }

        function test_normalizeUserUrl_data() {
            return [
                {tag: "no colon", value: "abc", address: "https://abc"},
                {tag: "blanks around", value: "  http://127.0.0.1/a \t",
                 address: "http://127.0.0.1/a"},
                {tag: "drive letter", value: "C:\\x", address: "C:\\x"},
                {tag: "scheme", value: "http://example.org/p", address: "http://example.org/p"},
                {tag: "host and port", value: "localhost:8080/p",
                 address: "https://localhost:8080/p"},
                {tag: "qrc", value: "qrc:/ExpanderDemo.html", address: "qrc:/ExpanderDemo.html"},
                {tag: "blank", value: "   ", address: ""},
                {tag: "missing", value: undefined, address: ""}
            ]
        }

        function test_normalizeUserUrl(data) {
            compare(tab.normalizeUserUrl(data.value), data.address)
        }

        // The demonstration page is the program's own, and its console reaches the view.
        function test_demonstrationPage() {
            const field = findChild(tab, "expanderAddress")
            compare(field.text, "qrc:/ExpanderDemo.html")
            settled("Expander demonstration")
            waitForInstrumentation()
            const more = pageValue("(function () {"
                                   + " var more = document.querySelector('.more');"
                                   + " var r = more.getBoundingClientRect();"
                                   + " return [r.left + 5, r.top + 5]; })()")
            hover(more[0], more[1], "{\"tag\":\"SPAN\",\"regex\":\"^show more$\"}")
            keep(grabScene(), "expander-demonstration.png")
        }

        // Typed with blanks and Enter: loaded trimmed; a blank address loads nothing.
        function test_typedAddress() {
            settled("Expander demonstration")
            const field = findChild(tab, "expanderAddress")
            field.text = "  " + expanderSite.url("/second") + " "
            mouseClick(field)
            keyClick(Qt.Key_Return)
            settled("second")
            compare(view.url.toString(), expanderSite.url("/second"))
            compare(field.text, expanderSite.url("/second"))
            field.text = "   "
            mouseClick(findChild(tab, "expanderGo"))
            compare(view.url.toString(), expanderSite.url("/second"))
            compare(field.text, "   ")
            // History: the field follows the view back and forward.
            const back = findChild(tab, "expanderBack")
            const forward = findChild(tab, "expanderForward")
            verify(back.enabled)
            verify(!forward.enabled)
            mouseClick(back)
            settled("Expander demonstration")
            compare(field.text, "qrc:/ExpanderDemo.html")
            verify(forward.enabled)
            mouseClick(forward)
            settled("second")
            compare(field.text, expanderSite.url("/second"))
        }

        // While a page loads the third button stops it; once loaded it reloads.
        function test_stopReload() {
            settled("Expander demonstration")
            const button = findChild(tab, "expanderStopReload")
            compare(button.toolTipText, "Reload")
            compare(button.iconSource, "qrc:/svg/refresh.svg")
            view.url = expanderSite.url("/never")
            tryCompare(button, "toolTipText", "Stop")
            compare(button.iconSource, "qrc:/svg/stop.svg")
            mouseClick(button)
            tryCompare(view, "loading", false)
        }

        // A description shows as plain text, its markup literal: nothing of it is fetched.
        function test_descriptionAsPlainText() {
            open("/elements", "elements")
            hover(150, 25, "{\"tag\":\"DIV\",\"regex\":\"^<b>show</b> more$\"}")
            const status = findChild(tab, "expanderStatus")
            compare(status.textFormat, Text.PlainText)
            // The page's own line, written while the pointer rests where the box opens.
            hover(300, 300, "{\"tag\":\"DIV\",\"regex\":\"^$\"}")
            const written = '{"tag":"IMG","regex":"^<img src=\\"/tracker.png\\">$"}'
            view.runJavaScript("console.log('norvaCB ' + " + JSON.stringify(written) + ")")
            tryCompare(status, "text", written, 10000)
            keep(grabScene(), "expander-description-markup.png")
            compare(expanderSite.requestsFor("/tracker.png"), 0)
            osint.rgx = ""
            rightClick(300, 300)
            pressBox(10)
            compare(osint.rgx, "^<img src=\"/tracker.png\">$")
            compare(osint.tag, "IMG")
            compare(expanderSite.requestsFor("/tracker.png"), 0)
        }

        function test_unparsedDescription_data() {
            return [
                {tag: "no JSON", line: "norvaCB not a description"},
                {tag: "a number", line: "norvaCB 42"},
                {tag: "no regex", line: "norvaCB {\"tag\":\"DIV\"}"}
            ]
        }

        // Whatever the page wrote, an Accept that cannot read it changes nothing.
        function test_unparsedDescription(data) {
            open("/elements", "elements")
            osint.tag = "kept"
            osint.rgx = "kept"
            osint.domainName = "kept.example"
            hover(300, 300, "{\"tag\":\"DIV\",\"regex\":\"^$\"}")
            view.runJavaScript("console.log(" + JSON.stringify(data.line) + ")")
            tryCompare(findChild(tab, "expanderStatus"), "text", data.line.slice(8), 10000)
            rightClick(300, 300)
            pressBox(10)
            verify(!box.visible)
            compare(osint.tag, "kept")
            compare(osint.rgx, "kept")
            compare(osint.domainName, "kept.example")
        }

        function test_placement_data() {
            return [
                {tag: "near the right edge", x: -10, y: 100, boxX: -108, boxY: 100},
                {tag: "top left corner", x: 1, y: 1, boxX: 4, boxY: 4},
                {tag: "bottom right corner", x: -2, y: -2, boxX: -108, boxY: -60},
                {tag: "inside", x: 200, y: 150, boxX: 200, boxY: 150}
            ]
        }

        // Kept 4 pixels inside the view; over text that cannot be edited Paste is greyed.
        function test_placement(data) {
            open("/elements", "elements")
            const at = (value, size) => value < 0 ? size + value : value
            rightClick(at(data.x, view.width), at(data.y, view.height))
            compare(box.x, at(data.boxX, view.width))
            compare(box.y, at(data.boxY, view.height))
            compare(tab.expanderContextPasteEnabled, false)
            const image = grabScene()
            keep(image, "expander-box-" + data.tag.replace(/ /g, "-") + ".png")
            const paste = findChild(box, "expanderPasteRow")
            expectColourIn(image, paste, Qt.rect(paste.width - 8, 4, 4, 4), "#0B1728",
                           "the greyed Paste row")
            expectTextColour(image, paste, Qt.rect(9, 4, 40, 16), "#52647D",
                             "the greyed Paste text")
            expectTextColour(image, findChild(box, "expanderAcceptRow"), Qt.rect(9, 4, 40, 16),
                             "#EAF2FF", "the Accept text")
        }

        // Rows under the pointer; a greyed Paste takes no hover look.
        function test_hoverLooks() {
            open("/fields", "fields")
            rightClick(100, 25)
            verify(tab.expanderContextPasteEnabled)
            const corner = box.mapToItem(root, 0, 0)
            mouseMove(root, corner.x + 20, corner.y + 10)
            compare(tab.expanderHoveredContextAction, "accept")
            let image = grabScene()
            keep(image, "expander-box-accept-hovered.png")
            const accept = findChild(box, "expanderAcceptRow")
            expectColourIn(image, accept, Qt.rect(accept.width - 8, 4, 4, 4), "#284A79",
                           "the hovered Accept row")
            expectTextColour(image, accept, Qt.rect(9, 4, 40, 16), "#F9C712",
                             "the hovered Accept text")
            mouseMove(root, corner.x + 20, corner.y + 40)
            compare(tab.expanderHoveredContextAction, "paste")
            image = grabScene()
            keep(image, "expander-box-paste-hovered.png")
            const paste = findChild(box, "expanderPasteRow")
            expectTextColour(image, paste, Qt.rect(9, 4, 40, 16), "#F9C712",
                             "the hovered Paste text")
            windowLeave.send(root)
            compare(tab.expanderHoveredContextAction, "")
            mouseMove(root, corner.x + 30, corner.y + 42)
            compare(tab.expanderHoveredContextAction, "paste")
            mouseMove(root, corner.x + 200, corner.y + 40)
            compare(tab.expanderHoveredContextAction, "")
            compare(tab.isExpanderAcceptActionPoint(Qt.point(corner.x + 104, corner.y + 56)), true)
            compare(tab.isExpanderAcceptActionPoint(Qt.point(corner.x + 105, corner.y + 20)), false)
        }

        function test_pressInBox_data() {
            const show = "{\"tag\":\"DIV\",\"regex\":\"^<b>show</b> more$\"}"
            const field = "{\"tag\":\"INPUT\",\"regex\":\"^$\"}"
            return [
                {tag: "23 below the top accepts", path: "/elements", title: "elements",
                 description: show, below: 23, accepted: true},
                {tag: "24 below over text does nothing", path: "/elements", title: "elements",
                 description: show, below: 24, accepted: false},
                {tag: "24 below over a field pastes", path: "/fields", title: "fields",
                 description: field, below: 24, accepted: false, pasted: true},
                {tag: "right press on a row only closes", path: "/fields", title: "fields",
                 description: field, below: 30, button: Qt.RightButton, accepted: false},
                {tag: "press outside only closes", path: "/fields", title: "fields",
                 description: field, below: 80, accepted: false}
            ]
        }

        function test_pressInBox(data) {
            open(data.path, data.title)
            systemClipboard.setText("XY")
            osint.tag = ""
            osint.rgx = ""
            hover(150, 25, data.description)
            rightClick(150, 25)
            pressBox(data.below, data.button)
            verify(!box.visible)
            compare(osint.rgx, data.accepted ? JSON.parse(data.description).regex : "")
            compare(osint.tag, data.accepted ? JSON.parse(data.description).tag : "")
            if (data.path !== "/fields")
                return
            // Scripts run in order: a paste sent would have run before this read.
            if (data.pasted)
                expectPage("document.getElementById('field').value.indexOf('XY') >= 0", true)
            else
                compare(pageValue("document.getElementById('field').value"), "abcdef")
        }

        function test_closing_data() {
            return [
                {tag: "wheel", close: () => mouseWheel(view, 150, 150, 0, -120)},
                {tag: "tab change", close: () => tab.hideExpanderAcceptAction()},
                {tag: "navigation", close: () => view.runJavaScript(
                     "location.href = " + JSON.stringify(expanderSite.url("/second")))},
                {tag: "reload button",
                 close: () => mouseClick(findChild(tab, "expanderStopReload"))},
                {tag: "page scrolled", close: () => view.runJavaScript("window.scrollTo(0, 200)")},
                {tag: "timer", close: () => findChild(tab, "expanderAutoHide").triggered()}
            ]
        }

        // Each occasion closes the box; the 6000 ms timer runs only while it is shown.
        function test_closing(data) {
            open("/elements", "elements")
            const timer = findChild(tab, "expanderAutoHide")
            compare(timer.interval, 6000)
            compare(timer.repeat, false)
            compare(timer.running, false)
            rightClick(100, 100)
            compare(timer.running, true)
            data.close()
            tryVerify(() => !box.visible, 10000, "the box closed")
            compare(timer.running, false)
            compare(tab.expanderContextPasteEnabled, false)
        }

        // Accept on two elements: both patterns on two lines, the second tag, the page's host.
        function test_acceptTwo() {
            open("/elements", "elements")
            osint.tag = ""
            osint.rgx = ""
            osint.domainName = ""
            hover(150, 25, "{\"tag\":\"DIV\",\"regex\":\"^<b>show</b> more$\"}")
            rightClick(150, 25)
            pressBox(23)
            hover(150, 110, "{\"tag\":\"P\",\"regex\":\"^<i>read</i> all$\"}")
            rightClick(150, 110)
            pressBox(5)
            compare(osint.rgx, "^<b>show</b> more$\n^<i>read</i> all$")
            compare(osint.tag, "P")
            compare(osint.domainName, "127.0.0.1")
            keep(grabScene(), "expander-accepted-two.png")
        }

        function test_paste_data() {
            return [
                {tag: "input, caret mid-value", x: 100, y: 25,
                 prepare: "var f = document.getElementById('field');"
                          + " f.focus(); f.setSelectionRange(3, 3);",
                 read: "(function () { var f = document.getElementById('field');"
                       + " return [f.value, f.selectionStart, f.selectionEnd].join(','); })()",
                 value: "abcXYdef,5,5",
                 events: ["field:input:insertFromPaste:XY", "field:change::"]},
                {tag: "text area", x: 100, y: 90,
                 prepare: "var a = document.getElementById('area');"
                          + " a.focus(); a.setSelectionRange(4, 4);",
                 read: "document.getElementById('area').value",
                 value: "noteXY",
                 events: ["area:input:insertFromPaste:XY", "area:change::"]},
                {tag: "editable element", x: 100, y: 160,
                 prepare: "window.getSelection().removeAllRanges();",
                 read: "document.getElementById('editable').textContent",
                 value: "textXY",
                 events: ["editable:input:insertText:XY"]}
            ]
        }

        // The clipboard goes in where the right-click was, as a paste the page sees.
        function test_paste(data) {
            open("/fields", "fields")
            systemClipboard.setText("XY")
            rightClick(data.x, data.y)
            verify(tab.expanderContextPasteEnabled)
            pageValue(data.prepare + " window.events = []; true")
            keep(grabScene(), "expander-paste-" + data.tag.replace(/[ ,]+/g, "-") + "-before.png")
            pressBox(30)
            expectPage(data.read, data.value)
            compare(pageValue("window.events.join('|')"), data.events.join("|"))
            keep(grabScene(), "expander-paste-" + data.tag.replace(/[ ,]+/g, "-") + ".png")
        }

        // The clipboard's quotes and line breaks arrive as text, not as script.
        function test_pasteQuotedText() {
            open("/fields", "fields")
            const text = "a\"b');window.broken=1;('\n\\c"
            systemClipboard.setText(text)
            rightClick(100, 25)
            pageValue("var f = document.getElementById('field'); f.value = '';"
                      + " f.focus(); f.setSelectionRange(0, 0); true")
            pressBox(30)
            // An input drops line breaks from what it is given.
            expectPage("document.getElementById('field').value", text.replace("\n", ""))
            compare(pageValue("typeof window.broken"), "undefined")
        }

        // Each run in a world of its own: each counts itself the first.
        function test_runTwice() {
            open("/elements", "elements")
            osint.tag = "p"
            osint.rgx = "read\nnothing"
            const run = findChild(tab, "expanderRun")
            mouseClick(run)
            expectPage("document.getElementById('second').dataset.expanded || ''", "1")
            mouseClick(run)
            expectPage("document.getElementById('second').dataset.expanded || ''", "11")
            compare(pageValue("document.getElementById('plain').dataset.expanded || ''"), "")
            compare(pageValue("document.getElementById('first').dataset.expanded || ''"), "")
            keep(grabScene(), "expander-run-twice.png")
        }
    
        // In a popup the catcher covers the popup's whole content: a press on
        // the rule editor only closes the box.
        function test_catcherOverPopup() {
            const popup = createTemporaryObject(popupComponent, root)
            popup.open()
            tryVerify(() => popup.opened)
            tab = popup.contentItem.children[0]
            view = findChild(tab, "expanderWebView")
            box = findChild(tab, "expanderActionBox")
            open("/elements", "elements")
            rightClick(150, 150)
            const catcher = findChild(popup.contentItem.parent, "expanderCatcher")
            verify(catcher, "the catcher in the popup")
            compare(catcher.width, popup.width)
            compare(catcher.height, popup.height)
            const tagField = findChild(tab, "osintTag")
            keep(grabScene(), "expander-popup-box.png")
            mouseClick(tagField)
            verify(!box.visible)
            verify(!tagField.activeFocus)
        }
    }
}
