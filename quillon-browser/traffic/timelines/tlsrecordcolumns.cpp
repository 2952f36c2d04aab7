/*
 * Turns one TLS timeline record, held as JSON, into SQL text and bound values for the two SQLite
 * tables. Two constexpr column lists drive everything: each entry names the SQL column, the JSON
 * object to read, the member and the conversion rule, so the CREATE text, the insert text and the
 * binding share one column order. A bind function fills a Row, bindRow walks the table's columns,
 * and columnValue either takes a value of the whole row or passes the named member to memberValue.
 * The lists are constant and a Row is local to its call, so calls share no changing state.
 */
#include "traffic/timelines/tlsrecordcolumns.h"
#include "traffic/timelines/sqliteevidencetable.h"
#include "traffic/timelines/sqliteevidencevalue.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QVariant>

namespace TlsRecordColumns {

namespace {

// The object a column's member is read from: the record, its "connection" object, the leaf
// certificate (first of the verified chain, else of the received chain) or one element of a
// chain.
enum class Source { Record, Connection, Leaf, Certificate };

// Text, Integer, Integer32, AsIs, Flag, ArrayText and ObjectText convert the member named by
// the column; the others take a value of the row as a whole.
enum class Rule {
    // Null unless the member is a JSON string; a number is not turned into text.
    Text,
    // Full 64-bit range. An absent, non-numeric or fractional member becomes 0, so a NOT NULL
    // column still gets a value.
    Integer,
    // As Integer, but a whole number outside the int range also becomes 0: 3000000000 is kept by
    // Integer and becomes 0 here.
    Integer32,
    AsIs,
    // 1 for JSON true, 0 for everything else. An absent member and a false one are therefore
    // stored alike, and a JSON number 1 gives 0.
    Flag,
    ArrayText,
    ObjectText,
    VerifiedCount,
    ReceivedCount,
    // Length of the received chain, or of the verified chain when none was received.
    ChainCount,
    RecordJson,
    CertificateJson,
    // From here on the values come from the caller of bindCertificateRow, not from the
    // certificate's JSON.
    RunId,
    Sequence,
    ChainKind,
};

using Column = SqliteEvidenceColumn<Source, Rule>;
using S = Source;
using R = Rule;

// Both tables in column order; CREATE, insert and binding are all made from these lists.
constexpr Column TimelineColumns[] = {
    {"run_id", "TEXT NOT NULL", S::Record, "runId", R::Text},
    {"sequence", "INTEGER NOT NULL", S::Record, "sequence", R::Integer},
    {"schema_version", "INTEGER NOT NULL", S::Record, "schemaVersion", R::Integer32},
    {"record_type", "TEXT NOT NULL", S::Record, "recordType", R::Text},
    {"observed_at_utc", "TEXT NOT NULL", S::Record, "observedAtUtc", R::Text},
    {"monotonic_milliseconds", "INTEGER NOT NULL", S::Record, "monotonicMilliseconds", R::Integer},
    {"profile_id", "TEXT", S::Record, "profileId", R::AsIs},
    {"event_type", "TEXT", S::Record, "eventType", R::AsIs},
    {"url", "TEXT", S::Record, "url", R::AsIs},
    {"scheme", "TEXT", S::Record, "scheme", R::AsIs},
    {"host", "TEXT", S::Record, "host", R::AsIs},
    {"port", "INTEGER", S::Record, "port", R::AsIs},
    {"terminal_status", "TEXT", S::Record, "terminalStatus", R::AsIs},
    {"leaf_sha256", "TEXT", S::Record, "leafSha256", R::AsIs},
    {"verified_chain_sha256", "TEXT", S::Record, "verifiedChainSha256", R::AsIs},
    {"received_chain_sha256", "TEXT", S::Record, "receivedChainSha256", R::AsIs},
    {"previous_leaf_sha256", "TEXT", S::Record, "previousLeafSha256", R::AsIs},
    {"previous_chain_sha256", "TEXT", S::Record, "previousChainSha256", R::AsIs},
    {"certificate_status", "INTEGER", S::Connection, "certificateStatus", R::AsIs},
    {"certificate_has_error", "INTEGER", S::Connection, "certificateHasError", R::Flag},
    {"tls_protocol", "TEXT", S::Connection, "tlsProtocol", R::AsIs},
    {"cipher_suite", "INTEGER", S::Connection, "cipherSuite", R::AsIs},
    {"key_exchange", "TEXT", S::Connection, "keyExchange", R::AsIs},
    {"cipher", "TEXT", S::Connection, "cipher", R::AsIs},
    {"message_authentication", "TEXT", S::Connection, "messageAuthentication", R::AsIs},
    {"aead", "INTEGER", S::Connection, "aead", R::Flag},
    {"tls13", "INTEGER", S::Connection, "tls13", R::Flag},
    {"issued_by_known_root", "INTEGER", S::Connection, "issuedByKnownRoot", R::Flag},
    {"pkp_bypassed", "INTEGER", S::Connection, "pkpBypassed", R::Flag},
    {"client_certificate_sent", "INTEGER", S::Connection, "clientCertificateSent", R::Flag},
    {"encrypted_client_hello", "INTEGER", S::Connection, "encryptedClientHello", R::Flag},
    {"handshake_type", "TEXT", S::Connection, "handshakeType", R::AsIs},
    {"key_exchange_group", "TEXT", S::Connection, "keyExchangeGroup", R::AsIs},
    {"peer_signature_algorithm", "TEXT", S::Connection, "peerSignatureAlgorithm", R::AsIs},
    {"navigation_id", "INTEGER", S::Record, "navigationId", R::AsIs},
    {"net_error_code", "INTEGER", S::Record, "netErrorCode", R::AsIs},
    {"connection_info_raw", "INTEGER", S::Record, "connectionInfoRaw", R::AsIs},
    {"connection_status", "INTEGER", S::Record, "connectionStatus", R::AsIs},
    {"committed", "INTEGER", S::Record, "committed", R::Flag},
    {"error_page", "INTEGER", S::Record, "errorPage", R::Flag},
    {"response_cached", "INTEGER", S::Record, "responseCached", R::Flag},
    {"fatal_certificate_error", "INTEGER", S::Record, "fatalCertificateError", R::Flag},
    {"remote_endpoint", "TEXT", S::Record, "remoteEndpoint", R::AsIs},
    {"connection_info", "TEXT", S::Record, "connectionInfo", R::AsIs},
    {"public_key_hashes_json", "TEXT", S::Record, "publicKeyHashes", R::ArrayText},
    {"public_key_hashes_sha256_json", "TEXT", S::Record, "publicKeyHashesSha256", R::ArrayText},
    {"tls_version_id", "INTEGER", S::Record, "tlsVersionId", R::AsIs},
    {"handshake_type_raw", "INTEGER", S::Record, "handshakeTypeRaw", R::AsIs},
    {"signed_certificate_timestamps_json", "TEXT", S::Record, "signedCertificateTimestamps",
     R::ArrayText},
    {"ct_policy_compliance", "INTEGER", S::Record, "ctPolicyCompliance", R::AsIs},
    {"ocsp_response_status", "INTEGER", S::Record, "ocspResponseStatus", R::AsIs},
    {"ocsp_revocation_status", "INTEGER", S::Record, "ocspRevocationStatus", R::AsIs},
    {"key_exchange_group_raw", "INTEGER", S::Record, "keyExchangeGroupRaw", R::AsIs},
    {"peer_signature_algorithm_raw", "INTEGER", S::Record, "peerSignatureAlgorithmRaw", R::AsIs},
    {"leaf_subject", "TEXT", S::Leaf, "subjectDisplayName", R::Text},
    {"leaf_issuer", "TEXT", S::Leaf, "issuerDisplayName", R::Text},
    {"valid_from_utc", "TEXT", S::Leaf, "effectiveUtc", R::Text},
    {"valid_to_utc", "TEXT", S::Leaf, "expiryUtc", R::Text},
    {"verified_chain_length", "INTEGER", S::Record, "", R::VerifiedCount},
    {"received_chain_length", "INTEGER", S::Record, "", R::ReceivedCount},
    {"chain_length", "INTEGER", S::Record, "", R::ChainCount},
    {"record_json", "TEXT NOT NULL", S::Record, "", R::RecordJson},
    {"evidence_json", "TEXT NOT NULL", S::Record, "", R::RecordJson},
};

// The first three columns tie a certificate to its timeline row and have no JSON key, because
// their values are handed in beside the certificate. A missing sha256, sha1, derBase64 or pem
// becomes null under the Text rule and violates NOT NULL, so the insert fails. The JSON text
// columns instead fall back to an empty object or array.
constexpr Column CertificateColumns[] = {
    {"run_id", "TEXT NOT NULL", S::Certificate, "", R::RunId},
    {"sequence", "INTEGER NOT NULL", S::Certificate, "", R::Sequence},
    {"chain_kind", "TEXT NOT NULL", S::Certificate, "", R::ChainKind},
    {"chain_index", "INTEGER NOT NULL", S::Certificate, "chainIndex", R::Integer32},
    {"sha256", "TEXT NOT NULL", S::Certificate, "sha256", R::Text},
    {"sha1", "TEXT NOT NULL", S::Certificate, "sha1", R::Text},
    {"der_base64", "TEXT NOT NULL", S::Certificate, "derBase64", R::Text},
    {"pem", "TEXT NOT NULL", S::Certificate, "pem", R::Text},
    {"version", "TEXT", S::Certificate, "version", R::Text},
    {"serial_hex", "TEXT", S::Certificate, "serialHex", R::Text},
    {"subject_display_name", "TEXT", S::Certificate, "subjectDisplayName", R::Text},
    {"issuer_display_name", "TEXT", S::Certificate, "issuerDisplayName", R::Text},
    {"effective_utc", "TEXT", S::Certificate, "effectiveUtc", R::Text},
    {"expiry_utc", "TEXT", S::Certificate, "expiryUtc", R::Text},
    {"is_blacklisted", "INTEGER", S::Certificate, "isBlacklisted", R::Flag},
    {"is_self_signed", "INTEGER", S::Certificate, "isSelfSigned", R::Flag},
    {"subject_attributes_json", "TEXT NOT NULL", S::Certificate, "subjectAttributes",
     R::ObjectText},
    {"issuer_attributes_json", "TEXT NOT NULL", S::Certificate, "issuerAttributes", R::ObjectText},
    {"alternative_names_json", "TEXT NOT NULL", S::Certificate, "alternativeNames", R::ObjectText},
    {"public_key_json", "TEXT NOT NULL", S::Certificate, "publicKey", R::ObjectText},
    {"extensions_json", "TEXT NOT NULL", S::Certificate, "extensions", R::ArrayText},
    {"certificate_json", "TEXT NOT NULL", S::Certificate, "", R::CertificateJson},
};

using EvidenceTable = SqliteEvidenceTable<Column>;

// A second record with the same run and sequence is refused by this key. Two records of one run
// that both lack a sequence would both be stored as 0 and so collide.
constexpr EvidenceTable TimelineTable("timeline_records", TimelineColumns,
                                      "PRIMARY KEY (run_id, sequence)");
// With chain_kind in the key, both chains of one record can hold the same index, such as VERIFIED
// 0 and RECEIVED 0. The foreign key needs the timeline row to be inserted before its certificates,
// with exactly the same run and sequence. SQLite enforces the reference and the cascade only on
// connections where foreign key support is switched on.
constexpr EvidenceTable CertificateTable(
    "tls_certificates", CertificateColumns,
    "PRIMARY KEY (run_id, sequence, chain_kind, chain_index), "
    "FOREIGN KEY (run_id, sequence) REFERENCES timeline_records(run_id, sequence) "
    "ON DELETE CASCADE");

// The returned reference is to a constant at namespace scope, so it stays valid for the whole run.
// A new Table value needs its own case here, otherwise it gets the timeline's definition.
const EvidenceTable &definition(Table table)
{
    return table == Table::Certificates ? CertificateTable : TimelineTable;
}

// Everything one row is made of; the objects a column may read from, and the row's values.
struct Row
{
    // A timeline row fills record, connection, leaf, both chains and compactJson; a certificate
    // row fills certificate, runId, sequence and chainKind. Whatever a row kind does not use keeps
    // its default, so a column that names a source of the other kind would read an empty object
    // without any error.
    QJsonObject record;
    QJsonObject connection;
    QJsonObject leaf;
    QJsonObject certificate;
    QJsonArray verifiedChain;
    QJsonArray receivedChain;
    QString compactJson;
    QString runId;
    qint64 sequence = 0;
    QString chainKind;
};

// Returns a reference into row rather than a copy, so it must not outlive the row.
const QJsonObject &sourceObject(Source source, const Row &row)
{
    switch (source) {
    case Source::Connection:
        return row.connection;
    case Source::Leaf:
        return row.leaf;
    case Source::Certificate:
        return row.certificate;
    // Record leaves the switch for the final return, which also gives the function a result after
    // the last case.
    case Source::Record:
        break;
    }
    return row.record;
}

// A rule that converts the column's member.
QVariant memberValue(const QJsonValue &value, Rule rule)
{
    switch (rule) {
    case Rule::Text:
        // An invalid QVariant is bound as SQL NULL. For example, a runId given as the number 5
        // becomes null, and the NOT NULL on run_id then rejects the row.
        return value.isString() ? QVariant(value.toString()) : QVariant();
    case Rule::Integer:
        return value.toInteger();
    case Rule::Integer32:
        return value.toInt();
    case Rule::Flag:
        // SQLite has no boolean type, so the flag is stored as the integer 0 or 1.
        return int(value.toBool());
    case Rule::ArrayText:
        // toArray gives an empty array for an absent member or one of another type, so the column
        // receives JSON text rather than null. toObject does the same with an empty object in the
        // next case.
        return SqliteEvidenceValue::compactJson(value.toArray());
    case Rule::ObjectText:
        return SqliteEvidenceValue::compactJson(value.toObject());
    // AsIs arrives here. The rules for a whole row do not, since columnValue has answered them
    // before calling.
    default:
        break;
    }
    return SqliteEvidenceValue::fromJson(value);
}

// Rules that concern the whole row are settled first, as their columns have no usable key. The
// remaining rules look up the column's key in its source object, where an absent member gives an
// undefined value that memberValue then converts. A new whole-row rule must get a case here, or it
// would be treated as a member lookup.
QVariant columnValue(const Column &column, const Row &row)
{
    switch (column.rule) {
    case Rule::VerifiedCount:
        return qint64(row.verifiedChain.size());
    case Rule::ReceivedCount:
        return qint64(row.receivedChain.size());
    case Rule::ChainCount:
        // The received chain has priority here, whereas leafOf prefers the verified one. With 3
        // verified and 2 received certificates, verified_chain_length is 3, received_chain_length
        // 2 and chain_length 2; with none received, chain_length is 3.
        return qint64(row.receivedChain.isEmpty() ? row.verifiedChain.size()
                                                  : row.receivedChain.size());
    case Rule::RecordJson:
        return row.compactJson;
    case Rule::CertificateJson:
        return SqliteEvidenceValue::compactJson(row.certificate);
    case Rule::RunId:
        return row.runId;
    case Rule::Sequence:
        return row.sequence;
    case Rule::ChainKind:
        return row.chainKind;
    default:
        break;
    }
    return memberValue(sourceObject(column.source, row).value(QLatin1String(column.key)),
                       column.rule);
}

// The query must have been prepared from insertStatement for the same table, because placeholders
// are matched to columns by position alone. The lambda refers to row, which outlives the bind
// call.
void bindRow(QSqlQuery &insert, Table table, const Row &row)
{
    definition(table).bind(insert,
                           [&row](const Column &column) { return columnValue(column, row); });
}

// The verified chain wins: with verified A, B and received C the leaf is A, and with no verified
// chain it is C. When both are empty, the four leaf columns become null, since the Text rule finds
// no string.
QJsonObject leafOf(const QJsonArray &verifiedChain, const QJsonArray &receivedChain)
{
    // Out of range, at gives an undefined value: no leaf, an empty object.
    return (verifiedChain.isEmpty() ? receivedChain : verifiedChain).at(0).toObject();
}

} // namespace

QString createTableStatement(Table table)
{
    return definition(table).createStatement();
}

QString insertStatement(Table table)
{
    return definition(table).insertStatement();
}

// Uses the same Text rule as the run_id column, so the identifier given to certificate rows equals
// the one in the timeline row they refer to. A null result turns into a null string.
QString runIdOf(const QJsonObject &record)
{
    return memberValue(record.value(QLatin1String("runId")), Rule::Text).toString();
}

// Must stay in step with the Integer rule of the sequence column, or the certificates' foreign key
// would point to a row that does not exist.
qint64 sequenceOf(const QJsonObject &record)
{
    return record.value(QLatin1String("sequence")).toInteger();
}

// The JSON text comes ready-made beside the parsed record and is not rebuilt from it. The caller
// must pass the text and the object of the same record, as nothing here compares them.
void bindTimelineRow(QSqlQuery &insert, const QByteArray &compactJson, const QJsonObject &record)
{
    Row row;
    row.record = record;
    // Without a connection object this is empty: the connection flags are stored as 0 and the
    // other connection columns convert an undefined value.
    row.connection = record.value(QLatin1String("connection")).toObject();
    row.verifiedChain = record.value(QLatin1String("verifiedChain")).toArray();
    row.receivedChain = record.value(QLatin1String("receivedChain")).toArray();
    // Needs both chains, so it follows their assignment.
    row.leaf = leafOf(row.verifiedChain, row.receivedChain);
    // Made a string because the SQLite driver binds a QByteArray as a BLOB, while record_json and
    // evidence_json are TEXT.
    row.compactJson = QString::fromUtf8(compactJson);
    bindRow(insert, Table::Timeline, row);
}

// runId and sequence should come from runIdOf and sequenceOf on the record that holds this chain,
// so that they match its timeline row. The position in the chain is read from the certificate's
// own chainIndex member; if that is absent it becomes 0, and a second such certificate in the same
// chain violates the primary key.
void bindCertificateRow(QSqlQuery &insert, const QString &runId, qint64 sequence,
                        const QString &chainKind, const QJsonObject &certificate)
{
    Row row;
    row.certificate = certificate;
    row.runId = runId;
    row.sequence = sequence;
    row.chainKind = chainKind;
    bindRow(insert, Table::Certificates, row);
}

} // namespace TlsRecordColumns
