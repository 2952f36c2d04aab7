#include "workspace/tablespecpages.h"

#include "firebird/dbutil.h"
#include "foundation/networkutil.h"
#include "foundation/systemvars.h"
#include "foundation/util.h"
#include "workspace/specpage.h"
#include "workspace/specpagesrefresh.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <atomic>

const QString TableSpecPages::DomainID = QStringLiteral("Domain_ID");
const QString TableSpecPages::SpecPageID = QStringLiteral("SpecPage_ID");
const QString TableSpecPages::Content = QStringLiteral("Content");
const QString TableSpecPages::SpecPages = QStringLiteral("SpecPages");
const QString TableSpecPages::Domains = QStringLiteral("Domains");
const QString TableSpecPages::DomainSpecPages = QStringLiteral("DomainSpecPages");
const QString TableSpecPages::ListName = QStringLiteral("desktop_osint_specialpages.json");

namespace {

std::atomic<int> listTimeoutMs{TableSpecPages::DefaultListTimeoutMs};
std::atomic<int> pageTimeoutMs{TableSpecPages::DefaultPageTimeoutMs};

const QString InsertUid = QStringLiteral(
    "INSERT INTO \"%1\" (ID, \"%2\") VALUES (NEXT VALUE FOR %1_seq, ?) RETURNING ID");

} // namespace

void TableSpecPages::setListTimeoutMs(int ms)
{
    listTimeoutMs = ms;
}

void TableSpecPages::setPageTimeoutMs(int ms)
{
    pageTimeoutMs = ms;
}

TableSpecPages::TableSpecPages(QObject *parent)
    : QObject(parent)
    , m_workspace(qobject_cast<WorkspaceDatabase *>(parent))
{
    if (!m_workspace) {
        qCritical() << "TableSpecPages requires a WorkspaceDatabase parent";
        return;
    }
    if (m_workspace->transaction(QStringLiteral("TableSpecPages::TableSpecPages"))) {
        createSchema(*m_workspace->db());
        m_workspace->transactionCommit();
    }
    m_workspace->loadEntries(SpecPages, m_pageIds);
    m_workspace->loadEntries(Domains, m_domainIds);
    fetchPageNames();
    load(QString());
}

void TableSpecPages::createSchema(const QSqlDatabase &connection)
{
    const QString identifiers =
        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, \"%3\" VARCHAR(38))");
    DBUtil::createTable(connection, Domains,
                        identifiers.arg(Domains, WorkspaceDatabase::DBField_ID,
                                        WorkspaceDatabase::DBField_UID));
    DBUtil::createTable(connection, SpecPages,
                        identifiers.arg(SpecPages, WorkspaceDatabase::DBField_ID,
                                        WorkspaceDatabase::DBField_UID));
    DBUtil::createTable(
        connection, DomainSpecPages,
        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, \"%3\" BLOB SUB_TYPE "
                       "1,\"%4\" INTEGER,\"%6\" INTEGER,FOREIGN KEY(\"%4\") REFERENCES "
                       "\"%5\"(\"%2\") ON DELETE CASCADE,FOREIGN KEY(\"%6\") REFERENCES "
                       "\"%7\"(\"%2\") ON DELETE CASCADE)")
            .arg(DomainSpecPages, WorkspaceDatabase::DBField_ID, Content, SpecPageID, SpecPages,
                 DomainID, Domains));
}

// The list's network error does not matter: an empty body keeps the stored names.
void TableSpecPages::fetchPageNames()
{
    const QString address = SystemVars::GetInstance()->content + ListName;
    const QUrl url(address, QUrl::TolerantMode);
    if (!SpecPagesRefresh::isWebAddress(url)) {
        qWarning().noquote() << "TableSpecPages skips a special-pages list that is not a web "
                                "address:"
                             << SpecPagesRefresh::shown(url);
        return;
    }
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    const QByteArray body = NetworkUtil::GetResponse(address, error, listTimeoutMs);
    if (!body.isEmpty())
        storePageNames(body);
}

void TableSpecPages::storePageNames(const QByteArray &body)
{
    if (!m_workspace->transaction(QStringLiteral("TableSpecPages::TableSpecPages")))
        return;
    const QJsonArray names =
        QJsonDocument::fromJson(body).object().value(QLatin1String("special_sites")).toArray();
    for (const QJsonValue &name : names)
        addPageName(name.toString());
    m_workspace->transactionCommit();
}

void TableSpecPages::addPageName(const QString &name)
{
    if (m_pageIds.contains(name))
        return;
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = wrapper.query;
    query.prepare(InsertUid.arg(SpecPages, WorkspaceDatabase::DBField_UID));
    query.addBindValue(name);
    if (!query.exec()) {
        qCritical().noquote() << "TableSpecPages::AddResource " + query.lastError().text()
                              << query.lastQuery();
    } else if (query.next()) {
        m_pageIds.insert(name, query.value(0).toInt());
    } else {
        qCritical() << "TableSpecPages::TableSpecPages Failed to retrieve new record ID";
    }
}

bool TableSpecPages::isLoading() const
{
    return m_isLoading;
}

void TableSpecPages::setIsLoading(const bool &isLoading)
{
    if (m_isLoading == isLoading)
        return;
    m_isLoading = isLoading;
    emit isLoadingChanged();
}

QList<QVariant> TableSpecPages::pages() const
{
    return m_pages;
}

void TableSpecPages::setPages(const QList<QVariant> &pages)
{
    Q_UNUSED(pages)
}

QString TableSpecPages::currentPage() const
{
    return m_currentPage;
}

void TableSpecPages::setCurrentPage(const QString &name)
{
    if (m_currentPage == name)
        return;
    m_currentPage = name;
    QString content;
    for (const QVariant &entry : std::as_const(m_pages)) {
        const auto *page = qobject_cast<SpecPage *>(entry.value<QObject *>());
        if (page && page->name() == name) {
            content = page->content();
            break;
        }
    }
    setCurrentContent(content);
    emit currentPageChanged();
}

QString TableSpecPages::currentContent() const
{
    return m_currentContent;
}

void TableSpecPages::setCurrentContent(const QString &content)
{
    if (m_currentContent == content)
        return;
    m_currentContent = content;
    emit currentContentChanged();
}

void TableSpecPages::load(const QString &domain, const bool &download)
{
    if (domain.isEmpty() || !m_workspace) {
        disposePages();
        emit pagesChanged();
        return;
    }
    if (m_workspace->transaction(QStringLiteral("TableSpecPages::load"))) {
        setIsLoading(true);
        prepareDomain(domain, download);
        m_workspace->transactionCommit();
    }
    if (download) {
        startRefresh(domain);
        return;
    }
    load(domain);
    setIsLoading(!m_refreshes.isEmpty());
}

void TableSpecPages::prepareDomain(const QString &domain, bool download)
{
    if (download) {
        SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
        QSqlQuery &query = wrapper.query;
        // The cascade takes the domain's stored pages with it.
        query.prepare(QStringLiteral("DELETE FROM \"%1\" WHERE \"%2\" = ?")
                          .arg(Domains, WorkspaceDatabase::DBField_UID));
        query.addBindValue(domain);
        if (!query.exec()) {
            qCritical().noquote() << "TableSpecPages::load::delete" << query.lastError().text()
                                  << query.lastQuery();
        }
        m_domainIds.remove(domain);
    }
    if (m_domainIds.contains(domain))
        return;
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = wrapper.query;
    query.prepare(InsertUid.arg(Domains, WorkspaceDatabase::DBField_UID));
    query.addBindValue(domain);
    if (!query.exec()) {
        qCritical().noquote() << "TableSpecPages::load::adddoomain" << query.lastError().text()
                              << query.lastQuery();
    } else if (query.next()) {
        m_domainIds.insert(domain, query.value(0).toInt());
    } else {
        qCritical() << "TableSpecPages::load Failed to retrieve new record ID";
    }
}

// A domain without a row could keep none of its pages: nothing is fetched.
void TableSpecPages::startRefresh(const QString &domain)
{
    if (SpecPagesRefresh *older = m_refreshes.take(domain)) {
        disconnect(older, nullptr, this, nullptr);
        older->deleteLater();
    }
    auto *refresh = new SpecPagesRefresh(domain, pageTimeoutMs, this);
    m_refreshes.insert(domain, refresh);
    connect(refresh, &SpecPagesRefresh::pageDownloaded, this,
            [this, domain](const QString &name, const QByteArray &body) {
                storePage(domain, name, body);
            });
    connect(refresh, &SpecPagesRefresh::finished, this,
            [this, refresh] { finishRefresh(refresh); });
    refresh->start(m_domainIds.contains(domain) ? m_pageIds.keys() : QStringList());
}

void TableSpecPages::storePage(const QString &domain, const QString &name, const QByteArray &body)
{
    if (!m_workspace->transaction(QStringLiteral("TableSpecPages::load")))
        return;
    {
        SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
        QSqlQuery &query = wrapper.query;
        query.prepare(QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\", \"%3\", \"%4\") VALUES "
                                     "(NEXT VALUE FOR %1_seq, ?, ?, ?)")
                          .arg(DomainSpecPages, Content, DomainID, SpecPageID));
        query.addBindValue(body);
        query.addBindValue(m_domainIds.value(domain, 0));
        query.addBindValue(m_pageIds.value(name, 0));
        if (!query.exec()) {
            qCritical().noquote() << "TableSpecPages::load::addentry" << query.lastError().text()
                                  << query.lastQuery();
        }
    }
    m_workspace->transactionCommit();
}

void TableSpecPages::finishRefresh(SpecPagesRefresh *refresh)
{
    const QString domain = refresh->domain();
    m_refreshes.remove(domain);
    refresh->deleteLater();
    load(domain);
    setIsLoading(!m_refreshes.isEmpty());
}

void TableSpecPages::load(const QString &domain)
{
    setCurrentPage(QString());
    disposePages();
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = wrapper.query;
    query.prepare(QStringLiteral("SELECT \"%1\".\"%2\", \"%5\".\"%6\" FROM \"%1\" INNER JOIN "
                                 "\"%5\" ON \"%5\".\"%7\"=\"%1\".\"%3\" WHERE \"%1\".\"%4\" = ?")
                      .arg(DomainSpecPages, Content, SpecPageID, DomainID, SpecPages,
                           WorkspaceDatabase::DBField_UID, WorkspaceDatabase::DBField_ID));
    query.addBindValue(m_domainIds.value(domain, 0));
    if (!query.exec()) {
        qCritical().noquote() << "TableSpecPages::load for domain " + domain + " "
                                     + query.lastError().text()
                              << query.lastQuery();
    } else {
        while (query.next()) {
            m_pages.append(QVariant::fromValue<QObject *>(
                new SpecPage(query.value(1).toString(), query.value(0).toString(), this)));
        }
    }
    emit pagesChanged();
}

void TableSpecPages::disposePages()
{
    Util::freeVariantList(m_pages);
}
