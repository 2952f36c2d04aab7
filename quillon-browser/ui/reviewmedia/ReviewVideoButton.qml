// A transport button of the review video player: a 34-px icon button with its tool tip below.
import QtQuick
import QtQuick.Layouts

CustomButton {
    Layout.preferredWidth: 34
    Layout.preferredHeight: 34
    size: 22
}
