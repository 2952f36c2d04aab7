import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Verification of a case's or an acquisition's packages against their
// recorded hashes: the closed case's archive password first, then the
// verifier's progress and its outcome. Reused by the page for every request.
Popup {
    id: dialog

    property var controller: null
    readonly property var verifier: controller ? controller.integrity : null
    readonly property bool running: !!verifier && verifier.busy
    property bool wholeCase: false
    property string targetId: ""
    // "password" (waiting for the archive password), "running", "refused"
    // (the controller would not start) or "finished".
    property string phase: ""

    function show(whole, target, closedCase) {
        wholeCase = !!whole
        targetId = String(target)
        phase = closedCase ? "password" : ""
        open()
        if (closedCase)
            askPassword()
        else
            start("")
    }

    function start(password) {
        if (!controller.verifyIntegrity(wholeCase, password))
            phase = "refused"
        else
            phase = verifier.busy ? "running" : "finished"
    }

    // CANCEL on the prompt ends the request with the dialog.
    function askPassword() {
        const prompt = quillonWindow.askPassword(function (password) { dialog.start(password) })
        if (!prompt) {
            close()
            return
        }
        prompt.closed.connect(function () {
            if (dialog.phase === "password")
                dialog.close()
        })
    }

    parent: Overlay.overlay
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    width: 560
    height: 240
    padding: 18
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.NoAutoClose

    Connections {
        target: dialog.verifier
        function onFinished() {
            if (dialog.phase === "running")
                dialog.phase = "finished"
        }
    }

    background: Rectangle {
        radius: 14
        color: "#10233C"
        border.width: 1
        border.color: "#42699A"
    }

    contentItem: ColumnLayout {
        spacing: 10

        QuillonText {
            objectName: "integrityTitle"
            Layout.fillWidth: true
            text: qsTr("INTEGRITY VERIFICATION")
            font.pointSize: 14
            font.bold: true
            color: "#EAF2FF"
        }

        QuillonText {
            objectName: "integrityTarget"
            Layout.fillWidth: true
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            text: (dialog.wholeCase ? qsTr("Case:") : qsTr("Acquisition:")) + " " + dialog.targetId
        }

        Rectangle {
            objectName: "integrityProgress"
            Layout.fillWidth: true
            Layout.preferredHeight: 10
            radius: 5
            color: "#071426"
            border.width: 1
            border.color: "#355D93"
            Rectangle {
                width: parent.width * (dialog.verifier && dialog.phase !== "password"
                                       ? dialog.verifier.progress / 100 : 0)
                height: parent.height
                radius: 5
                color: "#F9C712"
            }
        }

        QuillonText {
            objectName: "integrityStatus"
            Layout.fillWidth: true
            Layout.fillHeight: true
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: dialog.phase === "finished" && !!dialog.verifier
                   && dialog.verifier.outcome === "altered"
                   ? "#FF7777" : "#D8E5F7"
            text: {
                switch (dialog.phase) {
                case "password":
                    return qsTr("Waiting for the archive password.")
                case "refused":
                    return qsTr("The verification could not start now.")
                case "running":
                    return qsTr("Verifying") + " " + (dialog.verifier ? dialog.verifier.currentFile
                                                                       : "")
                case "finished":
                    if (!dialog.verifier)
                        return ""
                    return qsTr("Outcome:") + " " + dialog.verifier.outcome
                           + (dialog.verifier.warning ? "\n" + dialog.verifier.warning : "")
                }
                return ""
            }
        }

        QuillonButton {
            objectName: "integrityClose"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 200
            Layout.preferredHeight: 30
            primary: true
            enabled: dialog.phase !== "password"
            text: dialog.running ? qsTr("Cancel") : qsTr("Close")
            onClicked: {
                if (dialog.running)
                    dialog.verifier.cancel()
                else
                    dialog.close()
            }
        }
    }
}
