import QtQuick

// The web archive search; for now its frame and its interface.
NotBuiltPanel {
    id: panel

    property var archiveModel: null
    property var datePickerParent: null

    signal currentPageRequested()
    signal searchRequested(string provider, string url, string fromDate, string toDate)
    signal snapshotActivated(string provider, string originalUrl, string captureTimestampUtc,
                             string replayUrl)
    signal snapshotCompareRequested(string provider, string originalUrl,
                                    string captureTimestampUtc, string replayUrl)

    // The search itself comes with the panel's content.
    function showCurrentPage(url, resetRange) {
    }

    title: qsTr("Web Archive")
}
