#include "sqlite3program.h"
#include "timelinewriterfixture.h"
#include "traffic/timelines/cookieevidencewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// The run identifiers differ in their last digit alone. RunA is the default of timelineRecord, so
// a test that names no run stays within a single one; the others serve tests where several runs
// share a file or a writer.
const QString RunA = QStringLiteral("6f1c2d3e-0000-4000-8000-00000000000a");
const QString RunB = QStringLiteral("6f1c2d3e-0000-4000-8000-00000000000b");
const QString RunC = QStringLiteral("6f1c2d3e-0000-4000-8000-00000000000c");
// This is also a template argument of WriterFixture. A QString can only be passed there by
// reference to an object with static storage, so it has to stay a namespace-scope variable and
// cannot become a local or a temporary.
const QString ArtifactName = QStringLiteral("A-1-Cookies.sqlite");

// A record with the members every row needs; extra members replace or add to them.
QJsonObject timelineRecord(quint64 sequence, const QString &runId = RunA,
                           const QJsonObject &extra = {})
{
    // QJsonValue has no constructor for unsigned 64-bit numbers, hence the cast of the sequence.
    // Values above the qint64 maximum would turn negative, so callers have to stay below that.
    QJsonObject record{
        {QStringLiteral("sequence"), qint64(sequence)},
        {QStringLiteral("schemaVersion"), 2},
        {QStringLiteral("recordType"), QStringLiteral("SEMANTIC_COOKIE_EVENT")},
        {QStringLiteral("runId"), runId},
        {QStringLiteral("observedAtUtc"), QStringLiteral("2024-05-01T10:00:00.000Z")},
        {QStringLiteral("monotonicMilliseconds"), 12},
    };
    // insert overwrites a key that is already there: an extra of {"sequence":9007199254740993}
    // takes the place of the sequence passed in. Extras cannot take a member away; a test that
    // needs one absent calls remove on the returned object.
    for (auto member = extra.begin(); member != extra.end(); ++member)
        record.insert(member.key(), member.value());
    return record;
}

QJsonObject jsonObject(const QByteArray &text)
{
    // Text that is not a JSON object yields an empty object and no error. A caller whose result
    // depends on the parsed members has to check for that, as evidenceJsonKeepsTheBytesGiven does.
    return QJsonDocument::fromJson(text).object();
}

using WriterFixture = TimelineWriterFixture<CookieEvidenceWriter,
                                            &CookieEvidenceWriter::finalizeAndReport, ArtifactName>;

// One run of a writer of its own that stores one record and seals the file.
bool writeRun(const QString &path, const QString &runId, quint64 sequence)
{
    // The second argument is the callback for failure messages. It is left empty, so a failure
    // shows only in the returned bool. The writer ends with this function, so two calls in a row
    // never have the file open through two writers at once.
    CookieEvidenceWriter writer(path, {});
    const QJsonObject record = timelineRecord(sequence, runId);
    // The writer takes both the serialized bytes and the parsed object, and both must describe the
    // same record. A failed write short-circuits the expression, so finalizeAndReport is then not
    // called.
    return writer.writeRecord(QJsonDocument(record).toJson(QJsonDocument::Compact), record)
           && writer.finalizeAndReport().complete;
}

QString completenessFailure(const QString &path, int expected, int through, int stored,
                            int storedThrough)
{
    // The multi-argument arg fills all places in one pass, so a path that happens to contain "%2"
    // is not filled in again. With 3, 3, 1, 3 the text reads "expected 3 records through sequence
    // 3, stored 1 through sequence 3": three writes were tried and only the last was stored.
    return QStringLiteral("Cookie SQLite run completeness check failed for '%1': expected %2 "
                          "records through sequence %3, stored %4 through sequence %5")
        .arg(path, QString::number(expected), QString::number(through), QString::number(stored),
             QString::number(storedThrough));
}

} // namespace

// The cookie timeline artifact as the writer makes, fills and seals it, read back with the
// sqlite3 program; and the files it refuses and the failures it reports.
class TestCookieEvidenceWriter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests in the order declared. A slot whose name ends in
    // _data is not a test itself: it runs before the slot with the same name minus the suffix and
    // supplies its rows, so the two names must be changed together.
    void newFileIsInitialisedOwnerOnly();
    void existingFileIsContinued();
    void columnsFollowTheirRules_data();
    void columnsFollowTheirRules();
    void evidenceJsonKeepsTheBytesGiven();
    void unopenableLocationIsReportedOnce_data();
    void unopenableLocationIsReportedOnce();
    void failedOpenIsRetriedByEachWrite();
    void refusedFileKeepsItsContents_data();
    void refusedFileKeepsItsContents();
    void missingRequiredColumnIsRefusedAfterCommit();
    void failedInsertBreaksCompleteness_data();
    void failedInsertBreaksCompleteness();
    void mixedRunIdentifiersAreStoredAndReported();
    void writeAfterFinalizationIsRefused();
    void secondFinalizationSealsNothing();
    void heldFileFailsSealingUntilTheNextRun();
};

void TestCookieEvidenceWriter::newFileIsInitialisedOwnerOnly()
{
    // Neither folder of this path is made by the test, so the writer has to create both levels.
    WriterFixture fixture(QStringLiteral("acquisition/nested/") + ArtifactName);
    // An empty new file and a file that could not be opened both give nullopt here. The empty list
    // of reported messages on the next line is what tells the two apart.
    QCOMPARE(fixture.writer.previousSequence(), std::nullopt);
    QCOMPARE(fixture.reported, QStringList());

    struct stat status {};
    QCOMPARE(::stat(QFile::encodeName(fixture.path).constData(), &status), 0);
    // The mask drops the file type bits that st_mode also carries. What is left must be read and
    // write for the owner and nothing for group or others, whatever the umask of the process is.
    QCOMPARE(status.st_mode & 0777, 0600u);
    // Records go to the write-ahead log until the sealing.
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    QCOMPARE(fixture.query(QStringLiteral("SELECT metadata_key || '=' || metadata_value FROM "
                                          "artifact_metadata ORDER BY metadata_key")),
             QStringList({QStringLiteral("artifact_format=sablonet-cookie-timeline-sqlite"),
                          QStringLiteral("schema_version=1")}));
    // SQLite lists the indexes it makes itself for PRIMARY KEY and UNIQUE constraints with a NULL
    // sql column. The filter leaves them out, so only objects created by an explicit statement are
    // compared.
    QCOMPARE(fixture.query(QStringLiteral("SELECT type || ':' || name FROM sqlite_master WHERE "
                                          "type IN ('index', 'view') AND sql IS NOT NULL "
                                          "ORDER BY name")),
             QStringList({QStringLiteral("view:cookie_events"),
                          QStringLiteral("index:idx_timeline_records_cookie_identity"),
                          QStringLiteral("index:idx_timeline_records_run"),
                          QStringLiteral("index:idx_timeline_records_time"),
                          QStringLiteral("index:idx_timeline_records_type")}));

    // cid is the position of a column in the table definition, so the checks of the first and last
    // name below are checks of column order as well.
    const QStringList columns = fixture.query(
        QStringLiteral("SELECT name FROM pragma_table_info('timeline_records') ORDER BY cid"));
    QCOMPARE(columns.size(), 66);
    QCOMPARE(columns.first(), QStringLiteral("sequence"));
    QCOMPARE(columns.last(), QStringLiteral("evidence_json"));
    // What the review side requires of the table.
    for (const char *name : {"run_id", "sequence", "schema_version", "record_type",
                             "observed_at_utc", "profile_id", "event_type",
                             "chromium_change_cause", "cookie_name", "cookie_name_base64",
                             "cookie_value", "cookie_value_base64", "cookie_domain",
                             "cookie_path", "evidence_json"})
        QVERIFY2(columns.contains(QLatin1String(name)), name);

    // A run that wrote nothing is complete.
    const CookieEvidenceWriter::FinalizationReport report = fixture.writer.finalizeAndReport();
    QVERIFY2(report.succeeded && report.complete, qPrintable(report.lastError));
    // Leaving WAL mode folds the log into the main file and removes the sidecar files. The folder
    // listing that follows confirms it: the artifact must be the only file left, so that it can be
    // copied or hashed on its own.
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    QCOMPARE(
        QDir(fixture.folder.path() + QStringLiteral("/acquisition/nested")).entryList(QDir::Files),
        QStringList{ArtifactName});
}

void TestCookieEvidenceWriter::existingFileIsContinued()
{
    WriterFixture fixture;
    QVERIFY(writeRun(fixture.path, RunA, 5));
    // The second run deliberately uses a lower sequence than the first. Taking the maximum would
    // give 5 below, while the row added last holds 3.
    QVERIFY(writeRun(fixture.path, RunB, 3));

    // The sequence of the row written last, not the largest one.
    QCOMPARE(fixture.writer.previousSequence(), std::optional<quint64>(3));
    QVERIFY(fixture.write(timelineRecord(4, RunC)));
    QVERIFY(fixture.writer.finalizeAndReport().complete);
    QCOMPARE(fixture.reported, QStringList());

    // Ordering by rowid gives the order of insertion, which shows that the later runs appended to
    // the table and neither sorted nor replaced the earlier rows.
    QCOMPARE(fixture.query(QStringLiteral("SELECT sequence FROM timeline_records ORDER BY rowid")),
             QStringList({QStringLiteral("5"), QStringLiteral("3"), QStringLiteral("4")}));
    // Opening an existing file must not add to the metadata: the two rows written at creation are
    // still the only ones after three runs.
    QCOMPARE(fixture.rowCount(QStringLiteral("artifact_metadata")), QStringLiteral("2"));
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
}

void TestCookieEvidenceWriter::columnsFollowTheirRules_data()
{
    addColumnRuleColumns<QByteArray>();

    // Expected values are written as SQL literals, so type is compared as well as content: NULL
    // without quotes is a missing value, 1 is an integer, and text carries its own single quotes.
    const QString null = QStringLiteral("NULL");
    // Record shapes.
    QTest::newRow("no cookie: domain") << QByteArray("{}") << "cookie_domain" << null;
    QTest::newRow("no cookie: cookie json") << QByteArray("{}") << "cookie_json" << null;
    QTest::newRow("cookie not an object")
        << QByteArray(R"({"cookie":"sid=1"})") << "cookie_name" << null;
    QTest::newRow("details text: text column")
        << QByteArray(R"({"details":"why"})") << "details_text" << "'why'";
    QTest::newRow("details text: object column")
        << QByteArray(R"({"details":"why"})") << "details_json" << null;
    // details feeds two columns, text into one and an object into the other, with NULL in the
    // column that does not apply. A QJsonObject keeps its keys sorted and compact output has no
    // spaces, so {"b":1, "a":"x"} is stored as {"a":"x","b":1}.
    QTest::newRow("details object: object column")
        << QByteArray(R"({"details":{"b":1, "a":"x"}})") << "details_json"
        << R"('{"a":"x","b":1}')";
    QTest::newRow("details object: text column")
        << QByteArray(R"({"details":{"a":1}})") << "details_text" << null;
    QTest::newRow("details number: text column")
        << QByteArray(R"({"details":5})") << "details_text" << null;
    QTest::newRow("details number: object column")
        << QByteArray(R"({"details":5})") << "details_json" << null;
    // Flags.
    QTest::newRow("flag true")
        << QByteArray(R"({"cookie":{"httpOnly":true}})") << "cookie_http_only" << "1";
    QTest::newRow("flag false")
        << QByteArray(R"({"cookie":{"httpOnly":false}})") << "cookie_http_only" << "0";
    // Flag columns accept real JSON booleans only. Text, numbers and null become NULL, so that an
    // unknown flag is never mistaken for a false one, which is stored as 0.
    QTest::newRow("flag as text")
        << QByteArray(R"({"cookie":{"httpOnly":"true"}})") << "cookie_http_only" << null;
    QTest::newRow("flag as number")
        << QByteArray(R"({"cookie":{"httpOnly":1}})") << "cookie_http_only" << null;
    QTest::newRow("flag null")
        << QByteArray(R"({"cookie":{"httpOnly":null}})") << "cookie_http_only" << null;
    // Arrays and objects.
    QTest::newRow("array compact")
        << QByteArray(R"({"sourceQtSignalSequences":[1, 2, 3]})")
        << "source_qt_signal_sequences_json" << "'[1,2,3]'";
    QTest::newRow("array given as text")
        << QByteArray(R"({"chromiumChangeCauses":"INSERTED"})") << "chromium_change_causes_json"
        << null;
    QTest::newRow("unavailable fields")
        << QByteArray(R"({"cookie":{"unavailableFields":["creationUtc", "partitioned"]}})")
        << "cookie_unavailable_fields_json" << R"('["creationUtc","partitioned"]')";
    QTest::newRow("cookie json compact")
        << QByteArray(R"({"cookie":{"name":"sid", "domain":".a.test"}})") << "cookie_json"
        << R"('{"domain":".a.test","name":"sid"}')";
    QTest::newRow("previous cookie json")
        << QByteArray(R"({"previousCookie":{"name":"old"}})") << "previous_cookie_json"
        << R"('{"name":"old"}')";
    // Columns meant for an object or an array do not take the other kind. Plain value columns do:
    // derivation, further down, stores either as compact JSON.
    QTest::newRow("previous cookie not an object")
        << QByteArray(R"({"previousCookie":[1]})") << "previous_cookie_json" << null;
    // Plain values.
    QTest::newRow("value integer") << QByteArray(R"({"rawSequence":7})") << "raw_sequence" << "7";
    QTest::newRow("value real") << QByteArray(R"({"rawSequence":1.5})") << "raw_sequence"
                                << "1.5";
    // Plain value columns keep the type they are given, and a boolean becomes 1 because SQLite has
    // no boolean storage class.
    QTest::newRow("value boolean") << QByteArray(R"({"rawSequence":true})") << "raw_sequence"
                                   << "1";
    QTest::newRow("value null") << QByteArray(R"({"profileId":null})") << "profile_id" << null;
    QTest::newRow("value text") << QByteArray(R"({"profileId":"default"})") << "profile_id"
                                << "'default'";
    QTest::newRow("value array") << QByteArray(R"({"derivation":["a", "b"]})") << "derivation"
                                 << R"('["a","b"]')";
    QTest::newRow("value object") << QByteArray(R"({"derivation":{"k":"v"}})") << "derivation"
                                  << R"('{"k":"v"}')";
    // The number is 2^53 + 1, the first integer a double cannot hold. If it passed through a
    // double on its way to the column, it would come back as 9007199254740992.
    QTest::newRow("sequence beyond double precision")
        << QByteArray(R"({"sequence":9007199254740993})") << "sequence" << "9007199254740993";
    // The value is 2024-05-01 10:00:00 UTC in microseconds plus 123456. It needs 51 bits, so a
    // conversion through a 32-bit integer would show here.
    QTest::newRow("cookie microseconds")
        << QByteArray(R"({"cookie":{"lastUpdateTimeMicrosecondsSinceUnixEpoch":1714557600123456}})")
        << "cookie_last_update_microseconds" << "1714557600123456";
    // The partition key inside the cookie.
    QTest::newRow("partition site")
        << QByteArray(R"({"cookie":{"partitionKey":{"topLevelSite":"https://a.test"}}})")
        << "cookie_partition_top_level_site" << "'https://a.test'";
    QTest::newRow("partition flag")
        << QByteArray(R"({"cookie":{"partitionKey":{"hasNonce":true}}})")
        << "cookie_partition_has_nonce" << "1";
    QTest::newRow("partition not an object")
        << QByteArray(R"({"cookie":{"partitionKey":"https://a.test"}})")
        << "cookie_partition_top_level_site" << null;
    // The same member that fills the column inside partitionKey is ignored directly under cookie,
    // so a misplaced value is not recorded as a partition.
    QTest::newRow("partition member at cookie level")
        << QByteArray(R"({"cookie":{"topLevelSite":"https://a.test"}})")
        << "cookie_partition_top_level_site" << null;
}

void TestCookieEvidenceWriter::columnsFollowTheirRules()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, column);
    QFETCH(QString, stored);

    WriterFixture fixture;
    // The row's members are merged over a complete base record, so a row of "{}" tests a record
    // that has the required members and nothing else.
    checkColumnStored(fixture, timelineRecord(1, RunA, jsonObject(members)),
                      QStringLiteral("timeline_records"), column, stored);
}

void TestCookieEvidenceWriter::evidenceJsonKeepsTheBytesGiven()
{
    // Escapes and member order that a JSON writer would not reproduce.
    const QByteArray serialized = QByteArray(R"({"sequence":1,"runId":")") + RunA.toUtf8()
                                  + R"(","schemaVersion":2,"recordType":"CONTROL",)"
                                    R"("observedAtUtc":"2024-05-01T10:00:00.000Z",)"
                                    R"("monotonicMilliseconds":3,"details":"caf\u00e9 )"
                                  + QByteArray("\xe2\x98\x95 \xf0\x9f\x8d\xaa\"}");
    const QJsonObject record = jsonObject(serialized);
    // An error in the hand-written JSON above would parse to an empty object. Stopping here keeps
    // that from looking like a failure of the writer.
    QVERIFY(!record.isEmpty());

    WriterFixture fixture;
    QVERIFY(fixture.writer.writeRecord(serialized, record));
    // Comparing hex avoids any text decoding between the database and the test. SQLite's hex gives
    // upper-case digits, hence toUpper on the expected side.
    QCOMPARE(fixture.value(QStringLiteral("SELECT hex(evidence_json) FROM timeline_records")),
             QString::fromLatin1(serialized.toHex().toUpper()));
    QCOMPARE(fixture.value(QStringLiteral("SELECT details_text FROM timeline_records")),
             QString::fromUtf8("caf\xc3\xa9 \xe2\x98\x95 \xf0\x9f\x8d\xaa"));
}

void TestCookieEvidenceWriter::unopenableLocationIsReportedOnce_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty path") << "  " << "Cookie SQLite output path is empty";
    // blocker is created as an ordinary file, so no folder can be made beneath it. The %1 stands
    // for the fixture's folder, which is not known until the test runs.
    QTest::newRow("folder under a file")
        << "blocker/sub/" + ArtifactName
        << "Cannot create cookie SQLite directory '%1/blocker/sub'";
}

void TestCookieEvidenceWriter::unopenableLocationIsReportedOnce()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, message);

    WriterFixture fixture(relativePath);
    // The blocking file has to exist before the writer first tries to create its folder, which
    // happens in the calls below.
    QVERIFY(fixture.makeFile(QStringLiteral("blocker")));
    message = message.replace(QLatin1String("%1"), fixture.folder.path());

    QCOMPARE(fixture.writer.previousSequence(), std::nullopt);
    for (quint64 sequence = 1; sequence <= 3; ++sequence)
        QVERIFY(!fixture.write(timelineRecord(sequence)));
    // One call to previousSequence and three writes all fail, yet the message appears once, so a
    // lasting problem does not flood the log with one line per record.
    QCOMPARE(fixture.reported, QStringList{message});

    checkSealingFails(fixture, message);
}

void TestCookieEvidenceWriter::failedOpenIsRetriedByEachWrite()
{
    WriterFixture fixture(QStringLiteral("blocker/") + ArtifactName);
    QVERIFY(fixture.makeFile(QStringLiteral("blocker")));
    QVERIFY(!fixture.write(timelineRecord(1)));
    QVERIFY(!fixture.write(timelineRecord(2)));
    QCOMPARE(fixture.reported.size(), 1);

    // With the obstacle gone, the next write must open the file by itself, so an earlier failed
    // open may not be remembered as final.
    QVERIFY(QFile::remove(fixture.folder.filePath(QStringLiteral("blocker"))));
    QVERIFY(fixture.write(timelineRecord(3)));
    // Records 1 and 2 were refused and are not kept back for later. They still count as expected,
    // so the run ends with 3 expected and 1 stored.
    QCOMPARE(fixture.value(QStringLiteral("SELECT group_concat(sequence) FROM timeline_records")),
             QStringLiteral("3"));

    // The lost records stay a failure of the run.
    checkSealingFails(fixture, completenessFailure(fixture.path, 3, 3, 1, 3));
}

void TestCookieEvidenceWriter::refusedFileKeepsItsContents_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("message");

    const QString tlsMetadata = QStringLiteral(
        "CREATE TABLE artifact_metadata (metadata_key TEXT PRIMARY KEY NOT NULL, "
        "metadata_value TEXT NOT NULL);"
        "INSERT INTO artifact_metadata VALUES "
        "('artifact_format', 'sablonet-tls-certificate-timeline-sqlite'), "
        "('schema_version', '1');");
    // The version is one above the 1 that the writer sets. The table named kept gives the dump
    // some content that must survive the refusal.
    QTest::newRow("future user_version")
        << "CREATE TABLE kept(x); INSERT INTO kept VALUES (1); PRAGMA user_version = 2;"
        << "Cookie SQLite schema '%1' has unsupported future version 2";
    QTest::newRow("foreign artifact format")
        << tlsMetadata << "Cookie SQLite metadata mismatch in '%1' for key 'artifact_format'";
    // The metadata is the same as in the row above, but here a timeline_records table without the
    // cookie columns exists too. Initialization fails on it before a metadata mismatch is
    // reported. The expected text stops at the colon because only the start of the message is
    // compared.
    QTest::newRow("certificate timeline")
        << tlsMetadata
               + "CREATE TABLE timeline_records (sequence INTEGER NOT NULL, schema_version "
                 "INTEGER NOT NULL, record_type TEXT NOT NULL, run_id TEXT NOT NULL, "
                 "observed_at_utc TEXT NOT NULL, monotonic_milliseconds INTEGER NOT NULL, "
                 "profile_id TEXT, event_type TEXT, certificate_sha256 TEXT, evidence_json TEXT "
                 "NOT NULL, UNIQUE(run_id, sequence));"
                 "INSERT INTO timeline_records VALUES (1, 1, 'TLS_CERTIFICATE_OBSERVATION', 'r', "
                 "'2024-05-01T10:00:00.000Z', 1, 'default', NULL, 'ab', '{}');"
                 "PRAGMA user_version = 1;"
        << "Cannot initialize cookie SQLite evidence '%1': ";
}

void TestCookieEvidenceWriter::refusedFileKeepsItsContents()
{
    QFETCH(QString, statements);
    QFETCH(QString, message);

    WriterFixture fixture;
    QVERIFY(fixture.change(statements));
    // The dump contains the schema and the rows as SQL but not user_version, so that is read
    // separately. Both are taken before the writer first touches the file.
    const QStringList dump = fixture.query(QStringLiteral(".dump"));
    const QString userVersion = fixture.value(QStringLiteral("PRAGMA user_version"));

    QCOMPARE(fixture.writer.previousSequence(), std::nullopt);
    QCOMPARE(fixture.reported.size(), 1);
    message = message.replace(QLatin1String("%1"), fixture.path);
    QVERIFY2(fixture.reported.first().startsWith(message), qPrintable(fixture.reported.first()));
    // Finalizing comes before the second dump on purpose: the attempt to seal a refused file must
    // leave its contents alone as well.
    QVERIFY(!fixture.writer.finalizeAndReport().succeeded);

    QCOMPARE(fixture.query(QStringLiteral(".dump")), dump);
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA user_version")), userVersion);
}

void TestCookieEvidenceWriter::missingRequiredColumnIsRefusedAfterCommit()
{
    WriterFixture fixture;
    // Every indexed column, but no evidence_json.
    QVERIFY(fixture.change(QStringLiteral(
        "CREATE TABLE timeline_records (sequence INTEGER, schema_version INTEGER, record_type "
        "TEXT, run_id TEXT, observed_at_utc TEXT, profile_id TEXT, event_type TEXT, "
        "cookie_domain TEXT, cookie_path_base64 TEXT, cookie_name_base64 TEXT);")));
    const QString message = QStringLiteral("Cookie SQLite schema '%1' is incompatible: "
                                           "timeline_records lacks required columns")
                                .arg(fixture.path);

    QCOMPARE(fixture.writer.previousSequence(), std::nullopt);
    QVERIFY(!fixture.write(timelineRecord(1)));
    QCOMPARE(fixture.reported, QStringList{message});
    QVERIFY(!fixture.writer.finalizeAndReport().succeeded);

    // The column check runs after the setup has been committed. Unlike the files in
    // refusedFileKeepsItsContents, this one therefore gains the version and the two metadata rows,
    // and only the record is kept out.
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    QCOMPARE(fixture.rowCount(QStringLiteral("artifact_metadata")), QStringLiteral("2"));
    QCOMPARE(fixture.rowCount(QStringLiteral("timeline_records")), QStringLiteral("0"));
}

void TestCookieEvidenceWriter::failedInsertBreaksCompleteness_data()
{
    QTest::addColumn<quint64>("secondSequence");
    QTest::addColumn<QString>("omitted");

    // The first record of the test also has sequence 1 and the same run, so this row collides with
    // it. The other rows use a fresh sequence and fail for want of a required member instead.
    QTest::newRow("duplicate sequence") << quint64(1) << QString();
    QTest::newRow("missing observation time") << quint64(2) << QStringLiteral("observedAtUtc");
    QTest::newRow("missing monotonic time")
        << quint64(2) << QStringLiteral("monotonicMilliseconds");
}

void TestCookieEvidenceWriter::failedInsertBreaksCompleteness()
{
    QFETCH(quint64, secondSequence);
    QFETCH(QString, omitted);

    WriterFixture fixture;
    QVERIFY(fixture.write(timelineRecord(1)));
    QJsonObject second = timelineRecord(secondSequence);
    // Removing a key that is not in the object does nothing, so the duplicate row, which omits no
    // member, goes on unchanged.
    second.remove(omitted);
    QVERIFY(!fixture.write(second));

    QCOMPARE(fixture.reported.size(), 1);
    const QString insertFailure =
        QStringLiteral("Cannot insert cookie timeline sequence %1 into '%2': ")
            .arg(QString::number(secondSequence), fixture.path);
    QVERIFY2(fixture.reported.first().startsWith(insertFailure),
             qPrintable(fixture.reported.first()));
    QCOMPARE(fixture.rowCount(QStringLiteral("timeline_records")), QStringLiteral("1"));

    // A failed insert still counts as expected. The duplicate row gives 2 expected through 1
    // against 1 stored through 1, where only the count shows the loss; the other rows give 2
    // through 2, where the last sequence differs too.
    checkSealingFails(fixture, completenessFailure(fixture.path, 2, int(secondSequence), 1, 1));
}

void TestCookieEvidenceWriter::mixedRunIdentifiersAreStoredAndReported()
{
    WriterFixture fixture;
    QVERIFY(fixture.write(timelineRecord(1, RunA)));
    QVERIFY(fixture.write(timelineRecord(2, RunB)));
    QCOMPARE(fixture.rowCount(QStringLiteral("timeline_records")), QStringLiteral("2"));

    const CookieEvidenceWriter::FinalizationReport report = fixture.writer.finalizeAndReport();
    QVERIFY(!report.succeeded);
    // Both rows are in the table, but the stored side of the check covers one run only: 2 expected
    // through 2, and 1 stored through 1 for the first run. Mixing runs therefore fails the
    // finalization although no insert failed.
    QCOMPARE(fixture.reported,
             QStringList({QStringLiteral("Cookie timeline writer received mixed run identifiers"),
                          completenessFailure(fixture.path, 2, 2, 1, 1)}));
}

void TestCookieEvidenceWriter::writeAfterFinalizationIsRefused()
{
    WriterFixture fixture;
    QVERIFY(fixture.write(timelineRecord(1)));
    const CookieEvidenceWriter::FinalizationReport sealed = fixture.writer.finalizeAndReport();
    // The sealing has to succeed first. Otherwise the refusal below could come from a broken
    // writer and not from its finalized state.
    QVERIFY2(sealed.succeeded && sealed.complete, qPrintable(sealed.lastError));

    QVERIFY(!fixture.write(timelineRecord(2)));
    QCOMPARE(fixture.reported,
             QStringList{QStringLiteral("Cookie timeline write attempted after finalization")});
    // The late record must not reopen the sealed file, so the table still lists sequence 1 alone.
    QCOMPARE(fixture.value(QStringLiteral("SELECT group_concat(sequence) FROM timeline_records")),
             QStringLiteral("1"));
}

void TestCookieEvidenceWriter::secondFinalizationSealsNothing()
{
    WriterFixture fixture;
    checkSecondFinalizationSealsNothing(fixture, timelineRecord(1));
}

// The run after it, with the reader gone, takes the log up and seals the file whole.
void TestCookieEvidenceWriter::heldFileFailsSealingUntilTheNextRun()
{
    WriterFixture fixture;
    // Going from WAL back to DELETE mode needs exclusive access, which a connection still held by
    // a reader prevents. Two messages are expected: the failed switch, then the sidecar files it
    // leaves behind.
    checkHeldFileFailsSealing(
        fixture, timelineRecord(1),
        {QStringLiteral("Cannot return cookie SQLite evidence '%1' to DELETE journal mode: "
                        "database is locked Unable to fetch row"),
         QStringLiteral("Cookie SQLite finalization left unhashed sidecar files beside '%1': "
                        "%2")});
    // A failed check inside the helper returns from the helper only. Without this test the lines
    // below would go on with a file in an unknown state and add misleading failures.
    if (QTest::currentTestFailed())
        return;
    // The log holds the cookies too: its files are as private as the file.
    for (const char *suffix : {"-wal", "-shm"}) {
        struct stat status
        {};
        // A result of 0 also proves that the sidecar file is still there after the failed sealing.
        QCOMPARE(::stat(QFile::encodeName(fixture.path + QLatin1String(suffix)).constData(),
                        &status),
                 0);
        QCOMPARE(status.st_mode & 0777, 0600u);
    }

    // QFAIL returns from the lambda and not from the test. A message reported by this writer marks
    // the test as failed, but the lines after it still run.
    CookieEvidenceWriter next(fixture.path,
                              [](const QString &message) { QFAIL(qPrintable(message)); });
    // Reading 1 shows that the record of the failed run was not lost and that a new writer can
    // pick it up.
    QCOMPARE(next.previousSequence(), std::optional<quint64>(1));
    const CookieEvidenceWriter::FinalizationReport report = next.finalizeAndReport();
    QVERIFY2(report.succeeded && report.complete, qPrintable(report.lastError));
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    QCOMPARE(QDir(fixture.folder.path()).entryList(QDir::Files), QStringList{ArtifactName});
}

// This main creates a QCoreApplication, so the tests need no display. The include after it is
// required because a class with Q_OBJECT is defined in a source file: its generated code has to be
// compiled where the class is visible.
QTEST_GUILESS_MAIN(TestCookieEvidenceWriter)
#include "tst_cookieevidencewriter.moc"
