#include "workspace/tabledocumentsfts.h"

#include "foundation/checkedsavefile.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "firebird/dbutil.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <QThread>

const QString TableDocumentsFTS::TableName = QStringLiteral("FTI");
const QString TableDocumentsFTS::ContentColumn = QStringLiteral("Content");
const QString TableDocumentsFTS::TypeColumn = QStringLiteral("Type");

namespace {

QString ftsConfigPath()
{
    return FileSystemUtil::AppDataDir + QLatin1Char('/') + SystemVars::GetInstance()->domainName
           + QStringLiteral("/Firebird/fts.ini");
}

QString ftsSectionOf(const QString &databaseName)
{
    QString section = databaseName.toUpper();
    section.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return section;
}

} // namespace

TableDocumentsFTS::TableDocumentsFTS(QObject *parent)
    : QObject(parent)
{
    createModels();
}

TableDocumentsFTS::TableDocumentsFTS(const QString &name, QObject *requestResponse,
                                     QObject *parent)
    : QObject(parent)
    , m_requestResponse(requestResponse)
{
    createModels();
    Q_UNUSED(name)
    auto *workspace = qobject_cast<WorkspaceDatabase *>(parent);
    QSqlDatabase *db = workspace ? workspace->db() : nullptr;
    if (!db || !db->isValid() || !db->isOpen()) {
        qCritical() << "TableDocumentsFTS requires a valid WorkspaceDatabase parent";
        return;
    }
    const QString connectionName = QStringLiteral("ConnectionTableDocumentsFTS_%1")
                                       .arg(reinterpret_cast<quintptr>(this), 0, 16);
    m_connection = QSqlDatabase::cloneDatabase(*db, connectionName);
    if (!m_connection.open()) {
        qWarning() << "Failed to open cloned connection:" << m_connection.lastError().text();
        return;
    }
    m_indexName = indexNameOf(TableName);
    // A table made here writes the section itself, before its index calls.
    if (DBUtil::missingTables(m_connection, {TableName}).isEmpty())
        writeConfig(db->databaseName());
    else
        createSchema(m_connection);
}

QString TableDocumentsFTS::indexNameOf(const QString &table)
{
    return QStringLiteral("IDX_%1_%2").arg(table, ContentColumn);
}

void TableDocumentsFTS::createSchema(const QSqlDatabase &connection)
{
    const QString create =
        QStringLiteral("CREATE TABLE \"%1\" (\"ID\" INTEGER PRIMARY KEY, "
                       "\"%2\" VARCHAR(38), \"%3\" BLOB SUB_TYPE 1, "
                       "\"%4\" INTEGER)")
            .arg(TableName, WorkspaceDatabase::DBField_UID, ContentColumn, TypeColumn);
    if (!DBUtil::createTable(connection, TableName, create))
        return;
    // The index procedures find the index folder through the section of the
    // connection's own file: on a new workspace the staging copy's.
    writeFtsConfigSection(ftsConfigPath(), ftsSectionOf(connection.databaseName()),
                          QFileInfo(connection.databaseName()).absolutePath());
    createIndex(connection);
}

TableDocumentsFTS::~TableDocumentsFTS()
{
    const QString name = m_connection.connectionName();
    m_connection.close();
    m_connection = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

void TableDocumentsFTS::writeConfig(const QString &databaseName)
{
    writeFtsConfigSection(ftsConfigPath(), ftsSectionOf(databaseName),
                          QFileInfo(databaseName).absolutePath());
}

namespace {

// Rolls back the index's transaction when the step failed.
bool runIndexStep(QSqlDatabase &connection, const QString &statement, const QString &failureText)
{
    QSqlQuery query(connection);
    if (query.exec(statement))
        return true;
    qDebug() << failureText << query.lastError().text();
    connection.rollback();
    return false;
}

} // namespace

void TableDocumentsFTS::createIndex(QSqlDatabase connection)
{
    if (!connection.transaction()) {
        qDebug() << "Transaction failed:" << connection.lastError().text();
        return;
    }
    const QString indexName = indexNameOf(TableName);
    const QString management = QStringLiteral("EXECUTE PROCEDURE FTS$MANAGEMENT.");
    if (!runIndexStep(
            connection,
            management + QStringLiteral("FTS$CREATE_INDEX('%1', '%2')").arg(indexName, TableName),
            QStringLiteral("Failed to create full-text index:")))
        return;
    qDebug() << "Full-text index created successfully.";
    if (!runIndexStep(
            connection,
            management
                + QStringLiteral("FTS$ADD_INDEX_FIELD('%1', '%2')").arg(indexName, ContentColumn),
            QStringLiteral("Failed to add index field:"))
        || !runIndexStep(connection,
                         management + QStringLiteral("FTS$REBUILD_INDEX('%1')").arg(indexName),
                         QStringLiteral("Failed to build the full-text index:")))
        return;
    if (connection.commit()) {
        qDebug() << "Full-text index created and built successfully.";
        return;
    }
    qDebug() << "Commit failed:" << connection.lastError().text();
    connection.rollback();
}

void TableDocumentsFTS::stop()
{
    qDebug() << "TableDocumentsFTS::stop";
    QMutexLocker locker(&m_mutex);
    m_stopping = true;
    qDebug() << "TableDocumentsFTS::stopped";
}

void TableDocumentsFTS::add(const QString &uid, const QString &url, const QString &mimeType,
                            const qint64 &timeStamp, const QString &html, const QString &text,
                            const QString &regexHtml, const QString &regexText,
                            const QString &script, const QString &meta)
{
    Q_UNUSED(url)
    Q_UNUSED(mimeType)
    Q_UNUSED(timeStamp)
    if (QThread::currentThread() == thread()) {
        addNow(uid, html, text, regexHtml, regexText, script, meta);
        return;
    }
    // Captures are copies, so the caller's texts may go away before delivery.
    QPointer<TableDocumentsFTS> guard(this);
    QMetaObject::invokeMethod(
        this,
        [guard, uid, html, text, regexHtml, regexText, script, meta]() {
            if (guard)
                guard->addNow(uid, html, text, regexHtml, regexText, script, meta);
        },
        Qt::QueuedConnection);
}

void TableDocumentsFTS::addNow(const QString &uid, const QString &html, const QString &text,
                               const QString &regexHtml, const QString &regexText,
                               const QString &script, const QString &meta)
{
    QMutexLocker locker(&m_mutex);
    if (m_stopping || !m_connection.isOpen())
        return;
    if (!m_connection.transaction()) {
        qCritical() << "fti trans" << m_connection.lastError().text();
        return;
    }
    QSqlQuery query(m_connection);
    query.prepare(QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\", \"%3\", \"%4\") "
                                 "VALUES(NEXT VALUE FOR %1_seq, ?, ?, ?) RETURNING ID")
                      .arg(TableName, ContentColumn, TypeColumn, WorkspaceDatabase::DBField_UID));
    query.bindValue(2, uid);
    addFTI(html, query, Enums::HTML);
    addFTI(text, query, Enums::Text);
    addFTI(regexHtml, query, Enums::RegexHTML);
    addFTI(regexText, query, Enums::RegexText);
    addFTI(script, query, Enums::Script);
    addFTI(meta, query, Enums::Meta);
    if (!m_connection.commit())
        qCritical() << "fti commit" << m_connection.lastError().text();
    query.finish();
    query.clear();
    updateIndexes();
}

void TableDocumentsFTS::updateIndexes()
{
    if (!m_connection.transaction())
        qCritical() << "UPDATE_INDEXES transaction ERROR";
    QSqlQuery query(m_connection);
    if (!query.exec(QStringLiteral("EXECUTE PROCEDURE FTS$UPDATE_INDEXES")))
        qDebug() << "Failed to execute FTS$UPDATE_INDEXES:" << query.lastError().text();
    if (!m_connection.commit())
        qCritical() << "fti UPDATE_INDEXES commit" << m_connection.lastError().text();
    query.finish();
    query.clear();
}

void TableDocumentsFTS::addFTI(const QString &content, QSqlQuery &query,
                               const Enums::ContentTypes &type)
{
    if (content.isEmpty())
        return;
    query.bindValue(0, content);
    query.bindValue(1, static_cast<int>(type));
    if (!query.exec())
        qCritical() << "TableDocumentsFTS::add fti" << query.lastError().text()
                    << query.lastQuery();
    if (!query.next()) {
        qDebug() << "Failed to retrieve new record ID";
        return;
    }
    const quint64 id = query.value(0).toULongLong();
    QSqlQuery log(m_connection);
    if (!log.exec(QStringLiteral("EXECUTE PROCEDURE FTS$LOG_BY_ID('%1', %2, 'I');")
                      .arg(TableName)
                      .arg(id)))
        qDebug() << "Failed to execute FTS$LOG_BY_ID:" << log.lastError().text();
}

bool TableDocumentsFTS::writeFtsConfigSection(const QString &iniPath, const QString &section,
                                              const QString &directory)
{
    QDir().mkpath(QFileInfo(iniPath).absolutePath());
    QString content;
    QFile existing(iniPath);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qWarning() << "Failed to read FTS config" << iniPath << existing.errorString();
            return false;
        }
        content = QString::fromUtf8(existing.readAll());
        existing.close();
    }
    const QString block = QStringLiteral("[%1]\nftsDirectory=%2").arg(section, directory);
    const QRegularExpression pattern(
        QStringLiteral("(?ims)^\\[%1\\]\\s*\\RftsDirectory=.*?(?=^\\[|\\z)")
            .arg(QRegularExpression::escape(section)));
    if (content.contains(pattern)) {
        content.replace(pattern, block + QLatin1Char('\n'));
    } else {
        if (!content.isEmpty() && !content.endsWith(QLatin1Char('\n')))
            content.append(QLatin1Char('\n'));
        content.append(block + QLatin1Char('\n'));
    }
    CheckedSaveFile file(iniPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning() << "Failed to open FTS config for write" << iniPath << file.errorString();
        return false;
    }
    QTextStream(&file) << content;
    if (!file.commit()) {
        qWarning() << "Failed to commit FTS config" << iniPath << file.errorString();
        return false;
    }
    qDebug() << "FTS config section ready" << iniPath << section << directory;
    return true;
}
