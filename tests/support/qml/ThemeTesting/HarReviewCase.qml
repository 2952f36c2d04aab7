// The HAR review's cases: a HAR of the set-up's `harFiles` loaded into a model and waited for,
// the model's sort set, and the raw response of a selection waited for. A load, a sort and a
// filter each announce themselves at once; only the reading of the file and of a body takes
// the model's worker threads.
import QtQuick

ThemeCase {
    // Waits for the load to end, whether it parsed the file or not.
    function loadHar(model, name) {
        harFiles.load(model, name)
        verify(model.loading, "the load of " + name + " started")
        tryVerify(() => !model.loading, 10000, "the load of " + name + " ended")
    }

    function loadAndWait(model, name) {
        loadHar(model, name)
        verify(model.loaded, name + " loaded: " + model.errorString)
    }

    function sortBy(model, column, order) {
        while (model.sortColumn !== column || model.sortOrder !== order)
            model.sortByColumn(column)
    }

    // Every request of the HAR, unfiltered and in file order; loaded only when another is.
    function showHar(model, name) {
        if (model.filter !== "")
            model.filter = ""
        if (!model.loaded || !model.sourcePath.endsWith("/" + name + ".har"))
            loadAndWait(model, name)
        sortBy(model, 0, Qt.AscendingOrder)
    }

    function waitForRawResponse(model) {
        tryVerify(() => !model.rawResponseLoading, 10000, "the raw response was read")
    }
}
