#include "workspace/tabledocumentsfts.h"

#include "foundation/util.h"
#include "workspace/capturedtrafficaccess.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

// The search side of the full-text table: the query, its result entries and the
// line models of the selected entry.

namespace {

const int SearchDelayMs = 100;
const int SearchLimit = 100;

FTIEntry *entryOf(const QVariant &value)
{
    return value.value<FTIEntry *>();
}

void fillModel(QStringListModel *model, const FTIEntry *entry, Enums::ContentTypes type)
{
    model->setStringList(entry ? Util::splitStringToModel(entry->content(type)) : QStringList());
}

} // namespace

void TableDocumentsFTS::createModels()
{
    m_textModel = new QStringListModel(this);
    m_regexTextModel = new QStringListModel(this);
    m_htmlModel = new QStringListModel(this);
    m_metaModel = new QStringListModel(this);
    m_regexModel = new QStringListModel(this);
    m_scriptModel = new QStringListModel(this);
}

void TableDocumentsFTS::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    setIsLoading(true);
    // Each call searches when its own timer fires, so the later query's results remain.
    QTimer::singleShot(SearchDelayMs, this, [this, query]() { runQuery(query); });
}

void TableDocumentsFTS::runQuery(const QString &query)
{
    setCurrent(nullptr);
    freeEntries();
    emit entriesChanged();
    m_query = query;
    search();
    emit entriesChanged();
    emit queryChanged();
    setIsLoading(false);
}

void TableDocumentsFTS::search()
{
    setIsLoading(true);
    {
        QMutexLocker locker(&m_mutex);
        if (!m_stopping && m_connection.isOpen() && m_requestResponse
            && CapturedTrafficAccess::instance())
            findDocuments();
    }
    setIsLoading(false);
}

// The best-scored rows, grouped by document; keyed by the UID text, so the
// documents come in ascending UID order.
void TableDocumentsFTS::findDocuments()
{
    QSqlQuery query(m_connection);
    // The query text is bound: it reaches the index as typed, never as SQL.
    bool ran =
        query.prepare(QStringLiteral("SELECT S.FTS$SCORE, F.* FROM FTS$SEARCH('%1', ?, %2) S "
                                     "JOIN \"%3\" F ON F.\"ID\" = S.FTS$ID "
                                     "ORDER BY S.FTS$SCORE DESC")
                          .arg(m_indexName)
                          .arg(SearchLimit)
                          .arg(TableName));
    if (ran) {
        query.addBindValue(m_query);
        ran = query.exec();
    }
    if (!ran) {
        qDebug() << "Search query failed:" << query.lastError().text();
        return;
    }
    QMap<QString, QList<Enums::ContentTypes>> types;
    QMap<QString, QMap<Enums::ContentTypes, QString>> texts;
    while (query.next()) {
        const QString uid = query.value(WorkspaceDatabase::DBField_UID).toString();
        const auto type = static_cast<Enums::ContentTypes>(query.value(TypeColumn).toInt());
        types[uid].append(type);
        // Two texts of one type (a document added twice) are joined as they are.
        texts[uid][type].append(query.value(ContentColumn).toString());
    }
    // The index is read as rows are fetched: a failure there ends the loop early.
    if (query.lastError().isValid()) {
        qDebug() << "Search query failed:" << query.lastError().text();
        return;
    }
    query.finish();
    addEntriesOf(types, texts);
}

// Every document whose captured row is still there, in ascending UID order.
void TableDocumentsFTS::addEntriesOf(
    const QMap<QString, QList<Enums::ContentTypes>> &types,
    const QMap<QString, QMap<Enums::ContentTypes, QString>> &texts)
{
    SqlQueryWrapper row = CapturedTrafficAccess::instance()->rowQuery(m_requestResponse);
    for (auto it = types.cbegin(); it != types.cend(); ++it) {
        row.query.bindValue(0, it.key());
        if (!row.query.exec()) {
            qCritical().noquote() << "TableDocumentsFTS::search::doc "
                                  << row.query.lastError().text() << row.query.lastQuery();
            continue;
        }
        if (row.query.next())
            addDocumentEntries(row.query, it.value(), texts.value(it.key()));
        row.query.finish();
    }
}

// One entry per matching row of the document, all with its matching texts.
void TableDocumentsFTS::addDocumentEntries(const QSqlQuery &row,
                                           const QList<Enums::ContentTypes> &types,
                                           const QMap<Enums::ContentTypes, QString> &texts)
{
    qint64 size = row.value(QStringLiteral("Response_Data_Length")).toLongLong();
    // A body of the chunked store leaves the row's length empty.
    if (const std::optional<qint64> stored =
            CapturedTrafficAccess::instance()->linkedResponseBodySize(
                m_requestResponse, row.value(WorkspaceDatabase::DBField_ID).toLongLong()))
        size = *stored;
    const qint64 timeStamp = row.value(QStringLiteral("TimeStamp_UTC")).toLongLong();
    const QString url = row.value(QStringLiteral("Request_Url")).toString();
    const QString mimeType = row.value(QStringLiteral("Response_Mime_Type")).toString();
    const QString uid = row.value(WorkspaceDatabase::DBField_UID).toString();
    for (const Enums::ContentTypes type : types)
        m_entries.append(QVariant::fromValue(new FTIEntry(type, timeStamp, url, mimeType, uid,
                                                          texts, size, this)));
}

void TableDocumentsFTS::setQueryNoSearch(const QString &query)
{
    m_query = query;
    emit queryChanged();
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const QVariant &left, const QVariant &right) {
                         const FTIEntry *a = entryOf(left);
                         const FTIEntry *b = entryOf(right);
                         return (a ? a->timeStamp() : 0) > (b ? b->timeStamp() : 0);
                     });
}

void TableDocumentsFTS::setCurrent(FTIEntry *entry)
{
    if (entry == m_current)
        return;
    m_current = entry;
    fillModel(m_htmlModel, entry, Enums::HTML);
    emit htmlModelChanged();
    fillModel(m_metaModel, entry, Enums::Meta);
    emit metaModelChanged();
    fillModel(m_regexModel, entry, Enums::RegexHTML);
    emit regexModelChanged();
    fillModel(m_scriptModel, entry, Enums::Script);
    emit scriptModelChanged();
    fillModel(m_textModel, entry, Enums::Text);
    emit textModelChanged();
    fillModel(m_regexTextModel, entry, Enums::RegexText);
    emit regexTextModelChanged();
    emit currentChanged();
}

void TableDocumentsFTS::clear()
{
    setCurrent(nullptr);
    freeEntries();
    emit entriesChanged();
}

// Deferred: a pointer the view still holds stays usable until the event loop runs.
void TableDocumentsFTS::freeEntries()
{
    for (const QVariant &value : std::as_const(m_entries))
        if (FTIEntry *entry = entryOf(value))
            entry->deleteLater();
    m_entries.clear();
}

void TableDocumentsFTS::addEntry(FTIEntry *entry)
{
    m_entries.append(QVariant::fromValue(entry));
}

void TableDocumentsFTS::setIsLoading(const bool &value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

void TableDocumentsFTS::setEntries(const QVariantList &value)
{
    Q_UNUSED(value)
    emit entriesChanged();
}

void TableDocumentsFTS::setHtmlModel(const QStringListModel *value)
{
    Q_UNUSED(value)
}

void TableDocumentsFTS::setMetaModel(const QStringListModel *value)
{
    Q_UNUSED(value)
}

void TableDocumentsFTS::setRegexModel(const QStringListModel *value)
{
    Q_UNUSED(value)
}

void TableDocumentsFTS::setScriptModel(const QStringListModel *value)
{
    Q_UNUSED(value)
}

void TableDocumentsFTS::setTextModel(const QStringListModel *value)
{
    Q_UNUSED(value)
}

void TableDocumentsFTS::setRegexTextModel(const QStringListModel *value)
{
    Q_UNUSED(value)
}
