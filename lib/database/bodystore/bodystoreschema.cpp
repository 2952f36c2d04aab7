#include "bodystoreschema.h"

#include "firebird/dbutil.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

const int SchemaVersion = 1;

const char *const CreateBodyTable
    = "CREATE TABLE \"RRBody\" ("
      "\"ID\" BIGINT NOT NULL, "
      "\"CaptureId\" VARCHAR(128) CHARACTER SET UTF8 NOT NULL, "
      "\"Direction\" SMALLINT NOT NULL, "
      "\"RedirectIndex\" BIGINT NOT NULL, "
      "\"Attempt\" BIGINT NOT NULL, "
      "\"Delivery\" VARCHAR(64) CHARACTER SET UTF8, "
      "\"State\" VARCHAR(24) NOT NULL, "
      "\"ExpectedSize\" BIGINT, "
      "\"CapturedSize\" BIGINT DEFAULT 0 NOT NULL, "
      "\"NextSequence\" BIGINT DEFAULT 0 NOT NULL, "
      "\"SHA256\" VARCHAR(64), "
      "\"ErrorText\" BLOB SUB_TYPE TEXT CHARACTER SET UTF8, "
      "\"CreatedUtc\" BIGINT NOT NULL, "
      "\"UpdatedUtc\" BIGINT NOT NULL, "
      "\"CompletedUtc\" BIGINT, "
      "CONSTRAINT \"PK_RRBody\" PRIMARY KEY (\"ID\"), "
      "CONSTRAINT \"UQ_RRBody_Capture\" UNIQUE (\"CaptureId\", \"Direction\", "
      "\"RedirectIndex\", \"Attempt\"), "
      "CONSTRAINT \"CK_RRBody_Direction\" CHECK (\"Direction\" IN (0, 1)), "
      "CONSTRAINT \"CK_RRBody_Segment\" CHECK (\"RedirectIndex\" >= 0 AND \"Attempt\" >= 0), "
      "CONSTRAINT \"CK_RRBody_Sizes\" CHECK ((\"ExpectedSize\" IS NULL OR "
      "\"ExpectedSize\" >= 0) AND \"CapturedSize\" >= 0 AND \"NextSequence\" >= 0), "
      "CONSTRAINT \"CK_RRBody_State\" CHECK (\"State\" IN ('open', 'complete', "
      "'incomplete', 'storage-error')))";

const char *const CreateChunkTable
    = "CREATE TABLE \"RRBodyChunk\" ("
      "\"BodyId\" BIGINT NOT NULL, "
      "\"SequenceNo\" BIGINT NOT NULL, "
      "\"ByteOffset\" BIGINT NOT NULL, "
      "\"ByteLength\" BIGINT NOT NULL, "
      "\"ChunkSHA256\" VARCHAR(64) NOT NULL, "
      "\"Data\" BLOB SUB_TYPE 0 NOT NULL, "
      "CONSTRAINT \"PK_RRBodyChunk\" PRIMARY KEY (\"BodyId\", \"SequenceNo\"), "
      "CONSTRAINT \"UQ_RRBodyChunk_Offset\" UNIQUE (\"BodyId\", \"ByteOffset\"), "
      "CONSTRAINT \"FK_RRBodyChunk_Body\" FOREIGN KEY (\"BodyId\") "
      "REFERENCES \"RRBody\" (\"ID\") ON DELETE CASCADE, "
      "CONSTRAINT \"CK_RRBodyChunk_Values\" CHECK (\"SequenceNo\" >= 0 AND "
      "\"ByteOffset\" >= 0 AND \"ByteLength\" > 0 AND \"ByteLength\" <= 65536))";

const char *const CreateLinkTable
    = "CREATE TABLE \"RRBodyLink\" ("
      "\"RequestResponseId\" INTEGER NOT NULL, "
      "\"Direction\" SMALLINT NOT NULL, "
      "\"BodyId\" BIGINT NOT NULL, "
      "CONSTRAINT \"PK_RRBodyLink\" PRIMARY KEY (\"RequestResponseId\", \"Direction\"), "
      "CONSTRAINT \"UQ_RRBodyLink_Body\" UNIQUE (\"BodyId\"), "
      "CONSTRAINT \"FK_RRBodyLink_RR\" FOREIGN KEY (\"RequestResponseId\") "
      "REFERENCES \"RequestResponse\" (\"ID\") ON DELETE CASCADE, "
      "CONSTRAINT \"FK_RRBodyLink_Body\" FOREIGN KEY (\"BodyId\") "
      "REFERENCES \"RRBody\" (\"ID\") ON DELETE CASCADE, "
      "CONSTRAINT \"CK_RRBodyLink_Direction\" CHECK (\"Direction\" IN (0, 1)))";

const char *const CreateCleanupTrigger
    = "CREATE TRIGGER \"TR_RRBody_Cleanup\" FOR \"RequestResponse\" ACTIVE AFTER DELETE "
      "POSITION 0 AS BEGIN IF (OLD.\"Capture_Id\" IS NOT NULL AND OLD.\"Redirect_Index\" "
      "IS NOT NULL AND NOT EXISTS (SELECT 1 FROM \"RequestResponse\" rr WHERE "
      "rr.\"Capture_Id\" = OLD.\"Capture_Id\" AND rr.\"Redirect_Index\" = "
      "OLD.\"Redirect_Index\")) THEN DELETE FROM \"RRBody\" b WHERE b.\"CaptureId\" = "
      "OLD.\"Capture_Id\" AND b.\"RedirectIndex\" = OLD.\"Redirect_Index\"; END";

const char *const CreateSchemaTable
    = "CREATE TABLE \"RRBodySchema\" (\"ID\" SMALLINT NOT NULL, \"Version\" INTEGER NOT NULL, "
      "CONSTRAINT \"PK_RRBodySchema\" PRIMARY KEY (\"ID\"), "
      "CONSTRAINT \"CK_RRBodySchema_ID\" CHECK (\"ID\" = 1))";

const char *const SelectVersion = "SELECT \"Version\" FROM \"RRBodySchema\" WHERE \"ID\" = 1";
const QString RowTable = QStringLiteral("RequestResponse");

} // namespace

BodyStoreSchema::BodyStoreSchema(QSqlDatabase &db) : m_db(db) {}

QString BodyStoreSchema::quote(const QString &name)
{
    return DBUtil::quote(name);
}

QString BodyStoreSchema::failureText(const QString &step, const QString &driverText)
{
    return QStringLiteral("%1: %2").arg(step, driverText);
}

bool BodyStoreSchema::probe(const QString &sql, const QStringList &values)
{
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        return false;
    for (const QString &value : values)
        query.addBindValue(value);
    return query.exec() && query.next();
}

bool BodyStoreSchema::tableExists(const QString &table)
{
    return probe(QStringLiteral("SELECT 1 FROM RDB$RELATIONS WHERE TRIM(RDB$RELATION_NAME) = ?"),
                 {table});
}

bool BodyStoreSchema::columnExists(const QString &table, const QString &column)
{
    return probe(QStringLiteral("SELECT 1 FROM RDB$RELATION_FIELDS WHERE "
                                "TRIM(RDB$RELATION_NAME) = ? AND TRIM(RDB$FIELD_NAME) = ?"),
                 {table, column});
}

bool BodyStoreSchema::sequenceExists(const QString &sequence)
{
    return probe(QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE TRIM(RDB$GENERATOR_NAME) = ?"),
                 {sequence});
}

bool BodyStoreSchema::triggerExists(const QString &trigger)
{
    return probe(QStringLiteral("SELECT 1 FROM RDB$TRIGGERS WHERE TRIM(RDB$TRIGGER_NAME) = ?"),
                 {trigger});
}

bool BodyStoreSchema::constraintExists(const QString &table, const QString &name,
                                       const QString &type)
{
    return probe(QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE "
                                "TRIM(RDB$RELATION_NAME) = ? AND TRIM(RDB$CONSTRAINT_NAME) = ? "
                                "AND TRIM(RDB$CONSTRAINT_TYPE) = ?"),
                 {table, name, type});
}

bool BodyStoreSchema::runStatement(const QString &sql, QString *error)
{
    QSqlQuery query(m_db);
    if (query.exec(sql))
        return true;
    *error
        = failureText(QStringLiteral("RR body schema statement failed"), query.lastError().text())
          + QStringLiteral("; SQL: ") + sql;
    return false;
}

bool BodyStoreSchema::migrate(QString *error)
{
    return migrateObjects(error) && migrateVersion(error);
}

bool BodyStoreSchema::migrateObjects(QString *error)
{
    if (!m_db.transaction()) {
        *error = failureText(QStringLiteral("begin RR body schema migration"),
                             m_db.lastError().text());
        return false;
    }
    const bool rows = tableExists(RowTable);
    const QList<std::pair<bool, QString>> steps = {
        {!sequenceExists(QStringLiteral("RRBody_seq")),
         QStringLiteral("CREATE SEQUENCE \"RRBody_seq\"")},
        {!tableExists(QStringLiteral("RRBody")), QString::fromLatin1(CreateBodyTable)},
        {!tableExists(QStringLiteral("RRBodyChunk")), QString::fromLatin1(CreateChunkTable)},
        {rows && !columnExists(RowTable, QStringLiteral("Capture_Id")),
         QStringLiteral("ALTER TABLE \"RequestResponse\" ADD \"Capture_Id\" VARCHAR(128)")},
        {rows && !columnExists(RowTable, QStringLiteral("Redirect_Index")),
         QStringLiteral("ALTER TABLE \"RequestResponse\" ADD \"Redirect_Index\" BIGINT")},
        {rows && !tableExists(QStringLiteral("RRBodyLink")), QString::fromLatin1(CreateLinkTable)},
        {rows && !triggerExists(QStringLiteral("TR_RRBody_Cleanup")),
         QString::fromLatin1(CreateCleanupTrigger)},
        {!tableExists(QStringLiteral("RRBodySchema")), QString::fromLatin1(CreateSchemaTable)}};
    for (const auto &step : steps) {
        if (step.first && !runStatement(step.second, error)) {
            m_db.rollback();
            return false;
        }
    }
    if (!m_db.commit()) {
        *error = failureText(QStringLiteral("commit RR body schema migration"),
                             m_db.lastError().text());
        m_db.rollback();
        return false;
    }
    return true;
}

bool BodyStoreSchema::migrateVersion(QString *error)
{
    if (!m_db.transaction()) {
        *error
            = failureText(QStringLiteral("begin RR body schema version"), m_db.lastError().text());
        return false;
    }
    QSqlQuery query(m_db);
    bool ok = query.exec(QString::fromLatin1(SelectVersion));
    if (!ok) {
        *error
            = failureText(QStringLiteral("read RR body schema version"), query.lastError().text());
    } else if (query.next()) {
        const int version = query.value(0).toInt();
        if (version != SchemaVersion) {
            *error = QStringLiteral("unsupported RR body schema version %1 (expected %2)")
                         .arg(version)
                         .arg(SchemaVersion);
            ok = false;
        }
    } else {
        ok = runStatement(QStringLiteral("INSERT INTO \"RRBodySchema\" (\"ID\", \"Version\") "
                                         "VALUES (1, 1)"),
                          error);
    }
    query.finish();
    if (ok && !m_db.commit()) {
        *error = failureText(QStringLiteral("commit RR body schema version"),
                             m_db.lastError().text());
        ok = false;
    }
    if (!ok)
        m_db.rollback();
    return ok;
}

bool BodyStoreSchema::versionIsCurrent()
{
    if (!tableExists(QStringLiteral("RRBodySchema")))
        return false;
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    if (!query.exec(QString::fromLatin1(SelectVersion)) || !query.next())
        return false;
    return query.value(0).toInt() == SchemaVersion && !query.next();
}

bool BodyStoreSchema::validateBodyTables()
{
    const QStringList bodyColumns
        = {"ID",       "CaptureId", "Direction",    "RedirectIndex", "Attempt",
           "Delivery", "State",     "ExpectedSize", "CapturedSize",  "NextSequence",
           "SHA256",   "ErrorText", "CreatedUtc",   "UpdatedUtc",    "CompletedUtc"};
    const QStringList chunkColumns
        = {"BodyId", "SequenceNo", "ByteOffset", "ByteLength", "ChunkSHA256", "Data"};
    if (!sequenceExists(QStringLiteral("RRBody_seq")) || !tableExists(QStringLiteral("RRBody"))
        || !tableExists(QStringLiteral("RRBodyChunk")))
        return false;
    for (const QString &column : bodyColumns) {
        if (!columnExists(QStringLiteral("RRBody"), column))
            return false;
    }
    for (const QString &column : chunkColumns) {
        if (!columnExists(QStringLiteral("RRBodyChunk"), column))
            return false;
    }
    const QList<QStringList> constraints = {{"RRBody", "PK_RRBody", "PRIMARY KEY"},
                                            {"RRBody", "UQ_RRBody_Capture", "UNIQUE"},
                                            {"RRBodyChunk", "PK_RRBodyChunk", "PRIMARY KEY"},
                                            {"RRBodyChunk", "UQ_RRBodyChunk_Offset", "UNIQUE"},
                                            {"RRBodyChunk", "FK_RRBodyChunk_Body", "FOREIGN KEY"},
                                            {"RRBodyChunk", "CK_RRBodyChunk_Values", "CHECK"},
                                            {"RRBodySchema", "PK_RRBodySchema", "PRIMARY KEY"}};
    for (const QStringList &c : constraints) {
        if (!constraintExists(c.at(0), c.at(1), c.at(2)))
            return false;
    }
    return true;
}

bool BodyStoreSchema::validateLinkObjects()
{
    const QString link = QStringLiteral("RRBodyLink");
    if (!columnExists(RowTable, QStringLiteral("Capture_Id"))
        || !columnExists(RowTable, QStringLiteral("Redirect_Index")) || !tableExists(link))
        return false;
    for (const QString &column : {QStringLiteral("RequestResponseId"), QStringLiteral("Direction"),
                                  QStringLiteral("BodyId")}) {
        if (!columnExists(link, column))
            return false;
    }
    return constraintExists(link, QStringLiteral("PK_RRBodyLink"), QStringLiteral("PRIMARY KEY"))
           && constraintExists(link, QStringLiteral("FK_RRBodyLink_RR"),
                               QStringLiteral("FOREIGN KEY"))
           && constraintExists(link, QStringLiteral("FK_RRBodyLink_Body"),
                               QStringLiteral("FOREIGN KEY"))
           && triggerExists(QStringLiteral("TR_RRBody_Cleanup"));
}

bool BodyStoreSchema::validate()
{
    if (!versionIsCurrent() || !validateBodyTables())
        return false;
    return !tableExists(RowTable) || validateLinkObjects();
}

BodyStoreSchema::Capabilities BodyStoreSchema::capabilities()
{
    Capabilities caps;
    caps.rowTable = tableExists(RowTable);
    caps.captureColumns = caps.rowTable && columnExists(RowTable, QStringLiteral("Capture_Id"))
                          && columnExists(RowTable, QStringLiteral("Redirect_Index"));
    caps.linkTable = caps.rowTable && tableExists(QStringLiteral("RRBodyLink"));
    return caps;
}
