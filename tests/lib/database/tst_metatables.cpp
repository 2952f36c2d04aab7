/*
 * Runs the acquisition and evidence metadata tables against a real SQLite file and checks stored
 * rows, return values and logged messages. Before a test, init opens a new file under a new
 * connection name, wraps the connection in the holder and creates both tables; cleanup then
 * releases them in reverse. Tests seed rows through AddVideoDuration, because AddMetaToDb updates
 * rows without inserting them, and read results back with plain SQL through value and count.
 * Failures are provoked with SQLite triggers, dropped tables, a closed connection or a null
 * holder. Expected log lines are registered before the call that emits them, so the order of those
 * statements matters.
 */
#include "database/norvaqsqldatabase.h"
#include "database/tableacquisitionmeta.h"
#include "database/tableevidencemeta.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// Name and declared type of each column, in the order of the stored format.
using Column = QPair<QString, QString>;

const QList<Column> ExpectedAcquisitionMeta = {
    {"ID", "INTEGER PRIMARY KEY"},
    {"AcquisitionID", "text"},
    {"AppVersion", "text"},
    {"AppName", "text"},
    {"Operator", "text"},
    {"CreationTime", "INTEGER"},
    {"ClosureTime", "INTEGER"},
    {"VideoDuration", "INTEGER"},
    {"VideoLog", "text"},
    {"PublicIP", "text"},
    {"Country", "text"},
    {"ProxyIP", "text"},
    {"DNSServer1", "text"},
    {"DNSServer2", "text"},
    {"PCAPFilename", "text"},
    {"PCAPFilesize", "text"},
    {"PCAPSha2_256", "text"},
    {"TsharkVersion", "text"},
    {"TsharkExeSha2_256", "text"},
    {"SSLKeysFile", "text"},
    {"SSLKeysFileFolder", "text"},
    {"SSLKeysFileSha2_256", "text"},
    {"Name", "text"},
    {"Comment", "text"},
    {"UserAgent", "text"},
    {"Type", "INTEGER"},
    {"MailType", "text"},
    {"MailServer", "text"},
    {"MailUser", "text"},
    {"MailPassword", "text"},
    {"MailPort", "INTEGER"},
    {"DnsOverHttps", "INTEGER"},
    {"DnsOverHttpsServers", "text"},
    {"Device", "text"},
    {"doSysInfo", "INTEGER"},
    {"doCertificates", "INTEGER"},
    {"sendReportViaMail", "INTEGER"},
    {"doVideoRecording", "INTEGER"},
    {"doNetworkTraffic", "INTEGER"},
    {"doWhois", "INTEGER"},
    {"doOnlineReports", "INTEGER"},
    {"doAutomaticTests", "INTEGER"},
    {"doExtractObjects", "INTEGER"},
    {"doAutomaticScreenshots", "INTEGER"},
    {"doRR", "INTEGER"},
    {"ContentLanguage", "text"},
    {"Corrupted", "INTEGER"},
    {"doDeepCookiesCollection", "INTEGER NOT NULL DEFAULT 0"},
    {"doApplicationNetworkHar", "INTEGER NOT NULL DEFAULT 0"},
    {"ApplicationNetworkHarFilename", "text"},
    {"ApplicationNetworkHarFilesize", "text"},
    {"ApplicationNetworkHarSha2_256", "text"},
    {"doRealtimeEvidenceTimestamp", "INTEGER NOT NULL DEFAULT 1"},
    {"cookieConsentAction", "INTEGER NOT NULL DEFAULT 0"},
    {"doChromiumNetLog", "INTEGER NOT NULL DEFAULT 0"},
    {"ChromiumNetLogFilename", "text"},
    {"ChromiumNetLogFilesize", "text"},
    {"ChromiumNetLogSha2_256", "text"},
    {"ChromiumNetLogIncomplete", "INTEGER NOT NULL DEFAULT 0"},
    {"secureDownload", "INTEGER"},
    {"ScreenCaptureMode", "text"},
    {"ScreenCaptureProcessName", "text"},
    {"ScreenCaptureWindowTitle", "text"},
    {"ScreenCaptureMonitorName", "text"},
    {"ScreenCaptureMonitorResolution", "text"},
    {"ProxyRoute", "text"}};

// Default key of value() and the ID used by fullMeta(). It contains no quote, so
// videoDurationRowsAndReadBack can paste it into a WHERE clause.
const QString AcquisitionId = QStringLiteral("A-20240101-101010000UTC");

} // namespace

// AcquisitionMeta and EvidenceMeta on a real SQLite file through a guarded holder.
class TestMetaTables : public QObject
{
    Q_OBJECT

private:
    // One directory serves the whole run; init deletes the database file inside it so that rows do
    // not carry over between tests.
    QTemporaryDir m_dir;
    // Kept as a member because cleanup needs the same name to unregister the connection that init
    // registered.
    QString m_name;
    // Owns the copy of the connection that outlives init. It has to be destroyed before the
    // connection name is removed.
    std::unique_ptr<NorvaQSqlDatabase> m_holder;
    TableAcquisitionMeta m_meta;
    TableEvidenceMeta m_evidenceMeta;

    // Checks PRAGMA table_info (name, type, NOT NULL, default, key) column by column
    // and the declared text in the stored CREATE statement, since table_info
    // upper-cases the types.
    void compareColumns(const QString &table, const QList<Column> &expected)
    {
        // A failing QVERIFY or QCOMPARE returns only from this helper, not from the test slot that
        // called it. The callers use it as their last statement, so nothing runs on after a
        // mismatch.
        QSqlQuery info(m_holder->db);
        // A table name cannot be bound as a parameter, so it is inserted between backticks.
        QVERIFY(info.exec(QStringLiteral("PRAGMA table_info(`%1`)").arg(table)));
        QSqlQuery sql(m_holder->db);
        QVERIFY(sql.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?")));
        sql.addBindValue(table);
        QVERIFY(sql.exec() && sql.next());
        const QString created = sql.value(0).toString();
        for (const Column &column : expected) {
            // Advancing once per expected column makes a table with too few columns fail here,
            // with the name of the first missing one in the output.
            QVERIFY2(info.next(), qPrintable(column.first));
            const QString declared = column.second;
            QCOMPARE(info.value(1).toString(), column.first);
            // The first word is the type: `INTEGER NOT NULL DEFAULT 0` gives `INTEGER`, and `text`
            // becomes `TEXT` to match the upper-cased value from table_info.
            QCOMPARE(info.value(2).toString(), declared.section(QLatin1Char(' '), 0, 0).toUpper());
            QCOMPARE(info.value(3).toBool(), declared.contains(QStringLiteral("NOT NULL")));
            // Splitting at `DEFAULT ` leaves the default itself, so `INTEGER NOT NULL DEFAULT 1`
            // gives `1`. Without a default the section is empty, which equals the string form of
            // the NULL that table_info reports.
            QCOMPARE(info.value(4).toString(), declared.section(QStringLiteral("DEFAULT "), 1));
            // SQLite reports 0 for a column outside the primary key and its position, counted from
            // 1, for one inside it, hence the comparison with zero.
            QCOMPARE(info.value(5).toInt() > 0, declared.contains(QStringLiteral("PRIMARY KEY")));
            // The declaration must be followed directly by a comma or closing bracket. Otherwise
            // an expected `Corrupted` INTEGER would also be found in a column declared as
            // `Corrupted` INTEGER NOT NULL, because the shorter text is a prefix of the longer.
            const QString text = QStringLiteral("`%1` %2").arg(column.first, declared);
            QVERIFY2(created.contains(text + QLatin1Char(','))
                         || created.contains(text + QLatin1Char(')')),
                     qPrintable(text));
        }
        QVERIFY2(!info.next(), "more columns than the format has");
    }

    // Reads one column of the first row with the given ID; further rows with the same ID are not
    // looked at. A failed query or absent row yields a non-null marker text, so that an isNull()
    // check cannot pass just because the row is missing.
    QVariant value(const QString &column, const QString &id = AcquisitionId)
    {
        QSqlQuery query(m_holder->db);
        // Only values can be bound, so the column name is spliced in while the ID goes through a
        // placeholder.
        query.prepare(QStringLiteral("SELECT `%1` FROM AcquisitionMeta WHERE AcquisitionID = ?")
                          .arg(column));
        query.addBindValue(id);
        if (!query.exec() || !query.next())
            return QVariant(QStringLiteral("<no row>"));
        return query.value(0);
    }

    // The default condition `1` is true for every row, which counts the whole table. A query that
    // fails gives -1, a number no expected count can equal. The condition is pasted into the SQL
    // as it stands, so callers quote their own literals.
    int count(const QString &where = QStringLiteral("1"))
    {
        QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM AcquisitionMeta WHERE ") + where,
                        m_holder->db);
        return query.next() ? query.value(0).toInt() : -1;
    }

    // A failure is recorded with SQLite's error text but ends only this helper; the calling test
    // continues with its next statement.
    void exec(const QString &statement)
    {
        QSqlQuery query(m_holder->db);
        QVERIFY2(query.exec(statement), qPrintable(query.lastError().text()));
    }

    // Holds a selection of columns, not all of them. Keys such as Country, VideoDuration and
    // ProxyRoute are left out so that tests can check what happens to columns without a value.
    // `yes` for the integer column doRR and the leading zeros in PCAPFilesize exercise the
    // conversion by column type.
    QMap<QString, QString> fullMeta() const
    {
        QMap<QString, QString> meta;
        meta.insert(QStringLiteral("AcquisitionID"), AcquisitionId);
        meta.insert(QStringLiteral("AppVersion"), QStringLiteral("D 6.4"));
        meta.insert(QStringLiteral("Operator"), QStringLiteral("Ada Byron"));
        meta.insert(QStringLiteral("CreationTime"), QStringLiteral("1700000000000"));
        // A distinctive text, so that its presence in the table or in a log line can be detected.
        meta.insert(QStringLiteral("MailPassword"), QStringLiteral("hunter2"));
        meta.insert(QStringLiteral("Type"), QStringLiteral("3"));
        meta.insert(QStringLiteral("doRR"), QStringLiteral("yes"));
        meta.insert(QStringLiteral("doSysInfo"), QStringLiteral("1"));
        meta.insert(QStringLiteral("Corrupted"), QStringLiteral("0"));
        meta.insert(QStringLiteral("PCAPFilesize"), QStringLiteral("000123"));
        return meta;
    }

private slots:
    // Qt Test calls this before each test function, and again for each data row, so every case
    // starts with two empty tables.
    void init()
    {
        QVERIFY(m_dir.isValid());
        // Has to happen before the connection is opened, or the tables and triggers of the
        // preceding test would still be there.
        QFile::remove(m_dir.filePath(QStringLiteral("meta.sqlite")));
        // A new name per test keeps addDatabase from replacing a connection that is still
        // registered.
        m_name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("meta.sqlite")));
        QVERIFY(db.open());
        m_holder = std::make_unique<NorvaQSqlDatabase>();
        // QSqlDatabase is a handle and its copies share one connection. The local copy disappears
        // when init returns, which leaves the holder's copy to keep working with it.
        m_holder->db = db;
        QVERIFY(m_meta.Create(m_holder->db));
        QVERIFY(m_evidenceMeta.Create(m_holder->db));
    }

    void cleanup()
    {
        // The order matters: removeDatabase expects that no QSqlDatabase copy for the name is
        // still alive, and warns and leaves queries unusable if one is. Resetting the holder drops
        // the last copy kept by the test.
        m_holder.reset();
        QSqlDatabase::removeDatabase(m_name);
    }

    void acquisitionMetaSchemaMatchesFormat()
    {
        compareColumns(QStringLiteral("AcquisitionMeta"), ExpectedAcquisitionMeta);
    }

    void evidenceMetaSchemaMatchesFormat()
    {
        compareColumns(QStringLiteral("EvidenceMeta"),
                       {{"Evidence_ID", "text PRIMARY KEY"}, {"Comment", "text"}});
    }

    void createAgainChangesNothing()
    {
        // Rows are written before the second Create, so a version that dropped and rebuilt the
        // tables would be caught by their loss.
        m_evidenceMeta.Add(QStringLiteral("E-1"), QStringLiteral("kept"), m_holder.get());
        m_meta.AddVideoDuration(AcquisitionId, 5, m_holder.get());
        QVERIFY(m_meta.Create(m_holder->db));
        QVERIFY(m_evidenceMeta.Create(m_holder->db));
        QCOMPARE(count(), 1);
        QSqlQuery query(QStringLiteral("SELECT Comment FROM EvidenceMeta"), m_holder->db);
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("kept"));
    }

    void createFailureIsLogged()
    {
        // Closing the connection leaves the holder and its handle in place, so both Create calls
        // receive a database that exists but is not open.
        m_holder->db.close();
        // Each ignoreMessage call stands for one expected message, and the test fails if it does
        // not arrive. The repeated line therefore demands the Qt warning twice over the two Create
        // calls.
        QTest::ignoreMessage(QtWarningMsg, "QSqlQuery::exec: database not open");
        QTest::ignoreMessage(QtWarningMsg, "QSqlQuery::exec: database not open");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Meta::Create "));
        QVERIFY(!m_meta.Create(m_holder->db));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TableEvidenceMeta::Create "));
        QVERIFY(!m_evidenceMeta.Create(m_holder->db));
    }

    void addMetaWritesMainColumns()
    {
        // Creates the row that AddMetaToDb will update, and gives VideoDuration a value whose
        // survival is checked further down.
        m_meta.AddVideoDuration(AcquisitionId, 42, m_holder.get());
        QTest::ignoreMessage(QtInfoMsg, "Meta::Add success 1");
        // The return value is the number of rows updated, and the same number ends the logged
        // message.
        QCOMPARE(m_meta.AddMetaToDb(fullMeta(), m_holder.get()), 1);

        QCOMPARE(value(QStringLiteral("AppVersion")).toString(), QStringLiteral("D 6.4"));
        QCOMPARE(value(QStringLiteral("Operator")).toString(), QStringLiteral("Ada Byron"));
        // The value exceeds 32 bits, so it is compared as a 64-bit integer.
        QCOMPARE(value(QStringLiteral("CreationTime")).toLongLong(), 1700000000000LL);
        QCOMPARE(value(QStringLiteral("Type")).toInt(), 3);
        QCOMPARE(value(QStringLiteral("doSysInfo")).toInt(), 1);
        // Not a decimal number: stored as 0.
        QCOMPARE(value(QStringLiteral("doRR")).toInt(), 0);
        // The type check is needed because the text `yes` would also convert to 0 with toInt(). It
        // proves that an integer was stored.
        QCOMPARE(value(QStringLiteral("doRR")).metaType().id(), QMetaType::LongLong);
        // Text columns keep the text as given.
        QCOMPARE(value(QStringLiteral("PCAPFilesize")).toString(), QStringLiteral("000123"));
        // Never stored, whatever the map holds.
        QVERIFY(value(QStringLiteral("MailPassword")).isNull());
        // Absent keys are stored as NULL; the video duration is not rewritten.
        QVERIFY(value(QStringLiteral("Country")).isNull());
        // The map has no VideoDuration key, so a NULL here would mean that the update had
        // overwritten the seeded 42.
        QCOMPARE(value(QStringLiteral("VideoDuration")).toInt(), 42);
        // Optional columns without key keep their defaults.
        QCOMPARE(value(QStringLiteral("doRealtimeEvidenceTimestamp")).toInt(), 1);
        QVERIFY(value(QStringLiteral("ProxyRoute")).isNull());
        QCOMPARE(count(), 1);
    }

    void addMetaWritesOptionalColumns()
    {
        m_meta.AddVideoDuration(AcquisitionId, 1, m_holder.get());
        QMap<QString, QString> meta = fullMeta();
        meta.insert(QStringLiteral("ProxyRoute"), QStringLiteral("tor"));
        // The chosen values differ from the column defaults (0 against 1 here, 1 and 2 against 0
        // below), so a key that was silently skipped would show up.
        meta.insert(QStringLiteral("doRealtimeEvidenceTimestamp"), QStringLiteral("0"));
        meta.insert(QStringLiteral("ChromiumNetLogIncomplete"), QStringLiteral("1"));
        meta.insert(QStringLiteral("cookieConsentAction"), QStringLiteral("2"));
        meta.insert(QStringLiteral("ScreenCaptureMode"), QStringLiteral("window"));
        QTest::ignoreMessage(QtInfoMsg, "Meta::Add success 1");
        QCOMPARE(m_meta.AddMetaToDb(meta, m_holder.get()), 1);

        QCOMPARE(value(QStringLiteral("ProxyRoute")).toString(), QStringLiteral("tor"));
        QCOMPARE(value(QStringLiteral("doRealtimeEvidenceTimestamp")).toInt(), 0);
        QCOMPARE(value(QStringLiteral("ChromiumNetLogIncomplete")).toInt(), 1);
        QCOMPARE(value(QStringLiteral("cookieConsentAction")).toInt(), 2);
        QCOMPARE(value(QStringLiteral("ScreenCaptureMode")).toString(), QStringLiteral("window"));
        QVERIFY(value(QStringLiteral("secureDownload")).isNull());
    }

    void addMetaSkipsOptionalColumnsMissingFromOlderFile()
    {
        // Imitates a file whose table lacks one optional column while the map still supplies a
        // value for it.
        exec(QStringLiteral("ALTER TABLE AcquisitionMeta DROP COLUMN ProxyRoute"));
        m_meta.AddVideoDuration(AcquisitionId, 1, m_holder.get());
        QMap<QString, QString> meta = fullMeta();
        meta.insert(QStringLiteral("ProxyRoute"), QStringLiteral("tor"));
        // A second optional key whose column does exist shows that skipping the missing one does
        // not stop the others from being written.
        meta.insert(QStringLiteral("ScreenCaptureMonitorName"), QStringLiteral("HDMI-1"));
        QTest::ignoreMessage(QtInfoMsg, "Meta::Add success 1");
        QCOMPARE(m_meta.AddMetaToDb(meta, m_holder.get()), 1);
        QCOMPARE(value(QStringLiteral("ScreenCaptureMonitorName")).toString(),
                 QStringLiteral("HDMI-1"));
    }

    void addMetaUpdatesEveryRowAndCreatesNone()
    {
        QTest::ignoreMessage(QtInfoMsg, "Meta::Add success 0");
        // Matching no row is logged as a success with 0, not as an error, and the count confirms
        // that no row was inserted instead.
        QCOMPARE(m_meta.AddMetaToDb(fullMeta(), m_holder.get()), 0);
        QCOMPARE(count(), 0);

        // AcquisitionID is not unique in the table, so two rows can share it. The update must
        // reach both and leave the third, with ID `other`, alone: 2 of 3 rows carry the new
        // AppVersion.
        m_meta.AddVideoDuration(AcquisitionId, 1, m_holder.get());
        m_meta.AddVideoDuration(AcquisitionId, 2, m_holder.get());
        m_meta.AddVideoDuration(QStringLiteral("other"), 3, m_holder.get());
        QTest::ignoreMessage(QtInfoMsg, "Meta::Add success 2");
        QCOMPARE(m_meta.AddMetaToDb(fullMeta(), m_holder.get()), 2);
        QCOMPARE(count(QStringLiteral("AppVersion = 'D 6.4'")), 2);
    }

    void addMetaWithoutIdMatchesNothing()
    {
        m_meta.AddVideoDuration(AcquisitionId, 1, m_holder.get());
        QMap<QString, QString> meta = fullMeta();
        // Without this key there is no ID to match, and the existing row must stay untouched
        // rather than be updated by accident.
        meta.remove(QStringLiteral("AcquisitionID"));
        QTest::ignoreMessage(QtInfoMsg, "Meta::Add success 0");
        QCOMPARE(m_meta.AddMetaToDb(meta, m_holder.get()), 0);
        QVERIFY(value(QStringLiteral("AppVersion")).isNull());
    }

    void failingOptionalUpdateRollsBackEverything()
    {
        m_meta.AddVideoDuration(AcquisitionId, 1, m_holder.get());
        // The trigger fires only for an UPDATE that sets ProxyRoute. The main update therefore
        // goes through and logs its success first, and the failure comes afterwards, which is what
        // makes the rollback observable.
        exec(QStringLiteral("CREATE TRIGGER refuse_route BEFORE UPDATE OF ProxyRoute ON "
                            "AcquisitionMeta BEGIN SELECT RAISE(ABORT, 'route refused'); END"));
        QMap<QString, QString> meta = fullMeta();
        meta.insert(QStringLiteral("ProxyRoute"), QStringLiteral("tor"));
        meta.insert(QStringLiteral("secureDownload"), QStringLiteral("1"));

        QTest::ignoreMessage(QtInfoMsg, "Meta::Add success 1");
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^Meta::Add optional acquisition metadata "
                                                "ProxyRoute .*route refused"));
        // Once from the transaction, once from the table operation.
        const QRegularExpression failed("^TableAcquisitionMeta::AddMetaToDb .*route refused");
        QTest::ignoreMessage(QtCriticalMsg, failed);
        QTest::ignoreMessage(QtCriticalMsg, failed);
        // The main update had already matched one row, yet the result is 0 because the transaction
        // as a whole failed.
        QCOMPARE(m_meta.AddMetaToDb(meta, m_holder.get()), 0);

        // AppVersion belongs to the main update that had succeeded, so a NULL here proves that it
        // was undone as well. secureDownload, an optional column the trigger does not refuse, must
        // also be NULL.
        QVERIFY(value(QStringLiteral("AppVersion")).isNull());
        QVERIFY(value(QStringLiteral("secureDownload")).isNull());
        QVERIFY(value(QStringLiteral("ProxyRoute")).isNull());
    }

    void failedMainUpdateHidesPassword()
    {
        m_meta.AddVideoDuration(AcquisitionId, 1, m_holder.get());
        // Without a column list the trigger refuses every UPDATE on the table, so the main update
        // itself fails.
        exec(QStringLiteral("CREATE TRIGGER refuse_all BEFORE UPDATE ON AcquisitionMeta "
                            "BEGIN SELECT RAISE(ABORT, 'frozen'); END"));
        QStringList logged;
        // A message handler is a plain function pointer, so the lambda cannot capture logged. The
        // static pointer gives it a way to reach the local list.
        static QStringList *sink = nullptr;
        sink = &logged;
        // The handler collects every message instead of matching expected ones, because the check
        // below has to inspect the full text of each line.
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { *sink << text; });
        QCOMPARE(m_meta.AddMetaToDb(fullMeta(), m_holder.get()), 0);
        qInstallMessageHandler(previous);

        QVERIFY(!logged.isEmpty());
        // The first line must come from the failed main update and carry the trigger's own error
        // text right after the prefix.
        QVERIFY2(logged.first().startsWith(QStringLiteral("Meta::Add frozen")),
                 qPrintable(logged.first()));
        for (const QString &line : logged)
            QVERIFY2(!line.contains(QStringLiteral("hunter2")), qPrintable(line));
    }

    void nullHolderIsRefused()
    {
        // Each method has to report a null holder under its own name and return without writing;
        // the two that return nothing can only be judged by their message and by the row count.
        QTest::ignoreMessage(QtCriticalMsg, "TableAcquisitionMeta::AddMetaToDb database is null");
        QCOMPARE(m_meta.AddMetaToDb(fullMeta(), nullptr), 0);
        QTest::ignoreMessage(QtCriticalMsg,
                             "TableAcquisitionMeta::AddVideoDuration database is null");
        m_meta.AddVideoDuration(AcquisitionId, 1, nullptr);
        QTest::ignoreMessage(QtCriticalMsg, "TableEvidenceMeta::Add database is null");
        m_evidenceMeta.Add(QStringLiteral("E-1"), QStringLiteral("c"), nullptr);
        QCOMPARE(count(), 0);
    }

    void videoDurationRowsAndReadBack()
    {
        // Zero stands for an absent row, here on an empty table and below for an unknown ID.
        QCOMPARE(m_meta.GetVideoDuration(AcquisitionId, m_holder->db), 0);
        // The value fits an unsigned 32-bit integer but not a signed one; narrowed to signed it
        // would come back as -294967296.
        m_meta.AddVideoDuration(AcquisitionId, 4000000000U, m_holder.get());
        QCOMPARE(count(), 1);
        QCOMPARE(value(QStringLiteral("VideoDuration")).toLongLong(), 4000000000LL);

        // Pasted into a WHERE clause, this ID would turn the condition into one that is true for
        // all rows and could return the first duration, 4000000000. Reading back 7 shows that it
        // is treated as plain data.
        m_meta.AddVideoDuration(QStringLiteral("x' OR '1'='1"), 7, m_holder.get());
        QCOMPARE(m_meta.GetVideoDuration(QStringLiteral("x' OR '1'='1"), m_holder->db), 7);
        QCOMPARE(m_meta.GetVideoDuration(QStringLiteral("unknown"), m_holder->db), 0);
        // Every call adds a row.
        m_meta.AddVideoDuration(AcquisitionId, 9, m_holder.get());
        // The durations 4000000000 and 9 make two rows for this ID; the row with the quoted ID is
        // not counted.
        QCOMPARE(count(QStringLiteral("AcquisitionID = '%1'").arg(AcquisitionId)), 2);
    }

    void failedReadsAndWritesAreLogged()
    {
        exec(QStringLiteral("DROP TABLE AcquisitionMeta"));
        // An SQL error also returns 0, like an absent row, so the log line is what tells the two
        // apart.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Meta::GetVideoDuration "));
        QCOMPARE(m_meta.GetVideoDuration(AcquisitionId, m_holder->db), 0);

        // One failing call logs twice, as in failingOptionalUpdateRollsBackEverything. The `.+`
        // insists on some error text after the prefix.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(
                                                "^TableAcquisitionMeta::AddVideoDuration .+"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(
                                                "^TableAcquisitionMeta::AddVideoDuration .+"));
        m_meta.AddVideoDuration(AcquisitionId, 1, m_holder.get());
    }

    void addCorruptedInsertsOrUpdates()
    {
        // No row exists for the ID yet, so the call has to insert one that carries both the name
        // and the flag.
        QVERIFY(m_meta.AddCorrupted(AcquisitionId, QStringLiteral("Corrupted web"),
                                    m_holder.get()));
        QCOMPARE(count(), 1);
        QCOMPARE(value(QStringLiteral("Name")).toString(), QStringLiteral("Corrupted web"));
        QCOMPARE(value(QStringLiteral("Corrupted")).toInt(), 1);

        // Three rows share the ID, so AddCorrupted must mark them all and insert nothing: the
        // total is the 1 row from above plus these 3, which gives 4.
        m_meta.AddVideoDuration(QStringLiteral("A-2"), 1, m_holder.get());
        m_meta.AddVideoDuration(QStringLiteral("A-2"), 2, m_holder.get());
        m_meta.AddVideoDuration(QStringLiteral("A-2"), 3, m_holder.get());
        QVERIFY(m_meta.AddCorrupted(QStringLiteral("A-2"), QStringLiteral("Corrupted two"),
                                    m_holder.get()));
        QCOMPARE(count(QStringLiteral("AcquisitionID = 'A-2' AND Corrupted = 1 AND "
                                      "Name = 'Corrupted two'")),
                 3);
        QCOMPARE(count(), 4);
    }

    void addCorruptedRefusesBlankIdOrNullHolder_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("withHolder");
        // Whitespace alone must count as no ID. The null holder row uses a valid ID instead, so
        // that the holder is the only reason for its refusal.
        QTest::newRow("blank id") << "   " << true;
        QTest::newRow("empty id") << "" << true;
        QTest::newRow("null holder") << AcquisitionId << false;
    }

    void addCorruptedRefusesBlankIdOrNullHolder()
    {
        QFETCH(QString, id);
        QFETCH(bool, withHolder);
        QTest::ignoreMessage(QtCriticalMsg,
                             "TableAcquisitionMeta::AddCorrupted requires a database and "
                             "acquisition ID");
        QVERIFY(!m_meta.AddCorrupted(id, QStringLiteral("n"),
                                     withHolder ? m_holder.get() : nullptr));
        // Counting goes through the fixture's own holder, so it also works in the case that passed
        // a null one.
        QCOMPARE(count(), 0);
    }

    void addCorruptedUnwrittenIsFailure()
    {
        // RAISE(IGNORE) drops the insert without an SQL error. The statement appears to succeed
        // with no row written, so AddCorrupted can notice the loss only by checking the outcome.
        exec(QStringLiteral("CREATE TRIGGER swallow BEFORE INSERT ON AcquisitionMeta "
                            "BEGIN SELECT RAISE(IGNORE); END"));
        const QString expected = QStringLiteral("corrupted state was not written for A-9");
        // The same line is expected twice for one call, and it names the ID that could not be
        // marked.
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable(QStringLiteral("TableAcquisitionMeta::AddCorrupted ")
                                        + expected));
        QTest::ignoreMessage(QtCriticalMsg,
                             qPrintable(QStringLiteral("TableAcquisitionMeta::AddCorrupted ")
                                        + expected));
        QVERIFY(!m_meta.AddCorrupted(QStringLiteral("A-9"), QStringLiteral("n"), m_holder.get()));
    }

    void evidenceCommentIsReplaced()
    {
        m_evidenceMeta.Add(QStringLiteral("E-1"), QStringLiteral("first"), m_holder.get());
        // Evidence_ID is the primary key, so a second Add with the same ID has to replace the
        // comment instead of failing or adding a row.
        m_evidenceMeta.Add(QStringLiteral("E-1"), QStringLiteral("second"), m_holder.get());
        // The quote at the start would end a string literal early if the comment were pasted into
        // the SQL.
        m_evidenceMeta.Add(QStringLiteral("E-2"), QStringLiteral("'); DROP TABLE x; --"),
                           m_holder.get());
        m_evidenceMeta.Add(QStringLiteral("E-2"), QLatin1String(""), m_holder.get());
        // The explicit order makes E-1 the first row and E-2 the second, which the checks below
        // rely on; the last next() confirms that four calls left two rows.
        QSqlQuery query(QStringLiteral("SELECT Evidence_ID, Comment FROM EvidenceMeta "
                                       "ORDER BY Evidence_ID"),
                        m_holder->db);
        QVERIFY(query.next());
        QCOMPARE(query.value(1).toString(), QStringLiteral("second"));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("E-2"));
        QVERIFY(query.value(1).toString().isEmpty());
        QVERIFY(!query.next());
    }

    void evidenceCommentFailureIsLogged()
    {
        exec(QStringLiteral("DROP TABLE EvidenceMeta"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TableEvidenceMeta::Add .+"));
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TableEvidenceMeta::Add .+"));
        m_evidenceMeta.Add(QStringLiteral("E-1"), QStringLiteral("c"), m_holder.get());
        // Confirms that the failed Add did not quietly create the table again.
        QVERIFY(!m_holder->db.tables().contains(QStringLiteral("EvidenceMeta")));
    }
};

// Provides a main() with a QCoreApplication, so the test runs without a display. The moc output is
// included afterwards because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestMetaTables)
#include "tst_metatables.moc"
