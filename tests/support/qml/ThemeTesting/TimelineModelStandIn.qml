// The members of the review's timeline model that its screen reads, for what the real model
// never does: a range of any value, events of any shape or source, a query that throws or
// answers with anything. Every query's two arguments are kept, in order.
import QtQuick

QtObject {
    property var available: true
    property string error: ""
    property int count: 0
    property var acquisitionStartUtcMs: 0
    property var acquisitionEndUtcMs: 0
    property var sourceCoverage: ({ cookie: { available: true }, certificate: { available: true },
                                    evidence: { available: true }, video: { available: true } })
    // The events it holds, answered by time as the model does.
    property var events: []
    // When set, every query answers this as it is, whatever the window.
    property var answer: undefined
    property bool throwing: false
    property var queries: []

    signal modelReset()
    signal rangeChanged()

    function eventsInRange(startUtcMs, endUtcMs) {
        queries = queries.concat([[startUtcMs, endUtcMs]])
        if (throwing)
            throw new Error("The timeline query failed")
        if (answer !== undefined)
            return answer
        return events.filter(event => event.timestampUtcMs >= startUtcMs
                                      && event.timestampUtcMs <= endUtcMs)
    }
}
