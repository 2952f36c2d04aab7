import QtQuick
import QtTest
import "qrc:/"

// The slim bar over a view it scrolls, with the mouse as a person uses it.
Rectangle {
    id: root
    width: 240
    height: 220
    color: "#0B1A2E"

    Flickable {
        id: view
        x: 10
        y: 10
        width: 200
        height: 200
        contentHeight: 1000
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Rectangle {
            width: 200
            height: view.contentHeight
            gradient: Gradient {
                GradientStop { position: 0; color: "#203040" }
                GradientStop { position: 1; color: "#405060" }
            }
        }
    }

    // Over the view's right edge, as the text area places its own.
    NorvaSecurityScrollBar {
        id: bar
        target: view
        x: view.x + view.width - width
        y: view.y
        height: view.height
    }

    TestCase {
        name: "SecurityScrollBar"
        when: windowShown

        function init() {
            bar.target = view;
            bar.height = view.height;
            view.contentHeight = 1000;
            view.contentY = 0;
        }

        function thumb() {
            var found = findChild(bar, "scrollThumb");
            verify(found);
            return found;
        }

        function test_visibility_data() {
            return [
                { tag: "no target", target: false, overflow: 100, visible: false },
                { tag: "fits", target: true, overflow: 0, visible: false },
                { tag: "1 px over", target: true, overflow: 1, visible: false },
                { tag: "2 px over", target: true, overflow: 2, visible: true }
            ];
        }

        function test_visibility(data) {
            view.contentHeight = view.height + data.overflow;
            if (!data.target)
                bar.target = null;
            compare(bar.visible, data.visible);
        }

        function test_thumbSize_data() {
            return [
                { tag: "no target", target: false, content: 1000, track: 200, size: 28 },
                { tag: "half visible", target: true, content: 400, track: 200, size: 98 },
                { tag: "tiny ratio", target: true, content: 100000, track: 200, size: 28 },
                { tag: "content fits", target: true, content: 150, track: 200, size: 196 },
                { tag: "short track", target: true, content: 100000, track: 20, size: 16 }
            ];
        }

        function test_thumbSize(data) {
            view.contentHeight = data.content;
            bar.height = data.track;
            if (!data.target)
                bar.target = null;
            compare(bar.thumbSize(), data.size);
            if (data.target)
                compare(thumb().height, data.size);
        }

        function test_positionMirrorsTheView_data() {
            return [
                { tag: "top", contentY: 0, position: 0, thumbY: 2 },
                { tag: "middle", contentY: 400, position: 0.5, thumbY: 2 + 0.5 * (196 - 39.2) },
                { tag: "bottom", contentY: 800, position: 1, thumbY: 2 + 196 - 39.2 }
            ];
        }

        function test_positionMirrorsTheView(data) {
            view.contentY = data.contentY;
            compare(bar.position, data.position);
            compare(bar.syncing, false);
            fuzzyCompare(bar.thumbPosition(), data.thumbY, 0.001);
            fuzzyCompare(thumb().y, data.thumbY, 0.001);
        }

        function test_targetHandedInScrolled() {
            bar.target = null;
            view.contentY = 400;
            bar.target = view;
            compare(bar.position, 0.5);
        }

        function test_positionWrittenScrolls_data() {
            return [
                { tag: "inside", value: 0.25, position: 0.25, contentY: 200 },
                { tag: "below zero", value: -1, position: 0, contentY: 0 },
                { tag: "past the end", value: 3, position: 1, contentY: 800 }
            ];
        }

        function test_positionWrittenScrolls(data) {
            bar.position = data.value;
            compare(bar.position, data.position);
            compare(view.contentY, data.contentY);
            view.contentY = 0;
            bar.setPosition(data.value);
            compare(view.contentY, data.contentY);
        }

        function test_fittingContentIsLeftAlone() {
            view.contentHeight = view.height;
            compare(bar.maxPosition(), 0);
            bar.setPosition(0.5);
            compare(view.contentY, 0);
            compare(bar.position, 0);
            bar.target = null;
            compare(bar.maxPosition(), 0);
            compare(bar.thumbPosition(), bar.trackPadding);
            bar.moveTo(100);
            bar.syncFromTarget();
            compare(bar.position, 0);
        }

        function save(name) {
            grabImage(root).save(artifactDir + "/scrollbar-" + name + ".png");
        }

        // A press on the track below the thumb centres the thumb on the
        // pointer, or as near as the track allows.
        function test_trackPressCentresTheThumb_data() {
            var travel = 196 - 39.2;
            return [
                { tag: "middle", y: 120, thumbY: 120 - 19.6,
                  contentY: (120 - 19.6 - 2) / travel * 800 },
                { tag: "near the end", y: 195, thumbY: 2 + travel, contentY: 800 }
            ];
        }

        function test_trackPressCentresTheThumb(data) {
            mousePress(bar, 6, data.y);
            fuzzyCompare(view.contentY, data.contentY, 0.001);
            fuzzyCompare(thumb().y, data.thumbY, 0.001);
            fuzzyCompare(bar.dragOffset, 19.6, 0.001);
            save("pressed-" + data.tag.replace(" ", "-"));
            mouseRelease(bar, 6, data.y);
        }

        function test_dragKeepsTheGrip() {
            view.contentY = 200;
            var top = thumb().y;
            var grip = Math.round(top) + 10;
            mousePress(bar, 6, grip);
            fuzzyCompare(bar.dragOffset, grip - top, 0.001);
            // The press on the thumb itself does not make it jump.
            fuzzyCompare(thumb().y, top, 0.001);
            for (var step = 1; step <= 5; ++step) {
                mouseMove(bar, 6, grip + step * 10);
                fuzzyCompare(thumb().y, top + step * 10, 0.001);
            }
            mouseRelease(bar, 6, grip + 50);
            fuzzyCompare(view.contentY, (top + 50 - 2) / (196 - 39.2) * 800, 0.001);
        }

        function test_thumbColours() {
            var middle = thumb().y + thumb().height / 2;
            mouseMove(root, 100, 100);
            var rest = grabImage(bar);
            verify(Qt.colorEqual(rest.pixel(6, middle), bar.thumbColor));
            verify(Qt.colorEqual(rest.pixel(3, middle), bar.thumbBorderColor));
            verify(Qt.colorEqual(rest.pixel(0, 100), bar.trackBorderColor));
            verify(Qt.colorEqual(rest.pixel(2, 100), bar.trackColor));
            // Anywhere over the bar, not only over the thumb; the thumb's side is
            // its border.
            mouseMove(bar, 6, 150);
            var hovered = grabImage(bar);
            verify(Qt.colorEqual(hovered.pixel(6, middle), bar.thumbHoverColor));
            verify(Qt.colorEqual(hovered.pixel(3, middle), bar.thumbHoverBorderColor));
            mousePress(bar, 6, middle);
            var pressed = grabImage(bar);
            verify(Qt.colorEqual(pressed.pixel(6, middle), bar.thumbPressedColor));
            verify(Qt.colorEqual(pressed.pixel(3, middle), bar.thumbPressedBorderColor));
            save("thumb-pressed");
            mouseRelease(bar, 6, middle);
        }
    }
}
