/*
 * Tests the full-text document table on a real Firebird workspace: making its index, adding texts,
 * calls from another thread, stopping, and the fts.ini section that the full-text module reads.
 * initTestCase() sets the folders, the commit setting and the Firebird runtime once; init() then
 * opens a workspace for each test or data row. Tests add through a TableDocumentsFTS and read the
 * rows back over the workspace's own connection. Adding from the table's thread takes effect at
 * once, while a call from a worker waits for the event loop.
 */
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "workspace/tabledocumentsfts.h"
#include "workspace/workspacedatabase.h"

#include "firebirdworkspace.h"
#include "fulltextrows.h"
#include "logcapture.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

class TestTableDocumentsFTS : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void parentOnlyFormDoesNothing();
    void refusesParentThatIsNotAWorkspace();
    void createsTableOnceAndWritesConfig();
    void addStoresOneRowPerNonEmptyText_data();
    void addStoresOneRowPerNonEmptyText();
    void addFromWorkerThreadIsQueued();
    void queuedAddAfterDestructionDoesNothing();
    void addAfterStopDoesNothing();
    void writeFtsConfigSection_data();
    void writeFtsConfigSection();

private:
    // Pairs of type number and text for one document. Needs the workspace that init() opened.
    QList<QPair<int, QString>> rows(const QString &uid) const
    {
        return fullTextRows(*m_workspace->db(), uid);
    }

    // Lives as long as the test object, since the runtime prepared in it serves all tests.
    QTemporaryDir m_appData;
    std::unique_ptr<FirebirdWorkspace> m_fixture;
    // Borrowed from m_fixture, which owns it.
    WorkspaceDatabase *m_workspace = nullptr;
};

void TestTableDocumentsFTS::initTestCase()
{
    // Both values must be set before a workspace opens: together they place the configuration at
    // "example/Firebird/fts.ini" below this folder.
    FileSystemUtil::AppDataDir = m_appData.path();
    SystemVars::GetInstance()->domainName = QStringLiteral("example");
    // Every index update commits, so that its log rows are gone once it ran.
    qputenv("NORVA_FTS_COMMIT_DOCUMENTS", "1");
    // Where the table writes fts.ini, so that the full-text module reads it.
    QVERIFY(FirebirdRuntime::prepare(m_appData.path() + QStringLiteral("/example/Firebird")));
}

void TestTableDocumentsFTS::init()
{
    m_fixture = std::make_unique<FirebirdWorkspace>();
    QVERIFY(m_fixture->open());
    m_workspace = m_fixture->database();
}

void TestTableDocumentsFTS::cleanup()
{
    // Cleared before the fixture is destroyed, so that the pointer never refers to a deleted
    // workspace.
    m_workspace = nullptr;
    m_fixture.reset();
}

void TestTableDocumentsFTS::parentOnlyFormDoesNothing()
{
    TableDocumentsFTS table;
    // A table made without a workspace has no database to write to; add() must return quietly.
    table.add(QStringLiteral("{u}"), QString(), QString(), 0, QStringLiteral("<p>x</p>"),
              QString(), QString(), QString(), QString(), QString());
    QVERIFY(table.indexName().isEmpty());
    QVERIFY(rows(QStringLiteral("{u}")).isEmpty());
}

void TestTableDocumentsFTS::refusesParentThatIsNotAWorkspace()
{
    QObject notWorkspace;
    // Has to be announced before the constructor runs. The test also fails if the message does not
    // come.
    QTest::ignoreMessage(QtCriticalMsg,
                         "TableDocumentsFTS requires a valid WorkspaceDatabase parent");
    TableDocumentsFTS table(QStringLiteral("x_fti"), nullptr, &notWorkspace);
    QVERIFY(table.indexName().isEmpty());
}

// Made with a new workspace's file, before it is published; a later session makes
// nothing again, and the index made under the staging name serves the published file.
void TestTableDocumentsFTS::createsTableOnceAndWritesConfig()
{
    // A workspace of its own, so that the log can be captured from its very first opening.
    FirebirdWorkspace fresh;
    {
        LogCapture capture;
        QVERIFY(fresh.open());
        QCOMPARE(fresh.database()->documents()->indexName(), QStringLiteral("IDX_FTI_Content"));
        QCOMPARE(capture.messagesContaining(
                     QStringLiteral("Full-text index created and built successfully.")).size(),
                 1);
        QVERIFY(capture.messagesContaining(QStringLiteral("Failed")).isEmpty());
    }
    // Every update commits here, so the search below can find the text as soon as add() returns.
    fresh.database()->documents()->add(QStringLiteral("{found}"), QString(), QString(), 0,
                                       QStringLiteral("<p>published kestrel</p>"), QString(),
                                       QString(), QString(), QString(), QString());
    QSqlQuery search(*fresh.database()->db());
    // The search gives row ids; the join leads from them back to the document's UID.
    QVERIFY(search.prepare(QStringLiteral(
        "SELECT FTI.\"UID\" FROM FTS$SEARCH('IDX_FTI_Content', ?, 100) "
        "JOIN \"FTI\" ON FTI.\"ID\" = FTS$ID")));
    search.addBindValue(QStringLiteral("kestrel"));
    QVERIFY2(search.exec(), qPrintable(search.lastError().text()));
    QVERIFY(search.next());
    QCOMPARE(search.value(0).toString(), QStringLiteral("{found}"));
    // Ends the open cursor, so that no read is active on this connection during the steps that
    // follow.
    search.finish();
    // Quoted names are case-sensitive in Firebird, so this succeeds only if the columns have
    // exactly this spelling.
    QVERIFY(
        QSqlQuery(*fresh.database()->db())
            .exec(QStringLiteral("SELECT \"ID\", \"UID\", \"Content\", \"Type\" FROM \"FTI\"")));
    // A new capture for the second session: no message about the full-text objects may appear, as
    // nothing is made again.
    LogCapture capture;
    QVERIFY(fresh.reopen());
    QVERIFY(capture.messagesContaining(QStringLiteral("FTS$")).isEmpty());
    QFile ini(m_appData.path() + QStringLiteral("/example/Firebird/fts.ini"));
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // The section is named after the database file in capitals with backslashes: "/tmp/w.fdb"
    // would give "\TMP\W.FDB".
    QString section = fresh.filePath().toUpper();
    section.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // Written by each session, kept once.
    const QString written = QString::fromUtf8(ini.readAll());
    QVERIFY(
        written.contains(QStringLiteral("[%1]\nftsDirectory=%2\n").arg(section, fresh.dirPath())));
    QCOMPARE(written.count(QLatin1Char('[') + section + QLatin1Char(']')), 1);
}

void TestTableDocumentsFTS::addStoresOneRowPerNonEmptyText_data()
{
    // A type is the position of its text in the argument order: with just the second and the last
    // filled, the rows have types 1 and 5.
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("types");
    QTest::newRow("html only") << QStringList{"<p>a</p>", "", "", "", "", ""} << QList<int>{0};
    QTest::newRow("all six") << QStringList{"h", "t", "rh", "rt", "s", "m"}
                             << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("none") << QStringList{"", "", "", "", "", ""} << QList<int>{};
    QTest::newRow("text and meta") << QStringList{"", "t", "", "", "", "m"} << QList<int>{1, 5};
}

void TestTableDocumentsFTS::addStoresOneRowPerNonEmptyText()
{
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, types);
    TableDocumentsFTS table(QString(), nullptr, m_workspace);
    const QString uid = QStringLiteral("{00000000-0000-0000-0000-000000000001}");
    // A change queued before, which the add's index update applies.
    QSqlQuery queued(*m_workspace->db());
    // Puts an entry in the queue first. Without it, the row "none" would find the queue empty at
    // the end even if no update had run.
    QVERIFY2(queued.exec(QStringLiteral("EXECUTE PROCEDURE FTS$LOG_BY_ID('FTI', 0, 'I')")),
             qPrintable(queued.lastError().text()));
    LogCapture capture;
    table.add(uid, QStringLiteral("https://example.org/"), QStringLiteral("text/html"), 1,
              texts[0], texts[1], texts[2], texts[3], texts[4], texts[5]);
    const auto stored = rows(uid);
    // Compared first, because a mismatch returns here and keeps the loop from reading past the end
    // of types.
    QCOMPARE(stored.size(), types.size());
    for (int i = 0; i < stored.size(); ++i) {
        QCOMPARE(stored[i].first, types[i]);
        QCOMPARE(stored[i].second, texts[types[i]]);
    }
    // The index update runs even when nothing was added, and empties the queue.
    QVERIFY(capture.messagesContaining(QStringLiteral("Failed")).isEmpty());
    QSqlQuery log(*m_workspace->db());
    QVERIFY(log.exec(QStringLiteral("SELECT COUNT(*) FROM FTS$LOG")) && log.next());
    QCOMPARE(log.value(0).toInt(), 0);
    QVERIFY(capture.messagesContaining(QStringLiteral("fti commit")).isEmpty());
}

void TestTableDocumentsFTS::addFromWorkerThreadIsQueued()
{
    TableDocumentsFTS table(QString(), nullptr, m_workspace);
    QThread *worker = QThread::create([&table]() {
        table.add(QStringLiteral("{w}"), QString(), QString(), 0, QStringLiteral("html"),
                  QStringLiteral("text"), QString(), QString(), QString(), QString());
    });
    worker->start();
    // Waiting blocks this thread without running its event loop, so the queued call can't have
    // been carried out yet and the check below must find no rows.
    QVERIFY(worker->wait(10000));
    delete worker;
    QVERIFY(rows(QStringLiteral("{w}")).isEmpty());
    // Runs the event loop until the html and text rows have arrived or the time is up.
    QTRY_COMPARE(rows(QStringLiteral("{w}")).size(), 2);
}

void TestTableDocumentsFTS::queuedAddAfterDestructionDoesNothing()
{
    // On the heap, so that it can be deleted while the worker's call is still waiting.
    auto *table = new TableDocumentsFTS(QString(), nullptr, m_workspace);
    QThread *worker = QThread::create([table]() {
        table->add(QStringLiteral("{gone}"), QString(), QString(), 0, QStringLiteral("html"),
                   QString(), QString(), QString(), QString(), QString());
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    delete table;
    // Gives the waiting call its chance to run; with the table gone, it must neither crash nor
    // store a row.
    QCoreApplication::processEvents();
    QVERIFY(rows(QStringLiteral("{gone}")).isEmpty());
}

void TestTableDocumentsFTS::addAfterStopDoesNothing()
{
    TableDocumentsFTS table(QString(), nullptr, m_workspace);
    table.stop();
    // Starts after stop(), so that it holds nothing but what add() logs. Not even an index update
    // may be tried.
    LogCapture capture;
    table.add(QStringLiteral("{s}"), QString(), QString(), 0, QStringLiteral("html"), QString(),
              QString(), QString(), QString(), QString());
    QVERIFY(rows(QStringLiteral("{s}")).isEmpty());
    QVERIFY(capture.messagesContaining(QStringLiteral("FTS$UPDATE_INDEXES")).isEmpty());
}

void TestTableDocumentsFTS::writeFtsConfigSection_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QByteArray block = "[\\DB\\W.FDB]\nftsDirectory=/db\n";
    QTest::newRow("missing file") << QByteArray() << block;
    // The section is replaced where it stands; those before and after it keep their content and
    // order.
    QTest::newRow("other sections kept")
        << QByteArray("[A]\nk=1\n[\\DB\\W.FDB]\nftsDirectory=/old\n[B]\nk=2\n")
        << QByteArray("[A]\nk=1\n" + block + "[B]\nk=2\n");
    // The last line gets its missing line feed first, or the new section header would be glued to
    // "k=1".
    QTest::newRow("no final line feed")
        << QByteArray("[A]\nk=1") << QByteArray("[A]\nk=1\n" + block);
    // Section and key are matched without regard to case. The blank line between them goes, and
    // both are written anew in the given spelling.
    QTest::newRow("section case ignored")
        << QByteArray("[\\db\\w.fdb]\n\nFTSDIRECTORY=/old\n") << block;
    // A section is replaced only if its first key is ftsDirectory. Otherwise it stays untouched
    // and a second one of the same name is added at the end.
    QTest::newRow("other first key appends")
        << QByteArray("[\\DB\\W.FDB]\nother=1\n")
        << QByteArray("[\\DB\\W.FDB]\nother=1\n" + block);
}

void TestTableDocumentsFTS::writeFtsConfigSection()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub/fts.ini"));
    // Empty means no file at all, and no "sub" folder either, so the function has to make both.
    if (!before.isEmpty()) {
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("sub"))));
        // Local to this block, so that it is closed and its data written out before the function
        // reads the file.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    QVERIFY(TableDocumentsFTS::writeFtsConfigSection(path, QStringLiteral("\\DB\\W.FDB"),
                                                     QStringLiteral("/db")));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), after);
}

// The application object made here provides the event loop that the tests with queued calls depend
// on.
QTEST_GUILESS_MAIN(TestTableDocumentsFTS)
#include "tst_tabledocumentsfts.moc"
