import QtQuick
import QtTest
import ThemeTesting
import "qrc:/RegionGeometry.js" as RegionGeometry

// The press rule both region selectors take their operations from: every handle and the
// edge of the inner band, for the bands both selectors give a side of 32 or more (8) and a
// side of 20 (5), and for a band that differs by axis or is empty.
ThemeCase {
    name: "RegionGeometry"

    readonly property int reach: 8

    // [tag, x, y, operation] on the 200 x 100 rectangle, for an inner band of b.
    function handles(b) {
        return [
            ["top-left corner", 100 + b, 100 + b, "top-left"],
            ["top-left beyond the band", 100 + b + 0.5, 100 + b, "top"],
            ["top-right corner", 300 - b, 100, "top-right"],
            ["bottom-left corner", 100, 200 - b, "bottom-left"],
            ["bottom-right corner", 300 - b, 200 - b, "bottom-right"],
            ["left band edge", 100 + b, 150, "left"],
            ["left beyond the band", 100 + b + 0.5, 150, "move"],
            ["right band edge", 300 - b, 150, "right"],
            ["right beyond the band", 300 - b - 0.5, 150, "move"],
            ["top band edge", 200, 100 + b, "top"],
            ["top beyond the band", 200, 100 + b + 0.5, "move"],
            ["bottom band edge", 200, 200 - b, "bottom"],
            ["bottom beyond the band", 200, 200 - b - 0.5, "move"],
            ["centre", 200, 150, "move"],
            ["left at the reach", 100 - reach, 150, "left"],
            ["left past the reach", 100 - reach - 0.5, 150, ""],
            ["bottom-right at the reach", 300 + reach, 200 + reach, "bottom-right"],
            ["below past the reach", 200, 200 + reach + 0.5, ""],
            ["top-left outside", 100 - reach, 100 - reach, "top-left"],
        ]
    }

    function test_operationAt_data() {
        const wide = Qt.rect(100, 100, 200, 100)
        let rows = []
        for (const b of [8, 5]) {
            for (const [tag, x, y, operation] of handles(b))
                rows.push({ tag: "band " + b + ": " + tag, rect: wide, band: () => b,
                            x: x, y: y, operation: operation })
        }
        // A quarter of each side: 5 across, 8 down.
        const quarter = side => Math.min(reach, side / 4)
        const tall = Qt.rect(100, 100, 20, 100)
        rows.push({ tag: "by axis: left band edge", rect: tall, band: quarter, x: 105, y: 150,
                    operation: "left" })
        rows.push({ tag: "by axis: beyond the left band", rect: tall, band: quarter, x: 106,
                    y: 150, operation: "move" })
        rows.push({ tag: "by axis: top band edge", rect: tall, band: quarter, x: 110, y: 108,
                    operation: "top" })
        rows.push({ tag: "by axis: beyond the top band", rect: tall, band: quarter, x: 110,
                    y: 109, operation: "move" })
        const thin = Qt.rect(100, 100, 1, 100)
        rows.push({ tag: "no band: left edge", rect: thin, band: () => 0, x: 100, y: 150,
                    operation: "left" })
        rows.push({ tag: "no band: right edge", rect: thin, band: () => 0, x: 101, y: 150,
                    operation: "right" })
        rows.push({ tag: "no band: between the edges", rect: thin, band: () => 0, x: 100.5,
                    y: 150, operation: "move" })
        return rows
    }

    function test_operationAt(data) {
        compare(RegionGeometry.operationAt(data.rect, data.x, data.y, reach, data.band),
                data.operation)
    }
}
