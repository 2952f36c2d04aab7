/*
 * Runs WebArchiveModel against two local TLS servers that take the places of the Wayback Machine
 * and the Portuguese web archive. Before each test both servers are started afresh and the archive
 * settings are pointed at them, so a test first stores answers under the exact request targets it
 * expects, then starts a search. It waits with settle until the model is no longer busy and
 * compares rows, hasMore and lastError. What the servers were asked is compared too, which shows
 * that no request was missing or needless. The certificate is made trusted once for the whole
 * process, and without that no request would get through.
 */
#include "review/acquisitioninfo/webarchivemodel.h"

#include "archivesettingsoverride.h"
#include "localhttpserver.h"
#include "selfsignedcertificate.h"
#include "signalwait.h"

#include "foundation/systemvars.h"
#include "foundation/webarchivesettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSettings>
#include <QSet>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <utility>

namespace {

// Already in the form that normalizeUrl gives, so it appears unchanged in request targets and
// rows.
const QString Page = QStringLiteral("https://example.com/page");
// Answers are stored under the whole target, so the order of the items and the escaped commas in
// the field list are part of what the tests check.
const QByteArray CdxStart = "/cdx/search/cdx?url=https%3A%2F%2Fexample.com%2Fpage&matchType=exact"
                            "&output=json&fl=urlkey%2Ctimestamp%2Coriginal%2Cstatuscode%2Cmimetype"
                            "%2Cdigest";
const QByteArray CdxEnd = "&limit=100&showResumeKey=true&gzip=false";
const QByteArray TextSearchStart = "/textsearch?versionHistory=https%3A%2F%2Fexample.com%2Fpage";

// The Wayback Machine's request of the page: the dates as "&from=...&to=...".
QByteArray cdxTarget(const QByteArray &resumeKey = {}, const QByteArray &dates = {})
{
    // The resume key comes last and is left out altogether for a first page; an empty key does not
    // produce an empty item.
    return CdxStart + dates + CdxEnd + (resumeKey.isEmpty() ? "" : "&resumeKey=" + resumeKey);
}

// The dates go between the address and maxItems. They are stamps of fourteen digits here, while
// the Wayback Machine's request has eight: 2020-01-02 is sent as 20200102000000 here and as
// 20200102 there.
QByteArray textSearchTarget(int offset, const QByteArray &dates = {})
{
    return TextSearchStart + dates + "&maxItems=100&offset=" + QByteArray::number(offset)
           + "&prettyPrint=false";
}

QByteArray cdxRow(const char *timestamp, const char *original = "https://example.com/page")
{
    // The bracket inside com,example)/page does not end the raw string, because no quote follows
    // it. The key is the same for http and https, so rows that differ in the scheme alone share
    // it.
    return QByteArray(R"(["com,example)/page",")") + timestamp + "\",\"" + original
           + R"(","200","text/html","D"])";
}

// The letters do not follow time: B and C are in January, D in February and A in March. B and C
// share one second and differ in their scheme, which tests the order of rows with equal times.
const QByteArray CaptureA = cdxRow("20200301000000");
const QByteArray CaptureB = cdxRow("20200101000000");
const QByteArray CaptureC = cdxRow("20200101000000", "http://example.com/page");
const QByteArray CaptureD = cdxRow("20200201000000");

// Header, rows and, when given, the resume key as the request asks for it.
QByteArray cdxAnswer(const QList<QByteArray> &rows, const QByteArray &resumeKey = {})
{
    // With rows {A} and the key k1 the text is the header, A, an empty list and ["k1"]. The empty
    // list separates the rows from the key, so the key is not read as one more capture.
    QByteArray text = R"([["urlkey","timestamp","original","statuscode","mimetype","digest"])";
    for (const QByteArray &row : rows)
        text += ',' + row;
    if (!resumeKey.isEmpty())
        text += ",[],[\"" + resumeKey + "\"]";
    return text + ']';
}

LocalHttpServer::Response json(const QByteArray &body)
{
    LocalHttpServer::Response response;
    response.headers = {{"Content-Type", "application/json"}};
    response.body = body;
    return response;
}

LocalHttpServer::Response held()
{
    LocalHttpServer::Response response;
    // The negative delay means that the answer never comes, which keeps a request in flight for as
    // long as a test needs it.
    response.delayMs = -1;
    return response;
}

QString hostOf(const LocalHttpServer &server)
{
    // Host and port together, in the form the archive settings take and replay addresses contain.
    // Each server has its own port, so the two archives can be told apart.
    return QStringLiteral("127.0.0.1:%1").arg(server.port());
}

// One capture of the Portuguese archive, pointing at its own replay service.
QByteArray textSearchItem(const LocalHttpServer &server)
{
    // The link has to name the server configured as the archive, since an item whose links all
    // lead elsewhere is dropped by the parser. The status is a number here and is expected as text
    // in the row.
    return R"({"tstamp":"20200102030405","originalURL":"https://example.com/page",)"
           R"("linkToNoFrame":"https://)"
           + hostOf(server).toLatin1()
           + R"(/noFrame/replay/20200102030405/https://example.com/page",)"
             R"("statusCode":200,"mimeType":"text/html","digest":"P1"})";
}

QByteArray textSearchAnswer(const QByteArray &items, const QByteArray &nextPage = {})
{
    // Without a next page the item is left out entirely and not sent as an empty text.
    const QByteArray next = nextPage.isEmpty() ? "" : "\"next_page\":\"" + nextPage + "\",";
    return '{' + next + "\"response_items\":[" + items + "]}";
}

// Each row as "captureTimestampUtc originalUrl".
QStringList rowTexts(const WebArchiveModel &model)
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QVariantMap values = model.get(row);
        rows << values.value(QStringLiteral("captureTimestampUtc")).toString() + QLatin1Char(' ')
                    + values.value(QStringLiteral("originalUrl")).toString();
    }
    return rows;
}

QList<QByteArray> targets(const LocalHttpServer &server)
{
    // Repeated targets are kept, so comparing this list also finds a request that was sent twice.
    QList<QByteArray> sent;
    for (const LocalHttpServer::Request &request : server.requests())
        sent << request.target;
    return sent;
}

// Until the model has no request in flight. An automatic next page makes busy
// false and true again within one handler: a wait woken then goes on waiting.
bool settle(const WebArchiveModel &model, int timeoutMs = 20000)
{
    // One deadline covers the whole wait: every further round gets just the time that remains, so
    // a long chain of pages cannot stretch it.
    const QDeadlineTimer deadline(timeoutMs);
    while (model.busy()) {
        if (deadline.hasExpired())
            return false;
        // The result of the wait is not needed, because the loop looks at busy and at the deadline
        // again.
        SignalWait::until(
            &model, &WebArchiveModel::busyChanged, [&model] { return !model.busy(); },
            int(deadline.remainingTime()));
    }
    return true;
}

} // namespace

// The tests differ in the answers they store and in what they do to the model. The servers and the
// settings that point at them are shared members, replaced for every test by init and cleanup.
class TestWebArchiveModel : public QObject
{
    Q_OBJECT

private:
    // Created once and used by every TLS server, so trusting this one certificate is enough.
    SelfSignedCertificate m_certificate;
    std::unique_ptr<LocalHttpServer> m_wayback;
    std::unique_ptr<LocalHttpServer> m_portuguese;
    std::unique_ptr<ArchiveSettingsOverride> m_hosts;
    // Kept apart from the hosts because settingsChooseTheHosts changes the display name as well.
    QString m_deployedName;

    std::unique_ptr<LocalHttpServer> archiveServer() const
    {
        auto server = std::make_unique<LocalHttpServer>();
        server->setCertificate(m_certificate);
        // A null result tells init that the server could not listen, and init then fails the test
        // before any search is started.
        return server->listenTls() ? std::move(server) : nullptr;
    }

    // What a test's handler does to the model: cancel, clear, or a search of
    // the Portuguese archive (answered with one capture).
    std::function<void()> action(WebArchiveModel &model, const QString &name)
    {
        // The returned functions hold the model by reference, so it has to outlive them.
        if (name == QLatin1String("cancel"))
            return [&model] { model.cancel(); };
        if (name == QLatin1String("clear"))
            return [&model] { model.clear(); };
        // The answer is stored now, while the function is being made, and not when it runs. It may
        // run inside one of the model's signals, and by then it should do nothing but start the
        // search.
        m_portuguese->setResponse(textSearchTarget(0),
                                  json(textSearchAnswer(textSearchItem(*m_portuguese))));
        return [&model] { model.searchProvider(QStringLiteral("portuguese-archive"), Page); };
    }

private slots:
    void initTestCase()
    {
        m_certificate = SelfSignedCertificate::create();
        QVERIFY(!m_certificate.isNull());
        // The certificate is added to the default configuration, keeping the authorities already
        // in it. This has to happen before the first request, because a connection takes the
        // default configuration that is set when it starts.
        QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
        trusting.addCaCertificate(m_certificate.certificate());
        QSslConfiguration::setDefaultConfiguration(trusting);
    }

    void init()
    {
        // New servers for every test mean empty request lists and no answers left over from the
        // test before.
        m_wayback = archiveServer();
        m_portuguese = archiveServer();
        QVERIFY(m_wayback && m_portuguese);
        // The settings come after the servers, because the ports they name belong to servers that
        // are already listening.
        m_hosts =
            std::make_unique<ArchiveSettingsOverride>(hostOf(*m_wayback), hostOf(*m_portuguese));
        m_deployedName = SystemVars::GetInstance()->portugueseArchiveDisplayName;
    }

    void cleanup()
    {
        // Without this, the name set by settingsChooseTheHosts would stay in the process for the
        // tests that follow.
        SystemVars::GetInstance()->portugueseArchiveDisplayName = m_deployedName;
        // The settings override goes first, while the servers it names still exist.
        m_hosts.reset();
        m_wayback.reset();
        m_portuguese.reset();
    }

    void searchStart_data()
    {
        QTest::addColumn<bool>("viaSearch");
        QTest::addColumn<QString>("providerId");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QString>("error");
        // An empty target marks the rows in which nothing may be sent.
        const QByteArray none;
        QTest::newRow("search with the URL alone") << true << "" << Page << ""
                                                   << "" << false << cdxTarget() << "";
        // The provider key is trimmed and compared without regard to case.
        QTest::newRow("key with blanks and capitals") << false << " Wayback " << Page << ""
                                                      << "" << false << cdxTarget() << "";
        QTest::newRow("search with a start date")
            << true << "" << Page << "2020-01-02"
            << "" << false << cdxTarget({}, "&from=20200102") << "";
        QTest::newRow("both dates")
            << false << "wayback" << Page << "2020-01-02"
            << "2021-03-04" << false << cdxTarget({}, "&from=20200102&to=20210304") << "";
        // A range of one day is valid; just a start later than the end is refused.
        QTest::newRow("equal dates")
            << false << "wayback" << Page << "2020-01-02"
            << "2020-01-02" << false << cdxTarget({}, "&from=20200102&to=20200102") << "";
        QTest::newRow("portuguese archive") << false << "portuguese-archive" << Page << ""
                                            << "" << true << textSearchTarget(0) << "";
        // A second key for the same archive. The end date becomes the last second of its day,
        // 20210304235959.
        QTest::newRow("portuguese alias with dates")
            << false << "PORTUGUESE" << Page << "2020-01-02"
            << "2021-03-04" << true
            << textSearchTarget(0, "&from=20200102000000&to=20210304235959") << "";
        QTest::newRow("ftp key") << false << "ftp" << Page << ""
                                 << "" << false << none << "Unknown web archive provider: ftp";
        QTest::newRow("no scheme") << false << "wayback"
                                   << "example.com/page"
                                   << ""
                                   << "" << false << none << "Enter a complete HTTP or HTTPS URL.";
        QTest::newRow("ftp scheme")
            << true << ""
            << "ftp://example.com/page"
            << ""
            << "" << false << none << "Enter a complete HTTP or HTTPS URL.";
        QTest::newRow("user information")
            << true << ""
            << "https://user@example.com/page"
            << ""
            << "" << false << none << "Enter a complete HTTP or HTTPS URL.";
        // The format is strict: 2020-1-2 is refused although it could be understood as a date.
        QTest::newRow("start date without zeros")
            << true << "" << Page << "2020-1-2"
            << "" << false << none << "Start date must use YYYY-MM-DD.";
        // The digits fit the format, but the day does not exist, so the calendar is checked as
        // well.
        QTest::newRow("30 February")
            << true << "" << Page << ""
            << "2020-02-30" << false << none << "End date must use YYYY-MM-DD.";
        QTest::newRow("start after end")
            << true << "" << Page << "2021-01-02"
            << "2021-01-01" << false << none << "Start date must not be later than end date.";
    }
    // The request a search sends, the state while its first page loads, and
    // an empty answer ending the search clean; input errors send nothing.
    void searchStart()
    {
        QFETCH(bool, viaSearch);
        QFETCH(QString, providerId);
        QFETCH(QString, url);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, portuguese);
        QFETCH(QByteArray, target);
        QFETCH(QString, error);
        LocalHttpServer &asked = portuguese ? *m_portuguese : *m_wayback;
        LocalHttpServer &other = portuguese ? *m_wayback : *m_portuguese;
        // An empty result differs between the archives: a bare empty list without even a header
        // for the Wayback Machine, an object with an empty list for the Portuguese archive. In the
        // error rows the target is empty, and this answer is not asked for.
        asked.setResponse(target, json(portuguese ? textSearchAnswer("") : QByteArray("[]")));
        WebArchiveModel model;
        if (viaSearch)
            model.search(url, from, to);
        else
            model.searchProvider(providerId, url, from, to);
        const bool sends = !target.isEmpty();
        // Checked before any event is handled: busy and hasMore are set within the call itself,
        // and an input error is reported there too. A view can therefore show the loading state at
        // once.
        QCOMPARE(model.busy(), sends);
        QCOMPARE(model.hasMore(), sends);
        QCOMPARE(model.resultCount(), 0);
        QCOMPARE(model.lastError(), error);
        // For an input error the model is not busy, so this returns immediately and the checks
        // below show that nothing changes later.
        QVERIFY(settle(model));
        QCOMPARE(model.hasMore(), false);
        QCOMPARE(model.resultCount(), 0);
        QCOMPARE(model.lastError(), error);
        // The other archive must not be asked; this would catch a provider key that leads to the
        // wrong host.
        QVERIFY(other.requests().isEmpty());
        if (!sends) {
            QVERIFY(asked.requests().isEmpty());
            return;
        }
        QCOMPARE(targets(asked), QList<QByteArray>{target});
        const LocalHttpServer::Request request = asked.requests().constFirst();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Sablonet Web Archive Client"));
    }

    // Two pages: duplicates within and across pages listed once, rows in
    // ascending capture time (URLs ordering one second), and a cursor that
    // repeats ending the paging.
    void capturesAscendAcrossPages()
    {
        // Page one has B twice and yields two rows, B before A. Page two yields C and D, while A
        // is known already, so four rows remain out of six. Its cursor k1 is the one it was asked
        // with, and following it would fetch the same page again.
        m_wayback->setResponse(cdxTarget(), json(cdxAnswer({CaptureA, CaptureB, CaptureB}, "k1")));
        m_wayback->setResponse(cdxTarget("k1"),
                               json(cdxAnswer({CaptureD, CaptureC, CaptureA}, "k1")));
        WebArchiveModel model;
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        model.search(Page);
        QVERIFY(settle(model));
        QCOMPARE(rowTexts(model), (QStringList{"2020-01-01T00:00:00Z https://example.com/page",
                                               "2020-03-01T00:00:00Z https://example.com/page"}));
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(model.hasMore(), true);
        QCOMPARE(model.lastError(), QString());
        model.loadMore();
        QCOMPARE(model.busy(), true);
        QVERIFY(settle(model));
        // Within one second the addresses decide: "http:" comes before "https" because the colon
        // sorts before the letter s.
        QCOMPARE(rowTexts(model), (QStringList{"2020-01-01T00:00:00Z http://example.com/page",
                                               "2020-01-01T00:00:00Z https://example.com/page",
                                               "2020-02-01T00:00:00Z https://example.com/page",
                                               "2020-03-01T00:00:00Z https://example.com/page"}));
        // The signal's second and third arguments are the first and last new row. They are equal
        // because rows go in one at a time, each at its sorted place, and those places need not be
        // next to each other.
        for (const QList<QVariant> &rows : std::as_const(inserted))
            QCOMPARE(rows.at(1), rows.at(2));
        QCOMPARE(model.hasMore(), false);
        QCOMPARE(model.resultCount(), 4);
        // With hasMore false, loadMore is a call without effect; the list of targets below
        // confirms that no third request went out.
        model.loadMore();
        QCOMPARE(model.busy(), false);
        QCOMPARE(targets(*m_wayback), (QList<QByteArray>{cdxTarget(), cdxTarget("k1")}));
    }

    // The row's values as QML reads them; the replay address is built from
    // the configured host, never taken from the answer.
    void rowValues()
    {
        m_wayback->setResponse(cdxTarget(), json(cdxAnswer({CaptureC})));
        WebArchiveModel model;
        model.search(Page);
        QVERIFY(settle(model));
        QCOMPARE(model.rowCount(), 1);
        // The whole map is compared, so a role that is added or renamed has to be entered here
        // too.
        const QVariantMap expected{
            {"provider", "Wayback Machine"},
            {"captureTimestampUtc", "2020-01-01T00:00:00Z"},
            {"replayUrl", QStringLiteral("https://%1/web/20200101000000/http://example.com/page")
                              .arg(hostOf(*m_wayback))},
            {"originalUrl", "http://example.com/page"},
            {"statusCode", "200"},
            {"mimeType", "text/html"},
            {"digest", "D"}};
        QCOMPARE(model.get(0), expected);
        // Rows outside the list, on either side, give an empty map, so a view that asks too late
        // gets no values instead of a crash.
        QCOMPARE(model.get(-1), QVariantMap());
        QCOMPARE(model.get(1), QVariantMap());
        QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
        QVERIFY(!model.data(model.index(1), WebArchiveModel::ProviderRole).isValid());
        // The model is a flat list, so a row has no children and its own row count is zero.
        QCOMPARE(model.rowCount(model.index(0)), 0);
        // Scheme and host are put in lower case, "a/.." is resolved and the fragment dropped,
        // which gives exactly Page. An address without a scheme is not completed but gives an
        // empty text.
        QCOMPARE(model.normalizeUrl(QStringLiteral("HTTPS://Example.COM/a/../page#top")), Page);
        QCOMPARE(model.normalizeUrl(QStringLiteral("example.com")), QString());
    }

    void emptyPagesEndTheSearch_data()
    {
        QTest::addColumn<bool>("withCapture");
        QTest::newRow("empty lists under new cursors") << false;
        QTest::newRow("the same capture again") << true;
    }
    // Eight pages in a row adding nothing end the search; each of the first
    // seven is followed by a request of its own.
    void emptyPagesEndTheSearch()
    {
        QFETCH(bool, withCapture);
        const QList<QByteArray> rows = withCapture ? QList<QByteArray>{CaptureA}
                                                   : QList<QByteArray>{};
        QList<QByteArray> expected{cdxTarget()};
        m_wayback->setResponse(cdxTarget(), json(cdxAnswer(rows, "k1")));
        // Without a capture the first page already counts as empty, so it and k1 to k7 make eight.
        // With a capture the first page adds a row and does not count, so eight more are needed,
        // k1 to k8, and nine requests are sent in all.
        const int lastKey = withCapture ? 8 : 7;
        for (int key = 1; key <= lastKey; ++key) {
            const QByteArray name = "k" + QByteArray::number(key);
            // Each page names a cursor that has not been used yet, so the paging cannot end early
            // because of a repeated one.
            m_wayback->setResponse(cdxTarget(name),
                                   json(cdxAnswer(rows, "k" + QByteArray::number(key + 1))));
            expected << cdxTarget(name);
        }
        WebArchiveModel model;
        model.search(Page);
        QVERIFY(settle(model));
        if (withCapture) {
            // The first page added a row, which stops the automatic paging; the later pages are
            // asked for when loadMore is called.
            QCOMPARE(model.hasMore(), true);
            QCOMPARE(model.lastError(), QString());
            model.loadMore();
            QVERIFY(settle(model));
        }
        QCOMPARE(targets(*m_wayback), expected);
        QCOMPARE(model.lastError(),
                 QStringLiteral("Wayback Machine returned too many empty result pages."));
        QCOMPARE(model.hasMore(), false);
        QCOMPARE(model.resultCount(), withCapture ? 1 : 0);
    }

    void responseSizeLimit_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("error");
        // The limit is inclusive: 8 * 1024 * 1024 = 8388608 bytes are still accepted, one more is
        // not.
        QTest::newRow("8 MiB") << 8388608 << "";
        QTest::newRow("a byte more") << 8388609 << "The Wayback Machine response is too large.";
    }
    void responseSizeLimit()
    {
        QFETCH(int, size);
        QFETCH(QString, error);
        QByteArray body = cdxAnswer({CaptureA});
        // Blanks before the closing bracket keep the answer valid JSON.
        body.insert(body.size() - 1, QByteArray(size - body.size(), ' '));
        // Makes sure the padding hits the limit to the byte, since an error of one would swap the
        // two cases.
        QCOMPARE(body.size(), size);
        m_wayback->setResponse(cdxTarget(), json(body));
        WebArchiveModel model;
        model.search(Page);
        QVERIFY(settle(model));
        QCOMPARE(model.lastError(), error);
        QCOMPARE(model.resultCount(), error.isEmpty() ? 1 : 0);
        QCOMPARE(model.hasMore(), false);
    }

    void failedRequest_data()
    {
        QTest::addColumn<QString>("providerId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("drop");
        QTest::addColumn<QString>("error");
        // The bodies of the HTTP error rows are well-formed JSON, so the message can come from the
        // status alone and not from the parser.
        QTest::newRow("not found") << "wayback" << 404 << QByteArray("[]") << false
                                   << "Wayback Machine returned HTTP 404.";
        QTest::newRow("unavailable") << "wayback" << 503 << QByteArray("[]") << false
                                     << "Wayback Machine returned HTTP 503.";
        QTest::newRow("portuguese not found")
            << "portuguese" << 404 << QByteArray("{}") << false << "%1 returned HTTP 404.";
        // The object parses without an error but is not the list that is wanted, so the reason
        // given is the JSON parser's text for no error.
        QTest::newRow("object for the Wayback Machine")
            << "wayback" << 200 << QByteArray("{}") << false
            << "The Wayback Machine returned invalid JSON: no error occurred";
        QTest::newRow("no response_items") << "portuguese" << 200 << QByteArray("{}") << false
                                           << "The %1 response has no response_items array.";
        // The text after the prefix comes from Qt, so the test asks for the prefix and for
        // something after it, not for a certain wording.
        QTest::newRow("connection dropped")
            << "wayback" << 200 << QByteArray() << true << "Wayback Machine request failed: ";
    }
    // Each failure ends the first page with its message and no rows.
    void failedRequest()
    {
        QFETCH(QString, providerId);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, drop);
        QFETCH(QString, error);
        const bool portuguese = providerId == QLatin1String("portuguese");
        LocalHttpServer::Response response = json(body);
        response.status = status;
        response.closeWithoutAnswer = drop;
        if (portuguese)
            m_portuguese->setResponse(textSearchTarget(0), response);
        else
            m_wayback->setResponse(cdxTarget(), response);
        WebArchiveModel model;
        model.searchProvider(providerId, Page);
        QVERIFY(settle(model));
        // The table uses %1 for the archive's name, which is looked up while the test runs because
        // it depends on the settings.
        const QString expected = QString(error).replace(
            QStringLiteral("%1"), SystemVars::GetInstance()->portugueseArchiveDisplayName);
        if (drop)
            QVERIFY2(model.lastError().startsWith(expected) && model.lastError() != expected,
                     qPrintable(model.lastError()));
        else
            QCOMPARE(model.lastError(), expected);
        QCOMPARE(model.resultCount(), 0);
        QCOMPARE(model.hasMore(), false);
    }

    // A failed later page keeps the rows and hasMore, so that loadMore asks for
    // the same page again.
    void failureKeepsTheRows()
    {
        m_wayback->setResponse(cdxTarget(), json(cdxAnswer({CaptureA}, "k1")));
        LocalHttpServer::Response unavailable;
        unavailable.status = 503;
        // Two answers for one target are handed out in turn: the first request for k1 gets the
        // 503, the repeated one gets the capture.
        m_wayback->setResponses(cdxTarget("k1"), {unavailable, json(cdxAnswer({CaptureD}))});
        WebArchiveModel model;
        model.search(Page);
        QVERIFY(settle(model));
        model.loadMore();
        QVERIFY(settle(model));
        QCOMPARE(model.lastError(), QStringLiteral("Wayback Machine returned HTTP 503."));
        QCOMPARE(model.resultCount(), 1);
        QCOMPARE(model.hasMore(), true);
        model.loadMore();
        // The old error is cleared as soon as loadMore is called and not when the answer arrives,
        // so a message does not stay on view during the new attempt.
        QCOMPARE(model.lastError(), QString());
        QVERIFY(settle(model));
        QCOMPARE(model.resultCount(), 2);
        QCOMPARE(model.hasMore(), false);
        QCOMPARE(targets(*m_wayback),
                 (QList<QByteArray>{cdxTarget(), cdxTarget("k1"), cdxTarget("k1")}));
    }

    void redirects_data()
    {
        QTest::addColumn<int>("hops");
        QTest::addColumn<bool>("toHttp");
        QTest::addColumn<bool>("followed");
        // Five redirects are the most that are followed. A step from https to http is refused even
        // as the first one.
        QTest::newRow("five to https") << 5 << false << true;
        QTest::newRow("six to https") << 6 << false << false;
        QTest::newRow("one to http") << 1 << true << false;
    }
    void redirects()
    {
        QFETCH(int, hops);
        QFETCH(bool, toHttp);
        QFETCH(bool, followed);
        LocalHttpServer plain;
        QVERIFY(plain.listen());
        // The server that later hops are on. The first redirect is on the Wayback server in every
        // row, because that is where the model sends its request.
        LocalHttpServer &next = toHttp ? plain : *m_wayback;
        QByteArray from = cdxTarget();
        // For five hops the chain runs from the search target over /hop1 to /hop5, and the capture
        // is stored at /hop5. After the loop, from holds the last path.
        for (int hop = 1; hop <= hops; ++hop) {
            const QByteArray path = "/hop" + QByteArray::number(hop);
            (hop == 1 ? *m_wayback : next).setRedirect(from, next.url(QString::fromLatin1(path)));
            from = path;
        }
        next.setResponse(from, json(cdxAnswer({CaptureA})));
        WebArchiveModel model;
        model.search(Page);
        QVERIFY(settle(model));
        QCOMPARE(model.resultCount(), followed ? 1 : 0);
        if (followed)
            QCOMPARE(model.lastError(), QString());
        else
            QVERIFY2(
                model.lastError().startsWith(QStringLiteral("Wayback Machine request failed: ")),
                qPrintable(model.lastError()));
        // No request arrives there, so the step down to http is refused before anything is sent
        // unencrypted.
        QCOMPARE(plain.requests().size(), 0);
        // Every hop up to the limit asked for once; Qt may send a request again
        // on a kept-alive connection the server closed, so targets, not counts.
        QList<QByteArray> expected{cdxTarget()};
        // With five hops /hop1 to /hop5 are expected. With six the last redirect is not followed,
        // so the list ends at /hop5 as well. With the step to http it holds nothing beyond the
        // search itself.
        for (int hop = 1; hop < (toHttp ? 1 : followed ? hops + 1 : hops); ++hop)
            expected << "/hop" + QByteArray::number(hop);
        const QList<QByteArray> asked = targets(*m_wayback);
        QCOMPARE(QSet<QByteArray>(asked.begin(), asked.end()),
                 QSet<QByteArray>(expected.begin(), expected.end()));
    }

    // An answer that never comes ends by the transfer time-out; one that
    // trickles too slowly ends by the model's own limit on the whole request.
    void slowAnswers()
    {
        // The body has more than a hundred bytes, so at one byte a second it would outlast the 60
        // seconds waited below. Some data keeps arriving, so the transfer time-out, which looks
        // for silence, does not end this request.
        LocalHttpServer::Response trickle = json(cdxAnswer({CaptureA}));
        trickle.chunkBytes = 1;
        trickle.chunkDelayMs = 1000;
        m_wayback->setResponses(cdxTarget(), {held(), trickle});
        WebArchiveModel stalled;
        WebArchiveModel trickled;
        stalled.search(Page);
        // Answers are handed out in the order of the requests, so the first one has to have
        // arrived before the second model searches. Otherwise the two models could get each
        // other's answers.
        QVERIFY(SignalWait::until(
            m_wayback.get(), &LocalHttpServer::requestReceived,
            [this] { return m_wayback->requests().size() == 1; }, 10000));
        trickled.search(Page);
        // Both requests have been running side by side, so the second wait is mostly over by the
        // time the first one ends.
        QVERIFY(settle(stalled, 60000));
        QVERIFY(settle(trickled, 60000));
        QCOMPARE(stalled.lastError(),
                 QStringLiteral("Wayback Machine request failed: Operation canceled"));
        QCOMPARE(trickled.lastError(), QStringLiteral("The Wayback Machine request timed out."));
        QCOMPARE(stalled.resultCount() + trickled.resultCount(), 0);
        QCOMPARE(stalled.hasMore() || trickled.hasMore(), false);
    }

    void abandonedRequest_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("laterPage");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("hasMore");
        QTest::newRow("cancel, first page") << "cancel" << false << 0 << false;
        // Cancelling a later page keeps the rows and hasMore, whereas cancelling the first page
        // leaves no search to go on with.
        QTest::newRow("cancel, later page") << "cancel" << true << 1 << true;
        QTest::newRow("clear, first page") << "clear" << false << 0 << false;
        QTest::newRow("clear, later page") << "clear" << true << 0 << false;
        QTest::newRow("new search, first page") << "search" << false << 1 << false;
        QTest::newRow("new search, later page") << "search" << true << 1 << false;
    }
    // The request in flight is abandoned without a word: aborting it reports
    // nothing, and only the new search's answer counts.
    void abandonedRequest()
    {
        QFETCH(QString, action);
        QFETCH(bool, laterPage);
        QFETCH(int, rows);
        QFETCH(bool, hasMore);
        m_wayback->setResponse(cdxTarget(),
                               laterPage ? json(cdxAnswer({CaptureA}, "k1")) : held());
        // The later page is held, so the action meets a request that cannot finish by itself.
        m_wayback->setResponse(cdxTarget("k1"), held());
        WebArchiveModel model;
        // The local text named action hides the method of that name, hence the explicit this.
        const std::function<void()> act = this->action(model, action);
        model.search(Page);
        if (laterPage) {
            QVERIFY(settle(model));
            model.loadMore();
        }
        const qsizetype asked = laterPage ? 2 : 1;
        // Waits until the request has reached the server. Acting earlier might stop it before it
        // was sent, and the counts below would then be wrong.
        QVERIFY(SignalWait::until(
            m_wayback.get(), &LocalHttpServer::requestReceived,
            [this, asked] { return m_wayback->requests().size() == asked; }, 10000));
        QVERIFY(model.busy());
        // Watched from here on, so any change of the error caused by the action is counted, even
        // one that is cleared again at once.
        QSignalSpy errors(&model, &WebArchiveModel::lastErrorChanged);
        act();
        QVERIFY(settle(model));
        // Objects waiting to be deleted are deleted and queued events handled now, so a late
        // report from the aborted request would show in the checks below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCOMPARE(model.lastError(), QString());
        QCOMPARE(errors.size(), 0);
        QCOMPARE(model.resultCount(), rows);
        QCOMPARE(model.hasMore(), hasMore);
        if (action == QLatin1String("search"))
            QCOMPARE(model.get(0).value(QStringLiteral("provider")).toString(),
                     SystemVars::GetInstance()->portugueseArchiveDisplayName);
        // Cancelled with rows, the search goes on from the page it abandoned.
        model.loadMore();
        QCOMPARE(model.busy(), hasMore);
        // Even when loadMore has started a request, the count is unchanged at this point: no event
        // has been handled since, so the server has not seen it yet.
        QCOMPARE(m_wayback->requests().size(), asked);
        if (hasMore)
            QVERIFY(SignalWait::until(
                m_wayback.get(), &LocalHttpServer::requestReceived,
                [this, asked] { return m_wayback->requests().size() == asked + 1; }, 10000));
        // After a cancel this is the repeated request for k1, which shows that the cursor
        // survived. In the other cases it is still the request that was abandoned.
        QCOMPARE(m_wayback->requests().constLast().target,
                 laterPage ? cdxTarget("k1") : cdxTarget());
    }

    void handlerDuringInsertion_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("hasMore");
        // The remaining row is B, though it comes last in the answer: the page is put in order of
        // time before its rows are inserted. hasMore stays true because the page was not finished,
        // even though the answer names no further one.
        QTest::newRow("cancel") << "cancel"
                                << QStringList{"2020-01-01T00:00:00Z https://example.com/page"}
                                << true;
        QTest::newRow("clear") << "clear" << QStringList{} << false;
        QTest::newRow("new search")
            << "search" << QStringList{"2020-01-02T03:04:05Z https://example.com/page"} << false;
    }
    // A view's handler of the first inserted row cancels, clears or searches
    // again: the rest of the page is dropped, no further page is asked for,
    // and resultCount has told the view the count it ends with.
    void handlerDuringInsertion()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, rows);
        QFETCH(bool, hasMore);
        m_wayback->setResponse(cdxTarget(), json(cdxAnswer({CaptureA, CaptureD, CaptureB})));
        WebArchiveModel model;
        const std::function<void()> act = this->action(model, action);
        bool acted = false;
        // The flag is set before the action runs. The new search inserts a row of its own and so
        // calls this handler again, and without the flag each search would start another.
        connect(&model, &QAbstractItemModel::rowsInserted, this, [&acted, &act] {
            if (!std::exchange(acted, true))
                act();
        });
        // Starts at a count that cannot occur, so a signal that is not sent at all is noticed even
        // after clear, where the final count is zero.
        int told = -1;
        connect(&model, &WebArchiveModel::resultCountChanged, this,
                [&told, &model] { told = model.resultCount(); });
        model.search(Page);
        QVERIFY(settle(model));
        QCOMPARE(rowTexts(model), rows);
        QCOMPARE(told, model.resultCount());
        QCOMPARE(model.hasMore(), hasMore);
        QCOMPARE(model.lastError(), QString());
        QCOMPARE(m_wayback->requests().size(), 1);
    }

    void portuguesePaging_data()
    {
        QTest::addColumn<bool>("firstHasItem");
        QTest::addColumn<QString>("nextHost");
        QTest::addColumn<QList<int>>("offsets");
        // The two rows reach a single capture by different ways: here it comes with the second
        // page, in the next row with the first.
        QTest::newRow("empty page with a next page") << false << "" << QList<int>{0, 100};
        QTest::newRow("next page on another host") << true << "archive.example" << QList<int>{0};
    }
    // The next page is asked for at the offset the archive proposes, through
    // an address the model builds itself; an empty page asks for it at once.
    void portuguesePaging()
    {
        QFETCH(bool, firstHasItem);
        QFETCH(QString, nextHost);
        QFETCH(QList<int>, offsets);
        const QByteArray item = textSearchItem(*m_portuguese);
        const QByteArray host = (nextHost.isEmpty() ? hostOf(*m_portuguese) : nextHost).toLatin1();
        // The proposal writes False with a capital, while the request is expected with false. An
        // address simply copied from the answer would therefore not match any expected target.
        auto nextPage = [&host](int offset) {
            return "https://" + host
                   + textSearchTarget(offset).replace("prettyPrint=false", "prettyPrint=False");
        };
        m_portuguese->setResponse(textSearchTarget(0),
                                  json(textSearchAnswer(firstHasItem ? item : QByteArray(),
                                                        nextPage(100))));
        // This page proposes offset 100 again, which is its own. That is no step forward, so the
        // paging ends here without an error.
        m_portuguese->setResponse(textSearchTarget(100),
                                  json(textSearchAnswer(item, nextPage(100))));
        WebArchiveModel model;
        model.searchProvider(QStringLiteral("portuguese-archive"), Page);
        QVERIFY(settle(model));
        QList<QByteArray> expected;
        for (int offset : std::as_const(offsets))
            expected << textSearchTarget(offset);
        QCOMPARE(targets(*m_portuguese), expected);
        // A next page on another host is treated as the end of the results and not as a failure.
        QCOMPARE(model.hasMore(), false);
        QCOMPARE(model.lastError(), QString());
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(
            model.get(0).value(QStringLiteral("replayUrl")).toString(),
            QStringLiteral("https://%1/noFrame/replay/20200102030405/https://example.com/page")
                .arg(hostOf(*m_portuguese)));
        QCOMPARE(model.get(0).value(QStringLiteral("statusCode")).toString(),
                 QStringLiteral("200"));
        QVERIFY(m_wayback->requests().isEmpty());
    }

    // The deployment's settings name the archives: here each archive's host is
    // the other test server, and the Portuguese archive has a name of its own.
    void settingsChooseTheHosts()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString file = folder.filePath(QStringLiteral("sablonet-browser.conf"));
        {
            // The inner block matters: QSettings writes its changes at the latest when it is
            // destroyed, so the file is complete before it is read below.
            QSettings settings(file, QSettings::IniFormat);
            // The blanks around the host must be trimmed, or the addresses built from it would be
            // unusable.
            settings.setValue(QStringLiteral("WebArchive/waybackHost"),
                              QStringLiteral(" %1 ").arg(hostOf(*m_portuguese)));
            settings.setValue(QStringLiteral("WebArchive/portugueseArchiveHost"),
                              hostOf(*m_wayback));
            settings.setValue(QStringLiteral("WebArchive/portugueseArchiveDisplayName"),
                              QStringLiteral("Test Archive"));
        }
        readWebArchiveSettings(QSettings(file, QSettings::IniFormat));
        m_portuguese->setResponse(cdxTarget(), json(cdxAnswer({CaptureA})));
        WebArchiveModel model;
        model.search(Page);
        QVERIFY(settle(model));
        // The row's replay address has the swapped host as well, so the setting governs both the
        // request and the link.
        QCOMPARE(model.get(0).value(QStringLiteral("replayUrl")).toString(),
                 QStringLiteral("https://%1/web/20200301000000/https://example.com/page")
                     .arg(hostOf(*m_portuguese)));
        model.searchProvider(QStringLiteral("portuguese"), Page);
        QVERIFY(settle(model));
        // No answer was stored for this target, so the test server replies with 404, and the
        // message shows the name taken from the file.
        QCOMPARE(model.lastError(), QStringLiteral("Test Archive returned HTTP 404."));
        QCOMPARE(targets(*m_wayback), QList<QByteArray>{textSearchTarget(0)});
        QCOMPARE(targets(*m_portuguese), QList<QByteArray>{cdxTarget()});
        // Blank keys keep what is configured.
        {
            QSettings settings(file, QSettings::IniFormat);
            // The two ways of giving no value are tested together: this key holds blanks alone,
            // the next one is removed.
            settings.setValue(QStringLiteral("WebArchive/waybackHost"), QStringLiteral("  "));
            settings.remove(QStringLiteral("WebArchive/portugueseArchiveHost"));
        }
        readWebArchiveSettings(QSettings(file, QSettings::IniFormat));
        QCOMPARE(SystemVars::GetInstance()->waybackHost, hostOf(*m_portuguese));
        QCOMPARE(SystemVars::GetInstance()->portugueseArchiveHost, hostOf(*m_wayback));
    }

    // Without an access manager nothing is sent, and nothing is reported.
    void withoutAccessManager()
    {
        // The null access manager is passed explicitly; the other tests construct the model
        // without arguments and do send requests.
        WebArchiveModel model(nullptr, nullptr);
        model.search(Page);
        QCOMPARE(model.busy(), false);
        // The search counts as set up although no page was asked for, so hasMore is true while
        // busy stays false.
        QCOMPARE(model.hasMore(), true);
        QCOMPARE(model.lastError(), QString());
        QVERIFY(m_wayback->requests().isEmpty());
    }
};

// The model and the servers need an event loop but no window, so the program runs on
// QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestWebArchiveModel)
#include "tst_webarchivemodel.moc"
