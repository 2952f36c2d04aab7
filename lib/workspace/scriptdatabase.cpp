#include "workspace/scriptdatabase.h"

#include "foundation/filesystemutil.h"
#include "foundation/objectbase.h"
#include "foundation/systemvars.h"
#include "foundation/util.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QSqlError>
#include <QUuid>

#include <algorithm>

const QString ScriptDatabase::TableScript = QStringLiteral("script");
const QString ScriptDatabase::TableResult = QStringLiteral("result");
const QString ScriptDatabase::FieldId = QStringLiteral("id");
const QString ScriptDatabase::FieldPath = QStringLiteral("path");
const QString ScriptDatabase::FieldTimeStamp = QStringLiteral("timestamp_utc");
const QString ScriptDatabase::FieldValue = QStringLiteral("value");
const QString ScriptDatabase::FieldUrl = QStringLiteral("url");
const QString ScriptDatabase::FieldDomain = QStringLiteral("domain");
const QString ScriptDatabase::FieldInput = QStringLiteral("input");

ScriptDatabase::ScriptDatabase(QObject *parent)
    : QObject(parent)
    , m_connectionName(QStringLiteral("NorvaScriptDatabase%1")
                           .arg(QUuid::createUuid().toString(QUuid::WithBraces)))
    , m_scriptPathPrefix(FileSystemUtil::UserDataDir + SystemVars::GetInstance()->domainName)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(QStringLiteral("%1%2%3%2script.sqlite")
                             .arg(FileSystemUtil::AppDataDir, QDir::separator(),
                                  SystemVars::GetInstance()->domainName));
    // A file that cannot be opened shows up as failing statements below.
    m_db.open();
    m_query = QSqlQuery(m_db);
    if (prepare(QStringLiteral("PRAGMA foreign_keys = ON")))
        m_query.exec();
    createTables();
}

ScriptDatabase::~ScriptDatabase()
{
    // The query must go first, or removing the connection warns that it is in use.
    m_query = QSqlQuery();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void ScriptDatabase::createTables()
{
    runCreate("ScriptDatabase create TableScript table ", TableScript,
              QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` "
                             "(`%2` INTEGER PRIMARY KEY, %3 text NOT NULL UNIQUE)")
                  .arg(TableScript, FieldId, FieldPath));
    runCreate("ScriptDatabase create TableResult table ", TableResult,
              QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`%2` INTEGER PRIMARY KEY, "
                             "`%3` INTEGER, `%4` text, `%6` text, `%7` text, `%8` BLOB,"
                             "`%5` INTEGER, FOREIGN KEY(%5) REFERENCES %5(%2) ON DELETE CASCADE)")
                  .arg(TableResult, FieldId, FieldTimeStamp, FieldValue, TableScript, FieldUrl,
                       FieldDomain, FieldInput));
}

void ScriptDatabase::runCreate(const char *failureText, const QString &table,
                               const QString &statement)
{
    if (prepare(statement) && m_query.exec())
        return;
    qDebug().noquote() << QLatin1String(failureText) + table << errorText() << statement;
}

void ScriptDatabase::load(QList<QVariant> &scripts)
{
    if (!prepare(QStringLiteral("SELECT * FROM %1").arg(TableScript)) || !m_query.exec()) {
        qCritical().noquote() << " ScriptDatabase::load" << errorText();
        return;
    }
    while (m_query.next()) {
        auto *script = new ObjectBase(m_query.value(FieldPath).toString(), QString(), QDateTime(),
                                      QString(), this);
        script->setId(m_query.value(FieldId).toString());
        scripts.append(QVariant::fromValue(script));
    }
}

void ScriptDatabase::loadResult(ObjectBase *script, QList<QVariant> &results)
{
    if (!script)
        return;
    bool read = false;
    if (prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(TableResult, TableScript))) {
        m_query.addBindValue(script->id().toInt());
        read = m_query.exec();
    }
    if (!read)
        qCritical().noquote() << " ScriptDatabase::loadResult" << errorText();
    while (read && m_query.next())
        results.append(QVariant::fromValue(resultObject()));
    sortNewestFirst(results);
}

// The result row the member query is on.
ObjectBase *ScriptDatabase::resultObject()
{
    const QString name = QStringLiteral("domain : ") + m_query.value(FieldDomain).toString()
                         + QStringLiteral("\nurl : ") + m_query.value(FieldUrl).toString()
                         + QStringLiteral("\ninput : ") + m_query.value(FieldInput).toString();
    auto *result =
        new ObjectBase(name, m_query.value(FieldValue).toString(), QDateTime(), QString(), this);
    result->setId(m_query.value(FieldId).toString());
    result->setTimeStampFromDateTime(QDateTime::fromMSecsSinceEpoch(
        m_query.value(FieldTimeStamp).toString().toLongLong(), Qt::UTC));
    return result;
}

// Entries the caller put in that hold no ObjectBase have no time to compare:
// they go last instead of being dereferenced.
void ScriptDatabase::sortNewestFirst(QList<QVariant> &results)
{
    std::stable_sort(results.begin(), results.end(), [](const QVariant &a, const QVariant &b) {
        const ObjectBase *first = a.value<ObjectBase *>();
        const ObjectBase *second = b.value<ObjectBase *>();
        if (!first || !second)
            return first && !second;
        return first->timeStampValue() > second->timeStampValue();
    });
}

void ScriptDatabase::store(const QString &path, const QString &value, const QString &url,
                           const QString &input)
{
    const QString relativePath =
        m_scriptPathPrefix.isEmpty() ? path : QString(path).remove(m_scriptPathPrefix);
    const int script = scriptId(relativePath);
    if (script == -1)
        return;
    // A url without a host still gets a text, not NULL.
    QString domain = Util::getDomain(url);
    if (domain.isNull())
        domain = QStringLiteral("");
    if (prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7) VALUES (?, ?, ?, ?, ?, ?)")
                    .arg(TableResult, FieldTimeStamp, FieldValue, FieldUrl, FieldDomain,
                         TableScript, FieldInput))) {
        m_query.addBindValue(QDateTime::currentMSecsSinceEpoch());
        m_query.addBindValue(value);
        m_query.addBindValue(url);
        m_query.addBindValue(domain);
        m_query.addBindValue(script);
        m_query.addBindValue(input);
        if (m_query.exec())
            return;
    }
    qCritical().noquote() << "ScriptDatabase::store" << errorText();
}

// The row id of the script, made when the path is new; -1 (logged) when it
// cannot be made, so that no result is filed under a script that is not there.
int ScriptDatabase::scriptId(const QString &relativePath)
{
    if (prepare(QStringLiteral("SELECT %2 FROM %1 WHERE %3 = ?")
                    .arg(TableScript, FieldId, FieldPath))) {
        m_query.addBindValue(relativePath);
        if (m_query.exec() && m_query.next() && m_query.value(0).toInt() != -1)
            return m_query.value(0).toInt();
    }
    if (prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(TableScript, FieldPath))) {
        m_query.addBindValue(relativePath);
        if (m_query.exec())
            return m_query.lastInsertId().toInt();
    }
    qCritical().noquote() << "ScriptDatabase::store" << errorText();
    return -1;
}

// Preparing on a connection that did not open would only warn, leaving no
// error text; the connection's own error says why.
bool ScriptDatabase::prepare(const QString &statement)
{
    return m_db.isOpen() && m_query.prepare(statement);
}

// The statement's own error, or the connection's when the statement never ran.
QString ScriptDatabase::errorText() const
{
    const QString error = m_query.lastError().text();
    return error.isEmpty() ? m_db.lastError().text() : error;
}
