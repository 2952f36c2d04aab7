import QtQuick

// Over the track while the timeline model cannot be read: why, as the model says it.
Column {
    id: notice

    required property Item timeline

    objectName: "unavailableNotice"
    spacing: 7
    visible: !timeline.modelAvailable

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: qsTranslate("AcquisitionTimeline", "ACQUISITION TIMELINE UNAVAILABLE")
        color: "#FF9B96"
        font.pixelSize: notice.timeline.titleFontSize
        font.bold: true
    }
    // The model's error names paths and the database's own message: plain text.
    Text {
        objectName: "unavailableReason"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        textFormat: Text.PlainText
        text: notice.timeline.safeText(
                  notice.timeline.modelValue("error", ""),
                  qsTranslate("AcquisitionTimeline",
                              "The acquisition evidence database could not be read."))
        color: "#8AA0BF"
        font.pixelSize: notice.timeline.bodyFontSize
    }
}
