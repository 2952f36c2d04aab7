// How the web crawler works before it starts. OK writes the chosen mode into the crawler
// and then reports it through ok, even when the creator no longer wants the answer.
import QtQuick

DialogPanel {
    id: dialog

    signal ok()

    objectName: "crawlerOptions"
    title: qsTr("Web Crawler")
    spacing: 18

    // Every opening starts at the plain crawler, whatever was chosen last.
    onAboutToShow: crawlerMode.checked = true

    Column {
        width: parent.width
        spacing: 10

        XAPTRadioButton {
            id: crawlerMode
            objectName: "crawlerOptionsLinks"
            width: parent.width
            text: qsTr("Crawler")
            checked: true

            RRToolTip {
                objectName: "crawlerOptionsLinksToolTip"
                below: true
                visible: crawlerMode.hovered
                text: qsTr("This mode loads and forensically acquires page shots for all pages "
                           + "linked from the current page.\nThe Crawler operates one level deep "
                           + "and only acquires pages within the same domain.")
            }
        }
        XAPTRadioButton {
            id: clicker
            objectName: "crawlerOptionsClicker"
            width: parent.width
            text: qsTr("Multipage Sites Crawler")

            RRToolTip {
                objectName: "crawlerOptionsClickerToolTip"
                below: true
                visible: clicker.hovered
                text: qsTr("This mode is designed to acquire page shots from websites with "
                           + "multiple sequential pages (typically classified ads websites).\n"
                           + "Once selected, the user must indicate which button the tool should "
                           + "press to navigate to the next page.")
            }
        }
        XAPTRadioButton {
            id: collect
            objectName: "crawlerOptionsCollect"
            width: parent.width
            text: qsTr("Multipage Products Sites Crawler")

            RRToolTip {
                objectName: "crawlerOptionsCollectToolTip"
                below: true
                visible: collect.hovered
                text: qsTr("This mode is designed to acquire page shots from websites with "
                           + "multiple sequential pages (typically classified ads websites).\n"
                           + "Once selected, the user must indicate which button the tool should "
                           + "press to navigate to the next page.\nIf the page contains further "
                           + "links (tipically products links) then the tool will collect all "
                           + "the links and after the collection of all the pages,\nthe tool will "
                           + "go and collect one by one every product page.")
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12

        XAPTDialogButton {
            id: okButton
            objectName: "crawlerOptionsOk"
            primary: true
            text: qsTr("OK")
            onClicked: {
                quillon.crawler.isClicker = clicker.checked
                quillon.crawler.collectUrls = collect.checked
                if (quillon.crawler.collectUrls)
                    quillon.crawler.isClicker = true
                dialog.ok()
                dialog.close()
            }
        }
        XAPTDialogButton {
            id: canceButton
            objectName: "crawlerOptionsCancel"
            text: qsTr("CANCEL")
            onClicked: dialog.close()
        }
    }
}
