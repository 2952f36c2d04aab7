import QtQuick
import QtQuick.Window
import QtTest
import ThemeTesting
import "qrc:/"

// The action feedback as a host lays it over its view, in a window of its own:
// toasts for successes, the modal error box for failures, mouse and keys.
ThemeCase {
    id: testCase
    name: "SecurityActionFeedback"

    property var host: null
    property var feedback: null

    readonly property string viewColour: "#FFFFFF"
    readonly property string markup: "<b>x</b><img src=\"qrc:/img/security-shield.svg\">"
    // A whole design, as a host hands one: the feedback reads only some of its fields.
    readonly property var design: ({
        contextDisabledText: "#757575",
        inputBackground: "#FFFFFF",
        inputText: "#212121",
        activeBorder: "#F57C00",
        radioOn: "#F57C00",
        scrollTrack: "#EEEEEE",
        scrollTrackBorder: "#BDBDBD",
        scrollThumb: "#9E9E9E",
        scrollThumbHover: "#757575",
        selectionBackground: "#90CAF9",
        selectionText: "#000000",
        popupButtonBackground: "#ECEFF1",
        tileButtonText: "#263238",
        overlayModal: "#80203040",
        popupBackground: "#F4F1E8",
        controlBorder: "#2E7D32",
        popupText: "#1A237E",
        statusError: "#B71C1C",
        active: "#00897B",
        normal: "#6A1B9A",
        hover: "#FF6F00",
        normalInverse: "#FAFAFA",
        popupButtonBorder: "#37474F",
        inputDisabledText: "#9E9E9E",
        inputDisabledBackground: "#E0E0E0"
    })

    Component {
        id: hostComponent
        Window {
            property alias feedback: feedbackItem
            color: testCase.viewColour
            flags: Qt.Window | Qt.FramelessWindowHint

            NorvaSecurityActionFeedback {
                id: feedbackItem
                anchors.fill: parent
            }
        }
    }

    // Yields to the fade from the moment the toast starts to dim.
    Connections {
        id: fadeWatch
        target: null
        property var fadeAction: null
        function onOpacityChanged() {
            var toast = fadeWatch.target;
            if (fadeWatch.fadeAction && toast.visible && toast.opacity < 1) {
                var call = fadeWatch.fadeAction;
                fadeWatch.fadeAction = null;
                call();
            }
        }
    }

    SignalSpy {
        id: toastVisibility
        signalName: "visibleChanged"
    }

    SignalSpy {
        id: fadeStarts
        signalName: "started"
    }

    TextMetrics {
        id: metrics
    }

    function openHost(width, height, properties) {
        host = createTemporaryObject(hostComponent, testCase,
                                     { width: width, height: height });
        verify(host);
        for (var key in properties)
            host.feedback[key] = properties[key];
        WindowFocus.showFocused(testCase, host);
        feedback = host.feedback;
        waitForRendering(feedback);
        return feedback;
    }

    function part(name) {
        var found = findChild(feedback, name);
        verify(found, name);
        return found;
    }

    function grab(name) {
        var image = grabImage(host.contentItem);
        keep(image, name + ".png");
        return image;
    }

    function openError(message) {
        feedback.showError(message);
        var popup = part("errorPopup");
        tryCompare(popup, "opened", true);
        tryVerify(function () { return part("okButton").activeFocus; }, 5000, "OK focused");
        return popup;
    }

    function cleanup() {
        pseudoTranslation.enabled = false;
        fadeWatch.target = null;
        fadeWatch.fadeAction = null;
        toastVisibility.target = null;
        toastVisibility.clear();
        fadeStarts.target = null;
        fadeStarts.clear();
        host = null;
        feedback = null;
    }

    function test_successShowsToastThenHidesIt_data() {
        return [
            { tag: "message", message: "Exported", expected: "Exported" },
            { tag: "number 0", message: 0, expected: "0" },
            { tag: "empty text", message: "", expected: "Done" },
            { tag: "null", message: null, expected: "Done" },
            { tag: "undefined", message: undefined, expected: "Done" },
            { tag: "no argument", noArgument: true, expected: "Done" },
            { tag: "copied", copied: true, expected: "Copied" }
        ];
    }

    function test_successShowsToastThenHidesIt(data) {
        openHost(400, 300);
        var toast = part("copiedToast");
        compare(toast.visible, false);
        if (data.copied)
            feedback.showCopied();
        else if (data.noArgument)
            feedback.showSuccess();
        else
            feedback.showSuccess(data.message);
        compare(feedback.successText, data.expected);
        compare(part("toastLabel").text, data.expected);
        verify(toast.visible);
        compare(toast.opacity, 1);
        var place = toast.mapToItem(feedback, 0, 0);
        fuzzyCompare(place.x + toast.width / 2, feedback.width / 2, 0.5, "centred");
        compare(place.y + toast.height, feedback.height - 24);
        compare(feedback.errorVisible, false);
        tryCompare(toast, "visible", false, 5000);
        compare(toast.opacity, 0);
    }

    // A success while the toast fades shows the new text at full strength and
    // starts the whole fade again: the toast hides once, at the end.
    function test_secondSuccessRestartsTheToast() {
        openHost(400, 300);
        var toast = part("copiedToast");
        fadeStarts.target = part("copiedAnimation");
        feedback.showSuccess("first");
        toastVisibility.target = toast;
        var restarted = false;
        fadeWatch.fadeAction = function () {
            feedback.showSuccess("second");
            restarted = true;
        };
        fadeWatch.target = toast;
        tryVerify(function () { return restarted; }, 5000, "the first toast faded");
        compare(toast.opacity, 1);
        verify(toast.visible);
        compare(part("toastLabel").text, "second");
        compare(fadeStarts.count, 2, "the fade started again from its beginning");
        tryVerify(function () { return toast.visible && toast.opacity < 1; }, 5000,
                  "the second toast fades");
        tryCompare(toast, "visible", false, 5000);
        compare(toastVisibility.count, 1);
    }

    function test_errorBoxGeometry_data() {
        return [
            { tag: "narrow item", width: 300, height: 400, boxWidth: 268, x: 16, y: 110 },
            { tag: "wide item", width: 1000, height: 600, boxWidth: 460, x: 270, y: 210 }
        ];
    }

    function test_errorBoxGeometry(data) {
        openHost(data.width, data.height);
        var popup = openError("Clipboard copying is not allowed.");
        compare(popup.width, data.boxWidth);
        compare(popup.height, 180);
        compare(popup.x, data.x);
        compare(popup.y, data.y);
        var background = popup.background.mapToItem(host.contentItem, 0, 0);
        compare(background.x, data.x);
        compare(background.y, data.y);
        verify(feedback.errorVisible);
        compare(part("errorTitle").text, "Security action failed");
        compare(part("errorMessage").text, "Clipboard copying is not allowed.");
        grab("error-" + data.width);
    }

    // One word of many letters: it wraps inside itself and never runs past the
    // box or under the button.
    function test_longMessageGrowsAndWraps_data() {
        return [
            { tag: "grows", length: 400, atLimit: false },
            { tag: "up to the item", length: 6000, atLimit: true }
        ];
    }

    function test_longMessageGrowsAndWraps(data) {
        openHost(1000, 600);
        var popup = openError(new Array(data.length + 1).join("x"));
        var message = part("errorMessage");
        verify(message.lineCount > 1, "wrapped");
        verify(message.contentWidth <= message.width, "inside the box");
        if (data.atLimit) {
            compare(popup.height, 600 - 32);
            compare(popup.y, 16);
        } else {
            verify(popup.height > 180);
            fuzzyCompare(popup.height, message.contentHeight + 116, 1);
        }
        var view = part("errorMessageView");
        var viewBottom = view.mapToItem(popup.contentItem, 0, view.height).y;
        var ok = part("okButton");
        var okTop = ok.mapToItem(popup.contentItem, 0, 0).y;
        verify(viewBottom <= okTop, "the message stops above the button");
        compare(okTop + ok.height, popup.height - 16);
        var bar = part("errorMessageScrollBar");
        compare(bar.visible, data.atLimit);
        grab("error-long-" + data.length);
        if (!data.atLimit)
            return;
        // What the box cannot hold is reached by the wheel, to its last line.
        verify(message.contentHeight > view.height);
        var end = view.contentHeight - view.height;
        for (var turn = 0; turn < 200 && view.contentY < end; ++turn) {
            var before = view.contentY;
            mouseWheel(view, view.width / 2, view.height / 2, 0, -120);
            // The wheel flicks: the view moves on over the next frames.
            tryVerify(function () { return view.contentY > before; }, 5000, "scrolled");
            tryVerify(function () { return !view.moving; }, 5000, "settled");
        }
        compare(view.contentY, end);
        verify(bar.mapToItem(popup.contentItem, bar.width, 0).x <= popup.width - 1,
               "the bar inside the box");
        grab("error-long-" + data.length + "-end");
    }

    function test_errorBoxStays_data() {
        return [
            { tag: "Escape", key: Qt.Key_Escape },
            { tag: "press outside", outside: true },
            { tag: "letter key", key: Qt.Key_A }
        ];
    }

    function test_errorBoxStays(data) {
        openHost(1000, 600);
        var popup = openError("Result too large");
        if (data.outside)
            mouseClick(host.contentItem, 20, 20);
        else
            keyClick(data.key);
        oneTurn();
        verify(popup.visible);
        verify(feedback.errorVisible);
        compare(feedback.errorText, "Result too large");
    }

    function test_errorBoxClosedByOkReturnEnter_data() {
        return [
            { tag: "OK button", click: true },
            { tag: "Return", key: Qt.Key_Return },
            { tag: "Enter", key: Qt.Key_Enter }
        ];
    }

    function test_errorBoxClosedByOkReturnEnter(data) {
        openHost(1000, 600);
        var popup = openError("Result too large");
        if (data.click)
            mouseClick(part("okButton"));
        else
            keyClick(data.key);
        tryCompare(feedback, "errorVisible", false);
        compare(popup.visible, false);
        compare(feedback.errorText, "");
    }

    function test_errorFallbackText_data() {
        return [
            { tag: "no argument", noArgument: true, expected: "The Security action failed." },
            { tag: "empty text", message: "", expected: "The Security action failed." },
            { tag: "null", message: null, expected: "The Security action failed." },
            { tag: "number 0", message: 0, expected: "0" }
        ];
    }

    function test_errorFallbackText(data) {
        openHost(600, 400);
        if (data.noArgument)
            feedback.showError();
        else
            feedback.showError(data.message);
        tryCompare(part("errorPopup"), "opened", true);
        compare(feedback.errorText, data.expected);
        compare(part("errorMessage").text, data.expected);
        compare(part("errorTitle").text, "Security action failed");
    }

    function test_errorWhileOpenReplacesTextAndRefocusesOk() {
        openHost(600, 400);
        var popup = openError("first");
        var ok = part("okButton");
        part("errorTitle").forceActiveFocus();
        verify(!ok.activeFocus);
        feedback.showError("second");
        verify(popup.visible);
        compare(part("errorMessage").text, "second");
        tryVerify(function () { return ok.activeFocus; }, 5000, "OK focused again");
        keyClick(Qt.Key_Return);
        tryCompare(feedback, "errorVisible", false);
    }

    function test_errorRemovesToastAtOnce() {
        openHost(600, 400);
        var toast = part("copiedToast");
        feedback.showCopied();
        verify(toast.visible);
        feedback.showError("failed");
        compare(toast.visible, false);
        compare(toast.opacity, 0);
        tryCompare(part("errorPopup"), "opened", true);
    }

    function test_successKeepsErrorBoxOpen() {
        openHost(600, 400);
        var popup = openError("failed");
        feedback.showSuccess("Exported");
        verify(part("copiedToast").visible);
        verify(popup.visible);
        compare(feedback.errorText, "failed");
        grab("success-under-error");
    }

    // Host messages and facade results are text: a tag stays a tag, no image loads.
    function test_markupShownAsText_data() {
        return [
            { tag: "toast", label: "toastLabel" },
            { tag: "error box", label: "errorMessage" }
        ];
    }

    function test_markupShownAsText(data) {
        openHost(1000, 600);
        if (data.label === "toastLabel") {
            feedback.showSuccess(markup);
            part("copiedAnimation").pause();
        } else {
            openError(markup);
        }
        var label = part(data.label);
        compare(label.text, markup);
        metrics.font = label.font;
        metrics.text = markup;
        compare(label.lineCount, 1);
        fuzzyCompare(label.contentWidth, metrics.advanceWidth, 2);
        grab("markup-" + data.label);
    }

    function test_textsAreTranslated() {
        openHost(300, 400);
        pseudoTranslation.enabled = true;
        feedback.showCopied();
        compare(feedback.successText, "~Copied~~");
        feedback.showSuccess();
        compare(feedback.successText, "~Done~~");
        openError();
        compare(feedback.errorText, "~The Security action failed.~~");
        compare(part("errorTitle").text, "~Security action failed~~");
        compare(part("okButton").text, "~OK~~");
        grab("translated-300");
    }

    // Colours of the toast and the error box at stated pixels, over a white view.
    function test_colours_data() {
        var builtIn = {
            overlay: "#4D000000", background: "#071426", border: "#42699A", title: "#EAF2FF",
            error: "#C9828C", okFill: "#FFD84D", okBorder: "#FFFFFF", okText: "#071426"
        };
        var themed = {
            overlay: design.overlayModal, background: design.popupBackground,
            border: design.controlBorder, title: design.popupText, error: design.statusError,
            okBorder: design.hover, okText: design.normalInverse
        };
        return [
            { tag: "built-in dark", design: null, dark: true, colours: builtIn },
            { tag: "built-in light", design: null, dark: false, colours: builtIn },
            { tag: "themed dark", design: design, dark: true,
              colours: Object.assign({ okFill: design.active }, themed) },
            { tag: "themed light", design: design, dark: false,
              colours: Object.assign({ okFill: design.normal }, themed) }
        ];
    }

    function test_colours(data) {
        openHost(600, 400, { feedbackDesign: data.design, feedbackDarkTheme: data.dark });
        var c = data.colours;
        var name = data.tag.replace(" ", "-");

        var toast = part("copiedToast");
        feedback.showCopied();
        part("copiedAnimation").pause();
        var image = grab("toast-" + name);
        expectPixel(image, toast, 4, toast.height / 2, c.background, "toast fill");
        expectPixel(image, toast, toast.width / 2, 0, c.border, "toast border");
        var label = part("toastLabel");
        expectTextColour(image, label, Qt.rect(0, 0, label.width, label.height), c.title,
                         "toast label");

        var popup = openError("Clipboard copying is not allowed.");
        image = grab("error-" + name);
        var box = popup.background;
        expectPixel(image, host.contentItem, 4, 4, over(viewColour, c.overlay), "overlay");
        expectPixel(image, box, 8, box.height / 2, c.background, "box fill");
        expectPixel(image, box, box.width / 2, 0, c.error, "box border");
        var title = part("errorTitle");
        expectTextColour(image, title, Qt.rect(0, 0, title.contentWidth, title.height), c.title,
                         "title");
        var message = part("errorMessage");
        expectTextColour(image, message, Qt.rect(0, 0, message.contentWidth, 16), c.error,
                         "message");
        var ok = part("okButton");
        expectPixel(image, ok, 8, ok.height / 2, c.okFill, "OK fill");
        expectPixel(image, ok, ok.width / 2, 0, c.okBorder, "OK border");
        expectPixel(image, ok, ok.width / 2, 1, c.okBorder, "OK border, 2 pixels");
        expectTextColour(image, ok, Qt.rect(30, 6, 40, 20), c.okText, "OK label");
    }
}
