/*
 * Drives TlsEvidenceWriter through its public calls, writeRecord and finalizeRequest, and compares
 * the SQLite file it leaves with what each JSON record should have become. Helpers build records
 * as QJsonObjects, tests replace single members of them, and the fixture passes them to the writer
 * and collects the messages it reports. The stored rows are read back through the sqlite3 program,
 * a second connection that sees just what reached the file. The order is fixed: the first record
 * settles the run, later ones must carry the same run identifier, and finalization ends writing. A
 * failure sticks, so the tests also write again after one and finalize, expecting no further
 * report.
 */
#include "selfsignedcertificate.h"
#include "sqlite3program.h"
#include "timelinewriterfixture.h"
#include "traffic/timelines/tlsevidencewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The two runs differ in their last digit alone. Both contain lower-case letters, so
// RunA.toUpper() is a different text, which the test for mixed run identifiers relies on.
const QString RunA = QStringLiteral("0b7a4c1e-7d2f-4c59-9a0e-00000000000a");
const QString RunB = QStringLiteral("0b7a4c1e-7d2f-4c59-9a0e-00000000000b");
// Passed to the fixture template as an argument below, so it must stay an object with static
// storage and cannot become a local or a temporary.
const QString ArtifactName = QStringLiteral("A-7-Certificates.sqlite");
// Expected in the artifact_format metadata row of a new file. An existing file that names another
// format there is refused.
const QString Format = QStringLiteral("sablonet-tls-certificate-timeline-sqlite");

// Gives both the bytes handed to the writer and the text expected back. QJsonObject keeps its keys
// sorted, so two objects with equal members always give equal bytes, whatever order they were
// filled in.
QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Takes the record by value, so the caller's object stays as it was. A member present in both is
// replaced whole and not merged in depth: an extra "connection" with one key drops all the other
// connection members.
QJsonObject merged(QJsonObject record, const QJsonObject &extra)
{
    for (auto member = extra.begin(); member != extra.end(); ++member)
        record.insert(member.key(), member.value());
    return record;
}

// A record with the six base members; extra members replace or add to them.
QJsonObject baseRecord(qint64 sequence, const QString &recordType, const QString &runId = RunA,
                       const QJsonObject &extra = {})
{
    // The extras go in last, so a test can override even a base member such as sequence. The
    // monotonic time follows from the sequence argument: sequence 1 gives 41, sequence 2 gives 42.
    return merged(
        QJsonObject{{QStringLiteral("schemaVersion"), 1},
                    {QStringLiteral("recordType"), recordType},
                    {QStringLiteral("runId"), runId},
                    {QStringLiteral("sequence"), sequence},
                    {QStringLiteral("observedAtUtc"), QStringLiteral("2025-03-04T05:06:07.089Z")},
                    {QStringLiteral("monotonicMilliseconds"), 40 + sequence}},
        extra);
}

// Carries no chain, connection or endpoint, so it fills a timeline row without adding certificate
// rows.
QJsonObject controlRecord(qint64 sequence, const QString &type, const QString &runId = RunA)
{
    return baseRecord(sequence, type, runId, {{QStringLiteral("controlType"), type}});
}

// A certificate object as the record builder makes one, with made-up texts.
QJsonObject certificate(int chainIndex, const QString &name)
{
    // Holds the four texts the table demands (sha256, sha1, derBase64, pem) and leaves out
    // version, serial, flags, attributes and extensions. Tests of absent members rely on these
    // gaps, so adding one here changes what they check.
    return QJsonObject{
        {QStringLiteral("chainIndex"), chainIndex},
        {QStringLiteral("sha256"), name + QStringLiteral("-sha256")},
        {QStringLiteral("sha1"), name + QStringLiteral("-sha1")},
        {QStringLiteral("derBase64"), name + QStringLiteral("-der")},
        {QStringLiteral("pem"), name + QStringLiteral("-pem")},
        {QStringLiteral("subjectDisplayName"), name},
        {QStringLiteral("issuerDisplayName"), name + QStringLiteral(" CA")},
        {QStringLiteral("effectiveUtc"), QStringLiteral("2025-01-01T00:00:00.000Z")},
        {QStringLiteral("expiryUtc"), QStringLiteral("2026-01-01T00:00:00.000Z")},
    };
}

QJsonArray chain(const QStringList &names)
{
    QJsonArray elements;
    // The size is read before the append, so it is the index of the element about to be added: the
    // first name gets 0, the second 1.
    for (const QString &name : names)
        elements.append(certificate(int(elements.size()), name));
    return elements;
}

// An observation record with every member the file has a column for.
QJsonObject observationRecord(qint64 sequence, const QJsonObject &extra = {},
                              const QString &runId = RunA)
{
    // Sits in its own nested object because the writer reads these columns from "connection" and
    // not from the top level of the record.
    const QJsonObject connection{
        {QStringLiteral("certificateStatus"), 0},
        {QStringLiteral("certificateHasError"), false},
        {QStringLiteral("tlsProtocol"), QStringLiteral("TLS 1.3")},
        {QStringLiteral("cipherSuite"), 4865},
        {QStringLiteral("keyExchange"), QStringLiteral("")},
        {QStringLiteral("cipher"), QStringLiteral("AES_128_GCM")},
        {QStringLiteral("aead"), true},
        {QStringLiteral("tls13"), true},
        {QStringLiteral("keyExchangeGroup"), QStringLiteral("X25519")},
    };
    // By default the verified chain has two certificates and the received chain is null, so one
    // observation adds one timeline row and two VERIFIED rows. Several tests count on that figure.
    // The extras override both the observation members and the base members.
    return baseRecord(
        sequence, QStringLiteral("TLS_CERTIFICATE_OBSERVATION"), runId,
        merged(QJsonObject{{QStringLiteral("profileId"), QStringLiteral("main")},
                           {QStringLiteral("eventType"), QStringLiteral("FIRST_OBSERVED")},
                           {QStringLiteral("url"), QStringLiteral("https://a.test:8443/")},
                           {QStringLiteral("scheme"), QStringLiteral("https")},
                           {QStringLiteral("host"), QStringLiteral("a.test")},
                           {QStringLiteral("port"), 8443},
                           {QStringLiteral("leafSha256"), QStringLiteral("leaf-sha256")},
                           {QStringLiteral("receivedChainSha256"), QJsonValue::Null},
                           {QStringLiteral("committed"), true},
                           {QStringLiteral("connection"), connection},
                           {QStringLiteral("verifiedChain"),
                            chain({QStringLiteral("leaf.a.test"), QStringLiteral("Root")})},
                           {QStringLiteral("receivedChain"), QJsonValue::Null}},
               extra));
}

using WriterFixture =
    TimelineWriterFixture<TlsEvidenceWriter, &TlsEvidenceWriter::finalizeRequest, ArtifactName>;

// The writer's registered connections: one while its file is open, none once closed.
QStringList writerConnections()
{
    // Connection names are registered for the whole process, so a writer left open by another test
    // would be counted too. The pattern is anchored at both ends and takes a UUID without braces
    // after the prefix, which keeps connections of other code out of the count.
    return QSqlDatabase::connectionNames().filter(QRegularExpression(
        QStringLiteral("^TlsCertificateWriter-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-"
                       "[0-9a-f]{12}$")));
}

// Lists the rows as "run:sequence" in the order they were inserted. Sorting by rowid instead of by
// sequence lets a test see that a second run's rows follow the first run's, even though the
// numbers start again.
QStringList sequenceOrder(const WriterFixture &fixture)
{
    return fixture.query(
        QStringLiteral("SELECT run_id || ':' || sequence FROM timeline_records ORDER BY rowid"));
}

} // namespace

// The TLS certificate timeline artifact as the writer makes, fills and seals it, read back
// with the sqlite3 program; and the files it refuses and the failures it reports.
class TestTlsEvidenceWriter : public QObject
{
    Q_OBJECT

private slots:
    void newFileHoldsTheSchema();
    void controlRecordFillsOnlyItsBase();
    // Qt Test runs a slot ending in _data first and then the slot of the same name once for each
    // row it added. Both must stay declared as private slots, with matching names.
    void timelineColumnsFollowTheirRules_data();
    void timelineColumnsFollowTheirRules();
    void certificateColumnsFollowTheirRules_data();
    void certificateColumnsFollowTheirRules();
    void absentIntegersAreZero();
    void realCertificatesAreStoredWhole();
    void recordJsonKeepsTheBytesGiven();
    void failedRecordIsRolledBackAndLatches_data();
    void failedRecordIsRolledBackAndLatches();
    void reopenedFileGetsANewRun();
    void refusedFileGetsNoRecord_data();
    void refusedFileGetsNoRecord();
    void unopenableOutputIsReportedOnce_data();
    void unopenableOutputIsReportedOnce();
    void refusedRecordsAreReportedOnce_data();
    void refusedRecordsAreReportedOnce();
    void sealingCheckFailsOnAlteredFile_data();
    void sealingCheckFailsOnAlteredFile();
    void sequenceGapsAreComplete();
    void secondFinalizationAnswersFromTheFlags();
    void heldFileFailsFinalizationUntilTheNextRun();
};

void TestTlsEvidenceWriter::newFileHoldsTheSchema()
{
    // The artifact lies two folders deep, so it can only be opened once both folders exist.
    WriterFixture fixture(QStringLiteral("acquisition/nested/") + ArtifactName);
    QVERIFY(fixture.write(controlRecord(1, QStringLiteral("SESSION_START"))));
    QCOMPARE(fixture.reported, QStringList());
    // The connection stays registered between records. Together with the empty list expected after
    // finalization, this shows that sealing is what closes it.
    QCOMPARE(writerConnections().size(), 1);

    // Records go to the write-ahead log until the sealing.
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    // The schema number is kept twice, here in the file header and as the schema_version metadata
    // row. Both must say 1, and a change of one calls for a change of the other.
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
    QCOMPARE(fixture.query(QStringLiteral("SELECT metadata_key || '=' || metadata_value FROM "
                                          "artifact_metadata ORDER BY metadata_key")),
             QStringList({QStringLiteral("artifact_format=") + Format,
                          QStringLiteral("schema_version=1")}));
    // SQLite creates indexes of its own for primary keys and lists them without SQL text, so the
    // condition on sql leaves just the objects the schema names. The list is sorted by name, which
    // is why tables, indexes and the view are mixed.
    QCOMPARE(fixture.query(QStringLiteral("SELECT type || ':' || name || ':' || tbl_name FROM "
                                          "sqlite_master WHERE sql IS NOT NULL ORDER BY name")),
             QStringList({QStringLiteral("table:artifact_metadata:artifact_metadata"),
                          QStringLiteral("view:certificate_events:certificate_events"),
                          QStringLiteral("index:idx_tls_certificates_sha256:tls_certificates"),
                          QStringLiteral("index:idx_tls_records_endpoint:timeline_records"),
                          QStringLiteral("index:idx_tls_records_fingerprint:timeline_records"),
                          QStringLiteral("index:idx_tls_records_time:timeline_records"),
                          QStringLiteral("table:timeline_records:timeline_records"),
                          QStringLiteral("table:tls_certificates:tls_certificates")}));
    // Joins the columns of an index in their index order. That order matters as much as the set:
    // SQLite can search an index only from its leading columns, so profile_id must come before
    // host and port for a lookup by profile.
    const auto indexColumns = [&fixture](const char *index) {
        return fixture.value(
            QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('%1')")
                .arg(QLatin1String(index)));
    };
    QCOMPARE(indexColumns("idx_tls_records_time"),
             QStringLiteral("observed_at_utc,run_id,sequence"));
    QCOMPARE(indexColumns("idx_tls_records_endpoint"),
             QStringLiteral("profile_id,host,port,observed_at_utc"));
    QCOMPARE(indexColumns("idx_tls_records_fingerprint"),
             QStringLiteral("leaf_sha256,observed_at_utc"));
    QCOMPARE(indexColumns("idx_tls_certificates_sha256"), QStringLiteral("sha256"));

    // Name, declared type, NOT NULL and primary-key position of every column, in order.
    const QString columns = QStringLiteral(
        "SELECT group_concat(name || ' ' || type || ' ' || \"notnull\" || ' ' || pk, ', ') "
        "FROM pragma_table_info('%1')");
    // A column that is added, renamed, retyped or moved makes this comparison fail. Seven columns
    // past the key are NOT NULL or belong to the base, and the remaining nullable ones are those a
    // control record may leave empty.
    QCOMPARE(
        fixture.value(columns.arg(QLatin1String("timeline_records"))),
        QStringLiteral(
            "run_id TEXT 1 1, sequence INTEGER 1 2, schema_version INTEGER 1 0, record_type TEXT "
            "1 0, observed_at_utc TEXT 1 0, monotonic_milliseconds INTEGER 1 0, profile_id TEXT "
            "0 0, event_type TEXT 0 0, url TEXT 0 0, scheme TEXT 0 0, host TEXT 0 0, port "
            "INTEGER 0 0, terminal_status TEXT 0 0, leaf_sha256 TEXT 0 0, verified_chain_sha256 "
            "TEXT 0 0, received_chain_sha256 TEXT 0 0, previous_leaf_sha256 TEXT 0 0, "
            "previous_chain_sha256 TEXT 0 0, certificate_status INTEGER 0 0, "
            "certificate_has_error INTEGER 0 0, tls_protocol TEXT 0 0, cipher_suite INTEGER 0 "
            "0, key_exchange TEXT 0 0, cipher TEXT 0 0, message_authentication TEXT 0 0, aead "
            "INTEGER 0 0, tls13 INTEGER 0 0, issued_by_known_root INTEGER 0 0, pkp_bypassed "
            "INTEGER 0 0, client_certificate_sent INTEGER 0 0, encrypted_client_hello INTEGER 0 "
            "0, handshake_type TEXT 0 0, key_exchange_group TEXT 0 0, peer_signature_algorithm "
            "TEXT 0 0, navigation_id INTEGER 0 0, net_error_code INTEGER 0 0, "
            "connection_info_raw INTEGER 0 0, connection_status INTEGER 0 0, committed INTEGER 0 "
            "0, error_page INTEGER 0 0, response_cached INTEGER 0 0, fatal_certificate_error "
            "INTEGER 0 0, remote_endpoint TEXT 0 0, connection_info TEXT 0 0, "
            "public_key_hashes_json TEXT 0 0, public_key_hashes_sha256_json TEXT 0 0, "
            "tls_version_id INTEGER 0 0, handshake_type_raw INTEGER 0 0, "
            "signed_certificate_timestamps_json TEXT 0 0, ct_policy_compliance INTEGER 0 0, "
            "ocsp_response_status INTEGER 0 0, ocsp_revocation_status INTEGER 0 0, "
            "key_exchange_group_raw INTEGER 0 0, peer_signature_algorithm_raw INTEGER 0 0, "
            "leaf_subject TEXT 0 0, leaf_issuer TEXT 0 0, valid_from_utc TEXT 0 0, valid_to_utc "
            "TEXT 0 0, verified_chain_length INTEGER 0 0, received_chain_length INTEGER 0 0, "
            "chain_length INTEGER 0 0, record_json TEXT 1 0, evidence_json TEXT 1 0"));
    // The key consists of run, sequence, chain kind and chain index. One certificate can therefore
    // appear in both the verified and the received chain of a record, while two entries with the
    // same index in one chain collide.
    QCOMPARE(
        fixture.value(columns.arg(QLatin1String("tls_certificates"))),
        QStringLiteral(
            "run_id TEXT 1 1, sequence INTEGER 1 2, chain_kind TEXT 1 3, chain_index INTEGER 1 "
            "4, sha256 TEXT 1 0, sha1 TEXT 1 0, der_base64 TEXT 1 0, pem TEXT 1 0, version TEXT "
            "0 0, serial_hex TEXT 0 0, subject_display_name TEXT 0 0, issuer_display_name TEXT "
            "0 0, effective_utc TEXT 0 0, expiry_utc TEXT 0 0, is_blacklisted INTEGER 0 0, "
            "is_self_signed INTEGER 0 0, subject_attributes_json TEXT 1 0, "
            "issuer_attributes_json TEXT 1 0, alternative_names_json TEXT 1 0, public_key_json "
            "TEXT 1 0, extensions_json TEXT 1 0, certificate_json TEXT 1 0"));
    // The two columns together point at the parent record, and deleting a timeline row takes its
    // certificates along. SQLite applies this only on connections that have foreign keys switched
    // on. The names table, to and from are quoted because they are keywords.
    QCOMPARE(fixture.value(QStringLiteral("SELECT group_concat(\"table\" || '.' || \"to\" || "
                                          "'<-' || \"from\" || ' ' || on_delete) FROM "
                                          "pragma_foreign_key_list('tls_certificates')")),
             QStringLiteral("timeline_records.run_id<-run_id CASCADE,"
                            "timeline_records.sequence<-sequence CASCADE"));
    QCOMPARE(fixture.value(QStringLiteral("SELECT group_concat(name) FROM "
                                          "pragma_table_info('artifact_metadata')")),
             QStringLiteral("metadata_key,metadata_value"));

    // From here on the writer is finished: its connection must be gone from Qt's list, and no
    // rollback journal may lie beside the file.
    const TlsEvidenceWriter::FinalizationAnswer answer = fixture.writer.finalizeRequest();
    QVERIFY2(answer.succeeded && answer.complete, qPrintable(answer.lastError));
    QCOMPARE(answer.lastError, QString());
    QCOMPARE(writerConnections(), QStringList());
    QVERIFY(!QFileInfo::exists(fixture.path + QStringLiteral("-journal")));
}

void TestTlsEvidenceWriter::controlRecordFillsOnlyItsBase()
{
    WriterFixture fixture;
    // Kept in a variable because its compact text is compared with the stored JSON further down.
    const QJsonObject start = controlRecord(1, QStringLiteral("SESSION_START"));
    QVERIFY(fixture.write(start));
    QVERIFY(fixture.write(controlRecord(2, QStringLiteral("SESSION_END"))));

    // Every column but the base six, the JSON texts and those with a fixed value is NULL.
    QCOMPARE(fixture.value(QStringLiteral(
                 "SELECT quote(run_id) || quote(sequence) || quote(schema_version) || "
                 "quote(record_type) || quote(observed_at_utc) || quote(monotonic_milliseconds) "
                 "FROM timeline_records WHERE sequence = 1")),
             QStringLiteral("'%1'11'SESSION_START''2025-03-04T05:06:07.089Z'41").arg(RunA));
    // coalesce gives the first value that is not NULL, so it is NULL only if all the listed
    // columns are. A count of 2 means that this holds for both control records.
    QCOMPARE(fixture.value(QStringLiteral(
                 "SELECT count(*) FROM timeline_records WHERE coalesce(profile_id, event_type, "
                 "url, scheme, host, port, terminal_status, leaf_sha256, verified_chain_sha256, "
                 "received_chain_sha256, previous_leaf_sha256, previous_chain_sha256, "
                 "certificate_status, tls_protocol, cipher_suite, key_exchange, cipher, "
                 "message_authentication, handshake_type, key_exchange_group, "
                 "peer_signature_algorithm, navigation_id, net_error_code, connection_info_raw, "
                 "connection_status, remote_endpoint, connection_info, tls_version_id, "
                 "handshake_type_raw, ct_policy_compliance, ocsp_response_status, "
                 "ocsp_revocation_status, key_exchange_group_raw, peer_signature_algorithm_raw, "
                 "leaf_subject, leaf_issuer, valid_from_utc, valid_to_utc) IS NULL")),
             QStringLiteral("2"));
    // Adding NULL to a number gives NULL in SQL, so a sum of 0 also shows that no flag was left
    // NULL. The brackets are the three array texts, each an empty array, and the last "000" is the
    // three chain lengths side by side.
    QCOMPARE(fixture.query(QStringLiteral(
                 "SELECT (certificate_has_error + aead + tls13 + issued_by_known_root + "
                 "pkp_bypassed + client_certificate_sent + encrypted_client_hello + committed + "
                 "error_page + response_cached + fatal_certificate_error) || ' ' || "
                 "public_key_hashes_json || public_key_hashes_sha256_json || "
                 "signed_certificate_timestamps_json || ' ' || verified_chain_length || "
                 "received_chain_length || chain_length FROM timeline_records")),
             QStringList({QStringLiteral("0 [][][] 000"), QStringLiteral("0 [][][] 000")}));
    // The condition lets the row through only if both JSON columns are equal, so one comparison
    // covers the two of them.
    QCOMPARE(fixture.value(QStringLiteral("SELECT record_json FROM timeline_records WHERE "
                                          "sequence = 1 AND record_json = evidence_json")),
             QString::fromUtf8(compact(start)));
    // Without a chain there is nothing to add to the child table, and the view must not show
    // control records either.
    QCOMPARE(fixture.rowCount(QStringLiteral("tls_certificates")), QStringLiteral("0"));
    QCOMPARE(fixture.rowCount(QStringLiteral("certificate_events")), QStringLiteral("0"));
}

void TestTlsEvidenceWriter::timelineColumnsFollowTheirRules_data()
{
    // Each row below gives the members to override, a column or SQL expression to read, and the
    // result written as an SQL literal: text in single quotes, numbers bare, NULL as a word. This
    // tells the text '1' from the number 1, and '' from NULL.
    addColumnRuleColumns<QJsonObject>();

    const QString null = QStringLiteral("NULL");
    // Replaces the whole connection object of the sample record, so the chosen key is its only
    // member.
    const auto connection = [](const char *key, const QJsonValue &value) {
        return QJsonObject{
            {QStringLiteral("connection"), QJsonObject{{QLatin1String(key), value}}}};
    };
    // Overrides one member at the top level of the record and leaves the rest of the sample in
    // place.
    const auto member = [](const char *key, const QJsonValue &value) {
        return QJsonObject{{QLatin1String(key), value}};
    };
    // The chains have different lengths, two and one, and different leaf names, so a result shows
    // which chain it was taken from.
    const QJsonArray leafAndRoot = chain({QStringLiteral("leaf.a.test"), QStringLiteral("Root")});
    const QJsonArray received = chain({QStringLiteral("served.a.test")});

    // Base members.
    QTest::newRow("integer: beyond double precision")
        << member("monotonicMilliseconds", qint64(9007199254740993)) << "monotonic_milliseconds"
        << "9007199254740993";
    // As is.
    QTest::newRow("as is: number") << member("port", 8443) << "port"
                                   << "8443";
    // An SQLite column of type INTEGER is a preference, not a constraint. Text that does not look
    // like a number is kept as text, so the member survives even with an unexpected kind.
    QTest::newRow("as is: text in an integer column")
        << member("port", QStringLiteral("https")) << "port"
        << "'https'";
    // Turning 1.5 into an integer would lose part of it, so SQLite keeps it as a real number.
    QTest::newRow("as is: real") << member("netErrorCode", 1.5) << "net_error_code"
                                 << "1.5";
    // SQLite has no boolean type, and a JSON true arrives as the integer 1.
    QTest::newRow("as is: boolean") << member("navigationId", true) << "navigation_id"
                                    << "1";
    QTest::newRow("as is: null") << member("receivedChainSha256", QJsonValue::Null)
                                 << "received_chain_sha256" << null;
    // An empty text is a value that was given, so it must stay distinct from NULL, which stands
    // for null or absent members.
    QTest::newRow("as is: empty text")
        << member("previousLeafSha256", QStringLiteral("")) << "previous_leaf_sha256"
        << "''";
    // 9007199254740993 is 2^53 + 1, which a double cannot hold: the nearest one is
    // 9007199254740992. The row fails if the value passes through a double anywhere between the
    // JSON and the column.
    QTest::newRow("as is: 64-bit navigation id")
        << member("navigationId", qint64(9007199254740993)) << "navigation_id"
        << "9007199254740993";
    QTest::newRow("as is: absent") << QJsonObject() << "remote_endpoint" << null;
    // 4294967295 is 2^32 - 1. Squeezed into a signed 32-bit integer it would come back as -1, so
    // it has to travel as a 64-bit value.
    QTest::newRow("connection: unsigned status")
        << connection("certificateStatus", qint64(4294967295)) << "certificate_status"
        << "4294967295";
    QTest::newRow("connection: text")
        << connection("tlsProtocol", QStringLiteral("TLS 1.2")) << "tls_protocol"
        << "'TLS 1.2'";
    // The column is filled from "connection" alone. The same name at the top level is no fallback,
    // and the result is NULL.
    QTest::newRow("connection: member at top level is not read")
        << member("handshakeType", QStringLiteral("FULL")) << "handshake_type" << null;
    // A text in place of the object counts as an object without members, so the column is NULL and
    // the record is still written.
    QTest::newRow("connection: not an object")
        << member("connection", QStringLiteral("TLS 1.2")) << "cipher" << null;
    // Flags.
    QTest::newRow("flag: true") << connection("tls13", true) << "tls13"
                                << "1";
    QTest::newRow("flag: false") << connection("aead", false) << "aead"
                                 << "0";
    // Flag columns follow a stricter rule than the columns stored as is: a JSON true gives 1,
    // while null, the text "true" and the number 1 each give 0. A flag column is thus never NULL
    // here, and a 0 does not tell false from absent.
    QTest::newRow("flag: null") << connection("aead", QJsonValue::Null) << "aead"
                                << "0";
    QTest::newRow("flag: text") << member("committed", QStringLiteral("true")) << "committed"
                                << "0";
    QTest::newRow("flag: number") << member("errorPage", 1) << "error_page"
                                  << "0";
    QTest::newRow("flag: in connection")
        << connection("certificateHasError", true) << "certificate_has_error"
        << "1";
    // Array texts.
    QTest::newRow("array text: compact")
        << member("publicKeyHashes", QJsonArray{QStringLiteral("sha256/a"), QStringLiteral("b")})
        << "public_key_hashes_json"
        << R"('["sha256/a","b"]')";
    // The hex member is given first but base64 comes out first, since QJsonObject sorts its keys.
    // The expected text follows the sorted order and not the order of insertion.
    QTest::newRow("array text: objects with sorted keys")
        << member("publicKeyHashesSha256",
                  QJsonArray{QJsonObject{{QStringLiteral("hex"), QStringLiteral("00")},
                                         {QStringLiteral("base64"), QStringLiteral("AA==")}}})
        << "public_key_hashes_sha256_json"
        << R"('[{"base64":"AA==","hex":"00"}]')";
    // Null and a value of another kind both become an empty array, so a reader of the column can
    // parse it without a special case.
    QTest::newRow("array text: null") << member("signedCertificateTimestamps", QJsonValue::Null)
                                      << "signed_certificate_timestamps_json"
                                      << "'[]'";
    QTest::newRow("array text: not an array")
        << member("publicKeyHashes", QStringLiteral("sha256/a")) << "public_key_hashes_json"
        << "'[]'";
    // Leaf and counts.
    QTest::newRow("leaf from verified chain")
        << QJsonObject{{QStringLiteral("verifiedChain"), leafAndRoot},
                       {QStringLiteral("receivedChain"), received}}
        << "leaf_subject || '|' || leaf_issuer || '|' || valid_from_utc || '|' || valid_to_utc"
        << "'leaf.a.test|leaf.a.test CA|2025-01-01T00:00:00.000Z|2026-01-01T00:00:00.000Z'";
    // An empty verified chain does not count as a source: the leaf columns then come from the
    // first certificate of the received chain.
    QTest::newRow("leaf from received chain")
        << QJsonObject{{QStringLiteral("verifiedChain"), QJsonArray()},
                       {QStringLiteral("receivedChain"), received}}
        << "leaf_subject"
        << "'served.a.test'";
    // With neither chain holding a certificate, all four leaf columns stay NULL, which coalesce
    // checks in one go.
    QTest::newRow("no leaf") << QJsonObject{{QStringLiteral("verifiedChain"), QJsonArray()},
                                            {QStringLiteral("receivedChain"), QJsonValue::Null}}
                             << "coalesce(leaf_subject, leaf_issuer, valid_from_utc, valid_to_utc)"
                             << null;
    // Leaf columns accept text only. The number 7 gives NULL here, while a column stored as is
    // would have kept it.
    QTest::newRow("leaf member not text")
        << QJsonObject{{QStringLiteral("verifiedChain"),
                        QJsonArray{merged(certificate(0, QStringLiteral("leaf")),
                                          {{QStringLiteral("subjectDisplayName"), 7}})}}}
        << "leaf_subject" << null;
    // The digits are verified, received and overall length side by side: 2 verified, 0 received
    // and 2 overall.
    QTest::newRow("counts: verified only")
        << QJsonObject{{QStringLiteral("verifiedChain"), leafAndRoot}}
        << "verified_chain_length || received_chain_length || chain_length"
        << "'202'";
    // The overall length comes from the received chain once that has entries: 1 here, although the
    // verified chain is longer. The leaf columns choose the other way round and prefer the
    // verified chain.
    QTest::newRow("counts: both chains")
        << QJsonObject{{QStringLiteral("verifiedChain"), leafAndRoot},
                       {QStringLiteral("receivedChain"), received}}
        << "verified_chain_length || received_chain_length || chain_length"
        << "'211'";
    QTest::newRow("counts: received only")
        << QJsonObject{{QStringLiteral("verifiedChain"), QJsonArray()},
                       {QStringLiteral("receivedChain"), received}}
        << "verified_chain_length || received_chain_length || chain_length"
        << "'011'";
    // A null chain and an empty one both count as zero, so the lengths do not tell the two apart.
    QTest::newRow("counts: no chain")
        << QJsonObject{{QStringLiteral("verifiedChain"), QJsonValue::Null},
                       {QStringLiteral("receivedChain"), QJsonArray()}}
        << "verified_chain_length || received_chain_length || chain_length"
        << "'000'";
}

void TestTlsEvidenceWriter::timelineColumnsFollowTheirRules()
{
    QFETCH(QJsonObject, members);
    QFETCH(QString, column);
    QFETCH(QString, stored);

    // A new fixture for each row gives each case its own file, so the table holds the one record
    // under test.
    WriterFixture fixture;
    checkColumnStored(fixture, observationRecord(1, members), QStringLiteral("timeline_records"),
                      column, stored);
}

void TestTlsEvidenceWriter::certificateColumnsFollowTheirRules_data()
{
    addColumnRuleColumns<QJsonObject>();

    const auto member = [](const char *key, const QJsonValue &value) {
        return QJsonObject{{QLatin1String(key), value}};
    };
    QTest::newRow("text") << member("serialHex", QStringLiteral("0a1b")) << "serial_hex"
                          << "'0a1b'";
    // Certificate texts are not stored as is: the number 3 becomes NULL instead of 3 or '3'.
    QTest::newRow("text: not a string") << member("version", 3) << "version"
                                        << "NULL";
    QTest::newRow("text: absent") << QJsonObject() << "version"
                                  << "NULL";
    // The certificate is first in its array, yet 7 is stored. The index is taken from the member
    // and not from the place in the array, so whoever builds the record answers for keeping
    // indexes unique in a chain.
    QTest::newRow("chain index is the member") << member("chainIndex", 7) << "chain_index"
                                               << "7";
    QTest::newRow("flag: true") << member("isSelfSigned", true) << "is_self_signed"
                                << "1";
    // Same rule as for the flags of the timeline table: only a JSON true counts, not its text.
    QTest::newRow("flag: text") << member("isBlacklisted", QStringLiteral("true"))
                                << "is_blacklisted"
                                << "0";
    QTest::newRow("flag: absent") << QJsonObject() << "is_blacklisted"
                                  << "0";
    // O is given before CN and stored after it, again because the keys are sorted.
    QTest::newRow("object: compact")
        << member("subjectAttributes",
                  QJsonObject{{QStringLiteral("O"), QJsonArray{QStringLiteral("Test")}},
                              {QStringLiteral("CN"), QJsonArray{QStringLiteral("a.test")}}})
        << "subject_attributes_json"
        << R"('{"CN":["a.test"],"O":["Test"]}')";
    // These columns are NOT NULL, so an absent member must become an empty object: a NULL would
    // fail the insert and with it the whole record.
    QTest::newRow("object: absent") << QJsonObject() << "issuer_attributes_json"
                                    << "'{}'";
    // An array is the wrong kind for an object column. It is replaced by an empty object and its
    // content does not reach this column, though certificate_json still has it.
    QTest::newRow("object: an array")
        << member("alternativeNames", QJsonArray{QStringLiteral("a.test")})
        << "alternative_names_json"
        << "'{}'";
    QTest::newRow("object: null") << member("publicKey", QJsonValue::Null) << "public_key_json"
                                  << "'{}'";
    QTest::newRow("array: compact") << member(
        "extensions", QJsonArray{QJsonObject{{QStringLiteral("oid"), QStringLiteral("2.5.29.19")},
                                             {QStringLiteral("critical"), true}}})
                                    << "extensions_json"
                                    << R"('[{"critical":true,"oid":"2.5.29.19"}]')";
    // The reverse case: an object where an array is expected gives an empty array.
    QTest::newRow("array: an object") << member("extensions", QJsonObject()) << "extensions_json"
                                      << "'[]'";
}

void TestTlsEvidenceWriter::certificateColumnsFollowTheirRules()
{
    QFETCH(QJsonObject, members);
    QFETCH(QString, column);
    QFETCH(QString, stored);

    // Starts from a full sample certificate so that the required texts are there and the row can
    // be inserted whatever the data row overrides.
    const QJsonObject element = merged(certificate(0, QStringLiteral("leaf.a.test")), members);
    WriterFixture fixture;
    // Sequence 3 instead of 1 shows that the child row takes its number from the record and not
    // from a counter of its own.
    checkColumnStored(fixture,
                      observationRecord(3, {{QStringLiteral("verifiedChain"), QJsonArray{element}}}),
                      QStringLiteral("tls_certificates"), column, stored);
    // A failed check inside a helper returns from that helper only. Without this test the function
    // would go on and add a second, misleading failure.
    if (QTest::currentTestFailed())
        return;
    // certificate_json must hold the whole element, including members whose own column turned to
    // NULL or to an empty object, so a value of the wrong kind is not lost.
    QCOMPARE(
        fixture.query(QStringLiteral("SELECT run_id || ' ' || sequence || ' ' || "
                                     "chain_kind || ' ' || certificate_json FROM "
                                     "tls_certificates")),
        QStringList{RunA + QStringLiteral(" 3 VERIFIED ") + QString::fromUtf8(compact(element))});
}

void TestTlsEvidenceWriter::absentIntegersAreZero()
{
    // Built with index 4, which is then removed, so the expected 0 must come from the rule for
    // absent integers.
    QJsonObject element = certificate(4, QStringLiteral("leaf.a.test"));
    element.remove(QStringLiteral("chainIndex"));
    QJsonObject record =
        observationRecord(1, {{QStringLiteral("verifiedChain"), QJsonArray{element}}});
    // Removes members the base record always sets. Overriding cannot do this, since an override
    // can only replace or add.
    record.remove(QStringLiteral("sequence"));
    record.remove(QStringLiteral("monotonicMilliseconds"));

    WriterFixture fixture;
    QVERIFY(fixture.write(record));
    QCOMPARE(fixture.value(QStringLiteral("SELECT quote(sequence) || quote(monotonic_milliseconds) "
                                          "FROM timeline_records")),
             QStringLiteral("00"));
    // Parent and child must agree on the sequence that was filled in, otherwise the foreign key
    // would not hold.
    QCOMPARE(fixture.value(QStringLiteral("SELECT sequence || chain_index FROM tls_certificates")),
             QStringLiteral("00"));
    // The run was counted through sequence 0.
    QVERIFY(fixture.writer.finalizeRequest().complete);
}

// Certificates made with OpenSSL, in both chains, each row keeping its own certificate.
void TestTlsEvidenceWriter::realCertificatesAreStoredWhole()
{
    // Two certificates make it visible if the rows of one chain were filled with each other's
    // values.
    const QList<QSslCertificate> made = {SelfSignedCertificate::create().certificate(),
                                         SelfSignedCertificate::create().certificate()};
    // Stops here if a certificate could not be made. Otherwise null certificates would go on to be
    // compared with each other.
    QVERIFY(!made.first().isNull() && !made.last().isNull());
    QJsonArray verified;
    for (const QSslCertificate &real : made) {
        // The digests are taken over the DER form and written as lower-case hex. The display names
        // and dates are left out, as their columns may be NULL.
        verified.append(
            QJsonObject{{QStringLiteral("chainIndex"), int(verified.size())},
                        {QStringLiteral("sha256"),
                         QString::fromLatin1(real.digest(QCryptographicHash::Sha256).toHex())},
                        {QStringLiteral("sha1"),
                         QString::fromLatin1(real.digest(QCryptographicHash::Sha1).toHex())},
                        {QStringLiteral("derBase64"), QString::fromLatin1(real.toDer().toBase64())},
                        {QStringLiteral("pem"), QString::fromLatin1(real.toPem())},
                        {QStringLiteral("isSelfSigned"), real.isSelfSigned()}});
    }
    // The server sent the leaf alone; its index restates its place in that chain.
    const QJsonArray received{verified.first()};
    WriterFixture fixture;
    QVERIFY(fixture.write(observationRecord(2, {{QStringLiteral("verifiedChain"), verified},
                                                {QStringLiteral("receivedChain"), received}})));
    QCOMPARE(fixture.reported, QStringList());

    // Rowid order shows that the verified chain is inserted before the received one. The leaf
    // appears in both with index 0, which works because the chain kind is part of the key.
    QCOMPARE(fixture.query(QStringLiteral("SELECT chain_kind || ' ' || chain_index || ' ' || "
                                          "is_self_signed FROM tls_certificates ORDER BY rowid")),
             QStringList({QStringLiteral("VERIFIED 0 1"), QStringLiteral("VERIFIED 1 1"),
                          QStringLiteral("RECEIVED 0 1")}));
    for (int index = 0; index < made.size(); ++index) {
        const QString where =
            QStringLiteral(" FROM tls_certificates WHERE chain_kind = 'VERIFIED' AND "
                           "chain_index = %1")
                .arg(index);
        // Decodes the stored base64 and parses it again, so the comparison is between certificates
        // and fails on a truncated or altered text.
        QCOMPARE(QSslCertificate(
                     QByteArray::fromBase64(
                         fixture.value(QStringLiteral("SELECT der_base64") + where).toLatin1()),
                     QSsl::Der),
                 made.at(index));
        QCOMPARE(fixture.value(QStringLiteral("SELECT sha256") + where),
                 QString::fromLatin1(made.at(index).digest(QCryptographicHash::Sha256).toHex()));
        // PEM text spans several lines, and hex brings it back from the sqlite3 program as a
        // single one, line breaks included. SQLite's hex writes capitals, hence toUpper.
        QCOMPARE(fixture.value(QStringLiteral("SELECT hex(pem)") + where),
                 QString::fromLatin1(made.at(index).toPem().toHex().toUpper()));
    }
    QVERIFY(fixture.writer.finalizeRequest().complete);
}

void TestTlsEvidenceWriter::recordJsonKeepsTheBytesGiven()
{
    // Escapes, white space and member order that a JSON writer would not reproduce.
    const QByteArray bytes = QByteArray(R"({"sequence":1, "runId":")") + RunA.toUtf8()
                             + R"(","schemaVersion":1,"recordType":"TLS_CERTIFICATE_OBSERVATION",)"
                               R"("observedAtUtc":"2025-03-04T05:06:07.089Z",)"
                               R"("monotonicMilliseconds":3,"host":"caf\u00e9.test",)"
                               R"("remoteEndpoint":")"
                             + QByteArray("\xe2\x98\x95 \xf0\x9f\x94\x92\"}");
    const QJsonObject record = QJsonDocument::fromJson(bytes).object();
    // fromJson gives an empty object if the literal above does not parse. This check points at the
    // literal instead of at a later mismatch.
    QVERIFY(!record.isEmpty());

    WriterFixture fixture;
    QVERIFY(fixture.writer.writeRecord(bytes, record));
    // Compared as hex so that neither the console nor a text conversion can hide a changed byte.
    QCOMPARE(fixture.value(QStringLiteral("SELECT hex(record_json) || ' ' || hex(evidence_json) "
                                          "FROM timeline_records")),
             QString::fromLatin1(bytes.toHex().toUpper() + ' ' + bytes.toHex().toUpper()));
    // The ordinary columns hold decoded text: the escape has become the character itself, and the
    // four-byte character after the space has survived as well.
    QCOMPARE(fixture.value(QStringLiteral("SELECT host || ' ' || remote_endpoint FROM "
                                          "timeline_records")),
             QString::fromUtf8("caf\xc3\xa9.test \xe2\x98\x95 \xf0\x9f\x94\x92"));
}

void TestTlsEvidenceWriter::failedRecordIsRolledBackAndLatches_data()
{
    // The message is only the beginning of the expected report, with %1 for the artifact path.
    // What follows the colon is the database's own error text.
    QTest::addColumn<QJsonObject>("members");
    QTest::addColumn<QString>("message");

    const QString childFailure = QStringLiteral("Cannot insert TLS certificate child in '%1': ");
    // Damages the second certificate and leaves the first sound. When the insert fails, the
    // timeline row and one child row are already in the open transaction, so the test shows that
    // they are rolled back too.
    const auto without = [](const char *key) {
        QJsonObject broken = certificate(1, QStringLiteral("Root"));
        broken.remove(QLatin1String(key));
        return QJsonObject{{QStringLiteral("verifiedChain"),
                            QJsonArray{certificate(0, QStringLiteral("leaf")), broken}}};
    };
    QTest::newRow("certificate without sha256") << without("sha256") << childFailure;
    QTest::newRow("certificate without sha1") << without("sha1") << childFailure;
    QTest::newRow("certificate without derBase64") << without("derBase64") << childFailure;
    QTest::newRow("certificate without pem") << without("pem") << childFailure;
    // Both entries claim index 0 of the VERIFIED chain and so collide on the primary key.
    QTest::newRow("duplicate chain index")
        << QJsonObject{{QStringLiteral("verifiedChain"),
                        QJsonArray{certificate(0, QStringLiteral("leaf")),
                                   certificate(0, QStringLiteral("Root"))}}}
        << childFailure;
    // The verified rows already inserted go with it.
    QTest::newRow("broken received chain")
        << QJsonObject{{QStringLiteral("receivedChain"),
                        QJsonArray{QJsonObject{{QStringLiteral("chainIndex"), 0}}}}}
        << childFailure;
    // The record written before it already holds sequence 1 of the same run. The failure comes
    // from the timeline insert itself, before any certificate.
    QTest::newRow("duplicate sequence")
        << QJsonObject{{QStringLiteral("sequence"), 1}}
        << QStringLiteral("Cannot insert TLS timeline record '%1': ");
    // The time is a number where the schema requires a text, so the timeline row itself cannot be
    // inserted.
    QTest::newRow("no observation time")
        << QJsonObject{{QStringLiteral("observedAtUtc"), 20250304}}
        << QStringLiteral("Cannot insert TLS timeline record '%1': ");
}

void TestTlsEvidenceWriter::failedRecordIsRolledBackAndLatches()
{
    QFETCH(QJsonObject, members);
    QFETCH(QString, message);

    WriterFixture fixture;
    // A good record goes first, so that there is committed content the rollback must leave alone.
    QVERIFY(fixture.write(observationRecord(1)));
    QVERIFY(!fixture.write(observationRecord(2, members)));
    // One failure gives one report, although timeline row and certificates are inserted by
    // separate statements.
    QCOMPARE(fixture.reported.size(), 1);
    QVERIFY2(fixture.reported.first().startsWith(fixture.message(message)),
             qPrintable(fixture.reported.first()));
    // A sound record after it is not written either, and raises nothing more.
    QVERIFY(!fixture.write(observationRecord(3)));
    QCOMPARE(fixture.reported.size(), 1);

    // Neither the failed record nor the sound one after it is in the file. What was committed
    // before stays readable.
    QCOMPARE(sequenceOrder(fixture), QStringList{RunA + QStringLiteral(":1")});
    // Both certificates belong to record 1. A leftover of the failed record would show up with
    // another sequence in front.
    QCOMPARE(fixture.value(QStringLiteral("SELECT group_concat(sequence || chain_kind || "
                                          "chain_index) FROM tls_certificates")),
             QStringLiteral("1VERIFIED0,1VERIFIED1"));

    // Finalization after a failure must fail too and answer with the message already reported,
    // without reporting it a second time.
    checkSealingFails(fixture, fixture.reported.first());
    QCOMPARE(fixture.reported.size(), 1);
    // A latched failure concerns the record and not the file, which must still be a sound
    // database.
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

void TestTlsEvidenceWriter::reopenedFileGetsANewRun()
{
    WriterFixture fixture;
    {
        // A separate writer plays the earlier run and is destroyed at the end of the block. The
        // fixture's own writer gets its first record only afterwards and so meets an existing,
        // sealed file. It has no report callback, so its return values are checked instead.
        TlsEvidenceWriter first(fixture.path, {});
        for (const QJsonObject &record :
             {controlRecord(1, QStringLiteral("SESSION_START")), observationRecord(2),
              controlRecord(3, QStringLiteral("SESSION_END"))})
            QVERIFY(first.writeRecord(compact(record), record));
        QVERIFY(first.finalizeRequest().complete);
    }
    // Kept as it is, like the metadata rows.
    QVERIFY(fixture.change(
        QStringLiteral("INSERT INTO artifact_metadata VALUES ('examiner_note', 'copied once');")));

    // Two records of three under the other run: a count over the whole file would differ.
    QVERIFY(fixture.write(controlRecord(1, QStringLiteral("SESSION_START"), RunB)));
    QVERIFY(fixture.write(observationRecord(2, {}, RunB)));
    // The check of completeness must look at the second run alone: it has two records, while the
    // file now holds five.
    const TlsEvidenceWriter::FinalizationAnswer answer = fixture.writer.finalizeRequest();
    QVERIFY2(answer.succeeded && answer.complete, qPrintable(answer.lastError));
    QCOMPARE(fixture.reported, QStringList());

    // Sequences 1 and 2 occur under both runs without a clash, because the run identifier is part
    // of the key. The new run is appended and the old rows keep their places.
    QCOMPARE(sequenceOrder(fixture),
             QStringList({RunA + QStringLiteral(":1"), RunA + QStringLiteral(":2"),
                          RunA + QStringLiteral(":3"), RunB + QStringLiteral(":1"),
                          RunB + QStringLiteral(":2")}));
    // One observation in each run with two certificates apiece.
    QCOMPARE(fixture.rowCount(QStringLiteral("tls_certificates")), QStringLiteral("4"));
    // Opening the file again neither doubles the two rows of the writer nor removes the one it
    // does not know.
    QCOMPARE(fixture.query(QStringLiteral("SELECT metadata_key || '=' || metadata_value FROM "
                                          "artifact_metadata ORDER BY metadata_key")),
             QStringList({QStringLiteral("artifact_format=") + Format,
                          QStringLiteral("examiner_note=copied once"),
                          QStringLiteral("schema_version=1")}));
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA user_version")), QStringLiteral("1"));
}

void TestTlsEvidenceWriter::refusedFileGetsNoRecord_data()
{
    // The statements create the file before the writer sees it. The flag "untouched" tells whether
    // the whole content must be the same afterwards or just the metadata and the absence of new
    // records.
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("untouched");

    // Ends right after VALUES, so each data row appends its own list of metadata rows.
    const QString metadata =
        QStringLiteral("CREATE TABLE artifact_metadata (metadata_key TEXT PRIMARY KEY NOT NULL, "
                       "metadata_value TEXT NOT NULL); INSERT INTO artifact_metadata VALUES ");
    // The schema number is one above the 1 the writer sets. The file must be left exactly as
    // found, its unrelated table included.
    QTest::newRow("future user_version")
        << "CREATE TABLE kept(x); INSERT INTO kept VALUES (1); PRAGMA user_version = 2;"
        << "TLS SQLite '%1' has unsupported future schema version 2" << true;
    QTest::newRow("far future user_version")
        << "PRAGMA user_version = 2147483647;"
        << "TLS SQLite '%1' has unsupported future schema version 2147483647" << true;
    // The schema number fits but the format belongs to another kind of timeline, so the number
    // alone is not enough to accept a file.
    QTest::newRow("cookie timeline")
        << metadata
               + "('artifact_format', 'sablonet-cookie-timeline-sqlite'), "
                 "('schema_version', '1'); PRAGMA user_version = 1;"
        << "TLS SQLite metadata mismatch in '%1'" << false;
    // Metadata is compared as text: '1.0' does not match '1', even though both name the same
    // number.
    QTest::newRow("other metadata schema version")
        << metadata + "('artifact_format', '" + Format + "'), ('schema_version', '1.0');"
        << "TLS SQLite metadata mismatch in '%1'" << false;
    // An index names a column the old table lacks: the whole schema step is rolled back.
    QTest::newRow("foreign timeline table")
        << "CREATE TABLE timeline_records (run_id TEXT, sequence INTEGER, kept TEXT); "
           "INSERT INTO timeline_records VALUES ('r', 1, 'x');"
        << "Cannot initialize TLS SQLite '%1': no such column: observed_at_utc" << true;
}

void TestTlsEvidenceWriter::refusedFileGetsNoRecord()
{
    QFETCH(QString, statements);
    QFETCH(QString, message);
    QFETCH(bool, untouched);

    WriterFixture fixture;
    QVERIFY(fixture.change(statements));
    // The dump is the schema and rows as SQL text, taken before the writer opens the file, and
    // serves as the reference for the untouched cases.
    const QStringList dump = fixture.query(QStringLiteral(".dump"));
    // Some of the prepared files have no such table. The query then has to give the same answer
    // before and after, which also shows that the writer did not leave the table behind.
    const QStringList metadata =
        fixture.query(QStringLiteral("SELECT * FROM artifact_metadata ORDER BY 1"));

    // The refusal comes with the first record, and the second attempt must fail as well without
    // another report.
    QVERIFY(!fixture.write(controlRecord(1, QStringLiteral("SESSION_START"))));
    QVERIFY(!fixture.write(observationRecord(2)));
    QCOMPARE(fixture.reported.size(), 1);
    QVERIFY2(fixture.reported.first().startsWith(fixture.message(message)),
             qPrintable(fixture.reported.first()));
    // A refused file cannot be sealed, so neither flag of the answer may be set.
    const TlsEvidenceWriter::FinalizationAnswer answer = fixture.writer.finalizeRequest();
    QVERIFY(!answer.succeeded);
    QVERIFY(!answer.complete);

    if (untouched)
        QCOMPARE(fixture.query(QStringLiteral(".dump")), dump);
    QCOMPARE(fixture.query(QStringLiteral("SELECT * FROM artifact_metadata ORDER BY 1")), metadata);
    // The files refused for their schema number have no timeline_records table, so the query gives
    // no line at all. The default "0" lets that count as no records.
    QCOMPARE(fixture
                 .query(QStringLiteral("SELECT count(*) FROM timeline_records WHERE "
                                       "run_id = '%1'")
                            .arg(RunA))
                 .value(0, QStringLiteral("0")),
             QStringLiteral("0"));
}

void TestTlsEvidenceWriter::unopenableOutputIsReportedOnce_data()
{
    // In the messages of this test %1 stands for the temporary folder and not for the artifact,
    // since each row names a different path below it.
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty path") << ""
                                << "TLS certificate SQLite output path is empty";
    // A path of white space counts as empty, so no file with a blank name is created.
    QTest::newRow("blank path") << " \t "
                                << "TLS certificate SQLite output path is empty";
    // "blocker" is made as a plain file, so no folder can be created below it, and the failure
    // comes before the database is opened.
    QTest::newRow("folder under a file")
        << "blocker/sub/" + ArtifactName << "Cannot create TLS SQLite directory '%1/blocker/sub'";
    // The path exists but is a folder. The folder step passes and the open itself fails.
    QTest::newRow("file is a folder") << "blocker-folder"
                                      << "Cannot open TLS SQLite '%1/blocker-folder': ";
    // An in-memory database answers the journal mode "memory".
    QTest::newRow("journal mode kept")
        << ":memory:"
        << "Cannot enable DELETE journal mode for TLS SQLite ':memory:': ";
}

void TestTlsEvidenceWriter::unopenableOutputIsReportedOnce()
{
    QFETCH(QString, relativePath);
    QFETCH(QString, message);

    WriterFixture fixture(relativePath);
    // Both obstacles are made for every row, needed or not, so that the folder listing at the end
    // has one expected value for all of them.
    QVERIFY(fixture.makeFile(QStringLiteral("blocker")));
    QVERIFY(QDir(fixture.folder.path()).mkdir(QStringLiteral("blocker-folder")));
    message.replace(QLatin1String("%1"), fixture.folder.path());

    // Each attempt must fail, but only the first is reported. A writer with a bad path would
    // otherwise repeat the message for every record of the session.
    for (qint64 sequence = 1; sequence <= 3; ++sequence)
        QVERIFY(!fixture.write(observationRecord(sequence)));
    // A failed opening must also remove the connection it registered, or unused names would pile
    // up in Qt's process-wide list.
    QCOMPARE(writerConnections(), QStringList());
    QCOMPARE(fixture.reported.size(), 1);
    QVERIFY2(fixture.reported.first().startsWith(message), qPrintable(fixture.reported.first()));

    checkSealingFails(fixture, fixture.reported.first());
    QCOMPARE(fixture.reported.size(), 1);
    // The listing leaves out folders, so just the blocker remains: a failed opening leaves no
    // database file or sidecar behind.
    QCOMPARE(QDir(fixture.folder.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("blocker")});
}

void TestTlsEvidenceWriter::refusedRecordsAreReportedOnce_data()
{
    QTest::addColumn<bool>("finalizeFirst");
    QTest::addColumn<QString>("runId");
    QTest::addColumn<QString>("message");

    // The run identifier is the right one here. The refusal is due to the finalization alone, even
    // though that succeeded.
    QTest::newRow("write after finalization")
        << true << RunA << "TLS certificate write attempted after finalization";
    // The first record fixes the run of the writer, and a record of any other run is refused
    // instead of being filed under it.
    QTest::newRow("mixed run identifiers")
        << false << RunB << "TLS writer received mixed run identifiers";
    // The identifiers are compared letter by letter, so the same UUID in capitals is a different
    // run.
    QTest::newRow("run identifier in capitals")
        << false << RunA.toUpper() << "TLS writer received mixed run identifiers";
}

void TestTlsEvidenceWriter::refusedRecordsAreReportedOnce()
{
    QFETCH(bool, finalizeFirst);
    QFETCH(QString, runId);
    QFETCH(QString, message);

    WriterFixture fixture;
    // This record is accepted and sets the run identifier that the later ones are measured
    // against.
    QVERIFY(fixture.write(controlRecord(1, QStringLiteral("SESSION_START"))));
    if (finalizeFirst)
        QVERIFY(fixture.writer.finalizeRequest().complete);
    QVERIFY(!fixture.write(observationRecord(2, {}, runId)));
    QVERIFY(!fixture.write(observationRecord(3, {}, runId)));
    // Its own run's records are not written either once it failed.
    QVERIFY(!fixture.write(observationRecord(4)));
    // Compared whole and not by its beginning: these refusals come from the writer itself and have
    // no database text at the end. Three refused records leave one report.
    QCOMPARE(fixture.reported, QStringList{message});
    QCOMPARE(sequenceOrder(fixture), QStringList{RunA + QStringLiteral(":1")});

    // The checks are skipped: the answer is the refusal.
    checkSealingFails(fixture, message);
    QCOMPARE(fixture.reported, QStringList{message});
}

void TestTlsEvidenceWriter::sealingCheckFailsOnAlteredFile_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QStringList>("messages");

    const QString completeness =
        QStringLiteral("TLS SQLite current-run completeness check failed for '%1'");
    // The foreign key check looks for certificate rows without a parent record. Rows that need
    // such an orphan switch enforcement off for their own connection first, because otherwise
    // SQLite would reject the insert, or the cascade would delete the certificates along with the
    // record.
    const QString foreignKeys = QStringLiteral("TLS SQLite foreign_key_check failed for '%1'");
    // The control record has no certificates, so no orphan arises. The last sequence is still 2,
    // but one row is left where two were written, and the count alone reveals it.
    QTest::newRow("control record removed")
        << "DELETE FROM timeline_records WHERE sequence = 1;" << QStringList{completeness};
    // The opposite case: three rows where two were written, and a last sequence of 9 where the
    // writer ended at 2.
    QTest::newRow("record of the run added")
        << "INSERT INTO timeline_records (run_id, sequence, schema_version, record_type, "
           "observed_at_utc, monotonic_milliseconds, record_json, evidence_json) SELECT run_id, "
           "9, 1, 'SESSION_END', '', 0, '{}', '{}' FROM timeline_records LIMIT 1;"
        << QStringList{completeness};
    // No record has sequence 99, so the copied row has no parent. The timeline rows are unchanged,
    // and the completeness check therefore stays silent.
    QTest::newRow("orphan certificate row")
        << "PRAGMA foreign_keys = OFF; INSERT INTO tls_certificates SELECT run_id, 99, chain_kind, "
           "chain_index, sha256, "
           "sha1, der_base64, pem, version, serial_hex, subject_display_name, "
           "issuer_display_name, effective_utc, expiry_utc, is_blacklisted, is_self_signed, "
           "subject_attributes_json, issuer_attributes_json, alternative_names_json, "
           "public_key_json, extensions_json, certificate_json FROM tls_certificates LIMIT 1;"
        << QStringList{foreignKeys};
    // Each check reports, whatever the one before it found.
    QTest::newRow("observation removed, its certificates kept")
        << "PRAGMA foreign_keys = OFF; DELETE FROM timeline_records WHERE sequence = 2;"
        << QStringList{completeness, foreignKeys};
}

void TestTlsEvidenceWriter::sealingCheckFailsOnAlteredFile()
{
    QFETCH(QString, statements);
    QFETCH(QStringList, messages);

    WriterFixture fixture;
    QVERIFY(fixture.write(controlRecord(1, QStringLiteral("SESSION_START"))));
    QVERIFY(fixture.write(observationRecord(2)));
    // The file is altered by another connection while the writer still has it open, after the last
    // record and before the sealing. The write-ahead log makes such a write possible between two
    // transactions.
    QVERIFY(fixture.change(statements));

    const TlsEvidenceWriter::FinalizationAnswer answer = fixture.writer.finalizeRequest();
    // Iterates by reference so that the path is filled into the list itself, which is then
    // compared as a whole.
    for (QString &message : messages)
        message = fixture.message(message);
    // The order matters too: completeness is reported before foreign keys.
    QCOMPARE(fixture.reported, messages);
    QVERIFY(!answer.succeeded);
    QVERIFY(!answer.complete);
    // With several failed checks the answer carries the last message, while the reports hold all
    // of them.
    QCOMPARE(answer.lastError, messages.last());
}

// The check compares the count and the last sequence; it does not ask for a dense run.
void TestTlsEvidenceWriter::sequenceGapsAreComplete()
{
    WriterFixture fixture;
    // Four records with a last sequence of 12. Count and last number each match what was written,
    // so the gaps between them are accepted.
    for (const qint64 sequence : {1, 5, 9, 12})
        QVERIFY(fixture.write(observationRecord(sequence)));
    const TlsEvidenceWriter::FinalizationAnswer answer = fixture.writer.finalizeRequest();
    QVERIFY2(answer.succeeded && answer.complete, qPrintable(answer.lastError));
}

void TestTlsEvidenceWriter::secondFinalizationAnswersFromTheFlags()
{
    WriterFixture fixture;
    // The steps are those of the shared check in the fixture. A single control record is enough
    // content for it.
    checkSecondFinalizationSealsNothing(fixture, controlRecord(1, QStringLiteral("SESSION_START")));
}

// The run after it, with the reader gone, takes the log up and seals the file whole.
void TestTlsEvidenceWriter::heldFileFailsFinalizationUntilTheNextRun()
{
    WriterFixture fixture;
    // SQLite can leave the write-ahead log only when no other connection uses the file, so a
    // reader that holds it makes the switch fail. The log files then stay beside the artifact,
    // which is the second message, with %2 for their names.
    checkHeldFileFailsSealing(
        fixture, observationRecord(1),
        {QStringLiteral("Cannot return TLS SQLite '%1' to DELETE journal mode: "
                        "database is locked Unable to fetch row"),
         QStringLiteral("TLS SQLite finalization left sidecars beside '%1': %2")});
    // The rest builds on the state the helper leaves, a file with its log still beside it, and
    // would mean nothing after a failure there.
    if (QTest::currentTestFailed())
        return;

    // Any report from the second writer fails the test. QFAIL returns from the lambda only, but
    // the failure is recorded, and the checks below still run.
    TlsEvidenceWriter next(fixture.path,
                           [](const QString &message) { QFAIL(qPrintable(message)); });
    // The bytes need not match the object, as the columns are filled from the object. RunB is
    // needed because sequence 1 of RunA is already in the file.
    QVERIFY(next.writeRecord("{}", observationRecord(1, {}, RunB)));
    const TlsEvidenceWriter::FinalizationAnswer answer = next.finalizeRequest();
    QVERIFY2(answer.succeeded && answer.complete, qPrintable(answer.lastError));
    // The record of the first run was still in the log when its finalization failed. Its presence
    // here shows that nothing of it was lost.
    QCOMPARE(sequenceOrder(fixture),
             QStringList({RunA + QStringLiteral(":1"), RunB + QStringLiteral(":1")}));
    // The write-ahead mode is recorded in the file and outlasts the connection that set it.
    // Reading "delete" from another connection shows that the file itself was switched back.
    QCOMPARE(fixture.value(QStringLiteral("PRAGMA journal_mode")), QStringLiteral("delete"));
    // The artifact is alone in its folder, so it can be copied as a single file without leaving
    // records behind in a log.
    QCOMPARE(QDir(fixture.folder.path()).entryList(QDir::Files), QStringList{ArtifactName});
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTlsEvidenceWriter)
#include "tst_tlsevidencewriter.moc"
