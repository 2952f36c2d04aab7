/*
 * Exercises storing and reading cases against SQLite files in temporary folders. Each test that
 * touches a database builds a CaseFolder, attaches a Case or CaseDatabase to its storage, and
 * writes through that. Results are then checked at two levels: selectRows looks at the raw columns
 * in the file, and GetCases shows what the code turns those columns back into. Where an error is
 * expected, its log message is announced just before the call that emits it, and the test fails if
 * the message does not come. The application title is process-wide state that the row comparisons
 * depend on.
 */
#include "database/case.h"
#include "database/casedatabase.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "foundation/systemvars.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// Also serves as the SQL connection name wherever a test builds a CaseDatabase directly, which
// lets connectionLifetime look the connection up by this value.
const QString caseId = QStringLiteral("C-20240101-120000123UTC");
const QString otherCaseId = QStringLiteral("C-20240102-090000456UTC");
// The one directory name acquisitionDirectories expects back. That test changes its case and its
// prefix to get names that must be left out.
const QString validAcquisition = QStringLiteral("A-20240101-120500456UTC");

// A user folder with one case folder; the session names the case.
struct CaseFolder
{
    // Members are initialised in declaration order, so the temporary directory and the session
    // exist before the body uses them.
    CaseFolder()
        : session(QSharedPointer<SessionInfo>::create(QStringLiteral("D1.2.3"),
                                                      QStringLiteral("2024-01-01")))
    {
        // The user and the case id go into the session before the storage is built from it and
        // asked to make the case folder.
        session->setUserEmail(QStringLiteral("abc"));
        session->setCaseId(caseId);
        // The storage is given a raw session pointer, which does not keep the session alive.
        storage = QSharedPointer<Storage>::create(session.data(), dir.path(), false);
        storage->CreateCaseFolder();
    }

    // Keep this order: destruction runs in reverse, so this struct lets go of the storage before
    // the session it was built from, and the directory is removed last.
    QTemporaryDir dir;
    QSharedPointer<SessionInfo> session;
    QSharedPointer<Storage> storage;
};

// Reads the file over a connection of its own, so nothing of the code under
// test is involved.
QList<QVariantList> selectRows(const QString &path, const QString &statement)
{
    QList<QVariantList> rows;
    // One fixed name is enough because the connection is removed before the function returns.
    // Overlapping calls would collide on it.
    const QString name = QStringLiteral("probe");
    {
        // The handle and the query live in this inner block so that they are gone before
        // removeDatabase. Qt warns that the connection is still in use, and its queries stop
        // working, if a copy is alive at that point.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // Read-only mode keeps SQLite from creating a missing file, so a wrong path does not leave
        // an empty database behind.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // A failed open gives an empty list without a message, while a failed statement warns and
        // gives no rows. Callers that index into the result compare its size first.
        if (db.open()) {
            QSqlQuery query(db);
            if (!query.exec(statement))
                qWarning() << query.lastError().text();
            while (query.next()) {
                QVariantList row;
                for (int i = 0; i < query.record().count(); ++i)
                    row.append(query.value(i));
                rows.append(row);
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return rows;
}

Case *caseWithFields()
{
    // The caller owns the returned case; the tests put it straight into a unique_ptr. The state is
    // not set here, so a test that stores this case unchanged sees the default state.
    auto *item = new Case();
    item->setInternalId(caseId);
    item->setInternalName(QStringLiteral("Inner name"));
    item->setExternalName(QStringLiteral("Outer name"));
    item->setExternalId(QStringLiteral("EXT-7"));
    // Spliced into SQL text, the quotes and the closing bracket would end the literal early and
    // the rest would run as SQL. Coming back unchanged shows that the value was bound.
    item->setDescription(QStringLiteral("it's \"quoted\"'); DROP TABLE Cases; --"));
    item->setOwner(QStringLiteral("Ada Lovelace"));
    // Both dates have non-zero milliseconds, so a column that stored whole seconds would fail the
    // comparisons.
    item->setCreationDate(QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0, 123), Qt::UTC));
    item->setLastEdit(QDateTime(QDate(2024, 1, 2), QTime(8, 15, 30, 7), Qt::UTC));
    item->setBatch(true);
    item->setBatchUrls(QStringLiteral("+https://a.example\nhttps://b.example"));
    // The two dump flags differ so that swapped columns are noticed.
    item->setDumpImages(true);
    item->setDumpVideo(false);
    return item;
}

QList<std::shared_ptr<QObject>> owned(const QList<QObject *> &objects)
{
    // GetCases hands over raw pointers, and this list takes ownership of them. shared_ptr is used
    // because QList needs elements it can copy. Pointers taken out with get() are valid while the
    // list or a copy of it lives.
    QList<std::shared_ptr<QObject>> result;
    for (QObject *object : objects)
        result.append(std::shared_ptr<QObject>(object));
    return result;
}

} // namespace

// Qt Test runs the slots in declaration order, with initTestCase once at the start. Each test has
// its own folder, but the connection registry of QSqlDatabase is shared by the process, so a
// database opened under caseId must be gone before a later slot asks for that name again.
class TestCaseDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void schema();
    void addStoresBoundValues();
    void roundTrip();
    void update();
    void updateWithoutRow();
    void duplicateAdd();
    void closedCasesGetPackage_data();
    void closedCasesGetPackage();
    void twoRowsShareOneDatabase();
    void casesMoveToParentThread();
    void acquisitionDirectories();
    void connectionLifetime();
    void foreignFileIsLeftAlone();
};

void TestCaseDatabase::initTestCase()
{
    // The title ends up in the AppName column, where addStoresBoundValues and update expect
    // exactly this text.
    SystemVars::GetInstance()->appTitle = QStringLiteral("Case Manager Test");
}

// Column for column as the case manager and the reports expect it; the
// sqlite3 program must be able to read it too.
void TestCaseDatabase::schema()
{
    CaseFolder folder;
    { CaseDatabase database(folder.storage, caseId); }
    // The database object is already destroyed here, so the checks below see what it left on disk.
    const QString path = folder.storage->CaseDbFile();
    QVERIFY(QFile::exists(path));

    const QList<QVariantList> expected = {
        {0, "ID", "INTEGER", 0, QVariant(), 1},    {1, "Case_ID", "text", 0, QVariant(), 0},
        {2, "InternalName", "text", 0, QVariant(), 0},
        {3, "ExternalName", "text", 0, QVariant(), 0},
        {4, "ExternalId", "text", 0, QVariant(), 0},
        {5, "CreationDate", "INTEGER", 0, QVariant(), 0},
        {6, "ClosureDate", "INTEGER", 0, QVariant(), 0},
        {7, "Status", "text", 0, QVariant(), 0},   {8, "LastUpdate", "INTEGER", 0, QVariant(), 0},
        {9, "Owner", "text", 0, QVariant(), 0},    {10, "Description", "text", 0, QVariant(), 0},
        {11, "AppVersion", "text", 0, QVariant(), 0}, {12, "AppName", "text", 0, QVariant(), 0},
        {13, "Batch", "INTEGER", 0, QVariant(), 0}, {14, "BatchURLs", "text", 0, QVariant(), 0},
        {15, "DumpImages", "INTEGER", 0, QVariant(), 0},
        {16, "DumpVideo", "INTEGER", 0, QVariant(), 0}};
    const QList<QVariantList> columns = selectRows(path, "PRAGMA table_info(Cases)");
    QCOMPARE(columns.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        for (int field = 0; field < expected.at(i).size(); ++field) {
            // SQLite reports declared types in capitals.
            QCOMPARE(columns.at(i).at(field).toString().toLower(),
                     expected.at(i).at(field).toString().toLower());
            // A null default and an empty text both turn into an empty string above, so nullness
            // is compared separately.
            QCOMPARE(columns.at(i).at(field).isNull(), expected.at(i).at(field).isNull());
        }
    }
    // Joins the unique indexes of the table with their columns. An INTEGER PRIMARY KEY is the
    // rowid itself and has no index of its own, which leaves Case_ID as the single expected row.
    const QList<QVariantList> unique = selectRows(
        path, "SELECT il.name FROM pragma_index_list('Cases') AS l, "
              "pragma_index_info(l.name) AS il WHERE l.\"unique\" = 1");
    QCOMPARE(unique, (QList<QVariantList>{{"Case_ID"}}));

    // The program has to be on the search path. If it cannot start, waitForFinished returns false
    // and the test fails instead of being skipped.
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {path, QStringLiteral("PRAGMA integrity_check;")});
    QVERIFY(sqlite.waitForFinished(30000));
    QCOMPARE(sqlite.exitCode(), 0);
    QCOMPARE(sqlite.readAllStandardOutput().trimmed(), QByteArray("ok"));
}

void TestCaseDatabase::addStoresBoundValues()
{
    CaseFolder folder;
    std::unique_ptr<Case> item(caseWithFields());
    item->CreateDatabase(folder.storage);

    QVERIFY(item->addToDb(folder.session.data()));

    // The values are compared as strings further down, where the number 1 and the text "1" look
    // alike. The typeof columns are what prove that dates and flags are stored as integers.
    const QList<QVariantList> rows = selectRows(
        folder.storage->CaseDbFile(),
        "SELECT Case_ID, InternalName, ExternalName, ExternalId, typeof(CreationDate), "
        "CreationDate, typeof(ClosureDate), Status, typeof(LastUpdate), LastUpdate, Owner, "
        "Description, AppVersion, AppName, typeof(Batch), Batch, BatchURLs, DumpImages, "
        "DumpVideo FROM Cases");
    QCOMPARE(rows.size(), 1);
    // Dates are milliseconds since the epoch in UTC: 2024-01-01 12:00:00.123 is stored as
    // 1704110400123. The closure date was not set and must be NULL, not 0. The version comes from
    // the session and the name from the application title.
    const QVariantList expected = {
        caseId, "Inner name", "Outer name", "EXT-7", "integer",
        item->creationDate().toMSecsSinceEpoch(), "null", "Open", "integer",
        item->lastEdit().toMSecsSinceEpoch(), "Ada Lovelace", item->description(), "D1.2.3",
        "Case Manager Test", "integer", 1, item->batchUrls(), 1, 0};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(rows.first().at(i).toString(), expected.at(i).toString());
}

void TestCaseDatabase::roundTrip()
{
    CaseFolder folder;
    std::unique_ptr<Case> item(caseWithFields());
    item->CreateDatabase(folder.storage);
    QVERIFY(item->addToDb(folder.session.data()));

    // A second connection under another name reads the file, so the values cannot come from state
    // held by the object that wrote them.
    auto database = QSharedPointer<CaseDatabase>::create(folder.storage, QStringLiteral("reader"));
    const auto cases = owned(database->GetCases(folder.storage, nullptr));
    QCOMPARE(cases.size(), 1);
    auto *read = qobject_cast<Case *>(cases.first().get());
    QVERIFY(read);
    // The case must refer to the very CaseDatabase it was read from, which is why the reader is
    // held in a QSharedPointer and not on the stack.
    QCOMPARE(read->caseDatabase(), database);
    // The names must be declared properties: an unknown name yields an invalid QVariant on both
    // sides, which would compare equal.
    for (const char *name : {"internalId", "internalName", "externalName", "externalId",
                             "description", "owner", "state", "batch", "batchUrls",
                             "dumpImages", "dumpVideo", "canContinueBatch"})
        QCOMPARE(read->property(name), item->property(name));
    QCOMPARE(read->creationDate(), item->creationDate());
    QCOMPARE(read->lastEdit(), item->lastEdit());
    // QDateTime equality compares instants, so a date read back as local time would pass the two
    // checks above. The time specification needs a check of its own.
    QCOMPARE(read->creationDate().timeSpec(), Qt::UTC);
    // Never closed: NULL reads as the epoch.
    QCOMPARE(read->closureDate(), QDateTime::fromMSecsSinceEpoch(0, Qt::UTC));
    // The case is not closed, so no package is attached to it.
    QVERIFY(!read->archive() && !read->summary());
}

void TestCaseDatabase::update()
{
    CaseFolder folder;
    std::unique_ptr<Case> item(caseWithFields());
    item->CreateDatabase(folder.storage);
    QVERIFY(item->addToDb(folder.session.data()));
    // This one instant is used for closure, last edit and creation, and 2024-02-03 04:05:06.789
    // UTC is 1706933106789 in the file. It differs from the dates written at first, so it is clear
    // which columns the update touched.
    const QDateTime closed(QDate(2024, 2, 3), QTime(4, 5, 6, 789), Qt::UTC);

    item->setState(QStringLiteral("Closed"));
    item->setClosureDate(closed);
    item->setLastEdit(closed);
    item->setInternalName(QStringLiteral("New inner"));
    item->setExternalName(QStringLiteral("New outer"));
    item->setDescription(QStringLiteral("second"));
    item->setExternalId(QStringLiteral("EXT-8"));
    item->setBatch(false);
    item->setBatchUrls(QStringLiteral("+x"));
    item->setDumpImages(false);
    item->setDumpVideo(true);
    // The owner, the creation date and the application title are changed as well, but the update
    // must not store them. The expected row keeps their first values.
    item->setOwner(QStringLiteral("Somebody else"));
    item->setCreationDate(closed);
    SystemVars::GetInstance()->appTitle = QStringLiteral("Renamed");
    QVERIFY(item->updateInDb());
    // Put back at once, because other tests compare the title with the AppName column.
    SystemVars::GetInstance()->appTitle = QStringLiteral("Case Manager Test");

    const QList<QVariantList> rows = selectRows(
        folder.storage->CaseDbFile(),
        "SELECT Status, LastUpdate, typeof(ClosureDate), ClosureDate, InternalName, "
        "ExternalName, Description, ExternalId, Batch, BatchURLs, DumpImages, DumpVideo, "
        "CreationDate, Owner, AppVersion, AppName FROM Cases");
    QCOMPARE(rows.size(), 1);
    // Each flag flips against the first write: Batch and DumpImages go from 1 to 0, DumpVideo from
    // 0 to 1. The closure date turns from NULL into an integer. The last four values are those
    // written by addToDb.
    const QVariantList expected = {
        "Closed", closed.toMSecsSinceEpoch(), "integer", closed.toMSecsSinceEpoch(),
        "New inner", "New outer", "second", "EXT-8", 0, "+x", 0, 1,
        QDateTime(QDate(2024, 1, 1), QTime(12, 0, 0, 123), Qt::UTC).toMSecsSinceEpoch(),
        "Ada Lovelace", "D1.2.3", "Case Manager Test"};
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(rows.first().at(i).toString(), expected.at(i).toString());
}

void TestCaseDatabase::updateWithoutRow()
{
    CaseFolder folder;
    Case item;
    item.CreateDatabase(folder.storage);
    // An update that matches no row counts as success and must not insert one.
    QVERIFY(item.updateInDb());
    QVERIFY(selectRows(folder.storage->CaseDbFile(), "SELECT * FROM Cases").isEmpty());
}

void TestCaseDatabase::duplicateAdd()
{
    CaseFolder folder;
    std::unique_ptr<Case> item(caseWithFields());
    item->CreateDatabase(folder.storage);
    QVERIFY(item->addToDb(folder.session.data()));
    // Changed between the two inserts so that an insert that replaced the stored row would show in
    // the description.
    item->setDescription(QStringLiteral("changed"));

    // The pattern asks for UNIQUE, so the refusal has to come from the unique index on Case_ID and
    // not from some other failure.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ Case::Add .*UNIQUE"));
    QVERIFY(!item->addToDb(folder.session.data()));

    const QList<QVariantList> rows =
        selectRows(folder.storage->CaseDbFile(), "SELECT Description FROM Cases");
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.first().first().toString() != QStringLiteral("changed"));
}

void TestCaseDatabase::closedCasesGetPackage_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("packaged");

    // The state is compared without regard to case but is not trimmed: "CLOSED" gets a package,
    // "closed " with its blank does not.
    QTest::newRow("closed") << "closed" << true;
    QTest::newRow("CLOSED") << "CLOSED" << true;
    QTest::newRow("Closed") << "Closed" << true;
    QTest::newRow("Open") << "Open" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("closed with blank") << "closed " << false;
}

void TestCaseDatabase::closedCasesGetPackage()
{
    QFETCH(QString, state);
    QFETCH(bool, packaged);
    CaseFolder folder;
    const QString caseFolder = folder.storage->CaseDirecotry();
    // The package lies beside the case folder, under the folder's path plus ".zip". It and its
    // summary exist for every data row, so the state alone decides whether they are attached.
    QFile package(caseFolder + QStringLiteral(".zip"));
    QVERIFY(package.open(QIODevice::WriteOnly));
    package.write("package bytes");
    package.close();
    // Built after the file has been written and closed, so that the summary describes the finished
    // package.
    FileInfo packageInfo(QFileInfo(package.fileName()), nullptr, false);
    QVERIFY(!packageInfo.saveSummaryJson(caseFolder, QString(), folder.session.data(), false,
                                         QString(), QString(), QString(), QString(), false)
                 .isEmpty());
    std::unique_ptr<Case> item(caseWithFields());
    item->setState(state);
    item->CreateDatabase(folder.storage);
    QVERIFY(item->addToDb(folder.session.data()));

    const auto cases = owned(item->caseDatabase()->GetCases(folder.storage, nullptr));
    QCOMPARE(cases.size(), 1);
    auto *read = qobject_cast<Case *>(cases.first().get());
    QCOMPARE(read->archive() != nullptr, packaged);
    QCOMPARE(read->summary() != nullptr, packaged);
    if (!packaged)
        return;
    // Both objects are children of the case and are deleted with it. Callers must not delete them
    // separately.
    QCOMPARE(read->archive()->parent(), read);
    QCOMPARE(read->summary()->parent(), read);
    QCOMPARE(read->archive()->fileName(), QFileInfo(package.fileName()).fileName());
    // "package bytes" is 7 + 1 + 5 = 13 bytes.
    QCOMPARE(read->archive()->size(), qint64(13));
    QCOMPARE(read->summary()->filePath(),
             QFileInfo(caseFolder + FileInfo::SummarySuffix).absoluteFilePath());
    // The hash and the date must be filled in on the objects that GetCases returns, not just the
    // file paths.
    QVERIFY(!read->summary()->hashInfo()->sha2_256().isEmpty());
    QVERIFY(!read->tillDate().isEmpty());
}

void TestCaseDatabase::twoRowsShareOneDatabase()
{
    CaseFolder folder;
    std::unique_ptr<Case> first(caseWithFields());
    std::unique_ptr<Case> second(caseWithFields());
    second->setInternalId(otherCaseId);
    first->CreateDatabase(folder.storage);
    QVERIFY(first->addToDb(folder.session.data()));
    // The second case has no database of its own; it is stored through the first one's. The two
    // differ in Case_ID, the one unique column, so both rows fit.
    QVERIFY(first->caseDatabase()->AddCase(second.get(), folder.session.data()));

    const auto cases = owned(first->caseDatabase()->GetCases(folder.storage, nullptr));
    QCOMPARE(cases.size(), 2);
    auto *a = qobject_cast<Case *>(cases.at(0).get());
    auto *b = qobject_cast<Case *>(cases.at(1).get());
    // Rows are expected in the order they were added.
    QCOMPARE(a->internalId(), caseId);
    QCOMPARE(b->internalId(), otherCaseId);
    QCOMPARE(a->caseDatabase(), first->caseDatabase());
    QCOMPARE(b->caseDatabase(), first->caseDatabase());
}

// The parent only picks the thread; it does not own the cases.
void TestCaseDatabase::casesMoveToParentThread()
{
    CaseFolder folder;
    std::unique_ptr<Case> item(caseWithFields());
    item->CreateDatabase(folder.storage);
    QVERIFY(item->addToDb(folder.session.data()));
    // The thread is not started. An object can belong to a thread that is not running, and no
    // events are needed here. The parent is declared after it and so is destroyed first.
    QThread worker;
    QObject parent;
    parent.moveToThread(&worker);

    const auto cases = owned(item->caseDatabase()->GetCases(folder.storage, &parent));

    QCOMPARE(cases.size(), 1);
    QCOMPARE(cases.first()->thread(), &worker);
    // An object with a parent cannot be moved to another thread, and a parent would delete the
    // cases a second time after the list has done so.
    QVERIFY(!cases.first()->parent());
    QVERIFY(parent.children().isEmpty());
}

void TestCaseDatabase::acquisitionDirectories()
{
    CaseFolder folder;
    Case item;
    item.setInternalId(caseId);
    item.CreateDatabase(folder.storage);
    QDir caseDir(folder.storage->CaseDirecotry());
    const QString invalid = QStringLiteral("A-not-an-id");
    // A well-formed id, so the link can be refused for being a link and not for its name.
    const QString linked = QStringLiteral("A-20240101-130000000UTC");
    // The lower-case name needs a case-sensitive file system; elsewhere mkdir would fail because
    // the directory already exists. Of these names, the malformed one with the right prefix is
    // expected to be logged.
    for (const QString &name : {validAcquisition, QStringLiteral("a-20240101-120500456UTC"),
                                QStringLiteral("B-20240101-120500456UTC"), invalid,
                                QStringLiteral("workspace")})
        QVERIFY(caseDir.mkdir(name));
    // A plain file with a well-formed id must not be taken for an acquisition directory.
    QFile file(caseDir.filePath(QStringLiteral("A-20240101-140000000UTC")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(caseDir.filePath(validAcquisition), caseDir.filePath(linked)));

    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("Skipping linked acquisition directory "
                                    + caseDir.absoluteFilePath(linked)));
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable("Skipping acquisition directory with an invalid name "
                                    + caseDir.absoluteFilePath(invalid)));
    QCOMPARE(item.acquisitionDirectories(),
             QStringList{caseDir.absoluteFilePath(validAcquisition)});
}

void TestCaseDatabase::connectionLifetime()
{
    CaseFolder folder;
    {
        auto first = QSharedPointer<CaseDatabase>::create(folder.storage, caseId);
        // The second object asks for a name that is taken. It must warn and pick another one, not
        // take over the connection of the first.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("connection name in use"));
        auto second = QSharedPointer<CaseDatabase>::create(folder.storage, caseId);
        QCOMPARE(first->connectionName(), caseId);
        QVERIFY(second->connectionName() != caseId);

        std::unique_ptr<Case> item(caseWithFields());
        QVERIFY(first->AddCase(item.get(), folder.session.data()));
        // Dropping the second object must leave the first one's connection working, which the read
        // that follows proves.
        second.reset();
        QCOMPARE(owned(first->GetCases(folder.storage, nullptr)).size(), 1);

        // An explicit close removes the name from Qt's registry, and a later update fails with a
        // logged error instead of reopening the file.
        first->Close();
        QVERIFY(!QSqlDatabase::contains(caseId));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TableCAse::Update "));
        QVERIFY(!first->UpdateCase(item.get()));
    }
    { CaseDatabase database(folder.storage, caseId); }
    // The destructor must remove the connection as well when Close was not called.
    QVERIFY(!QSqlDatabase::contains(caseId));
}

// A file that is not a case database gets a logged error and stays as it was.
void TestCaseDatabase::foreignFileIsLeftAlone()
{
    CaseFolder folder;
    const QString path = folder.storage->CaseDbFile();
    // Byte 0 is 7 and byte 1 is 38, so the content does not begin with the "SQLite format 3"
    // header.
    QByteArray bytes(8192, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 + 7);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    // The constructor logs the failure but still yields an object. Calls on it must then fail one
    // by one, with false from AddCase and an empty list from GetCases.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ Case::Create "));
    auto database = QSharedPointer<CaseDatabase>::create(folder.storage, caseId);
    std::unique_ptr<Case> item(caseWithFields());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^ Case::Add "));
    QVERIFY(!database->AddCase(item.get(), folder.session.data()));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TableCase::GetCases "));
    QVERIFY(database->GetCases(folder.storage, nullptr).isEmpty());
    // Released before the file is compared, so that a write made while closing would be caught
    // too.
    database.reset();

    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
}

// Creates a QCoreApplication without a GUI, so the tests run without a display. The moc include
// below is needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCaseDatabase)
#include "tst_casedatabase.moc"
