/*
 * Drives the social information model against pages loaded in a real web engine view and served by
 * a local server under platform host names. Each test gives the model rules with setRules, starts
 * work with inspect, and then waits for busy to fall before it reads rows and error. The expected
 * rows are computed by a second capture and evaluation of the same view, outside the model. The
 * server and its routes are set up once and shared, while views and models belong to a single
 * test.
 */
#include "capture/social/socialinfomodel.h"

#include "report/report.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "platformhosts.h"
#include "signalwait.h"
#include "socialcapturefixture.h"

#include <QtConcurrent/QtConcurrentRun>

#include <QFile>
#include <QFutureWatcher>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

#include <memory>

// The social information dialog's model on real pages of the three platforms'
// hosts, answered by the test's own server: rows and messages, results that a
// page change withdraws, and the requests it refuses.
class tst_SocialInfoModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void inspectionResults_data();
    void inspectionResults();
    void capturedResponsesAreConsulted();
    void captureTimeout();
    void navigationDuringWork();
    void pageChangeAfterResult_data();
    void pageChangeAfterResult();
    void inspectWhileBusy();
    void setRulesDuringWork();
    void refusedWithoutSignals_data();
    void refusedWithoutSignals();
    void pageNotAvailable_data();
    void pageNotAvailable();

private:
    // The server is started in initTestCase and answers all tests of the run, so a route changed
    // by one test would affect the later ones.
    LocalHttpServer m_server;
    // Holds the page that pageNotAvailable opens through a file URL.
    QTemporaryDir m_files;
};

namespace {

const QString Host = QStringLiteral("www.tiktok.com");
const QString Author = QStringLiteral("someone");
const QString PostId = QStringLiteral("7234567890123456789");
const QString MatchedPost = QStringLiteral("/@someone/video/") + PostId;
// Differs from the matched post only in the last digit of its number, and its page carries no data
// island.
const QString OtherPost = QStringLiteral("/@someone/video/7234567890123456780");
// Its page has no island either; the metadata for this post comes from the captured response of
// capturedResponsesAreConsulted.
const QString BarePost = QStringLiteral("/@someone/video/7234567890123456781");
const QString Profile = QStringLiteral("/@someone");
// An upper limit for a hung test, not a delay: the waits end as soon as their condition holds. It
// must stay well above the 6000 ms that captureTimeout blocks the renderer.
constexpr int WaitMs = 30000;

QByteArray page(const QByteArray &head)
{
    // The page only defines block(ms), a busy loop that keeps the renderer from running other
    // scripts; nothing calls it while the page loads.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>page</title>" + head
        + "</head><body><p>page</p><script>function block(ms) {"
          " const end = Date.now() + ms; while (Date.now() < end) {} }</script></body></html>";
}

// A post page whose data island names the post.
QByteArray islandPage(const QString &id)
{
    // The item list goes in without escaping, which works because the number and author used here
    // contain no "</" that would end the script element early.
    return page("<script id=\"__UNIVERSAL_DATA_FOR_REHYDRATION__\" type=\"application/json\">"
                + SocialCaptureFixture::tiktokItemList(id, Author).toUtf8() + "</script>");
}

SocialMetadataRules validRules()
{
    return SocialCaptureFixture::validRules();
}

SocialMetadataRules unavailableRules()
{
    SocialMetadataRules rules;
    // Only the status is set; the rules, their bytes and the package stay empty.
    rules.status = QStringLiteral("rules_unavailable");
    return rules;
}

QVariantList rowsOf(const QJsonObject &record)
{
    // Uses the report's own row builder, so the dialog's rows are held to the same fields, order
    // and wording as the report.
    QVariantList rows;
    for (const QPair<QString, QString> &pair : Report::socialMetadataRows(record))
        rows.append(QVariantMap{{QStringLiteral("field"), pair.first},
                                {QStringLiteral("value"), pair.second}});
    return rows;
}

// The record an evaluation of the view's page gives, independently of the model.
QJsonObject evaluatePage(QQuickWebEngineView *view, const SocialMetadataRules &rules,
                         const SocialMetadataReader &reader)
{
    QObject context;
    // The capture is started on the thread that owns the view; only the evaluation moves to a
    // worker below.
    const auto ticket = SocialPostCapture::start(view, view->url(), &context, 2500);
    QFutureWatcher<SocialPostCapture::Evaluation> watcher;
    // Rules, reader and ticket are captured by value, so the worker still holds valid objects if
    // the wait below gives up and this function returns first.
    watcher.setFuture(QtConcurrent::run([rules, reader, ticket] {
        return SocialPostCapture::evaluate(rules, {QStringLiteral("left"), ticket}, reader,
                                           QString());
    }));
    if (!SignalWait::until(&watcher, &QFutureWatcherBase::finished,
                           [&watcher] { return watcher.isFinished(); }, WaitMs))
        return {};
    // On a timeout the empty record is returned instead, whose status is an empty string, so the
    // callers' status comparison fails.
    return watcher.result().metadata;
}

// The published rows of the model must be the record's. Two captures of a
// page differ only in their time, so the expected rows take the shown one.
QVariantList expectedRows(const QJsonObject &record, const QVariantList &shown)
{
    QVariantList rows = rowsOf(record);
    // The loop stops at the shorter list but the full expected list is returned. With five
    // expected rows and three shown, three are visited and five come back, so the comparison in
    // the caller still fails.
    for (int i = 0; i < rows.size() && i < shown.size(); ++i) {
        QVariantMap row = rows.at(i).toMap();
        const QString value = shown.at(i).toMap().value(QStringLiteral("value")).toString();
        // The time is taken over only when the model shows one. An empty shown time leaves the
        // expected value in place, so a lost time is not hidden.
        if (row.value(QStringLiteral("field")).toString() == QLatin1String("Observed at UTC")
            && !value.isEmpty()) {
            row.insert(QStringLiteral("value"), value);
            rows[i] = row;
        }
    }
    return rows;
}

// The value shown beside the field, empty when the field is not shown.
QString shownValue(const QVariantList &rows, const QString &field)
{
    // The first row with that field wins. An absent field and a field with an empty value give the
    // same result, so this cannot tell them apart.
    for (const QVariant &row : rows) {
        if (row.toMap().value(QStringLiteral("field")).toString() == field)
            return row.toMap().value(QStringLiteral("value")).toString();
    }
    return QString();
}

// The view on a routed host's page, loaded.
std::unique_ptr<EngineTestSupport::View> openPage(const QString &host, const QString &path)
{
    auto view = std::make_unique<EngineTestSupport::View>();
    // A failed load returns null, which the tests check with QVERIFY before they use the view.
    if (!view->load(PlatformHosts::url(host, path)))
        return {};
    return view;
}

bool waitIdle(SocialInfoModel &model)
{
    // False means that the model was still busy after WaitMs. Rows and error are final only once
    // this has returned true.
    return SignalWait::until(&model, &SocialInfoModel::stateChanged,
                             [&model] { return !model.isBusy(); }, WaitMs);
}

} // namespace

void tst_SocialInfoModel::initTestCase()
{
    QVERIFY(m_files.isValid());
    // The server must be listening before any test loads a page; the routes that follow are
    // matched by path.
    QVERIFY(PlatformHosts::listen(m_server));
    const LocalHttpServer::Headers html{{"Content-Type", "text/html; charset=utf-8"}};
    m_server.setResponse(MatchedPost.toUtf8(), 200, islandPage(PostId), html);
    m_server.setResponse(OtherPost.toUtf8(), 200, page(QByteArray()), html);
    m_server.setResponse(BarePost.toUtf8(), 200, page(QByteArray()), html);
    m_server.setResponse(Profile.toUtf8(), 200, page(QByteArray()), html);
    m_server.setResponse("/plain", 200, page(QByteArray()), html);
}

void tst_SocialInfoModel::inspectionResults_data()
{
    // The record status is what the independent evaluation must give, and the error is what the
    // model must show for it. One status can lead to two messages: both the other post and the
    // profile end as not_found, but the post is told that no match was found and the profile that
    // its information could not be read.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("rulesValid");
    QTest::addColumn<QString>("recordStatus");
    QTest::addColumn<QString>("error");
    QTest::newRow("matched post") << Host << MatchedPost << true << "matched" << "";
    QTest::newRow("post not found") << Host << OtherPost << true << "not_found"
                                    << "No matching social post metadata was found.";
    QTest::newRow("profile not found") << Host << Profile << true << "not_found"
                                       << "Social information could not be read.";
    QTest::newRow("not a platform page") << QStringLiteral("site-a.test")
                                         << QStringLiteral("/plain") << true << "unsupported"
                                         << "Social information is not available for this page.";
    QTest::newRow("rules unavailable") << Host << MatchedPost << false << "rules_unavailable"
                                       << "Social metadata rules are not available for this "
                                          "acquisition.";
}

// Matched and not-found records show their rows; every other outcome a message alone.
void tst_SocialInfoModel::inspectionResults()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(bool, rulesValid);
    QFETCH(QString, recordStatus);
    QFETCH(QString, error);
    const auto view = openPage(host, path);
    QVERIFY(view);
    const SocialMetadataRules rules = rulesValid ? validRules() : unavailableRules();
    SocialInfoModel model;
    // The last argument offers inspection to the user; refusedWithoutSignals shows that inspect is
    // refused when it is false.
    model.setRules(rules, {}, true);
    // Created before inspect, so an invalidation at any moment of the run is counted.
    QSignalSpy invalidated(&model, &SocialInfoModel::invalidated);

    QVERIFY(model.inspect(view->item()));
    // Busy has to be set by the time inspect returns, since waitIdle would otherwise succeed at
    // once on a model that has not started.
    QVERIFY(model.isBusy());
    QVERIFY(waitIdle(model));

    QCOMPARE(model.error(), error);
    // Runs after the model is idle and on the same unchanged page, so both captures see the same
    // content.
    const QJsonObject record = evaluatePage(view->item(), rules, {});
    QCOMPARE(record.value(QLatin1String("status")).toString(), recordStatus);
    const bool rows = recordStatus == QLatin1String("matched")
        || recordStatus == QLatin1String("not_found");
    QCOMPARE(model.rows(), rows ? expectedRows(record, model.rows()) : QVariantList());
    // Guards the comparison above, which would also pass if the expected and the shown rows were
    // both empty.
    QCOMPARE(!model.rows().isEmpty(), rows);
    // The view count is only in the page's data island.
    QCOMPARE(shownValue(model.rows(), QStringLiteral("Post views (count)")),
             recordStatus == QLatin1String("matched") ? QStringLiteral("1234") : QString());
    QCOMPARE(invalidated.size(), 0);
}

// The captured-response reader is asked for the page and its responses are read.
void tst_SocialInfoModel::capturedResponsesAreConsulted()
{
    const auto view = openPage(Host, BarePost);
    QVERIFY(view);
    // Taken from the view and not from the test's constants, because the reader must be asked for
    // exactly the address the view reports.
    const QUrl pageUrl = view->item()->url();
    // The reader is copied and called on a worker thread, so its list and mutex are shared by
    // pointer and each access takes the lock.
    auto asked = std::make_shared<QList<QUrl>>();
    auto mutex = std::make_shared<QMutex>();
    const SocialMetadataReader reader = [asked, mutex](const QUrl &url) {
        const QMutexLocker lock(mutex.get());
        asked->append(url);
        // The section after the last slash is the post's number:
        // "/@someone/video/7234567890123456781" gives "7234567890123456781", so the response names
        // the post on the page.
        return QJsonArray{SocialCaptureFixture::response(
            QStringLiteral("responses/0001.json"),
            SocialCaptureFixture::tiktokItemList(BarePost.section(QLatin1Char('/'), -1), Author))};
    };
    SocialInfoModel model;
    model.setRules(validRules(), reader, true);

    QVERIFY(model.inspect(view->item()));
    QVERIFY(waitIdle(model));

    QCOMPARE(model.error(), QString());
    {
        // This is checked before evaluatePage, which calls the reader again and adds a second URL.
        // The braces release the lock first; if it were still held, the reader would block on the
        // worker while this thread waits for it.
        const QMutexLocker lock(mutex.get());
        QCOMPARE(*asked, QList<QUrl>{pageUrl});
    }
    const QJsonObject record = evaluatePage(view->item(), validRules(), reader);
    QCOMPARE(record.value(QLatin1String("status")).toString(), QStringLiteral("matched"));
    QCOMPARE(model.rows(), expectedRows(record, model.rows()));
    QCOMPARE(shownValue(model.rows(), QStringLiteral("Post views (count)")),
             QStringLiteral("1234"));
}

// A renderer that does not answer within the capture's budget.
void tst_SocialInfoModel::captureTimeout()
{
    const auto view = openPage(Host, MatchedPost);
    QVERIFY(view);
    SocialInfoModel model;
    model.setRules(validRules(), {}, true);
    // The page's own script holds the renderer; the capture's script waits behind it.
    view->item()->runJavaScript(QStringLiteral("block(6000)"));

    // The renderer stays blocked for 6000 ms, so the timeout message can only appear if the
    // capture gives up before the page is free again.
    QVERIFY(model.inspect(view->item()));
    QVERIFY(waitIdle(model));

    QCOMPARE(model.error(), QStringLiteral("Social information capture timed out."));
    // A timeout shows its message alone, although this page holds an island that would match.
    QCOMPARE(model.rows(), QVariantList());
}

// A navigation while the worker runs withdraws the work at once; its late
// result is never shown, and busy falls only when the worker has ended.
void tst_SocialInfoModel::navigationDuringWork()
{
    const auto view = openPage(Host, MatchedPost);
    QVERIFY(view);
    SocialInfoModel model;
    model.setRules(validRules(), {}, true);
    // Busy is recorded inside the signal, because by the time the waits below are over it has
    // already fallen and the order could no longer be seen.
    QList<bool> busyAtInvalidation;
    connect(&model, &SocialInfoModel::invalidated, &model,
            [&] { busyAtInvalidation.append(model.isBusy()); });
    // Set at the first state change with rows and never reset, so rows that appear briefly and are
    // cleared again still fail the test.
    bool rowsShown = false;
    connect(&model, &SocialInfoModel::stateChanged, &model,
            [&] { rowsShown = rowsShown || !model.rows().isEmpty(); });

    QVERIFY(model.inspect(view->item()));
    // Nothing is waited for between inspect and this call, so the navigation starts while the
    // inspection is still running.
    view->item()->setUrl(PlatformHosts::url(Host, OtherPost));
    QVERIFY(SignalWait::until(&model, &SocialInfoModel::invalidated,
                              [&] { return !busyAtInvalidation.isEmpty(); }, WaitMs));
    QVERIFY(waitIdle(model));

    // The wait above ended only once the list had an entry, so taking the first one is valid.
    QCOMPARE(busyAtInvalidation.constFirst(), true);
    QVERIFY(!rowsShown);
    QCOMPARE(model.rows(), QVariantList());
    // A withdrawn inspection is not a failure, so no message is left behind.
    QCOMPARE(model.error(), QString());
}

void tst_SocialInfoModel::pageChangeAfterResult_data()
{
    QTest::addColumn<QString>("change");
    // Three ways to lose the page: another address, the same address loaded again, and no view at
    // all. The reload row matters because the URL stays equal, so comparing addresses alone would
    // miss it.
    QTest::newRow("navigation") << "navigate";
    QTest::newRow("reload") << "reload";
    QTest::newRow("view destroyed") << "destroy";
}

// The shown rows stay watched: a later page change clears them and closes the dialog.
void tst_SocialInfoModel::pageChangeAfterResult()
{
    QFETCH(QString, change);
    const auto view = openPage(Host, MatchedPost);
    QVERIFY(view);
    SocialInfoModel model;
    model.setRules(validRules(), {}, true);
    QVERIFY(model.inspect(view->item()));
    QVERIFY(waitIdle(model));
    QVERIFY(!model.rows().isEmpty());
    // Created after the result is in, so it counts only what the page change causes.
    QSignalSpy invalidated(&model, &SocialInfoModel::invalidated);

    if (change == QLatin1String("navigate"))
        view->item()->setUrl(PlatformHosts::url(Host, OtherPost));
    else if (change == QLatin1String("reload"))
        view->item()->reload();
    else
        view->destroyView();

    // The size is checked first because the signal may already have been sent during the change
    // itself; wait() sees only later signals and would then run into its time limit.
    QVERIFY(invalidated.size() > 0 || invalidated.wait(WaitMs));
    QCOMPARE(model.rows(), QVariantList());
    QCOMPARE(model.error(), QString());
    QVERIFY(!model.isBusy());
}

// A second request while the first runs is refused and leaves the first alone.
void tst_SocialInfoModel::inspectWhileBusy()
{
    const auto view = openPage(Host, MatchedPost);
    QVERIFY(view);
    SocialInfoModel model;
    model.setRules(validRules(), {}, true);
    QVERIFY(model.inspect(view->item()));
    // Created after the first inspect, so the state change of that request is not counted against
    // the refused one.
    QSignalSpy changes(&model, &SocialInfoModel::stateChanged);

    QVERIFY(!model.inspect(view->item()));
    // Checked before waitIdle, since the first inspection's end changes the state and would be
    // counted.
    QCOMPARE(changes.size(), 0);
    QVERIFY(model.isBusy());
    QVERIFY(waitIdle(model));

    QCOMPARE(model.error(), QString());
    QVERIFY(!model.rows().isEmpty());
}

// New rules cancel the running inspection as cancel() does: its result is dropped.
void tst_SocialInfoModel::setRulesDuringWork()
{
    const auto view = openPage(Host, MatchedPost);
    QVERIFY(view);
    SocialInfoModel model;
    model.setRules(validRules(), {}, true);
    QSignalSpy invalidated(&model, &SocialInfoModel::invalidated);
    QVERIFY(model.inspect(view->item()));

    model.setRules(validRules(), {}, true);
    // Cancelling does not free the model at once: it stays busy until the worker has ended, so a
    // request made right here would be refused like any second one.
    QVERIFY(model.isBusy());
    QVERIFY(waitIdle(model));

    QCOMPARE(model.rows(), QVariantList());
    QCOMPARE(model.error(), QString());
    // The page itself did not change, so dropping the result must not send the signal that closes
    // the dialog.
    QCOMPARE(invalidated.size(), 0);
    // The model is ready for the next request.
    QVERIFY(model.inspect(view->item()));
    QVERIFY(waitIdle(model));
    QVERIFY(!model.rows().isEmpty());
}

void tst_SocialInfoModel::refusedWithoutSignals_data()
{
    // False leaves the model without any rules; true gives it valid rules but does not offer
    // inspection, so rules alone are not enough to make it available.
    QTest::addColumn<bool>("configured");
    QTest::newRow("before setRules") << false;
    QTest::newRow("inspection not offered") << true;
}

// Without an offer to inspect, a request changes nothing and says nothing.
void tst_SocialInfoModel::refusedWithoutSignals()
{
    QFETCH(bool, configured);
    const auto view = openPage(Host, MatchedPost);
    QVERIFY(view);
    SocialInfoModel model;
    if (configured)
        model.setRules(validRules(), {}, false);
    // The spies come after setRules, so only signals caused by the refused request are counted.
    QSignalSpy changes(&model, &SocialInfoModel::stateChanged);
    QSignalSpy invalidated(&model, &SocialInfoModel::invalidated);

    QVERIFY(!model.isAvailable());
    QVERIFY(!model.inspect(view->item()));

    QVERIFY(!model.isBusy());
    QCOMPARE(changes.size(), 0);
    QCOMPARE(invalidated.size(), 0);
    QCOMPARE(model.error(), QString());
}

void tst_SocialInfoModel::pageNotAvailable_data()
{
    // The target picks what is inspected: empty stands for a plain QObject, "file" for a page
    // written to disk, and anything else is loaded as a URL.
    QTest::addColumn<QString>("target");
    QTest::newRow("not a web view") << "";
    QTest::newRow("file URL") << "file";
    QTest::newRow("data URL") << "data:text/html,<p>social</p>";
}

// Only a web view on an http or https page can be inspected.
void tst_SocialInfoModel::pageNotAvailable()
{
    QFETCH(QString, target);
    SocialInfoModel model;
    model.setRules(validRules(), {}, true);
    QSignalSpy changes(&model, &SocialInfoModel::stateChanged);
    EngineTestSupport::View view;
    QObject plain;
    QObject *inspected = &plain;
    if (target == QLatin1String("file")) {
        QFile file(m_files.filePath(QStringLiteral("post.html")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file holds the same matching island as the served post, so the refusal comes from
        // where the page was loaded and not from what it contains.
        QVERIFY(file.write(islandPage(PostId)) > 0);
        // Closing writes out buffered data before the engine opens the file.
        file.close();
        QVERIFY(view.load(QUrl::fromLocalFile(file.fileName())));
        inspected = view.item();
    } else if (!target.isEmpty()) {
        QVERIFY(view.load(QUrl(target)));
        inspected = view.item();
    }

    QVERIFY(!model.inspect(inspected));

    QCOMPARE(model.error(), QStringLiteral("The active page is not available."));
    QVERIFY(!model.isBusy());
    QCOMPARE(model.rows(), QVariantList());
    // Unlike a request made without an offer to inspect, this refusal sets an error, and the view
    // has to be told to show it.
    QVERIFY(changes.size() > 0);
}

PLATFORM_ENGINE_TEST_MAIN(tst_SocialInfoModel)
#include "tst_socialinfomodel.moc"
