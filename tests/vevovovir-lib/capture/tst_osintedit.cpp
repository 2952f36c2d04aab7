/*
 * Checks the editor of the user's domain file: what it lists, what it writes, which signals it
 * sends and how it refuses a file it cannot use. The tests write a small JSON file into a
 * temporary folder, run an OsintEdit on it and compare both the model and the file afterwards. An
 * edit reads the file again before it writes, so a file changed or spoiled since construction
 * matters to the next edit. A refused or failed edit has to leave file, model and signals
 * untouched. The last test feeds the saved file to the engine's DomainSettings.
 */
#include "capture/domainsettings.h"
#include "capture/expandersettings.h"
#include "capture/osintedit.h"
#include "filesizelimit.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

namespace {

const QString FileName = QStringLiteral("osint.user.json");

// Pastes the list text in unchecked, brackets included, so callers can also build broken files:
// "[]" gives {"domains":[]}.
QByteArray userFile(const QByteArray &domains)
{
    return QByteArray(R"({"domains":)") + domains + '}';
}

// An entry as the editor writes it.
QByteArray entry(const char *domain, const char *tag, const char *regex)
{
    // The tag is quoted here, but regex must already be JSON text. For "a.com", "div" and ["x"]
    // the result is {"a.com":{"expander":{"generic":{"tag":"div","regex":["x"]}}}}.
    return QByteArray(R"({")") + domain + R"(":{"expander":{"generic":{"tag":")" + tag
           + R"(","regex":)" + regex + "}}}}";
}

// A file that is missing or not JSON gives an empty array here, the same as an empty list.
QJsonArray fileDomains(const QString &path)
{
    const QJsonObject document = QJsonDocument::fromJson(readFile(path)).object();
    return document.value(QStringLiteral("domains")).toArray();
}

// An element without a key, or one that is no object, gives an empty string, so positions stay
// those of the file.
QStringList keysOf(const QJsonArray &domains)
{
    QStringList keys;
    for (const QJsonValue &value : domains)
        keys << value.toObject().keys().value(0);
    return keys;
}

// A step missing on the way down gives an empty object, not an error.
QJsonObject genericOf(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    return object.value(object.keys().value(0))
        .toObject()
        .value(QStringLiteral("expander"))
        .toObject()
        .value(QStringLiteral("generic"))
        .toObject();
}

// The anchor is needed because QTest accepts a match anywhere in the message; escaping keeps the
// dots of a path literal.
QRegularExpression startingWith(const QString &text)
{
    return QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(text));
}

// The user's file with the content, or none for a null content: then the
// editor's read logs it as missing.
QString placeUserFile(const QTemporaryDir &dir, const QByteArray &content)
{
    // QByteArray() is null and means no file, while QByteArray("") is empty but not null and
    // creates an empty file.
    if (!content.isNull())
        return writeTestFile(dir, FileName, content);
    // This covers one message. A later read of the missing file logs again and needs its own
    // ignoreMessage.
    QTest::ignoreMessage(QtCriticalMsg, startingWith("Couldn't find file "));
    return dir.filePath(FileName);
}

// The change signals of an editor in the order they come, each with the active
// domain at that moment.
class SignalLog
{
public:
    explicit SignalLog(OsintEdit *edit)
    {
        watch(edit, &OsintEdit::domainsChanged, QStringLiteral("domains"));
        watch(edit, &OsintEdit::activeDomainChanged, QStringLiteral("activeDomain"));
        watch(edit, &OsintEdit::activeTagChanged, QStringLiteral("activeTag"));
        watch(edit, &OsintEdit::activeRegexChanged, QStringLiteral("activeRegex"));
    }

    QStringList entries;

private:
    void watch(OsintEdit *edit, void (OsintEdit::*signal)(), const QString &name)
    {
        // The active domain is read while the signal is being sent, so an entry shows whether the
        // model had already changed by then.
        QObject::connect(edit, signal, &m_context, [this, edit, name] {
            entries << name + QLatin1Char('=') + edit->activeDomain();
        });
    }

    // Receiver of the connections: its destruction cuts them, so the editor may outlive the log.
    // Declared after entries, it is destroyed first, and no signal can reach a dead list.
    QObject m_context;
};

// The model as QML sees it.
struct ModelState
{
    QStringList domains;
    QString activeDomain;
    QString activeRegex;
    QString activeTag;

    // Copies the values, so a state taken before an edit can be compared with one taken after it.
    explicit ModelState(OsintEdit &edit)
        : domains(edit.domains())
        , activeDomain(edit.activeDomain())
        , activeRegex(edit.activeRegex())
        , activeTag(edit.activeTag())
    {}

    bool operator==(const ModelState &other) const
    {
        return domains == other.domains && activeDomain == other.activeDomain
               && activeRegex == other.activeRegex && activeTag == other.activeTag;
    }
};

// QCOMPARE finds this through the argument's namespace and prints the text when two states differ.
// The caller frees the returned array.
char *toString(const ModelState &state)
{
    return QTest::toString(QStringLiteral("%1 active %2 tag %3 regex %4")
                               .arg(state.domains.join(QLatin1Char(',')), state.activeDomain,
                                    state.activeTag, state.activeRegex));
}

// Every kind of edit, each of which must be refused: nothing changes in the
// model and no signal is sent.
void attemptEveryEdit(OsintEdit &edit, const QRegularExpression &refusal)
{
    // With a.com active, the first add below would be a rename, the most far-reaching edit. The
    // selection comes before the log is made because selecting sends signals itself.
    edit.setActiveDomain(QStringLiteral("a.com"));
    const ModelState before(edit);
    SignalLog log(&edit);
    // QTest fails a test whose announced message does not come, so one announcement per edit
    // proves that each of the four edits was refused on its own.
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    edit.add(QStringLiteral("b.com"), QStringLiteral("span"), QStringLiteral("more"));
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    edit.add(QStringLiteral("a.com"), QStringLiteral("span"), QStringLiteral("more"));
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    edit.save(QStringLiteral("a.com"), QStringLiteral("span"), QStringLiteral("more"));
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    edit.remove();
    QCOMPARE(log.entries, QStringList());
    QCOMPARE(ModelState(edit), before);
}

} // namespace

class TestOsintEdit : public QObject
{
    Q_OBJECT

private slots:
    void listsTheFileAtConstruction_data();
    void listsTheFileAtConstruction();
    void firstAddWritesIndentedFile_data();
    void firstAddWritesIndentedFile();
    void addOfNewName_data();
    void addOfNewName();
    void addOfListedNameUpdatesInPlace();
    void signalOrder_data();
    void signalOrder();
    void removeDropsEveryFileCopyButOneListCopy();
    void capitalisedNameIsOneDomain_data();
    void capitalisedNameIsOneDomain();
    void emptyNameIsIgnored();
    void elementsWithoutKeyAreKept();

    void unreadableFileIsRefused_data();
    void unreadableFileIsRefused();
    void nonJsonFileIsKeptByteForByte_data();
    void nonJsonFileIsKeptByteForByte();
    void fileSpoiledAfterConstructionKeepsTheModel();
    void mendedFileIsListedBeforeTheEdit();
    void failedWriteKeepsPreviousFileAndModel_data();
    void failedWriteKeepsPreviousFileAndModel();

    void savedFileIsReadByTheEngine_data();
    void savedFileIsReadByTheEngine();
};

void TestOsintEdit::listsTheFileAtConstruction_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("domains");
    // The domain the test selects in order to read the tag and regex columns.
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("regex");

    // b.com stands before a.com, so a list sorted by name would fail the first row.
    const QByteArray two = entry("b.com", "span", R"(["more","replies"])") + ','
                           + entry("a.com", "div", R"(["x"])");
    QTest::newRow("entries in file order")
        << userFile("[" + two + "]") << QStringList{"b.com", "a.com"} << "b.com" << "span"
        << "more\nreplies";
    QTest::newRow("capitalised key: domain lower-cased, nothing else")
        << userFile("[" + entry("Ex.com", "span", R"(["x"])") + "]") << QStringList{"ex.com"}
        << "ex.com" << "" << "";
    // The second entry has a string where an object is expected; it must still be listed.
    QTest::newRow("entry without an expander: its domain, empty fields")
        << userFile(R"([{"c.com":{"js.disabled":true}},{"d.com":{"expander":"none"}}])")
        << QStringList{"c.com", "d.com"} << "d.com" << "" << "";
    // The engine merges only the first entry of a domain; the editor shows the same.
    QTest::newRow("duplicate listed twice with the first entry's values")
        << userFile("[" + entry("a.com", "div", R"(["x"])") + ','
                    + entry("a.com", "p", R"(["y"])") + "]")
        << QStringList{"a.com", "a.com"} << "a.com" << "div" << "x";
    QTest::newRow("missing file") << QByteArray() << QStringList() << "a.com" << "" << "";
}

void TestOsintEdit::listsTheFileAtConstruction()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, probe);
    QTemporaryDir dir;
    const QString path = placeUserFile(dir, content);

    OsintEdit edit(path);
    QTEST(edit.domains(), "domains");
    // Loading a file selects nothing.
    QCOMPARE(edit.activeDomain(), QString());
    edit.setActiveDomain(probe);
    QTEST(edit.activeTag(), "tag");
    QTEST(edit.activeRegex(), "regex");
    // Constructing and reading the editor must not create a missing file.
    QCOMPARE(QFile::exists(path), !content.isNull());
}

void TestOsintEdit::firstAddWritesIndentedFile_data()
{
    QTest::addColumn<QByteArray>("content");

    // These three count as a fresh start, unlike content that is there but is not the expected
    // JSON, which nonJsonFileIsKeptByteForByte expects to be refused.
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("empty file") << QByteArray("");
    QTest::newRow("blank file") << QByteArray(" \n");
}

void TestOsintEdit::firstAddWritesIndentedFile()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = placeUserFile(dir, content);
    OsintEdit edit(path);
    // The add reads the file once more before writing, so the missing file is logged a second
    // time.
    if (content.isNull())
        QTest::ignoreMessage(QtCriticalMsg, startingWith("Couldn't find file "));

    edit.add(QStringLiteral("a.com"), QStringLiteral("span"), QStringLiteral("more\nreplies"));

    // Comparing bytes covers the layout as well as the values: the same document in compact form
    // would fail.
    const QByteArray expected = QJsonDocument::fromJson(
                                    userFile("[" + entry("a.com", "span", R"(["more","replies"])")
                                             + "]"))
                                    .toJson(QJsonDocument::Indented);
    QCOMPARE(readFile(path), expected);
    QCOMPARE(edit.domains(), QStringList{"a.com"});
}

void TestOsintEdit::addOfNewName_data()
{
    // The domain selected before the add; empty for none. It decides whether the add is a plain
    // one or a rename.
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("name");
    // The text as typed, one pattern per line; the patterns column holds the array expected in the
    // file.
    QTest::addColumn<QString>("rgx");
    QTest::addColumn<QStringList>("fileKeys");
    QTest::addColumn<QStringList>("domains");
    QTest::addColumn<QStringList>("patterns");

    QTest::newRow("no active domain removes nothing")
        << "" << "c.com" << "more" << QStringList{"a.com", "b.com", "c.com"}
        << QStringList{"a.com", "b.com", "c.com"} << QStringList{"more"};
    // a.com leaves its first place and c.com goes to the end, so the order becomes b.com, c.com.
    QTest::newRow("the active domain is renamed")
        << "a.com" << "c.com" << "more\nreplies" << QStringList{"b.com", "c.com"}
        << QStringList{"b.com", "c.com"} << QStringList{"more", "replies"};
    // Splitting "more\n" at the line break gives "more" and an empty string, and both are written.
    QTest::newRow("regex text ending with a newline keeps an empty pattern")
        << "" << "c.com" << "more\n" << QStringList{"a.com", "b.com", "c.com"}
        << QStringList{"a.com", "b.com", "c.com"} << QStringList{"more", ""};
    QTest::newRow("capitals lower-cased in the key and the list")
        << "" << "New.COM" << "more" << QStringList{"a.com", "b.com", "new.com"}
        << QStringList{"a.com", "b.com", "new.com"} << QStringList{"more"};
}

void TestOsintEdit::addOfNewName()
{
    QFETCH(QString, active);
    QFETCH(QString, name);
    QFETCH(QString, rgx);
    QTemporaryDir dir;
    const QString path = writeTestFile(
        dir, FileName,
        userFile("[" + entry("a.com", "div", R"(["x"])") + ',' + entry("b.com", "p", R"(["y"])")
                 + "]"));
    OsintEdit edit(path);
    edit.setActiveDomain(active);

    edit.add(name, QStringLiteral("span"), rgx);

    const QJsonArray written = fileDomains(path);
    QTEST(keysOf(written), "fileKeys");
    QTEST(edit.domains(), "domains");
    // An add of a new name also selects it.
    QCOMPARE(edit.activeDomain(), name.toLower());
    QCOMPARE(edit.activeTag(), QStringLiteral("span"));
    // Right after the add the typed text is shown unchanged, a trailing newline included. An
    // editor that reads the file afresh leaves the empty pattern out, as
    // savedFileIsReadByTheEngine checks.
    QCOMPARE(edit.activeRegex(), rgx);
    QFETCH(QStringList, patterns);
    const QJsonObject expected{{"tag", "span"}, {"regex", QJsonArray::fromStringList(patterns)}};
    // New entries are appended, hence last(). The comparison is exact: nothing besides tag and
    // regex may be written.
    QCOMPARE(genericOf(written.last()), expected);
}

void TestOsintEdit::addOfListedNameUpdatesInPlace()
{
    QTemporaryDir dir;
    // A neighbour that must come through the rewrite unchanged.
    const QByteArray other = entry("b.com", "p", R"(["y"])");
    const QString path = writeTestFile(
        dir, FileName,
        R"({"version":3,"domains":[{"a.com":{"js.disabled":true,"expander":{"custom":false,)"
        R"("generic":{"tag":"div","regex":["x"],"selectors":["div.more"],"pre.regex":["p"]}}}},)"
            + other + "]}");
    OsintEdit edit(path);
    SignalLog log(&edit);
    QSignalSpy domainsSpy(&edit, &OsintEdit::domainsChanged);

    edit.add(QStringLiteral("a.com"), QStringLiteral("span"), QStringLiteral("more\nreplies"));

    // The list keeps its names and nothing is selected, so there is nothing to announce even
    // though the stored values of a.com changed.
    QCOMPARE(log.entries, QStringList());
    QCOMPARE(domainsSpy.count(), 0);
    QCOMPARE(edit.domains(), (QStringList{"a.com", "b.com"}));
    QCOMPARE(edit.activeDomain(), QString());
    const QJsonObject document = QJsonDocument::fromJson(readFile(path)).object();
    // Keys the editor does not handle survive at the top of the document and, as checked below,
    // inside the entry: of a.com just the tag and the regex are replaced.
    QCOMPARE(document.value("version"), QJsonValue(3));
    const QJsonArray written = document.value("domains").toArray();
    const QJsonObject expected = QJsonDocument::fromJson(
        R"({"a.com":{"js.disabled":true,"expander":{"custom":false,"generic":{"tag":"span",)"
        R"("regex":["more","replies"],"selectors":["div.more"],"pre.regex":["p"]}}}})").object();
    QCOMPARE(written.at(0).toObject(), expected);
    QCOMPARE(written.at(1).toObject(), QJsonDocument::fromJson(other).object());
    // Selecting the domain shows that the model took the new values along with the file.
    edit.setActiveDomain(QStringLiteral("a.com"));
    QCOMPARE(edit.activeTag(), QStringLiteral("span"));
    QCOMPARE(edit.activeRegex(), QStringLiteral("more\nreplies"));
}

void TestOsintEdit::signalOrder_data()
{
    QTest::addColumn<QString>("operation");
    // Entries have the form signal=active domain at that moment, as SignalLog writes them.
    QTest::addColumn<QStringList>("expected");

    // An add of a new name first drops the active entry, with the signals of
    // remove, then announces the new one.
    QTest::newRow("add of a new name")
        << "add new"
        << QStringList{"domains=", "activeDomain=", "activeTag=", "activeRegex=",
                       "domains=c.com", "activeDomain=c.com", "activeTag=c.com",
                       "activeRegex=c.com"};
    QTest::newRow("add of a listed name") << "add listed" << QStringList();
    QTest::newRow("save") << "save" << QStringList();
    QTest::newRow("remove")
        << "remove"
        << QStringList{"domains=", "activeDomain=", "activeTag=", "activeRegex="};
    // The new domain is already active when the first signal goes out, so a handler of
    // activeRegexChanged reads values of b.com. The signal for the domain itself comes last.
    QTest::newRow("select a domain")
        << "select"
        << QStringList{"activeRegex=b.com", "activeTag=b.com", "activeDomain=b.com"};
}

void TestOsintEdit::signalOrder()
{
    QFETCH(QString, operation);
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, FileName,
                                       userFile("[" + entry("a.com", "div", R"(["x"])") + ','
                                                + entry("b.com", "p", R"(["y"])") + "]"));
    OsintEdit edit(path);
    // Selected before the log exists, so these signals stay out of the recorded list.
    edit.setActiveDomain(QStringLiteral("a.com"));
    SignalLog log(&edit);

    // The final else stands for "select"; a new operation in the data needs its own branch above
    // it.
    if (operation == QLatin1String("add new"))
        edit.add(QStringLiteral("c.com"), QStringLiteral("span"), QStringLiteral("more"));
    else if (operation == QLatin1String("add listed"))
        edit.add(QStringLiteral("b.com"), QStringLiteral("span"), QStringLiteral("more"));
    else if (operation == QLatin1String("save"))
        edit.save(QStringLiteral("a.com"), QStringLiteral("span"), QStringLiteral("more"));
    else if (operation == QLatin1String("remove"))
        edit.remove();
    else
        edit.setActiveDomain(QStringLiteral("b.com"));

    QTEST(log.entries, "expected");
}

void TestOsintEdit::removeDropsEveryFileCopyButOneListCopy()
{
    QTemporaryDir dir;
    const QByteArray kept = entry("b.com", "p", R"(["y"])");
    const QString path = writeTestFile(dir, FileName,
                                       userFile("[" + entry("a.com", "div", R"(["x"])") + ','
                                                + kept + ',' + entry("A.com", "p", R"(["z"])")
                                                + "]"));
    OsintEdit edit(path);
    // The file's A.com is listed in lower case, as a second copy of a.com.
    QCOMPARE(edit.domains(), (QStringList{"a.com", "b.com", "a.com"}));
    edit.setActiveDomain(QStringLiteral("a.com"));

    edit.remove();

    // Just the first copy leaves the list: a.com, b.com, a.com becomes b.com, a.com.
    QCOMPARE(edit.domains(), (QStringList{"b.com", "a.com"}));
    QCOMPARE(edit.activeDomain(), QString());
    // In the file a.com and A.com are both gone, since names are matched without regard to case.
    QCOMPARE(fileDomains(path), QJsonArray{QJsonDocument::fromJson(kept).object()});
    // The map lost the domain with its first list copy.
    edit.setActiveDomain(QStringLiteral("a.com"));
    QCOMPARE(edit.activeTag(), QString());
    QCOMPARE(edit.activeRegex(), QString());
}

void TestOsintEdit::capitalisedNameIsOneDomain_data()
{
    QTest::addColumn<QByteArray>("content");
    // True lets the test add the name with capitals itself; false means the file already holds it
    // that way.
    QTest::addColumn<bool>("addedFirst");

    QTest::newRow("added with capitals") << userFile("[]") << true;
    QTest::newRow("written with capitals in the file")
        << userFile("[" + entry("NEWS.Org", "p", R"(["y"])") + "]") << false;
}

// Whatever letters it is typed or written in, a name is one domain: updated
// in place under its lower-cased key, selected and deleted.
void TestOsintEdit::capitalisedNameIsOneDomain()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, addedFirst);
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, FileName, content);
    OsintEdit edit(path);
    if (addedFirst)
        edit.add(QStringLiteral("NEWS.Org"), QStringLiteral("span"), QStringLiteral("more"));
    QCOMPARE(edit.domains(), QStringList{"news.org"});

    edit.add(QStringLiteral("news.org"), QStringLiteral("div"), QStringLiteral("other"));
    // One key is left and it is in lower case, so an entry written as NEWS.Org had its key
    // rewritten by the update.
    QCOMPARE(keysOf(fileDomains(path)), QStringList{"news.org"});
    QCOMPARE(genericOf(fileDomains(path).first()),
             (QJsonObject{{"tag", "div"}, {"regex", QJsonArray{"other"}}}));
    QCOMPARE(edit.domains(), QStringList{"news.org"});
    // A third spelling: selecting lower-cases the name too.
    edit.setActiveDomain(QStringLiteral("News.ORG"));
    QCOMPARE(edit.activeDomain(), QStringLiteral("news.org"));
    QCOMPARE(edit.activeTag(), QStringLiteral("div"));

    edit.remove();
    QCOMPARE(edit.domains(), QStringList());
    QCOMPARE(fileDomains(path), QJsonArray());
    // A fresh editor knows just the file, so this shows that the deletion reached the disk.
    QCOMPARE(OsintEdit(path).domains(), QStringList());
}

void TestOsintEdit::emptyNameIsIgnored()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, FileName, userFile("[]"));
    OsintEdit edit(path);
    // Reading the fields with no active domain makes an empty entry for "".
    QCOMPARE(edit.activeRegex(), QString());
    // Made after the read above, so the log covers the add alone.
    SignalLog log(&edit);

    edit.add(QString(), QStringLiteral("span"), QStringLiteral("more"));

    QCOMPARE(log.entries, QStringList());
    QCOMPARE(edit.domains(), QStringList());
    // The content is compact and the editor writes indented JSON, so equal bytes mean that the
    // file was not rewritten.
    QCOMPARE(readFile(path), userFile("[]"));
}

void TestOsintEdit::elementsWithoutKeyAreKept()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(
        dir, FileName, userFile(R"([{},"note",)" + entry("a.com", "div", R"(["x"])") + "]"));
    OsintEdit edit(path);

    // "ADD NEW" clears the active domain first: no element matches it.
    edit.setActiveDomain(QString());
    edit.add(QStringLiteral("c.com"), QStringLiteral("span"), QStringLiteral("more"));

    const QJsonArray written = fileDomains(path);
    // Two elements without a domain, a.com and the new c.com.
    QCOMPARE(written.size(), 4);
    QCOMPARE(written.at(0), QJsonValue(QJsonObject()));
    QCOMPARE(written.at(1), QJsonValue(QStringLiteral("note")));
    // The first two keys are empty strings and were checked by value above.
    QCOMPARE(keysOf(written).mid(2), (QStringList{"a.com", "c.com"}));
}

void TestOsintEdit::unreadableFileIsRefused_data()
{
    QTest::addColumn<bool>("directory");

    QTest::newRow("a folder at the file's path") << true;
    QTest::newRow("no read permission") << false;
}

void TestOsintEdit::unreadableFileIsRefused()
{
    QFETCH(bool, directory);
    if (!directory && geteuid() == 0)
        QSKIP("file permissions do not bind the superuser; the folder row covers it");
    QTemporaryDir dir;
    const QString path = dir.filePath(FileName);
    const QByteArray content = userFile("[" + entry("a.com", "div", R"(["x"])") + "]");
    if (directory) {
        // The path exists but cannot be read as a file, whoever runs the test.
        QVERIFY(QDir(dir.path()).mkdir(FileName));
    } else {
        writeTestFile(dir, FileName, content);
        // The file stays writable for its owner, so the refusal has to come from the failed read
        // and not from a failed write.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
    }
    const QRegularExpression refusal = startingWith("OsintEdit: cannot read " + path);

    // The constructor reads the file as well and logs its own refusal, ahead of the four in
    // attemptEveryEdit.
    QTest::ignoreMessage(QtCriticalMsg, refusal);
    OsintEdit edit(path);
    QCOMPARE(edit.domains(), QStringList());
    attemptEveryEdit(edit, refusal);

    if (directory) {
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(QDir(path).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    } else {
        // Reading has to be allowed again before the content can be compared.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(readFile(path), content);
    }
    // No temporary or backup file may be left beside the original.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{FileName});
}

void TestOsintEdit::nonJsonFileIsKeptByteForByte_data()
{
    QTest::addColumn<QByteArray>("content");

    // The list has no closing bracket, and the last three bytes are cut off as well.
    QTest::newRow("cut short") << userFile("[" + entry("a.com", "div", R"(["x"])")).chopped(3);
    QTest::newRow("plain text") << QByteArray("a.com span more\n");
    // The length is given because the content ends in two zero bytes, which a plain C string would
    // lose.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10);
    // This row and the next are valid JSON of the wrong shape: the top must be an object and its
    // domains an array.
    QTest::newRow("a list, not an object") << QByteArray(R"([{"a.com":{}}])");
    QTest::newRow("domains not a list") << QByteArray(R"({"domains":{"a.com":{}}})");
}

void TestOsintEdit::nonJsonFileIsKeptByteForByte()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, FileName, content);
    // The message names the path right after the prefix, unlike the "cannot read" one for a file
    // that cannot be opened.
    const QRegularExpression refusal = startingWith("OsintEdit: " + path);

    QTest::ignoreMessage(QtCriticalMsg, refusal);
    OsintEdit edit(path);
    QCOMPARE(edit.domains(), QStringList());
    attemptEveryEdit(edit, refusal);

    QCOMPARE(readFile(path), content);
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{FileName});
}

void TestOsintEdit::fileSpoiledAfterConstructionKeepsTheModel()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, FileName,
                                       userFile("[" + entry("a.com", "div", R"(["x"])") + "]"));
    OsintEdit edit(path);
    // Broken off in the middle of an entry. The model already holds a.com from the constructor,
    // and the next edit is what meets this content.
    const QByteArray spoiled("{\"domains\":[{\"a.com\"");
    QVERIFY(writeFile(path, spoiled));

    // Still showing what it last read, and the file stays as it is.
    attemptEveryEdit(edit, startingWith("OsintEdit: " + path));
    QCOMPARE(edit.domains(), QStringList{"a.com"});
    QCOMPARE(edit.activeTag(), QStringLiteral("div"));
    QCOMPARE(readFile(path), spoiled);
}

void TestOsintEdit::mendedFileIsListedBeforeTheEdit()
{
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, FileName, "not json");
    QTest::ignoreMessage(QtCriticalMsg, startingWith("OsintEdit: " + path));
    OsintEdit edit(path);
    QCOMPARE(edit.domains(), QStringList());
    // The editor is not told of the change; it finds the mended file when the add reads it again.
    QVERIFY(writeFile(path, userFile("[" + entry("a.com", "div", R"(["x"])") + "]")));

    edit.add(QStringLiteral("b.com"), QStringLiteral("span"), QStringLiteral("more"));

    // a.com comes from that second read. Without it the add would write a list holding b.com alone
    // and lose the user's entry.
    QCOMPARE(edit.domains(), (QStringList{"a.com", "b.com"}));
    QCOMPARE(keysOf(fileDomains(path)), (QStringList{"a.com", "b.com"}));
}

void TestOsintEdit::failedWriteKeepsPreviousFileAndModel_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<QString>("operation");

    QTest::newRow("add of a new name") << "" << "add";
    // A rename drops a.com and adds c.com, so a failure must leave neither half done.
    QTest::newRow("rename by add") << "a.com" << "add";
    // The add goes to b.com while a.com is active, so the values at stake belong to a domain that
    // is not selected.
    QTest::newRow("add of a listed name") << "a.com" << "add listed";
    QTest::newRow("save") << "a.com" << "save";
    QTest::newRow("remove") << "a.com" << "remove";
}

void TestOsintEdit::failedWriteKeepsPreviousFileAndModel()
{
    QFETCH(QString, active);
    QFETCH(QString, operation);
    QTemporaryDir dir;
    const QByteArray content = userFile("[" + entry("a.com", "div", R"(["x"])") + ','
                                        + entry("b.com", "p", R"(["y"])") + "]");
    const QString path = writeTestFile(dir, FileName, content);
    OsintEdit edit(path);
    edit.setActiveDomain(active);
    // Taken after the selection, so it holds the state the failed edit must leave.
    const ModelState before(edit);
    SignalLog log(&edit);

    QTest::ignoreMessage(QtCriticalMsg, startingWith("OsintEdit: could not save " + path));
    {
        // Smaller than any document the edits write, as on a full disk.
        FileSizeLimit limit(16);
        // If the limit were not in force, the write would succeed and the test would prove
        // nothing.
        QVERIFY(limit.active());
        if (operation == QLatin1String("add"))
            edit.add(QStringLiteral("c.com"), QStringLiteral("span"), QStringLiteral("more"));
        else if (operation == QLatin1String("add listed"))
            edit.add(QStringLiteral("b.com"), QStringLiteral("span"), QStringLiteral("more"));
        else if (operation == QLatin1String("save"))
            edit.save(QStringLiteral("a.com"), QStringLiteral("span"), QStringLiteral("more"));
        else
            edit.remove();
    }

    QCOMPARE(readFile(path), content);
    // The failed write must not leave a partial file in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{FileName});
    QCOMPARE(log.entries, QStringList());
    QCOMPARE(ModelState(edit), before);
    // ModelState covers the active domain alone. Selecting b.com shows that the failed "add
    // listed" did not leave its span in the model in place of p.
    edit.setActiveDomain(QStringLiteral("b.com"));
    QCOMPARE(edit.activeTag(), QStringLiteral("p"));
}

void TestOsintEdit::savedFileIsReadByTheEngine_data()
{
    // Empty when the engine has no entry of its own for the domain.
    QTest::addColumn<QByteArray>("engineEntry");
    QTest::addColumn<QString>("regex");

    // The file ends the patterns with the empty one of the trailing newline,
    // which the engine leaves out: it would match every control of the page.
    QTest::newRow("merged into the engine's own entry")
        << QByteArray(R"({"example.com":{"expander":{"generic":{"enabled":true,"tag":"div",)"
                      R"("regex":["see all"]}}}})")
        << "/(see all|more|replies)/gi";
    // Without an engine entry the pattern holds just the user's two texts; in the row above they
    // follow the engine's "see all".
    QTest::newRow("a domain of its own") << QByteArray() << "/(more|replies)/gi";
}

void TestOsintEdit::savedFileIsReadByTheEngine()
{
    QFETCH(QByteArray, engineEntry);
    QTemporaryDir dir;
    const QString path = writeTestFile(dir, FileName, userFile("[]"));
    {
        // This editor is gone before the file is read, so what follows rests on what was written.
        OsintEdit edit(path);
        edit.add(QStringLiteral("example.com"), QStringLiteral("span"),
                 QStringLiteral("more\nreplies\n"));
    }
    const QJsonDocument user = QJsonDocument::fromJson(readFile(path));

    // As the engine builds its settings: its own entry with the user's document
    // as overrides, or the user's entry alone when the engine has none.
    QJsonArray entries{engineEntry.isEmpty()
                           ? user.object().value("domains").toArray().at(0)
                           : QJsonValue(QJsonDocument::fromJson(engineEntry).object())};
    // The overrides are empty when the user's entry already is the base, so it is not merged with
    // itself.
    const DomainSettings settings(entries[0], engineEntry.isEmpty() ? QJsonDocument() : user);

    QCOMPARE(settings.domain, QStringLiteral("example.com"));
    QVERIFY(settings.expander());
    QTEST(settings.expander()->regex(), "regex");
    // In the merged row the user's span replaces the engine's div, whereas the patterns of both
    // sides are joined.
    QCOMPARE(settings.expander()->tag(), QStringLiteral("span"));
    // Neither entry names selectors, so this one is derived from the tag.
    QCOMPARE(settings.expander()->selectors(), QStringLiteral(R"(["span"])"));
    // The editor writes no "enabled" key, so a user's entry standing alone must count as switched
    // on.
    QVERIFY(settings.expander()->isGenericOn());

    // Read back by the editor, the fields show the patterns the engine uses.
    OsintEdit reopened(path);
    reopened.setActiveDomain(QStringLiteral("example.com"));
    // The file holds "more", "replies" and an empty string; the empty one is not shown, so no
    // trailing newline comes back.
    QCOMPARE(reopened.activeRegex(), QStringLiteral("more\nreplies"));
    QCOMPARE(reopened.activeTag(), QStringLiteral("span"));
}

QTEST_GUILESS_MAIN(TestOsintEdit)
#include "tst_osintedit.moc"
