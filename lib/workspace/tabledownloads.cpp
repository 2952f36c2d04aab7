#include "workspace/tabledownloads.h"

#include "firebird/dbutil.h"
#include "firebird/firebirdruntime.h"
#include "firebirdfile/firebirdfilecreation.h"
#include "foundation/filesystemutil.h"
#include "session/hashinfo.h"
#include "workspace/capturedtrafficaccess.h"
#include "workspace/workspacedatabase.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

const QString TableDownloads::Table = QStringLiteral("Downloads");
const QString TableDownloads::Url = QStringLiteral("Url");
const QString TableDownloads::FileName = QStringLiteral("FileName");
const QString TableDownloads::Data = QStringLiteral("Data");
const QString TableDownloads::Size = QStringLiteral("Size");
const QString TableDownloads::MD5 = QStringLiteral("MD5");
const QString TableDownloads::SHA3_256 = QStringLiteral("SHA3_256");
const QString TableDownloads::SHA2_256 = QStringLiteral("SHA2_256");
const QString TableDownloads::TimeStamp = QStringLiteral("TimeStamp");
const QString TableDownloads::SaveMethod = QStringLiteral("SaveMethod");

namespace {

// RDB$FIELDS.RDB$FIELD_TYPE of a 32-bit INTEGER column.
const int integerFieldType = 8;

// A downloads file: its table made under a staging name, then published.
const FirebirdFileCreation &fileCreation()
{
    static const FirebirdFileCreation creation({QStringLiteral("Downloads Firebird"),
                                                QStringLiteral("TableDownloads"),
                                                QStringLiteral("downloads_staging_leftover"),
                                                QStringLiteral("downloads_schema_incomplete"),
                                                QStringLiteral("norva-downloads"),
                                                [](const QSqlDatabase &connection) {
                                                    TableDownloads::createSchema(connection);
                                                    return DBUtil::missingTables(
                                                        connection, {TableDownloads::Table});
                                                },
                                                {}});
    return creation;
}

// A null array would be bound as NULL; the data column holds an empty blob instead.
QByteArray blobOf(const QByteArray &bytes)
{
    return bytes.isNull() ? QByteArray("") : bytes;
}

} // namespace

TableDownloads::TableDownloads(const QString &basePath, QObject *trafficStore, QObject *parent)
    : QObject(parent)
    , m_filePath(basePath + QStringLiteral(".FDB"))
    , m_trafficStore(trafficStore)
{
    if (!QFileInfo::exists(m_filePath))
        makeFile(m_filePath);
    const QString name = QStringLiteral("WorkspaceDatabaseDownloads_%1")
                             .arg(reinterpret_cast<quintptr>(this), 0, 16);
    m_connection = FirebirdRuntime::addConnection(name, m_filePath);
    open(QStringLiteral("Downloads database connection failed; code="));
}

TableDownloads::~TableDownloads()
{
    const QString name = m_connection.connectionName();
    if (m_connection.isOpen())
        m_connection.close();
    m_connection = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

void TableDownloads::createSchema(const QSqlDatabase &connection)
{
    DBUtil::createTable(
        connection, Table,
        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, \"%3\" BLOB SUB_TYPE 1, "
                       "\"%4\" BLOB SUB_TYPE 1, \"%5\" BLOB SUB_TYPE 1, \"%6\" BLOB SUB_TYPE 1, "
                       "\"%7\" BLOB SUB_TYPE 1, \"%8\" BIGINT, \"%9\" BLOB SUB_TYPE 1, "
                       "\"%10\" BIGINT, \"%11\" BLOB SUB_TYPE 0)")
            .arg(Table, WorkspaceDatabase::DBField_ID, Url, FileName, MD5, SHA3_256, SHA2_256,
                 TimeStamp, SaveMethod)
            .arg(Size, Data));
    widenSize(connection);
}

// Files made before lengths above 2^31 - 1 were foreseen hold "Size" as INTEGER.
void TableDownloads::widenSize(const QSqlDatabase &connection)
{
    QSqlQuery query(connection);
    query.prepare(QStringLiteral("SELECT f.RDB$FIELD_TYPE FROM RDB$RELATION_FIELDS r "
                                 "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE "
                                 "WHERE r.RDB$RELATION_NAME = ? AND r.RDB$FIELD_NAME = ?"));
    query.addBindValue(Table);
    query.addBindValue(Size);
    if (!query.exec()) {
        qWarning() << Table << Size
                   << "type query failed; code=" << query.lastError().nativeErrorCode();
        qDebug() << query.lastError().text();
        return;
    }
    const bool narrow = query.next() && query.value(0).toInt() == integerFieldType;
    query.finish();
    if (narrow
        && !query.exec(
            QStringLiteral("ALTER TABLE \"%1\" ALTER COLUMN \"%2\" TYPE BIGINT").arg(Table, Size)))
        qCritical() << Table << Size << query.lastError().text();
}

// Made complete under a staging name and published only then, so a run killed while
// making it never leaves a half-made file that later runs would keep.
bool TableDownloads::makeFile(const QString &filePath)
{
    QString failure;
    if (fileCreation().create(filePath, FirebirdRuntime::seedDatabasePath(), &failure))
        return true;
    // The creation has logged why.
    qCritical().noquote() << "Unable to create downloads database " + filePath;
    return false;
}

void TableDownloads::open(const QString &failureText)
{
    if (!m_connection.open()) {
        qWarning().noquote() << failureText + m_connection.lastError().nativeErrorCode();
        qDebug() << m_connection.lastError().text();
        return;
    }
    createSchema(m_connection);
}

void TableDownloads::addFile(const QString &url, const QString &filePath)
{
    QMutexLocker locker(&m_lock);
    const QFileInfo file(filePath);
    HashInfo digests;
    digests.load(file);
    const QByteArray content = FileSystemUtil::readFile(filePath);
    const bool keepBytes = content.size() > SimpleLimit;
    qDebug() << "TableDownloads::addFile length" << content.size();
    insertRow(QStringLiteral("TableDownloads::addFile"),
              {url, file.fileName(), digests.md5(), digests.sha3_256(), digests.sha2_256(),
               QDateTime::currentMSecsSinceEpoch(),
               keepBytes ? QStringLiteral("simple >1GB") : QStringLiteral("simple"),
               qint64(content.size()), blobOf(keepBytes ? content : QByteArray())});
}

void TableDownloads::addTraffic(const QString &url, const QByteArray &data)
{
    QMutexLocker locker(&m_lock);
    HashInfo digests;
    digests.load(data);
    insertRow(QStringLiteral("TableDownloads::addTraffic"),
              {url, QFileInfo(url).fileName(), digests.md5(), digests.sha3_256(),
               digests.sha2_256(), QDateTime::currentMSecsSinceEpoch(), QStringLiteral("advanced"),
               qint64(data.size()), blobOf(data)});
}

// A failed insert is still committed: the statement left nothing to keep.
void TableDownloads::insertRow(const QString &operation, const QVariantList &values)
{
    if (!m_connection.transaction()) {
        qCritical().noquote() << operation + " transaction" << m_connection.lastError().text();
        return;
    }
    QSqlQuery query(m_connection);
    query.prepare(QStringLiteral("INSERT INTO \"%1\" (\"%2\", \"%3\", \"%4\", \"%5\", \"%6\", "
                                 "\"%7\", \"%8\", \"%9\", \"%10\", \"%11\") VALUES (NEXT VALUE "
                                 "FOR %1_seq, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                      .arg(Table, WorkspaceDatabase::DBField_ID, Url, FileName, MD5, SHA3_256,
                           SHA2_256, TimeStamp, SaveMethod)
                      .arg(Size, Data));
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        qCritical().noquote() << operation << query.lastError().text();
    query.finish();
    query.clear();
    if (!m_connection.commit()) {
        qCritical().noquote() << operation + " commit" << m_connection.lastError().text();
        m_connection.rollback();
    }
}

// Only the newest exchange's body is read: with the chunked store a body may be large.
QByteArray TableDownloads::getTraffic(const QString &url) const
{
    const CapturedTrafficAccess *access = CapturedTrafficAccess::instance();
    if (!m_trafficStore || !access)
        return QByteArray();
    qint64 newest = -1;
    {
        SqlQueryWrapper rows = access->addressRows(m_trafficStore, url);
        while (rows.query.next())
            newest = rows.query.value(WorkspaceDatabase::DBField_ID).toLongLong();
    }
    return newest < 0 ? QByteArray() : access->responseBody(m_trafficStore, newest);
}

qint64 TableDownloads::size() const
{
    return QFileInfo(m_filePath).size();
}

QString TableDownloads::dir() const
{
    return QFileInfo(m_filePath).absolutePath();
}

// The fresh file replaces the old one in one step: when it cannot be made, the rows stay.
void TableDownloads::wipe()
{
    QMutexLocker locker(&m_lock);
    m_connection.close();
    const QString fresh = m_filePath + QStringLiteral(".fresh");
    // A fresh file left by a killed reset is complete: it was published.
    if (!makeFile(fresh)
        || std::rename(QFile::encodeName(fresh).constData(),
                       QFile::encodeName(m_filePath).constData())
               != 0) {
        qCritical().noquote() << "Unable to reset downloads database " + m_filePath;
        QFile::remove(fresh);
    }
    open(QStringLiteral("Downloads database reset connection failed; code="));
}
