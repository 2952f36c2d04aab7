// The RESOURCES page of the review window: the requests and responses captured into the
// acquisition database, or the acquisition's application HAR, with a choice when both exist
// and one search text that filters either. The HAR is read the first time its page is seen.
// Its texts are the review window's own (context EvidenceReview).
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import QtQuick.Layouts

Item {
    id: resTab

    // The review window: its palette.
    property var reviewWindow

    readonly property bool rrAvailable: !!quillon.rrModel && quillon.rrModel.sourceRowCount > 0
    readonly property bool harRequested: !!quillon.reviewAcquisition
                                         && quillon.reviewAcquisition.doApplicationNetworkHar
    readonly property bool harAvailable: quillon.applicationNetworkHarAvailable
    readonly property bool harChoiceVisible: harRequested || harAvailable
    readonly property string resourceViewTitle: {
        if (rrAvailable && !harAvailable)
            return qsTranslate("EvidenceReview", "Network resource view (RR)")
        if (harAvailable && !rrAvailable)
            return qsTranslate("EvidenceReview", "Network resource view (HAR)")
        return qsTranslate("EvidenceReview", "Network resource view")
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 5

        RowLayout {
            objectName: "resourceTitleRow"
            Layout.fillWidth: true
            Layout.preferredHeight: 30
            Layout.minimumHeight: 30
            Layout.maximumHeight: 30
            visible: resTab.rrAvailable || resTab.harChoiceVisible
            spacing: 8

            QuillonText {
                objectName: "resourceViewTitle"
                Layout.fillHeight: true
                text: resTab.resourceViewTitle
                color: resTab.reviewWindow.reviewText
                font.pointSize: 9
                verticalAlignment: Text.AlignVCenter
            }

            TabBar {
                id: resourceViewSelector

                objectName: "resourceViewSelector"
                Layout.preferredWidth: 184
                Layout.preferredHeight: 30
                visible: resTab.rrAvailable && resTab.harAvailable
                currentIndex: resTab.rrAvailable ? 0 : 1
                background: Item {}

                CustomTabButton {
                    objectName: "resourceViewRR"
                    fixedTabWidth: 90
                    text: qsTranslate("EvidenceReview", "RR")
                    font.pointSize: 8
                    enabled: resTab.rrAvailable
                }
                CustomTabButton {
                    objectName: "resourceViewHAR"
                    fixedTabWidth: 90
                    text: qsTranslate("EvidenceReview", "HAR")
                    font.pointSize: 8
                    enabled: resTab.harChoiceVisible
                }
            }

            Rectangle {
                objectName: "resourceSearchBox"
                Layout.preferredWidth: 300
                Layout.minimumWidth: 220
                Layout.preferredHeight: 30
                radius: 7
                color: resTab.reviewWindow.reviewHeader
                border.width: 1
                border.color: resourceSearch.activeFocus ? resTab.reviewWindow.reviewAccent
                                                         : resTab.reviewWindow.reviewBorder

                TextField {
                    id: resourceSearch

                    objectName: "resourceSearch"
                    anchors.fill: parent
                    anchors.margins: 1
                    enabled: resourceViewSelector.currentIndex === 1 ? resTab.harAvailable
                                                                     : resTab.rrAvailable
                    placeholderText: qsTranslate("EvidenceReview", "Type in to search")
                    placeholderTextColor: resTab.reviewWindow.reviewMutedText
                    color: resTab.reviewWindow.reviewText
                    selectionColor: "#4A90E2"
                    selectedTextColor: "#EAF2FF"
                    font.pointSize: 9
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 0
                    bottomPadding: 0
                    verticalAlignment: TextInput.AlignVCenter
                    background: Item {}
                }
            }

            Item { Layout.fillWidth: true }
        }

        StackLayout {
            objectName: "resourceStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: resTab.harChoiceVisible ? resourceViewSelector.currentIndex : 0

            Item {
                RRRaw {
                    objectName: "rrRaw"
                    visible: true
                    filterText: resourceSearch.text
                }
            }

            // Read when first seen, and asked again (a no-op once read) each time it shows.
            Item {
                id: harPage

                objectName: "harPage"

                function requestHar() {
                    if (visible && resTab.harAvailable)
                        quillon.loadApplicationNetworkHarForReview()
                }

                onVisibleChanged: requestHar()
                Component.onCompleted: requestHar()

                HarReview {
                    objectName: "harReview"
                    anchors.fill: parent
                    harModel: quillon.harReviewModel
                    filterText: resourceSearch.text
                }
            }
        }
    }
}
