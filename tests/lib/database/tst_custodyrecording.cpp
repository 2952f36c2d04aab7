/*
 * Checks what an acquisition database writes for events, evidence, history, comments and video
 * data, and which evidence rows it agrees to delete again. The sqlite3 program does most of the
 * checking and also plants rows, triggers and missing tables, so the state under test does not
 * depend on the class being tested. init gives each test a new directory, session and database, so
 * ids start at 1. A rule runs through the discard tests: a refused discard leaves the rows as they
 * were, and the chain of custody keeps its row whether or not evidence rows go.
 */
#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "sqlite3program.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Used for the session, the database file name and the expected rows, so the three agree.
const QString acquisitionId = QStringLiteral("A-20240105-090000000UTC");

} // namespace

// Recording into a real acquisition database file, read back with the sqlite3
// program.
class TestCustodyRecording : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and before each data row, so no rows carry over.
    void init();

    void eventWithFileStoresBothRows();
    void eventWithoutFileStoresChainOfCustodyOnly();
    void failedEvidenceInsertLeavesNoRow_data();
    void failedEvidenceInsertLeavesNoRow();
    void eventRefusedWithoutReadyDatabaseOrEvent();
    void historySharesDomainRows();
    void commentsAreReplacedAndReadBack();
    void commentReadFailures();
    void videoDurationAndCorruptedRows();
    void discardFailedTransfer_data();
    void discardFailedTransfer();
    void discardWithoutContextIsRefused();
    void discardStoppedPageSources();
    void discardAbandonedEvidence();
    void lookupsOfStoredEvents();

private:
    // Output lines of the sqlite3 program; writes when readOnly is false.
    QStringList sql(const QString &statement, const bool readOnly = true) const;
    // Returns the count as text. The argument is placed right after FROM, so callers may add a
    // condition, as in "Evidence WHERE Evidence_ID = 'E-8'".
    QString count(const QString &table) const;
    // Returns null if the file cannot be written. The result is a child of this test object and
    // lives as long as it does, so tests do not delete it.
    EvidenceFile *newEvidenceFile(const QString &name);

    // Declared before the database so that on destruction the database is released first and the
    // directory with its file afterwards.
    QSharedPointer<QTemporaryDir> dir;
    QString path;
    QSharedPointer<SessionInfo> session;
    QSharedPointer<AcquisitionDatabase> database;
};

void TestCustodyRecording::init()
{
    // Releases the previous test's database before its directory is deleted by the reset below.
    database.reset();
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    path = dir->filePath(acquisitionId + QStringLiteral("-DB.sqlite"));
    session.reset(new SessionInfo(QStringLiteral("D6.4"), QStringLiteral("2024.01.05")));
    session->setCaseId(QStringLiteral("C-20240105-080000000UTC"));
    session->setAcquisitionId(acquisitionId);
    // The file does not exist yet and is created with false as the last argument. With true the
    // same call fails on a missing file, as eventRefusedWithoutReadyDatabaseOrEvent shows.
    database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
    QVERIFY(database->isReady());
}

QStringList TestCustodyRecording::sql(const QString &statement, const bool readOnly) const
{
    bool ok = false;
    const QStringList lines = runSqlite3(path, statement, &ok, readOnly);
    // A failure comes back as a line of text that holds the statement. Comparisons then fail and
    // show the cause, and for statements that print nothing, an empty list means success.
    return ok ? lines : QStringList{QStringLiteral("sqlite3 failed: ") + statement};
}

QString TestCustodyRecording::count(const QString &table) const
{
    // value(0) gives an empty string when there is no output, so a missing line fails the
    // comparison instead of crashing.
    return sql(QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)).value(0);
}

EvidenceFile *TestCustodyRecording::newEvidenceFile(const QString &name)
{
    const QString file = dir->filePath(QStringLiteral("Evidences/") + name);
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    // The name is part of the content, so files with different names also have different hashes.
    if (!out.open(QIODevice::WriteOnly) || out.write("evidence " + name.toUtf8()) <= 0)
        return nullptr;
    out.close();
    // The base directory ends in a slash. The file name stored later is relative to it, as in
    // "Evidences/shot.png".
    return new EvidenceFile(file, dir->path() + '/', Enums::EvidenceType::Screenshot, QString(),
                            this);
}

void TestCustodyRecording::eventWithFileStoresBothRows()
{
    EvidenceFile *file = newEvidenceFile(QStringLiteral("shot.png"));
    QVERIFY(file);
    Event event(Enums::EventType::User, QStringLiteral("Screenshot taken"), file,
                Enums::EvidenceType::Screenshot);
    QVERIFY(database->AddEvent(&event, session, QStringLiteral("10.0.0.1")));
    QVERIFY(database->lastError().isEmpty());
    // A successful AddEvent writes the id of the new chain-of-custody row back into the event.
    QCOMPARE(event.chainOfCustodyId, 1);
    // sqlite3 separates columns with a bar, so one stored row becomes one line that starts with
    // "1|User|Screenshot taken|". The hash must be the one computed for the file.
    QCOMPARE(sql("SELECT ID, Event_Type, Event_Description, Source_IP, Evidence_Filename, "
                 "Evidence_Hash_SHA2_256 FROM ChainOfCustody;"),
             QStringList{QStringLiteral("1|User|Screenshot taken|10.0.0.1|Evidences/shot.png|")
                         + file->fileInfo()->hashInfo()->sha2_256()});
    // The leading 1 is Event_ID, which ties the evidence row to the chain-of-custody row above.
    QCOMPARE(sql("SELECT Event_ID, Evidence_ID, Acquisition_ID, Type FROM Evidence;"),
             QStringList{"1|" + file->evidenceId + "|" + acquisitionId + "|Screenshot"});
}

void TestCustodyRecording::eventWithoutFileStoresChainOfCustodyOnly()
{
    // Without a file there is nothing to index, so the event adds one chain-of-custody row and no
    // evidence row.
    Event event(Enums::EventType::Enviromental, QStringLiteral("Acquisition started"),
                Enums::EvidenceType::Unknown);
    QVERIFY(database->AddEvent(&event, session, QStringLiteral("10.0.0.1")));
    QCOMPARE(count("ChainOfCustody"), "1");
    QCOMPARE(count("Evidence"), "0");
}

void TestCustodyRecording::failedEvidenceInsertLeavesNoRow_data()
{
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<QString>("error");
    // Two ways to fail: without a session the code itself refuses the evidence row, and with one
    // the trigger set up in the test makes SQLite refuse it.
    QTest::newRow("no session") << false << "evidence session information is null";
    QTest::newRow("insert refused by the file") << true << "evidence row refused";
}

// The chain-of-custody row and the evidence row are one transaction: when the
// evidence row fails, the chain-of-custody row is rolled back too.
void TestCustodyRecording::failedEvidenceInsertLeavesNoRow()
{
    QFETCH(bool, withSession);
    QFETCH(QString, error);
    EvidenceFile *file = newEvidenceFile(QStringLiteral("first.png"));
    Event first(Enums::EventType::User, QStringLiteral("first"), file,
                Enums::EvidenceType::Screenshot);
    // A committed event comes first, so the rollback can be seen to spare earlier rows.
    QVERIFY(database->AddEvent(&first, session, QStringLiteral("10.0.0.1")));
    // The trigger goes in through a separate process while the database is open, and fires for the
    // description "second" alone. ABORT undoes the failing statement but keeps the transaction
    // open, so the chain-of-custody row disappears only if the code rolls back itself.
    QVERIFY(sql("CREATE TRIGGER refuse BEFORE INSERT ON Evidence WHEN NEW.Description = "
                "'second' BEGIN SELECT RAISE(ABORT, 'evidence row refused'); END;",
                false)
                .isEmpty());

    Event second(Enums::EventType::User, QStringLiteral("second"),
                 newEvidenceFile(QStringLiteral("second.png")), Enums::EvidenceType::Screenshot);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^AcquisitionDatabase::AddEvent \""));
    QVERIFY(!database->AddEvent(&second, withSession ? session : nullptr,
                                QStringLiteral("10.0.0.1")));
    QVERIFY2(database->lastError().contains(error), qPrintable(database->lastError()));
    // A failed attempt must not leave the id of the rolled-back row in the event.
    QCOMPARE(second.chainOfCustodyId, 0);
    QCOMPARE(sql("SELECT ID FROM ChainOfCustody;"), QStringList{"1"});
    QCOMPARE(count("Evidence"), "1");

    // Nothing of the failed attempt stays: a retry gets the next free id.
    QVERIFY(sql("DROP TRIGGER refuse;", false).isEmpty());
    // The same event object is added again, now with a session in both data rows. It gets id 2,
    // directly after the first event, and the success clears the last error.
    QVERIFY(database->AddEvent(&second, session, QStringLiteral("10.0.0.1")));
    QCOMPARE(second.chainOfCustodyId, 2);
    QVERIFY(database->lastError().isEmpty());
}

void TestCustodyRecording::eventRefusedWithoutReadyDatabaseOrEvent()
{
    // A null event is refused with an error text, not dereferenced.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^AcquisitionDatabase::AddEvent"));
    QVERIFY(!database->AddEvent(nullptr, session, QString()));
    QCOMPARE(database->lastError(), QStringLiteral("event is null"));

    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^AcquisitionDatabase initialization failed"));
    // create returns an object even when initialisation fails. Callers learn of it through isReady
    // or through the refusal of the calls that follow.
    const auto missing =
        AcquisitionDatabase::create(dir->filePath("missing-DB.sqlite"), acquisitionId, 0, true);
    Event event(Enums::EventType::User, QStringLiteral("late"), Enums::EvidenceType::Unknown);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^AcquisitionDatabase::AddEvent"));
    QVERIFY(!missing->AddEvent(&event, session, QString()));
    QCOMPARE(missing->lastError(), QStringLiteral("acquisition database is not ready"));
}

void TestCustodyRecording::historySharesDomainRows()
{
    // Two addresses share a host and one has its own, so three visits must give two Domain rows.
    const QStringList urls = {"https://example.org/a", "https://example.org/b",
                              "https://example.net/"};
    for (const QString &url : urls) {
        Event event(Enums::EventType::Browser, QStringLiteral("visit"),
                    Enums::EvidenceType::Unknown);
        event.url = url;
        event.domain = QUrl(url).host();
        database->AddHistory(&event);
    }
    QCOMPARE(sql("SELECT ID, URL FROM Domain ORDER BY ID;"),
             QStringList({"1|example.org", "2|example.net"}));
    // The visits point to domains 1, 1 and 2. The error columns are not set on the event and must
    // be NULL, which IS NULL reports as 1.
    QCOMPARE(sql("SELECT User_Request_Url, Domain_ID, URL_ErrorCode IS NULL, "
                 "URL_ErrorCode_Descrption IS NULL FROM History ORDER BY ID;"),
             QStringList({"https://example.org/a|1|1|1", "https://example.org/b|1|1|1",
                          "https://example.net/|2|1|1"}));
}

void TestCustodyRecording::commentsAreReplacedAndReadBack()
{
    database->AddEvidenceMeta(QStringLiteral("E-1"), QStringLiteral("first"));
    // A second comment for the same evidence replaces the first; one row remains.
    database->AddEvidenceMeta(QStringLiteral("E-1"), QStringLiteral("second"));
    QCOMPARE(sql("SELECT Evidence_ID, Comment FROM EvidenceMeta;"), QStringList{"E-1|second"});

    QString comment;
    // Filled in advance to show that a successful read clears the error text.
    QString error = QStringLiteral("stale");
    QVERIFY(database->TryGetEvidenceComment(QStringLiteral("E-1"), &comment, &error));
    QCOMPARE(comment, QStringLiteral("second"));
    QVERIFY(error.isEmpty());
    // Evidence without a comment is not a failure: the call returns true and empties the text. The
    // error pointer may be null.
    QVERIFY(database->TryGetEvidenceComment(QStringLiteral("E-2"), &comment, nullptr));
    QVERIFY(comment.isEmpty());

    // Its own connection serves any thread.
    QString fromThread;
    // The lambda captures locals by reference, so the thread has to finish before the test goes
    // on. The wait below ensures that and also makes the result visible here.
    QScopedPointer<QThread> reader(QThread::create([&]() {
        fromThread = database->GetEvidenceComment(QStringLiteral("E-1"));
    }));
    reader->start();
    QVERIFY(reader->wait(30000));
    QCOMPARE(fromThread, QStringLiteral("second"));
}

void TestCustodyRecording::commentReadFailures()
{
    // A missing table counts as "no comment", not as an error: the call returns true and clears
    // the old text.
    QVERIFY(sql("DROP TABLE EvidenceMeta;", false).isEmpty());
    QString comment = QStringLiteral("stale");
    QString error;
    QVERIFY(database->TryGetEvidenceComment(QStringLiteral("E-1"), &comment, &error));
    QVERIFY(comment.isEmpty());
    QVERIFY(error.isEmpty());

    // The connection is closed before the file is deleted. With the file gone, the read must
    // report failure and not create a new empty database.
    database->Close();
    QVERIFY(QFile::remove(path));
    QVERIFY(!database->TryGetEvidenceComment(QStringLiteral("E-1"), &comment, &error));
    QCOMPARE(error, QStringLiteral("The SQLite database file does not exist"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^AcquisitionDatabase::GetEvidenceComment \"E-1\""));
    // This variant logs the failure and returns an empty text, which looks the same as having no
    // comment. Callers that must tell the two apart need TryGetEvidenceComment.
    QVERIFY(database->GetEvidenceComment(QStringLiteral("E-1")).isEmpty());
}

void TestCustodyRecording::videoDurationAndCorruptedRows()
{
    // Durations are added as separate rows, not summed or replaced.
    database->AddVideoDuration(session, 30);
    database->AddVideoDuration(session, 12);
    QCOMPARE(sql("SELECT AcquisitionID, VideoDuration FROM AcquisitionMeta ORDER BY ID;"),
             QStringList({acquisitionId + "|30", acquisitionId + "|12"}));

    // Marks both existing rows of the acquisition and sets the name on each, without adding a row.
    QVERIFY(database->AddCorrupted(acquisitionId, QStringLiteral("Corrupted Web")));
    QCOMPARE(sql("SELECT Name, Corrupted FROM AcquisitionMeta ORDER BY ID;"),
             QStringList({"Corrupted Web|1", "Corrupted Web|1"}));

    // One call logs two messages here, so both are announced. An id made of blanks is treated as
    // missing.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("requires a database and acquisition"));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Acquisition corrupted state could not be persisted "
                                            "\"  \""));
    QVERIFY(!database->AddCorrupted(QStringLiteral("  "), QStringLiteral("x")));
}

void TestCustodyRecording::discardFailedTransfer_data()
{
    QTest::addColumn<bool>("video");
    // Each entry is split at the bars into the three columns of one evidence row. An empty error
    // text marks the cases where the discard must succeed.
    QTest::addColumn<QStringList>("rows"); // parent type|type|acquisition id
    QTest::addColumn<QString>("error");
    const QString other = QStringLiteral("A-20240105-100000000UTC");
    const QString download = "refusing to discard persisted or unrelated download evidence";
    const QString video = "refusing to discard completed or non-video evidence";
    // The log and summary rows of an unfinished transfer may go.
    QTest::newRow("video baseline") << true
                                    << QStringList{"Video|Log|" + acquisitionId,
                                                   "Video|Summary|" + acquisitionId}
                                    << QString();
    QTest::newRow("download baseline")
        << false << QStringList{"FileDownload|Log|" + acquisitionId} << QString();
    // Having nothing to delete is a success, so a discard can be repeated.
    QTest::newRow("no rows") << false << QStringList() << QString();
    // One archive row is enough to keep the whole evidence: the log row, which could be discarded
    // if it stood alone, must stay too.
    QTest::newRow("download already archived")
        << false
        << QStringList{"FileDownload|Log|" + acquisitionId,
                       "FileDownload|Archive|" + acquisitionId}
        << download;
    QTest::newRow("download kept as evidence")
        << false << QStringList{"FileDownload|FileDownloadAsPartOfEvidence|" + acquisitionId}
        << download;
    QTest::newRow("completed video")
        << true << QStringList{"Video|Video|" + acquisitionId} << video;
    // The id matches, but the row belongs to another acquisition, so it must not be touched.
    QTest::newRow("video of another acquisition") << true << QStringList{"Video|Log|" + other}
                                                  << video;
    // The video call must not delete rows of a download, even for the same evidence id.
    QTest::newRow("download row of a video") << true
                                             << QStringList{"FileDownload|Log|" + acquisitionId}
                                             << video;
}

// Only the index rows of the failed transfer go; its chain of custody stays.
void TestCustodyRecording::discardFailedTransfer()
{
    QFETCH(bool, video);
    QFETCH(QStringList, rows);
    QFETCH(QString, error);
    Event event(Enums::EventType::User, QStringLiteral("transfer started"),
                Enums::EvidenceType::Unknown);
    // Adds chain-of-custody row 1, which the rows inserted below refer to as Event_ID 1.
    QVERIFY(database->AddEvent(&event, session, QString()));
    for (const QString &row : rows) {
        const QStringList fields = row.split('|');
        // Inserted directly, because the data needs combinations of parent type, type and
        // acquisition chosen freely, without files behind them.
        QVERIFY(sql(QStringLiteral("INSERT INTO Evidence (Evidence_ID, Event_ID, Parent_Type, "
                                   "Type, Acquisition_ID) VALUES ('E-7', 1, '%1', '%2', '%3');")
                        .arg(fields[0], fields[1], fields[2]),
                    false)
                    .isEmpty());
    }
    // An unrelated evidence that must survive in every case, whichever way the discard ends.
    sql("INSERT INTO Evidence (Evidence_ID, Event_ID, Type) VALUES ('E-8', 1, 'Screenshot');",
        false);

    // The message type differs with the outcome: information for a discard, critical for a
    // refusal. Announcing the wrong one would fail the test.
    if (error.isEmpty())
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^Failed transfer evidence index "
                                                           "discarded; CoC and source files "
                                                           "preserved \"E-7\""));
    else
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^Failed transfer evidence index retained "
                                                "\"E-7\""));
    const bool discarded = video ? database->DiscardFailedVideoEvidence(QStringLiteral("E-7"))
                                 : database->DiscardFailedDownloadEvidence(QStringLiteral("E-7"));
    QCOMPARE(discarded, error.isEmpty());
    QCOMPARE(database->lastError(), error);
    // It is all or nothing. With the log and archive rows the discard is refused and both are
    // still there; for an accepted discard the count is 0.
    QCOMPARE(sql("SELECT COUNT(*) FROM Evidence WHERE Evidence_ID = 'E-7';").value(0),
             QString::number(error.isEmpty() ? 0 : rows.size()));
    QCOMPARE(count("Evidence WHERE Evidence_ID = 'E-8'"), "1");
    QCOMPARE(count("ChainOfCustody"), "1");
}

void TestCustodyRecording::discardWithoutContextIsRefused()
{
    const QString error = "failed transfer evidence has no valid database context or ID";
    // An empty id is refused even though the database is open.
    QVERIFY(!database->DiscardFailedVideoEvidence(QString()));
    QCOMPARE(database->lastError(), error);
    // A closed database is refused with the same text as an empty id, so the message alone does
    // not say which of the two was missing.
    database->Close();
    QVERIFY(!database->DiscardFailedDownloadEvidence(QStringLiteral("E-1")));
    QCOMPARE(database->lastError(), error);
}

// Only the page-source rows of the evidence in this acquisition go; the
// evidence's other rows, other evidences and the chain of custody stay.
void TestCustodyRecording::discardStoppedPageSources()
{
    Event event(Enums::EventType::User, QStringLiteral("capture started"),
                Enums::EvidenceType::Unknown);
    QVERIFY(database->AddEvent(&event, session, QString()));
    const QString id = QStringLiteral("E-20240105-080000001UTC");
    const QString other = QStringLiteral("E-20240105-080000002UTC");
    // The first four rows have names that begin with the evidence id and "-PageSource", and must
    // go. The other four each miss on one point: a screenshot, a name with "Full" before
    // "PageSource", another acquisition, another evidence.
    const QStringList rows = {
        id + "|" + id + "-PageSource.txt|" + acquisitionId,
        id + "|" + id + "-PageSource-summary.json|" + acquisitionId,
        id + "|" + id + "-PageSource-Left-MHTML.mhtml|" + acquisitionId,
        id + "|" + id + "-PageSource-MHTML.mhtml-summary.json|" + acquisitionId,
        id + "|" + id + "-Screenshot-A4.png|" + acquisitionId,
        id + "|" + id + "-FullPageSource.txt|" + acquisitionId,
        id + "|" + id + "-PageSource.txt|A-20240105-070000000UTC",
        other + "|" + other + "-PageSource.txt|" + acquisitionId};
    for (const QString &row : rows) {
        const QStringList fields = row.split('|');
        QVERIFY(sql(QStringLiteral("INSERT INTO Evidence (Evidence_ID, Event_ID, FileName, "
                                   "Acquisition_ID) VALUES ('%1', 1, '%2', '%3');")
                        .arg(fields[0], fields[1], fields[2]),
                    false)
                    .isEmpty());
    }

    QVERIFY(database->DiscardStoppedPageSources(id));

    // Rebuilds each row in the form used in the list above. Ordering by ID gives insertion order,
    // so the remainder can be compared with the list from its fifth entry on.
    QCOMPARE(sql("SELECT Evidence_ID || '|' || FileName || '|' || Acquisition_ID FROM Evidence "
                 "ORDER BY ID;"),
             rows.mid(4));
    QCOMPARE(count("ChainOfCustody"), "1");
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Stopped capture page source index retained"));
    // An empty id is refused and logged, not treated as a discard with nothing to do.
    QVERIFY(!database->DiscardStoppedPageSources(QString()));
    // A sealed evidence keeps its page sources.
    QVERIFY(sql(QStringLiteral("INSERT INTO Evidence (Evidence_ID, Event_ID, FileName, Type, "
                               "Acquisition_ID) VALUES ('%1', 1, '%1-archive.zip', 'Archive', "
                               "'%2');")
                    .arg(other, acquisitionId),
                false)
                .isEmpty());
    // The archive row seals the evidence, so its page source row, which could have been discarded
    // before, now stays: both rows are still counted.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Stopped capture page source index retained"));
    QVERIFY(!database->DiscardStoppedPageSources(other));
    QCOMPARE(count(QStringLiteral("Evidence WHERE Evidence_ID = '%1'").arg(other)), "2");
}

// Every row of the unsealed evidence in this acquisition goes; its rows in
// another acquisition, other evidences and the chain of custody stay, and a
// sealed evidence keeps every row.
void TestCustodyRecording::discardAbandonedEvidence()
{
    Event event(Enums::EventType::User, QStringLiteral("capture prepared"),
                Enums::EvidenceType::Unknown);
    QVERIFY(database->AddEvent(&event, session, QString()));
    const QString id = QStringLiteral("E-20240105-080000001UTC");
    const QString sealed = QStringLiteral("E-20240105-080000002UTC");
    // The first two rows must go. The third has the same evidence id but another acquisition, and
    // the last two belong to an evidence sealed by its archive row.
    const QStringList rows = {
        id + "|Screenshot|" + acquisitionId, id + "|Summary|" + acquisitionId,
        id + "|Screenshot|A-20240105-070000000UTC", sealed + "|Screenshot|" + acquisitionId,
        sealed + "|Archive|" + acquisitionId};
    for (const QString &row : rows) {
        const QStringList fields = row.split('|');
        QVERIFY(sql(QStringLiteral("INSERT INTO Evidence (Evidence_ID, Event_ID, Type, "
                                   "Acquisition_ID) VALUES ('%1', 1, '%2', '%3');")
                        .arg(fields[0], fields[1], fields[2]),
                    false)
                    .isEmpty());
    }

    QVERIFY(database->DiscardAbandonedEvidence(id));
    // Unlike the page source discard, this one goes by evidence and acquisition alone, so the file
    // type does not matter as long as no archive row exists.
    QCOMPARE(sql("SELECT Evidence_ID || '|' || Type || '|' || Acquisition_ID FROM Evidence "
                 "ORDER BY ID;"),
             rows.mid(2));
    QCOMPARE(count("ChainOfCustody"), "1");
    // Neither a sealed evidence nor an empty id may delete anything; the count of three after the
    // loop confirms it.
    for (const QString &refused : {sealed, QString()}) {
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^Abandoned evidence index retained"));
        QVERIFY(!database->DiscardAbandonedEvidence(refused));
    }
    QCOMPARE(sql("SELECT count(*) FROM Evidence;"), QStringList{"3"});
}

void TestCustodyRecording::lookupsOfStoredEvents()
{
    // With no events stored the result is an invalid date, which callers have to check for.
    QVERIFY(!database->GetLastEventTimeStamp().isValid());
    EvidenceFile *file = newEvidenceFile(QStringLiteral("page.png"));
    Event first(Enums::EventType::User, QStringLiteral("first"), file,
                Enums::EvidenceType::Screenshot);
    Event second(Enums::EventType::System, QStringLiteral("second"),
                 Enums::EvidenceType::Unknown);
    // Set five seconds apart, since two events created in a row could carry the same time and the
    // check for the last one would prove nothing.
    second.time = first.time.addSecs(5);
    QVERIFY(database->AddEvent(&first, session, QString()));
    QVERIFY(database->AddEvent(&second, session, QString()));
    // The argument is the chain-of-custody row id as text. The time must come back equal to the
    // one in the event.
    QCOMPARE(database->GetEventTimeStamp(QStringLiteral("1")), first.time);
    QCOMPARE(database->GetLastEventTimeStamp(), second.time);

    // The caller owns the returned object, hence the scoped pointer. It is built from the stored
    // row and carries the id of the event that recorded the file.
    QScopedPointer<EvidenceFile> stored(database->EvidenceExist(file));
    QVERIFY(stored);
    QCOMPARE(stored->evidenceId, file->evidenceId);
    QCOMPARE(stored->eventId, QStringLiteral("1"));
    // A file that exists on disk but was not recorded gives null.
    QScopedPointer<EvidenceFile> unknown(
        database->EvidenceExist(newEvidenceFile(QStringLiteral("other.png"))));
    QVERIFY(!unknown);
}

// Supplies a main function with a QCoreApplication and no GUI; the moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCustodyRecording)
#include "tst_custodyrecording.moc"
