/*
 * Runs TableRegex against a real Firebird workspace and an SQLite configuration database. A test
 * stores definitions with define(), makes the table with makeTable(), selects a tab and feeds it
 * texts through AddPage(). It then compares the table's getters with rows read back from the
 * workspace by SQL. Definitions must be stored before the table is made or before ReInit(), since
 * that is when the table takes them over. AddPage() called on the table's own thread has done its
 * work on return; called from another thread it waits for the event loop.
 */
#include "firebird/firebirdruntime.h"
#include "foundation/enums.h"
#include "foundation/filesystemutil.h"
#include "foundation/objectbase.h"
#include "workspace/regex.h"
#include "workspace/regexentry.h"
#include "workspace/tableregex.h"
#include "workspace/trelkdatabase.h"
#include "workspace/workspacedatabase.h"

#include "firebirdworkspace.h"
#include "logcapture.h"
#include "signalwait.h"

#include <QDateTime>
#include <QMap>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

const QString ResourceUid = QStringLiteral("{00000000-0000-0000-0000-00000000000a}");
const QString TabUid = QStringLiteral("{00000000-0000-0000-0000-0000000000ab}");
const QString OtherTabUid = QStringLiteral("{00000000-0000-0000-0000-0000000000ac}");
const QString EmailsPattern = QStringLiteral("[a-z]+@[a-z]+\\.io");
// Takes three digits at a time, so "123 and 123" gives two matches.
const QString NumbersPattern = QStringLiteral("\\d{3}");

// One AddPage call of a test; its page address is "page-" and its place in the list.
struct Scan
{
    Enums::RegexTypes type;
    QString tab;
    // The two texts go to AddPage() in this order. Either may be null, which stands for a page
    // without that text.
    QString first;
    QString second;
};

Scan common(const QString &first, const QString &second = QString(), const QString &tab = TabUid)
{
    return {Enums::RegexTypes::Common, tab, first, second};
}

Scan comments(const QString &first, const QString &tab = TabUid)
{
    return {Enums::RegexTypes::Comments, tab, first, QString()};
}

// Fills the second text, as that is the one a Base64 scan reads.
Scan base64(const QString &second, const QString &tab = TabUid)
{
    return {Enums::RegexTypes::Base64, tab, QString(), second};
}

// QList::value() gives an invalid QVariant for an index out of range, so the result is then null,
// as it is for an object of another class.
RegexEntry *entryAt(const QVariantList &entries, int index)
{
    return qobject_cast<RegexEntry *>(entries.value(index).value<QObject *>());
}

// Keeps the table's own order, which changes with the match counts. Callers that don't test the
// order sort the names first.
QStringList entryNames(const TableRegex *table)
{
    QStringList names;
    for (const QVariant &value : table->regexEntries())
        names << value.value<QObject *>()->property("name").toString();
    return names;
}

// "name=count" of every entry, by name: entries of equal count have no fixed order.
QStringList entryCounts(const TableRegex *table)
{
    // QMap walks its keys in sorted order, so "Emails=2" comes before "Numbers=1" whatever order
    // the table shows.
    QMap<QString, int> counts;
    for (const QVariant &value : table->regexEntries()) {
        const auto *entry = qobject_cast<RegexEntry *>(value.value<QObject *>());
        counts.insert(entry->name(), entry->count());
    }
    QStringList result;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        result << it.key() + QLatin1Char('=') + QString::number(it.value());
    return result;
}

} // namespace

// Test data columns store a Scan by its metatype. The macro specializes a global Qt template, so
// it has to stand outside the unnamed namespace and after the complete struct.
Q_DECLARE_METATYPE(Scan)

// The expressions of a workspace in step with its configuration database, and the
// pages scanned with them.
class TestTableRegex : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test knows these three by name: initTestCase() runs once, init() and cleanup() run around
    // each test function and again around each data row, so rows share no database.
    void initTestCase();
    void init();
    void cleanup();

    void definitionsFollowTheConfiguration();
    void sameNameTwiceLaterWins_data();
    void sameNameTwiceLaterWins();
    void commentsExpressionIsMadeOnceAndFoundByName();
    void refusedWithoutWorkspaceOrConfiguration_data();
    void refusedWithoutWorkspaceOrConfiguration();
    void schemaIsCompleteAndHarmlessTwice();

    void scansReplaceTheTabsPages_data();
    void scansReplaceTheTabsPages();
    void scanOfAnotherTabChangesOnlyIsLoading_data();
    void scanOfAnotherTabChangesOnlyIsLoading();
    void countsSortEntriesDescending();
    void regexIDReloadsOnChangeOnly();
    void deletedTabTakesItsPagesAndMatches();
    void getResult_data();
    void getResult();
    void collectsBase64OfTheCurrentTab_data();
    void collectsBase64OfTheCurrentTab();
    void addPageFromWorkerThreadRunsOnTheTablesThread();
    void queuedAddPageAfterDeletionIsDropped();

private:
    // The one place the table is made.
    TableRegex *makeTable() const
    {
        // The workspace database is the parent, and the table finds its workspace through it: with
        // another parent it refuses to work. The tests therefore leave the table to its parent and
        // delete it by hand just where deletion is the subject.
        return new TableRegex(m_configuration.get(), m_workspace->database());
    }
    // A definition of the configuration database, stored by its uid.
    void define(const QString &uid, const QString &name, const QString &pattern, bool enabled,
                bool builtIn = false) const;
    void defineEmailsAndNumbers() const;
    void run(TableRegex *table, const QList<Scan> &scans) const;
    // "Type|Url|Source" of the stored pages of a tab, oldest first.
    QStringList pages(const QString &tab) const;
    // "Name|Regex|Enabled" of every stored expression, oldest first.
    QStringList expressionRows() const;
    // The count of stored matches of one expression, over the pages of all tabs.
    int matchRows(int regexId) const;

    // Declared first and so destroyed last: the directory outlives the workspace and the
    // configuration.
    QTemporaryDir m_appData;
    std::unique_ptr<FirebirdWorkspace> m_workspace;
    std::unique_ptr<TrelkDatabase> m_configuration;
};

void TestTableRegex::initTestCase()
{
    QVERIFY(m_appData.isValid());
    // The path is set before the runtime is prepared and before the first workspace is made. If a
    // check fails here, Qt Test runs none of the test functions.
    FileSystemUtil::AppDataDir = m_appData.path();
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
}

void TestTableRegex::init()
{
    m_workspace = std::make_unique<FirebirdWorkspace>();
    QVERIFY(m_workspace->isValid());
    QVERIFY(m_workspace->open());
    // The configuration file lies in the workspace's directory, so the workspace must exist first.
    m_configuration =
        std::make_unique<TrelkDatabase>(m_workspace->dirPath() + QStringLiteral("/db.sqlite"));
    QVERIFY(m_configuration->isValid());
}

void TestTableRegex::cleanup()
{
    // The workspace goes first because its database is the parent of the table, and the table was
    // handed a raw pointer to the configuration. In the other order that pointer would dangle
    // while the table still exists.
    m_workspace.reset();
    m_configuration.reset();
}

// Storing under a uid already in use changes that definition, which is how a test renames one. A
// table that exists already doesn't follow until ReInit().
void TestTableRegex::define(const QString &uid, const QString &name, const QString &pattern,
                            bool enabled, bool builtIn) const
{
    Regex regex;
    regex.setId(uid);
    regex.setName(name);
    regex.setValue(pattern);
    regex.setChecked(enabled);
    regex.setBuildIn(builtIn);
    m_configuration->updateRegex(&regex, false, false);
}

void TestTableRegex::defineEmailsAndNumbers() const
{
    // One user definition and one built-in one, so both kinds are covered. The user's are walked
    // first, which puts Emails at index 0 as long as no scan has given Numbers more matches.
    define(QStringLiteral("r-1"), QStringLiteral("Emails"), EmailsPattern, true);
    define(QStringLiteral("r-2"), QStringLiteral("Numbers"), NumbersPattern, true, true);
}

void TestTableRegex::run(TableRegex *table, const QList<Scan> &scans) const
{
    // The index makes the address: the second scan of a list is "page-1", also when it belongs to
    // another tab. The calls run one after the other on the table's thread, so the results are
    // ready when the loop ends.
    for (int i = 0; i < scans.size(); ++i) {
        const Scan &scan = scans.at(i);
        table->AddPage(QStringLiteral("page-%1").arg(i), scan.first, scan.second, ResourceUid,
                       scan.tab, scan.type);
    }
}

QStringList TestTableRegex::pages(const QString &tab) const
{
    // As octets, isql-fb prints the row's bytes in hex: the source exactly as stored.
    QStringList rows = m_workspace->isqlRows(
        QStringLiteral("SELECT s.\"Type\" || '|' || CAST(s.\"Url\" AS VARCHAR(100)) || '|' || "
                       "CAST(s.\"Source\" AS VARCHAR(200) CHARACTER SET OCTETS) FROM "
                       "\"Regex_Source\" s JOIN \"Tab\" t ON t.\"ID\" = s.\"Tab_ID\" "
                       "WHERE t.\"UID\" = '%1' ORDER BY s.\"ID\"")
            .arg(tab));
    // Two hex digits make one byte: "307C70" becomes "0|p". Decoding as UTF-8 comes last, because
    // a letter such as "ë" takes two bytes.
    for (QString &row : rows)
        row = QString::fromUtf8(QByteArray::fromHex(row.toLatin1()));
    return rows;
}

QStringList TestTableRegex::expressionRows() const
{
    return m_workspace->isqlRows(
        QStringLiteral("SELECT CAST(\"Name\" AS VARCHAR(100)) || '|' || "
                       "CAST(\"Regex\" AS VARCHAR(100)) || '|' || \"Enabled\" FROM \"Regex\" "
                       "ORDER BY \"ID\""));
}

int TestTableRegex::matchRows(int regexId) const
{
    const QStringList rows = m_workspace->isqlRows(
        QStringLiteral("SELECT COUNT(*) FROM \"Regex_Match\" WHERE \"Regex_ID\" = %1")
            .arg(regexId));
    // COUNT(*) yields exactly one row, so another number of rows means the query failed. The -1
    // keeps that from passing as "no matches".
    return rows.size() == 1 ? rows.first().toInt() : -1;
}

// A renamed definition makes a new row; the old row stays, switched off, with its
// matches. What is stored survives a restart.
void TestTableRegex::definitionsFollowTheConfiguration()
{
    defineEmailsAndNumbers();
    // A definition switched off still gets a row, with Enabled 0, but no entry in the table's
    // list.
    define(QStringLiteral("r-3"), QStringLiteral("Off"), QStringLiteral("x"), false);
    TableRegex *table = makeTable();
    const QString comments = TableRegex::CommentsName + '|' + TableRegex::CommentsPattern;
    // The user's definitions come before the built-in ones.
    QCOMPARE(expressionRows(), QStringList({"Emails|" + EmailsPattern + "|1", "Off|x|0",
                                            "Numbers|" + NumbersPattern + "|1", comments + "|1"}));
    QCOMPARE(entryNames(table), QStringList({"Emails", "Numbers"}));
    table->setTab(TabUid);
    table->AddPage(QStringLiteral("page"), QStringLiteral("amy@mail.io"), QString(), ResourceUid,
                   TabUid, Enums::RegexTypes::Common);
    // The id is taken now because the entry leaves the list after the renaming, while its matches
    // must still be counted by this id.
    const int emailsId = entryAt(table->regexEntries(), 0)->id();
    QCOMPARE(matchRows(emailsId), 1);

    define(QStringLiteral("r-1"), QStringLiteral("Mails"), EmailsPattern, true);
    // Changing the configuration alone has no effect on the rows; this call compares the two
    // again.
    table->ReInit();
    // Against the first list, Emails goes from 1 to 0, the row of the comments expression goes to
    // 0 as well, and Mails is appended as a new row with the same pattern.
    const QStringList renamed{"Emails|" + EmailsPattern + "|0", "Off|x|0",
                              "Numbers|" + NumbersPattern + "|1", comments + "|0",
                              "Mails|" + EmailsPattern + "|1"};
    QCOMPARE(expressionRows(), renamed);
    // Sorted because the order of the entries is not the subject here.
    QStringList names = entryNames(table);
    names.sort();
    QCOMPARE(names, QStringList({"Mails", "Numbers"}));
    QCOMPARE(matchRows(emailsId), 1);

    QVERIFY(m_workspace->reopen());
    // A new table on the reopened file must find its five rows and add none, so the expected list
    // stays the same.
    table = makeTable();
    QCOMPARE(expressionRows(), renamed);
    names = entryNames(table);
    names.sort();
    QCOMPARE(names, QStringList({"Mails", "Numbers"}));
}

void TestTableRegex::sameNameTwiceLaterWins_data()
{
    QTest::addColumn<bool>("userEnabled");
    QTest::addColumn<bool>("builtInEnabled");
    // Exactly one of the two definitions is on in each row. If the first one won, the number of
    // entries would come out the other way round.
    QTest::newRow("built-in one switched off") << true << false;
    QTest::newRow("built-in one switched on") << false << true;
}

// The built-in definitions are walked after the user's.
void TestTableRegex::sameNameTwiceLaterWins()
{
    QFETCH(bool, userEnabled);
    QFETCH(bool, builtInEnabled);
    define(QStringLiteral("u"), QStringLiteral("Twice"), QStringLiteral("user"), userEnabled);
    define(QStringLiteral("b"), QStringLiteral("Twice"), QStringLiteral("shipped"), builtInEnabled,
           true);
    TableRegex *table = makeTable();
    // The later definition sets both pattern and switch. With the user's on and the built-in one
    // off, the row reads "Twice|shipped|0" and the table has no entry, although the user's was on.
    QCOMPARE(expressionRows().first(),
             QStringLiteral("Twice|shipped|%1").arg(builtInEnabled ? 1 : 0));
    QCOMPARE(expressionRows().size(), 2); // and the comments expression
    QCOMPARE(table->regexEntries().size(), builtInEnabled ? 1 : 0);
    if (builtInEnabled)
        QCOMPARE(entryAt(table->regexEntries(), 0)->pattern(), QStringLiteral("shipped"));
}

void TestTableRegex::commentsExpressionIsMadeOnceAndFoundByName()
{
    const QString select = QStringLiteral("SELECT \"ID\" FROM \"Regex\" WHERE \"Name\" = '%1'")
                               .arg(TableRegex::CommentsName);
    TableRegex *table = makeTable();
    RegexEntry *entry = table->commentsEntry();
    QVERIFY(entry);
    QVERIFY(entry->internal());
    QCOMPARE(entry->name(), TableRegex::CommentsName);
    QCOMPARE(entry->pattern(), TableRegex::CommentsPattern);
    // The comments expression is kept out of the list and is reached through commentsEntry().
    QVERIFY(table->regexEntries().isEmpty());
    const QStringList stored = m_workspace->isqlRows(select);
    // Comparing the whole list also proves that there is just one row of that name.
    QCOMPARE(stored, QStringList{QString::number(entry->id())});

    // A definition of that name would overwrite the table's own pattern.
    define(QStringLiteral("c"), TableRegex::CommentsName, QStringLiteral("mine"), true);
    // Must come before the call that logs. Qt Test fails the test if the announced warning never
    // arrives, so this also checks that the definition is reported.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skips a definition named"));
    table->ReInit();
    QCOMPARE(table->commentsEntry()->id(), stored.first().toInt());
    QCOMPARE(table->commentsEntry()->pattern(), TableRegex::CommentsPattern);

    QVERIFY(m_workspace->reopen());
    // The definition named like the comments expression is still in the configuration, so making a
    // new table warns again and the message has to be announced a second time.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skips a definition named"));
    table = makeTable();
    // The same id after the restart shows that the row was found again by name and not inserted
    // anew.
    QCOMPARE(m_workspace->isqlRows(select), stored);
    QCOMPARE(table->commentsEntry()->id(), stored.first().toInt());
    QVERIFY(table->commentsEntry()->internal());
    QVERIFY(table->regexEntries().isEmpty());
    QCOMPARE(table->comments(), QStringLiteral(""));
    // Null and empty strings compare equal, so the line above can't tell them apart. A working
    // table gives an empty string, a refused one gives a null string.
    QVERIFY(!table->comments().isNull());
}

void TestTableRegex::refusedWithoutWorkspaceOrConfiguration_data()
{
    QTest::addColumn<bool>("withConfiguration");
    QTest::addColumn<bool>("underWorkspace");
    // These are the three combinations that must be refused; the fourth, with both present, is
    // what makeTable() builds.
    QTest::newRow("no configuration database") << false << true;
    QTest::newRow("parent not a workspace") << true << false;
    QTest::newRow("neither") << false << false;
}

void TestTableRegex::refusedWithoutWorkspaceOrConfiguration()
{
    QFETCH(bool, withConfiguration);
    QFETCH(bool, underWorkspace);
    // Definitions are stored so that a table that wrongly accepted its arguments would have
    // entries to show.
    defineEmailsAndNumbers();
    QObject notWorkspace;
    QObject *parent = underWorkspace ? static_cast<QObject *>(m_workspace->database())
                                     : &notWorkspace;
    // Given as plain text, the message has to match in full, not just in part.
    QTest::ignoreMessage(QtCriticalMsg,
                         "TableRegex requires a valid workspace and Trelk database");
    auto *table = new TableRegex(withConfiguration ? m_configuration.get() : nullptr, parent);
    table->setTab(TabUid);
    table->ReInit();
    // The text holds an address and three digits, so a working table would store a page and count
    // two matches.
    table->AddPage(QStringLiteral("page"), QStringLiteral("amy@mail.io 123"), QString(),
                   ResourceUid, TabUid, Enums::RegexTypes::Common);
    table->loadMaches();
    QVERIFY(table->regexEntries().isEmpty());
    QVERIFY(!table->commentsEntry());
    QVERIFY(table->comments().isNull());
    QCOMPARE(table->matchesCount(), 0);
    // Nothing stored in the tables the workspace made for it.
    QCOMPARE(m_workspace->isqlRows(QStringLiteral(
                 "SELECT (SELECT COUNT(*) FROM \"Regex\") + (SELECT COUNT(*) FROM "
                 "\"Regex_Source\") + (SELECT COUNT(*) FROM \"Regex_Match\") FROM RDB$DATABASE")),
             QStringList{"0"});
}

// On a file that has them already, nothing is logged and nothing changes.
void TestTableRegex::schemaIsCompleteAndHarmlessTwice()
{
    FirebirdWorkspace other;
    QVERIFY(other.open());
    // Name, type (8 integer, 16 bigint, 261 blob) and sub-type (1 text) of each column.
    const QString columns = QStringLiteral(
        "SELECT TRIM(r.RDB$RELATION_NAME) || '|' || TRIM(r.RDB$FIELD_NAME) || '|' || "
        "f.RDB$FIELD_TYPE || '|' || COALESCE(f.RDB$FIELD_SUB_TYPE, 0) FROM RDB$RELATION_FIELDS r "
        "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME "
        "STARTING WITH 'Regex' ORDER BY r.RDB$RELATION_NAME, r.RDB$FIELD_POSITION");
    const QStringList expected{"Regex|ID|8|0",
                               "Regex|Name|261|1",
                               "Regex|Regex|261|1",
                               "Regex|Enabled|8|0",
                               "Regex_Match|ID|8|0",
                               "Regex_Match|Match|261|1",
                               "Regex_Match|Regex_ID|8|0",
                               "Regex_Match|Page_ID|8|0",
                               "Regex_Source|ID|8|0",
                               "Regex_Source|Url|261|1",
                               "Regex_Source|Source|261|0",
                               "Regex_Source|TimeStamp|16|0",
                               "Regex_Source|Tab_ID|8|0",
                               "Regex_Source|Type|8|0"};
    TableRegex::createSchema(*other.database()->db());
    QCOMPARE(other.isqlRows(columns), expected);
    // Made after the first call, so it holds just what the second one logs.
    LogCapture capture;
    TableRegex::createSchema(*other.database()->db());
    QCOMPARE(capture.messages(), QStringList());
    QCOMPARE(other.isqlRows(columns), expected);
    // As many generators as there are tables, and still so after the second call.
    QCOMPARE(other.isqlRows(QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE "
                                           "RDB$GENERATOR_NAME STARTING WITH 'REGEX'")),
             QStringList{"3"});
}

void TestTableRegex::scansReplaceTheTabsPages_data()
{
    QTest::addColumn<QList<Scan>>("scans");
    QTest::addColumn<QStringList>("stored"); // the pages of the current tab
    QTest::addColumn<QStringList>("counts"); // of the entries, by name
    QTest::addColumn<QString>("comments");

    // The two texts are stored as separate pages under one address, told apart by the type. Counts
    // cover both: amy and bob make Emails=2, and 123 makes Numbers=1.
    QTest::newRow("common: each text that matched is a page")
        << QList<Scan>{common(QStringLiteral("Zoë amy@mail.io 123"), "bob@mail.io")}
        << QStringList{"0|page-0|Zoë amy@mail.io 123", "1|page-0|bob@mail.io"}
        << QStringList{"Emails=2", "Numbers=1"} << "";
    QTest::newRow("common: a match found twice counts twice")
        << QList<Scan>{common("123 and 123", "no digits")} << QStringList{"0|page-0|123 and 123"}
        << QStringList{"Emails=0", "Numbers=2"} << "";
    // The second scan stores nothing itself, yet it still removes page-0 and its match.
    QTest::newRow("common: nothing matched, the old pages go")
        << QList<Scan>{common("amy@mail.io"), common("none", "none")} << QStringList()
        << QStringList{"Emails=0", "Numbers=0"} << "";
    // The 123 between the comments would match Numbers, but a comments scan uses the comments
    // expression alone. Each comment found is followed by a line feed.
    QTest::newRow("comments: the first text only, not counted")
        << QList<Scan>{comments("<!-- a --><p>123</p><!-- b -->")}
        << QStringList{"0|page-0|<!-- a --><p>123</p><!-- b -->"}
        << QStringList{"Emails=0", "Numbers=0"} << "<!-- a -->\n<!-- b -->\n";
    QTest::newRow("comments again: matches replaced, pages kept")
        << QList<Scan>{comments("<!-- a -->"), comments("<!-- b -->")}
        << QStringList{"0|page-0|<!-- a -->", "0|page-1|<!-- b -->"}
        << QStringList{"Emails=0", "Numbers=0"} << "<!-- b -->\n";
    // The text of the second scan contains a comment too; a common scan does not collect it, so
    // the result is empty and not "<!-- b -->".
    QTest::newRow("common scan removes the comment matches")
        << QList<Scan>{comments("<!-- a -->"), common("123 <!-- b -->")}
        << QStringList{"0|page-1|123 <!-- b -->"} << QStringList{"Emails=0", "Numbers=1"} << "";
    QTest::newRow("a comments scan keeps the common matches")
        << QList<Scan>{common("123"), comments("<!-- a -->")}
        << QStringList{"0|page-0|123", "0|page-1|<!-- a -->"}
        << QStringList{"Emails=0", "Numbers=1"} << "<!-- a -->\n";
    QTest::newRow("another tab's pages stay apart")
        << QList<Scan>{common("123"), common("amy@mail.io 456", QString(), OtherTabUid),
                       comments("<!-- a -->", OtherTabUid)}
        << QStringList{"0|page-0|123"} << QStringList{"Emails=0", "Numbers=1"} << "";
    // The 456 would match Numbers in a common scan. Here it neither counts nor replaces the 123 of
    // page-0.
    QTest::newRow("a Base64 scan stores and clears nothing")
        << QList<Scan>{common("123"), base64("SGVsbG8= 456")} << QStringList{"0|page-0|123"}
        << QStringList{"Emails=0", "Numbers=1"} << "";
}

void TestTableRegex::scansReplaceTheTabsPages()
{
    QFETCH(QList<Scan>, scans);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, counts);
    QFETCH(QString, comments);
    defineEmailsAndNumbers();
    TableRegex *table = makeTable();
    table->setTab(TabUid);
    run(table, scans);
    QCOMPARE(pages(TabUid), stored);
    QCOMPARE(entryCounts(table), counts);
    // The expected sum comes from the same data: "Emails=2" and "Numbers=1" give 3. Comment
    // matches are in neither number.
    int total = 0;
    for (const QString &count : counts)
        total += count.section(QLatin1Char('='), 1).toInt();
    QCOMPARE(table->matchesCount(), total);
    QCOMPARE(table->comments(), comments);
    QVERIFY(!table->isLoading());
}

void TestTableRegex::scanOfAnotherTabChangesOnlyIsLoading_data()
{
    QTest::addColumn<Scan>("scan");
    // Each of these scans would change counts, comments or Base64 finds if its tab were the
    // current one.
    QTest::newRow("common") << common("amy@mail.io 456", "789", OtherTabUid);
    QTest::newRow("comments") << comments("<!-- a -->", OtherTabUid);
    QTest::newRow("base64") << base64("SGVsbG8=", OtherTabUid);
}

void TestTableRegex::scanOfAnotherTabChangesOnlyIsLoading()
{
    QFETCH(Scan, scan);
    defineEmailsAndNumbers();
    TableRegex *table = makeTable();
    table->setTab(TabUid);
    // Gives the current tab one match of each expression and one comment, so that a wrong
    // replacement or clearing would show as well as a wrong addition.
    run(table, {common("123 bob@mail.io <!-- c -->"), comments("<!-- c -->")});
    const QStringList before = entryCounts(table);
    // QList needs elements it can copy and a spy can't be copied, hence the shared pointers.
    QList<std::shared_ptr<QSignalSpy>> spies;
    const QMetaObject *meta = table->metaObject();
    // Starting at methodOffset() leaves out the signals inherited from the base classes. Signals
    // the table declares itself are picked up without a change here; isLoadingChanged is left out
    // as it must be sent.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal
            && meta->method(i).name() != "isLoadingChanged")
            spies << std::make_shared<QSignalSpy>(table, meta->method(i));
    }
    for (const QVariant &value : table->regexEntries())
        spies << std::make_shared<QSignalSpy>(value.value<QObject *>(), SIGNAL(countChanged()));
    QList<bool> loading;
    // Records the state at each signal, so the check below proves the order, first loading and
    // then done, and not merely that two signals came.
    connect(table, &TableRegex::isLoadingChanged, this,
            [&loading, table] { loading << table->isLoading(); });
    table->AddPage(QStringLiteral("other"), scan.first, scan.second, ResourceUid, scan.tab,
                   scan.type);
    QCOMPARE(loading, QList<bool>({true, false}));
    for (const auto &spy : std::as_const(spies))
        QVERIFY2(spy->isEmpty(), spy->signal().constData());
    QCOMPARE(entryCounts(table), before);
    QCOMPARE(table->comments(), QStringLiteral("<!-- c -->\n"));
    QVERIFY(table->base64().isEmpty());
}

void TestTableRegex::countsSortEntriesDescending()
{
    define(QStringLiteral("1"), QStringLiteral("Once"), QStringLiteral("a"), true);
    define(QStringLiteral("2"), QStringLiteral("Thrice"), QStringLiteral("b"), true);
    define(QStringLiteral("3"), QStringLiteral("Twice"), QStringLiteral("c"), true);
    define(QStringLiteral("4"), QStringLiteral("Never"), QStringLiteral("z"), true);
    TableRegex *table = makeTable();
    table->setTab(TabUid);
    QSignalSpy sorted(table, &TableRegex::regexEntriesChanged);
    // Over both texts b is found 1 + 2 = 3 times, c 1 + 1 = 2 times, a once and z never. The
    // definitions were stored in another order, so the list has to be sorted by count to pass; the
    // total is 6.
    run(table, {common("b c a", "b c b")});
    QVERIFY(!sorted.isEmpty());
    QStringList shown;
    for (const QVariant &value : table->regexEntries())
        shown << value.value<QObject *>()->property("displayName").toString();
    QCOMPARE(shown, QStringList({"(3) Thrice", "(2) Twice", "(1) Once", "(0) Never"}));
    QCOMPARE(table->matchesCount(), 6);
}

void TestTableRegex::regexIDReloadsOnChangeOnly()
{
    defineEmailsAndNumbers();
    TableRegex *table = makeTable();
    table->setTab(TabUid);
    // The two clock readings enclose the scan, so the stored time stamp can be checked without
    // knowing it exactly.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    table->AddPage(QStringLiteral("https://example.org/a"), QStringLiteral("amy@mail.io 123"),
                   QStringLiteral("bob@mail.io"), ResourceUid, TabUid, Enums::RegexTypes::Common);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(table->matches().isEmpty()); // nothing selected yet
    // Emails has two matches and Numbers one, which keeps Emails first after sorting.
    const int emails = entryAt(table->regexEntries(), 0)->id();
    QCOMPARE(entryAt(table->regexEntries(), 0)->name(), QStringLiteral("Emails"));
    QSignalSpy idChanged(table, &TableRegex::regexIDChanged);
    QSignalSpy matchesChanged(table, &TableRegex::matchesChanged);

    table->setRegexID(emails);
    QCOMPARE(idChanged.size(), 1);
    QCOMPARE(matchesChanged.size(), 1);
    QStringList values;
    for (const QVariant &value : table->matches()) {
        auto *match = qobject_cast<ObjectBase *>(value.value<QObject *>());
        QVERIFY(match);
        // A match carries the address of its page as its name and the matched text as its value.
        QCOMPARE(match->name(), QStringLiteral("https://example.org/a"));
        QCOMPARE(match->timeStampValue().timeSpec(), Qt::UTC);
        const qint64 scanned = match->timeStampValue().toMSecsSinceEpoch();
        QVERIFY(scanned >= before && scanned <= after);
        values << match->value();
    }
    values.sort();
    QCOMPARE(values, QStringList({"amy@mail.io", "bob@mail.io"}));

    // Selecting the same id again must send neither signal and load nothing anew.
    table->setRegexID(emails);
    QCOMPARE(idChanged.size(), 1);
    QCOMPARE(matchesChanged.size(), 1);

    // An id that belongs to no expression empties the list; this is how a selection is taken back.
    table->setRegexID(-1);
    QCOMPARE(idChanged.size(), 2);
    QVERIFY(table->matches().isEmpty());
}

void TestTableRegex::deletedTabTakesItsPagesAndMatches()
{
    defineEmailsAndNumbers();
    TableRegex *table = makeTable();
    table->setTab(TabUid);
    // The first tab gets three matches (123, 456 and the address), the other tab one. Its page is
    // the second scan of the list, so its address is "page-1".
    run(table, {common("123 456", "amy@mail.io"), common("789", QString(), OtherTabUid)});
    QSqlQuery remove(*m_workspace->database()->db());
    // The row is deleted by plain SQL and the table is not told, so the pages and matches have to
    // go by the database's own rules. Of four matches one is left.
    QVERIFY(remove.exec(QStringLiteral("DELETE FROM \"Tab\" WHERE \"UID\" = '%1'").arg(TabUid)));
    QVERIFY(pages(TabUid).isEmpty());
    QCOMPARE(pages(OtherTabUid), QStringList{"0|page-1|789"});
    QCOMPARE(m_workspace->isqlRows(QStringLiteral("SELECT COUNT(*) FROM \"Regex_Match\"")),
             QStringList{"1"});
}

void TestTableRegex::getResult_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    // Both addresses come before 123, although 123 stands between them in the text: the result
    // goes expression by expression, not by position.
    QTest::newRow("list order, then match order")
        << "amy@mail.io 123 bob@mail.io"
        << "{\"Reg_Type\":\"Emails\", \"Reg_Value\":\"amy@mail.io\"}\n"
           "{\"Reg_Type\":\"Emails\", \"Reg_Value\":\"bob@mail.io\"}\n"
           "{\"Reg_Type\":\"Numbers\", \"Reg_Value\":\"123\"}\n";
    // The pattern takes the quotes into the match, and they are put as they are between the quotes
    // of the output line.
    QTest::newRow("quotes written unescaped")
        << "say \"hi\" now"
        << "{\"Reg_Type\":\"Quoted\", \"Reg_Value\":\"\"hi\"\"}\n";
    QTest::newRow("the comments expression is not used") << "<!-- a -->"
                                                         << "";
    QTest::newRow("no match") << "nothing"
                              << "";
}

void TestTableRegex::getResult()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    defineEmailsAndNumbers();
    define(QStringLiteral("r-3"), QStringLiteral("Quoted"), QStringLiteral("\"[^\"]*\""), true);
    TableRegex *table = makeTable();
    // Works on the given text alone: no tab is selected and no page was added before.
    QCOMPARE(table->getResult(text), result);
}

void TestTableRegex::collectsBase64OfTheCurrentTab_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("found");
    const QString none;
    // "see" and "here" are dropped; "here" would decode, but consists of four lower-case letters.
    QTest::newRow("a word") << "see SGVsbG8= here" << QStringLiteral("SGVsbG8= - Hello\n");
    QTest::newRow("line feeds and tabs separate, repeats kept")
        << "SGVsbG8=\nSGVsbG8=\tV29ybGQ="
        << "SGVsbG8= - Hello\nSGVsbG8= - Hello\nV29ybGQ= - World\n";
    // QQBC decodes to the bytes 41 00 42. The zero is added as a QChar so that the expected string
    // doesn't end at it.
    QTest::newRow("a NUL byte is kept")
        << "QQBC" << QStringLiteral("QQBC - A") + QChar(0) + QStringLiteral("B\n");
    QTest::newRow("four lower-case letters") << "abcd" << none;
    // Decodes to the readable word "bob", yet an upper-case letter in first place alone is not
    // enough.
    QTest::newRow("upper case only first, \"bob\"") << "Ym9i" << none;
    // Decodes to FF 41 42, and the byte FF never occurs in UTF-8.
    QTest::newRow("not valid UTF-8") << "/0FC" << none;
    // The carriage return stays part of the word and spoils it, while the space after it does
    // separate.
    QTest::newRow("carriage return does not separate") << "SGVsbG8=\r next" << none;
    // The first word has seven characters and no padding, and the second contains a character
    // outside the alphabet.
    QTest::newRow("not Base64") << "SGVsbG8 Hello!" << none;
    QTest::newRow("empty") << "" << none;
}

void TestTableRegex::collectsBase64OfTheCurrentTab()
{
    QFETCH(QString, text);
    QFETCH(QString, found);
    TableRegex *table = makeTable();
    table->setTab(TabUid);
    QSignalSpy changed(table, &TableRegex::base64Changed);
    // The first text is valid Base64 on purpose: the rows that expect nothing would fail if it
    // were scanned too.
    table->AddPage(QStringLiteral("page"), QStringLiteral("SGVsbG8="), text, ResourceUid, TabUid,
                   Enums::RegexTypes::Base64);
    QCOMPARE(table->base64(), found);
    // The signal is sent once for the whole text, however many words it held, and not at all if
    // none was found.
    QCOMPARE(changed.size(), found.isEmpty() ? 0 : 1);
}

void TestTableRegex::addPageFromWorkerThreadRunsOnTheTablesThread()
{
    defineEmailsAndNumbers();
    TableRegex *table = makeTable();
    table->setTab(TabUid);
    QList<QThread *> threads;
    // A direct connection runs the lambda on the thread that sends the signal. A queued one would
    // run on the table's thread and hide where the work was done.
    connect(
        table, &TableRegex::isLoadingChanged, table,
        [&threads] { threads << QThread::currentThread(); }, Qt::DirectConnection);
    std::unique_ptr<QThread> worker(QThread::create([table] {
        table->AddPage(QStringLiteral("page"), QStringLiteral("123 456"), QString(), ResourceUid,
                       TabUid, Enums::RegexTypes::Common);
    }));
    worker->start();
    // Waiting blocks this thread without running its event loop, so the call the worker queued
    // can't start yet. The two checks that follow rely on that.
    QVERIFY(worker->wait(30000));
    QVERIFY(threads.isEmpty());
    QVERIFY(pages(TabUid).isEmpty());
    // Runs the event loop until both signals of one scan, start and end, have arrived, or 30
    // seconds have passed.
    QVERIFY(SignalWait::until(
        table, &TableRegex::isLoadingChanged, [&threads] { return threads.size() == 2; }, 30000));
    QCOMPARE(threads, QList<QThread *>({QThread::currentThread(), QThread::currentThread()}));
    QCOMPARE(table->matchesCount(), 2);
    QCOMPARE(pages(TabUid), QStringList{"0|page|123 456"});
}

void TestTableRegex::queuedAddPageAfterDeletionIsDropped()
{
    defineEmailsAndNumbers();
    TableRegex *table = makeTable();
    std::unique_ptr<QThread> worker(QThread::create([table] {
        table->AddPage(QStringLiteral("page"), QStringLiteral("123"), QString(), ResourceUid,
                       TabUid, Enums::RegexTypes::Common);
    }));
    worker->start();
    // The worker must have ended before the table is deleted, as it uses the pointer.
    QVERIFY(worker->wait(30000));
    // Qt discards events still queued for an object when it is destroyed, so the pending call has
    // no receiver and processEvents() must store no page.
    delete table;
    QCoreApplication::processEvents();
    QVERIFY(pages(TabUid).isEmpty());
}

// Creates a QCoreApplication, which the queued calls need for their event loop, but no GUI. The
// moc output is included below because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestTableRegex)
#include "tst_tableregex.moc"
