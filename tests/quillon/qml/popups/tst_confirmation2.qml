import QtQuick
import QtQuick.Controls
import QtTest
import ThemeTesting
import "qrc:/" as QuillonUi

Rectangle {
    id: root
    width: 640
    height: 440
    color: "#10233C"

    // A screen's own container of odd size, the popup's parent.
    Item {
        id: screen
        x: 10
        y: 10
        width: 601
        height: 403

        // What lies behind the popup.
        MouseArea {
            id: behind
            anchors.fill: parent
            property int presses: 0
            onPressed: ++presses
        }
    }

    SignalSpy { id: okSpy; signalName: "ok" }
    SignalSpy { id: cancelSpy; signalName: "cancel" }
    SignalSpy { id: closedSpy; signalName: "closed" }

    ThemeCase {
        name: "Confirmation2"

        property var popup: null
        // The popup's visibility each time it emitted ok.
        property var visibleAtOk: []

        function init() {
            behind.presses = 0
            visibleAtOk = []
        }

        function cleanup() {
            if (popup) {
                popup.destroy()
                popup = null
            }
        }

        // As the callers do: created on demand with initial properties, opened,
        // destroyed on closed.
        function ask(properties) {
            const component = Qt.createComponent("qrc:/Confirmation2.qml")
            compare(component.status, Component.Ready, component.errorString())
            popup = component.createObject(screen, properties || {})
            verify(popup, "created")
            popup.ok.connect(() => visibleAtOk.push(popup.visible))
            popup.closed.connect(popup.destroy)
            for (const spy of [okSpy, cancelSpy, closedSpy]) {
                spy.target = popup
                spy.clear()
            }
            popup.open()
            tryCompare(popup, "opened", true)
            return popup
        }

        function child(name) {
            const found = findChild(popup.contentItem, name)
            verify(found, name)
            return found
        }

        function test_look() {
            ask({ confirmationText: "Do You want to delete selected case?" })
            compare(popup.width, 450)
            compare(popup.height, 160)
            compare(popup.x, Math.round((601 - 450) / 2))
            compare(popup.y, Math.round((403 - 160) / 2))
            compare(child("confirmation2Title").text, "CONFIRMATION")
            compare(child("confirmation2Ok").text, "OK")
            compare(child("confirmation2Cancel").text, "CANCEL")
            const image = grabScene()
            keep(image, "confirmation2-question.png")
            const box = popup.background
            expectPixel(image, box, box.width / 2, 0, "#42699A", "border")
            expectPixel(image, box, 0, 0, root.color, "rounded corner")
            expectPixel(image, screen, 5, 5, root.color, "not dimmed")
            const title = child("confirmation2Title")
            expectTextColour(image, title, Qt.rect(0, 0, title.width, title.height), "#EAF2FF",
                             "title")
            const ok = child("confirmation2Ok")
            const cancel = child("confirmation2Cancel")
            compare(ok.width, 100)
            compare(cancel.height, 32)
            expectPixel(image, ok, 6, 16, "#F9C712", "primary OK")
            expectPixel(image, cancel, 6, 16, "#14243A", "standard CANCEL")
            compare(ok.mapToItem(popup.contentItem, 0, 0).x
                    - cancel.mapToItem(popup.contentItem, cancel.width, 0).x, 20,
                    "CANCEL, then OK, 20 apart")
            const centre = (cancel.mapToItem(box, 0, 0).x + ok.mapToItem(box, ok.width, 0).x) / 2
            compare(centre, 225, "the row centred")
        }

        function test_answers_data() {
            return [
                { tag: "OK", act: "ok", ok: 1, cancel: 0 },
                { tag: "CANCEL", act: "cancel", ok: 0, cancel: 1 },
                { tag: "Escape", act: "escape", ok: 0, cancel: 0 }
            ]
        }

        function test_answers(data) {
            ask({ okTitle: "Review Now", cancelTitle: "Review Later" })
            if (data.act === "escape") {
                keyClick(Qt.Key_Escape)
            } else {
                const b = child(data.act === "ok" ? "confirmation2Ok" : "confirmation2Cancel")
                mouseClick(b, b.width / 2, b.height / 2)
            }
            closedSpy.wait()
            compare(okSpy.count, data.ok)
            compare(cancelSpy.count, data.cancel)
            if (data.ok)
                compare(visibleAtOk, [true], "ok while still open")
            compare(behind.presses, 0)
        }

        function test_clickOutside() {
            ask()
            mouseClick(screen, 5, 5)
            verify(popup.opened, "still open")
            compare(behind.presses, 0, "nothing behind reached")
            compare(okSpy.count + cancelSpy.count + closedSpy.count, 0)
        }

        function test_exclamation() {
            ask({ isExclamation: true, confirmationTitle: "UPDATER",
                  confirmationText: "No update available." })
            verify(!child("confirmation2Cancel").visible, "no reject button")
            const ok = child("confirmation2Ok")
            verify(ok.visible)
            keep(grabScene(), "confirmation2-exclamation.png")
            fuzzyCompare(ok.mapToItem(popup.background, ok.width / 2, 0).x, 225, 1,
                         "OK alone, centred")
            mouseClick(ok, ok.width / 2, ok.height / 2)
            closedSpy.wait()
            compare(okSpy.count, 1)
            compare(visibleAtOk, [true])
        }

        function test_longText() {
            ask({ width: 500, height: 230, textAlign: Text.AlignJustify,
                  confirmationTitle: "Review required before use",
                  confirmationText: "This acquisition has not been reviewed yet. Its evidence "
                      + "can only be used once it has been reviewed by the investigator, "
                      + "which can be done now or later from the case manager page, where "
                      + "every acquisition that still waits for its review is marked." })
            compare(popup.x, Math.round((601 - 500) / 2))
            const text = child("confirmation2Text")
            verify(text.lineCount > 2, "wrapped onto " + text.lineCount + " lines")
            verify(text.contentWidth <= text.width)
            verify(text.contentHeight <= text.height, "inside the enlarged popup")
            keep(grabScene(), "confirmation2-long.png")
        }
    }
}
