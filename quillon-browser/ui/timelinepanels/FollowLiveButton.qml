// The follow-live switch of the live panels: a plain button while the list follows new rows,
// an accent one with the count of unseen rows while paused.
import QtQuick

XAPTDialogButton {
    property bool following: true
    property int unseenCount: 0

    primary: !following
    text: following ? qsTr("PAUSE AUTO-SCROLL")
                    : unseenCount > 0 ? qsTr("FOLLOW LIVE") + " (" + unseenCount + ")"
                                      : qsTr("FOLLOW LIVE")
}
