import QtQuick
import QtQuick.Layouts

// A transaction row's explorer page, opened through the view's shared
// selection. The explorer, and with it the web engine, exists only while this
// is the open preview; the preview closes only through the selection.
Item {
    id: preview
    objectName: "inlineBlockchainPreview"

    property var selection: null
    property url url: ""
    readonly property bool expanded: !!selection && selection.current === preview

    function open() {
        if (selection)
            selection.current = preview
    }

    visible: expanded
    implicitHeight: expanded ? 520 : 0
    Layout.fillWidth: true
    Layout.minimumWidth: 0
    Layout.preferredWidth: 0

    onUrlChanged: {
        if (viewer.item)
            viewer.item.url = url
    }
    // A row rebuilt with its list leaves no open preview behind.
    Component.onDestruction: {
        if (selection && selection.current === preview)
            selection.current = null
    }

    Loader {
        id: viewer
        objectName: "inlineBlockchainViewer"
        anchors.fill: parent
        active: preview.expanded
        source: preview.selection ? preview.selection.viewerSource : ""
        // Set, not bound: the explorer moves its own address on as its page
        // redirects or follows links, which would undo a binding.
        onLoaded: item.url = preview.url
    }
    QuillonText {
        objectName: "inlineBlockchainViewerError"
        anchors.fill: parent
        visible: viewer.status === Loader.Error
        wrapMode: Text.Wrap
        elide: Text.ElideNone
        textFormat: Text.PlainText
        color: "#F0B16E"
        text: qsTranslate("CaseFileTimestampDialog", "Could not load blockchain viewer.")
    }
}
