/*
 * Drives ChainOfCustody through whole runs in a temporary folder and reads the results back from
 * outside: the database through the sqlite3 program, the text log and the HTML page from disk. The
 * fixture builds session, storage, database, proxy and event model afresh for each test row, and
 * custody() makes the object under test from them. Events are listed in the model first and then
 * passed to Add(), so a test can see whether a refused one leaves the list again. The text log can
 * be read while the object lives, but the page has to be read after releaseActivityHtml() or after
 * the object is destroyed.
 */
#include "custody/chain/chainofcustody.h"
#include "custody/chain/eventhandover.h"
#include "custody/eventlist/eventmodel.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "foundation/proxy.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "otherthread.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Given to the session and to both ways of opening the database, so that they name the same
// acquisition.
const QString AcquisitionId = QStringLiteral("A-20261217-101500000UTC");
// Set on the proxy in init() and expected back as Source_IP of the stored row.
const QString PublicIp = QStringLiteral("203.0.113.7");
const QString PageUrl = QStringLiteral("http://127.0.0.1:8080/page?q=1");
// First line of the text log. It closes with a bar because a record line does too: six fields
// joined by " | ", then " |".
const QString Header = QStringLiteral("TimeStamp | Event Type | Event Description | URL | "
                                      "File Name | SHA2_256 File Hash |");

// A file that cannot be opened gives an empty string, so a missing file looks the same as an empty
// one here.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The rows the resource template's script receives.
QJsonArray rowsOfPage(const QString &page)
{
    // The dot stops at a line feed, so the array has to stand on one line. The greedy match runs
    // to the last "];" before the line break, so brackets inside a text do not cut the array
    // short.
    const QRegularExpression data(QStringLiteral("const data = (\\[.*\\]);\\n"));
    const QRegularExpressionMatch match = data.match(page);
    return match.hasMatch() ? QJsonDocument::fromJson(match.captured(1).toUtf8()).array()
                            : QJsonArray();
}

void processDeferredDeletes()
{
    // deleteLater() only posts an event. Naming its type here delivers the pending deletions at
    // once, without a return to the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// ChainOfCustody on a real acquisition database: the stored rows, the two
// activity logs, the withdrawal of refused events, a second run in the same
// acquisition and the activity page as a browser shows it.
class TestChainOfCustody : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each row of a data-driven test as well, so no row
    // sees the files or the database of another.
    void init();
    void cleanup();

    void storesRowHistoryAndLogs_data();
    void storesRowHistoryAndLogs();
    void eventFromAnotherThreadIsStored();
    void nullEventTouchesNothing();
    void refusedEventIsInNoneOfThem_data();
    void refusedEventIsInNoneOfThem();
    void secondRunKeepsFirstRun();
    void releaseWritesThePageAndLaterEventsFollow();
    void templateLookup_data();
    void templateLookup();
    void unreadableEarlierPageIsKept();
    void pageShowsTextsAsText();

private:
    // The long form lets a test pass a read-only database or a null proxy; the short one uses the
    // fixture's own.
    std::unique_ptr<ChainOfCustody> custody(QSharedPointer<AcquisitionDatabase> database,
                                            Proxy *proxy);
    std::unique_ptr<ChainOfCustody> custody() { return custody(m_database, m_proxy.get()); }
    Event *listedEvent(const QString &description, const QString &url = PageUrl);
    QStringList textLines() const;
    QString page() const { return readText(m_storage->ActivityHtmlFile()); }
    int rows(const QString &table, const QString &where) const;
    QStringList expectedRecord(const Event *event) const;

    // Declared first and so destroyed last, after the members that work on files inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousFolder;
    QSharedPointer<SessionInfo> m_session;
    QSharedPointer<Storage> m_storage;
    QSharedPointer<AcquisitionDatabase> m_database;
    // Handed to ChainOfCustody as a raw pointer and kept here. cleanup() leaves it alone; the next
    // init() replaces it, when the objects that were given it, locals of the test functions, are
    // gone.
    std::unique_ptr<Proxy> m_proxy;
    std::unique_ptr<EventModel> m_model;
};

void TestChainOfCustody::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // No template of a test run's own folder may be picked up.
    m_previousFolder = QDir::currentPath();
    // Starts out empty, so the built-in page template is used unless a test puts a
    // User-Activity.html here, as templateLookup() does.
    QVERIFY(QDir().mkpath(m_dir->filePath("work")));
    QVERIFY(QDir::setCurrent(m_dir->filePath("work")));

    m_session.reset(new SessionInfo(QStringLiteral("6.4.1"), QStringLiteral("2026.12.17")));
    m_session->setCaseId(QStringLiteral("C-20261217-100000000UTC"));
    m_session->setAcquisitionId(AcquisitionId);
    m_session->setEvidenceId(QStringLiteral("E-20261217-101600000UTC"));
    m_storage.reset(new Storage(m_session.data(), m_dir->filePath("data"), true));
    // The last argument selects read-only access. This writable connection also creates the file
    // that refusedEventIsInNoneOfThem() opens a second time.
    m_database = AcquisitionDatabase::create(m_storage->AcquisitionDbFile(), AcquisitionId, 0,
                                             false);
    QVERIFY2(m_database->isReady(), qPrintable(m_database->lastError()));
    m_proxy = std::make_unique<Proxy>(QStringLiteral("127.0.0.1"), QStringLiteral("8118"));
    m_proxy->setPublicIP(PublicIp);
    m_model = std::make_unique<EventModel>();
}

void TestChainOfCustody::cleanup()
{
    // The users go before what they use: Storage was built on a raw pointer to the session, so the
    // session is released after it. The working folder is set back before the directory is
    // removed, because some platforms refuse to delete a current folder.
    m_model.reset();
    m_database.reset();
    m_storage.reset();
    m_session.reset();
    QDir::setCurrent(m_previousFolder);
    m_dir.reset();
}

std::unique_ptr<ChainOfCustody> TestChainOfCustody::custody(
    QSharedPointer<AcquisitionDatabase> database, Proxy *proxy)
{
    return std::make_unique<ChainOfCustody>(proxy, false, m_storage, database, m_session);
}

// The event becomes row 0 and pushes earlier ones down. The model owns it from then on, so a
// caller must not delete the result. Called on a worker, it creates the event there and returns it
// already moved to the model's thread.
Event *TestChainOfCustody::listedEvent(const QString &description, const QString &url)
{
    auto *event = new Event(Enums::EventType::Browser, description,
                            Enums::EvidenceType::Unknown);
    event->url = url;
    event->domain = QStringLiteral("127.0.0.1");
    return moveEventToModelThread(m_model.get(), event);
}

QStringList TestChainOfCustody::textLines() const
{
    // Dropping empty parts removes the piece after the last line break, so a log with two events
    // has three lines. Splitting at '\n' alone keeps a U+2028 inside its record.
    return readText(m_storage->ActivityFile()).split('\n', Qt::SkipEmptyParts);
}

int TestChainOfCustody::rows(const QString &table, const QString &where) const
{
    bool ok = false;
    // A separate program counts what has reached the file, not what the open connection holds. The
    // condition is pasted in as SQL, so callers quote their own texts, and "1" counts the whole
    // table. A failed run gives -1, which cannot be mistaken for an empty table.
    const QStringList out = runSqlite3(m_storage->AcquisitionDbFile(),
                                       QStringLiteral("SELECT count(*) FROM \"%1\" WHERE %2;")
                                           .arg(table, where), &ok);
    return ok ? out.value(0).toInt() : -1;
}

// Builds the six fields in the order of the header. The hash is computed from the bytes on disk,
// independently of the code under test. Without a file the last two fields are empty, and the
// joined line ends in "|  |  |".
QStringList TestChainOfCustody::expectedRecord(const Event *event) const
{
    const EvidenceFile *file = event->evidenceFile;
    QString hash;
    if (file) {
        QFile bytes(file->Path());
        if (bytes.open(QIODevice::ReadOnly))
            hash = QString::fromLatin1(
                QCryptographicHash::hash(bytes.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return {event->timeStamp, QStringLiteral("Browser"), event->description, event->url,
            file ? file->RelativePath() : QString(), hash};
}

void TestChainOfCustody::storesRowHistoryAndLogs_data()
{
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("addHistory");
    QTest::newRow("file, history") << true << true;
    QTest::newRow("file, no history") << true << false;
    QTest::newRow("no file: empty file fields") << false << true;
}

void TestChainOfCustody::storesRowHistoryAndLogs()
{
    QFETCH(bool, withFile);
    QFETCH(bool, addHistory);

    auto chain = custody();
    // The header is on disk as soon as the object exists, before any event.
    QCOMPARE(textLines(), QStringList{Header});
    QVERIFY2(!QFile::exists(m_storage->ActivityHtmlFile()), "the page is written at the end");

    auto *event = new Event(Enums::EventType::Browser, QStringLiteral("Page loaded"),
                            Enums::EvidenceType::Screenshot);
    event->url = PageUrl;
    event->domain = QStringLiteral("127.0.0.1");
    if (withFile) {
        const QString path = m_storage->AcquisitionDirecotry() + "/Evidences/shot.png";
        QVERIFY(putFile(path, "png bytes"));
        // Attached before the hand-over, which moves a file without an owner to the model's thread
        // and makes it a child of the event.
        event->evidenceFile = new EvidenceFile(path, m_storage->AcquisitionDirecotry() + '/',
                                               Enums::EvidenceType::Screenshot,
                                               m_session->evidenceId());
    }
    QVERIFY(moveEventToModelThread(m_model.get(), event));
    QVERIFY(chain->Add(event, addHistory));

    // sqlite3 separates columns with a bar, so the one stored row comes back as a single string.
    QCOMPARE(runSqlite3(m_storage->AcquisitionDbFile(),
                        "SELECT Event_Description, URL, Source_IP FROM ChainOfCustody;"),
             QStringList{"Page loaded|" + PageUrl + '|' + PublicIp});
    // The flag decides about the History row alone; the custody row and both logs are expected
    // either way.
    QCOMPARE(rows("History", "User_Request_Url = '" + PageUrl + "'"), addHistory ? 1 : 0);
    const QStringList record = expectedRecord(event);
    // Guards the helper: if the relative path were empty despite a file, the comparison of the log
    // line could pass for the wrong reason.
    QCOMPARE(record.at(4).isEmpty(), !withFile);
    QCOMPARE(textLines(), QStringList({Header, record.join(" | ") + " |"}));
    QCOMPARE(m_model->eventAt(0), event);

    // Destruction writes the page, so this has to come before page() is read. The row there holds
    // the same six strings as the text line.
    chain.reset();
    QCOMPARE(rowsOfPage(page()), QJsonArray({QJsonArray::fromStringList(record)}));
}

void TestChainOfCustody::eventFromAnotherThreadIsStored()
{
    auto chain = custody();
    Event *handed = nullptr;
    // The hand-over waits for this thread's event loop.
    QVERIFY(runOnOtherThread([this, &handed] {
        handed = listedEvent(QStringLiteral("from a worker"));
    }));
    QVERIFY(handed);
    // The event was created on the worker. It has to live on this thread, the model's own, before
    // it can be a child of the model.
    QCOMPARE(handed->thread(), QThread::currentThread());
    QCOMPARE(m_model->eventAt(0), handed);

    QVERIFY(chain->Add(handed, false));
    QCOMPARE(rows("ChainOfCustody", "Event_Description = 'from a worker'"), 1);
    QCOMPARE(textLines().size(), 2);
}

void TestChainOfCustody::nullEventTouchesNothing()
{
    auto chain = custody();
    listedEvent(QStringLiteral("listed"));
    // Capturing starts after the set-up, so the count covers the messages of Add() alone.
    LogCapture log;
    QVERIFY(!chain->Add(nullptr, true));
    QCOMPARE(log.messagesContaining("ChainOfCustody::Add invalid event").size(), 1);
    // A null event names no row to withdraw, so the listed one has to stay.
    QCOMPARE(m_model->rowCount(), 1);
    chain.reset();
    QCOMPARE(textLines(), QStringList{Header});
    // Checks the literal text because rowsOfPage() also returns an empty array for a page that has
    // no data line at all.
    QVERIFY(page().contains("const data = [];\n"));
    QCOMPARE(rows("ChainOfCustody", "1"), 0);
}

void TestChainOfCustody::refusedEventIsInNoneOfThem_data()
{
    QTest::addColumn<bool>("withProxy");
    QTest::addColumn<QString>("message");
    // Both rows run on the read-only database. Without a proxy the other message is expected,
    // which shows that Add() gives up at its context check before it tries to write.
    QTest::newRow("read-only database") << true << "ChainOfCustody::Add failed to persist event";
    QTest::newRow("no proxy") << false << "ChainOfCustody::Add invalid database context";
}

void TestChainOfCustody::refusedEventIsInNoneOfThem()
{
    QFETCH(bool, withProxy);
    QFETCH(QString, message);

    const auto readOnly = AcquisitionDatabase::create(m_storage->AcquisitionDbFile(),
                                                      AcquisitionId, 0, true);
    QVERIFY(readOnly->isReady());
    auto chain = custody(readOnly, withProxy ? m_proxy.get() : nullptr);
    // Listed first, so it sits in row 1 while the refused event is row 0, and it moves up to row 0
    // once that one is withdrawn.
    Event *other = listedEvent(QStringLiteral("listed before"));
    // A QPointer turns null when the event is deleted, where a plain pointer would dangle.
    QPointer<Event> refused = listedEvent(QStringLiteral("refused event"));
    QCOMPARE(m_model->rowCount(), 2);
    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);

    LogCapture log;
    QVERIFY(!chain->Add(refused, true));
    QCOMPARE(log.messagesContaining(message).size(), 1);
    QCOMPARE(removed.count(), 1);
    // Argument 1 of rowsRemoved is the first removed row.
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(m_model->eventAt(0), other);
    processDeferredDeletes();
    QVERIFY(!refused);

    // The files are read after destruction, so a refused record held back for the page would show
    // up as well.
    chain.reset();
    QCOMPARE(rows("ChainOfCustody", "Event_Description = 'refused event'"), 0);
    QCOMPARE(rows("History", "1"), 0);
    QCOMPARE(textLines(), QStringList{Header});
    QCOMPARE(rowsOfPage(page()), QJsonArray());
}

void TestChainOfCustody::secondRunKeepsFirstRun()
{
    // Time stamps of the first run. They show later that its rows were carried over and not
    // stamped anew.
    QStringList first;
    {
        // The inner block ends the first run: its page is written before the second object is
        // made.
        auto chain = custody();
        for (const QString &text : {QStringLiteral("first run A"),
                                    QStringLiteral("first run </script><b>B</b> & \u2028")}) {
            Event *event = listedEvent(text);
            QVERIFY(chain->Add(event, false));
            first << event->timeStamp;
        }
    }
    const QString firstPage = page();
    QCOMPARE(rowsOfPage(firstPage).size(), 2);
    // A raw closing tag would end the script element in the middle of the data. The text must be
    // escaped in the file and still decode to the same string, as the row checks below confirm.
    QVERIFY(!firstPage.contains("</script><b>"));

    auto chain = custody();
    // Starting a second run must leave the finished page as it is until that run writes its own.
    QCOMPARE(page(), firstPage);
    Event *third = listedEvent(QStringLiteral("second run C"));
    QVERIFY(chain->Add(third, false));
    chain->releaseActivityHtml();

    const QStringList lines = textLines();
    // One header and three records: the second run appends and does not repeat the header.
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.at(0), Header);
    QVERIFY(lines.at(1).contains("first run A"));
    QVERIFY(lines.at(2).contains("first run </script><b>B</b> & \u2028"));
    QVERIFY(lines.at(3).contains("second run C"));
    const QJsonArray rowsNow = rowsOfPage(page());
    QCOMPARE(rowsNow.size(), 3);
    QCOMPARE(rowsNow.at(0).toArray().at(2).toString(), QString("first run A"));
    QCOMPARE(rowsNow.at(1).toArray().at(2).toString(),
             QString("first run </script><b>B</b> & \u2028"));
    QCOMPARE(rowsNow.at(1).toArray().at(0).toString(), first.at(1));
    QCOMPARE(rowsNow.at(2).toArray().at(2).toString(), QString("second run C"));
}

void TestChainOfCustody::releaseWritesThePageAndLaterEventsFollow()
{
    auto chain = custody();
    QVERIFY(chain->Add(listedEvent(QStringLiteral("before release")), false));
    chain->releaseActivityHtml();
    const QString released = page();
    QCOMPARE(rowsOfPage(released).size(), 1);
    // A second release without new events must not repeat rows or change the page.
    chain->releaseActivityHtml();
    QCOMPARE(page(), released);

    // Releasing does not close the object. The destructor has to write the page once more, now
    // with one earlier and one later row.
    QVERIFY(chain->Add(listedEvent(QStringLiteral("after release")), false));
    chain.reset();
    QCOMPARE(rowsOfPage(page()).size(), 2);
}

void TestChainOfCustody::templateLookup_data()
{
    QTest::addColumn<QByteArray>("workingFolderTemplate");
    QTest::addColumn<QString>("expectedStart");

    const QString resource = QStringLiteral("<!DOCTYPE html>");
    // A template counts only if it holds the %%DATA%% marker; otherwise the built-in one, which
    // starts with the doctype, takes its place.
    QTest::newRow("without marker skipped") << QByteArray("<html>no marker</html>") << resource;
    QTest::newRow("empty skipped") << QByteArray() << resource;
    // The marker is replaced by the array of rows. A single row is an array inside that array, so
    // the page starts with "<p>[[" and ends with "]]</p>".
    QTest::newRow("with marker used") << QByteArray("<p>%%DATA%%</p>") << "<p>[[";
}

void TestChainOfCustody::templateLookup()
{
    QFETCH(QByteArray, workingFolderTemplate);
    QFETCH(QString, expectedStart);

    QVERIFY(writeFile(QDir::current().filePath("User-Activity.html"), workingFolderTemplate));
    auto chain = custody();
    QVERIFY(chain->Add(listedEvent(QStringLiteral("templated")), false));
    chain.reset();
    const QString written = page();
    QVERIFY2(written.startsWith(expectedStart), qPrintable(written.left(200)));
    if (expectedStart.startsWith("<!DOCTYPE")) {
        QVERIFY(written.contains("<title>User Activity Log - Chain of Custody</title>"));
        QVERIFY(written.contains("size: A4 landscape"));
        QCOMPARE(rowsOfPage(written).size(), 1);
    } else {
        // This template has no "const data" line for rowsOfPage() to find, so the end of the text
        // is checked instead.
        QVERIFY(written.endsWith("]]</p>"));
    }
}

void TestChainOfCustody::unreadableEarlierPageIsKept()
{
    const QByteArray foreign = "<html>an earlier page of another kind</html>";
    QVERIFY(writeFile(m_storage->ActivityHtmlFile(), foreign));
    auto chain = custody();
    QVERIFY(chain->Add(listedEvent(QStringLiteral("new row")), false));
    chain.reset();
    // An earlier page whose rows cannot be read is set aside under an added suffix with its bytes
    // unchanged, and the new page starts with the new row alone.
    QCOMPARE(readText(m_storage->ActivityHtmlFile() + ".unreadable").toUtf8(), foreign);
    QCOMPARE(rowsOfPage(page()).size(), 1);
}

void TestChainOfCustody::pageShowsTextsAsText()
{
    const QStringList descriptions{
        QStringLiteral("</script><script>document.title='injected'</script>"),
        QStringLiteral("<b>x</b>"), QStringLiteral("a & b \u2028 c")};
    QList<QStringList> expected;
    {
        auto chain = custody();
        for (const QString &description : descriptions) {
            // The address carries markup too, so both the description and the URL column are
            // tested.
            Event *event = listedEvent(description, QStringLiteral("http://127.0.0.1/<i>u</i>"));
            QVERIFY(chain->Add(event, false));
            const QStringList record = expectedRecord(event);
            // Shown newest last, file and hash before the URL, empty cells as a dash.
            expected << QStringList{record.at(0), record.at(1), record.at(2), "\u2014", "\u2014",
                                    record.at(3)};
        }
    }

    EngineTestSupport::View view;
    QVERIFY(view.load(QUrl::fromLocalFile(m_storage->ActivityHtmlFile())));
    QQuickWebEngineView *item = view.item();
    // The findings travel back as JSON in the document title. The page's own title does not start
    // with a brace, so the wait below passes over it.
    item->runJavaScript(QStringLiteral(
        "document.title = JSON.stringify({"
        "rows: Array.from(document.querySelectorAll('tbody tr'))"
        "  .map(tr => Array.from(tr.cells).map(td => td.textContent)),"
        "markup: document.querySelectorAll('tbody b, tbody i, tbody script').length,"
        "scripts: document.scripts.length})"));
    QVERIFY(SignalWait::until(item, &QQuickWebEngineView::titleChanged,
                              [item] { return item->title().startsWith('{'); }, 30000));

    const QJsonObject shown = QJsonDocument::fromJson(item->title().toUtf8()).object();
    // No tag from the texts may have become an element. The page has one script of its own; an
    // injected one would make two.
    QCOMPARE(shown.value("markup").toInt(), 0);
    QCOMPARE(shown.value("scripts").toInt(), 1);
    QList<QStringList> cells;
    for (const QJsonValue &row : shown.value("rows").toArray()) {
        QStringList texts;
        for (const QJsonValue &cell : row.toArray())
            texts << cell.toString();
        cells << texts;
    }
    // textContent returns the decoded text, so each cell has to equal the original string, tags
    // and U+2028 included.
    QCOMPARE(cells, expected);
}

ENGINE_TEST_MAIN(TestChainOfCustody)
#include "tst_chainofcustody.moc"
