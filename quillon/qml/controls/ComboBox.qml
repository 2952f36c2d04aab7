import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// The case manager's drop-down chooser. Its option rows exist only while the
// list is open, so forms with many choosers build no rows until one opens.
T.ComboBox {
    id: control

    implicitWidth: 180
    implicitHeight: 34
    leftPadding: 8
    rightPadding: 34
    topPadding: 4
    bottomPadding: 4
    font.pointSize: Style.defaultTextPointSize

    background: Rectangle {
        radius: 8
        color: "#071426"
        border.width: 1
        border.color: {
            if (control.activeFocus || control.popup.visible)
                return "#F9C712"
            // Qt reports a disabled control under the pointer as hovered.
            return control.hovered && control.enabled ? "#7FA2D0" : "#355D93"
        }
    }

    // The field's own paddings come on top of the control's, which screens'
    // layouts already count on.
    contentItem: Text {
        text: control.displayText
        // Entries are names of settings and of other programs' data: never markup.
        textFormat: Text.PlainText
        color: control.enabled ? "#EAF2FF" : "#6F819D"
        font: control.font
        leftPadding: control.leftPadding
        rightPadding: control.rightPadding
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    indicator: Canvas {
        objectName: "comboArrow"
        width: 10
        height: 7
        x: control.width - width - 12
        y: Math.round((control.height - height) / 2)
        // The fill's colour is read while painting.
        readonly property bool controlEnabled: control.enabled
        onControlEnabledChanged: requestPaint()

        onPaint: {
            const context = getContext("2d")
            context.clearRect(0, 0, width, height)
            context.fillStyle = control.enabled ? "#F9C712" : "#6F819D"
            context.beginPath()
            context.moveTo(0, 0)
            context.lineTo(10, 0)
            context.lineTo(5, 7)
            context.closePath()
            context.fill()
        }
    }

    popup: T.Popup {
        x: 0
        y: control.height + 2
        width: control.width
        // Seven rows and the padding fill the cap exactly; more rows scroll.
        height: Math.min((control.delegateModel ? control.delegateModel.count
                                                : control.count) * 34 + 2, 240)
        implicitHeight: height
        padding: 1

        background: Rectangle {
            radius: 8
            color: "#10233C"
            border.width: 1
            border.color: "#355D93"
        }

        contentItem: ListView {
            objectName: "comboOptions"
            clip: true
            implicitHeight: Math.max(contentHeight, 34)
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            ScrollIndicator.vertical: ScrollIndicator {}
        }
    }

    delegate: ItemDelegate {
        id: option

        // The row's text: the member named by textRole of an object entry or
        // of a model's roles, else the entry itself.
        property string optionText: {
            const role = control.textRole
            const entry = typeof modelData === "undefined" ? undefined : modelData
            if (role !== "") {
                if (entry && entry[role] !== undefined)
                    return entry[role]
                if (model && model[role] !== undefined)
                    return model[role]
            }
            // An entry without the member shows its plain text form.
            return entry !== undefined ? String(entry) : ""
        }

        width: ListView.view ? ListView.view.width : control.width
        height: 34
        leftPadding: 12
        rightPadding: 12
        highlighted: control.highlightedIndex === index

        contentItem: Text {
            text: option.optionText
            textFormat: Text.PlainText
            color: option.highlighted ? "#F9C712" : "#D8E5F7"
            font.pixelSize: Style.controlTextPixelSize
            font.bold: option.highlighted
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }

        topInset: highlighted ? 2 : 0
        bottomInset: highlighted ? 2 : 0
        leftInset: highlighted ? 2 : 0
        rightInset: highlighted ? 2 : 0

        background: Rectangle {
            radius: option.highlighted ? 6 : 0
            color: option.highlighted ? "#284A79" : "transparent"
            border.width: option.highlighted ? 1 : 0
            border.color: "#F9C712"
        }
    }
}
