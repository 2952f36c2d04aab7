"""What QML documents use: their imports, the documents they name and the
QML modules the C++ sources register. Read by scripts/check-layers.

Every document of a program sits at the root of its resources, so a document
names another one without an import: as an object (`Name {`, `Name{` at a line
start or after a colon), a typed property, a singleton or enum (`Name.`), or
by address ("qrc:/Name.qml", "Name.qml"). A name is taken for a document only
where QML would take it so: a module imported without a qualifier wins over the
implicit import of the document's own folder, and a qualifier is a document's
only when it stands for a folder import (`import "." as Ui`).
"""

import bisect
import os
import re
import subprocess

QML_SUFFIXES = (".qml", ".js")
# A QML document's import and a JavaScript resource's .import: a file or a module,
# an optional version, an optional qualifier.
IMPORTED = r'\s+(?:"([^"]+)"|([\w.]+))(?:\s+\d+(?:\.\d+)?)?(?:\s+as\s+(\w+))?'
IMPORT = {
    ".qml": re.compile(r"^\s*import" + IMPORTED),
    ".js": re.compile(r"^\s*\.import" + IMPORTED),
}
# Comments and string literals, matched together so that neither is read inside the other.
TOKEN = re.compile(r"//[^\n]*|/\*.*?\*/"
                   r'|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'|`(?:\\.|[^`\\])*`', re.DOTALL)
QUALIFIED = r"((?:[A-Za-z_]\w*\s*\.\s*)*)([A-Z]\w*)"
# Where a capitalised name stands for a type: an object, a typed property, a list's element.
TYPE_USES = (
    re.compile(r"(?:^|:)[ \t]*" + QUALIFIED + r"\s*\{", re.MULTILINE),
    re.compile(r"\bproperty\s+" + QUALIFIED + r"\s+[a-z_]"),
    re.compile(r"\blist\s*<\s*" + QUALIFIED),
)
MEMBER = re.compile(r"\b([A-Z]\w*)\s*\.")
QUALIFIER_BEFORE = re.compile(r"([A-Za-z_]\w*)\s*\.\s*$")
INLINE_COMPONENT = re.compile(r"\bcomponent\s+([A-Z]\w*)\s*:")
ADDRESS = re.compile(r"""^["'`](?:qrc:/+)?([\w-]+\.(?:qml|js))["'`]$""")
REGISTRATION = re.compile(r"\bqmlRegister\w*\s*(?:<[^>;]*>)?\s*\(([^;]*?)\)\s*;", re.DOTALL)
QML_MODULE = re.compile(r"\bqt_add_qml_module\s*\(([^)]*)\)", re.DOTALL)


def blank(text, keep_strings):
    """The text with its comments (and strings unless kept) blanked, lines and columns kept."""
    def replace(match):
        token = match.group(0)
        if keep_strings and token[0] in "\"'`":
            return token
        return re.sub(r"[^\n]", " ", token)
    return TOKEN.sub(replace, text)


class Import:
    def __init__(self, number, line, target, is_file, qualifier):
        self.number = number
        self.line = line
        self.target = target
        self.is_file = is_file
        self.qualifier = qualifier

    @property
    def is_folder(self):
        """A folder import ("." or "qrc:/"), which brings the documents of that folder."""
        return self.is_file and not self.target.endswith(QML_SUFFIXES)


class Document:
    """One .qml or .js file: its imports and the names it uses."""

    def __init__(self, path):
        self.suffix = os.path.splitext(path)[1]
        with open(path, encoding="utf-8", errors="replace") as text:
            self.lines = text.read().split("\n")
        self.imports = list(self._read_imports())
        import_lines = {i.number for i in self.imports}
        body = "\n".join("" if n in import_lines else line
                         for n, line in enumerate(self.lines, 1))
        self._code = blank(body, keep_strings=False)
        self._strings = blank(body, keep_strings=True)
        self._line_starts = [0] + [m.end() for m in re.finditer("\n", body)]

    def _read_imports(self):
        pattern = IMPORT.get(self.suffix)
        for number, line in enumerate(self.lines, 1):
            match = pattern and pattern.match(line)
            if match:
                target = match.group(1) or match.group(2)
                yield Import(number, line.strip(), target, bool(match.group(1)), match.group(3))

    def line(self, number):
        return self.lines[number - 1].strip()

    def addresses(self):
        """(line, file name) of each string naming a document at the root of the resources."""
        for token in TOKEN.finditer(self._strings):
            match = ADDRESS.match(token.group(0))
            if match:
                yield self._line_of(token.start()), match.group(1)

    def type_names(self):
        """(line, qualifier or None, name) of each capitalised name used as a type or as a
        singleton or enum, the document's inline components left out."""
        if self.suffix != ".qml":
            return []
        inline = set(INLINE_COMPONENT.findall(self._code))
        return sorted({use for use in self._capitalised_names() if use[2] not in inline},
                      key=lambda use: (use[0], use[2]))

    def _capitalised_names(self):
        for pattern in TYPE_USES:
            for match in pattern.finditer(self._code):
                qualifiers = re.findall(r"\w+", match.group(1))
                qualifier = qualifiers[-1] if qualifiers else None
                yield self._line_of(match.start(2)), qualifier, match.group(2)
        for match in MEMBER.finditer(self._code):
            line_start = self._code.rfind("\n", 0, match.start()) + 1
            before = QUALIFIER_BEFORE.search(self._code[line_start:match.start()])
            yield self._line_of(match.start()), before and before.group(1), match.group(1)

    def _line_of(self, offset):
        return bisect.bisect_right(self._line_starts, offset)


class QtTypes:
    """The type names Qt's own QML modules give, read from the installation's qmldir and
    qmltypes files; a module it does not hold gives none."""

    EXPORT = re.compile(r'"([\w.]+)/(\w+) \d+\.\d+"')

    def __init__(self, qml_folder):
        self.folder = qml_folder
        self._names = {}
        self._exports = None

    def names(self, uri):
        if uri not in self._names:
            self._names[uri] = set()  # a module importing itself back stops here
            self._names[uri] = self._read(uri, set())
        return self._names[uri]

    def builtins(self):
        return self._exported_by("QML")

    def _read(self, uri, names):
        qmldir = os.path.join(self.folder, *uri.split("."), "qmldir")
        if not os.path.isfile(qmldir):
            return names
        with open(qmldir, encoding="utf-8") as listing:
            for words in (line.split() for line in listing):
                if len(words) >= 3 and words[0] == "singleton":
                    names.add(words[1])
                elif len(words) >= 3 and words[0][:1].isupper() and words[2].endswith(".qml"):
                    names.add(words[0])
                elif words[:1] == ["import"] and len(words) > 1:
                    names |= self.names(words[1])
                elif words[:2] == ["default", "import"] and len(words) > 2:
                    names |= self.names(words[2])
        return names | self._exported_by(uri)

    def _exported_by(self, uri):
        if self._exports is None:
            self._exports = {}
            for folder, _, files in os.walk(self.folder):
                for name in files:
                    if name.endswith(".qmltypes"):
                        with open(os.path.join(folder, name), encoding="utf-8") as types:
                            for module, type_name in self.EXPORT.findall(types.read()):
                                self._exports.setdefault(module, set()).add(type_name)
        return self._exports.get(uri, set())


def qt_qml_folder():
    """Qt's QML folder as the installation names it; None without Qt."""
    for command in (["qtpaths6", "--query"], ["qmake6", "-query"]):
        try:
            folder = subprocess.run(command + ["QT_INSTALL_QML"], capture_output=True, text=True,
                                    check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            continue
        if os.path.isdir(folder):
            return folder
    return None


def registrations(path):
    """(module URI, type name or None) of each QML registration in a C++ file or CMake list."""
    with open(path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    if os.path.basename(path) == "CMakeLists.txt":
        for match in QML_MODULE.finditer(text):
            words = match.group(1).split()
            if "URI" in words[:-1]:
                yield words[words.index("URI") + 1], None
        return
    code = blank(text, keep_strings=True)
    for match in REGISTRATION.finditer(code):
        arguments = [a.strip() for a in match.group(1).split(",")]
        if arguments and arguments[0].startswith("QUrl"):
            arguments = arguments[1:]
        if len(arguments) < 2:
            continue
        uri = literal(arguments[0]) or named_literal(code, arguments[0])
        if uri is None:
            call = match.group(0).split("(")[0]
            raise ValueError(f"cannot read the module of {call}({arguments[0]}, ...)")
        name = literal(arguments[3]) if len(arguments) > 3 else None
        yield uri, name


def literal(argument):
    match = re.fullmatch(r'(?:QStringLiteral\s*\(\s*)?"([^"]*)"\s*\)?', argument)
    return match and match.group(1)


def named_literal(code, name):
    """The string a C++ name is set to in the same file, as `const char *uri = "..."`."""
    if not re.fullmatch(r"\w+", name):
        return None
    match = re.search(r"\b" + name + r'(?:\[\])?\s*=\s*"([^"]*)"', code)
    return match and match.group(1)
