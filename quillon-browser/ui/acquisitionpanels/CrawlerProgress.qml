// The progress of a crawl: the page in hand out of those known, or only the address while
// the crawl clicks an element. Stop marks the crawler cancelled; it ends at its next step.
import QtQuick

AcquisitionProgressPanel {
    id: popup

    readonly property var crawler: quillon ? quillon.crawler : null
    readonly property bool clicker: crawler ? crawler.isClicker : false
    readonly property bool cancelled: crawler ? crawler.isCanceled : false

    title: clicker || !crawler ? qsTr("Crawling...")
                               : qsTr("Crawling ") + crawler.current + "/" + crawler.total
    detailText: crawler ? crawler.currentUrl : ""
    loaderSource: quillon ? quillon.loader : ""
    acquisitionInformationModel: quillon ? quillon.acquisitionInformationModel : null
    progressVisible: !clicker
    progressValue: crawler && crawler.total > 0 ? crawler.current / crawler.total : 0
    stopVisible: true
    stopEnabled: !cancelled
    stopText: cancelled ? qsTr("STOPPING...") : qsTr("STOP")

    onStopRequested: {
        if (!crawler || cancelled)
            return
        if (typeof quillon.userAction === "function")
            quillon.userAction(qsTr("Crawler interrupted by the user"), 0, 0)
        crawler.isCanceled = true
    }
}
