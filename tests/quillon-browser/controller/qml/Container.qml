import QtQuick

// The tests' web container: attaches to the acquisition window as the
// program's does and records what the controller asks of it.
Item {
    id: container
    objectName: "testWebContainer"

    property var hostWindow: null
    property var calls: []
    // QML sees the event model only once the container is complete.
    property bool eventModelNullAtCompletion: false

    function record(name, args) {
        calls = calls.concat([[name].concat(args)])
    }
    function go2Url(url) { record("go2Url", [url]) }
    function crawlClicker(className, text) { record("crawlClicker", [className, text]) }
    function openCrawlerProgress() { record("openCrawlerProgress", []) }
    function closeCrawlerProgress() { record("closeCrawlerProgress", []) }
    function nextTest() { record("nextTest", []) }
    function closeVideoProgress() { record("closeVideoProgress", []) }
    function closeVideoProgressWithError() { record("closeVideoProgressWithError", []) }
    // The tests open their own views.
    function startAcquisition() {}
    function openVideoProgress() {}

    // The window starts the recording once it shows; the tests start it
    // themselves, after setting their options, as the window would.
    QtObject {
        id: backend
        readonly property int screen: quillon.screen
        readonly property bool isScreenshot: quillon.isScreenshot
        function setWindow(window) { quillon.setWindow(window) }
        function hideWindowFromTaskbar() { quillon.hideWindowFromTaskbar() }
        function startRecording(window, left, top) {}
        function endSession(reason) { quillon.endSession(reason) }
    }

    parent: hostWindow ? hostWindow.contentItem : null

    Component.onCompleted: {
        eventModelNullAtCompletion = eventModel === null
        hostWindow.attachSession(container, backend, config.isVideoEnabled)
    }
}
