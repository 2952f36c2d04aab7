import QtQuick
import QtQuick.Layouts
import "." as QuillonUi

// The network route of the web acquisition form: no proxy, a stored proxy,
// every stored proxy in turn (batch), Tor, or I2P with an outproxy. The form
// only records the choice; the controller and the browser act on it after
// the start.
ColumnLayout {
    id: route

    property var acquisition: null
    property bool isBatch: false
    property int labelWidth: 150
    property int fieldWidth: 360
    property int fieldHeight: 32
    property int proxyFieldWidth: 240
    readonly property bool i2pSelected: proxyCombo.i2pSelected
    readonly property bool torTicked: tor.checked
    readonly property var storedProxies: controller ? controller.proxies : []
    // "No proxy", the stored proxies, then I2P.
    readonly property var entries: {
        const list = [{name: qsTranslate("AcquisitionForm", "No proxy"), id: null, publicIP: ""}]
        for (let i = 0; i < storedProxies.length; ++i)
            list.push(storedProxies[i])
        list.push({name: "I2P + Internet", i2p: true, id: "i2p"})
        return list
    }

    signal torClicked(bool ticked)

    function entryText(entry) {
        if (!entry)
            return qsTranslate("AcquisitionForm", "No proxy")
        const address = entry.publicIP
        if (address === undefined || address === null || address === "")
            return entry.name
        return entry.name + " (" + entry.country + " : " + address + ")"
    }

    // A stored proxy chosen in the enabled list goes into the configured
    // proxy; any other route switches the configured one off. Either way it
    // is saved.
    function applyProxy() {
        const index = proxyCombo.currentIndex
        if (proxyCombo.enabled && !proxyCombo.i2pSelected && index > 0
                && index <= storedProxies.length) {
            const chosen = storedProxies[index - 1]
            proxy.enabled = true
            proxy.ip = chosen.ip
            proxy.port = chosen.port
            proxy.userName = chosen.userName
            proxy.password.plainPassword = chosen.password.plainPassword
            proxy.type = chosen.type
        } else {
            proxy.enabled = false
        }
        controller.saveProxy()
    }

    // The address is provisional: the browser reports the one it really uses.
    function writeRoute() {
        const i2p = proxyCombo.i2pSelected
        acquisition.i2pEnabled = i2p
        acquisition.i2pOutproxy = i2p ? i2pOutproxy.text.trim() : ""
        controller.useAllProxies = isBatch && useAllProxies.checked
        if (i2p)
            acquisition.ip = ""
        else if (proxy.enabled)
            acquisition.ip = proxy.country + " : " + proxy.publicIP
        else
            acquisition.ip = controller.noproxy.country + " : " + controller.noproxy.publicIP
    }

    spacing: 4

    RowLayout {
        Layout.preferredHeight: route.fieldHeight + 4
        spacing: 0

        QuillonUi.QuillonText {
            Layout.preferredWidth: route.isBatch ? 75 : route.labelWidth
            Layout.preferredHeight: route.fieldHeight
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            verticalAlignment: Text.AlignVCenter
            text: qsTranslate("AcquisitionForm", "Proxy")
        }

        // "Use All" and "TOR Proxy" disable each other while ticked, so at
        // most one of them is.
        QuillonUi.CheckBox {
            id: useAllProxies

            objectName: "useAllProxies"
            Layout.preferredWidth: 70
            visible: route.isBatch
            enabled: !tor.checked && route.storedProxies.length > 0
            text: qsTranslate("AcquisitionForm", "Use All")
        }

        QuillonUi.ComboBox {
            id: proxyCombo

            readonly property var currentEntry: currentIndex >= 0 ? route.entries[currentIndex] : null
            // The I2P entry counts only while the list may be used.
            readonly property bool i2pSelected: enabled && !!currentEntry && currentEntry.i2p === true

            objectName: "acquisitionProxyCombo"
            Layout.preferredWidth: route.proxyFieldWidth
            Layout.preferredHeight: route.fieldHeight
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            Layout.leftMargin: 2
            model: route.entries
            textRole: "name"
            valueRole: "id"
            currentIndex: 0
            enabled: !useAllProxies.checked && !tor.checked
            displayText: route.entryText(currentEntry)
            contentItem: QuillonUi.FormComboText { box: proxyCombo }
            delegate: QuillonUi.FormListOption {
                box: proxyCombo
                rowIndex: index
                optionText: route.entryText(modelData)
            }
        }

        QuillonUi.CheckBox {
            id: tor

            objectName: "tor"
            Layout.preferredWidth: 100
            Layout.leftMargin: 8
            enabled: !useAllProxies.checked
            text: qsTranslate("AcquisitionForm", "TOR Proxy")
            onClicked: {
                route.acquisition.isTorEnabled = checked
                route.torClicked(checked)
            }
        }

        Item { Layout.fillWidth: true }
    }

    RowLayout {
        Layout.preferredHeight: route.fieldHeight + 4
        visible: proxyCombo.i2pSelected
        spacing: 0

        QuillonUi.QuillonText {
            Layout.preferredWidth: route.labelWidth
            Layout.preferredHeight: route.fieldHeight
            verticalAlignment: Text.AlignVCenter
            text: "I2P outproxy"
        }

        QuillonUi.QuillonTextField {
            id: i2pOutproxy

            objectName: "acquisitionI2pOutproxy"
            Layout.preferredWidth: route.fieldWidth
            Layout.preferredHeight: route.fieldHeight
            text: controller ? controller.defaultI2pOutproxy : ""
            placeholderText: controller ? controller.defaultI2pOutproxy : ""
        }
    }
}
