#include "traffic/timelines/cookierecordcolumns.h"
#include "traffic/timelines/sqliteevidencetable.h"
#include "traffic/timelines/sqliteevidencevalue.h"

#include <QSqlQuery>
#include <QVariant>

namespace CookieRecordColumns {

namespace {

// Where a column's value comes from: the record, its "cookie" object or that cookie's
// "partitionKey" object.
enum class Source { Record, Cookie, Partition };

// How a JSON value becomes a column value (see bindValue); Serialized takes the record's
// own bytes instead.
enum class Rule { Value, Flag, Array, Object, StringOnly, Serialized };

using Column = SqliteEvidenceColumn<Source, Rule>;
using S = Source;
using R = Rule;

// The columns in table order; the CREATE text, the insert and the binding are all made
// from this one list.
constexpr Column Columns[] = {
    {"sequence", "INTEGER NOT NULL", S::Record, "sequence", R::Value},
    {"schema_version", "INTEGER NOT NULL", S::Record, "schemaVersion", R::Value},
    {"record_type", "TEXT NOT NULL", S::Record, "recordType", R::Value},
    {"run_id", "TEXT NOT NULL", S::Record, "runId", R::Value},
    {"observed_at_utc", "TEXT NOT NULL", S::Record, "observedAtUtc", R::Value},
    {"monotonic_milliseconds", "INTEGER NOT NULL", S::Record, "monotonicMilliseconds", R::Value},
    {"profile_id", "TEXT", S::Record, "profileId", R::Value},
    {"control_type", "TEXT", S::Record, "controlType", R::Value},
    {"event_type", "TEXT", S::Record, "eventType", R::Value},
    {"signal_name", "TEXT", S::Record, "signal", R::Value},
    {"signal_layer", "TEXT", S::Record, "signalLayer", R::Value},
    {"source_signal_layer", "TEXT", S::Record, "sourceSignalLayer", R::Value},
    {"raw_sequence", "INTEGER", S::Record, "rawSequence", R::Value},
    {"source_snapshot_sequence", "INTEGER", S::Record, "sourceSnapshotSequence", R::Value},
    {"snapshot_request_sequence", "INTEGER", S::Record, "snapshotRequestSequence", R::Value},
    {"source_qt_signal_sequences_json", "TEXT", S::Record, "sourceQtSignalSequences", R::Array},
    {"chromium_change_cause", "TEXT", S::Record, "chromiumChangeCause", R::Value},
    {"chromium_change_causes_json", "TEXT", S::Record, "chromiumChangeCauses", R::Array},
    {"derivation", "TEXT", S::Record, "derivation", R::Value},
    {"details_text", "TEXT", S::Record, "details", R::StringOnly},
    {"details_json", "TEXT", S::Record, "details", R::Object},
    {"cookie_name", "TEXT", S::Cookie, "name", R::Value},
    {"cookie_name_base64", "TEXT", S::Cookie, "nameBase64", R::Value},
    {"cookie_value", "TEXT", S::Cookie, "value", R::Value},
    {"cookie_value_base64", "TEXT", S::Cookie, "valueBase64", R::Value},
    {"cookie_domain", "TEXT", S::Cookie, "domain", R::Value},
    {"cookie_path", "TEXT", S::Cookie, "path", R::Value},
    {"cookie_path_base64", "TEXT", S::Cookie, "pathBase64", R::Value},
    {"cookie_creation_utc", "TEXT", S::Cookie, "creationUtc", R::Value},
    {"cookie_expires_utc", "TEXT", S::Cookie, "expiresUtc", R::Value},
    {"cookie_last_access_utc", "TEXT", S::Cookie, "lastAccessUtc", R::Value},
    {"cookie_last_update_utc", "TEXT", S::Cookie, "lastUpdateUtc", R::Value},
    {"cookie_creation_microseconds", "INTEGER", S::Cookie,
     "creationTimeMicrosecondsSinceUnixEpoch", R::Value},
    {"cookie_expiration_microseconds", "INTEGER", S::Cookie,
     "expirationTimeMicrosecondsSinceUnixEpoch", R::Value},
    {"cookie_last_access_microseconds", "INTEGER", S::Cookie,
     "lastAccessTimeMicrosecondsSinceUnixEpoch", R::Value},
    {"cookie_last_update_microseconds", "INTEGER", S::Cookie,
     "lastUpdateTimeMicrosecondsSinceUnixEpoch", R::Value},
    {"cookie_persistent", "INTEGER", S::Cookie, "persistent", R::Flag},
    {"cookie_session", "INTEGER", S::Cookie, "sessionCookie", R::Flag},
    {"cookie_secure_attribute", "INTEGER", S::Cookie, "secureAttribute", R::Flag},
    {"cookie_effective_secure", "INTEGER", S::Cookie, "effectiveSecure", R::Flag},
    {"cookie_http_only", "INTEGER", S::Cookie, "httpOnly", R::Flag},
    {"cookie_domain_cookie", "INTEGER", S::Cookie, "domainCookie", R::Flag},
    {"cookie_host_cookie", "INTEGER", S::Cookie, "hostCookie", R::Flag},
    {"cookie_same_site", "TEXT", S::Cookie, "sameSite", R::Value},
    {"cookie_priority", "TEXT", S::Cookie, "priority", R::Value},
    {"cookie_source_scheme", "TEXT", S::Cookie, "sourceScheme", R::Value},
    {"cookie_source_port", "INTEGER", S::Cookie, "sourcePort", R::Value},
    {"cookie_source_type", "TEXT", S::Cookie, "sourceType", R::Value},
    {"cookie_partitioned", "INTEGER", S::Cookie, "partitioned", R::Flag},
    {"cookie_partition_top_level_site", "TEXT", S::Partition, "topLevelSite", R::Value},
    {"cookie_partition_site_debug_string", "TEXT", S::Partition, "siteDebugString", R::Value},
    {"cookie_partition_site_opaque", "INTEGER", S::Partition, "siteOpaque", R::Flag},
    {"cookie_partition_cross_site_ancestor", "INTEGER", S::Partition, "hasCrossSiteAncestor",
     R::Flag},
    {"cookie_partition_has_nonce", "INTEGER", S::Partition, "hasNonce", R::Flag},
    {"cookie_partition_nonce", "TEXT", S::Partition, "nonce", R::Value},
    {"cookie_partition_from_script", "INTEGER", S::Partition, "fromScript", R::Flag},
    {"cookie_partition_serializable", "INTEGER", S::Partition, "serializable", R::Flag},
    {"cookie_partition_forbids_unpartitioned_access", "INTEGER", S::Partition,
     "forbidsUnpartitionedCookieAccess", R::Flag},
    {"cookie_equivalence_key_base64", "TEXT", S::Cookie, "equivalenceKeyBase64", R::Value},
    {"cookie_strict_unique_key_base64", "TEXT", S::Cookie, "strictUniqueKeyBase64", R::Value},
    {"cookie_metadata_fidelity", "TEXT", S::Cookie, "metadataFidelity", R::Value},
    {"cookie_unavailable_fields_json", "TEXT", S::Cookie, "unavailableFields", R::Array},
    {"cookie_qt_raw_full_base64", "TEXT", S::Cookie, "qtNetworkCookieRawFullBase64", R::Value},
    {"cookie_json", "TEXT", S::Record, "cookie", R::Object},
    {"previous_cookie_json", "TEXT", S::Record, "previousCookie", R::Object},
    {"evidence_json", "TEXT NOT NULL", S::Record, "", R::Serialized},
};

constexpr SqliteEvidenceTable<Column> Table("timeline_records", Columns,
                                            "UNIQUE(run_id, sequence)");

QVariant bindValue(const QJsonValue &value, Rule rule)
{
    switch (rule) {
    case Rule::Value:
        return SqliteEvidenceValue::fromJson(value);
    case Rule::Flag:
        return value.isBool() ? QVariant(int(value.toBool())) : QVariant();
    case Rule::Array:
        return value.isArray() ? SqliteEvidenceValue::fromJson(value) : QVariant();
    case Rule::Object:
        return value.isObject() ? SqliteEvidenceValue::fromJson(value) : QVariant();
    case Rule::StringOnly:
        return value.isString() ? SqliteEvidenceValue::fromJson(value) : QVariant();
    case Rule::Serialized:
        break;
    }
    return {};
}

const QJsonObject &sourceObject(Source source, const QJsonObject &record,
                                const QJsonObject &cookie, const QJsonObject &partition)
{
    switch (source) {
    case Source::Cookie:
        return cookie;
    case Source::Partition:
        return partition;
    case Source::Record:
        break;
    }
    return record;
}

} // namespace

QString createTableStatement()
{
    return Table.createStatement();
}

QString insertStatement()
{
    return Table.insertStatement();
}

void bindRecord(QSqlQuery &insert, const QByteArray &serialized, const QJsonObject &record)
{
    // A missing or non-object cookie or partition key reads as an empty object.
    const QJsonObject cookie = record.value(QLatin1String("cookie")).toObject();
    const QJsonObject partition = cookie.value(QLatin1String("partitionKey")).toObject();
    const QString evidence = QString::fromUtf8(serialized);
    Table.bind(insert, [&](const Column &column) {
        if (column.rule == Rule::Serialized)
            return QVariant(evidence);
        const QJsonObject &object = sourceObject(column.source, record, cookie, partition);
        return bindValue(object.value(QLatin1String(column.key)), column.rule);
    });
}

} // namespace CookieRecordColumns
