// The progress of a page shot: what the page engine has taken so far, its comment expansion
// and how close it is to the end of the page. Stop asks the engine once.
import QtQuick

AcquisitionProgressPanel {
    id: popup

    property bool stopping: false
    readonly property var engine: quillon ? quillon.vevovovir : null
    readonly property string separator: "   |   "

    function ratio(value, maximum) {
        return maximum > 0 ? value / maximum : 0
    }

    function detailParts() {
        if (!engine)
            return []
        const parts = []
        if (!quillon.debug) {
            if (engine.doScreenshots || (!engine.doSource && !engine.doExpand))
                parts.push(qsTr("Content height:") + " " + engine.pageShotContentLength + " "
                           + qsTr("pixels"))
            if (engine.doSource)
                parts.push(qsTr("Source Length:") + " " + engine.pageShotSourceLength)
        }
        if (engine.doScreenshots)
            parts.push(qsTr("Images Taken:") + " " + engine.imagesTaken
                       + (engine.rendererCrashed ? " " + qsTr("(stopped)") : ""))
        return parts
    }

    function secondaryParts() {
        if (!engine)
            return []
        const parts = []
        if (engine.doExpand)
            parts.push(qsTr("Expanding comments"))
        if (engine.contentLoadingSpinners > 0)
            parts.push(qsTr("Waiting for content to load:") + " " + engine.contentLoadingSpinners
                       + " " + qsTr("active spinners"))
        return parts
    }

    title: qsTr("Capturing page evidence")
    loaderSource: quillon ? quillon.loader : ""
    acquisitionInformationModel: quillon ? quillon.acquisitionInformationModel : null
    detailText: detailParts().join(separator)
    secondaryText: secondaryParts().join(separator)
    secondaryProgressVisible: engine ? engine.doExpand : false
    secondaryProgressValue: engine ? ratio(engine.expanderRetries, engine.expanderRetriesMax) : 0
    progressVisible: true
    progressValue: engine ? ratio(engine.pageShotRetries, engine.pageShotRetriesMax) : 0
    stopVisible: true
    stopEnabled: !stopping
    stopText: stopping ? qsTr("STOPPING...") : qsTr("STOP")

    onStopRequested: {
        if (stopping)
            return
        stopping = true
        if (quillon && typeof quillon.userAction === "function")
            quillon.userAction(qsTr("Autoscroll interrupted by the user"), 0, 0)
        if (engine)
            engine.pageShotCancelled = true
    }
}
