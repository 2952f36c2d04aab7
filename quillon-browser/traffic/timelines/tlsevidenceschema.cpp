/*
 * Opens the evidence database on demand and brings it to the expected layout before a record goes
 * in. openIfNeeded runs the steps in order: folder, connection, rollback journal, connection
 * settings, schema, and write-ahead log last. Tables, indexes, metadata and the version number are
 * created in one transaction, then the stored metadata is read back and compared. A failing step
 * reports through reportFailure, and the connection is closed, so no half-prepared database is
 * left open for writing.
 */
#include "traffic/timelines/tlsevidencewriter.h"
#include "traffic/timelines/tlsrecordcolumns.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString ArtifactFormat = QStringLiteral("sablonet-tls-certificate-timeline-sqlite");
// Raising this, or changing the format text, makes existing files fail validateMetadata, because
// their old rows are kept and no longer match.
const QString MetadataSchemaVersion = QStringLiteral("1");
// The highest user_version accepted. A new file reads 0 and passes, as does 1, while 2 is refused.
// It has to agree with the number that createSchema writes.
constexpr qint64 SupportedUserVersion = 1;

// SQLite keeps these settings per connection, not in the file, so they are applied at each
// opening. Foreign keys in particular are normally off until asked for. The busy timeout is in
// milliseconds: a locked database is retried for up to five seconds.
const QStringList ConnectionPragmas = {
    QStringLiteral("PRAGMA synchronous=FULL"),    QStringLiteral("PRAGMA foreign_keys=ON"),
    QStringLiteral("PRAGMA locking_mode=NORMAL"), QStringLiteral("PRAGMA busy_timeout=5000"),
    QStringLiteral("PRAGMA temp_store=MEMORY"),
};

// These refer to the tables, so they must run after the table statements. The time column comes
// after the endpoint and fingerprint columns, which lets a lookup of one endpoint or one leaf read
// its rows in time order. The view leaves out control records such as SESSION_END.
const QStringList IndexAndViewStatements = {
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tls_records_time ON "
                   "timeline_records(observed_at_utc, run_id, sequence)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tls_records_endpoint ON "
                   "timeline_records(profile_id, host, port, observed_at_utc)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tls_records_fingerprint ON "
                   "timeline_records(leaf_sha256, observed_at_utc)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS idx_tls_certificates_sha256 ON "
                   "tls_certificates(sha256)"),
    QStringLiteral("CREATE VIEW IF NOT EXISTS certificate_events AS SELECT * FROM "
                   "timeline_records WHERE record_type = 'TLS_CERTIFICATE_OBSERVATION'"),
};

// The metadata rows in the order they are written.
const QList<QPair<QString, QString>> MetadataRows = {
    {QStringLiteral("artifact_format"), ArtifactFormat},
    {QStringLiteral("schema_version"), MetadataSchemaVersion},
};

} // namespace

// Never reopens: once a failure latched, the file stays as it was left.
bool TlsEvidenceWriter::openIfNeeded()
{
    if (m_outcome.failed())
        return false;
    // Only the first record pays for the setup; later ones return here.
    if (m_sqlite.isOpen())
        return true;
    if (m_path.trimmed().isEmpty())
        return reportFailure(QStringLiteral("TLS certificate SQLite output path is empty"));
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return reportFailure(QStringLiteral("Cannot create TLS SQLite directory '%1'").arg(folder));
    QString reason;
    if (!m_sqlite.open(m_path, QStringLiteral("TlsCertificateWriter-"), &reason)) {
        closeConnection();
        return reportFailure(QStringLiteral("Cannot open TLS SQLite '%1': %2").arg(m_path, reason));
    }
    // reason stays empty when SQLite ran the statement but kept another mode.
    if (!m_sqlite.enableDeleteJournal(&reason)) {
        closeConnection();
        return reportFailure(
            QStringLiteral("Cannot enable DELETE journal mode for TLS SQLite '%1': %2")
                .arg(m_path, reason));
    }
    // Must come before createSchema, because SQLite ignores a change of foreign_keys while a
    // transaction is open.
    for (const QString &pragma : ConnectionPragmas) {
        if (!execSetupStatement(pragma)) {
            closeConnection();
            return false;
        }
    }
    // Only once the file is known to be of this layout: a refused file keeps its journal mode.
    if (!createSchema()) {
        closeConnection();
        return false;
    }
    if (!m_sqlite.enableWriteAheadLog(&reason)) {
        closeConnection();
        return reportFailure(
            QStringLiteral("Cannot enable WAL journal mode for TLS SQLite '%1': %2")
                .arg(m_path, reason));
    }
    // Reached only when every step has succeeded, so the outcome never counts a refused file as
    // opened.
    m_outcome.setOpened();
    return true;
}

bool TlsEvidenceWriter::execSetupStatement(const QString &statement)
{
    QString reason;
    if (m_sqlite.exec(statement, &reason))
        return true;
    return reportFailure(
        QStringLiteral("Cannot initialize TLS SQLite '%1': %2").arg(m_path, reason));
}

// The same on a new file and an existing one: IF NOT EXISTS changes nothing in a file of
// this format, and INSERT OR IGNORE keeps metadata rows already there.
bool TlsEvidenceWriter::createSchema()
{
    // Checked before the transaction begins, so a file with a newer version is turned away before
    // any table is created in it.
    if (!checkSchemaVersion())
        return false;
    QString reason;
    if (!m_sqlite.transaction(&reason))
        return reportFailure(QStringLiteral("Cannot begin TLS SQLite schema transaction '%1': %2")
                                 .arg(m_path, reason));
    // The order matters: the metadata rows need their table. SQLite keeps user_version in the
    // database header and changes it under the transaction, so a rollback takes the version back
    // together with the tables.
    if (!createSchemaObjects() || !writeMetadata()
        || !execSetupStatement(QStringLiteral("PRAGMA user_version=1"))) {
        m_sqlite.rollback();
        return false;
    }
    // A failed commit can leave the transaction open, for example when the database is busy, hence
    // the explicit rollback.
    if (!m_sqlite.commit(&reason)) {
        m_sqlite.rollback();
        return reportFailure(
            QStringLiteral("Cannot commit TLS SQLite schema '%1': %2").arg(m_path, reason));
    }
    // Needed even after a good commit: if an existing file holds schema_version "2", INSERT OR
    // IGNORE keeps it, and only this comparison with "1" notices.
    return validateMetadata();
}

bool TlsEvidenceWriter::checkSchemaVersion()
{
    const SqliteEvidenceDatabase::Rows version =
        m_sqlite.firstColumn(QStringLiteral("PRAGMA user_version"));
    // A statement that ran without returning a row is a failure too, as there would be no version
    // to judge.
    if (!version.ran || version.rows.isEmpty())
        return reportFailure(QStringLiteral("Cannot read TLS SQLite schema version '%1': %2")
                                 .arg(m_path, version.error));
    const qint64 userVersion = version.rows.first().toLongLong();
    if (userVersion <= SupportedUserVersion)
        return true;
    return reportFailure(QStringLiteral("TLS SQLite '%1' has unsupported future schema version %2")
                             .arg(m_path, QString::number(userVersion)));
}

bool TlsEvidenceWriter::createSchemaObjects()
{
    using TlsRecordColumns::Table;
    const QStringList statements =
        QStringList{TlsRecordColumns::createTableStatement(Table::Timeline),
                    TlsRecordColumns::createTableStatement(Table::Certificates),
                    QStringLiteral("CREATE TABLE IF NOT EXISTS artifact_metadata (metadata_key "
                                   "TEXT PRIMARY KEY NOT NULL, metadata_value TEXT NOT NULL)")}
        + IndexAndViewStatements;
    // Stops at the first failure, which execSetupStatement has already reported; the caller needs
    // only the false to roll back.
    for (const QString &statement : statements) {
        if (!execSetupStatement(statement))
            return false;
    }
    return true;
}

// Inside the schema transaction; the caller rolls it back on failure.
bool TlsEvidenceWriter::writeMetadata()
{
    QSqlQuery insert(m_sqlite.database());
    if (!insert.prepare(QStringLiteral("INSERT OR IGNORE INTO artifact_metadata(metadata_key, "
                                       "metadata_value) VALUES (?, ?)")))
        return reportFailure(QStringLiteral("Cannot prepare TLS SQLite metadata '%1': %2")
                                 .arg(m_path, insert.lastError().text()));
    // One prepared statement serves all rows; binding again replaces the values of the previous
    // pass.
    for (const auto &[key, value] : MetadataRows) {
        insert.bindValue(0, key);
        insert.bindValue(1, value);
        if (!insert.exec())
            return reportFailure(QStringLiteral("Cannot write TLS SQLite metadata '%1': %2")
                                     .arg(m_path, insert.lastError().text()));
    }
    return true;
}

bool TlsEvidenceWriter::validateMetadata()
{
    QSqlQuery select(m_sqlite.database());
    if (!select.exec(QStringLiteral("SELECT metadata_key, metadata_value FROM artifact_metadata")))
        return reportFailure(QStringLiteral("Cannot validate TLS SQLite metadata '%1': %2")
                                 .arg(m_path, select.lastError().text()));
    QHash<QString, QString> stored;
    while (select.next())
        stored.insert(select.value(0).toString(), select.value(1).toString());
    // Looks only for the expected keys: a missing one yields an empty text and counts as a
    // mismatch, while additional keys in the file are ignored.
    for (const auto &[key, value] : MetadataRows) {
        if (stored.value(key) != value)
            return reportFailure(
                QStringLiteral("TLS SQLite metadata mismatch in '%1'").arg(m_path));
    }
    return true;
}
