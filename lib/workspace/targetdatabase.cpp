#include "workspace/targetdatabase.h"

#include "foundation/objectbase.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaEnum>
#include <QMutexLocker>
#include <QSqlError>
#include <QUuid>
#include <QVariant>

const QString TargetDatabase::TableEvidencesName = QStringLiteral("evidence");
const QString TargetDatabase::TableIndicatorsName = QStringLiteral("indicator");
const QString TargetDatabase::TableDocName = QStringLiteral("document");
const QString TargetDatabase::TableHitName = QStringLiteral("hit");
const QString TargetDatabase::TablePostsName = QStringLiteral("post");
const QString TargetDatabase::FieldId = QStringLiteral("id");
const QString TargetDatabase::FieldPath = QStringLiteral("path");
const QString TargetDatabase::FieldValue = QStringLiteral("value");
const QString TargetDatabase::FieldTimeStamp = QStringLiteral("timestamp_utc");
const QString TargetDatabase::FieldUrl = QStringLiteral("url");
const QString TargetDatabase::FieldType = QStringLiteral("type");
const QString TargetDatabase::FieldUid = QStringLiteral("uid");
const QString TargetDatabase::FieldHtml = QStringLiteral("html");
const QString TargetDatabase::FieldThumb = QStringLiteral("thumb");

TargetDatabase::TargetDatabase(const QString &path, QObject *parent)
    : QObject(parent)
    , m_connectionName(QStringLiteral("NorvaTargetDatabase%1")
                           .arg(QUuid::createUuid().toString(QUuid::WithBraces)))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    // A file that cannot be opened shows up as failing statements below.
    m_db.open();
    m_query = QSqlQuery(m_db);
    if (prepare(QStringLiteral("PRAGMA foreign_keys = ON")))
        m_query.exec();
    createTables();
    addTypeColumn();
}

TargetDatabase::~TargetDatabase()
{
    // The query must go first, or removing the connection warns that it is in use.
    m_query = QSqlQuery();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

void TargetDatabase::createTables()
{
    runCreate("TargetDatabase create evidence table ", TableEvidencesName,
              QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` "
                             "(`%2` text PRIMARY KEY NOT NULL UNIQUE, %3 text)")
                  .arg(TableEvidencesName, FieldId, FieldPath));
    runCreate("TargetDatabase create indicator table ", TableIndicatorsName,
              QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` "
                             "(`%2` INTEGER PRIMARY KEY, %3 text NOT NULL UNIQUE)")
                  .arg(TableIndicatorsName, FieldId, FieldValue));
    runCreate("TargetDatabase create dco table ", TableDocName,
              QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`%2` INTEGER PRIMARY KEY, "
                             "`%3` INTEGER, `%4` text, `%5` text, `%6` INTEGER)")
                  .arg(TableDocName, FieldId, FieldTimeStamp, FieldValue, FieldUrl,
                       FieldType));
    runCreate("TargetDatabase create hit table ", TableHitName,
              QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`%2` INTEGER PRIMARY KEY, "
                             "`%3` INTEGER, `%4` INTEGER, "
                             "FOREIGN KEY(%3) REFERENCES %3(%2) ON DELETE CASCADE, "
                             "FOREIGN KEY(%4) REFERENCES %4(%2) ON DELETE CASCADE)")
                  .arg(TableHitName, FieldId, TableIndicatorsName, TableDocName));
    runCreate("TargetDatabase create post table ", TablePostsName,
              QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` (`%2` INTEGER PRIMARY KEY, "
                             "`%3` text, `%4` text, `%5` text, `%6` BLOB, `%7` BLOB,"
                             "FOREIGN KEY(%3) REFERENCES %3(%2) ON DELETE CASCADE)")
                  .arg(TablePostsName, FieldId, TableEvidencesName, FieldUid, FieldUrl,
                       FieldHtml, FieldThumb));
}

void TargetDatabase::runCreate(const char *failureText, const QString &table,
                               const QString &statement)
{
    if (prepare(statement) && m_query.exec())
        return;
    qDebug().noquote() << QLatin1String(failureText) + table << errorText() << statement;
}

// Files made before documents had a content type gain the column with 0;
// on a current file the statement fails because the column exists, which
// leaves the connection's error empty and is not worth a line.
void TargetDatabase::addTypeColumn()
{
    const QString statement =
        QStringLiteral("ALTER TABLE `%1` ADD COLUMN `%2` INTEGER NOT NULL DEFAULT 0")
            .arg(TableDocName, FieldType);
    if (prepare(statement) && m_query.exec())
        return;
    const QString error = m_db.lastError().text();
    if (!error.isEmpty())
        qCritical().noquote() << "TargetDatabase" << error << statement;
}

void TargetDatabase::addIndicator(const QString &value)
{
    if (prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)")
                    .arg(TableIndicatorsName, FieldValue))) {
        m_query.addBindValue(value);
        if (m_query.exec())
            return;
    }
    qCritical().noquote() << "TargetDatabase::addIndicator" << errorText();
}

void TargetDatabase::removeIndicator(const QString &value)
{
    if (prepare(
            QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(TableIndicatorsName, FieldValue))) {
        m_query.addBindValue(value);
        if (m_query.exec())
            return;
    }
    qCritical().noquote() << "TargetDatabase::removeIndicator" << errorText();
}

QList<QString> TargetDatabase::loadIndicators()
{
    QList<QString> indicators;
    if (!prepare(QStringLiteral("SELECT * FROM %1").arg(TableIndicatorsName)) || !m_query.exec())
        return indicators;
    while (m_query.next())
        indicators.append(m_query.value(FieldValue).toString());
    return indicators;
}

void TargetDatabase::addDoc(const QList<QString> &indicators, const QString &value,
                            const QString &url, const Enums::ContentTypes &type)
{
    const QMutexLocker locker(&m_docLock);
    if (prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (?, ?, ?, ?)")
                    .arg(TableDocName, FieldValue, FieldUrl, FieldTimeStamp, FieldType))) {
        m_query.addBindValue(value);
        m_query.addBindValue(url);
        m_query.addBindValue(QDateTime::currentMSecsSinceEpoch());
        m_query.addBindValue(int(type));
        if (m_query.exec()) {
            addHits(m_query.lastInsertId().toInt(), indicators);
            return;
        }
    }
    qCritical().noquote() << "TargetDatabase::addDoc insert" << errorText();
}

// The lookup runs on a query of its own, as the member query inserts the hits.
void TargetDatabase::addHits(const int document, const QList<QString> &indicators)
{
    QSqlQuery lookup(m_db);
    lookup.prepare(QStringLiteral("SELECT %2 FROM %1 WHERE %3 = ?")
                       .arg(TableIndicatorsName, FieldId, FieldValue));
    const QString insert = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                               .arg(TableHitName, TableDocName, TableIndicatorsName);
    for (const QString &indicator : indicators) {
        lookup.bindValue(0, indicator);
        if (!lookup.exec())
            continue;
        while (lookup.next()) {
            if (prepare(insert)) {
                m_query.addBindValue(document);
                m_query.addBindValue(lookup.value(0).toInt());
                if (m_query.exec())
                    continue;
            }
            qCritical().noquote() << "TargetDatabase::addDoc insert hit" << errorText();
        }
    }
}

void TargetDatabase::loadDocs(QList<QVariant> &documents, const QString &indicator)
{
    const QList<int> ids = hitDocuments(indicator);
    if (ids.isEmpty()
        || !prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(TableDocName, FieldId)))
        return;
    const QMetaEnum types = QMetaEnum::fromType<Enums::ContentTypes>();
    for (const int id : ids) {
        m_query.bindValue(0, id);
        if (!m_query.exec())
            continue;
        while (m_query.next()) {
            // The type's name is kept as it is: through setImage a file of that
            // name in the working folder would become the document's image.
            auto *document = new ObjectBase(
                m_query.value(FieldUrl).toString(), m_query.value(FieldValue).toString(),
                QDateTime(),
                QString::fromLatin1(types.valueToKey(m_query.value(FieldType).toInt())), this);
            document->setId(m_query.value(FieldId).toString());
            documents.append(QVariant::fromValue(document));
        }
    }
}

// The documents of the indicator's hits in row order, one per hit.
QList<int> TargetDatabase::hitDocuments(const QString &indicator)
{
    QList<int> documents;
    if (!prepare(QStringLiteral("SELECT %2 FROM %1 WHERE %3 = ?")
                     .arg(TableIndicatorsName, FieldId, FieldValue)))
        return documents;
    m_query.addBindValue(indicator);
    if (!m_query.exec() || !m_query.next())
        return documents;
    const int id = m_query.value(0).toInt();
    if (!prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?")
                     .arg(TableHitName, TableIndicatorsName)))
        return documents;
    m_query.addBindValue(id);
    if (!m_query.exec())
        return documents;
    while (m_query.next())
        documents.append(m_query.value(TableDocName).toInt());
    return documents;
}

void TargetDatabase::addEvidence(const QString &id, const QString &path)
{
    m_currentEvidenceId = id;
    if (id.isEmpty())
        return;
    if (prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                    .arg(TableEvidencesName, FieldId, FieldPath))) {
        m_query.addBindValue(id);
        m_query.addBindValue(path);
        if (m_query.exec())
            return;
    }
    qCritical().noquote() << "TargetDatabase::addEvidence insert" << errorText();
}

void TargetDatabase::addPosts(const QMap<QString, SocialPost::data> &posts)
{
    const bool prepared = prepare(
        QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)")
            .arg(TablePostsName, FieldUid, FieldUrl, FieldHtml, FieldThumb, TableEvidencesName));
    // An empty id has no evidence row: as NULL the posts are kept instead of
    // being refused by the foreign key.
    m_query.bindValue(4, m_currentEvidenceId.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                       : QVariant(m_currentEvidenceId));
    for (const SocialPost::data &post : posts) {
        if (prepared) {
            m_query.bindValue(0, post.id);
            m_query.bindValue(1, post.url);
            m_query.bindValue(2, post.html);
            m_query.bindValue(3, post.thumb);
            if (m_query.exec())
                continue;
        }
        qCritical().noquote() << "TargetDatabase::addPosts insert" << errorText();
    }
}

// Preparing on a connection that did not open would only warn, leaving no
// error text; the connection's own error says why.
bool TargetDatabase::prepare(const QString &statement)
{
    return m_db.isOpen() && m_query.prepare(statement);
}

// The statement's own error, or the connection's when the statement never ran.
QString TargetDatabase::errorText() const
{
    const QString error = m_query.lastError().text();
    return error.isEmpty() ? m_db.lastError().text() : error;
}

void TargetDatabase::loadPosts(QList<QVariant> &evidences, QList<QVariant> &posts)
{
    loadEvidences(evidences);
    loadPostRows(posts);
}

void TargetDatabase::loadEvidences(QList<QVariant> &evidences)
{
    if (!prepare(QStringLiteral("SELECT * FROM %1").arg(TableEvidencesName)) || !m_query.exec())
        return;
    while (m_query.next()) {
        const QString id = m_query.value(FieldId).toString();
        auto *evidence =
            new ObjectBase(id, m_query.value(FieldPath).toString(), QDateTime(), QString(), this);
        evidence->setId(id);
        evidences.append(QVariant::fromValue(evidence));
    }
}

void TargetDatabase::loadPostRows(QList<QVariant> &posts)
{
    if (!prepare(QStringLiteral("SELECT * FROM %1").arg(TablePostsName)) || !m_query.exec())
        return;
    while (m_query.next()) {
        auto *post = new ObjectBase(m_query.value(FieldUid).toString(),
                                    m_query.value(FieldHtml).toString(), QDateTime(), QString(),
                                    this);
        post->setId(m_query.value(FieldId).toString());
        post->setImageByteArrayLazy(m_query.value(FieldThumb).toByteArray());
        posts.append(QVariant::fromValue(post));
    }
}
