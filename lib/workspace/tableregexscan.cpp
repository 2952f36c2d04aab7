#include "workspace/tableregex.h"

#include "foundation/objectbase.h"
#include "foundation/util.h"
#include "workspace/regexentry.h"
#include "workspace/workspacedatabase.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

// Scanning pages, storing and counting matches and reading them back.

void TableRegex::AddPage(const QString &url, const QString &firstText, const QString &secondText,
                         const QString &resource, const QString &tab,
                         const Enums::RegexTypes &type)
{
    if (QThread::currentThread() != thread()) {
        // Copies: the caller's texts may be gone before the call is delivered.
        QPointer<TableRegex> guard(this);
        const Enums::RegexTypes kind = type;
        QMetaObject::invokeMethod(
            this,
            [guard, url, firstText, secondText, resource, tab, kind]() {
                if (guard)
                    guard->AddPage(url, firstText, secondText, resource, tab, kind);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!workspaceValid())
        return;
    setIsLoading(true);
    const auto loaded = qScopeGuard([this] { setIsLoading(false); });
    if (type == Enums::RegexTypes::Base64) {
        if (tab == m_tab)
            collectBase64(secondText);
        return;
    }
    scanPage(url, firstText, secondText, resource, tab, type);
}

void TableRegex::scanPage(const QString &url, const QString &firstText, const QString &secondText,
                          const QString &resource, const QString &tab,
                          const Enums::RegexTypes &type)
{
    clear(type, tab);
    MatchHash first;
    MatchHash second;
    if (type == Enums::RegexTypes::Comments) {
        matchRegex(first, m_commentsEntry, firstText);
    } else {
        for (const QVariant &value : std::as_const(m_regexEntries))
            matchRegex(first, entryOf(value), firstText);
        for (const QVariant &value : std::as_const(m_regexEntries))
            matchRegex(second, entryOf(value), secondText);
    }
    if (!first.isEmpty() || !second.isEmpty())
        storeMatches(url, firstText, secondText, resource, tab, first, second);
    if (tab != m_tab)
        return;
    if (type == Enums::RegexTypes::Comments)
        emit commentsChanged();
    else
        loadMaches();
}

// A page text is stored only when something matched it.
void TableRegex::storeMatches(const QString &url, const QString &firstText,
                              const QString &secondText, const QString &resource,
                              const QString &tab, const MatchHash &first, const MatchHash &second)
{
    // Each takes a workspace transaction of its own, so both come first.
    const int resourceKey = m_workspace->getResourceId(resource);
    const int tabKey = m_workspace->getTabId(tab, resourceKey);
    if (!m_workspace->transaction(QStringLiteral("TableRegex::AddPage")))
        return;
    {
        SqlQueryWrapper insert = m_workspace->sqlQueryWrapper();
        insert.query.prepare(QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\", \"%3\", \"%4\") "
                                            "VALUES (NEXT VALUE FOR %1_seq, ?, ?, ?)")
                                 .arg(DBTable_RegexMatch, DBField_Match, DBField_RegexID,
                                      DBField_PageID));
        if (!first.isEmpty()) {
            insert.query.bindValue(2, addPage2Db(tabKey, firstText, url, 0));
            addRegexMatches2Db(first, insert);
        }
        if (!second.isEmpty()) {
            insert.query.bindValue(2, addPage2Db(tabKey, secondText, url, 1));
            addRegexMatches2Db(second, insert);
        }
    }
    m_workspace->transactionCommit();
}

void TableRegex::clear(const Enums::RegexTypes &type, const QString &tab)
{
    if (type == Enums::RegexTypes::Comments)
        clearComments(tab);
    else
        clearPages(tab);
}

// Only the comment matches go; their pages stay.
void TableRegex::clearComments(const QString &tab)
{
    if (!m_commentsEntry)
        return;
    if (!m_workspace->transaction(QStringLiteral("TableRegex::clear 1")))
        return;
    {
        QList<int> matchIds;
        SqlQueryWrapper select = createQuery(m_commentsEntry->id(), tab);
        if (select.query.exec()) {
            while (select.query.next())
                matchIds.append(select.query.value(3).toInt());
        } else {
            qCritical().noquote() << "TableRegex::clear " << select.query.lastError().text()
                                  << select.query.lastError().databaseText();
        }
        select.query.finish();
        SqlQueryWrapper remove = m_workspace->sqlQueryWrapper();
        remove.query.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" = ?")
                                 .arg(DBTable_RegexMatch, WorkspaceDatabase::DBField_ID));
        for (const int id : std::as_const(matchIds)) {
            remove.query.bindValue(0, id);
            if (!remove.query.exec())
                qCritical().noquote() << "TableRegex::clear " << remove.query.lastError().text()
                                      << remove.query.lastQuery();
        }
    }
    m_workspace->transactionCommit();
}

// The tab's pages go, and their matches with them by cascade.
void TableRegex::clearPages(const QString &tab)
{
    // An unknown tab gets no row: -1 matches no page.
    const int tabKey = m_workspace->getTabId(tab, -1);
    if (m_workspace->transaction(QStringLiteral("TableRegex::clear 2"))) {
        {
            SqlQueryWrapper remove = m_workspace->sqlQueryWrapper();
            remove.query.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" = ?")
                                     .arg(DBTable_RegexSource, WorkspaceDatabase::DBField_TabID));
            remove.query.addBindValue(tabKey);
            if (!remove.query.exec())
                qCritical().noquote() << "TableRegex::clear " << remove.query.lastError().text()
                                      << remove.query.lastQuery();
        }
        m_workspace->transactionCommit();
    }
    if (tab != m_tab)
        return;
    for (const QVariant &value : std::as_const(m_regexEntries)) {
        if (RegexEntry *entry = entryOf(value))
            entry->setCount(0);
    }
    Util::freeVariantList(m_matches);
    emit matchesChanged();
    setMatchesCount(0);
}

// Every occurrence counts: nothing is de-duplicated.
void TableRegex::matchRegex(MatchHash &hash, RegexEntry *entry, const QString &text)
{
    if (!entry)
        return;
    // An invalid pattern matches nothing (checked here to spare Qt's warning).
    const QRegularExpression expression(entry->pattern());
    if (!expression.isValid())
        return;
    QRegularExpressionMatchIterator it = expression.globalMatch(text);
    while (it.hasNext())
        hash[entry].append(it.next().captured(0));
}

int TableRegex::addPage2Db(const int &tabId, const QString &source, const QString &url,
                           const int &type)
{
    SqlQueryWrapper insert = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = insert.query;
    query.prepare(QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\", \"%3\", \"%4\", \"%5\", \"%6\") "
                                 "VALUES (NEXT VALUE FOR %1_seq, ?, ?, ?, ?, ?) RETURNING ID")
                      .arg(DBTable_RegexSource, DBField_Url, DBField_Source,
                           WorkspaceDatabase::DBField_TabID, DBField_TimeStamp, DBField_Type));
    query.addBindValue(url);
    query.addBindValue(source.toUtf8());
    query.addBindValue(tabId);
    query.addBindValue(QDateTime::currentMSecsSinceEpoch());
    query.addBindValue(type);
    if (!query.exec()) {
        qCritical().noquote() << "TableRegex::addPage2Db " << query.lastError().text()
                              << query.lastQuery() << tabId;
        return -1;
    }
    if (!query.next()) {
        qCritical() << "addpagetodb Failed to retrieve new record ID";
        return -1;
    }
    return query.value(0).toInt();
}

// The first failure ends the whole call: the page key is likely the cause.
void TableRegex::addRegexMatches2Db(const MatchHash &hash, SqlQueryWrapper &insert)
{
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        insert.query.bindValue(1, it.key()->id());
        for (const QString &match : it.value()) {
            insert.query.bindValue(0, match);
            if (!insert.query.exec()) {
                qCritical().noquote()
                    << "TableRegex::AddPage::addRegex2Db " << insert.query.lastError().text()
                    << insert.query.lastQuery() << match << it.key()->id();
                return;
            }
        }
    }
}

// The match text, the page time stamp, the page address and the match ID of
// every match of the expression in the tab.
SqlQueryWrapper TableRegex::createQuery(const int &regexId, const QString &tab) const
{
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    wrapper.query.prepare(
        QStringLiteral("SELECT \"%1\".\"%2\", \"%4\".\"%6\", \"%4\".\"%7\", \"%1\".\"%8\" FROM "
                       "\"%1\" INNER JOIN \"%4\" ON \"%4\".\"%8\"=\"%1\".\"%5\" INNER JOIN \"%9\" "
                       "ON \"%4\".\"%11\"=\"%9\".\"%8\" INNER JOIN \"%12\" ON "
                       "\"%12\".\"%8\"=\"%1\".\"%3\" WHERE \"%9\".\"%10\" = ? AND "
                       "\"%12\".\"%8\" = ?")
            .arg(DBTable_RegexMatch, DBField_Match, DBField_RegexID, DBTable_RegexSource,
                 DBField_PageID, DBField_TimeStamp, DBField_Url, WorkspaceDatabase::DBField_ID,
                 WorkspaceDatabase::DBTable_Tab, WorkspaceDatabase::DBField_UID,
                 WorkspaceDatabase::DBField_TabID, DBTable_Regex));
    wrapper.query.addBindValue(tab);
    wrapper.query.addBindValue(regexId);
    return wrapper;
}

void TableRegex::loadMaches()
{
    if (!workspaceValid())
        return;
    Util::freeVariantList(m_matches);
    m_matchesCount = 0;
    loadCounts();
    loadMatchList();
    emit matchesChanged();
    emit matchesCountChanged();
    sortEntries();
    emit regexEntriesChanged();
    emit commentsChanged();
    setIsLoading(false);
}

// Counts cover both texts of every page stored for the current tab.
void TableRegex::loadCounts()
{
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = wrapper.query;
    query.prepare(QStringLiteral("SELECT COUNT(*) FROM \"%1\" INNER JOIN \"%2\" ON "
                                 "\"%2\".\"ID\"=\"%1\".\"%9\" INNER JOIN \"%5\" ON "
                                 "\"%2\".\"%8\"=\"%5\".\"%6\" INNER JOIN \"%4\" ON "
                                 "\"%1\".\"%3\"=\"%4\".\"%6\" WHERE \"%5\".\"%7\" = ? AND "
                                 "\"%4\".\"%6\" = ?")
                      .arg(DBTable_RegexMatch, DBTable_RegexSource, DBField_RegexID, DBTable_Regex,
                           WorkspaceDatabase::DBTable_Tab, WorkspaceDatabase::DBField_ID,
                           WorkspaceDatabase::DBField_UID, WorkspaceDatabase::DBField_TabID,
                           DBField_PageID));
    query.bindValue(0, m_tab);
    for (const QVariant &value : std::as_const(m_regexEntries)) {
        RegexEntry *entry = entryOf(value);
        if (!entry)
            continue;
        query.bindValue(1, entry->id());
        if (!query.exec()) {
            qCritical().noquote() << "TableRegex::counts " << query.lastError().text()
                                  << query.lastQuery();
            continue;
        }
        const int count = query.next() ? query.value(0).toInt() : 0;
        entry->setCount(count);
        m_matchesCount += count;
    }
}

void TableRegex::loadMatchList()
{
    SqlQueryWrapper wrapper = createQuery(m_regexID, m_tab);
    QSqlQuery &query = wrapper.query;
    if (!query.exec()) {
        qCritical().noquote() << "TableRegex::entries " << query.lastError().text()
                              << query.lastQuery();
        return;
    }
    while (query.next()) {
        const QDateTime scanned =
            QDateTime::fromMSecsSinceEpoch(query.value(1).toString().toLongLong(), Qt::UTC);
        m_matches.append(QVariant::fromValue<QObject *>(new ObjectBase(
            query.value(2).toString(), query.value(0).toString(), scanned, QString(), this)));
    }
}

// Largest count first; a value that holds no entry goes last.
void TableRegex::sortEntries()
{
    std::sort(m_regexEntries.begin(), m_regexEntries.end(),
              [](const QVariant &left, const QVariant &right) {
                  const RegexEntry *a = entryOf(left);
                  const RegexEntry *b = entryOf(right);
                  if (!a || !b)
                      return a && !b;
                  return a->count() > b->count();
              });
}

QString TableRegex::comments() const
{
    if (!workspaceValid() || !m_commentsEntry)
        return QString();
    SqlQueryWrapper wrapper = createQuery(m_commentsEntry->id(), m_tab);
    QSqlQuery &query = wrapper.query;
    if (!query.exec()) {
        qCritical().noquote() << "TableRegex::comments " << query.lastError().text()
                              << query.lastError().databaseText();
        return QStringLiteral("");
    }
    QString result = QStringLiteral("");
    while (query.next())
        result += query.value(0).toString() + QLatin1Char('\n');
    return result;
}

QString TableRegex::getResult(const QString &text) const
{
    QList<QPair<QString, QString>> expressions;
    for (const QVariant &value : m_regexEntries) {
        if (const RegexEntry *entry = entryOf(value))
            expressions.append({entry->name(), entry->pattern()});
    }
    return resultLines(expressions, text);
}

QString TableRegex::resultLines(const QList<QPair<QString, QString>> &expressions,
                                const QString &text)
{
    QString lines;
    for (const auto &[name, pattern] : expressions) {
        const QRegularExpression expression(pattern);
        if (!expression.isValid())
            continue;
        QRegularExpressionMatchIterator it = expression.globalMatch(text);
        while (it.hasNext())
            lines += QStringLiteral("{\"Reg_Type\":\"%1\", \"Reg_Value\":\"%2\"}\n")
                         .arg(name, it.next().captured(0));
    }
    return lines;
}

// A part is taken for Base64 when it has the form, an upper-case letter after
// its first character (plain words rarely do) and decodes to valid text.
void TableRegex::collectBase64(const QString &text)
{
    static const QRegularExpression token(
        QStringLiteral("^(?:[A-Z0-9+\\/]{4})*(?:[A-Z0-9+\\/]{2}==|[A-Z0-9+\\/]{3}=|"
                       "[A-Z0-9+\\/]{4})$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    static const QRegularExpression upperCase(QStringLiteral("[A-Z]"));
    QString separated = text;
    separated.replace(QLatin1Char('\n'), QLatin1Char(' '))
        .replace(QLatin1Char('\t'), QLatin1Char(' '));
    QString result;
    const QStringList parts = separated.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (!token.match(part).hasMatch() || !upperCase.match(part.mid(1)).hasMatch())
            continue;
        const QString decoded = QString::fromUtf8(QByteArray::fromBase64(part.toLatin1()));
        if (!Util::utf8_check_is_valid(decoded.toStdWString()))
            continue;
        result += part + QStringLiteral(" - ") + decoded + QLatin1Char('\n');
    }
    setBase64(result);
}
