/*
 * Runs the response dump against real files, a Python child process and a Firebird workspace, then
 * checks what is left behind. One workspace, with its regex table and full-text table, serves the
 * whole run, while init() gives each test row a new folder, response table and settings. A typical
 * test writes a script, builds an exchange, passes it to dump(), and lets waitFor() turn the event
 * loop until the future is done. Only then does it read the data, ".meta" and ".regex" files, the
 * full-text rows and the captured log. Since rows from earlier tests stay in the shared workspace,
 * lookups go by uid and tests need uids of their own.
 */
#include "database/responsedump/responsedump.h"

#include "database/responsedump/responsescript.h"
#include "database/requestresponse.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "alerts/alert.h"
#include "alerts/alerts.h"
#include "foundation/systemvars.h"
#include "workspace/regex.h"
#include "workspace/regexentry.h"
#include "workspace/tabledocumentsfts.h"
#include "workspace/tableregex.h"
#include "workspace/trelkdatabase.h"
#include "workspace/workspacedatabase.h"

#include "firebirdworkspace.h"
#include "fulltextrows.h"
#include "logcapture.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <memory>

namespace {

const QString Html = QStringLiteral("text/html");
const QString Pdf = QStringLiteral("application/pdf");
// A failed script's full-text record is expected to start with this text and a newline. The log
// line joins it to the script's error output with a space instead.
const QString ErrorText = QStringLiteral("python finished with error");

// Records its command line and the secret variable, then runs the test's tail.
const QByteArray ScriptHead =
    "import json, os, signal, sys, time\n"
    "meta, folder = sys.argv[1], sys.argv[2]\n"
    "uid = json.load(open(meta))['unique_info_ID']\n"
    "json.dump({'argv': sys.argv[1:], 'token': os.environ.get('NORVA_TOKEN')},\n"
    "          open(os.path.join(folder, 'ran.json'), 'w'))\n"
    "def answer(text, empty=False):\n"
    "    name = os.path.join(folder, uid + '.empty.result') if empty else meta[:-5] + '.result'\n"
    "    open(name, 'w').write(text)\n";

// Waits on the main thread, which answers the text extraction and runs the
// queued full-text and alert calls.
void waitFor(const QFuture<void> &future)
{
    // A blocking wait here would deadlock with work that needs the main thread, so the loop polls
    // and handles events. The short sleep keeps it from spinning.
    while (!future.isFinished()) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    // The future can finish while calls it queued still sit in the main thread's event queue.
    // Without these passes a test could read the full-text rows or alerts before they are written.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// A plain file name from the current data row.
QString tagUid(const QString &prefix)
{
    // Everything but ASCII letters and digits goes from the tag, while the prefix is left alone:
    // "mime-" with the tag "text/javascript" gives "mime-textjavascript". Tags that differ only in
    // punctuation would share a uid, and so share full-text rows.
    static const QRegularExpression other(QStringLiteral("[^A-Za-z0-9]"));
    return prefix + QString::fromUtf8(QTest::currentDataTag()).remove(other);
}

// Draws the text on a one-page PDF and returns the file's bytes. QPainter needs fonts, so a
// QGuiApplication must exist before this is called; main() creates it.
QByteArray pdfWithText(const QString &text)
{
    QTemporaryDir dir;
    // The inner scope destroys the painter and then the writer, which completes the file before it
    // is read back.
    const QString path = dir.filePath(QStringLiteral("doc.pdf"));
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(14);
        painter.setFont(font);
        painter.drawText(QPointF(500, 1000), text);
    }
    return readFile(path);
}

} // namespace

// Dumps of captured responses, their response script and full-text records.
class TestResponseDump : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void mimeFilterDecidesWhatIsDumped_data();
    void mimeFilterDecidesWhatIsDumped();
    void metadataDescribesTheResponse();
    void emptyBodyGetsOnlyDataAndMeta();
    void regexHitsFollowListAndMatchOrder_data();
    void regexHitsFollowListAndMatchOrder();
    void regexTableOfAnotherThreadIsSkipped();
    void pdfIsSearchedByItsText_data();
    void pdfIsSearchedByItsText();
    void scriptRunsWithoutShellOrSecrets();
    void scriptAnswerBecomesScriptContent_data();
    void scriptAnswerBecomesScriptContent();
    void scriptAlerts_data();
    void scriptAlerts();
    void htmlPageTextIsIndexedAndSearched();
    void noScriptNoProcessNoRecord();
    void crashingScriptReachesBothHandlers();
    void missingInterpreterReachesErrorHandlerOnly();
    void longScriptIsStopped_data();
    void longScriptIsStopped();
    void stoppedTableEndsTheDump();
    void unsafeUidOrFolderIsRefused_data();
    void unsafeUidOrFolderIsRefused();
    void tableRegexListsEnabledExpressions();
    void regexEntryDisplayNameFollowsCount();

private:
    // The caller owns the exchange. dump() gets it as a bare pointer, so the unique_ptr has to
    // outlive the wait for the future.
    std::unique_ptr<RequestResponse> exchange(const QString &uid, const QString &mime) const;
    // Without a table argument the dump uses m_table from init(). Tests that need alerts or a
    // table bound to the workspace pass their own.
    QFuture<void> dump(RequestResponse *item, const QByteArray &body,
                       TableRequestResponse *table = nullptr);
    void writeScript(const QByteArray &tail) const;
    QString scriptPath() const;
    void addRegex(const QString &name, const QString &pattern, int enabled) const;
    QList<QPair<int, QString>> fullTextRows(const QString &uid) const
    {
        // The leading "::" is needed because the member hides the free function of the same name.
        return ::fullTextRows(*m_workspace->db(), uid);
    }
    QStringList fullTextOfType(const QString &uid, int type) const;
    QString dataFile(const QString &uid, const QString &extension) const;

    QString m_python;
    QTemporaryDir m_settings;
    QTemporaryDir m_user;
    // Replaced in init(), which also deletes the previous test's folder with its contents.
    QScopedPointer<QTemporaryDir> m_folder;
    QScopedPointer<TrelkDatabase> m_configuration;
    QScopedPointer<FirebirdWorkspace> m_fixture;
    // Borrowed from m_fixture, which has to stay alive as long as this pointer is used.
    WorkspaceDatabase *m_workspace = nullptr;
    TableRegex *m_regex = nullptr;
    TableDocumentsFTS *m_fullText = nullptr;
    QScopedPointer<TableRequestResponse> m_table;
    // The regex table that dump() hands over. A test may point it at a local object, and init()
    // sets it back to m_regex before the next test runs.
    TableRegex *m_useRegex = nullptr;
};

// Builds what all tests share. The order matters: the settings paths and data folders come before
// anything that reads them, and the regex definitions must be in the configuration database before
// ReInit().
void TestResponseDump::initTestCase()
{
    // setPath() affects only QSettings objects created afterwards. With both formats redirected,
    // the tests read and write their settings in a temporary folder instead of the user's.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    FileSystemUtil::AppDataDir = m_user.filePath(QStringLiteral("appdata"));
    FileSystemUtil::UserDataDir = m_user.path();
    // scriptPath() repeats this name as a folder below the user data folder. The two have to
    // change together, or the script is written where the dump does not look.
    SystemVars::GetInstance()->domainName = QStringLiteral("example");
    QVERIFY(QDir().mkpath(QFileInfo(scriptPath()).absolutePath()));
    // The interpreter itself starts faster than a launcher script on the PATH.
    QProcess probe;
    probe.start(QStringLiteral("python3"), {"-c", "import sys; print(sys.executable)"});
    QVERIFY(probe.waitForFinished(30000));
    m_python = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    // Empty output from the probe also ends here, since an empty path is not executable.
    QVERIFY(QFileInfo(m_python).isExecutable());
    QVERIFY(FirebirdRuntime::prepareDefault());
    m_configuration.reset(new TrelkDatabase(m_user.filePath(QStringLiteral("config.sqlite"))));
    m_fixture.reset(new FirebirdWorkspace);
    QVERIFY(m_fixture->open(m_configuration.data()));
    m_workspace = m_fixture->database();
    m_regex = m_workspace->regexMatches();
    // The table keeps this order, so "Email" hits come before "Number" hits in the expectations
    // below. Another enabled expression would change the hits of every test that dumps with
    // m_regex.
    addRegex(QStringLiteral("Email"), QStringLiteral("[a-z]+@example\\.com"), 1);
    addRegex(QStringLiteral("Number"), QStringLiteral("\\d{3}"), 1);
    m_regex->ReInit();
    m_fullText = new TableDocumentsFTS(QString(), nullptr, m_workspace);
}

// Runs before each data row as well as before each plain test, so no row sees files or settings of
// the one before it.
void TestResponseDump::init()
{
    m_folder.reset(new QTemporaryDir);
    // A test that writes no script must find none, because a leftover one would start a process
    // and add full-text records.
    QFile::remove(scriptPath());
    QSettings settings;
    // Drops the whole group, so that a short timeout or a missing interpreter set by one test does
    // not reach the next.
    settings.remove(ResponseScript::SettingsGroup);
    settings.setValue(ResponseScript::SettingsGroup + "/" + ResponseScript::InterpreterKey,
                      m_python);
    // A new table is needed each time because a stopped one stays stopped:
    // stoppedTableEndsTheDump() shows that it refuses later dumps.
    m_table.reset(new TableRequestResponse(QSqlDatabase(), 0));
    m_useRegex = m_regex;
}

void TestResponseDump::cleanup()
{
    m_table.reset();
}

void TestResponseDump::cleanupTestCase()
{
    // The pointer is cleared before the fixture that owns the database goes.
    m_workspace = nullptr;
    m_fixture.reset();
}

// Builds a response with fixed values that metadataDescribesTheResponse() checks one by one. The
// query of the URL holds "/x.png" on purpose: cutting the full URL at its last slash would give
// "x.png", while the expected file name is "page.html". There is no last-modified or
// content-language header, so those two metadata fields come out empty.
std::unique_ptr<RequestResponse> TestResponseDump::exchange(const QString &uid,
                                                            const QString &mime) const
{
    auto item = std::make_unique<RequestResponse>(
        7, QStringLiteral("GET / HTTP/1.1"), 0, 0, QStringLiteral("GET"),
        QUrl(QStringLiteral("https://www.example.com/docs/page.html?q=1&r=/x.png")), QUrl(),
        QUrl(), 11, 12, QString(), uid);
    item->setResponseMimeType(mime);
    item->setResponseRawHeaders(QStringLiteral("HTTP/1.1 200 OK\nserver: nginx\n"
                                               "content-type: %1\netag: \"abc\"\n")
                                    .arg(mime));
    item->setRequestTimeStamp(1700000000123);
    item->setRemoteAddress(QUrl(QStringLiteral("https://93.184.216.34:443")));
    item->workspaceKey = QStringLiteral("ws-1");
    item->resourceKey = QStringLiteral("res-1");
    return item;
}

QFuture<void> TestResponseDump::dump(RequestResponse *item, const QByteArray &body,
                                     TableRequestResponse *table)
{
    return ResponseDump::start(table ? table : m_table.data(), item, m_folder->path(), body,
                               m_useRegex, m_fullText, QStringLiteral("9.1.2"),
                               QStringLiteral("case-7"));
}

QString TestResponseDump::scriptPath() const
{
    return m_user.path() + QStringLiteral("/example/Generic Scripts/Generic.py");
}

// Puts the tail behind ScriptHead, so it can use meta, folder, uid and answer(). For "a.html.meta"
// answer() cuts the last five characters and writes "a.html.result"; with empty=True it writes
// "<uid>.empty.result". A failed QVERIFY leaves only this helper: the failure is recorded, but the
// calling test goes on.
void TestResponseDump::writeScript(const QByteArray &tail) const
{
    QFile file(scriptPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(ScriptHead + tail) > 0);
}

// A definition of the configuration database, which the table takes at ReInit.
void TestResponseDump::addRegex(const QString &name, const QString &pattern, int enabled) const
{
    Regex regex;
    regex.setName(name);
    regex.setValue(pattern);
    regex.setChecked(enabled == 1);
    m_configuration->updateRegex(&regex, true, false);
}

// Returns the texts of one record type in row order. As the tests use them, 0 is the response
// body, 1 the page text of HTML, 2 the regex hits over the body, 3 the hits over the page text, 4
// the script's answer or error and 5 the metadata.
QStringList TestResponseDump::fullTextOfType(const QString &uid, int type) const
{
    QStringList result;
    for (const auto &row : fullTextRows(uid))
        if (row.first == type)
            result.append(row.second);
    return result;
}

QString TestResponseDump::dataFile(const QString &uid, const QString &extension) const
{
    return m_folder->filePath(uid + QLatin1Char('.') + extension);
}

// The filter compares the whole MIME type. A different case or an added charset is enough to
// refuse a response, as the rows for "TEXT/HTML" and "text/html; charset=utf-8" show. Of the
// accepted types here only HTML gets a regex file and full-text records; images and JavaScript get
// their files and the script run.
void TestResponseDump::mimeFilterDecidesWhatIsDumped_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("dumped");
    QTest::addColumn<bool>("regexFile");
    QTest::addColumn<bool>("fullText");
    QTest::newRow("png: files and script only") << "image/png" << "png" << true << false
                                                << false;
    QTest::newRow("svg") << "image/svg+xml" << "svg" << true << false << false;
    QTest::newRow("html") << Html << "html" << true << true << true;
    QTest::newRow("javascript") << "application/javascript" << "javascript" << true << false
                                << false;
    QTest::newRow("x-javascript") << "application/x-javascript" << "javascript" << true
                                  << false << false;
    QTest::newRow("text/javascript") << "text/javascript" << "javascript" << true << false
                                     << false;
    QTest::newRow("upper-case html") << "TEXT/HTML" << "HTML" << false << false << false;
    QTest::newRow("html with charset") << "text/html; charset=utf-8" << "html;charset=utf8"
                                       << false << false << false;
    QTest::newRow("plain text") << "text/plain" << "plain" << false << false << false;
    QTest::newRow("json") << "application/json" << "json" << false << false << false;
}

void TestResponseDump::mimeFilterDecidesWhatIsDumped()
{
    QFETCH(QString, mime);
    QFETCH(QString, extension);
    QFETCH(bool, dumped);
    QFETCH(bool, regexFile);
    QFETCH(bool, fullText);
    writeScript("answer('seen')\n");
    const QString uid = tagUid(QStringLiteral("mime-"));
    auto item = exchange(uid, mime);
    // The body holds a hit for both expressions and the script answers in every row, so a missing
    // regex file or record comes from the MIME type and not from a lack of content.
    const QByteArray body("<p>bob@example.com 123</p>");
    waitFor(dump(item.get(), body));
    const QString data = dataFile(uid, extension);
    QCOMPARE(QFileInfo::exists(data), dumped);
    if (dumped)
        QCOMPARE(readFile(data), body);
    QCOMPARE(QFileInfo::exists(data + ".meta"), dumped);
    QCOMPARE(QFileInfo::exists(m_folder->filePath("ran.json")), dumped);
    QCOMPARE(QFileInfo::exists(data + ".regex"), regexFile);
    QCOMPARE(!fullTextRows(uid).isEmpty(), fullText);
    // A refused response leaves the folder empty, which also covers files under a name the row
    // does not list.
    if (!dumped)
        QVERIFY(QDir(m_folder->path()).isEmpty());
}

void TestResponseDump::metadataDescribesTheResponse()
{
    auto item = exchange(QStringLiteral("meta-1"), Html);
    // 2560 bytes, which makes the expected "Filesize Kb" 2560 / 1024 = 2.5 and shows that the size
    // is not rounded to whole kilobytes.
    const QByteArray body(2048 + 512, 'x');
    waitFor(dump(item.get(), body));
    const QString data = dataFile(QStringLiteral("meta-1"), QStringLiteral("html"));
    const QByteArray text = readFile(data + ".meta");
    QVERIFY(text.contains("\n    \"")); // indented
    // Checked in the raw text because parsing turns the number into a double: an exponent form
    // could then compare equal, although the file must show all the digits.
    QVERIFY(text.contains("\"download_timestamp_epoc\": 1700000000123,"));
    const QJsonObject meta = QJsonDocument::fromJson(text).object();
    // The expected object has 24 keys too, so this count and the loop below together rule out both
    // missing and extra fields. A new metadata field has to be added in both places.
    QCOMPARE(meta.size(), 24);
    const QJsonObject expected{
        {"unique_info_ID", "meta-1"},
        {"extracted_filename", "meta-1.html"},
        {"Workspace_ID", "ws-1"},
        {"Resource_ID", "res-1"},
        {"Resource_type", item->requestResourceType()},
        {"Resource_Mimetype", Html},
        {"Filesize Kb", 2.5},
        {"Method", "GET"},
        {"last-modified", ""},
        {"Server", item->getResponseHeader("server:")},
        {"content-language", ""},
        {"content-type", item->getResponseHeader("content-type:")},
        {"etag", item->getResponseHeader("etag:")},
        {"Raw_Header", item->responseRawHeaders()},
        {"full_url", "https://www.example.com/docs/page.html?q=1&r=/x.png"},
        {"original_filename", "page.html"},
        {"download_timestamp_epoc", 1700000000123.0},
        {"download_timestamp_utc", "2023-11-14 22:13:20.123"},
        {"hash_MD5", QString::fromLatin1(
                         QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex())},
        {"Tool_version", "9.1.2"},
        {"respone_remote_endpoint", "https://93.184.216.34:443"},
        {"Case_ID", "case-7"},
        {"regex_results_file", "meta-1.html.regex"},
        {"Status_Code", item->statusCode()}};
    for (auto it = expected.begin(); it != expected.end(); ++it)
        QVERIFY2(meta.value(it.key()) == it.value(), qPrintable(it.key()));
    // The header fields above are compared with the item's own answers, which would also agree if
    // both were empty. This line ties one of them to a real value.
    QVERIFY(item->getResponseHeader("server:").contains("nginx"));
}

// An empty body ends the dump after its first two files, even for HTML with a script present. The
// exact file list proves it: a ".regex" file, a "ran.json" or an answer file would each break the
// comparison.
void TestResponseDump::emptyBodyGetsOnlyDataAndMeta()
{
    writeScript("answer('seen')\n");
    auto item = exchange(QStringLiteral("empty-1"), Html);
    waitFor(dump(item.get(), QByteArray()));
    const QString data = dataFile(QStringLiteral("empty-1"), QStringLiteral("html"));
    QVERIFY(QFileInfo::exists(data));
    QCOMPARE(QFileInfo(data).size(), 0);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files),
             QStringList({"empty-1.html", "empty-1.html.meta"}));
    QVERIFY(fullTextRows(QStringLiteral("empty-1")).isEmpty());
}

void TestResponseDump::regexHitsFollowListAndMatchOrder_data()
{
    using List = ResponseDump::RegexList;
    QTest::addColumn<List>("regexes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hits");
    const List two = {{"Email", "[a-z]+@example\\.com"}, {"Number", "\\d{3}"}};
    // The text begins with 123, yet both "Email" hits come first: each expression is run over the
    // whole text before the next one starts.
    QTest::newRow("list order, then match order")
        << two << "123 bob@example.com 456 amy@example.com"
        << "{\"Reg_Type\":\"Email\", \"Reg_Value\":\"bob@example.com\"}\n"
           "{\"Reg_Type\":\"Email\", \"Reg_Value\":\"amy@example.com\"}\n"
           "{\"Reg_Type\":\"Number\", \"Reg_Value\":\"123\"}\n"
           "{\"Reg_Type\":\"Number\", \"Reg_Value\":\"456\"}\n";
    QTest::newRow("no match") << two << "nothing here" << "";
    QTest::newRow("empty list") << List() << "123" << "";
    // Name and match contain "%1" and "%2", which must not be taken for placeholders while the
    // line is put together. Quotes inside the match are written without escaping.
    QTest::newRow("values as they are")
        << List{{"Q%1", "\"[^\"]*\""}} << "say \"%2\" now"
        << "{\"Reg_Type\":\"Q%1\", \"Reg_Value\":\"\"%2\"\"}\n";
    // Without the multiline option "^" and "$" stand for the ends of the whole text, so the "abc"
    // on the second line is no hit.
    QTest::newRow("case-sensitive, no options") << List{{"Word", "^abc$"}} << "ABC\nabc" << "";
    // An expression that does not compile yields nothing, and the ones after it still run.
    QTest::newRow("invalid expression skipped")
        << List{{"Bad", "(unclosed"}, {"Number", "\\d+"}} << "x 42"
        << "{\"Reg_Type\":\"Number\", \"Reg_Value\":\"42\"}\n";
}

void TestResponseDump::regexHitsFollowListAndMatchOrder()
{
    QFETCH(ResponseDump::RegexList, regexes);
    QFETCH(QString, text);
    QFETCH(QString, hits);
    QCOMPARE(ResponseDump::regexHits(regexes, text), hits);
}

// A regex table that lives in another thread must not be read. The dump goes on without its
// expressions and still writes an empty ".regex" file, which the metadata names as usual.
void TestResponseDump::regexTableOfAnotherThreadIsSkipped()
{
    QThread other;
    // Has to be announced before the constructor that logs it. Qt Test also fails the test if an
    // announced message never comes.
    QTest::ignoreMessage(QtCriticalMsg,
                         "TableRegex requires a valid workspace and Trelk database");
    TableRegex foreign(nullptr);
    // The thread is never started; moving the object changes its thread affinity, and that is
    // enough for the check.
    foreign.moveToThread(&other);
    m_useRegex = &foreign;
    auto item = exchange(QStringLiteral("foreign-1"), Html);
    QTest::ignoreMessage(QtWarningMsg, "Skipping response regex snapshot from a foreign thread");
    waitFor(dump(item.get(), "bob@example.com 123"));
    const QString data = dataFile(QStringLiteral("foreign-1"), QStringLiteral("html"));
    QVERIFY(QFileInfo::exists(data + ".regex"));
    QCOMPARE(QFileInfo(data + ".regex").size(), 0);
    const QJsonObject meta = QJsonDocument::fromJson(readFile(data + ".meta")).object();
    QCOMPARE(meta.value("regex_results_file").toString(), "foreign-1.html.regex");
}

void TestResponseDump::pdfIsSearchedByItsText_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("hits");
    // Only the e-mail address is expected. A search over the raw bytes would also report "Number"
    // hits, since the structure of a PDF is full of digit runs.
    QTest::newRow("real pdf") << pdfWithText("Contact amy@example.com") << true
                              << "{\"Reg_Type\":\"Email\", \"Reg_Value\":\"amy@example.com\"}\n";
    // When no text can be extracted, the search falls back to the bytes as received, so hits in a
    // damaged file are not lost.
    QTest::newRow("unreadable pdf, raw bytes")
        << QByteArray("%PDF-broken bob@example.com 777") << false
        << "{\"Reg_Type\":\"Email\", \"Reg_Value\":\"bob@example.com\"}\n"
           "{\"Reg_Type\":\"Number\", \"Reg_Value\":\"777\"}\n";
}

void TestResponseDump::pdfIsSearchedByItsText()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, readable);
    QFETCH(QString, hits);
    // An empty body would take the short path without a regex file, so a PDF that could not be
    // produced is caught here first.
    QVERIFY(!body.isEmpty());
    auto item = exchange(QStringLiteral("pdf-1"), Pdf);
    const QString data = dataFile(QStringLiteral("pdf-1"), QStringLiteral("pdf"));
    if (!readable)
        QTest::ignoreMessage(QtCriticalMsg, qPrintable("pdf cannot be read " + data));
    waitFor(dump(item.get(), body));
    QCOMPARE(readFile(data), body);
    QCOMPARE(QString::fromUtf8(readFile(data + ".regex")), hits);
    QVERIFY(fullTextRows(QStringLiteral("pdf-1")).isEmpty());
}

void TestResponseDump::scriptRunsWithoutShellOrSecrets()
{
    // The default interpreter name, found on the search path.
    QSettings().remove(ResponseScript::SettingsGroup);
    QCOMPARE(ResponseScript::interpreter(), QStringLiteral("python3"));
    // Set before the dump starts, because a child process gets its environment at launch. It is
    // removed again once the dump has finished.
    qputenv("NORVA_TOKEN", "secret-token");
    writeScript("answer('ok')\n");
    // A folder name that a shell would split and expand.
    QVERIFY(QDir(m_folder->path()).mkpath("a b;$(touch x)"));
    const QString folder = m_folder->filePath("a b;$(touch x)");
    auto item = exchange(QStringLiteral("argv-1"), QStringLiteral("image/png"));
    // Calls the dump directly, as dump() would pass m_folder itself and not the oddly named folder
    // inside it. Both tables are null here, and the script still runs.
    waitFor(ResponseDump::start(m_table.data(), item.get(), folder, "png", nullptr, nullptr,
                                QString(), QString()));
    qunsetenv("NORVA_TOKEN");
    const QJsonObject ran =
        QJsonDocument::fromJson(readFile(folder + QStringLiteral("/ran.json"))).object();
    // Exactly two arguments, with spaces, semicolon and "$(" untouched, show that no shell took
    // the command line apart.
    QCOMPARE(ran.value("argv").toVariant().toStringList(),
             QStringList({folder + "/argv-1.png.meta", folder}));
    // Python writes None as JSON null. A missing key would be undefined and not null, so this
    // check also needs the script to have run.
    QVERIFY(ran.value("token").isNull());
    QVERIFY(!QFileInfo::exists(m_folder->filePath("x")));
    QVERIFY(!QFileInfo::exists("x"));
}

// The record holds "result_content" if the answer is a JSON object with that field, and otherwise
// the answer's text unchanged. Without an answer file there is no record. A non-zero exit code
// gives the error text followed by what the script wrote to stderr.
void TestResponseDump::scriptAnswerBecomesScriptContent_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("content");
    QTest::newRow("result_content") << QByteArray("answer('{\"result_content\": \"found\"}')\n")
                                    << "found";
    QTest::newRow("empty.result") << QByteArray(
        "answer('{\"result_content\": \"nothing\"}', empty=True)\n") << "nothing";
    QTest::newRow("not json") << QByteArray("answer('plain words')\n") << "plain words";
    QTest::newRow("no result_content") << QByteArray("answer('{\"other\": 1}')\n")
                                       << "{\"other\": 1}";
    QTest::newRow("no answer file") << QByteArray("pass\n") << "";
    QTest::newRow("non-zero exit")
        << QByteArray("sys.stderr.write('broken input')\nsys.exit(3)\n")
        << ErrorText + "\n*\nbroken input";
}

// Checks the script's record against the row, and that body and metadata are recorded whatever the
// script did. Only the row with the non-zero exit contains "*", so it alone splits into two parts
// and is compared by its start and end; the others must match exactly.
void TestResponseDump::scriptAnswerBecomesScriptContent()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, content);
    writeScript(script);
    const QString uid = tagUid(QStringLiteral("answer-"));
    auto item = exchange(uid, Html);
    LogCapture capture;
    waitFor(dump(item.get(), "<p>hello</p>"));
    const QStringList scripts = fullTextOfType(uid, 4);
    QCOMPARE(scripts.size(), content.isEmpty() ? 0 : 1);
    // "*" stands for the process's own error text.
    const QStringList parts = content.split(QLatin1Char('*'));
    if (parts.size() == 1 && !content.isEmpty())
        QCOMPARE(scripts.first(), content);
    if (parts.size() == 2)
        QVERIFY2(scripts.first().startsWith(parts.first())
                     && scripts.first().endsWith(parts.last()),
                 qPrintable(scripts.first()));
    QCOMPARE(fullTextOfType(uid, 0), QStringList{"<p>hello</p>"});
    const QString meta = fullTextOfType(uid, 5).value(0);
    QCOMPARE(QJsonDocument::fromJson(meta.toUtf8()).object().value("unique_info_ID"), uid);
    // A script that ends normally but leaves no answer is reported once in the log, which is the
    // only trace of it.
    if (content.isEmpty())
        QCOMPARE(capture.messagesContaining("Couldn't find file").size(), 1);
}

void TestResponseDump::scriptAlerts_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("titles");
    // An alert is raised only if "show_alert" is present and true: T2 says false and T3 has no
    // such field, so T1 and T4 remain, in the order of the answer.
    QTest::newRow("shown and hidden")
        << QByteArray("{\"result_content\": \"r\", \"alerts\": ["
                      "{\"show_alert\": true, \"alert_title\": \"T1\","
                      " \"alert_content\": \"C1\"},"
                      "{\"show_alert\": false, \"alert_title\": \"T2\","
                      " \"alert_content\": \"C2\"},"
                      "{\"alert_title\": \"T3\", \"alert_content\": \"C3\"},"
                      "{\"show_alert\": true, \"alert_title\": \"T4\","
                      " \"alert_content\": \"C4\"}"
                      "]}")
        << QStringList{"T1", "T4"};
    // The alerts are read only from an answer that also has "result_content"; here a shown alert
    // is dropped.
    QTest::newRow("alerts without result_content")
        << QByteArray("{\"alerts\": [{\"show_alert\": true, \"alert_title\": \"T\"}]}")
        << QStringList();
    QTest::newRow("not json") << QByteArray("show_alert true") << QStringList();
}

void TestResponseDump::scriptAlerts()
{
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, titles);
    Alerts alerts;
    // Declared after the alerts it reports to, so it is destroyed before them.
    TableRequestResponse table(&alerts, m_workspace);
    QVERIFY(!table.isStopped());
    // The answer travels through a file, because pasting JSON into Python source would need its
    // quotes escaped.
    QFile file(m_folder->filePath("answer.json"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(answer) == answer.size());
    file.close();
    writeScript("answer(open(os.path.join(folder, 'answer.json')).read())\n");
    auto item = exchange(QStringLiteral("alerts-1"), QStringLiteral("image/png"));
    waitFor(dump(item.get(), "png", &table));
    QStringList seen;
    for (const Alert *alert : alerts.alerts()) {
        seen.append(alert->details());
        QCOMPARE(alert->type(), QStringLiteral("alert"));
        // The title arrives as details() and the content as action(). The rows pair them by
        // number, so "T4" leads to "C" + "4" = "C4".
        QCOMPARE(alert->action(), QStringLiteral("C") + alert->details().mid(1));
        QCOMPARE(alert->parent(), &alerts);
    }
    QCOMPARE(seen, titles);
    // Each new alert replaces the notification, which leaves the last shown one.
    if (!titles.isEmpty())
        QCOMPARE(alerts.notification()->title(), titles.last());
    table.stop();
}

// Compares the two searches of an HTML response. The page text leaves out title, script and
// comment, so it yields the address alone. The body search sees the markup as well and also finds
// 999 in the script and 555 in the comment. The ".regex" file holds the hits over the body.
void TestResponseDump::htmlPageTextIsIndexedAndSearched()
{
    writeScript("answer('{\"result_content\": \"done\"}')\n");
    TableRequestResponse table(nullptr, m_workspace);
    auto item = exchange(QStringLiteral("text-1"), Html);
    const QByteArray html("<html><head><title>x</title><script>var a = 999;</script></head>"
                          "<body><p>Mail amy@example.com</p><!-- 555 --></body></html>");
    waitFor(dump(item.get(), html, &table));
    QCOMPARE(fullTextOfType("text-1", 1).value(0).trimmed(), "Mail amy@example.com");
    QCOMPARE(fullTextOfType("text-1", 3),
             QStringList{"{\"Reg_Type\":\"Email\", \"Reg_Value\":\"amy@example.com\"}\n"});
    const QString overBody = "{\"Reg_Type\":\"Email\", \"Reg_Value\":\"amy@example.com\"}\n"
                             "{\"Reg_Type\":\"Number\", \"Reg_Value\":\"999\"}\n"
                             "{\"Reg_Type\":\"Number\", \"Reg_Value\":\"555\"}\n";
    QCOMPARE(fullTextOfType("text-1", 2), QStringList{overBody});
    QCOMPARE(QString::fromUtf8(readFile(dataFile("text-1", "html") + ".regex")), overBody);
    QCOMPARE(fullTextOfType("text-1", 4), QStringList{"done"});
    table.stop();
}

// Without a script the files are still written and searched, but no process starts and nothing
// reaches the full-text index, not even the body or the metadata.
void TestResponseDump::noScriptNoProcessNoRecord()
{
    auto item = exchange(QStringLiteral("noscript-1"), Html);
    waitFor(dump(item.get(), "<p>amy@example.com</p>"));
    QVERIFY(QFileInfo::exists(dataFile("noscript-1", "html") + ".regex"));
    QVERIFY(!QFileInfo::exists(m_folder->filePath("ran.json")));
    QVERIFY(fullTextRows(QStringLiteral("noscript-1")).isEmpty());
}

// QProcess reports a crash twice, as an error and as a finished process, and each handler stores
// its own record. That is why two are expected here, against one for a plain non-zero exit, while
// the log line appears once.
void TestResponseDump::crashingScriptReachesBothHandlers()
{
    // SIGKILL gives Python no chance to empty its buffers, so stderr is flushed first; otherwise
    // "dying" could be lost.
    writeScript("sys.stderr.write('dying')\nsys.stderr.flush()\n"
                "os.kill(os.getpid(), signal.SIGKILL)\n");
    auto item = exchange(QStringLiteral("crash-1"), Html);
    LogCapture capture;
    waitFor(dump(item.get(), "<p>x</p>"));
    const QStringList scripts = fullTextOfType(QStringLiteral("crash-1"), 4);
    QCOMPARE(scripts.size(), 2);
    for (const QString &script : scripts) {
        QVERIFY2(script.startsWith(ErrorText + "\n"), qPrintable(script));
        QVERIFY2(script.endsWith("\ndying"), qPrintable(script));
    }
    QCOMPARE(capture.messagesContaining(ErrorText + " dying").size(), 1);
}

// A process that cannot start gives an error but never finishes, so there is one record instead of
// the two of a crash.
void TestResponseDump::missingInterpreterReachesErrorHandlerOnly()
{
    QSettings().setValue(ResponseScript::SettingsGroup + "/" + ResponseScript::InterpreterKey,
                         m_user.filePath("no-such-python"));
    writeScript("answer('never')\n");
    auto item = exchange(QStringLiteral("nopython-1"), Html);
    waitFor(dump(item.get(), "<p>x</p>"));
    const QStringList scripts = fullTextOfType(QStringLiteral("nopython-1"), 4);
    QCOMPARE(scripts.size(), 1);
    QVERIFY2(scripts.first().startsWith(ErrorText + "\n"), qPrintable(scripts.first()));
    QVERIFY(!QFileInfo::exists(m_folder->filePath("ran.json")));
}

// Python ends on SIGTERM unless told otherwise, which separates the two rows: one ends right after
// the timeout, the other has to be killed.
void TestResponseDump::longScriptIsStopped_data()
{
    QTest::addColumn<bool>("ignoresTerminate");
    QTest::newRow("ends on terminate") << false;
    QTest::newRow("ignores terminate, killed") << true;
}

void TestResponseDump::longScriptIsStopped()
{
    QFETCH(bool, ignoresTerminate);
    // The timeout is in milliseconds. It must leave Python time to start and write its pid file,
    // which is read below, and still be far shorter than the script's 60 seconds of sleep.
    QSettings().setValue(ResponseScript::SettingsGroup + "/" + ResponseScript::TimeoutKey, 3000);
    QByteArray tail = "open(os.path.join(folder, 'pid'), 'w').write(str(os.getpid()))\n";
    if (ignoresTerminate)
        tail += "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n";
    writeScript(tail + "time.sleep(60)\n");
    auto item = exchange(QStringLiteral("long-1"), QStringLiteral("image/gif"));
    LogCapture capture;
    QElapsedTimer timer;
    timer.start();
    waitFor(dump(item.get(), "gif"));
    const qint64 elapsed = timer.elapsed();
    // The lower bound proves that the script was given its full 3000 ms, the upper one that its
    // sleep did not run out. The bound of 4000 ms below then tells an end on terminate from a kill
    // after the grace time.
    QVERIFY2(elapsed >= 3000 && elapsed < 15000, qPrintable(QString::number(elapsed)));
    // Killed only after the grace time that terminate gets.
    if (ignoresTerminate)
        QVERIFY2(elapsed >= 4000, qPrintable(QString::number(elapsed)));
    else
        QVERIFY2(elapsed < 4000, qPrintable(QString::number(elapsed)));
    QCOMPARE(capture.messagesContaining("Stopping generic script during shutdown or after "
                                        "timeout " + scriptPath()).size(), 1);
    // QProcess logs this warning when it is destroyed with its child still running, so the dump
    // has to wait for the end of the process first.
    QVERIFY(capture.messagesContaining("Destroyed while process").isEmpty());
    const int pid = readFile(m_folder->filePath("pid")).toInt();
    // Must come before the call below, because kill() with pid 0 addresses the whole process group
    // of the caller.
    QVERIFY(pid > 0);
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that nobody
    // has waited for would still be found, so -1 shows that it was collected too.
    QCOMPARE(::kill(pid, 0), -1);
}

// Stopping the table has to end a running script early and keep later dumps from starting.
void TestResponseDump::stoppedTableEndsTheDump()
{
    writeScript("open(os.path.join(folder, 'started'), 'w').write('1')\ntime.sleep(60)\n");
    auto item = exchange(QStringLiteral("stop-1"), Html);
    QElapsedTimer timer;
    timer.start();
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("Stopping generic script during shutdown or after timeout "
                                    + scriptPath()));
    const QFuture<void> future = dump(item.get(), "<p>x</p>");
    // The script creates this file itself, so stop() is sure to meet a running process and not a
    // dump that has yet to begin.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_folder->filePath("started")), 10000);
    m_table->stop();
    waitFor(future);
    // The script would sleep for 60 seconds and no short timeout is set, so an end within ten
    // comes from stop().
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    // Ending by a signal counts as a crash for QProcess, hence one record from each handler.
    QCOMPARE(fullTextOfType(QStringLiteral("stop-1"), 4).size(), 2);

    // Stopped before the task starts: nothing at all.
    auto later = exchange(QStringLiteral("stop-2"), Html);
    // Uses the same table, which is still stopped. Not even the data file is written.
    waitFor(dump(later.get(), "<p>x</p>"));
    QVERIFY(!QFileInfo::exists(dataFile("stop-2", "html")));
    QVERIFY(fullTextRows(QStringLiteral("stop-2")).isEmpty());
}

// The uid becomes part of file names, so names that stand for a folder or contain a separator are
// refused, and so is an empty dump folder even with a plain uid.
void TestResponseDump::unsafeUidOrFolderIsRefused_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<bool>("noFolder");
    QTest::newRow("parent folder") << ".." << false;
    QTest::newRow("current folder") << "." << false;
    QTest::newRow("separator") << "../escaped" << false;
    QTest::newRow("absolute") << "/tmp/escaped" << false;
    QTest::newRow("no dump folder") << "plain" << true;
}

void TestResponseDump::unsafeUidOrFolderIsRefused()
{
    QFETCH(QString, uid);
    QFETCH(bool, noFolder);
    writeScript("answer('never')\n");
    // The dump folder lies one level deeper than the test's own, so a file written to "../escaped"
    // would show up in the listing below.
    QVERIFY(QDir(m_folder->path()).mkpath("inner"));
    const QString folder = noFolder ? QString() : m_folder->filePath("inner");
    auto item = exchange(uid, Html);
    LogCapture capture;
    const QFuture<void> future = ResponseDump::start(m_table.data(), item.get(), folder,
                                                     "<p>x</p>", m_regex, m_fullText,
                                                     QString(), QString());
    // A refusal is decided within start() itself: the future is already finished on return, before
    // any events are handled.
    QVERIFY(future.isFinished());
    waitFor(future);
    QCOMPARE(capture.messagesContaining("Response dump refused").size(), 1);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"inner"});
    QVERIFY(QDir(m_folder->filePath("inner")).isEmpty());
    QVERIFY(!QFileInfo::exists(".meta"));
}

// A disabled definition is stored but not listed. "Off" stays in the shared configuration after
// this test, yet adds no hits to later dumps as long as it is disabled.
void TestResponseDump::tableRegexListsEnabledExpressions()
{
    addRegex(QStringLiteral("Off"), QStringLiteral("x"), 0);
    m_regex->ReInit();
    QStringList names;
    for (const QVariant &value : m_regex->regexEntries())
        names.append(value.value<QObject *>()->property("name").toString());
    QCOMPARE(names, QStringList({"Email", "Number"}));
    // The entry for comments is internal and reached through its own accessor; it is not among the
    // names listed above.
    QVERIFY(m_regex->commentsEntry());
    QVERIFY(m_regex->commentsEntry()->internal());
    QCOMPARE(m_regex->commentsEntry()->pattern(), TableRegex::CommentsPattern);
    QTest::ignoreMessage(QtCriticalMsg,
                         "TableRegex requires a valid workspace and Trelk database");
    // A parent that is not a workspace leaves the table without one. It logs the error and lists
    // no expressions, even though the configuration database is valid.
    QObject notWorkspace;
    TableRegex none(m_configuration.data(), &notWorkspace);
    QVERIFY(none.regexEntries().isEmpty());
}

// The display name is put together from count and name, so a change of either must announce it.
// Setting the count to 3 a second time changes nothing and must stay silent: one signal after both
// calls, two after the new name.
void TestResponseDump::regexEntryDisplayNameFollowsCount()
{
    RegexEntry entry(4, QStringLiteral("Emails"), QStringLiteral("x"));
    QCOMPARE(entry.displayName(), QStringLiteral("(0) Emails"));
    QSignalSpy displayChanged(&entry, &RegexEntry::displayNameChanged);
    entry.setCount(3);
    QCOMPARE(entry.displayName(), QStringLiteral("(3) Emails"));
    entry.setCount(3);
    QCOMPARE(displayChanged.size(), 1);
    entry.setName(QStringLiteral("Mails"));
    QCOMPARE(entry.displayName(), QStringLiteral("(3) Mails"));
    QCOMPARE(displayChanged.size(), 2);
}

// Sets up the application by hand: the attribute has to be set before the application object
// exists, and a GUI application is needed for the fonts used in pdfWithText().
int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    // QSettings objects made without arguments take their location from these two names, so they
    // have to be set before the tests create any.
    QCoreApplication::setOrganizationName(QStringLiteral("norva-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_responsedump"));
    TestResponseDump test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_responsedump.moc"
