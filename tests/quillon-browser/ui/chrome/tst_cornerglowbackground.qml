import QtQuick
import QtTest
import ThemeTesting
import "qrc:/"

// The glow background drawn through OpenGL on the test's own display, compared pixel by pixel
// with its gradients worked out here: each layer an elliptical radial gradient whose stops are
// interpolated premultiplied, as Qt Quick draws gradients, laid over the layers beneath.
Item {
    id: root
    width: 1000
    height: 700

    CornerGlowBackground {
        id: glow
        width: 1000
        height: 700
    }

    ThemeCase {
        name: "CornerGlowBackground"

        // Each stop: position, red, green, blue, alpha before the strength.
        readonly property var cornerStops: [[0.00, 0.02, 0.48, 0.82, 0.88],
                                            [0.32, 0.03, 0.29, 0.52, 0.64],
                                            [0.68, 0.02, 0.11, 0.23, 0.24],
                                            [1.00, 0, 0, 0, 0]]
        readonly property var lowerStops: [[0.00, 0.00, 0.35, 0.65, 0.48],
                                           [0.42, 0.02, 0.19, 0.38, 0.28],
                                           [1.00, 0, 0, 0, 0]]
        readonly property var centreStops: [[0.00, 0.015, 0.04, 0.08, 0.78],
                                            [0.62, 0.015, 0.04, 0.08, 0.42],
                                            [1.00, 0, 0, 0, 0]]
        // Bottom to top: centre as a fraction of the size, radii as factors of it.
        readonly property var layers: [
            { name: "topLeftGlow", cx: 0, cy: 0, fx: 0.72, fy: 1.35, stops: cornerStops },
            { name: "topRightGlow", cx: 1, cy: 0, fx: 0.72, fy: 1.35, stops: cornerStops },
            { name: "bottomLeftGlow", cx: 0, cy: 1, fx: 0.62, fy: 1.15, stops: lowerStops },
            { name: "bottomRightGlow", cx: 1, cy: 1, fx: 0.62, fy: 1.15, stops: lowerStops },
            { name: "centreShade", cx: 0.5, cy: 0.5, fx: 0.42, fy: 0.62, stops: centreStops }]
        // What 8-bit gradient textures and six 8-bit blends may round away, per channel.
        readonly property int roundingTolerance: 3

        function init() {
            glow.width = 1000
            glow.height = 700
            glow.strength = 0.95
            glow.baseColor = "#06111F"
        }

        function layerNamed(name) {
            for (let i = 0; i < glow.children.length; ++i)
                if (glow.children[i].objectName === name)
                    return glow.children[i]
            return null
        }

        function premultipliedStop(stop, strength) {
            const alpha = Math.min(1, Math.max(0, stop[4] * strength))
            return [stop[1] * alpha, stop[2] * alpha, stop[3] * alpha, alpha]
        }

        // The gradient's premultiplied colour at position t; transparent from 1 on.
        function gradientAt(stops, t, strength) {
            for (let i = 1; i < stops.length; ++i) {
                if (t < stops[i][0]) {
                    const u = (t - stops[i - 1][0]) / (stops[i][0] - stops[i - 1][0])
                    const from = premultipliedStop(stops[i - 1], strength)
                    const to = premultipliedStop(stops[i], strength)
                    return from.map((value, channel) => value + (to[channel] - value) * u)
                }
            }
            return [0, 0, 0, 0]
        }

        // The colour of the pixel at (x, y), as 0-255 channels.
        function expectedPixel(x, y, width, height, strength, base) {
            let colour = [base.r, base.g, base.b]
            for (const l of layers) {
                const rx = Math.max(l.fx * width, 1)
                const ry = Math.max(l.fy * height, 1)
                const dx = (x + 0.5 - l.cx * width) / rx
                const dy = (y + 0.5 - l.cy * height) / ry
                const over = gradientAt(l.stops, Math.sqrt(dx * dx + dy * dy), strength)
                colour = colour.map((value, channel) => over[channel] + value * (1 - over[3]))
            }
            return colour.map(value => value * 255)
        }

        // The corners, the edge midpoints, the centre and a grid over the whole item.
        function samplePoints(width, height) {
            const points = [[0, 0], [width - 1, 0], [0, height - 1], [width - 1, height - 1],
                            [width / 2, 0], [width / 2, height - 1], [0, height / 2],
                            [width - 1, height / 2], [width / 2, height / 2]]
            for (let y = 25; y < height; y += 50)
                for (let x = 25; x < width; x += 50)
                    points.push([x, y])
            return points
        }

        // Every sampled pixel against the formula; the largest difference found is returned.
        function compareWithFormula(image, base) {
            let largest = 0
            for (const [x, y] of samplePoints(glow.width, glow.height)) {
                const wanted = expectedPixel(x, y, glow.width, glow.height, glow.strength, base)
                const shown = image.pixel(x, y)
                const got = [shown.r * 255, shown.g * 255, shown.b * 255]
                const difference = Math.max(...got.map((v, c) => Math.abs(v - wanted[c])))
                largest = Math.max(largest, difference)
                verify(difference <= roundingTolerance,
                       "(" + x + ", " + y + ") shows " + got.map(Math.round) + ", formula "
                       + wanted.map(v => v.toFixed(1)))
                fuzzyCompare(shown.a, 1, 0, "opaque at (" + x + ", " + y + ")")
            }
            return largest
        }

        function test_pixelsFollowTheFormula_data() {
            return [{ tag: "1000 x 700 at 0.95", width: 1000, height: 700, strength: 0.95,
                      base: "#06111F" },
                    { tag: "full strength", width: 1000, height: 700, strength: 1,
                      base: "#06111F" },
                    { tag: "strength 0: the base alone", width: 1000, height: 700, strength: 0,
                      base: "#06111F" },
                    { tag: "another base colour", width: 1000, height: 700, strength: 0.95,
                      base: "#4A2010" },
                    { tag: "half as wide", width: 500, height: 700, strength: 0.95,
                      base: "#06111F" },
                    { tag: "wider than 1.875 heights", width: 1000, height: 400, strength: 0.95,
                      base: "#06111F" }]
        }
        function test_pixelsFollowTheFormula(data) {
            glow.width = data.width
            glow.height = data.height
            glow.strength = data.strength
            glow.baseColor = data.base
            const image = grabImage(glow)
            keep(image, "cornerglow-" + data.tag.replace(/[^a-z0-9.]+/gi, "-") + ".png")
            const largest = compareWithFormula(image, Qt.color(data.base))
            console.log(data.tag + ": largest difference " + largest.toFixed(2))
            if (data.strength === 0) {
                const corner = image.pixel(0, 0)
                fuzzyCompare(corner, data.base, 0.001, "the base alone")
            }
        }

        // A strength that would put an alpha above 1 leaves it at 1; the ends stay transparent.
        function test_strongStopsAreOpaque() {
            glow.strength = 1.5
            const shared = layerNamed("topLeftGlow").gradient.stops
            const expected = [1, 0.96, 0.36, 0]
            compare(shared.length, expected.length)
            for (let i = 0; i < expected.length; ++i)
                fuzzyCompare(shared[i].color.a, expected[i], 0.002, "stop " + i)
            compare(layerNamed("topRightGlow").gradient, layerNamed("topLeftGlow").gradient)
            compare(layerNamed("bottomRightGlow").gradient,
                    layerNamed("bottomLeftGlow").gradient)
        }

        // Horizontal radii follow the width alone and vertical ones the height alone.
        function test_radii_data() {
            return [{ tag: "1000 x 700", width: 1000, height: 700,
                      radii: [[720, 945], [720, 945], [620, 805], [620, 805], [420, 434]] },
                    { tag: "width doubled", width: 2000, height: 700,
                      radii: [[1440, 945], [1440, 945], [1240, 805], [1240, 805], [840, 434]] },
                    { tag: "height doubled", width: 1000, height: 1400,
                      radii: [[720, 1890], [720, 1890], [620, 1610], [620, 1610],
                              [420, 868]] },
                    { tag: "zero size", width: 0, height: 0,
                      radii: [[1, 1], [1, 1], [1, 1], [1, 1], [1, 1]] }]
        }
        function test_radii(data) {
            glow.width = data.width
            glow.height = data.height
            for (let i = 0; i < layers.length; ++i) {
                const l = layerNamed(layers[i].name)
                verify(l, layers[i].name)
                fuzzyCompare(l.horizontalRadius, data.radii[i][0], 1e-9, layers[i].name + " x")
                fuzzyCompare(l.verticalRadius, data.radii[i][1], 1e-9, layers[i].name + " y")
            }
        }

        function test_zeroSizeDrawsWithoutFailing_data() {
            return [{ tag: "no width", width: 0, height: 700 },
                    { tag: "no height", width: 1000, height: 0 },
                    { tag: "neither", width: 0, height: 0 }]
        }
        function test_zeroSizeDrawsWithoutFailing(data) {
            failOnWarning(/.*/)
            glow.width = data.width
            glow.height = data.height
            // The whole window is drawn with the empty background in it.
            const image = grabImage(root)
            verify(image.width === root.width && image.height === root.height)
        }
    }
}
