// The progress of a mail login, header fetch or download, titled by the mail controller.
// Stop asks the controller once; it stops after the message in hand.
import QtQuick

AcquisitionProgressPanel {
    id: popup

    readonly property var mail: quillon ? quillon.mailController : null
    readonly property bool stopAsked: mail ? mail.stopRequested : false
    readonly property bool cancelMode: mail ? mail.cancelMode : false

    title: mail ? mail.progress : ""
    loaderSource: quillon ? quillon.loader : ""
    acquisitionInformationModel: quillon ? quillon.acquisitionInformationModel : null
    stopVisible: mail ? mail.canStop : false
    stopEnabled: !stopAsked
    stopText: {
        if (stopAsked)
            return cancelMode ? qsTr("CANCELING...") : qsTr("STOPPING...")
        return cancelMode ? qsTr("CANCEL") : qsTr("STOP")
    }

    onStopRequested: {
        if (!mail || stopAsked)
            return
        if (typeof quillon.userAction === "function")
            quillon.userAction(cancelMode ? qsTr("Mail loading canceled by the user")
                                          : qsTr("Mail download interrupted by the user"), 0, 0)
        if (typeof mail.requestStop === "function")
            mail.requestStop()
    }
}
