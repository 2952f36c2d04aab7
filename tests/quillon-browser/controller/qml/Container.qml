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

    parent: hostWindow ? hostWindow.contentItem : null

    Component.onCompleted: {
        eventModelNullAtCompletion = eventModel === null
        hostWindow.attachSession(container, quillon, config.isVideoEnabled)
    }
}
