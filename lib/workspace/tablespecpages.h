#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

class QSqlDatabase;
class SpecPagesRefresh;
class WorkspaceDatabase;

// The special pages of the domains a workspace looks at: the page names of the
// content service's list, fetched under each domain on request and kept in the
// workspace database, and the pages of the domain shown last. Thread: the
// thread of its workspace; the constructor waits there for the list.
class NORVALIB_EXPORT TableSpecPages : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QVariantList pages READ pages WRITE setPages NOTIFY pagesChanged)
    Q_PROPERTY(QString currentPage READ currentPage WRITE setCurrentPage NOTIFY currentPageChanged)
    Q_PROPERTY(QString currentContent READ currentContent WRITE setCurrentContent NOTIFY
                   currentContentChanged)

public:
    static const QString DomainID;        // "Domain_ID"
    static const QString SpecPageID;      // "SpecPage_ID"
    static const QString Content;         // "Content"
    static const QString SpecPages;       // "SpecPages"
    static const QString Domains;         // "Domains"
    static const QString DomainSpecPages; // "DomainSpecPages"
    // Appended to the content service's address without a separator.
    static const QString ListName; // "desktop_osint_specialpages.json"

    static constexpr int DefaultListTimeoutMs = 30000;
    static constexpr int DefaultPageTimeoutMs = 60000;
    // Process-wide; read when the list is fetched and when a refresh starts.
    static void setListTimeoutMs(int ms);
    static void setPageTimeoutMs(int ms);

    // parent must be the WorkspaceDatabase; otherwise the table does nothing.
    explicit TableSpecPages(QObject *parent = nullptr);

    // The three tables with their sequences, where missing.
    static void createSchema(const QSqlDatabase &connection);

    bool isLoading() const;
    void setIsLoading(const bool &isLoading);
    // SpecPage objects owned by the table, replaced at every load.
    QList<QVariant> pages() const;
    // Accepts the value and changes nothing: the list follows the database.
    void setPages(const QList<QVariant> &pages);
    QString currentPage() const;
    // Also selects the content of the first page of that name (empty when none).
    void setCurrentPage(const QString &name);
    QString currentContent() const;
    void setCurrentContent(const QString &content);

public slots:
    // Shows the domain's stored pages; with download, fetches them all again
    // first and shows them once every download has ended.
    void load(const QString &domain, const bool &download);

signals:
    void pagesChanged();
    void currentPageChanged();
    void currentContentChanged();
    void isLoadingChanged();

private:
    void fetchPageNames();
    void storePageNames(const QByteArray &body);
    void addPageName(const QString &name);
    // Inside the "TableSpecPages::load" transaction.
    void prepareDomain(const QString &domain, bool download);
    void startRefresh(const QString &domain);
    void storePage(const QString &domain, const QString &name, const QByteArray &body);
    void finishRefresh(SpecPagesRefresh *refresh);
    // Reads the domain's stored pages into pages.
    void load(const QString &domain);
    void disposePages();

    QList<QVariant> m_pages;
    QString m_currentPage;
    QString m_currentContent;
    WorkspaceDatabase *m_workspace = nullptr;
    QMap<QString, int> m_pageIds;
    QMap<QString, int> m_domainIds;
    // The running refresh of each domain; a newer one replaces an older one.
    QHash<QString, SpecPagesRefresh *> m_refreshes;
    bool m_isLoading = false;
};
