// The tabs of one browser, in an object model, one shown at a time. Every tab stays loaded:
// a hidden tab's loads reach the chain of custody as the shown one's do.
import QtQuick
import QtQml.Models

Rectangle {
    id: stack

    signal newTabRequested(var request)
    signal closeRequested(int index)

    property int currentIndex: 0
    readonly property var currentTab: currentIndex >= 0 && currentIndex < model.count
                                      ? model.get(currentIndex) : undefined
    property alias count: model.count

    function createNewTab(properties) {
        const tab = factory.createObject(stack, properties)
        model.append(tab)
        return tab
    }

    function closeTab(index) {
        const tab = model.get(index)
        model.remove(index)
        tab.destroy()
    }

    color: quillon.isScreenshot ? "white" : "transparent"

    ObjectModel {
        id: model
    }

    Component {
        id: factory

        WebTab {
            // The tab's position, which is also its button's in the strip.
            readonly property int index: ObjectModel.index

            anchors.fill: parent
            visible: index === stack.currentIndex
            onCloseRequested: stack.closeRequested(index)
            onNewTabRequested: request => stack.newTabRequested(request)
        }
    }
}
