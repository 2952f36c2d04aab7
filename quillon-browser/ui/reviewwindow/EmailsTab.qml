// The EMAILS page of the review window: the mails the acquisition stored, the selected one as
// its raw source, as the engine renders the stored message and as the HTML stored beside it.
// Mails come from outside: their texts are shown as plain text, and the two web views
// show only the acquisition's files under a review profile each.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine

Item {
    id: page

    // The review window: its palette and web view helpers.
    property var reviewWindow
    property var fileMenu
    readonly property var mails: reviewWindow.reviewAcquisition
                                 ? reviewWindow.reviewAcquisition.mails : []

    function showMail(mail) {
        // The raw message, never the stored path: the investigator reads what was received.
        emailText.text = mail.mail
        const preview = quillon.mailForWebEngine(mail.filePath, false)
        console.debug("Mail preview", preview)
        mailView.mailUrl = preview
        mailViewHtml.mailUrl = quillon.mailForWebEngine(mail.filePath, true)
    }

    // A web view of one form of the mail. A path that leads out of the acquisition is refused
    // by the profile's guard; the view then says so instead of showing the engine's error page.
    component MailWebView: ReviewWebView {
        id: view

        property string mailUrl: ""
        property string successfulDownloadUrl: ""
        // The engine's code of a request its profile's guard blocked.
        readonly property int blockedByGuard: -20

        settings.pdfViewerEnabled: true
        settings.pluginsEnabled: true
        onMailUrlChanged: show(mailUrl)
        onUrlChanged: successfulDownloadUrl = ""
        onLoadingChanged: (loadingInfo) => page.reviewWindow.trackReviewWebLoad(view, loadingInfo)
        onPageLoadEnded: (loadingInfo) => {
            if (loadingInfo.status === WebEngineView.LoadFailedStatus
                    && String(loadingInfo.url) === String(view.url)
                    && loadingInfo.errorCode === view.blockedByGuard)
                view.showHtml(page.reviewWindow.unavailableReviewHtml(
                                  qsTr("This mail is not available")))
        }

        Connections {
            target: view.profile

            // Only a file the view shows is ever saved, never the unavailable page.
            function onDownloadRequested(download) {
                const shown = String(view.url)
                page.reviewWindow.handleReviewWebDownload(download, view,
                                                          shown.startsWith("file:") ? shown : "")
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 5
        color: page.reviewWindow.reviewPanel
        border.width: 1
        border.color: page.reviewWindow.reviewBorder
    }

    RowLayout {
        id: emailGrid

        objectName: "emailGrid"
        anchors.fill: parent
        spacing: 0

        ListView {
            id: emailList

            objectName: "emailList"
            Layout.margins: 10
            Layout.preferredWidth: 500
            Layout.fillHeight: true
            clip: true
            model: page.mails
            highlightMoveDuration: 1
            highlight: Rectangle {
                x: 6
                width: Math.max(0, emailList.width - 12)
                radius: 6
                color: "#284A79"
            }
            ScrollBar.vertical: TrelkScrollBar {}

            onCurrentItemChanged: {
                if (currentIndex >= 0 && currentIndex < page.mails.length)
                    page.showMail(page.mails[currentIndex])
            }

            delegate: Item {
                id: emailItem

                objectName: "emailItem"
                width: ListView.view.width
                height: 20

                QuillonText {
                    objectName: "emailItemText"
                    // Inside the highlight bar, which starts 6 px in.
                    x: 12
                    height: 20
                    text: modelData.fileName
                    textFormat: Text.PlainText
                    font.pointSize: 9
                    verticalAlignment: Text.AlignVCenter
                    color: emailItem.ListView.isCurrentItem ? page.reviewWindow.reviewAccent
                                                            : page.reviewWindow.reviewText
                }

                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: (mouse) => {
                        const source = page.reviewWindow.originalReviewFilePath(modelData.filePath)
                        emailList.currentIndex = index
                        if (mouse.button === Qt.RightButton)
                            page.fileMenu.openForFile(source, true, emailItem, mouse.x, mouse.y)
                    }
                }
            }
        }

        Item {
            Layout.preferredWidth: emailGrid.width - 500
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: 25
                    color: page.reviewWindow.reviewPanel

                    TabBar {
                        id: emailBar

                        objectName: "emailBar"
                        anchors.fill: parent
                        anchors.leftMargin: 5
                        clip: true
                        spacing: 5
                        background: Rectangle {
                            color: page.reviewWindow.reviewPanel
                        }

                        CustomTabButton {
                            objectName: "emailSourceTabButton"
                            text: qsTr("SOURCE")
                            font.pointSize: 8
                        }
                        CustomTabButton {
                            objectName: "emailPreviewTabButton"
                            text: qsTr("PREVIEW")
                            font.pointSize: 8
                        }
                        CustomTabButton {
                            objectName: "emailHtmlTabButton"
                            text: qsTr("HTML")
                            font.pointSize: 8
                        }
                    }
                }

                StackLayout {
                    objectName: "emailPages"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.rightMargin: 30
                    Layout.bottomMargin: 5
                    currentIndex: emailBar.currentIndex

                    ScrollView {
                        id: emailScroll

                        clip: true
                        rightPadding: emailScrollBar.width
                        background: Rectangle {
                            radius: 8
                            color: page.reviewWindow.reviewSurface
                            border.width: 1
                            border.color: emailText.activeFocus ? page.reviewWindow.reviewAccent
                                                                : page.reviewWindow.reviewBorder
                        }
                        // A bar of its own loses the style's placement: it is placed here.
                        ScrollBar.vertical: TrelkScrollBar {
                            id: emailScrollBar

                            parent: emailScroll
                            x: emailScroll.width - width
                            y: emailScroll.topPadding
                            height: emailScroll.availableHeight
                            policy: ScrollBar.AlwaysOn
                        }

                        TextArea {
                            id: emailText

                            objectName: "emailText"
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            color: page.reviewWindow.reviewText
                            placeholderTextColor: page.reviewWindow.reviewMutedText
                            selectionColor: "#4A90E2"
                            selectedTextColor: "#EAF2FF"
                            background: null

                            ReadOnlyCopyMenu {}
                        }
                    }

                    MailWebView {
                        id: mailView

                        objectName: "mailView"
                    }

                    MailWebView {
                        id: mailViewHtml

                        objectName: "mailViewHtml"
                    }
                }
            }
        }
    }
}
