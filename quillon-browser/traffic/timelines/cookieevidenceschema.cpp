#include "traffic/timelines/cookieevidencewriter.h"
#include "traffic/timelines/cookierecordcolumns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

const QString ArtifactFormat = QStringLiteral("sablonet-cookie-timeline-sqlite");
const QString MetadataSchemaVersion = QStringLiteral("1");
constexpr int SupportedUserVersion = 1;

const QStringList ConnectionPragmas = {
    QStringLiteral("PRAGMA synchronous=FULL"),    QStringLiteral("PRAGMA locking_mode=NORMAL"),
    QStringLiteral("PRAGMA foreign_keys=ON"),     QStringLiteral("PRAGMA busy_timeout=5000"),
    QStringLiteral("PRAGMA temp_store=MEMORY"),
};

const QStringList IndexAndViewStatements = {
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_timeline_records_run ON "
                   "timeline_records(run_id, sequence)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_timeline_records_type ON "
                   "timeline_records(record_type, event_type, sequence)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_timeline_records_time ON "
                   "timeline_records(observed_at_utc, sequence)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_timeline_records_cookie_identity ON "
                   "timeline_records(profile_id, cookie_domain, cookie_path_base64, "
                   "cookie_name_base64, sequence)"),
    QStringLiteral("CREATE VIEW IF NOT EXISTS cookie_events AS SELECT * FROM timeline_records "
                   "WHERE record_type = 'SEMANTIC_COOKIE_EVENT'"),
};

const QStringList RequiredColumns = {
    QStringLiteral("sequence"),           QStringLiteral("schema_version"),
    QStringLiteral("record_type"),        QStringLiteral("run_id"),
    QStringLiteral("observed_at_utc"),    QStringLiteral("cookie_name_base64"),
    QStringLiteral("cookie_domain"),      QStringLiteral("cookie_path_base64"),
    QStringLiteral("evidence_json"),
};

// The metadata rows in key order.
const QList<QPair<QString, QString>> MetadataRows = {
    {QStringLiteral("artifact_format"), ArtifactFormat},
    {QStringLiteral("schema_version"), MetadataSchemaVersion},
};

// A file SQLite would create is created first, empty and readable by its owner only: it
// holds the cookies of the investigator's accounts. SQLite gives its journal the same mode.
bool createOwnerOnlyFile(const QString &path, QString *error)
{
    if (QFileInfo::exists(path))
        return true;
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly)
        || !file.setPermissions(ownerOnly)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace

bool CookieEvidenceWriter::ensureOpen()
{
    if (m_sqlite.isOpen())
        return true;
    if (m_path.trimmed().isEmpty())
        return recordFailure(QStringLiteral("Cookie SQLite output path is empty"));
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        return recordFailure(
            QStringLiteral("Cannot create cookie SQLite directory '%1'").arg(folder));
    QString createError;
    if (!createOwnerOnlyFile(m_path, &createError))
        return recordFailure(QStringLiteral("Cannot open cookie SQLite evidence '%1': %2")
                                 .arg(m_path, createError));
    QString reason;
    if (!m_sqlite.open(m_path, QStringLiteral("CookieTimeline-"), &reason)) {
        closeDatabase();
        return recordFailure(
            QStringLiteral("Cannot open cookie SQLite evidence '%1': %2").arg(m_path, reason));
    }
    if (!enableDeleteJournal())
        return false;
    if (!execStatements(ConnectionPragmas)) {
        closeDatabase();
        return false;
    }
    if (!initializeSchema() || !enableWriteAheadLog() || !prepareInsert()) {
        closeDatabase();
        return false;
    }
    m_outcome.setOpened();
    return true;
}

bool CookieEvidenceWriter::enableDeleteJournal()
{
    // Empty when the statement ran but the database kept another mode.
    QString reason;
    if (m_sqlite.enableDeleteJournal(&reason))
        return true;
    closeDatabase();
    return recordFailure(
        QStringLiteral("Cannot enable DELETE journal mode for cookie SQLite '%1': %2")
            .arg(m_path, reason));
}

// Only once the file is known to be of this layout: a refused file keeps its journal mode.
bool CookieEvidenceWriter::enableWriteAheadLog()
{
    QString reason;
    return m_sqlite.enableWriteAheadLog(&reason)
           || recordFailure(
               QStringLiteral("Cannot enable WAL journal mode for cookie SQLite '%1': %2")
                   .arg(m_path, reason));
}

bool CookieEvidenceWriter::initializeSchema()
{
    const SqliteEvidenceDatabase::Rows version =
        m_sqlite.firstColumn(QStringLiteral("PRAGMA user_version"));
    if (!version.ran || version.rows.isEmpty())
        return recordFailure(QStringLiteral("Cannot read cookie SQLite schema version '%1': %2")
                                 .arg(m_path, version.error));
    const qint64 userVersion = version.rows.first().toLongLong();
    if (userVersion > SupportedUserVersion)
        return recordFailure(
            QStringLiteral("Cookie SQLite schema '%1' has unsupported future version %2")
                .arg(m_path, QString::number(userVersion)));
    QString reason;
    if (!m_sqlite.transaction(&reason))
        return recordFailure(
            QStringLiteral("Cannot begin cookie SQLite schema transaction '%1': %2")
                .arg(m_path, reason));
    if (!createSchemaObjects() || !writeArtifactMetadata()
        || !execStatements(
            {QStringLiteral("PRAGMA user_version = %1").arg(SupportedUserVersion)})) {
        m_sqlite.rollback();
        return false;
    }
    if (!m_sqlite.commit(&reason)) {
        m_sqlite.rollback();
        return recordFailure(
            QStringLiteral("Cannot commit cookie SQLite schema '%1': %2").arg(m_path, reason));
    }
    // After the commit: an old table lacking a column keeps its metadata and is refused.
    return verifyRequiredColumns();
}

bool CookieEvidenceWriter::createSchemaObjects()
{
    const QStringList statements =
        QStringList{CookieRecordColumns::createTableStatement(),
                    QStringLiteral("CREATE TABLE IF NOT EXISTS artifact_metadata (metadata_key "
                                   "TEXT PRIMARY KEY NOT NULL, metadata_value TEXT NOT NULL)")}
        + IndexAndViewStatements;
    return execStatements(statements);
}

bool CookieEvidenceWriter::writeArtifactMetadata()
{
    QSqlQuery insert(m_sqlite.database());
    if (!insert.prepare(QStringLiteral("INSERT OR IGNORE INTO artifact_metadata(metadata_key, "
                                       "metadata_value) VALUES (?, ?)")))
        return recordFailure(QStringLiteral("Cannot prepare cookie SQLite metadata '%1': %2")
                                 .arg(m_path, insert.lastError().text()));
    for (const auto &[key, value] : MetadataRows) {
        insert.addBindValue(key);
        insert.addBindValue(value);
        if (!insert.exec())
            return recordFailure(QStringLiteral("Cannot write cookie SQLite metadata '%1': %2")
                                     .arg(m_path, insert.lastError().text()));
    }
    QSqlQuery select(m_sqlite.database());
    if (!select.prepare(QStringLiteral(
            "SELECT metadata_value FROM artifact_metadata WHERE metadata_key = ?")))
        return recordFailure(
            QStringLiteral("Cannot prepare cookie SQLite metadata validation '%1': %2")
                .arg(m_path, select.lastError().text()));
    for (const auto &[key, value] : MetadataRows) {
        select.addBindValue(key);
        if (!select.exec() || !select.next() || select.value(0).toString() != value)
            return recordFailure(QStringLiteral("Cookie SQLite metadata mismatch in '%1' for "
                                                "key '%2'")
                                     .arg(m_path, key));
    }
    return true;
}

bool CookieEvidenceWriter::verifyRequiredColumns()
{
    QSqlQuery info(m_sqlite.database());
    if (!info.exec(QStringLiteral("PRAGMA table_info(timeline_records)")))
        return recordFailure(QStringLiteral("Cannot inspect cookie SQLite schema '%1': %2")
                                 .arg(m_path, info.lastError().text()));
    QSet<QString> present;
    while (info.next())
        present.insert(info.value(1).toString());
    for (const QString &column : RequiredColumns) {
        if (!present.contains(column))
            return recordFailure(QStringLiteral("Cookie SQLite schema '%1' is incompatible: "
                                                "timeline_records lacks required columns")
                                     .arg(m_path));
    }
    return true;
}

bool CookieEvidenceWriter::prepareInsert()
{
    m_insert = std::make_unique<QSqlQuery>(m_sqlite.database());
    if (m_insert->prepare(CookieRecordColumns::insertStatement()))
        return true;
    const QString reason = m_insert->lastError().text();
    m_insert.reset();
    return recordFailure(
        QStringLiteral("Cannot prepare cookie SQLite insert '%1': %2").arg(m_path, reason));
}

bool CookieEvidenceWriter::execStatements(const QStringList &statements)
{
    QString reason;
    if (m_sqlite.execAll(statements, &reason))
        return true;
    return recordFailure(QStringLiteral("Cannot initialize cookie SQLite evidence '%1': %2")
                             .arg(m_path, reason));
}

void CookieEvidenceWriter::closeDatabase()
{
    m_insert.reset();
    m_sqlite.close();
    m_outcome.setClosed();
}
