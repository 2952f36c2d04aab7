/*
 * Puts an acquisition database through creation, reopening, refusal and closing, and judges the
 * result from outside: with the sqlite3 program, by comparing the file's bytes and by asking
 * QSqlDatabase whether the connection is still registered. The helpers at the top build the
 * expected columns as text in the form that program prints. The last tests create the database on
 * an OwnerThread, so its connection belongs to that thread, and then use, release or outlive it
 * from the test thread. Log messages a test expects are announced before the call that causes
 * them.
 */
#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "session/sessioninfo.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// The id takes part in file names and connection names. It consists of letters, digits and
// hyphens, so the tests can also put it into a regular expression without escaping.
const QString acquisitionId = QStringLiteral("A-20240102-101500000UTC");

// Expected PRAGMA table_info rows without the column number; the sqlite3 program
// reports declared types in capitals.
QString col(const QString &name, const QString &type, const QString &notNull = "0",
            const QString &defaultValue = QString(), const QString &primaryKey = "0")
{
    // A null default value joins as an empty field, which is also how sqlite3 prints a missing
    // default. For example, col("Image", "BLOB") gives "Image|BLOB|0||0": name, type, not-null
    // flag, default, position in the primary key.
    return QStringList{name, type, notNull, defaultValue, primaryKey}.join('|');
}

QString key(const QString &name)
{
    // Gives "ID|INTEGER|0||1" for ID. The not-null flag stays 0 because SQLite reports just a
    // declared NOT NULL there, and a primary key does not set it.
    return col(name, QStringLiteral("INTEGER"), "0", QString(), "1");
}

QStringList texts(const QStringList &names)
{
    QStringList columns;
    for (const QString &name : names)
        columns << col(name, QStringLiteral("TEXT"));
    return columns;
}

QStringList integers(const QStringList &names)
{
    QStringList columns;
    for (const QString &name : names)
        columns << col(name, QStringLiteral("INTEGER"));
    return columns;
}

QString notNull(const QString &name, const QString &defaultValue)
{
    // A NOT NULL column comes with a default here, so rows that leave it out can still be
    // inserted. notNull("doChromiumNetLog", "0") gives "doChromiumNetLog|INTEGER|1|0|0".
    return col(name, QStringLiteral("INTEGER"), "1", defaultValue);
}

QStringList acquisitionMetaColumns()
{
    // The order counts, because schema() compares whole lists and table_info reports columns in
    // table order. The runs of texts() and integers() therefore alternate as the table does
    // instead of grouping by type. The list has 66 columns; one added in the middle of the table
    // has to be added at the same place here.
    return QStringList{key("ID")} + texts({"AcquisitionID", "AppVersion", "AppName", "Operator"})
           + integers({"CreationTime", "ClosureTime", "VideoDuration"})
           + texts({"VideoLog", "PublicIP", "Country", "ProxyIP", "DNSServer1", "DNSServer2",
                    "PCAPFilename", "PCAPFilesize", "PCAPSha2_256", "TsharkVersion",
                    "TsharkExeSha2_256", "SSLKeysFile", "SSLKeysFileFolder",
                    "SSLKeysFileSha2_256", "Name", "Comment", "UserAgent"})
           + integers({"Type"}) + texts({"MailType", "MailServer", "MailUser", "MailPassword"})
           + integers({"MailPort", "DnsOverHttps"}) + texts({"DnsOverHttpsServers", "Device"})
           + integers({"doSysInfo", "doCertificates", "sendReportViaMail", "doVideoRecording",
                       "doNetworkTraffic", "doWhois", "doOnlineReports", "doAutomaticTests",
                       "doExtractObjects", "doAutomaticScreenshots", "doRR"})
           + texts({"ContentLanguage"}) + integers({"Corrupted"})
           + QStringList{notNull("doDeepCookiesCollection", "0"),
                         notNull("doApplicationNetworkHar", "0")}
           + texts({"ApplicationNetworkHarFilename", "ApplicationNetworkHarFilesize",
                    "ApplicationNetworkHarSha2_256"})
           + QStringList{notNull("doRealtimeEvidenceTimestamp", "1"),
                         notNull("cookieConsentAction", "0"), notNull("doChromiumNetLog", "0")}
           + texts({"ChromiumNetLogFilename", "ChromiumNetLogFilesize", "ChromiumNetLogSha2_256"})
           + QStringList{notNull("ChromiumNetLogIncomplete", "0")} + integers({"secureDownload"})
           + texts({"ScreenCaptureMode", "ScreenCaptureProcessName", "ScreenCaptureWindowTitle",
                    "ScreenCaptureMonitorName", "ScreenCaptureMonitorResolution", "ProxyRoute"});
}

// Runs functions on a thread of its own with an event loop.
class OwnerThread
{
public:
    // The context object is moved before the thread starts, so functions invoked on it run in the
    // new thread's event loop and not in the caller's.
    OwnerThread()
    {
        context.moveToThread(&thread);
        thread.start();
    }
    ~OwnerThread() { stop(); }
    // Blocks until the function has finished, so it may capture the caller's locals by reference
    // and its results can be read right afterwards. It must not be called from the owner thread
    // itself, which would wait for itself forever, nor after stop(), when no event loop is left to
    // run the function.
    void run(const std::function<void()> &function)
    {
        QMetaObject::invokeMethod(&context, function, Qt::BlockingQueuedConnection);
    }
    // Waits for the thread to end, so whatever the database does when its owner finishes is done
    // once this returns. A second call has no effect, which lets a test stop the thread itself and
    // leave the destructor to repeat it. A QThread must not be destroyed while it runs.
    void stop()
    {
        thread.quit();
        thread.wait();
    }

private:
    QThread thread;
    QObject context;
};

} // namespace

// Qt Test calls the private slots as tests, apart from init(), which it runs before each test and
// each data row, and the slots ending in _data, which supply the rows. newDatabase() stays outside
// the slots so that it is not run as a test.
class TestAcquisitionDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void schema_data();
    void schema();
    void foreignKeys();
    void lifecycle();
    void readOnlyMissingFile();
    void refusesPathsWithoutFile_data();
    void refusesPathsWithoutFile();
    void refusesUnreadableFiles_data();
    void refusesUnreadableFiles();
    void readOnlyWithoutAcquisitionMeta();
    void writableWithIncompleteHistoryRollsBack();

    void writesFromForeignThreadAreRefused();
    void ownerThreadFinishingClosesDatabase();
    void lastReleaseOnForeignThreadDestroysOnOwner();
    void openDatabaseOfEndedOwnerIsPreserved();

private:
    // Creates a database in the test's folder and returns its path, or an empty string if it did
    // not become ready. Without an argument the last reference goes at the end of the call, so the
    // file is closed when the caller gets the path. With one, the caller holds it open.
    QString newDatabase(QSharedPointer<AcquisitionDatabase> *database = nullptr);

    QSharedPointer<QTemporaryDir> dir;
};

void TestAcquisitionDatabase::init()
{
    // Replacing the pointer deletes the previous QTemporaryDir and with it the files of the test
    // before, so the fixed file names used below never meet an older file.
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

QString TestAcquisitionDatabase::newDatabase(QSharedPointer<AcquisitionDatabase> *database)
{
    const QString path = dir->filePath(acquisitionId + QStringLiteral("-DB.sqlite"));
    const auto created = AcquisitionDatabase::create(path, acquisitionId, 0, false);
    if (database)
        *database = created;
    return created->isReady() ? path : QString();
}

void TestAcquisitionDatabase::schema_data()
{
    // Each row names a table and its columns in table order. Misspelt names such as
    // URL_ErrorCode_Descrption are part of the stored layout, and correcting one here makes the
    // comparison fail.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("columns");
    QTest::newRow("ChainOfCustody")
        << "ChainOfCustody"
        << QStringList{key("ID")} + integers({"TimeStamp_UTC"})
               + texts({"Event_Type", "Event_Description", "Source_IP", "Remote_IP", "URL",
                        "Evidence_Filename", "Evidence_Hash_SHA2_256"});
    QTest::newRow("Evidence")
        << "Evidence"
        << QStringList{key("ID")} + texts({"Evidence_ID", "Case_ID", "Acquisition_ID"})
               + integers({"Event_ID", "TimeStamp_UTC"})
               + texts({"Type", "Description", "FileName", "FilePath", "MD5", "SHA2_256",
                        "SHA3_256", "URL"})
               + QStringList{col("Image", "BLOB")}
               + texts({"Parent_Type", "URL2", "UA", "UA2", "Page_Title", "Page_Title2"});
    QTest::newRow("Domain") << "Domain"
                            << QStringList{key("ID")}
                                   + texts({"URL", "Whois_Record_Raw",
                                            "Whois_Record_Query_TimeStamp_UTC"});
    QTest::newRow("History") << "History"
                             << QStringList{key("ID")} + texts({"User_Request_Url"})
                                    + integers({"Domain_ID", "URL_ErrorCode"})
                                    + texts({"URL_ErrorCode_Descrption"});
    QTest::newRow("EvidenceMeta")
        << "EvidenceMeta"
        << QStringList{col("Evidence_ID", "TEXT", "0", QString(), "1"), col("Comment", "TEXT")};
    QTest::newRow("AcquisitionMeta") << "AcquisitionMeta" << acquisitionMetaColumns();
}

void TestAcquisitionDatabase::schema()
{
    QFETCH(QString, table);
    QFETCH(QStringList, columns);
    const QString path = newDatabase();
    QVERIFY(!path.isEmpty());

    bool ok = false;
    QStringList actual;
    // table_info puts the column number first; section('|', 1) keeps everything after it.
    // "0|ID|INTEGER|0||1" becomes "ID|INTEGER|0||1", the text key("ID") builds. The numbers are
    // not needed, since the list keeps the order.
    for (const QString &row : runSqlite3(path, QStringLiteral("PRAGMA table_info(%1);").arg(table),
                                      &ok))
        actual << row.section('|', 1);
    QVERIFY(ok);
    QCOMPARE(actual, columns);
}

void TestAcquisitionDatabase::foreignKeys()
{
    const QString path = newDatabase();
    QVERIFY(!path.isEmpty());
    // table|from|to of each foreign key
    const auto keys = [&path](const QString &table) {
        QStringList found;
        for (const QString &row :
             runSqlite3(path, QStringLiteral("PRAGMA foreign_key_list(%1);").arg(table)))
            found << QStringList{row.section('|', 2, 2), row.section('|', 3, 3),
                                 row.section('|', 4, 4)}
                         .join('|');
        return found;
    };
    QCOMPARE(keys("History"), QStringList{"Domain|Domain_ID|ID"});
    QCOMPARE(keys("Evidence"), QStringList{"ChainOfCustody|Event_ID|ID"});
}

void TestAcquisitionDatabase::lifecycle()
{
    // Neither Case nor Acquisition exists in the temporary folder yet, so a ready database also
    // shows that create() makes missing parent folders when it may write.
    const QString path = dir->filePath(QStringLiteral("Case/Acquisition/") + acquisitionId
                                       + QStringLiteral("-DB.sqlite"));
    auto database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
    QVERIFY2(database->isReady(), qPrintable(database->lastError()));
    QVERIFY(database->lastError().isEmpty());
    const QString name = database->connectionName();
    // The 36 hexadecimal digits and hyphens are the length of a UUID in text form. They keep
    // connection names apart when the same acquisition is opened more than once in a process, as
    // the loop below does one after the other.
    QVERIFY(QRegularExpression(QStringLiteral("^AcquisitionDatabase_[0-9a-f-]{36}_%1$")
                                   .arg(acquisitionId))
                .match(name)
                .hasMatch());
    QVERIFY(QSqlDatabase::contains(name));
    QVERIFY(database->getTableRequestResponse());

    database->Close();
    QVERIFY(!database->isReady());
    QVERIFY(!QSqlDatabase::contains(name));
    QVERIFY(!database->getTableRequestResponse());
    // Closing twice is allowed: the second call finds nothing to close and must not leave an error
    // behind.
    database->Close();
    QVERIFY(database->lastError().isEmpty());
    database.reset();

    bool ok = false;
    QCOMPARE(runSqlite3(path, QStringLiteral("PRAGMA integrity_check;"), &ok),
             QStringList{"ok"});
    QVERIFY(ok);
    // SQLite stores the WAL mode in the file itself, so the outside program would report "wal" if
    // the database had been left in it. "delete" means the file can be copied alone, without
    // companion files.
    QCOMPARE(sqlite3Value(path, QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("delete"));

    // Opening again, writable or read-only, changes nothing in the file.
    const QByteArray before = readFile(path);
    // The database of each round is released at the end of the loop body, so the comparison below
    // covers opening and closing in both modes. The folder listing then shows that no journal or
    // other side file stayed behind.
    for (const bool readOnly : {false, true}) {
        const auto again = AcquisitionDatabase::create(path, acquisitionId, 0, readOnly);
        QVERIFY2(again->isReady(), qPrintable(again->lastError()));
        QVERIFY(again->getTableRequestResponse());
    }
    QCOMPARE(readFile(path), before);
    QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files),
             QStringList{QFileInfo(path).fileName()});
}

void TestAcquisitionDatabase::readOnlyMissingFile()
{
    const QString path = dir->filePath(QStringLiteral("missing/A-1-DB.sqlite"));
    const QString expected =
        QStringLiteral("read-only acquisition database does not exist or is not a file: ") + path;
    // Qt Test swallows the announced message and fails the test if it does not arrive. One
    // announcement covers one message, which is why the second create() below needs its own.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^AcquisitionDatabase initialization failed .*"
                                            "does not exist or is not a file"));
    const auto database = AcquisitionDatabase::create(path, acquisitionId, 0, true);
    QVERIFY(!database->isReady());
    QCOMPARE(database->lastError(), expected);
    QVERIFY(!database->getTableRequestResponse());
    // A read-only open must leave no trace, so the parent folder is not created either, unlike in
    // lifecycle().
    QVERIFY(!QFileInfo::exists(dir->filePath(QStringLiteral("missing"))));

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("does not exist or is not a file"));
    // A folder exists but is not a file, and is refused with the same kind of message.
    const auto folder = AcquisitionDatabase::create(dir->path(), acquisitionId, 0, true);
    QVERIFY(!folder->isReady());
}

void TestAcquisitionDatabase::refusesPathsWithoutFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("empty") << "";
    QTest::newRow("blanks") << "   ";
    QTest::newRow("in memory") << ":memory:";
}

// SQLite would record into memory or a temporary file that vanishes on close.
void TestAcquisitionDatabase::refusesPathsWithoutFile()
{
    QFETCH(QString, path);
    const QString previous = QDir::currentPath();
    // A relative name such as three blanks would create a file in the current folder. Making the
    // temporary folder current lets the isEmpty() check at the end catch such a file.
    QVERIFY(QDir::setCurrent(dir->path()));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^AcquisitionDatabase initialization failed"));
    const auto database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
    // Restored before the first check, because a failing QVERIFY returns at once and would leave
    // the whole process in a folder that is about to be deleted.
    QDir::setCurrent(previous);
    QVERIFY(!database->isReady());
    QCOMPARE(database->lastError(),
             QStringLiteral("A persistent SQLite database file is required"));
    QVERIFY(QDir(dir->path()).isEmpty());
}

void TestAcquisitionDatabase::refusesUnreadableFiles_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("readOnly");
    // Three kinds of damage in two modes give six rows. The mode is part of the row's name, so a
    // failure tells which way of opening was at fault.
    for (const bool readOnly : {false, true}) {
        const char *mode = readOnly ? "read-only" : "writable";
        QTest::addRow("not SQLite, %s", mode) << "text" << readOnly;
        QTest::addRow("damaged page, %s", mode) << "page" << readOnly;
        QTest::addRow("truncated, %s", mode) << "truncate" << readOnly;
    }
}

// Nothing of an unreadable file is changed or deleted: it may be evidence.
void TestAcquisitionDatabase::refusesUnreadableFiles()
{
    QFETCH(QString, damage);
    QFETCH(bool, readOnly);
    QString path = dir->filePath(acquisitionId + QStringLiteral("-DB.sqlite"));
    if (damage == "text") {
        QVERIFY(writeFile(path, QByteArray("Evidence notes, not a database.\n").repeated(200)));
    } else {
        QSharedPointer<AcquisitionDatabase> database;
        QVERIFY(!newDatabase(&database).isEmpty());
        // Forty comments of 300 characters are about 12,000 bytes, or roughly three pages of 4096.
        // They help the file past the eight pages checked below, so that the damage leaves the
        // first page with SQLite's header intact.
        for (int i = 0; i < 40; ++i)
            database->AddEvidenceMeta(QStringLiteral("E-%1").arg(i), QString(300, 'c'));
        // The database is closed before its bytes are read and damaged; an open connection could
        // still write to the file afterwards.
        database.reset();
        QByteArray content = readFile(path);
        const qsizetype pageSize = 4096;
        QVERIFY(content.size() > 8 * pageSize);
        // The third page, bytes 8192 to 12287, is overwritten with a block of the same length, so
        // the file's size stays right and just the content is broken. Truncation does the
        // opposite: what remains is intact, but three pages, 12288 bytes, are gone from the end.
        if (damage == "page")
            content.replace(2 * pageSize, pageSize, QByteArray(pageSize, '\xA5'));
        else
            content.truncate(content.size() - 3 * pageSize);
        QVERIFY(writeFile(path, content));
    }
    const QByteArray before = readFile(path);

    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^AcquisitionDatabase initialization failed"));
    const auto database = AcquisitionDatabase::create(path, acquisitionId, 0, readOnly);
    QVERIFY(!database->isReady());
    QVERIFY2(database->lastError().startsWith(QStringLiteral("SQLite quick_check")),
             qPrintable(database->lastError()));
    // A refused database must not leave its connection registered, or the name would stay in
    // QSqlDatabase for the rest of the process.
    QVERIFY(!QSqlDatabase::contains(database->connectionName()));
    QCOMPARE(readFile(path), before);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
}

void TestAcquisitionDatabase::readOnlyWithoutAcquisitionMeta()
{
    const QString path = newDatabase();
    QVERIFY(!path.isEmpty());
    bool ok = false;
    // Calls that change the file pass false as the last argument; calls that just read leave it
    // out. The table is dropped after newDatabase() has closed the file, and a read-only open
    // cannot create it again, so it has to be refused.
    runSqlite3(path, QStringLiteral("DROP TABLE AcquisitionMeta;"), &ok, false);
    QVERIFY(ok);
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^AcquisitionDatabase initialization failed"));
    const auto database = AcquisitionDatabase::create(path, acquisitionId, 0, true);
    QVERIFY(!database->isReady());
    QCOMPARE(database->lastError(),
             QStringLiteral("required table is missing or unreadable: AcquisitionMeta"));
}

void TestAcquisitionDatabase::writableWithIncompleteHistoryRollsBack()
{
    const QString path = dir->filePath(QStringLiteral("A-2-DB.sqlite"));
    bool ok = false;
    // This History has ID and User_Request_Url but no Domain_ID, so a table that exists under the
    // right name is not enough to be accepted.
    runSqlite3(path,
            QStringLiteral(
                "CREATE TABLE History (ID INTEGER PRIMARY KEY, User_Request_Url text);"),
            &ok, false);
    QVERIFY(ok);
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^AcquisitionDatabase initialization failed"));
    const auto database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
    QVERIFY(!database->isReady());
    QCOMPARE(database->lastError(),
             QStringLiteral("table History is missing required columns: Domain_ID"));
    // The file must still hold History alone. Any other table made during the failed start has to
    // be rolled back, so a refused file keeps the layout it came with.
    QCOMPARE(runSqlite3(path, "SELECT name FROM sqlite_master WHERE type = 'table';"),
             QStringList{"History"});
}

void TestAcquisitionDatabase::writesFromForeignThreadAreRefused()
{
    QSharedPointer<AcquisitionDatabase> database;
    const QString path = newDatabase(&database);
    QVERIFY(!path.isEmpty());
    QSharedPointer<SessionInfo> session(new SessionInfo(QStringLiteral("D6.4"), QString()));
    session->setAcquisitionId(acquisitionId);

    // Starts as true so that the later check proves AddEvent() returned false, not that the thread
    // never got that far.
    bool added = true;
    QString addError;
    QString closeError;
    QScopedPointer<QThread> foreign(QThread::create([&]() {
        Event event(Enums::EventType::User, QStringLiteral("foreign"),
                    Enums::EvidenceType::Screenshot);
        added = database->AddEvent(&event, session, QStringLiteral("10.0.0.1"));
        // Copied at once, because a later refused call sets lastError() again: Close() below
        // leaves a different text.
        addError = database->lastError();
        database->AddEvidenceMeta(QStringLiteral("E-1"), QStringLiteral("comment"));
        database->AddVideoDuration(session, 12);
        database->AddCorrupted(acquisitionId, QStringLiteral("Corrupted web"));
        database->Close();
        closeError = database->lastError();
    }));
    foreign->start();
    // The results are read after the wait, when the other thread can no longer write them. The
    // checks stand here and not in the lambda, where a failing one would just leave the lambda.
    QVERIFY(foreign->wait(30000));

    QVERIFY(!added);
    QCOMPARE(addError, QStringLiteral("database connection used from a non-owner thread"));
    QCOMPARE(closeError, QStringLiteral("acquisition database closed from a non-owner thread"));
    QVERIFY(database->isReady());
    // AddEvent() would have left a row in ChainOfCustody, AddEvidenceMeta() in EvidenceMeta, and
    // AddVideoDuration() and AddCorrupted() in AcquisitionMeta. The database is still open here;
    // the outside program reads what has been committed.
    for (const char *table : {"ChainOfCustody", "EvidenceMeta", "AcquisitionMeta"})
        QCOMPARE(sqlite3Value(path, QStringLiteral("SELECT COUNT(*) FROM %1;").arg(table)), "0");

    // The owner still writes and closes.
    database->AddEvidenceMeta(QStringLiteral("E-1"), QStringLiteral("comment"));
    database->Close();
    QVERIFY(!QSqlDatabase::contains(database->connectionName()));
    QCOMPARE(sqlite3Value(path, QStringLiteral("SELECT COUNT(*) FROM EvidenceMeta;")), "1");
}

void TestAcquisitionDatabase::ownerThreadFinishingClosesDatabase()
{
    const QString path = dir->filePath(QStringLiteral("A-3-DB.sqlite"));
    QSharedPointer<AcquisitionDatabase> database;
    // Declared after the database pointer and so destroyed before it: if a check fails early, the
    // thread has ended by the time the last reference goes.
    OwnerThread owner;
    owner.run([&]() { database = AcquisitionDatabase::create(path, acquisitionId, 0, false); });
    QVERIFY(database->isReady());
    const QString name = database->connectionName();

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^AcquisitionDatabase owner thread is finishing; "
                                            "closing .*"
                                            + QRegularExpression::escape(name)));
    // The database closes itself while its thread finishes, and stop() returns after that, so the
    // checks below need no waiting.
    owner.stop();
    QVERIFY(!database->isReady());
    QVERIFY(!QSqlDatabase::contains(name));
    // Close() from this thread is refused while the database is open, as the test above shows.
    // Once it is closed there is nothing left to refuse, and the error stays empty.
    database->Close();
    QVERIFY(database->lastError().isEmpty());
    database.reset();
}

void TestAcquisitionDatabase::lastReleaseOnForeignThreadDestroysOnOwner()
{
    const QString path = dir->filePath(QStringLiteral("A-4-DB.sqlite"));
    QSharedPointer<AcquisitionDatabase> database;
    OwnerThread owner;
    owner.run([&]() { database = AcquisitionDatabase::create(path, acquisitionId, 0, false); });
    QVERIFY(database->isReady());
    const QString name = database->connectionName();

    // A destruction here would be refused: the connection belongs to the owner.
    database.reset();
    // The destruction is handed to the owner's event loop and happens some time after reset()
    // returns, hence the repeated check. The owner must not be stopped before this, as its loop
    // has to run the deletion.
    QTRY_VERIFY(!QSqlDatabase::contains(name));
    owner.stop();
}

void TestAcquisitionDatabase::openDatabaseOfEndedOwnerIsPreserved()
{
    const QString path = dir->filePath(QStringLiteral("A-5-DB.sqlite"));
    QSharedPointer<AcquisitionDatabase> database;
    QThread *main = QThread::currentThread();
    OwnerThread owner;
    owner.run([&]() {
        database = AcquisitionDatabase::create(path, acquisitionId, 0, false);
        // With its traffic table elsewhere the database cannot close on its owner.
        database->getTableRequestResponse()->moveToThread(main);
    });
    const QString name = database->connectionName();
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^AcquisitionDatabase owner thread is finishing"));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^AcquisitionDatabase::Close \"acquisition database "
                                            "closed from a non-owner thread\""));
    owner.stop();
    QVERIFY(QSqlDatabase::contains(name));

    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Unable to destroy AcquisitionDatabase on its owner "
                                            "thread; preserving the object and registered SQL "
                                            "connection"));
    database.reset();
    // The connection stays registered on purpose: removing it from the wrong thread is worse than
    // keeping it until the process ends.
    QVERIFY(QSqlDatabase::contains(name));
}

// Supplies a QCoreApplication without a GUI, so the tests need no display. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAcquisitionDatabase)
#include "tst_acquisitiondatabase.moc"
