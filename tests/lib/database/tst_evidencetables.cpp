/*
 * Checks the two SQLite tables that record acquisition events and the evidence belonging to them.
 * An event goes first through the custody table, which puts the new row's ID into the event, and
 * then through the evidence table, which stores that ID as a foreign key. Writes are mostly
 * checked with plain SQL, while the loaders are run on stored rows and fill an Acquisition. A test
 * gets a new temporary directory, database file and session, and makes the tables itself, so some
 * tests can leave them out to provoke failures. Expected log lines have to be announced before the
 * call that writes them.
 */
#include "foundation/enums.h"
#include "database/event.h"
#include "database/evidence.h"
#include "database/evidencefile.h"
#include "database/norvaqsqldatabase.h"
#include "database/tablechainofcustody.h"
#include "database/tableevidence.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaEnum>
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

// One row of PRAGMA table_info: name, declared type, notnull, default, pk. SQLite reports
// the standard types in capitals whatever their spelling in the statement.
using ColumnInfo = QStringList;

// The value ends in 692 milliseconds, so a time cut to whole seconds would not compare equal.
const QDateTime EventTime = QDateTime::fromMSecsSinceEpoch(1667057489692, Qt::UTC);

// The order counts, because the lists are compared position by position. ID alone has "1" in the
// last place, as the primary key.
QList<ColumnInfo> chainOfCustodyColumns()
{
    return {{"ID", "INTEGER", "0", "", "1"},
            {"TimeStamp_UTC", "INTEGER", "0", "", "0"},
            {"Event_Type", "TEXT", "0", "", "0"},
            {"Event_Description", "TEXT", "0", "", "0"},
            {"Source_IP", "TEXT", "0", "", "0"},
            {"Remote_IP", "TEXT", "0", "", "0"},
            {"URL", "TEXT", "0", "", "0"},
            {"Evidence_Filename", "TEXT", "0", "", "0"},
            {"Evidence_Hash_SHA2_256", "TEXT", "0", "", "0"}};
}

// Gives the 21 columns in table order. The last five, from URL2 on, are the ones an older table
// lacks; ALTER TABLE appends new columns at the end, so a migrated table matches this list only
// while they stay last.
QList<ColumnInfo> evidenceColumns()
{
    QList<ColumnInfo> columns = {{"ID", "INTEGER", "0", "", "1"}};
    for (const char *name : {"Evidence_ID", "Case_ID", "Acquisition_ID"})
        columns.append({name, "TEXT", "0", "", "0"});
    columns.append({"Event_ID", "INTEGER", "0", "", "0"});
    columns.append({"TimeStamp_UTC", "INTEGER", "0", "", "0"});
    for (const char *name : {"Type", "Description", "FileName", "FilePath", "MD5", "SHA2_256",
                             "SHA3_256", "URL"})
        columns.append({name, "TEXT", "0", "", "0"});
    columns.append({"Image", "BLOB", "0", "", "0"});
    for (const char *name : {"Parent_Type", "URL2", "UA", "UA2", "Page_Title", "Page_Title2"})
        columns.append({name, "TEXT", "0", "", "0"});
    return columns;
}

} // namespace

class TestEvidenceTables : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void schemaMatchesColumnTable_data();
    void schemaMatchesColumnTable();
    void createIsRepeatable();
    void createFailureIsLogged_data();
    void createFailureIsLogged();
    void oldEvidenceTableGainsColumns();
    void migrationFailureStopsAtFirstColumn();

    void chainOfCustodyRoundTrip();
    void eventTypeStoredAsKeyName_data();
    void eventTypeStoredAsKeyName();
    void eventWithoutFileStoresEmptyTexts();
    void eventWithoutTimeStoresNoTime();
    void outOfRangeIdRollsBack();
    void chainOfCustodyInsertStepErrors();

    void evidenceRoundTrip();
    void evidenceTypesStoredAsKeyNames_data();
    void evidenceTypesStoredAsKeyNames();
    void imageStoredOnlyForPng_data();
    void imageStoredOnlyForPng();
    void evidenceInsertStepRefuses_data();
    void evidenceInsertStepRefuses();
    void evidenceWithoutChainOfCustodyIdWritesNothing();
    void bothStepsInOneTransactionRollBackTogether();

    void writesRefused_data();
    void writesRefused();
    void textIsStoredLiterally_data();
    void textIsStoredLiterally();

    void eventTimeStamps();
    void timeStampReadFailureIsLogged();
    void evidenceExist();

    void getGroupsByType();
    void getReadsRowIntoEvidence();
    void getFailureEmptiesLists();
    void manager4ViewOneEntryPerEvidence();
    void managerFailureLeavesAcquisition();
    void packageNamedWithoutItsSummary_data();
    void packageNamedWithoutItsSummary();

private:
    QString path(const QString &relative) const;
    QString writeFile(const QString &relative, const QByteArray &bytes) const;
    // The type given here belongs to the file and ends up in the Type column, while the type given
    // to event() ends up in Parent_Type.
    EvidenceFile *evidenceFile(const QString &relative, Enums::EvidenceType type,
                               const QString &id = QStringLiteral("E-1"));
    Event *event(Enums::EventType type, EvidenceFile *file,
                 Enums::EvidenceType evidenceType = Enums::EvidenceType::Screenshot);
    QList<ColumnInfo> tableInfo(const QString &table);
    QVariantList row(const QString &sql);
    int count(const QString &table);
    bool exec(const QString &sql);
    void insertEvidenceRow(const QString &evidenceId, const QString &type);
    void storeEventWithEvidence(Event *stored);
    EvidenceFile *storePngWithSummary(const QImage &picture);
    void createTables();

    // Made anew for each test, so a test starts without a database file. It has to outlive
    // m_holder, whose connection has a file open inside it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<NorvaQSqlDatabase> m_holder;
    QSharedPointer<SessionInfo> m_session;
    QSharedPointer<Storage> m_storage;
    // The table objects stay the same for the whole run. The connection reaches them with each
    // call, either as a bare handle or through m_holder.
    TableChainOfCustody m_custody;
    TableEvidence m_evidence;
    QString m_connection;
    // Numbers the connection names, so that no two tests of a run share one.
    int m_run = 0;
};

void TestEvidenceTables::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_connection = QStringLiteral("tst_evidencetables_%1").arg(++m_run);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(path(QStringLiteral("A-1-DB.sqlite")));
    QVERIFY(db.open());
    m_holder = std::make_unique<NorvaQSqlDatabase>();
    // Copies of a QSqlDatabase refer to the same connection. After init returns, the copy in the
    // holder is the one that remains.
    m_holder->db = db;
    // SQLite keeps this setting per connection and not in the file. With it on, an evidence row
    // cannot name a custody row that does not exist.
    QVERIFY(exec(QStringLiteral("PRAGMA foreign_keys = ON")));
    m_session = QSharedPointer<SessionInfo>::create(QStringLiteral("1.0"),
                                                    QStringLiteral("2024-01-01"));
    m_session->setCaseId(QStringLiteral("C-1"));
    m_session->setAcquisitionId(QStringLiteral("A-1"));
    // The storage receives a bare pointer to the session and does not share its ownership.
    m_storage = QSharedPointer<Storage>::create(m_session.data(), m_dir->path(), false);
}

void TestEvidenceTables::cleanup()
{
    // Released before the session it was given a bare pointer to.
    m_storage.reset();
    m_session.reset();
    m_holder->close();
    // The holder keeps a handle to the connection, so it has to go before removeDatabase is called
    // with the name.
    m_holder.reset();
    QSqlDatabase::removeDatabase(m_connection);
    // Comes last, once the database is closed, because some platforms refuse to delete an open
    // file.
    m_dir.reset();
}

QString TestEvidenceTables::path(const QString &relative) const
{
    return m_dir->filePath(relative);
}

// Returns the full path, or an empty string if the file could not be written.
QString TestEvidenceTables::writeFile(const QString &relative, const QByteArray &bytes) const
{
    const QString filePath = path(relative);
    return putFile(filePath, bytes) ? filePath : QString();
}

// Writes the file before building the object that describes it. The content is made from the
// relative path, for example "content of evidences/E-1/a.png", so files with different paths have
// different digests. The object is a child of the test object and lives until that is destroyed,
// beyond the single test.
EvidenceFile *TestEvidenceTables::evidenceFile(const QString &relative, Enums::EvidenceType type,
                                               const QString &id)
{
    const QString filePath = writeFile(relative, "content of " + relative.toUtf8());
    return new EvidenceFile(filePath, m_dir->path(), type, id, this);
}

// Builds an event with different texts in its paired fields, so that a swap of url and url2, or of
// the two user agents or titles, shows up in the round trips. A null file is allowed and stands
// for an event without evidence. The event is not stored yet; that takes m_custody.Add or Insert.
Event *TestEvidenceTables::event(Enums::EventType type, EvidenceFile *file,
                                 Enums::EvidenceType evidenceType)
{
    auto *made = new Event(type, QStringLiteral("Screenshot taken"), file, evidenceType, this);
    made->time = EventTime;
    made->remoteIP = QStringLiteral("192.0.2.7");
    made->url = QStringLiteral("https://example.org/page");
    made->url2 = QStringLiteral("https://example.org/right");
    made->userAgent = QStringLiteral("UA left");
    made->userAgent2 = QStringLiteral("UA right");
    made->pageTitle = QStringLiteral("Left title");
    made->pageTitle2 = QStringLiteral("Right title");
    return made;
}

QList<ColumnInfo> TestEvidenceTables::tableInfo(const QString &table)
{
    QList<ColumnInfo> columns;
    QSqlQuery query(m_holder->db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(`%1`)").arg(table)))
        return columns;
    while (query.next()) {
        columns.append({query.value(1).toString(), query.value(2).toString(),
                        query.value(3).toString(), query.value(4).toString(),
                        query.value(5).toString()});
    }
    return columns;
}

// Returns the values of the first result row and ignores further rows. A failed statement and an
// empty result both give an empty list, so a caller that indexes into the list has to check its
// size or compare the whole list.
QVariantList TestEvidenceTables::row(const QString &sql)
{
    QVariantList values;
    QSqlQuery query(m_holder->db);
    if (!query.exec(sql) || !query.next())
        return values;
    for (int i = 0; i < query.record().count(); ++i)
        values.append(query.value(i));
    return values;
}

// Gives -1 if the query fails, so that a missing table cannot pass for an empty one.
int TestEvidenceTables::count(const QString &table)
{
    const QVariantList values = row(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table));
    return values.isEmpty() ? -1 : values.first().toInt();
}

bool TestEvidenceTables::exec(const QString &sql)
{
    QSqlQuery query(m_holder->db);
    return query.exec(sql);
}

// The custody table comes first because the evidence table takes its name for the foreign key. A
// failing QVERIFY returns from this helper alone: the test is marked as failed, but its remaining
// lines still run.
void TestEvidenceTables::createTables()
{
    QVERIFY(m_custody.Create(m_holder->db));
    QVERIFY(m_evidence.Create(m_holder->db, m_custody.TableName));
}

// A custody row and an evidence row written directly, so that the loaders see any type text.
void TestEvidenceTables::insertEvidenceRow(const QString &evidenceId, const QString &type)
{
    QSqlQuery query(m_holder->db);
    // Supplies the row that last_insert_rowid() names in the next statement. Both must run on the
    // same connection with no other insert between them, or Event_ID would point elsewhere.
    QVERIFY(query.exec(QStringLiteral("INSERT INTO ChainOfCustody (TimeStamp_UTC) VALUES (1)")));
    QVERIFY(query.prepare(QStringLiteral(
        "INSERT INTO Evidence (Evidence_ID, Event_ID, TimeStamp_UTC, Type, Parent_Type, URL, "
        "FileName, FilePath, SHA2_256) VALUES (?, last_insert_rowid(), ?, ?, ?, ?, ?, ?, ?)")));
    query.addBindValue(evidenceId);
    // Bound as text, but the INTEGER affinity of the column turns it into a number when it is
    // stored. It is the same moment as EventTime.
    query.addBindValue(QStringLiteral("1667057489692"));
    // Bound twice, for Type and then for Parent_Type. The placeholders are filled by position, so
    // this sequence has to follow the column list of the statement.
    query.addBindValue(type);
    query.addBindValue(type);
    query.addBindValue(QStringLiteral("https://sub.example.org/x?y=1"));
    query.addBindValue(evidenceId + QStringLiteral(".bin"));
    query.addBindValue(QStringLiteral("/evidences/") + evidenceId + QStringLiteral(".bin"));
    query.addBindValue(QStringLiteral("sha-") + type);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
}

// Runs the two writing steps in the order they depend on: Add sets chainOfCustodyId, and
// AddEvidence needs it.
void TestEvidenceTables::storeEventWithEvidence(Event *stored)
{
    m_custody.Add(stored, m_holder.get(), QStringLiteral("203.0.113.9"));
    // IDs start at 1 and grow by one in a table that had no deletions, so the newest ID equals the
    // number of rows. A test that inserts a custody row with an ID of its own cannot use this
    // helper.
    QCOMPARE(stored->chainOfCustodyId, count(QStringLiteral("ChainOfCustody")));
    m_evidence.AddEvidence(stored, m_session, m_holder.get());
}

void TestEvidenceTables::schemaMatchesColumnTable_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<ColumnInfo>>("expected");
    QTest::newRow("ChainOfCustody") << "ChainOfCustody" << chainOfCustodyColumns();
    QTest::newRow("Evidence") << "Evidence" << evidenceColumns();
}

void TestEvidenceTables::schemaMatchesColumnTable()
{
    QFETCH(QString, table);
    QFETCH(QList<ColumnInfo>, expected);
    createTables();
    QCOMPARE(tableInfo(table), expected);
    // sqlite_master keeps the statement as it was written, so the lower-case spelling of the type
    // can be checked here, which table_info would hide. The contains calls are case-sensitive.
    const QVariantList statement =
        row(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(table));
    QVERIFY(!statement.isEmpty());
    QVERIFY(statement.first().toString().contains(QStringLiteral("`URL` text")));
    QVERIFY(!statement.first().toString().contains(QStringLiteral("TEXT")));
}

void TestEvidenceTables::createIsRepeatable()
{
    createTables();
    // A row placed between the two creations shows that the second one keeps the existing table
    // and does not replace it.
    QVERIFY(exec(QStringLiteral("INSERT INTO ChainOfCustody (Event_Type) VALUES ('User')")));
    createTables();
    QCOMPARE(tableInfo(QStringLiteral("Evidence")), evidenceColumns());
    QCOMPARE(count(QStringLiteral("ChainOfCustody")), 1);
    // A result row starts with id, seq, table, from and to, so positions 2 to 4 hold the parent
    // table, the referring column and the referenced column.
    const QVariantList key = row(QStringLiteral("PRAGMA foreign_key_list(Evidence)"));
    QVERIFY(key.size() >= 5);
    QCOMPARE(key.at(2).toString(), QStringLiteral("ChainOfCustody"));
    QCOMPARE(key.at(3).toString(), QStringLiteral("Event_ID"));
    QCOMPARE(key.at(4).toString(), QStringLiteral("ID"));
}

// The Evidence row expects the name CreateFull in the log although the test calls Create, so the
// message tells which step failed.
void TestEvidenceTables::createFailureIsLogged_data()
{
    QTest::addColumn<QString>("occupied");
    QTest::addColumn<QString>("message");
    QTest::newRow("ChainOfCustody") << "ChainOfCustody" << "TableChainOfCustody::Create";
    QTest::newRow("Evidence") << "Evidence" << "TableEvidence::CreateFull";
}

// An index holding the table's name makes CREATE TABLE IF NOT EXISTS fail.
void TestEvidenceTables::createFailureIsLogged()
{
    QFETCH(QString, occupied);
    QFETCH(QString, message);
    QVERIFY(exec(QStringLiteral("CREATE TABLE Other (a text)")));
    QVERIFY(exec(QStringLiteral("CREATE INDEX `%1` ON Other(a)").arg(occupied)));
    const QString pattern = QStringLiteral("^%1 .*already an index").arg(message);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(pattern));
    // The evidence table is attempted here without a custody table. That does not disturb the
    // case, since SQLite accepts a foreign key to a missing table in CREATE TABLE and looks for
    // the parent when rows are written.
    const bool created = occupied == QLatin1String("Evidence")
        ? m_evidence.Create(m_holder->db, m_custody.TableName)
        : m_custody.Create(m_holder->db);
    QVERIFY(!created);
}

void TestEvidenceTables::oldEvidenceTableGainsColumns()
{
    QVERIFY(m_custody.Create(m_holder->db));
    // A table with the first 16 columns of evidenceColumns(), ending at Parent_Type. The row added
    // to it stands for data that has to survive the migration.
    QVERIFY(exec(QStringLiteral(
        "CREATE TABLE `Evidence` (`ID` INTEGER PRIMARY KEY, `Evidence_ID` text, `Case_ID` text, "
        "`Acquisition_ID` text, `Event_ID` INTEGER, `TimeStamp_UTC` INTEGER, `Type` text, "
        "`Description` text, `FileName` text, `FilePath` text, `MD5` text, `SHA2_256` text, "
        "`SHA3_256` text, `URL` text, `Image` BLOB, `Parent_Type` text, "
        "FOREIGN KEY(Event_ID) REFERENCES ChainOfCustody(ID))")));
    QVERIFY(exec(QStringLiteral("INSERT INTO Evidence (Evidence_ID, Type) VALUES ('E-old', "
                                "'Screenshot')")));
    QVERIFY(m_evidence.Create(m_holder->db, m_custody.TableName));
    QCOMPARE(tableInfo(QStringLiteral("Evidence")), evidenceColumns());
    // The second call finds the columns in place and must not try to add them again, which SQLite
    // would reject as duplicates.
    QVERIFY(m_evidence.Create(m_holder->db, m_custody.TableName));
    QCOMPARE(tableInfo(QStringLiteral("Evidence")), evidenceColumns());
    // Old rows keep their values and read NULL in the new columns, not an empty text.
    QCOMPARE(row(QStringLiteral("SELECT Evidence_ID, Type, typeof(URL2) FROM Evidence")),
             QVariantList({"E-old", "Screenshot", "null"}));
}

// A view cannot gain columns: the first missing one fails and the rest are not tried.
void TestEvidenceTables::migrationFailureStopsAtFirstColumn()
{
    // CREATE TABLE IF NOT EXISTS accepts a view of that name, so the failure comes later, when a
    // column is added. The view has UA but not URL2, which makes URL2 the first missing column and
    // the one named in the log.
    QVERIFY(exec(QStringLiteral("CREATE VIEW Evidence AS SELECT 1 AS ID, 2 AS UA")));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^TableEvidence::Create migration "
                                                           "URL2 .*view")));
    QVERIFY(!m_evidence.Create(m_holder->db, m_custody.TableName));
}

void TestEvidenceTables::chainOfCustodyRoundTrip()
{
    createTables();
    EvidenceFile *file = evidenceFile(QStringLiteral("evidences/E-1/shot.png"),
                                      Enums::EvidenceType::Screenshot);
    Event *stored = event(Enums::EventType::User, file);
    m_custody.Add(stored, m_holder.get(), QStringLiteral("203.0.113.9"));
    QCOMPARE(stored->chainOfCustodyId, 1);
    const QVariantList values = row(QStringLiteral("SELECT * FROM ChainOfCustody"));
    // Follows the column order of chainOfCustodyColumns(), because the row is read with SELECT *.
    // The file name is stored relative to the acquisition directory with a leading slash: the path
    // of the temporary directory is cut off and "/evidences/E-1/shot.png" remains.
    const QVariantList expected = {1,
                                   EventTime.toMSecsSinceEpoch(),
                                   "User",
                                   "Screenshot taken",
                                   "203.0.113.9",
                                   "192.0.2.7",
                                   "https://example.org/page",
                                   "/evidences/E-1/shot.png",
                                   file->fileInfo()->hashInfo()->sha2_256()};
    QCOMPARE(values, expected);
    // QVariant compares numbers across integer types, so the equality above does not show the
    // type. This makes sure the time was stored as an integer.
    QCOMPARE(values.at(1).metaType(), QMetaType::fromType<qint64>());
    // Without this, an empty digest on both sides would pass the comparison above.
    QVERIFY(!file->fileInfo()->hashInfo()->sha2_256().isEmpty());
}

void TestEvidenceTables::eventTypeStoredAsKeyName_data()
{
    QTest::addColumn<Enums::EventType>("type");
    QTest::addColumn<QString>("stored");
    const QMetaEnum types = QMetaEnum::fromType<Enums::EventType>();
    // Walks the keys of the enum itself, so a new event type is tested without a change here.
    for (int i = 0; i < types.keyCount(); ++i) {
        const auto type = static_cast<Enums::EventType>(types.value(i));
        QTest::newRow(types.key(i)) << type << QString::fromLatin1(types.key(i));
    }
    // Pins the stored text as a literal. The loop takes its expectation from the enum and would
    // follow a renamed key, whereas databases already written keep the old text.
    QTest::newRow("spelt as declared") << Enums::EventType::Enviromental << "Enviromental";
}

void TestEvidenceTables::eventTypeStoredAsKeyName()
{
    QFETCH(Enums::EventType, type);
    QFETCH(QString, stored);
    createTables();
    m_custody.Add(event(type, nullptr), m_holder.get(), QString());
    QCOMPARE(row(QStringLiteral("SELECT Event_Type FROM ChainOfCustody")),
             QVariantList({stored}));
}

void TestEvidenceTables::eventWithoutFileStoresEmptyTexts()
{
    createTables();
    m_custody.Add(event(Enums::EventType::Enviromental, nullptr), m_holder.get(), QString());
    // typeof is asked for because NULL and an empty text look the same once they are converted to
    // a QString. Here the two columns must hold text of length zero.
    QCOMPARE(row(QStringLiteral("SELECT typeof(Evidence_Filename), Evidence_Filename, "
                                "typeof(Evidence_Hash_SHA2_256), Evidence_Hash_SHA2_256 "
                                "FROM ChainOfCustody")),
             QVariantList({"text", "", "text", ""}));
}

void TestEvidenceTables::eventWithoutTimeStoresNoTime()
{
    createTables();
    // Built without a file, a description or a time. The insert still succeeds and the missing
    // time becomes NULL.
    auto *untimed = new Event(Enums::EvidenceType::Screenshot, this);
    m_custody.Add(untimed, m_holder.get(), QString());
    QCOMPARE(untimed->chainOfCustodyId, 1);
    QCOMPARE(row(QStringLiteral("SELECT typeof(TimeStamp_UTC) FROM ChainOfCustody")),
             QVariantList({"null"}));
    // A NULL time must come back as an invalid QDateTime and not as the start of 1970, which is
    // what reading it as the number 0 would give.
    QVERIFY(!m_custody.GetEventTimeStamp(QStringLiteral("1"), m_holder->db).isValid());
    QVERIFY(!m_custody.GetLastEventTimeStamp(m_holder->db).isValid());
}

// An id beyond the 32-bit range is refused, rolled back and kept out of the event.
void TestEvidenceTables::outOfRangeIdRollsBack()
{
    createTables();
    // This is the largest 32-bit int. SQLite gives the next row the highest ID plus one,
    // 2147483648, which no longer fits the event's ID.
    QVERIFY(exec(QStringLiteral("INSERT INTO ChainOfCustody (ID) VALUES (2147483647)")));
    Event *stored = event(Enums::EventType::User, nullptr);
    // Gives the check after the failed call a known starting value.
    stored->chainOfCustodyId = 0;
    const QString expected = QStringLiteral("TableChainOfCustody::Add chain-of-custody insert "
                                            "returned an invalid ID");
    // Announced twice because the failure is logged twice with the same text, and one announcement
    // covers a single message. The same pairing appears in the other tests of a failing Add or
    // AddEvidence.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(expected));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(expected));
    m_custody.Add(stored, m_holder.get(), QString());
    QCOMPARE(stored->chainOfCustodyId, 0);
    // The row put in by hand is the only one left, so the insert that had already succeeded was
    // undone.
    QCOMPARE(count(QStringLiteral("ChainOfCustody")), 1);
}

void TestEvidenceTables::chainOfCustodyInsertStepErrors()
{
    createTables();
    // A leftover text shows that the call replaces the error instead of leaving or extending it.
    QString error = QStringLiteral("stale");
    QVERIFY(!m_custody.Insert(nullptr, m_holder->db, QString(), &error));
    QCOMPARE(error, QStringLiteral("chain-of-custody event is null"));
    // The error pointer is optional, and a failure without one must not crash.
    QVERIFY(!m_custody.Insert(nullptr, m_holder->db, QString(), nullptr));
    // The number has no key in the enum, so there is no name to store. The insert is refused
    // instead of writing an empty type.
    Event *unnamed = event(static_cast<Enums::EventType>(42), nullptr);
    QVERIFY(!m_custody.Insert(unnamed, m_holder->db, QString(), &error));
    QCOMPARE(error, QStringLiteral("chain-of-custody event type 42 has no name"));
    QCOMPARE(count(QStringLiteral("ChainOfCustody")), 0);

    // The referring table goes before the one it refers to, since foreign keys are enforced. With
    // the custody table gone, the failure now occurs while the statement is prepared.
    QVERIFY(exec(QStringLiteral("DROP TABLE Evidence")));
    QVERIFY(exec(QStringLiteral("DROP TABLE ChainOfCustody")));
    QVERIFY(!m_custody.Insert(event(Enums::EventType::User, nullptr), m_holder->db, QString(),
                              &error));
    QVERIFY2(error.startsWith(QStringLiteral("unable to prepare chain-of-custody insert: ")),
             qPrintable(error));

    // Has the columns the insert names, so preparing succeeds, but a description is required. A
    // null QString is bound as NULL, so the failure moves on to the execution and brings a
    // different message.
    QVERIFY(exec(QStringLiteral("CREATE TABLE ChainOfCustody (ID INTEGER PRIMARY KEY, "
                                "TimeStamp_UTC INTEGER, Event_Type text, Event_Description "
                                "text NOT NULL, Source_IP text, Remote_IP text, URL text, "
                                "Evidence_Filename text, Evidence_Hash_SHA2_256 text)")));
    Event *undescribed = event(Enums::EventType::User, nullptr);
    undescribed->description = QString();
    QVERIFY(!m_custody.Insert(undescribed, m_holder->db, QString(), &error));
    QVERIFY2(error.startsWith(QStringLiteral("unable to insert chain-of-custody event: ")),
             qPrintable(error));
    QCOMPARE(undescribed->chainOfCustodyId, 0);

    Event *good = event(Enums::EventType::User, nullptr);
    QVERIFY(m_custody.Insert(good, m_holder->db, QString(), &error));
    // A success has to clear the text left by the failure before it.
    QCOMPARE(error, QString());
    // The refused insert left no row behind, so the first good one gets ID 1.
    QCOMPARE(good->chainOfCustodyId, 1);
}

void TestEvidenceTables::evidenceRoundTrip()
{
    createTables();
    EvidenceFile *file = evidenceFile(QStringLiteral("evidences/E-7/page.pdf"),
                                      Enums::EvidenceType::Pageshot, QStringLiteral("E-7"));
    // The file is a Pageshot and the event a Screenshot. With two different types the row shows
    // that Type comes from the file and Parent_Type from the event.
    Event *stored = event(Enums::EventType::User, file, Enums::EvidenceType::Screenshot);
    storeEventWithEvidence(stored);
    const HashInfo *hashes = file->fileInfo()->hashInfo();
    // Lists the values in the order of evidenceColumns(). The empty text after the URL is the
    // Image column, which holds no picture for a PDF.
    const QVariantList expected = {1, "E-7", "C-1", "A-1", 1, EventTime.toMSecsSinceEpoch(),
                                   "Pageshot", "Screenshot taken", "page.pdf",
                                   "/evidences/E-7/page.pdf", hashes->md5(), hashes->sha2_256(),
                                   hashes->sha3_256(), "https://example.org/page", "",
                                   "Screenshot", "https://example.org/right", "UA left",
                                   "UA right", "Left title", "Right title"};
    QCOMPARE(row(QStringLiteral("SELECT * FROM Evidence")), expected);
    const QByteArray content = "content of evidences/E-7/page.pdf";
    // Computes the digest from the known content, so the stored value is tied to the bytes of the
    // file and not just to what the HashInfo object reports.
    QCOMPARE(hashes->md5(),
             QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Md5)
                                     .toHex()));
}

void TestEvidenceTables::evidenceTypesStoredAsKeyNames_data()
{
    QTest::addColumn<Enums::EvidenceType>("fileType");
    QTest::addColumn<Enums::EvidenceType>("eventType");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("parentType");
    const QMetaEnum types = QMetaEnum::fromType<Enums::EvidenceType>();
    // Pairs each key as the file's type with Video as the event's type, so the two columns differ
    // in every row but the one for Video itself.
    for (int i = 0; i < types.keyCount(); ++i) {
        const auto type = static_cast<Enums::EvidenceType>(types.value(i));
        const QString name = QString::fromLatin1(types.key(i));
        QTest::newRow(types.key(i)) << type << Enums::EvidenceType::Video << name << "Video";
    }
    QTest::newRow("download inside a page shot")
        << Enums::EvidenceType::FileDownloadAsPartOfEvidence << Enums::EvidenceType::Pageshot
        << "FileDownloadAsPartOfEvidence" << "Pageshot";
    QTest::newRow("user agent of a mail") << Enums::EvidenceType::UA
                                          << Enums::EvidenceType::Mail << "UA" << "Mail";
}

void TestEvidenceTables::evidenceTypesStoredAsKeyNames()
{
    QFETCH(Enums::EvidenceType, fileType);
    QFETCH(Enums::EvidenceType, eventType);
    QFETCH(QString, type);
    QFETCH(QString, parentType);
    createTables();
    Event *stored = event(Enums::EventType::Browser,
                          evidenceFile(QStringLiteral("evidences/E-1/f.bin"), fileType),
                          eventType);
    storeEventWithEvidence(stored);
    QCOMPARE(row(QStringLiteral("SELECT Type, Parent_Type FROM Evidence")),
             QVariantList({type, parentType}));
}

// The file name decides, by its last suffix and regardless of case: "SHOT.PNG" counts as a
// picture, "shot.png.pdf" does not.
void TestEvidenceTables::imageStoredOnlyForPng_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("image");
    QTest::newRow("png") << "shot.png" << true;
    QTest::newRow("PNG in capitals") << "SHOT.PNG" << true;
    QTest::newRow("mixed case") << "shot.Png" << true;
    QTest::newRow("pdf") << "page.pdf" << false;
    QTest::newRow("png inside the name") << "shot.png.pdf" << false;
}

void TestEvidenceTables::imageStoredOnlyForPng()
{
    QFETCH(QString, name);
    QFETCH(bool, image);
    createTables();
    // The content is plain text even for the PNG names, so the bytes are not inspected before they
    // are stored.
    EvidenceFile *file =
        evidenceFile(QStringLiteral("evidences/E-1/") + name, Enums::EvidenceType::Screenshot);
    storeEventWithEvidence(event(Enums::EventType::User, file));
    const QVariantList stored = row(QStringLiteral("SELECT typeof(Image), Image FROM Evidence"));
    QCOMPARE(stored.size(), 2);
    if (image) {
        QCOMPARE(stored.at(0).toString(), QStringLiteral("blob"));
        QCOMPARE(stored.at(1).toByteArray(), "content of evidences/E-1/" + name.toUtf8());
    } else {
        // A file that is no PNG leaves an empty text in the BLOB column, not NULL.
        QCOMPARE(stored.at(0).toString(), QStringLiteral("text"));
        QCOMPARE(stored.at(1).toString(), QString(""));
    }
}

// The first column is a keyword that evidenceInsertStepRefuses turns into one defect. A new
// keyword also needs a branch there, or the insert will succeed and the row will fail.
void TestEvidenceTables::evidenceInsertStepRefuses_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::newRow("null event") << "event" << "evidence event is null";
    QTest::newRow("no file") << "file" << "evidence event has no file";
    QTest::newRow("no session") << "session" << "evidence session information is null";
    QTest::newRow("not stored") << "custody" << "evidence event has no chain-of-custody ID";
    QTest::newRow("negative id") << "negative" << "evidence event has no chain-of-custody ID";
    QTest::newRow("no file information") << "fileinfo" << "evidence file has no file information";
    QTest::newRow("type without name") << "unnamed" << "evidence type has no name";
}

void TestEvidenceTables::evidenceInsertStepRefuses()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    createTables();
    Event *candidate = event(Enums::EventType::User,
                             evidenceFile(QStringLiteral("evidences/E-1/a.png"),
                                          Enums::EvidenceType::Screenshot));
    // Stores the event properly first, so it has a valid ID and the chosen defect is the one
    // reason for the refusal.
    m_custody.Add(candidate, m_holder.get(), QString());
    // A second shared pointer, so that resetting it leaves m_session itself intact.
    QSharedPointer<SessionInfo> session = m_session;
    if (fault == QLatin1String("file"))
        candidate->evidenceFile = nullptr;
    else if (fault == QLatin1String("session"))
        session.reset();
    else if (fault == QLatin1String("custody"))
        candidate->chainOfCustodyId = 0;
    else if (fault == QLatin1String("negative"))
        candidate->chainOfCustodyId = -3;
    else if (fault == QLatin1String("fileinfo"))
        candidate->evidenceFile->setFileInfo(nullptr);
    else if (fault == QLatin1String("unnamed"))
        candidate->evidenceType = static_cast<Enums::EvidenceType>(99);
    QString text = QStringLiteral("stale");
    // The null event is handled here and not in the chain above, which changes fields of the
    // candidate and needs it to exist.
    Event *given = fault == QLatin1String("event") ? nullptr : candidate;
    QVERIFY(!m_evidence.InsertEvidence(given, session, m_holder->db, &text));
    QCOMPARE(text, error);
    QCOMPARE(count(QStringLiteral("Evidence")), 0);
}

void TestEvidenceTables::evidenceWithoutChainOfCustodyIdWritesNothing()
{
    createTables();
    // Never passed to m_custody.Add, so it has no ID that an evidence row could refer to.
    Event *unstored = event(Enums::EventType::User,
                            evidenceFile(QStringLiteral("evidences/E-1/a.png"),
                                         Enums::EvidenceType::Screenshot));
    const QString expected =
        QStringLiteral("TableEvidence::AddEvidence evidence event has no chain-of-custody ID");
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(expected));
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(expected));
    m_evidence.AddEvidence(unstored, m_session, m_holder.get());
    QCOMPARE(count(QStringLiteral("Evidence")), 0);
}

// Both insert steps in one transaction: a failing evidence step takes the custody row with it.
void TestEvidenceTables::bothStepsInOneTransactionRollBackTogether()
{
    createTables();
    // ABORT undoes just the statement that failed and leaves the transaction open. The custody row
    // inserted before it therefore disappears only if runTransaction rolls back.
    QVERIFY(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Evidence BEGIN "
                                "SELECT RAISE(ABORT, 'refused by trigger'); END")));
    Event *stored = event(Enums::EventType::User,
                          evidenceFile(QStringLiteral("evidences/E-1/a.png"),
                                       Enums::EvidenceType::Screenshot));
    // Uses the two insert steps that take a bare handle, because runTransaction already supplies
    // the transaction around them. The && skips the evidence step if the custody step fails, so
    // the error text stays that of the first failure.
    const auto both = [&](QSqlDatabase &db, QString *error) {
        return m_custody.Insert(stored, db, QStringLiteral("src"), error)
            && m_evidence.InsertEvidence(stored, m_session, db, error);
    };
    QString error;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("refused by trigger")));
    QVERIFY(!m_holder->runTransaction(QStringLiteral("both"), both, &error));
    // The caller receives the text set by the failing step, and the rollback has not overwritten
    // it.
    QVERIFY2(error.startsWith(QStringLiteral("unable to insert evidence: ")), qPrintable(error));
    QVERIFY(error.contains(QStringLiteral("refused by trigger")));
    QCOMPARE(count(QStringLiteral("ChainOfCustody")), 0);
    QCOMPARE(count(QStringLiteral("Evidence")), 0);
}

void TestEvidenceTables::writesRefused_data()
{
    QTest::addColumn<bool>("fromOtherThread");
    QTest::addColumn<QString>("reason");
    QTest::newRow("closed database") << false << "database connection is not open";
    QTest::newRow("non-owner thread")
        << true << "database connection used from a non-owner thread";
}

void TestEvidenceTables::writesRefused()
{
    QFETCH(bool, fromOtherThread);
    QFETCH(QString, reason);
    createTables();
    Event *stored = event(Enums::EventType::User,
                          evidenceFile(QStringLiteral("evidences/E-1/a.png"),
                                       Enums::EvidenceType::Screenshot));
    stored->chainOfCustodyId = 0;
    // Both methods are called once below, and each logs its refusal twice.
    for (const char *name : {"TableChainOfCustody::Add", "TableEvidence::AddEvidence"}) {
        const QString line = QStringLiteral("%1 %2").arg(QLatin1String(name), reason);
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(line));
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(line));
    }
    const auto writeBoth = [&] {
        m_custody.Add(stored, m_holder.get(), QString());
        // Add has been refused and set no ID. A positive one is filled in by hand, so a missing ID
        // cannot be the reason why AddEvidence refuses.
        stored->chainOfCustodyId = 5;
        m_evidence.AddEvidence(stored, m_session, m_holder.get());
    };
    if (fromOtherThread) {
        // Qt allows a connection to be used only in the thread that created it, here the test's
        // own. The lambda refers to local variables, so the thread has to finish before this
        // function returns, which the wait is there for.
        std::unique_ptr<QThread> thread(QThread::create(writeBoth));
        thread->start();
        QVERIFY(thread->wait(10000));
    } else {
        m_holder->db.close();
        writeBoth();
        // Opened again for the counts below. The foreign_keys setting does not carry over to the
        // new connection, which does not matter for reading.
        QVERIFY(m_holder->db.open());
    }
    QCOMPARE(count(QStringLiteral("ChainOfCustody")), 0);
    QCOMPARE(count(QStringLiteral("Evidence")), 0);
}

void TestEvidenceTables::textIsStoredLiterally_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("quotes") << "it's a \"quoted\" `name`";
    QTest::newRow("statement") << "x'); DROP TABLE ChainOfCustody; --";
    // Holds marks that mean something to QString::arg and to the binding of values. They must
    // arrive in the table unchanged.
    QTest::newRow("placeholders") << "? %1 :name @p $v";
    // Has a zero character before "tail", so text handled as a C string would lose its end.
    QTest::newRow("unicode and nul") << QString::fromUtf8("caf\xc3\xa9 \xe2\x9c\x93") + QChar(0)
                                            + QStringLiteral("tail");
}

void TestEvidenceTables::textIsStoredLiterally()
{
    QFETCH(QString, text);
    createTables();
    // The text also serves as the evidence ID. It cannot be the file name, since some of its
    // characters are not allowed in names on every platform, so the path contributes a single
    // quote of its own.
    Event *stored = event(Enums::EventType::User,
                          evidenceFile(QStringLiteral("evidences/E-1/it's.pdf"),
                                       Enums::EvidenceType::Screenshot, text));
    stored->description = text;
    stored->url = text;
    stored->pageTitle2 = text;
    // Changes the shared session. The next test is not affected, because init builds a new one.
    m_session->setCaseId(text);
    storeEventWithEvidence(stored);
    QCOMPARE(row(QStringLiteral("SELECT Event_Description, Source_IP, URL, Evidence_Filename "
                                "FROM ChainOfCustody")),
             QVariantList({text, "203.0.113.9", text, "/evidences/E-1/it's.pdf"}));
    QCOMPARE(row(QStringLiteral("SELECT Evidence_ID, Case_ID, Description, URL, Page_Title2, "
                                "FileName FROM Evidence")),
             QVariantList({text, text, text, text, text, "it's.pdf"}));
}

void TestEvidenceTables::eventTimeStamps()
{
    createTables();
    // With no rows there is no last event, and the result is an invalid time.
    QVERIFY(!m_custody.GetLastEventTimeStamp(m_holder->db).isValid());
    Event *first = event(Enums::EventType::User, nullptr);
    Event *second = event(Enums::EventType::System, nullptr);
    // Lies 1234 ms after the first, at 1667057490926, so the two events cannot be mistaken for
    // each other.
    second->time = EventTime.addMSecs(1234);
    m_custody.Add(first, m_holder.get(), QString());
    m_custody.Add(second, m_holder.get(), QString());
    const QDateTime firstTime = m_custody.GetEventTimeStamp(QStringLiteral("1"), m_holder->db);
    QCOMPARE(firstTime, EventTime);
    // QDateTime equality compares the moment and not the time specification, so UTC is checked
    // separately.
    QCOMPARE(firstTime.timeSpec(), Qt::UTC);
    QCOMPARE(m_custody.GetEventTimeStamp(QStringLiteral("2"), m_holder->db), second->time);
    QVERIFY(!m_custody.GetEventTimeStamp(QStringLiteral("3"), m_holder->db).isValid());
    // The ID is taken as a value. If it were joined into the statement, the condition would hold
    // for both rows and a time would come back.
    QVERIFY(!m_custody.GetEventTimeStamp(QStringLiteral("1 OR 1=1"), m_holder->db).isValid());
    const QDateTime last = m_custody.GetLastEventTimeStamp(m_holder->db);
    QCOMPARE(last, second->time);
    QCOMPARE(last.timeSpec(), Qt::UTC);
}

// No tables are made here, so both queries fail. The result is the same invalid time as for an
// unknown ID, and the log entry is what tells the two apart.
void TestEvidenceTables::timeStampReadFailureIsLogged()
{
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                            "^TableChainOfCustody::GetEventTimeStamp .+")));
    QVERIFY(!m_custody.GetEventTimeStamp(QStringLiteral("1"), m_holder->db).isValid());
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                            "^TableChainOfCustody::GetLastEventTimeStamp .+")));
    QVERIFY(!m_custody.GetLastEventTimeStamp(m_holder->db).isValid());
}

void TestEvidenceTables::evidenceExist()
{
    createTables();
    EvidenceFile *file = evidenceFile(QStringLiteral("evidences/E-3/page.pdf"),
                                      Enums::EvidenceType::Pageshot, QStringLiteral("E-3"));
    storeEventWithEvidence(event(Enums::EventType::User, file));
    // Replaces the digests by texts no file could have, so the values found below can only come
    // from the row and not from hashing the file again.
    QVERIFY(exec(QStringLiteral("UPDATE Evidence SET MD5 = 'stored-md5', SHA3_256 = 'stored-3', "
                                "SHA2_256 = 'stored-2'")));

    // The result has no parent, so the caller has to delete it.
    std::unique_ptr<EvidenceFile> found(m_evidence.EvidenceExist(file, m_holder->db));
    QVERIFY(found);
    QCOMPARE(found->parent(), nullptr);
    QCOMPARE(found->Path(), file->Path());
    // The row holds Pageshot, but the type is not carried over to the object found.
    QCOMPARE(found->evidenceType, Enums::EvidenceType::Unknown);
    QCOMPARE(found->fileInfo()->hashInfo()->md5(), QStringLiteral("stored-md5"));
    QCOMPARE(found->fileInfo()->hashInfo()->sha3_256(), QStringLiteral("stored-3"));
    QCOMPARE(found->fileInfo()->hashInfo()->sha2_256(), QStringLiteral("stored-2"));
    QCOMPARE(found->eventId, QStringLiteral("1"));
    QCOMPARE(found->evidenceId, QStringLiteral("E-3"));

    // Exists on disk but was never stored, so there is no row to find. A null file gives the same
    // answer.
    EvidenceFile *other = evidenceFile(QStringLiteral("evidences/E-3/other.pdf"),
                                       Enums::EvidenceType::Pageshot);
    QCOMPARE(m_evidence.EvidenceExist(other, m_holder->db), nullptr);
    QCOMPARE(m_evidence.EvidenceExist(nullptr, m_holder->db), nullptr);
}

void TestEvidenceTables::getGroupsByType()
{
    createTables();
    const QStringList types = {"Archive", "archive", "Screenshot", "Mail", "mail",
                               "FileDownload", "FileDownloadAsPartOfEvidence", "Video",
                               "PageSource", "Pageshot", "Regionshot", "Summary"};
    // The position in the list becomes the evidence ID and the row ID is one higher, so "Archive"
    // is E-0 in row 1 and "Summary" is E-11 in row 12.
    for (int i = 0; i < types.size(); ++i)
        insertEvidenceRow(QStringLiteral("E-%1").arg(i), types.at(i));
    // Row 3 is E-2, the Screenshot. As E-1 is not loaded, it is the second entry of the full list,
    // which the domain check at the end relies on.
    QVERIFY(exec(QStringLiteral("UPDATE Evidence SET URL = 'about:blank' WHERE ID = 3")));
    Acquisition acquisition;
    m_evidence.Get(m_holder->db, &acquisition, m_storage);
    const auto uids = [](const QList<QObject *> &list) {
        QStringList ids;
        for (QObject *object : list)
            ids << qobject_cast<Evidence *>(object)->uid();
        return ids;
    };
    // The selection compares the stored text exactly: "archive" and "mail" are not loaded.
    QCOMPARE(uids(acquisition.allEvidences()),
             QStringList({"E-0", "E-2", "E-3", "E-5", "E-6", "E-7", "E-9", "E-10"}));
    // An archive is in the full list and in this one, but not among the evidences below.
    // PageSource (E-8) and Summary (E-11) are in none of the lists.
    QCOMPARE(uids(acquisition.evidencesArchive()), QStringList({"E-0"}));
    QCOMPARE(uids(acquisition.evidences()),
             QStringList({"E-2", "E-3", "E-5", "E-6", "E-7", "E-9", "E-10"}));
    QCOMPARE(uids(acquisition.downloads()), QStringList({"E-5", "E-6"}));
    QCOMPARE(uids(acquisition.mails()), QStringList({"E-3"}));
    // This group also takes in Video, Pageshot and Regionshot.
    QCOMPARE(uids(acquisition.screenshots()), QStringList({"E-2", "E-7", "E-9", "E-10"}));
    // Without a host the URL itself stands as the domain.
    const auto *first = qobject_cast<Evidence *>(acquisition.allEvidences().at(0));
    const auto *second = qobject_cast<Evidence *>(acquisition.allEvidences().at(1));
    QCOMPARE(first->domain(), QStringLiteral("sub.example.org"));
    QCOMPARE(second->domain(), QStringLiteral("about:blank"));
}

// A stored PNG evidence with its summary document where the loaders look for it.
EvidenceFile *TestEvidenceTables::storePngWithSummary(const QImage &picture)
{
    const QString png = path(QStringLiteral("evidences/E-9/shot.png"));
    // QImage::save does not create missing folders.
    QDir().mkpath(QFileInfo(png).absolutePath());
    if (!picture.save(png, "PNG"))
        return nullptr;
    auto *file = new EvidenceFile(png, m_dir->path(), Enums::EvidenceType::Screenshot,
                                  QStringLiteral("E-9"), this);
    // The event's type differs from the file's, so the test can tell type() from parentType().
    storeEventWithEvidence(event(Enums::EventType::User, file, Enums::EvidenceType::Pageshot));
    QDir().mkpath(m_storage->EvidenceRootDirectory());
    FileInfo summarised(QFileInfo(png), nullptr, false);
    // The first argument is the path without a suffix. The summary has to lie under the evidence
    // root and carry the evidence ID as its name, or the loader does not find it.
    const QString summary = summarised.saveSummaryJson(
        m_storage->EvidenceRootDirectory() + QStringLiteral("/E-9"), QString(), m_session.data(),
        false, QString(), QString(), QStringLiteral("image/png"), QString(), false);
    // Null stands for a failed picture as well as a failed summary, so one check in the caller
    // covers both.
    return summary.isEmpty() ? nullptr : file;
}

void TestEvidenceTables::getReadsRowIntoEvidence()
{
    createTables();
    // Unequal sides make an exchange of width and height visible in the size check at the end.
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    EvidenceFile *file = storePngWithSummary(picture);
    QVERIFY(file);
    const QString base = m_storage->EvidenceRootDirectory() + QStringLiteral("/E-9");
    Acquisition acquisition;
    // The name is not in the table; the loader takes it over from the acquisition.
    acquisition.setInvestigator(QStringLiteral("Jane Roe"));
    m_evidence.Get(m_holder->db, &acquisition, m_storage);
    QCOMPARE(acquisition.allEvidences().size(), 1);
    auto *read = qobject_cast<Evidence *>(acquisition.allEvidences().first());
    QVERIFY(read);
    QCOMPARE(read->parent(), &acquisition);
    QCOMPARE(read->investigator, QStringLiteral("Jane Roe"));
    QCOMPARE(read->rowId, 1);
    QCOMPARE(read->uid(), QStringLiteral("E-9"));
    QCOMPARE(read->timeStamp(), EventTime);
    QCOMPARE(read->timeStamp().timeSpec(), Qt::UTC);
    const QStringList texts = {read->url(), read->url2(), read->ua(), read->ua2(),
                               read->pageTitle(), read->pageTitle2(), read->fileName(),
                               read->filePath(), read->type(), read->parentType(),
                               read->domain(), read->description()};
    // The last text is empty although the row holds "Screenshot taken": the loader does not hand
    // on the stored description.
    QCOMPARE(texts, QStringList({"https://example.org/page", "https://example.org/right",
                                 "UA left", "UA right", "Left title", "Right title", "shot.png",
                                 "/evidences/E-9/shot.png", "Screenshot", "Pageshot",
                                 "example.org", ""}));
    QCOMPARE(read->sha2_256(), file->fileInfo()->hashInfo()->sha2_256());
    QVERIFY(read->archive() && read->summary());
    // Both objects are children of the evidence, and the evidence is a child of the acquisition,
    // so they are freed together with it.
    QCOMPARE(read->archive()->parent(), read);
    QCOMPARE(read->summary()->parent(), read);
    // For a single picture, archive() describes the picture file itself, as its digest shows.
    QCOMPARE(read->archive()->hashInfo()->sha2_256(), file->fileInfo()->hashInfo()->sha2_256());
    QCOMPARE(read->summary()->filePath(), QFileInfo(base + FileInfo::SummarySuffix).filePath());
    QVERIFY(!read->summary()->hashInfo()->sha2_256().isEmpty());

    // The evidence reads its preview from the database file it came from.
    QCOMPARE(read->image().size(), picture.size());
}

void TestEvidenceTables::getFailureEmptiesLists()
{
    Acquisition acquisition;
    QObject sentinel;
    // The lists start with an entry, so that emptying them can be told from leaving them alone. No
    // table exists, and the load must not leave old results standing beside a failed query.
    acquisition.setAllEvidences({&sentinel});
    acquisition.setEvidences({&sentinel});
    acquisition.setDownloads({&sentinel});
    acquisition.setScreenshots({&sentinel});
    acquisition.setMails({&sentinel});
    acquisition.setEvidencesArchives({&sentinel});
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^ TableEvidence::Get no such table: "
                                                           "Evidence.* SELECT \\* FROM")));
    m_evidence.Get(m_holder->db, &acquisition, m_storage);
    QVERIFY(acquisition.allEvidences().isEmpty());
    QVERIFY(acquisition.evidences().isEmpty());
    QVERIFY(acquisition.downloads().isEmpty());
    QVERIFY(acquisition.screenshots().isEmpty());
    QVERIFY(acquisition.mails().isEmpty());
    QVERIFY(acquisition.evidencesArchive().isEmpty());
}

void TestEvidenceTables::manager4ViewOneEntryPerEvidence()
{
    createTables();
    // E-1 and E-6 have two rows each and must appear once: E-1 as its Pageshot and not its
    // PageSource, E-6 as its Screenshot and not its Regionshot. E-2 has nothing but a download and
    // appears in none of the lists.
    const QList<QPair<QString, QString>> rows = {
        {"E-1", "PageSource"}, {"E-1", "Pageshot"}, {"E-2", "FileDownload"}, {"E-3", "Mail"},
        {"E-4", "Archive"}, {"E-5", "Video"}, {"E-6", "Screenshot"}, {"E-6", "Regionshot"},
        {"E-7", "Archive"}};
    for (const auto &entry : rows)
        insertEvidenceRow(entry.first, entry.second);
    Acquisition acquisition;
    QObject sentinel;
    // This loader does not fill the downloads. The entry is still there afterwards, which shows
    // that it does not clear them either.
    acquisition.setDownloads({&sentinel});
    QVERIFY(m_evidence.GetEvidences4Manager(m_holder->db, &acquisition, m_storage));
    const auto typed = [](const QList<QObject *> &list) {
        QStringList entries;
        for (QObject *object : list) {
            const auto *evidence = qobject_cast<Evidence *>(object);
            entries << evidence->uid() + QLatin1Char(':') + evidence->type();
        }
        return entries;
    };
    QCOMPARE(typed(acquisition.evidences()),
             QStringList({"E-1:Pageshot", "E-5:Video", "E-6:Screenshot"}));
    QCOMPARE(typed(acquisition.mails()), QStringList({"E-3:Mail"}));
    QCOMPARE(typed(acquisition.evidencesArchive()), QStringList({"E-4:Archive", "E-7:Archive"}));
    QCOMPARE(acquisition.downloads(), QList<QObject *>({&sentinel}));
    QVERIFY(acquisition.allEvidences().isEmpty());
}

void TestEvidenceTables::packageNamedWithoutItsSummary_data()
{
    QTest::addColumn<bool>("file");
    QTest::addColumn<bool>("summary");
    // A summary without a file has no row, because the summary is generated from the package file.
    QTest::newRow("file and summary") << true << true;
    QTest::newRow("file without summary") << true << false;
    QTest::newRow("neither") << false << false;
}

// The package list names each package and its digest also when the package's
// summary was never written, from the package file itself.
void TestEvidenceTables::packageNamedWithoutItsSummary()
{
    QFETCH(bool, file);
    QFETCH(bool, summary);
    createTables();
    insertEvidenceRow(QStringLiteral("E-4"), QStringLiteral("Archive"));
    const QString base = m_storage->EvidenceRootDirectory() + QStringLiteral("/E-4");
    const QByteArray bytes("package bytes");
    if (file)
        QVERIFY(putFile(base + ".zip", bytes));
    if (summary) {
        // Reads the package from disk, so the file has to be written before this point.
        FileInfo described(QFileInfo(base + ".zip"), nullptr, false);
        QVERIFY(!described.saveSummaryJson(base, QString(), m_session.data(), false, QString(),
                                           QString(), QStringLiteral("application/zip"),
                                           QString(), false)
                     .isEmpty());
    }
    // An announced message that never arrives fails the test, so it is announced just for the rows
    // in which the summary is absent. It is expected even if the package file itself is there.
    if (!summary)
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^FileInfo::FileInfo COnstructor "
                                                               "file not found "));
    Acquisition acquisition;
    QVERIFY(m_evidence.GetEvidences4Manager(m_holder->db, &acquisition, m_storage));
    QCOMPARE(acquisition.evidencesArchive().size(), 1);
    const FileInfo *package =
        qobject_cast<Evidence *>(acquisition.evidencesArchive().first())->archive();
    // The object exists even when neither file does. Its name and digest are then empty, so
    // callers need not test for null in that case.
    QVERIFY(package);
    QCOMPARE(package->fileName(), file ? QStringLiteral("E-4.zip") : QString());
    QCOMPARE(package->hashInfo()->sha2_256(),
             file ? QString::fromLatin1(
                        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())
                  : QString());
}

void TestEvidenceTables::managerFailureLeavesAcquisition()
{
    Acquisition acquisition;
    QObject sentinel;
    // Unlike Get, this loader has to keep the old lists when it fails, and report the failure
    // through its return value.
    acquisition.setEvidences({&sentinel});
    acquisition.setMails({&sentinel});
    acquisition.setEvidencesArchives({&sentinel});
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^ TableEvidence::GetEvidences4Manager"
                                                           " .*SELECT DISTINCT")));
    QVERIFY(!m_evidence.GetEvidences4Manager(m_holder->db, &acquisition, m_storage));

    // Only the id column: the distinct ids are read, the per-id query cannot run.
    QVERIFY(exec(QStringLiteral("CREATE TABLE Evidence (Evidence_ID text)")));
    QVERIFY(exec(QStringLiteral("INSERT INTO Evidence VALUES ('E-1')")));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^ TableEvidence::GetEvidences4Manager"
                                                           " equery .*Type")));
    QVERIFY(!m_evidence.GetEvidences4Manager(m_holder->db, &acquisition, m_storage));
    const QList<QObject *> unchanged = {&sentinel};
    QCOMPARE(acquisition.evidences(), unchanged);
    QCOMPARE(acquisition.mails(), unchanged);
    QCOMPARE(acquisition.evidencesArchive(), unchanged);
    // Evidence objects are made as children of the acquisition, so any built before the failure
    // would be found here.
    QVERIFY(acquisition.findChildren<Evidence *>().isEmpty());
}

// Needs no display: QImage works without a GUI application.
QTEST_GUILESS_MAIN(TestEvidenceTables)
#include "tst_evidencetables.moc"
