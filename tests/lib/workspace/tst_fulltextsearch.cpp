/*
 * Searches a real Firebird workspace that is filled once with 200 generated pages and then shared
 * by the tests. The page builders decide which words each page holds, and the expected results are
 * computed from the same page numbers. A search is asynchronous: setQuery starts it, queryChanged
 * reports its end with the results in place, and searchFor waits for that. The query and the
 * results are reset before each test function and data row, while the stored documents are not, so
 * what a test writes to them stays for the later ones.
 */
#include "database/capturedtraffic/tablerequestresponse.h"
#include "database/responsedump/responsescript.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "workspace/ftientry.h"
#include "workspace/regex.h"
#include "workspace/tabledocumentsfts.h"
#include "workspace/tableregex.h"
#include "workspace/trelkdatabase.h"
#include "workspace/workspacedatabase.h"

#include "capturedpages.h"
#include "firebirdworkspace.h"
#include "fulltextrows.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

const int PageCount = 200;
// Pages that hold "rank" six times, the others once.
const int RankedPages = 50;
// Neither 198 nor 199 is a multiple of 10 or 15, so these two special pages hold neither "alpha"
// nor "beta" and stay out of the operator queries.
const int LegacyPage = 198;
const int GonePage = 199;
const QString GoneTab = QStringLiteral("{c0ffee00-0000-4000-8000-0000000000ff}");
const int SearchTimeoutMs = 60000;
// Compared as a whole string, so the order of the keys and the space after the comma count.
const QString EmailHit =
    QStringLiteral("{\"Reg_Type\":\"Email\", \"Reg_Value\":\"amy@example.com\"}");

// Answers every page with "s" and the three digits of its file name ("s017").
const QByteArray Script =
    "import json, sys\n"
    "meta = sys.argv[1]\n"
    "name = json.load(open(meta))['original_filename']\n"
    "open(meta[:-5] + '.result', 'w').write(json.dumps({'result_content': 's' + name[1:4]}))\n";

// Pads to three digits: 7 becomes "007". The fixed width makes the prefix w01 stand for pages 10
// to 19 and nothing else, and the script relies on it when it cuts three characters out of the
// file name.
QString number(int page)
{
    return QStringLiteral("%1").arg(page, 3, 10, QLatin1Char('0'));
}

// Page 17 becomes "/pages/m017.html". The digits must stay at the second to fourth character of
// the name, because the script answers with exactly that slice.
QByteArray pathOf(int page)
{
    return "/pages/m" + number(page).toLatin1() + ".html";
}

// Not in capture order, nor in time order.
QString uidOf(int page)
{
    // A version 5 UUID is a hash of the name space and the name, so a page has the same UID in
    // every run and a test can compute it from the page number instead of looking it up.
    static const QUuid space(QStringLiteral("{6ba7b811-9dad-11d1-80b4-00c04fd430c8}"));
    return QUuid::createUuidV5(space, QByteArray::number(page)).toString(QUuid::WithBraces);
}

// 37 and 200 share no factor, so the 200 pages get 200 different seconds in shuffled order. Page 5
// lands at second 185 and page 6 at 222 % 200 = 22, which makes the later page the older one.
qint64 timeStampOf(int page)
{
    return 1700000000000 + qint64((page * 37) % PageCount) * 1000;
}

// Extra paragraphs for the pages that single tests look for; other pages get an empty list. A word
// added here must not turn up in the markup of other pages, or the expected page lists no longer
// hold.
QByteArrayList specialMarkup(int page)
{
    switch (page) {
    // Pages 5 and 6 both hold "red" and "fox", but only page 5 has them side by side in that
    // order, which separates the phrase query from the AND query.
    case 5:
        return {"<p>the red fox jumps</p>"};
    case 6:
        return {"<p>the fox is red</p>"};
    // "attrword" stands only in an attribute, so the markup row has it and the text row does not.
    // The mail address is what the configured expression matches.
    case 17:
        return {"<p>Zebra running</p>", "<p>Mail amy@example.com</p>",
                "<p><span title=\"attrword\">seen</span></p>"};
    // The reference &#100; is the letter d. Parsing turns it into "delta", while the raw markup
    // keeps the reference and does not contain that word.
    case 30:
        // Five times in the page's text, once as written in its markup.
        return {"<p>&#100;elta &#100;elta &#100;elta &#100;elta delta</p>"};
    case 31:
        // Five times in the markup, once in the text.
        return {"<p title=\"gamma gamma gamma gamma gamma\">gamma</p>"};
    default:
        return {};
    }
}

// Block elements on lines of their own, as pages are written: the page's text
// keeps the line breaks between them.
QByteArray htmlOf(int page)
{
    // Each page starts with a word of its own, such as w017, so that a test can ask for exactly
    // one page. Multiples of 10 get "alpha" and multiples of 15 get "beta", hence multiples of 30
    // get both.
    QByteArrayList blocks{"<p>w" + number(page).toLatin1() + "</p>"};
    blocks += specialMarkup(page);
    if (page % 10 == 0)
        blocks += "<p>alpha</p>";
    if (page % 15 == 0)
        blocks += "<p>beta</p>";
    blocks += page < RankedPages ? "<p>rank rank rank rank rank rank</p>" : "<p>rank</p>";
    return "<!doctype html><html><head><title>Page</title></head><body>" + blocks.join('\n')
           + "</body></html>";
}

QList<CapturedPages::Page> fixturePages()
{
    QList<CapturedPages::Page> pages;
    for (int page = 0; page < PageCount; ++page) {
        CapturedPages::Page captured;
        captured.path = pathOf(page);
        captured.html = htmlOf(page);
        captured.uid = uidOf(page);
        captured.timeStamp = timeStampOf(page);
        captured.legacyBody = page == LegacyPage;
        // Only this page goes into the separate tab, so erasing that tab later removes its
        // captured row and no other.
        if (page == GonePage)
            captured.tab = GoneTab;
        pages.append(captured);
    }
    return pages;
}

// The pointers remain the table's property: they may be used until the results are replaced and
// the event loop has run.
QList<FTIEntry *> entriesOf(const TableDocumentsFTS *table)
{
    QList<FTIEntry *> entries;
    for (const QVariant &value : table->entries())
        entries.append(value.value<FTIEntry *>());
    return entries;
}

// A set drops order and repetition: a page found in its markup and in its text counts once. Tests
// that care about the number or order of entries look at the list itself.
QSet<QString> uidsOf(const QList<FTIEntry *> &entries)
{
    QSet<QString> uids;
    for (const FTIEntry *entry : entries)
        uids.insert(entry->uid());
    return uids;
}

QSet<QString> uidsOfPages(const QList<int> &pages)
{
    QSet<QString> uids;
    for (int page : pages)
        uids.insert(uidOf(page));
    return uids;
}

// Leaves the gone page out even when the condition holds for it, because its index rows never
// become an entry.
QList<int> pagesWhere(const std::function<bool(int)> &holds)
{
    QList<int> pages;
    for (int page = 0; page < PageCount; ++page)
        if (holds(page) && page != GonePage)
            pages.append(page);
    return pages;
}

// Keeps the order of the list, so the result tells which type of the document was ranked first.
QList<int> typesOf(const QList<FTIEntry *> &entries, const QString &uid)
{
    QList<int> types;
    for (const FTIEntry *entry : entries)
        if (entry->uid() == uid)
            types.append(entry->sourceType());
    return types;
}

// The table's signals by name, in the order emitted while it lives.
class EmittedSignals : public QObject
{
public:
    // The table and the recorder live in the same thread, so each name is appended during the
    // emission and the list shows the true order. The recorder is also the context of the
    // connections, which therefore end with it.
    explicit EmittedSignals(TableDocumentsFTS *table)
    {
        using Signal = void (TableDocumentsFTS::*)();
        const QList<QPair<QString, Signal>> all{
            {"textModelChanged", &TableDocumentsFTS::textModelChanged},
            {"regexTextModelChanged", &TableDocumentsFTS::regexTextModelChanged},
            {"isLoadingChanged", &TableDocumentsFTS::isLoadingChanged},
            {"queryChanged", &TableDocumentsFTS::queryChanged},
            {"entriesChanged", &TableDocumentsFTS::entriesChanged},
            {"currentChanged", &TableDocumentsFTS::currentChanged},
            {"htmlModelChanged", &TableDocumentsFTS::htmlModelChanged},
            {"metaModelChanged", &TableDocumentsFTS::metaModelChanged},
            {"regexModelChanged", &TableDocumentsFTS::regexModelChanged},
            {"scriptModelChanged", &TableDocumentsFTS::scriptModelChanged}};
        // The name is copied into the lambda because the list it comes from is gone once the
        // constructor returns. The explicit capture is needed since C++17 does not let a lambda
        // capture a structured binding by its bare name.
        for (const auto &[name, signal] : all)
            connect(table, signal, this, [this, name = name]() { names.append(name); });
    }

    // A test may clear this to begin a new record without connecting again.
    QStringList names;
};

} // namespace

// Searching the full-text index of a workspace whose documents were captured as
// pages served on 127.0.0.1, and the entries and text models of the results.
class TestFullTextSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void queryFindsItsDocuments_data();
    void queryFindsItsDocuments();
    void entriesCarryTheCapturedRow_data();
    void entriesCarryTheCapturedRow();
    void documentWithoutCapturedRowHasNoEntry();
    void onlyTheBestRowsTakePart();
    void groupedByAscendingUidThenByScore();
    void selectingAnEntryFillsTheModels();
    void onlyMatchingTypesReachTheModels();
    void documentAddedTwiceIsListedTwice();
    void searchRaisesAndLowersTheLoadingFlag();
    void sameQueryAgainDoesNothing();
    void twoQuickQueriesBothRunAndTheLaterRemains();
    void queryWithoutSearchOrdersNewestFirst();
    void replacedEntriesAreFreedLater();
    void failedSearchListsNothing_data();
    void failedSearchListsNothing();
    void tableThatCannotSearchFindsNothing_data();
    void tableThatCannotSearchFindsNothing();

private:
    // A null table means the shared one. Returns false on a timeout or if the table is still
    // loading afterwards.
    bool searchFor(const QString &query, TableDocumentsFTS *table = nullptr);

    // Declared first and so destroyed last: the directory must outlast the databases and settings
    // kept inside it.
    QTemporaryDir m_user;
    std::unique_ptr<TrelkDatabase> m_configuration;
    std::unique_ptr<FirebirdWorkspace> m_fixture;
    std::unique_ptr<CapturedPages> m_pages;
    // Borrowed from the fixture's database and valid only as long as the fixture.
    TableDocumentsFTS *m_table = nullptr;
};

void TestFullTextSearch::initTestCase()
{
    QVERIFY(m_user.isValid());
    // Both formats are redirected, which keeps the run away from the user's own settings.
    // QSettings objects that already exist are not affected by setPath, so this comes before the
    // rest of the set-up.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       m_user.filePath(QStringLiteral("settings")));
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       m_user.filePath(QStringLiteral("settings")));
    FileSystemUtil::AppDataDir = m_user.filePath(QStringLiteral("appdata"));
    FileSystemUtil::UserDataDir = m_user.path();
    // The same name appears as "/example/" in the runtime directory below; the two have to be
    // changed together.
    SystemVars::GetInstance()->domainName = QStringLiteral("example");
    // Where the table writes fts.ini and the index module reads it.
    QString error;
    QVERIFY2(FirebirdRuntime::prepare(
                 FileSystemUtil::AppDataDir + QStringLiteral("/example/Firebird"), &error),
             qPrintable(error));

    // The script has to be in place before the pages are captured, because its answers are indexed
    // along with them.
    QVERIFY(QDir().mkpath(QFileInfo(ResponseScript::scriptPath()).absolutePath()));
    QFile script(ResponseScript::scriptPath());
    QVERIFY(script.open(QIODevice::WriteOnly));
    // A short write returns fewer bytes without making open() fail, so the count is compared.
    QVERIFY(script.write(Script) == Script.size());
    script.close();

    m_configuration =
        std::make_unique<TrelkDatabase>(m_user.filePath(QStringLiteral("config.sqlite")));
    // Page 17 is the only page with an address of this form, so it alone gets expression hits. The
    // rule is saved before the workspace is opened on this configuration, and the pages are
    // captured last.
    Regex email;
    email.setName(QStringLiteral("Email"));
    email.setValue(QStringLiteral("[a-z]+@example\\.com"));
    email.setChecked(true);
    m_configuration->updateRegex(&email, true, false);

    m_fixture = std::make_unique<FirebirdWorkspace>();
    QVERIFY(m_fixture->open(m_configuration.get()));
    m_fixture->database()->regexMatches()->ReInit();
    m_table = m_fixture->database()->documents();
    m_pages = std::make_unique<CapturedPages>(m_fixture->database());
    QVERIFY2(m_pages->capture(fixturePages(), &error), qPrintable(error));
    // The investigator deleted the traffic of one tab; its texts stay indexed.
    qobject_cast<TableRequestResponse *>(m_fixture->database()->requestResponse())->erase(GoneTab);
}

void TestFullTextSearch::init()
{
    // Clearing the query matters as much as clearing the entries: a query equal to the current one
    // starts no search, so a test repeating its predecessor's words would wait in vain.
    m_table->setQueryNoSearch(QString());
    m_table->clear();
}

void TestFullTextSearch::cleanupTestCase()
{
    // Users go before what they use: the captured pages were built on the fixture's database, and
    // the fixture was opened on the configuration.
    m_table = nullptr;
    m_pages.reset();
    m_fixture.reset();
    m_configuration.reset();
}

bool TestFullTextSearch::searchFor(const QString &query, TableDocumentsFTS *table)
{
    TableDocumentsFTS *searched = table ? table : m_table;
    // The spy is attached before the query is set so that no emission can slip past. The query
    // must differ from the table's current one; otherwise nothing is emitted and the wait runs its
    // full 60 seconds.
    QSignalSpy done(searched, &TableDocumentsFTS::queryChanged);
    searched->setQuery(query);
    return done.wait(SearchTimeoutMs) && !searched->isLoading();
}

void TestFullTextSearch::queryFindsItsDocuments_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("pages");
    QTest::newRow("word of one page") << "w017" << QList<int>{17};
    QTest::newRow("capitalised word in lower case") << "zebra" << QList<int>{17};
    QTest::newRow("query in upper case") << "ZEBRA" << QList<int>{17};
    QTest::newRow("word as written") << "running" << QList<int>{17};
    // An empty expected list still requires the search to finish; it differs from a failed search,
    // which logs a message.
    QTest::newRow("no stemming") << "run" << QList<int>{};
    QTest::newRow("word of an attribute") << "attrword" << QList<int>{17};
    QTest::newRow("word of the address") << "m017" << QList<int>{17};
    QTest::newRow("word of the script's answer") << "s017" << QList<int>{17};
    QTest::newRow("phrase") << "\"red fox\"" << QList<int>{5};
    QTest::newRow("both words") << "red AND fox" << QList<int>{5, 6};
    // Matches the seven pages 0, 30, 60, 90, 120, 150 and 180.
    QTest::newRow("AND") << "alpha AND beta"
                         << pagesWhere([](int page) { return page % 30 == 0; });
    // 20 pages hold "alpha" and 14 hold "beta"; with the 7 that hold both counted once, 27 remain.
    QTest::newRow("OR") << "alpha OR beta"
                        << pagesWhere([](int page) { return page % 10 == 0 || page % 15 == 0; });
    // The 20 "alpha" pages less the 7 that also hold "beta" leave 13. Page 0 is among those
    // removed, since 0 is a multiple of both 10 and 15.
    QTest::newRow("NOT") << "alpha NOT beta"
                         << pagesWhere([](int page) { return page % 10 == 0 && page % 15 != 0; });
    QTest::newRow("prefix") << "w01*"
                            << pagesWhere([](int page) { return page >= 10 && page < 20; });
    QTest::newRow("word of no page") << "nowhere" << QList<int>{};
}

void TestFullTextSearch::queryFindsItsDocuments()
{
    QFETCH(QString, query);
    QFETCH(QList<int>, pages);
    QVERIFY(searchFor(query));
    QCOMPARE(m_table->query(), query);
    // Comparing sets catches a missing page as well as a surplus one, and ignores how many entries
    // a page produced.
    QCOMPARE(uidsOf(entriesOf(m_table)), uidsOfPages(pages));
}

void TestFullTextSearch::entriesCarryTheCapturedRow_data()
{
    QTest::addColumn<int>("page");
    // A length column that disagrees with the body shows where the size comes from.
    QTest::addColumn<qint64>("lengthColumn");
    QTest::addColumn<qint64>("size");
    // With the column forced to 1, only a size taken from the stored body can give the real byte
    // count. For the legacy page the column decides: 4321 comes back although its body is far
    // shorter.
    QTest::newRow("body in the chunked store") << 17 << qint64(1) << qint64(htmlOf(17).size());
    QTest::newRow("body in the row's column") << LegacyPage << qint64(4321) << qint64(4321);
}

// The word is in the page's markup and in its text: one entry each, both with
// both texts.
void TestFullTextSearch::entriesCarryTheCapturedRow()
{
    QFETCH(int, page);
    QFETCH(qint64, lengthColumn);
    QFETCH(qint64, size);
    QSqlQuery stale(*m_fixture->database()->db());
    QVERIFY(stale.prepare(QStringLiteral(
        "UPDATE \"RequestResponse\" SET \"Response_Data_Length\" = ? WHERE \"UID\" = ?")));
    stale.addBindValue(lengthColumn);
    stale.addBindValue(uidOf(page));
    QVERIFY2(stale.exec(), qPrintable(stale.lastError().text()));
    // An UPDATE that matches no row also succeeds. Without this check the size comparison could
    // pass with the column never altered.
    QCOMPARE(stale.numRowsAffected(), 1);
    QVERIFY(searchFor(QStringLiteral("w") + number(page)));
    const QList<FTIEntry *> entries = entriesOf(m_table);
    QCOMPARE(entries.size(), 2);
    QSet<int> types;
    for (const FTIEntry *entry : entries) {
        types.insert(entry->sourceType());
        QCOMPARE(entry->uid(), uidOf(page));
        QCOMPARE(entry->url(), m_pages->url(pathOf(page)));
        QCOMPARE(entry->mimeType(), QStringLiteral("text/html"));
        QCOMPARE(entry->timeStamp(), timeStampOf(page));
        QCOMPARE(entry->size(), size);
        QCOMPARE(entry->contents().keys(), (QList<Enums::ContentTypes>{Enums::HTML, Enums::Text}));
        QCOMPARE(entry->content(Enums::HTML), QString::fromUtf8(htmlOf(page)));
        QVERIFY(entry->content(Enums::Text).contains(QStringLiteral("w") + number(page)));
        // The table is the parent, so entries that are still listed are deleted along with it.
        QCOMPARE(entry->parent(), m_table);
    }
    QCOMPARE(types, (QSet<int>{Enums::HTML, Enums::Text}));
}

void TestFullTextSearch::documentWithoutCapturedRowHasNoEntry()
{
    // First proves that the index still holds rows for the erased page; otherwise a missing entry
    // would show nothing.
    QVERIFY(!fullTextRows(*m_fixture->database()->db(), uidOf(GonePage)).isEmpty());
    // The legacy page is the control: it must be found by the same query that leaves the other
    // page out.
    QVERIFY(searchFor(QStringLiteral("w%1 OR w%2").arg(number(LegacyPage), number(GonePage))));
    QCOMPARE(uidsOf(entriesOf(m_table)), QSet<QString>{uidOf(LegacyPage)});
}

// 200 pages match in their markup and their text; the pages with six of the word
// score best.
void TestFullTextSearch::onlyTheBestRowsTakePart()
{
    QVERIFY(searchFor(QStringLiteral("rank")));
    const QList<FTIEntry *> entries = entriesOf(m_table);
    // 200 pages with two matching rows each make 400 candidates, of which 100 are listed. The 50
    // high-scoring pages supply 50 * 2 = 100 rows and fill the list exactly, so a single weaker
    // row among them would break the next comparison.
    QCOMPARE(entries.size(), 100);
    QCOMPARE(uidsOf(entries),
             uidsOfPages(pagesWhere([](int page) { return page < RankedPages; })));
}

void TestFullTextSearch::groupedByAscendingUidThenByScore()
{
    const QList<int> pages{30, 31, 40, 41, 42, 43};
    QVERIFY(searchFor(QStringLiteral("delta OR gamma OR w040 OR w041 OR w042 OR w043")));
    const QList<FTIEntry *> entries = entriesOf(m_table);
    // Only neighbouring repeats are merged. A document whose entries were split into two runs
    // would appear twice here and fail the comparison.
    QStringList uids;
    for (const FTIEntry *entry : entries)
        if (uids.isEmpty() || uids.last() != entry->uid())
            uids.append(entry->uid());
    QStringList expected(uidsOfPages(pages).cbegin(), uidsOfPages(pages).cend());
    std::sort(expected.begin(), expected.end());
    // Each document once, in one run, in ascending UID order.
    QCOMPARE(uids, expected);
    // Page 30 has "delta" five times in its text and once in its markup, so Text leads; page 31
    // has "gamma" the other way round. No fixed order of types could satisfy both lines.
    QCOMPARE(typesOf(entries, uidOf(30)), (QList<int>{Enums::Text, Enums::HTML}));
    QCOMPARE(typesOf(entries, uidOf(31)), (QList<int>{Enums::HTML, Enums::Text}));
}

void TestFullTextSearch::selectingAnEntryFillsTheModels()
{
    // All three words lead to page 17: "amy" is in its markup, its text and both lists of
    // expression hits, "m017" in its metadata and "s017" in the script's answer. One query thus
    // yields all six source types for a single document.
    QVERIFY(searchFor(QStringLiteral("amy OR m017 OR s017")));
    const QList<FTIEntry *> entries = entriesOf(m_table);
    QSet<int> types;
    for (const FTIEntry *entry : entries)
        types.insert(entry->sourceType());
    QCOMPARE(types, (QSet<int>{Enums::HTML, Enums::Text, Enums::RegexHTML, Enums::RegexText,
                               Enums::Script, Enums::Meta}));
    // Connected after the search, so the record starts with the selection.
    EmittedSignals emitted(m_table);
    // The models are announced first and currentChanged last, so whoever reacts to the new entry
    // has already heard of the new models.
    const QStringList selectionSignals{
        "htmlModelChanged", "metaModelChanged",      "regexModelChanged", "scriptModelChanged",
        "textModelChanged", "regexTextModelChanged", "currentChanged"};

    m_table->setCurrent(entries.first());
    QCOMPARE(emitted.names, selectionSignals);
    QCOMPARE(m_table->current(), entries.first());
    // The model shows the markup laid out anew. The head, a single line in the page, is split tag
    // by tag; an element holding only text, like <p>w017</p>, stays on one line; the paragraph
    // around the span takes three.
    QCOMPARE(m_table->htmlModel()->stringList(),
             (QStringList{"<!doctype html>", "<html>", "<head>", "<title>Page</title>", "</head>",
                          "<body>", "<p>w017</p>", "<p>Zebra running</p>",
                          "<p>Mail amy@example.com</p>", "<p>",
                          "<span title=\"attrword\">seen</span>", "</p>",
                          "<p>rank rank rank rank rank rank</p>", "</body>", "</html>"}));
    QVERIFY(m_table->textModel()->stringList().contains(QStringLiteral("Mail amy@example.com")));
    QCOMPARE(m_table->regexModel()->stringList(), QStringList{EmailHit});
    QCOMPARE(m_table->regexTextModel()->stringList(), QStringList{EmailHit});
    QCOMPARE(m_table->scriptModel()->stringList(), QStringList{QStringLiteral("s017")});
    // The four leading blanks and the closing comma show that the metadata is listed as indented
    // JSON, one line per item.
    QVERIFY(m_table->metaModel()->stringList().contains(
        QStringLiteral("    \"full_url\": \"%1\",").arg(m_pages->url(pathOf(17)))));

    emitted.names.clear();
    // Selecting the entry that is already current emits nothing, so a view that writes its
    // selection back causes no loop.
    m_table->setCurrent(entries.first());
    QVERIFY(emitted.names.isEmpty());

    // Null is a valid selection: it empties the six models and emits the same signals in the same
    // order.
    m_table->setCurrent(nullptr);
    QCOMPARE(emitted.names, selectionSignals);
    for (const QStringListModel *model :
         {m_table->htmlModel(), m_table->metaModel(), m_table->regexModel(),
          m_table->scriptModel(), m_table->textModel(), m_table->regexTextModel()})
        QVERIFY(model->stringList().isEmpty());
}

// The page has a text, but only its markup holds the attribute's word.
void TestFullTextSearch::onlyMatchingTypesReachTheModels()
{
    QVERIFY(searchFor(QStringLiteral("attrword")));
    const QList<FTIEntry *> entries = entriesOf(m_table);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first()->sourceType(), Enums::HTML);
    m_table->setCurrent(entries.first());
    QVERIFY(!m_table->htmlModel()->stringList().isEmpty());
    // Page 17 has a text and expression hits in the index, but those rows do not hold "attrword",
    // so their models stay empty.
    QVERIFY(m_table->textModel()->stringList().isEmpty());
    QVERIFY(m_table->regexModel()->stringList().isEmpty());
}

// The same texts queued again for the page, as a second pass over its response does.
void TestFullTextSearch::documentAddedTwiceIsListedTwice()
{
    const QString markup = QStringLiteral("<p>twiceword</p>");
    // Page 20 is used because an entry needs a captured row to go with its text. The two additions
    // are not undone, but the word occurs nowhere else, so other queries are unaffected.
    for (int pass = 0; pass < 2; ++pass)
        m_table->add(uidOf(20), QString(), QString(), 0, markup, QString(), QString(), QString(),
                     QString(), QString());
    QVERIFY(searchFor(QStringLiteral("twiceword")));
    const QList<FTIEntry *> entries = entriesOf(m_table);
    QCOMPARE(entries.size(), 2);
    for (const FTIEntry *entry : entries) {
        QCOMPARE(entry->sourceType(), Enums::HTML);
        QCOMPARE(entry->uid(), uidOf(20));
        // Matching texts of the same type and document are joined, so each of the two entries
        // carries the markup twice in a row.
        QCOMPARE(entry->content(Enums::HTML), markup + markup);
    }
}

void TestFullTextSearch::searchRaisesAndLowersTheLoadingFlag()
{
    QSignalSpy loading(m_table, &TableDocumentsFTS::isLoadingChanged);
    QSignalSpy listed(m_table, &TableDocumentsFTS::entriesChanged);
    m_table->setQuery(QStringLiteral("w050"));
    // The flag goes up inside setQuery itself, before the event loop has had a chance to run the
    // search.
    QVERIFY(m_table->isLoading());
    // The query property follows only when the search runs.
    QCOMPARE(m_table->query(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(!m_table->isLoading(), SearchTimeoutMs);
    // Raised once and lowered once.
    QCOMPARE(loading.size(), 2);
    // Once emptied, once filled.
    QCOMPARE(listed.size(), 2);
    QCOMPARE(m_table->query(), QStringLiteral("w050"));
    QCOMPARE(uidsOf(entriesOf(m_table)), QSet<QString>{uidOf(50)});
}

void TestFullTextSearch::sameQueryAgainDoesNothing()
{
    QVERIFY(searchFor(QStringLiteral("w060")));
    QSignalSpy loading(m_table, &TableDocumentsFTS::isLoadingChanged);
    QSignalSpy listed(m_table, &TableDocumentsFTS::entriesChanged);
    m_table->setQuery(QStringLiteral("w060"));
    QVERIFY(!m_table->isLoading());
    // A later search shows whether the repeated one ran meanwhile.
    QVERIFY(searchFor(QStringLiteral("w061")));
    // Two changes belong to the search for w061 alone. Had w060 run again, both counts would be
    // four.
    QCOMPARE(listed.size(), 2);
    QCOMPARE(loading.size(), 2);
}

void TestFullTextSearch::twoQuickQueriesBothRunAndTheLaterRemains()
{
    QList<QSet<QString>> found;
    // The lambda writes to the local list by reference. This context is declared after the list
    // and destroyed before it, which cuts the connection while the list still exists.
    QObject context;
    connect(m_table, &TableDocumentsFTS::queryChanged, &context,
            [this, &found]() { found.append(uidsOf(entriesOf(m_table))); });
    m_table->setQuery(QStringLiteral("w070"));
    // Set before the event loop could run the first search; the second query must neither cancel
    // nor overtake it.
    m_table->setQuery(QStringLiteral("w071"));
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), 2, SearchTimeoutMs);
    QCOMPARE(found, (QList<QSet<QString>>{{uidOf(70)}, {uidOf(71)}}));
    QCOMPARE(m_table->query(), QStringLiteral("w071"));
    QVERIFY(!m_table->isLoading());
}

void TestFullTextSearch::queryWithoutSearchOrdersNewestFirst()
{
    QVERIFY(searchFor(QStringLiteral("alpha")));
    const QList<FTIEntry *> found = entriesOf(m_table);
    // With fewer entries the check of the order below would say little.
    QVERIFY(found.size() > 2);
    {
        EmittedSignals emitted(m_table);
        m_table->setQueryNoSearch(QStringLiteral("typed"));
        // Only the query is announced: the entries are put in a new order without entriesChanged.
        QCOMPARE(emitted.names, QStringList{QStringLiteral("queryChanged")});
    }
    QCOMPARE(m_table->query(), QStringLiteral("typed"));
    const QList<FTIEntry *> ordered = entriesOf(m_table);
    // The same objects are compared by address, so sorting must move the entries and not create
    // them anew.
    QCOMPARE(QSet<FTIEntry *>(ordered.cbegin(), ordered.cend()),
             QSet<FTIEntry *>(found.cbegin(), found.cend()));
    // Equal time stamps are allowed because the markup entry and the text entry of one page share
    // theirs.
    for (int i = 1; i < ordered.size(); ++i)
        QVERIFY(ordered.at(i - 1)->timeStamp() >= ordered.at(i)->timeStamp());
}

// A pointer the view still holds stays usable until the event loop runs.
void TestFullTextSearch::replacedEntriesAreFreedLater()
{
    QVERIFY(searchFor(QStringLiteral("w080")));
    // A QPointer turns null when its object is deleted, which lets the test watch the moment of
    // deletion.
    QList<QPointer<FTIEntry>> first;
    for (FTIEntry *entry : entriesOf(m_table))
        first.append(entry);
    QVERIFY(!first.isEmpty());
    // Selects an entry of the old result so that the next search has a current entry to let go of.
    m_table->setCurrent(first.first());
    QVERIFY(searchFor(QStringLiteral("w081")));
    QCOMPARE(m_table->current(), nullptr);
    QCOMPARE(uidsOf(entriesOf(m_table)), QSet<QString>{uidOf(81)});
    QList<QPointer<FTIEntry>> second;
    for (FTIEntry *entry : entriesOf(m_table))
        second.append(entry);
    QSignalSpy listed(m_table, &TableDocumentsFTS::entriesChanged);
    // No event loop runs between this call and the reads below, so the removed entries must still
    // answer.
    m_table->clear();
    QCOMPARE(listed.size(), 1);
    QVERIFY(m_table->entries().isEmpty());
    for (const QPointer<FTIEntry> &entry : second)
        QCOMPARE(entry->uid(), uidOf(81));
    // Objects given to deleteLater() wait for the event loop; this delivers their deletion on the
    // spot.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QList<QPointer<FTIEntry>> &list : {first, second})
        for (const QPointer<FTIEntry> &entry : list)
            QVERIFY(entry.isNull());
}

void TestFullTextSearch::failedSearchListsNothing_data()
{
    // "alpha" alone would find twenty pages, so the empty list comes from the malformed query and
    // not from an unknown word.
    QTest::addColumn<QString>("query");
    QTest::newRow("operator without operand") << "alpha AND";
    QTest::newRow("operator first") << "AND alpha";
    QTest::newRow("NOT without left side") << "NOT alpha";
    QTest::newRow("no word") << "()";
}

void TestFullTextSearch::failedSearchListsNothing()
{
    QFETCH(QString, query);
    // Has to exist before the search starts, or the message would go unrecorded.
    LogCapture capture;
    // A failed search ends like any other, with queryChanged and a lowered loading flag, so
    // whoever waits for it is released.
    QVERIFY(searchFor(query));
    QCOMPARE(capture.messagesContaining(QStringLiteral("Search query failed:")).size(), 1);
    QVERIFY(m_table->entries().isEmpty());
}

void TestFullTextSearch::tableThatCannotSearchFindsNothing_data()
{
    QTest::addColumn<bool>("attached");
    QTest::newRow("stopped") << true;
    QTest::newRow("without workspace") << false;
}

// A second table of the same workspace finds what the first finds until it is stopped.
void TestFullTextSearch::tableThatCannotSearchFindsNothing()
{
    QFETCH(bool, attached);
    std::unique_ptr<TableDocumentsFTS> table =
        attached ? std::make_unique<TableDocumentsFTS>(QString(),
                                                       m_fixture->database()->requestResponse(),
                                                       m_fixture->database())
                 : std::make_unique<TableDocumentsFTS>();
    if (attached) {
        // Shows that this table could search before it was stopped; without that, finding nothing
        // afterwards would prove little.
        QVERIFY(searchFor(QStringLiteral("w090"), table.get()));
        QCOMPARE(uidsOf(entriesOf(table.get())), QSet<QString>{uidOf(90)});
        table->stop();
    }
    LogCapture capture;
    QVERIFY(searchFor(QStringLiteral("w091"), table.get()));
    QVERIFY(table->entries().isEmpty());
    // Unlike a malformed query, a table that cannot search finishes without logging a failure.
    QVERIFY(capture.messagesContaining(QStringLiteral("Search query failed:")).isEmpty());
}

int main(int argc, char *argv[])
{
    // Qt requires this attribute to be set before the application object is created, which is why
    // main() is written out instead of using a QTest macro.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestFullTextSearch test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fulltextsearch.moc"
