import QtQuick
import QtQuick.Window
import QtTest
import ThemeTesting

// The cases of the rule manager as a person meets it in the window of a
// host: a real backend over rules files of the test's own, the mouse and
// the keys, screenshots of what they saw.
TestCase {
    id: testCase
    when: windowShown

    property var host: null
    property var view: null

    Component { id: hostComponent; RuleManagerHost {} }

    // A generator as a host would bind one: it records what it is asked
    // and answers when the case says so.
    Component {
        id: generatorComponent
        QtObject {
            property bool busy: false
            property bool ready: true
            property string statusText: "Ready"
            property string modelName: "stand-in"
            property var requests: []
            property int refreshes: 0
            signal generationReady(var result)
            signal generationFailed(string message)
            function refreshConfiguration() { refreshes += 1; }
            function openAssistantFolder() {}
            function cancel() { busy = false; }
            function generate(request, catalogue, history) {
                requests = requests.concat([{ request: request, catalogue: catalogue, history: history }]);
                busy = true;
            }
        }
    }

    readonly property var twoRules: [
        { id: "block-login", name: "Block login", enabled: true, priority: 10, scope: "PageLoad",
          direction: "Both", domain: "*.example.org", url: "*",
          actions: [{ type: "Log" }],
          conditions: { "in": ["login", { "var": "page_url" }] },
          mapping: [], event: {}, transform: {}, note: "kept by the editor" },
        { id: "log-all", scope: "Request", direction: "Outbound",
          actions: [{ type: "Log", level: "warning" }] }
    ]

    // Hands the view a generator the host window owns, so that it goes
    // after the view.
    function bindGenerator(properties) {
        var generator = generatorComponent.createObject(host, properties || {});
        verify(generator);
        view.ruleAssistant = generator;
        return generator;
    }

    function rulesText(list) {
        return JSON.stringify({ version: 1, rules: list }, null, 2);
    }

    function openView(fileName, list, properties) {
        if (list !== undefined)
            verify(ruleFiles.write(fileName, rulesText(list)));
        var settings = { manager: ruleFiles.backend(fileName, "Rule Manager") };
        for (var key in properties)
            settings[key] = properties[key];
        host = createTemporaryObject(hostComponent, testCase, settings);
        verify(host);
        WindowFocus.showFocused(testCase, host);
        view = host.view;
        verify(view);
        waitForRendering(view);
        return view;
    }

    function item(name, parentItem) {
        var found = findChild(parentItem === undefined ? view : parentItem, name);
        verify(found, name);
        return found;
    }

    // Scrolls the editor, as a person would, until the item is in view.
    function reveal(target) {
        var flick = item("editorFlick");
        var top = target.mapToItem(flick.contentItem, 0, 0).y;
        var inView = target.mapToItem(flick, 0, 0).y;
        if (inView >= 0 && inView + target.height <= flick.height)
            return target;
        var wanted = Math.max(0, Math.min(top - 20, flick.contentHeight - flick.height));
        flick.contentY = wanted;
        waitForRendering(flick);
        return target;
    }

    function clickItem(target) {
        var flick = findChild(view, "editorFlick");
        var parentItem = target.parent;
        while (parentItem && parentItem !== flick)
            parentItem = parentItem.parent;
        if (parentItem === flick)
            reveal(target);
        mouseClick(target);
        return target;
    }

    function click(name) {
        return clickItem(item(name));
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i]);
    }

    function retype(field, text) {
        clickItem(field);
        keyClick(Qt.Key_A, Qt.ControlModifier);
        keyClick(Qt.Key_Delete);
        typeText(text);
        return field;
    }

    function clearField(name) {
        return retype(item(name), "");
    }

    function draftTimer() {
        return item("draftTimer");
    }

    function waitForDraft() {
        tryCompare(draftTimer(), "running", false);
    }

    function save(name) {
        grabImage(host.contentItem).save(artifactDir + "/" + name + ".png");
    }

    function pixel(target, x, y) {
        return grabImage(target).pixel(x, y);
    }

    function fileRules(name) {
        return JSON.parse(ruleFiles.read(name)).rules;
    }

    function chooseInCombo(name, text) {
        var combo = item(name);
        var index = combo.find(text);
        verify(index >= 0, text);
        clickItem(combo);
        tryCompare(combo.popup, "opened", true);
        // The list gets its entries once open, and makes their lines as it lays out.
        var list = combo.popup.contentItem;
        tryVerify(function () {
            list.positionViewAtIndex(index, ListView.Center);
            return list.itemAtIndex(index) !== null;
        }, 5000, text);
        waitForRendering(list);
        var entry = list.itemAtIndex(index);
        mouseClick(entry);
        tryCompare(combo.popup, "visible", false);
    }

    function cleanup() {
        pseudoTranslation.enabled = false;
        host = null;
        view = null;
    }

    function findButton(parentItem, text) {
        var stack = [parentItem.contentItem || parentItem];
        while (stack.length > 0) {
            var current = stack.pop();
            if (current.text === text && current.clicked !== undefined)
                return current;
            for (var i = 0; i < current.children.length; ++i)
                stack.push(current.children[i]);
        }
        fail("no button " + text);
        return null;
    }
}
