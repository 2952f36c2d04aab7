#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "workspace/specpage.h"
#include "workspace/tablespecpages.h"
#include "workspace/workspacedatabase.h"

#include "firebirdworkspace.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "selfsignedcertificate.h"
#include "signalwait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(LocalHttpServer::Response)

namespace {

const QByteArray ListTarget = "/desktop_osint_specialpages.json";
// A bound for waits on signals only; nothing here takes nearly as long.
const int WaitMs = 60000;

LocalHttpServer::Response answer(int status, const QByteArray &body)
{
    LocalHttpServer::Response response;
    response.status = status;
    response.body = body;
    return response;
}

LocalHttpServer::Response silent()
{
    LocalHttpServer::Response response;
    response.delayMs = -1;
    return response;
}

LocalHttpServer::Response held(const QByteArray &body)
{
    LocalHttpServer::Response response = answer(200, body);
    response.held = true;
    return response;
}

QByteArray listOf(const QStringList &names)
{
    return QJsonDocument(QJsonObject{{"special_sites", QJsonArray::fromStringList(names)}})
        .toJson(QJsonDocument::Compact);
}

// "name=content" of every shown page, sorted: the database gives no order.
QStringList shownPages(const TableSpecPages *table)
{
    QStringList shown;
    for (const QVariant &entry : table->pages()) {
        const auto *page = qobject_cast<SpecPage *>(entry.value<QObject *>());
        shown << (page ? page->name() + QLatin1Char('=') + page->content()
                       : QStringLiteral("not a page"));
    }
    shown.sort();
    return shown;
}

} // namespace

class TestTableSpecPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void parentThatIsNotAWorkspaceDoesNothing();
    void emptyDomainOnlyEmptiesPages_data();
    void emptyDomainOnlyEmptiesPages();
    void newDomainWithoutDownloadShowsNothing();
    void refreshShowsExactlyThePagesThatArrived();
    void refreshWithoutPageNamesFinishesAtOnce();
    void newerRefreshSupersedesOlder();
    void unusableListKeepsStoredNames_data();
    void unusableListKeepsStoredNames();
    void overlongNamesAreNotStored();
    void setCurrentPage_data();
    void setCurrentPage();
    void currentPageIsEmptyAfterLoad_data();
    void currentPageIsEmptyAfterLoad();
    void rowsReadBackAndAfterReopen();

private:
    // The only place that makes the table, so that it may come from the workspace.
    TableSpecPages *openTable();
    // Null when it did not open or refresh.
    TableSpecPages *openWithPageA();
    bool refresh(TableSpecPages *table, const QString &domain);
    static bool loaded(TableSpecPages *table);
    QString domain() const;
    QStringList pageRequests() const;
    QStringList isql(const QString &select) const { return m_workspace->isqlRows(select); }
    QStringList storedPages() const;

    QTemporaryDir m_appData;
    SelfSignedCertificate m_certificate;
    QSslConfiguration m_defaultTls;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<FirebirdWorkspace> m_workspace;
};

void TestTableSpecPages::initTestCase()
{
    QVERIFY(m_appData.isValid());
    FileSystemUtil::AppDataDir = m_appData.path();
    SystemVars::GetInstance()->domainName = QStringLiteral("example");
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
    m_certificate = SelfSignedCertificate::create();
    QVERIFY(!m_certificate.isNull());
    m_defaultTls = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = m_defaultTls;
    trusting.addCaCertificate(m_certificate.certificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
}

void TestTableSpecPages::cleanupTestCase()
{
    QSslConfiguration::setDefaultConfiguration(m_defaultTls);
}

void TestTableSpecPages::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    m_server->setCertificate(m_certificate);
    QVERIFY(m_server->listenTls());
    SystemVars::GetInstance()->content = m_server->url(QStringLiteral("/"));
    m_workspace = std::make_unique<FirebirdWorkspace>();
    QVERIFY(m_workspace->isValid());
}

void TestTableSpecPages::cleanup()
{
    m_workspace.reset();
    m_server.reset();
    TableSpecPages::setListTimeoutMs(TableSpecPages::DefaultListTimeoutMs);
    TableSpecPages::setPageTimeoutMs(TableSpecPages::DefaultPageTimeoutMs);
}

// Opened on a list of one page, "a" holding "A", and refreshed once.
TableSpecPages *TestTableSpecPages::openWithPageA()
{
    m_server->setResponse(ListTarget, 200, listOf({"a"}));
    m_server->setResponse("/a", 200, "A");
    TableSpecPages *table = openTable();
    return table && refresh(table, domain()) ? table : nullptr;
}

TableSpecPages *TestTableSpecPages::openTable()
{
    if (!m_workspace->open())
        return nullptr;
    return m_workspace->database()->specPages();
}

bool TestTableSpecPages::refresh(TableSpecPages *table, const QString &domain)
{
    table->load(domain, true);
    return loaded(table);
}

bool TestTableSpecPages::loaded(TableSpecPages *table)
{
    return SignalWait::until(
        table, &TableSpecPages::isLoadingChanged, [table] { return !table->isLoading(); }, WaitMs);
}

QString TestTableSpecPages::domain() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server->port());
}

QStringList TestTableSpecPages::pageRequests() const
{
    QStringList targets;
    for (const LocalHttpServer::Request &request : m_server->requests()) {
        if (request.target != ListTarget)
            targets << QString::fromUtf8(request.target);
    }
    return targets;
}

// "name|content" of every stored page of every domain, sorted.
QStringList TestTableSpecPages::storedPages() const
{
    QStringList rows = isql(QStringLiteral(
        "SELECT s.\"UID\" || '|' || CAST(d.\"Content\" AS VARCHAR(200)) FROM "
        "\"DomainSpecPages\" d JOIN \"SpecPages\" s ON s.\"ID\" = d.\"SpecPage_ID\""));
    rows.sort();
    return rows;
}

void TestTableSpecPages::parentThatIsNotAWorkspaceDoesNothing()
{
    QObject notWorkspace;
    QTest::ignoreMessage(QtCriticalMsg, "TableSpecPages requires a WorkspaceDatabase parent");
    TableSpecPages table(&notWorkspace);
    table.load(domain(), true);
    table.load(domain(), false);
    QVERIFY(!table.isLoading());
    QVERIFY(table.pages().isEmpty());
    QVERIFY(m_server->requests().isEmpty());
}

void TestTableSpecPages::emptyDomainOnlyEmptiesPages_data()
{
    QTest::addColumn<bool>("download");
    QTest::newRow("without download") << false;
    QTest::newRow("with download") << true;
}

void TestTableSpecPages::emptyDomainOnlyEmptiesPages()
{
    QFETCH(bool, download);
    TableSpecPages *table = openWithPageA();
    QVERIFY(table);
    QCOMPARE(shownPages(table), QStringList{"a=A"});
    const int requests = int(m_server->requests().size());

    QSignalSpy pagesChanged(table, &TableSpecPages::pagesChanged);
    QSignalSpy loadingChanged(table, &TableSpecPages::isLoadingChanged);
    table->load(QString(), download);
    QCOMPARE(pagesChanged.size(), 1);
    QVERIFY(table->pages().isEmpty());
    QCOMPARE(loadingChanged.size(), 0);
    QCOMPARE(m_server->requests().size(), requests);
    QCOMPARE(isql(QStringLiteral("SELECT \"UID\" FROM \"Domains\"")), QStringList{domain()});
    QCOMPARE(storedPages(), QStringList{"a|A"});
}

void TestTableSpecPages::newDomainWithoutDownloadShowsNothing()
{
    m_server->setResponse(ListTarget, 200, listOf({"a"}));
    m_server->setResponse("/a", 200, "A");
    TableSpecPages *table = openTable();
    QVERIFY(table);
    QSignalSpy pagesChanged(table, &TableSpecPages::pagesChanged);
    QSignalSpy loadingChanged(table, &TableSpecPages::isLoadingChanged);
    table->load(domain(), false);
    QCOMPARE(pagesChanged.size(), 1);
    QVERIFY(table->pages().isEmpty());
    QVERIFY(!table->isLoading());
    QCOMPARE(loadingChanged.size(), 2); // up for the transaction, down at once
    QCOMPARE(isql(QStringLiteral("SELECT \"UID\" FROM \"Domains\"")), QStringList{domain()});
    QVERIFY(pageRequests().isEmpty());
}

void TestTableSpecPages::refreshShowsExactlyThePagesThatArrived()
{
    const QString full = m_server->url(QStringLiteral("/full"));
    const QString localFile = QStringLiteral("file://localhost/etc/hostname");
    m_server->setResponse(ListTarget, 200,
                          listOf({"ok/a", "ok/b", "missing", "refused", "empty", "silent", "ok/a",
                                  full, localFile}));
    m_server->setResponses("/ok/a", {answer(200, "A1"), answer(200, "A2")});
    m_server->setResponses("/ok/b", {answer(200, "B1"), answer(404, "gone")});
    m_server->setResponses("/full", {answer(200, "F1"), answer(200, "F2")});
    m_server->setResponse("/missing", 404, "not here");
    LocalHttpServer::Response refused;
    refused.closeWithoutAnswer = true;
    m_server->setResponse("/refused", refused);
    m_server->setResponse("/empty", 200, QByteArray());
    m_server->setResponses("/silent", {answer(404, "later"), silent()});
    TableSpecPages::setPageTimeoutMs(5000);
    TableSpecPages *table = openTable();
    QVERIFY(table);

    QVERIFY(refresh(table, domain()));
    QCOMPARE(shownPages(table), (QStringList{full + "=F1", "ok/a=A1", "ok/b=B1"}));

    LogCapture log;
    QSignalSpy loadingChanged(table, &TableSpecPages::isLoadingChanged);
    QVERIFY(refresh(table, domain()));
    QCOMPARE(shownPages(table), (QStringList{full + "=F2", "ok/a=A2"}));
    QCOMPARE(storedPages(), (QStringList{full + "|F2", "ok/a|A2"}));
    QCOMPARE(loadingChanged.size(), 2);
    QCOMPARE(log.messagesContaining(QStringLiteral("special page timed out")).size(), 1);
    QCOMPARE(log.messagesContaining(QStringLiteral("not a web address")).size(), 1);
    for (const QString &target : pageRequests())
        QVERIFY2(!target.contains(QLatin1String("hostname")), qPrintable(target));
    QCOMPARE(isql(QStringLiteral("SELECT COUNT(*) FROM \"SpecPages\" WHERE \"UID\" = 'ok/a'")),
             QStringList{"1"});
    QCOMPARE(isql(QStringLiteral("SELECT COUNT(*) FROM \"SpecPages\"")), QStringList{"8"});
}

void TestTableSpecPages::refreshWithoutPageNamesFinishesAtOnce()
{
    m_server->setResponse(ListTarget, 200, listOf({}));
    TableSpecPages *table = openTable();
    QVERIFY(table);
    QSignalSpy loadingChanged(table, &TableSpecPages::isLoadingChanged);
    QSignalSpy pagesChanged(table, &TableSpecPages::pagesChanged);
    table->load(domain(), true);
    QVERIFY(!table->isLoading());
    QCOMPARE(loadingChanged.size(), 2);
    QCOMPARE(pagesChanged.size(), 1);
    QVERIFY(table->pages().isEmpty());
}

// The older refresh's page is answered once the newer one has started: it
// neither ends the newer refresh nor lands beside the newer page.
void TestTableSpecPages::newerRefreshSupersedesOlder()
{
    m_server->setResponse(ListTarget, 200, listOf({"a"}));
    m_server->setResponses("/a", {held("old"), answer(200, "new")});
    TableSpecPages *table = openTable();
    QVERIFY(table);
    table->load(domain(), true);
    QVERIFY(SignalWait::until(
        m_server.get(), &LocalHttpServer::requestReceived,
        [this] { return pageRequests() == QStringList{"/a"}; }, WaitMs));
    table->load(domain(), true);
    m_server->releaseHeld();
    QVERIFY(loaded(table));
    QCOMPARE(shownPages(table), QStringList{"a=new"});
    QCOMPARE(storedPages(), QStringList{"a|new"});
}

void TestTableSpecPages::unusableListKeepsStoredNames_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QList<LocalHttpServer::Response>>("list");
    QTest::addColumn<QString>("warning");
    const QString server = QStringLiteral("server");
    using Responses = QList<LocalHttpServer::Response>;
    QTest::newRow("error answer") << server << Responses{answer(404, "not found")} << QString();
    QTest::newRow("empty body") << server << Responses{answer(200, "")} << QString();
    QTest::newRow("not JSON") << server << Responses{answer(200, "<html></html>")} << QString();
    QTest::newRow("no array") << server << Responses{answer(200, R"({"sites":["b"]})")}
                              << QString();
    QTest::newRow("never answers") << server << Responses{silent()} << QString();
    QTest::newRow("no content address")
        << QString() << Responses{} << QStringLiteral("not a web address");
    QTest::newRow("file address") << QStringLiteral("file:///tmp/") << Responses{}
                                  << QStringLiteral("not a web address");
}

void TestTableSpecPages::unusableListKeepsStoredNames()
{
    QFETCH(QString, content);
    QFETCH(QList<LocalHttpServer::Response>, list);
    QFETCH(QString, warning);
    m_server->setResponse(ListTarget, 200, listOf({"a"}));
    m_server->setResponse("/a", 200, "A");
    QVERIFY(openTable());
    m_workspace->close();

    if (content == QLatin1String("server"))
        m_server->setResponses(ListTarget, list);
    else
        SystemVars::GetInstance()->content = content;
    m_server->clearRequests();
    TableSpecPages::setListTimeoutMs(1000);
    LogCapture log;
    TableSpecPages *table = openTable();
    QVERIFY(table);
    if (!warning.isEmpty()) {
        QCOMPARE(log.messagesContaining(warning).size(), 1);
        QVERIFY(m_server->requests().isEmpty());
    }
    QVERIFY(refresh(table, domain()));
    QCOMPARE(shownPages(table), QStringList{"a=A"});
    QCOMPARE(isql(QStringLiteral("SELECT \"UID\" FROM \"SpecPages\"")), QStringList{"a"});
}

void TestTableSpecPages::overlongNamesAreNotStored()
{
    const QString longName = QString(39, QLatin1Char('p'));
    const QString longDomain = QString(39, QLatin1Char('d'));
    m_server->setResponse(ListTarget, 200, listOf({longName, "a"}));
    m_server->setResponse("/a", 200, "A");
    LogCapture log;
    TableSpecPages *table = openTable();
    QVERIFY(table);
    QCOMPARE(log.messagesContaining(QStringLiteral("TableSpecPages::AddResource ")).size(), 1);
    QCOMPARE(isql(QStringLiteral("SELECT \"UID\" FROM \"SpecPages\"")), QStringList{"a"});

    table->load(longDomain, false);
    QCOMPARE(log.messagesContaining(QStringLiteral("TableSpecPages::load::adddoomain")).size(), 1);
    table->load(longDomain, true);
    QVERIFY(!table->isLoading());
    QVERIFY(table->pages().isEmpty());
    QVERIFY(pageRequests().isEmpty());
    QCOMPARE(isql(QStringLiteral("SELECT COUNT(*) FROM \"Domains\"")), QStringList{"0"});
}

void TestTableSpecPages::setCurrentPage_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("pageSignals");
    QTest::addColumn<int>("contentSignals");
    QTest::newRow("a shown page") << ""
                                  << "three"
                                  << "other" << 1 << 1;
    QTest::newRow("a name not shown") << "three"
                                      << "nowhere"
                                      << "" << 1 << 1;
    QTest::newRow("the same name again") << "three"
                                         << "three"
                                         << "other" << 0 << 0;
    QTest::newRow("another page, same content") << "one"
                                                << "two"
                                                << "same" << 1 << 0;
    QTest::newRow("back to no page") << "one"
                                     << ""
                                     << "" << 1 << 1;
}

void TestTableSpecPages::setCurrentPage()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, content);
    QFETCH(int, pageSignals);
    QFETCH(int, contentSignals);
    m_server->setResponse(ListTarget, 200, listOf({"one", "two", "three"}));
    m_server->setResponse("/one", 200, "same");
    m_server->setResponse("/two", 200, "same");
    m_server->setResponse("/three", 200, "other");
    TableSpecPages *table = openTable();
    QVERIFY(table);
    QVERIFY(refresh(table, domain()));
    table->setCurrentPage(first);

    QSignalSpy pageChanged(table, &TableSpecPages::currentPageChanged);
    QSignalSpy contentChanged(table, &TableSpecPages::currentContentChanged);
    table->setCurrentPage(second);
    QCOMPARE(table->currentPage(), second);
    QCOMPARE(table->currentContent(), content);
    QCOMPARE(pageChanged.size(), pageSignals);
    QCOMPARE(contentChanged.size(), contentSignals);
}

void TestTableSpecPages::currentPageIsEmptyAfterLoad_data()
{
    QTest::addColumn<bool>("download");
    QTest::newRow("stored pages") << false;
    QTest::newRow("refreshed pages") << true;
}

void TestTableSpecPages::currentPageIsEmptyAfterLoad()
{
    QFETCH(bool, download);
    TableSpecPages *table = openWithPageA();
    QVERIFY(table);
    table->setCurrentPage(QStringLiteral("a"));
    QCOMPARE(table->currentContent(), QStringLiteral("A"));

    if (download)
        QVERIFY(refresh(table, domain()));
    else
        table->load(domain(), false);
    QCOMPARE(shownPages(table), QStringList{"a=A"});
    QCOMPARE(table->currentPage(), QString());
    QCOMPARE(table->currentContent(), QString());
}

// Page names are only ever added; the stored pages outlive the session.
void TestTableSpecPages::rowsReadBackAndAfterReopen()
{
    m_server->setResponse(ListTarget, 200, listOf({"a", "b"}));
    m_server->setResponse("/a", 200, "A");
    m_server->setResponse("/b", 200, QStringLiteral("B \u00e9").toUtf8());
    TableSpecPages *table = openTable();
    QVERIFY(table);
    QVERIFY(refresh(table, domain()));
    QCOMPARE(isql(QStringLiteral("SELECT \"UID\" FROM \"Domains\"")), QStringList{domain()});
    QCOMPARE(storedPages(), (QStringList{"a|A", QStringLiteral("b|B \u00e9")}));
    QCOMPARE(isql(QStringLiteral("SELECT COUNT(*) FROM \"DomainSpecPages\" p JOIN \"Domains\" d "
                                 "ON d.\"ID\" = p.\"Domain_ID\"")),
             QStringList{"2"});

    m_server->setResponse(ListTarget, 200, listOf({"b", "c"}));
    m_workspace->close();
    table = openTable();
    QVERIFY(table);
    table->load(domain(), false);
    QCOMPARE(shownPages(table), (QStringList{"a=A", QStringLiteral("b=B \u00e9")}));
    QStringList names = isql(QStringLiteral("SELECT \"UID\" FROM \"SpecPages\""));
    names.sort();
    QCOMPARE(names, (QStringList{"a", "b", "c"}));
    QCOMPARE(isql(QStringLiteral("SELECT COUNT(*) FROM \"Domains\"")), QStringList{"1"});
}

QTEST_MAIN(TestTableSpecPages)
#include "tst_tablespecpages.moc"
