#!/usr/bin/env python3
"""scripts/check-layers over small trees of its own: the QML documents of a program
with two layers, `low` below `high`, beside a norva-lib and a case manager."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check-layers")

# The tree every case starts from; a case adds or replaces files.
BASE = {
    "lib/README.md": "1. `foundation`: the base.\n",
    "lib/foundation/video.cpp":
        'void registerVideo() { qmlRegisterType<Video>("Norva.Video", 1, 0, "NorvaVideo"); }\n',
    "quillon/README.md": "1. `forms`: the forms.\n",
    "quillon/forms/caseregistration.cpp":
        'void registerCase() { qmlRegisterType<Case>("Manager.Case", 1, 0, "Case"); }\n',
    "quillon-browser/README.md": "1. `low`: the controls.\n2. `high`: the windows.\n",
    "quillon-browser/low/Low.qml": "import QtQuick\n\nItem {\n}\n",
    "quillon-browser/high/High.qml": "import QtQuick\n\nItem {\n}\n",
    "quillon-browser/high/highthings.cpp": (
        'const char *uri = "Browser.High";\n'
        'void registerHigh() { qmlRegisterType<Thing>(uri, 1, 0, "HighThing"); }\n'),
    "quillon-browser/high/Helper.js": ".pragma library\n\nfunction help() { return 1 }\n",
}


def low_document(*lines):
    """Low.qml with these lines after its QtQuick import."""
    return {"quillon-browser/low/Low.qml": "import QtQuick\n" + "\n".join(lines) + "\n"}


class CheckLayersQml(unittest.TestCase):
    def run_over(self, files):
        with tempfile.TemporaryDirectory() as top:
            for relative, text in {**BASE, **files}.items():
                if text is None:
                    continue
                path = os.path.join(top, relative)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as out:
                    out.write(text)
            result = subprocess.run([sys.executable, SCRIPT], capture_output=True, text=True,
                                    env={**os.environ, "CHECK_LAYERS_TOP": top})
        return result.returncode, result.stdout + result.stderr

    def assert_refused(self, files, *expected):
        code, output = self.run_over(files)
        self.assertEqual(code, 1, output)
        for text in expected:
            self.assertIn(text, output)

    def assert_passes(self, files):
        code, output = self.run_over(files)
        self.assertEqual(code, 0, output)
        return output

    def test_the_base_tree_passes(self):
        self.assert_passes({})

    def test_upward_uses_are_refused_at_their_line(self):
        imports = "Low.qml:2: layer low imports high, a layer above it"
        uses = "Low.qml:3: layer low uses high, a layer above it"
        cases = {
            "module import": (["import Browser.High 1.0"], imports + ": import Browser.High 1.0"),
            "file import at its address": (['import "qrc:/Helper.js" as H'], imports),
            "file import by name": (['import "Helper.js" as H'], imports),
            "object": (["Item {", "    High {}", "}"], uses + ": High {}"),
            "object without a blank": (["Item {", "    High{}", "}"], uses),
            "object after a colon": (["Item {", "    property Component c: High {}", "}"], uses),
            "object through a folder import": (['import "." as Ui', "Ui.High {", "}"], uses),
            "typed property": (["Item {", "    property High shown", "}"], uses),
            "singleton": (["Item {", "    width: High.width", "}"], uses),
            "component address": (
                ["Item {", '    Component.onCompleted: Qt.createComponent("qrc:/High.qml")', "}"],
                uses),
            "loader source": (["Loader {", '    source: "High.qml"', "}"], uses),
            "module of the other program": (
                ["import Manager.Case 1.0"],
                "Low.qml:2: quillon-browser imports quillon, a program beside it"),
        }
        for name, (lines, expected) in cases.items():
            with self.subTest(name):
                self.assert_refused(low_document(*lines), expected)

    def test_a_javascript_resource_import_is_read(self):
        tools = '.pragma library\n.import "Helper.js" as H\n'
        self.assert_refused({"quillon-browser/low/tools.js": tools},
                            "low/tools.js:2: layer low imports high")

    def test_downward_and_outside_uses_pass(self):
        high = "\n".join([
            "import QtQuick", "import QtQuick.Controls", "import Norva.Video",
            'import "Low.js" as L', 'import "qrc:/Shared.js" as S', "",
            "Item {", "    Low {}", "    property Low shown: Low {}", "    width: Low.width",
            "    NorvaVideo {}", "    Button {}",
            '    Component.onCompleted: Qt.createComponent("qrc:/Low.qml")', "}", ""])
        self.assert_passes({"quillon-browser/high/High.qml": high,
                            "quillon-browser/low/Low.js": ".pragma library\n",
                            "lib/foundation/Shared.js": ".pragma library\n"})

    def test_names_that_are_not_documents_of_the_program(self):
        cases = {
            "a QtQuick type named like nothing of the project": ["Rectangle {", "}"],
            "a Quick Controls type named like a document":
                ["import QtQuick.Controls", "TextArea {", "}"],
            "a qualified Qt type named like a document":
                ["import QtQuick.Templates as T", "T.TextArea {", "}"],
            "a registered type named like a document": ["import Norva.Video", "NorvaVideo {", "}"],
            "an import alias named like a document":
                ['import "Low.js" as High', "Item {", "    width: High.width", "}"],
            "a member named like a document": ["Item {", "    width: parent.High.width", "}"],
            "an inline component named like a document":
                ["Item {", "    component High: Item {}", "    High {}", "}"],
            "comments and texts": ["Item {", "    // High {", "    /* High.width */",
                                   '    property string t: "High {"', "}"],
            "an unknown address": ["Item {", '    property url u: "qrc:/Elsewhere.qml"', "}"],
        }
        documents = {"quillon-browser/low/Low.js": ".pragma library\n",
                     "quillon-browser/high/TextArea.qml": "import QtQuick\nItem {}\n",
                     "quillon-browser/high/NorvaVideo.qml": "import QtQuick\nItem {}\n"}
        for name, lines in cases.items():
            with self.subTest(name):
                self.assert_passes({**low_document(*lines), **documents})

    def test_a_document_named_like_a_quick_controls_type_is_still_used_without_them(self):
        self.assert_refused({**low_document("TextArea {", "}"),
                             "quillon-browser/high/TextArea.qml": "import QtQuick\nItem {}\n"},
                            "Low.qml:2: layer low uses high")

    def test_an_exception_allows_the_edge_and_goes_stale_without_it(self):
        edge = "quillon-browser/low -> quillon-browser/high"
        why = "the window still lends its button"
        exception = {"scripts/layer-exceptions.txt": f"{edge}  # {why}\n"}
        output = self.assert_passes({**exception, **low_document("Item {", "    High {}", "}")})
        self.assertIn(f"allowed {edge}: {why}", output)
        self.assert_refused(exception, f"stale exception {edge}")

    def test_two_documents_of_one_name_are_refused(self):
        self.assert_refused({"quillon-browser/low/High.qml": "import QtQuick\nItem {}\n"},
                            "quillon-browser: High.qml in high/High.qml and low/High.qml: "
                            "two documents of one name at the root of the resources")

    def test_an_import_of_a_file_nobody_holds_is_refused(self):
        self.assert_refused(low_document('import "Missing.js" as M'),
                            "low/Low.qml:2: imports Missing.js, which no deliverable holds")

    def test_an_unreadable_module_name_is_refused(self):
        registration = 'void registerHigh() { qmlRegisterType<Thing>(moduleName(), 1, 0, "T"); }\n'
        self.assert_refused({"quillon-browser/high/highthings.cpp": registration},
                            "quillon-browser/high/highthings.cpp: cannot read the module of "
                            "qmlRegisterType<Thing>(moduleName(), ...)")

    def test_a_sublayer_holding_only_documents_must_be_listed(self):
        self.assert_refused({"quillon-browser/README.md":
                             "1. `low`: the controls.\n2. `high`: the windows.\n"
                             "    1. `high/web`: the web window.\n",
                             "quillon-browser/high/web/Web.qml": "import QtQuick\nItem {}\n",
                             "quillon-browser/high/mail/Mail.qml": "import QtQuick\nItem {}\n"},
                            "quillon-browser/high/mail: folder missing from the layer order")

    def test_a_module_of_a_qml_module_list_is_placed_at_its_folder(self):
        module = "qt_add_qml_module(windows\n    URI Browser.Windows\n    VERSION 1.0)\n"
        self.assert_refused({**low_document("import Browser.Windows"),
                             "quillon-browser/high/CMakeLists.txt": module},
                            "Low.qml:2: layer low imports high")


if __name__ == "__main__":
    unittest.main()
