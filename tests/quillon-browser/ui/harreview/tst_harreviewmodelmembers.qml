import QtQuick
import QtTest
import ThemeTesting

// The HAR review model's members as the screen reads them from QML, over HARs the real
// recorder wrote: the keys and types of a request's map, the order of the signals of a load,
// a failed load and a clear, a second selection's body replacing the first's with no signal
// for the first, and the timing labels left untranslated under a translation of every text.
Item {
    id: scene
    width: 200
    height: 100

    property var heard: []

    // Every notification the screen follows, in the order the model sends them.
    Connections {
        target: harReviewModel

        function onSourceChanged() { scene.heard.push("source") }
        function onErrorStringChanged() { scene.heard.push("errorString") }
        function onLoadedChanged() { scene.heard.push("loaded") }
        function onLoadingChanged() { scene.heard.push("loading") }
        function onFilterChanged() { scene.heard.push("filter") }
        function onRawResponseLoadingChanged() { scene.heard.push("rawResponseLoading") }
        function onRawResponseErrorChanged() { scene.heard.push("rawResponseError") }
        function onRawResponseChanged() { scene.heard.push("rawResponse") }
        function onModelReset() { scene.heard.push("reset") }
        function onSummaryChanged() { scene.heard.push("summary") }
        function onCountChanged() { scene.heard.push("count") }
    }

    HarReviewCase {
        name: "HarReviewModelMembers"

        readonly property var model: harReviewModel
        readonly property var texts: ["method", "url", "host", "statusText", "mimeType",
                                      "startedDateTime", "requestHeaders", "responseHeaders",
                                      "timings"]
        readonly property var numbers: ["durationMs", "startedOffsetMs", "waterfallStartRatio",
                                        "waterfallWidthRatio"]

        function heardSince(mark) {
            return scene.heard.slice(mark)
        }

        function test_getKeysAndTypes() {
            showHar(model, "requests")
            verify(model.visibleRequestCount > 0)
            const entry = model.get(0)
            compare(Object.keys(entry).sort(),
                    texts.concat(numbers, ["status", "transferSize", "failed"]).sort())
            for (const key of texts)
                compare(typeof entry[key], "string", key)
            for (const key of numbers)
                compare(typeof entry[key], "number", key)
            verify(Number.isInteger(entry.status), "status " + entry.status)
            verify(Number.isInteger(entry.transferSize), "transferSize " + entry.transferSize)
            compare(typeof entry.failed, "boolean")
            compare(entry.timings.split("\n").map(line => line.split(":")[0]),
                    ["Blocked", "DNS", "Connect", "Send", "Wait", "Receive", "SSL"])
            for (const row of [-1, model.visibleRequestCount])
                compare(Object.keys(model.get(row)).length, 0, "row " + row)
        }

        function test_timingLabelsUntranslated() {
            pseudoTranslation.enabled = true
            loadAndWait(model, "other")
            const labels = model.get(0).timings.split("\n").map(line => line.split(":")[0])
            pseudoTranslation.enabled = false
            compare(labels, ["Blocked", "DNS", "Connect", "Send", "Wait", "Receive", "SSL"])
        }

        // From a loaded HAR with no error: the start, then the end of a load of another file,
        // of a file that does not parse, and a clear of a filtered model with a body read.
        function test_signalOrders() {
            showHar(model, "requests")
            model.clearRawResponse()
            let mark = scene.heard.length
            harFiles.load(model, "other")
            compare(heardSince(mark), ["source", "loaded", "loading", "reset", "summary", "count"],
                    "a load's start")
            mark = scene.heard.length
            tryVerify(() => !model.loading, 10000)
            compare(heardSince(mark), ["loading", "reset", "summary", "count", "loaded"],
                    "a load's end")

            mark = scene.heard.length
            harFiles.load(model, "broken")
            tryVerify(() => !model.loading, 10000)
            compare(heardSince(mark), ["source", "loaded", "loading", "reset", "summary", "count",
                                       "loading", "errorString"], "a failed load")
            verify(model.errorString !== "")

            showHar(model, "requests")
            model.filter = "a"
            model.loadRawResponse(0)
            waitForRawResponse(model)
            verify(model.rawResponseLoaded, model.rawResponseError)
            mark = scene.heard.length
            harFiles.clear(model)
            compare(heardSince(mark), ["loaded", "source", "filter", "rawResponse", "reset",
                                       "summary", "count"], "a clear")
        }

        // The first read's result comes after the second selection: dropped, with no signal.
        function test_secondSelectionReplacesTheFirst() {
            showHar(model, "requests")
            verify(model.visibleRequestCount > 1)
            model.loadRawResponse(1)
            waitForRawResponse(model)
            const second = model.rawResponseText
            model.loadRawResponse(0)
            waitForRawResponse(model)
            const first = model.rawResponseText
            verify(first !== second, "two bodies that differ")

            model.loadRawResponse(0)
            const mark = scene.heard.length
            model.loadRawResponse(1)
            waitForRawResponse(model)
            compare(model.rawResponseText, second)
            compare(heardSince(mark).filter(name => name === "rawResponse").length, 1,
                    "one result announced: " + heardSince(mark))
        }
    }
}
