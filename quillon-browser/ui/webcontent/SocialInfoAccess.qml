import QtQuick

// When the social information of the main browser's page may be read, and
// the rules that close its dialog: the page it reads is no longer the one
// shown, or a capture starts.
QtObject {
    id: access

    property var dialog: null
    property var view: 0
    readonly property var model: quillon.socialInfoModel
    readonly property bool enabled: !!model && model.available && !model.busy
                                    && !quillon.isBusy && !window.mainFormBlocked
                                    && !!view && !view.loading
                                    && /^https?:\/\//i.test(view.url.toString())

    function open() {
        if (enabled && model.inspect(view))
            dialog.open()
    }

    onViewChanged: {
        if (dialog.visible || (model && model.busy)) {
            dialog.close()
            model.cancel()
        }
    }

    readonly property Connections busyWatch: Connections {
        target: quillon
        function onIsBusyChanged() {
            if (quillon.isBusy && access.dialog.visible)
                access.dialog.close()
        }
    }
}
