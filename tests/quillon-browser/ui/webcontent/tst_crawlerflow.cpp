/*
 * Runs the crawler end to end through the program's own dialogs: a case loads a locally served
 * page in the main view, picks a crawl mode, waits for the crawl to start and end, and compares
 * the page shots that were added. One session, with its crawler and its list of shots, lives
 * through all cases, so a case notes the shots and the number of started crawls beforehand and
 * judges only the difference. That order matters: notes first, then the mode, then the waits. The
 * last case leaves out the crawl and checks by itself how a picked element is handed on to the
 * click script.
 */
#include "webcontentsession.h"

#include "enginexvfbtestmain.h"

#include "capture/crawler.h"
#include "controller/quillon.h"
#include "qmlmodels/sortfilterproxymodel.h"
#include "video/video.h"

#include <QJsonArray>
#include <QPointer>
#include <QJsonDocument>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The zero margin makes page coordinates equal view coordinates, which the cases that click at
// fixed points rely on.
QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<html><head><title>" + title + "</title><style>body{margin:0;background:#fff}"
           "</style></head><body>" + body + "</body></html>";
}

// A page of the shop: its product links, its next control (an item whose link carries the
// pagination's link class) when there is a next page, and a mark in the title once a script
// asks for the page's links.
QByteArray shopPage(int number, const QStringList &products, bool hasNext)
{
    // The bind is needed because the native method fails when called without its document. The
    // wrapper reacts to the exact selector 'a[href]' and passes every call on, so the page behaves
    // as before; on page 3 such a call turns the title into "SHOP 3 links read".
    QByteArray body = "<script>const all = document.querySelectorAll.bind(document);"
                      "document.querySelectorAll = s => { if (s === 'a[href]') document.title"
                      " += ' links read'; return all(s) };</script>";
    for (const QString &product : products)
        body += "<a href='/shop/" + product.toUtf8() + "'>" + product.toUtf8() + "</a><br>";
    // The control covers x 100 to 260 and y 200 to 240 of the page. The press handler sits on the
    // li, while the anchor inside has no href, so the control does not itself count among the
    // page's 'a[href]' links. On the last page it is missing, which leaves the crawl nothing more
    // to press.
    if (hasNext)
        body += "<ul style='position:absolute;left:100px;top:200px;margin:0;padding:0'>"
                "<li class='pager next' style='list-style:none'"
                " onclick=\"location.href='/shop/" + QByteArray::number(number + 1) + "'\">"
                "<a class='comet-pagination-item-link' style='display:block;width:160px;"
                "height:40px;background:#3A7D44;color:white'>Next</a></li></ul>";
    return page("SHOP " + QByteArray::number(number), body);
}

} // namespace

// The web crawler as the investigator starts it, in the program's content with the real
// controller, crawler and evidence recorder, over sites of the test's own below
// "localhost" (the engine reaches any such name on 127.0.0.1).
class TestCrawlerFlow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the cases, cleanupTestCase once after them, and init before
    // each case and each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void linksCrawlShootsEachSameSitePageOnce_data();
    void linksCrawlShootsEachSameSitePageOnce();
    void stopEndsTheCrawl();
    void pageStillLoadingWhenItsShotIsDue_data();
    void pageStillLoadingWhenItsShotIsDue();
    void multipagePressesThePickedControl_data();
    void multipagePressesThePickedControl();
    void pickOnNothingStartsNoCrawl();
    void pickedTextsSurviveIntoTheClick_data();
    void pickedTextsSurviveIntoTheClick();

private:
    // Opens the options through the menu's entry and answers them with the mode's button.
    bool chooseMode(const char *mode);
    // The page shots taken since the earlier list, as addresses.
    QStringList shotSince(const QStringList &earlier) const;
    bool waitForCrawlEnd();
    // Presses the crawl progress's stop button; false when it is not shown.
    bool pressStop();
    QPoint inMainView(const QPointF &point) const;
    QString siteUrl(const QString &path, const QString &host) const;

    // Whether a crawl started since the count was taken: a short one may start and end
    // within one turn of a wait.
    bool crawlStartedSince(int started) const;

    // Owns the session. The two pointers below are borrowed from it and must not be used once
    // cleanupTestCase has reset it.
    std::unique_ptr<WebContentSession> m_content;
    Quillon *m_quillon = nullptr;
    Crawler *m_crawler = nullptr;
    // Only ever grows, by one each time the crawler reports that it is crawling; a case compares
    // it with a value it took earlier.
    int m_crawlsStarted = 0;
};

void TestCrawlerFlow::initTestCase()
{
    m_content = std::make_unique<WebContentSession>(QStringLiteral(TEST_ARTIFACTS));
    QVERIFY(m_content->isValid());
    m_quillon = m_content->capture().quillon();
    m_crawler = m_quillon->crawler();
    connect(m_crawler, &Crawler::isCrawlingChanged, this, [this] {
        m_crawlsStarted += m_crawler->isCrawling() ? 1 : 0;
    });

    // Links to other hosts must be absolute and name the server's port, so the list page can be
    // built only once the session is up.
    const QString port = QString::number(m_content->capture().pages().port());
    const auto at = [&](const char *host, const char *path) {
        return QStringLiteral("http://%1:%2%3").arg(QLatin1String(host), port, QLatin1String(path))
            .toUtf8();
    };
    // Two links to one page by fragment, a mail link, a relative link below a sub-path, and
    // links to neighbours under "sub.localhost" and "q.sub.localhost" and to another site.
    const QByteArray list =
        "<a href='/site/a#one'>a</a> <a href='/site/a#two'>a again</a>"
        " <a href='mailto:someone@sub.localhost'>mail</a> <a href='b'>b</a>"
        " <a href='" + at("x.sub.localhost", "/c") + "'>c</a>"
        " <a href='" + at("r.q.sub.localhost", "/d") + "'>d</a>"
        " <a href='" + at("other.localhost", "/e") + "'>e</a>";
    CaptureSession &capture = m_content->capture();
    capture.servePage(QStringLiteral("/site/list"), page("LIST", list));
    // The title is the path without its leading slash: "/site/a" gets the title "site/a".
    for (const char *name : {"/site/a", "/b", "/c", "/d", "/e", "/site/b"})
        capture.servePage(QString::fromLatin1(name), page(name + 1, name));
    // item2 is linked from pages 1 and 2, so collecting the products has a duplicate to drop; page
    // 3 is the one without a next control.
    capture.servePage(QStringLiteral("/shop/1"), shopPage(1, {"item1", "item2"}, true));
    capture.servePage(QStringLiteral("/shop/2"), shopPage(2, {"item2", "item3"}, true));
    capture.servePage(QStringLiteral("/shop/3"), shopPage(3, {"item4"}, false));
    for (const char *item : {"item1", "item2", "item3", "item4"})
        capture.servePage(QStringLiteral("/shop/") + QLatin1String(item), page(item, item));
}

void TestCrawlerFlow::cleanupTestCase()
{
    m_content.reset();
}

void TestCrawlerFlow::init()
{
    // Work still running from the case before could add its shots after this case has taken its
    // list, and they would be counted here.
    QVERIFY(m_content->capture().waitUntilIdle());
    // The crawler is the same object in all cases, so a flag left over from a stopped crawl has to
    // be cleared by hand.
    m_crawler->setIsCanceled(false);
}

// Returns false when the dialog does not open within ten seconds. True means no more than that the
// confirm button's signal was sent; whether a crawl began is for crawlStartedSince to tell, and in
// the picker modes nothing starts until an element is clicked.
bool TestCrawlerFlow::chooseMode(const char *mode)
{
    QMetaObject::invokeMethod(m_content->part("captureOptions"), "doCrawl");
    QObject *choice = nullptr;
    // Both objects are looked up anew on each poll, as they may not exist until the dialog has
    // been made. Waiting for "opened" as well keeps the answer from going to a dialog that is
    // still on its way in.
    const bool shown = CaptureSession::waitFor([&] {
        QObject *dialog = m_content->part("crawlerOptions");
        choice = m_content->part(mode);
        return dialog && choice && dialog->property("opened").toBool();
    }, 10000);
    if (!shown)
        return false;
    choice->setProperty("checked", true);
    return QMetaObject::invokeMethod(m_content->part("crawlerOptionsOk"), "clicked");
}

QStringList TestCrawlerFlow::shotSince(const QStringList &earlier) const
{
    QStringList addresses;
    for (const QString &row : m_content->pageshots()) {
        if (!earlier.contains(row))
            addresses << row.section(QLatin1Char('|'), 1);
    }
    return addresses;
}

// The count must be taken before the mode is chosen. Taken later, it could already include the
// crawl, and the wait would run its full 30 seconds and fail.
bool TestCrawlerFlow::crawlStartedSince(int started) const
{
    return CaptureSession::waitFor([&] { return m_crawlsStarted > started; }, 30000);
}

// Call this after crawlStartedSince: before a crawl has begun, neither the crawler nor the
// controller need be active, and the wait could end at once. The capture is waited for as well, so
// that the list of shots is complete when it is read.
bool TestCrawlerFlow::waitForCrawlEnd()
{
    const bool ended = CaptureSession::waitFor(
        [this] { return !m_crawler->isCrawling() && !m_quillon->isBusy(); }, 240000);
    return ended && m_content->capture().waitUntilIdle();
}

bool TestCrawlerFlow::pressStop()
{
    QObject *popup = m_content->root()->property("crawlerProgress").value<QObject *>();
    QObject *stop = popup ? popup->findChild<QObject *>(
                                QStringLiteral("acquisitionProgressStopButton"))
                          : nullptr;
    return stop && QMetaObject::invokeMethod(stop, "clicked");
}

// Mouse events are sent to the window, so a point of the page has to be moved by the view's place
// in the scene.
QPoint TestCrawlerFlow::inMainView(const QPointF &point) const
{
    auto *view = qobject_cast<QQuickItem *>(m_content->mainView());
    return view->mapToScene(point).toPoint();
}

QString TestCrawlerFlow::siteUrl(const QString &path, const QString &host) const
{
    return m_content->capture().pages().url(path, host);
}

void TestCrawlerFlow::linksCrawlShootsEachSameSitePageOnce_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("shot"); // "host path"

    // Three labels: the site is the last two; four: the last three.
    QTest::newRow("three labels")
        << "w.sub.localhost"
        << QStringList{"w.sub.localhost /site/list", "w.sub.localhost /site/a",
                       "w.sub.localhost /b", "x.sub.localhost /c"};
    QTest::newRow("four labels")
        << "p.q.sub.localhost"
        << QStringList{"p.q.sub.localhost /site/list", "p.q.sub.localhost /site/a",
                       "p.q.sub.localhost /b", "r.q.sub.localhost /d"};
}

void TestCrawlerFlow::linksCrawlShootsEachSameSitePageOnce()
{
    QFETCH(QString, host);
    QFETCH(QStringList, shot);
    QVERIFY(m_content->loadInMainView(QUrl(siteUrl(QStringLiteral("/site/list"), host))));
    const QStringList earlier = m_content->pageshots();
    QStringList progress;
    // The popup belongs to the program and goes away with the crawl; the guarded pointer turns
    // null then instead of dangling.
    QPointer<QObject> popup;
    // The handler writes into this case's locals: a case that fails half-way must not
    // leave it connected for the next one.
    QObject scope;
    connect(m_crawler, &Crawler::currentChanged, &scope, [&] {
        progress << QStringLiteral("%1/%2").arg(m_crawler->current()).arg(m_crawler->total());
        popup = m_content->root()->property("crawlerProgress").value<QObject *>();
    });
    const int started = m_crawlsStarted;
    QVERIFY(chooseMode("crawlerOptionsLinks"));
    QVERIFY(crawlStartedSince(started));
    // The second step proves that the crawl is under way with pages still to come, so the popup
    // can be checked and pictured while it is open.
    QTRY_VERIFY_WITH_TIMEOUT(progress.size() >= 2, 60000);
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    m_content->grabScreen(QStringLiteral("crawler-progress-") + host);
    QVERIFY(waitForCrawlEnd());

    QStringList shotPages;
    for (const QString &address : shotSince(earlier))
        shotPages << QUrl(address).host() + QLatin1Char(' ') + QUrl(address).path();
    // The comparison covers order and number: /site/a appears once although two links lead to it,
    // and the mail link adds nothing although its address ends in the site's name.
    QCOMPARE(shotPages, shot);
    const qsizetype pages = shot.size();
    QStringList counted;
    // For four pages this gives 1/4, 2/4, 3/4, 4/4. The total has to be right from the first step
    // on, and an extra or repeated signal would fail the case too.
    for (qsizetype page = 1; page <= pages; ++page)
        counted << QStringLiteral("%1/%2").arg(page).arg(pages);
    QCOMPARE(progress, counted);
    QVERIFY(!m_content->part("captureOptions")->property("inAction").toBool());
    QTRY_VERIFY(m_content->root()->property("crawlerProgress").value<QObject *>() == nullptr);
}

void TestCrawlerFlow::stopEndsTheCrawl()
{
    const QString host = QStringLiteral("w.sub.localhost");
    QVERIFY(m_content->loadInMainView(QUrl(siteUrl(QStringLiteral("/site/list"), host))));
    const QStringList earlier = m_content->pageshots();
    // The custody log goes on through all cases; cutting off as many entries as it had here leaves
    // the ones this crawl added.
    const QStringList custody = m_content->capture().custodyDescriptions();
    // Stop pressed while the crawler sends the tab to the second page, in this case only.
    QObject scope;
    // The result of the press is not checked here: had it missed, further pages would be shot and
    // the list compared below would be too long.
    connect(m_crawler, &Crawler::onNext, &scope, [this] { pressStop(); },
            Qt::SingleShotConnection);
    const int started = m_crawlsStarted;
    QVERIFY(chooseMode("crawlerOptionsLinks"));
    QVERIFY(crawlStartedSince(started));
    QVERIFY(waitForCrawlEnd());
    QCOMPARE(shotSince(earlier), QStringList{siteUrl(QStringLiteral("/site/list"), host)});
    QStringList added = m_content->capture().custodyDescriptions().mid(custody.size());
    QVERIFY2(added.contains(QStringLiteral("Crawler interrupted by the user")),
             qPrintable(added.join('|')));
    QCOMPARE(added.count(QStringLiteral("User pressed Web Crawler")), 1);
    QVERIFY(!m_crawler->isCrawling());
}

void TestCrawlerFlow::pageStillLoadingWhenItsShotIsDue_data()
{
    QTest::addColumn<QString>("then");       // once the crawl timer expired on the page
    QTest::addColumn<QStringList>("shot");   // paths below the row's folder
    QTest::addColumn<bool>("boundReached");  // the wait for the load ran out

    // The shot waits for the load to its bound, is refused, and the crawl ends rather than
    // waiting for ever.
    QTest::newRow("held for good: the crawl ends") << "nothing" << QStringList{"/list"} << true;
    // The load ends while the shot waits: the page is shot and the crawl goes on.
    QTest::newRow("held past the timer: shot, and on")
        << "release" << QStringList{"/list", "/page", "/after"} << false;
    QTest::newRow("stopped while it waits: ends at once") << "stop" << QStringList{"/list"}
                                                          << false;
}

// The crawl's page is still loading (an image held back) when its shot is due.
void TestCrawlerFlow::pageStillLoadingWhenItsShotIsDue()
{
    QFETCH(QString, then);
    QFETCH(QStringList, shot);
    QFETCH(bool, boundReached);
    CaptureSession &capture = m_content->capture();
    // The part of the row's name before the colon becomes the folder: "held for good: the crawl
    // ends" gives /loading/held-for-good. These parts must differ between rows, so that no row
    // meets the pages or the image of another.
    const QString folder = QStringLiteral("/loading/") + QString::fromLatin1(QTest::currentDataTag())
                               .section(QLatin1Char(':'), 0, 0).replace(QLatin1Char(' '), '-');
    const QByteArray at = folder.toUtf8();
    LocalHttpServer::Response image;
    image.headers = {{"Content-Type", "image/png"}};
    // A page counts as loading until its images are in, so holding back this one answer keeps the
    // view loading for as long as the test wants.
    image.held = true;
    capture.pages().setResponse(at + "/held.png", image);
    capture.servePage(folder + QStringLiteral("/page"),
                      page("LOADING", "<img src='" + at + "/held.png'>"));
    capture.servePage(folder + QStringLiteral("/after"), page("AFTER", "after"));
    capture.servePage(folder + QStringLiteral("/list"),
                      page("LOADING LIST", "<a href='" + at + "/page'>page</a> <a href='" + at
                                               + "/after'>after</a>"));
    const QString host = QStringLiteral("w.sub.localhost");
    QVERIFY(m_content->loadInMainView(QUrl(siteUrl(folder + QStringLiteral("/list"), host))));
    QObject *view = m_content->mainView();
    QObject *crawlTimer = view->findChild<QObject *>(QStringLiteral("crawlTimer"));
    QVERIFY(crawlTimer);
    QSignalSpy expired(crawlTimer, SIGNAL(triggered()));
    // A missing wait timer does not end the case here: the crawl still runs, and the check of
    // waitRanOut after the clean-up reports it.
    QObject *loadWait = view->findChild<QObject *>(QStringLiteral("crawlLoadWait"));
    std::unique_ptr<QSignalSpy> waitRanOut(
        loadWait ? new QSignalSpy(loadWait, SIGNAL(triggered())) : nullptr);
    // Where nothing ends the load the bound is reached whatever its length: a short one.
    const QVariant bound = loadWait ? loadWait->property("interval") : QVariant();
    // Only the row that is meant to reach the bound gets the short second. In the others a short
    // bound could run out before the release or the stop arrives and change the outcome.
    if (loadWait && boundReached)
        loadWait->setProperty("interval", 1000);
    const QStringList earlier = m_content->pageshots();
    const int started = m_crawlsStarted;
    QVERIFY(chooseMode("crawlerOptionsLinks"));
    QVERIFY(crawlStartedSince(started));
    if (then != QLatin1String("nothing")) {
        QVERIFY(CaptureSession::waitFor([&] { return !expired.isEmpty(); }, 60000));
        // A held request shows that the browser has asked for the image, so there is something to
        // release and the page is really the one that hangs.
        QVERIFY(CaptureSession::waitFor([&] { return capture.pages().heldCount() > 0; }, 30000));
        QVERIFY(view->property("loading").toBool());
        if (then == QLatin1String("release"))
            capture.pages().releaseHeld();
        else
            QVERIFY(pressStop());
    }
    // The result is kept rather than verified at once: a failed check returns from the function,
    // and the held answer and the changed interval would then be left to later cases.
    const bool ended = waitForCrawlEnd();
    // Has to be read before the release below, which lets the load finish.
    const bool stillLoading = view->property("loading").toBool();
    capture.pages().releaseHeld();
    if (loadWait)
        loadWait->setProperty("interval", bound);
    QVERIFY(ended);
    QStringList paths;
    // Takes the row's folder off again: /loading/held-for-good/list becomes /list.
    for (const QString &address : shotSince(earlier))
        paths << QUrl(address).path().mid(folder.size());
    QCOMPARE(paths, shot);
    QVERIFY(!m_crawler->isCrawling());
    QVERIFY(waitRanOut);
    QCOMPARE(!waitRanOut->isEmpty(), boundReached);
    // After a release the crawl moved on to a page that loads fully. In the other two rows it
    // ended on the hanging page, and the view must still be loading it.
    QCOMPARE(stillLoading, then != QLatin1String("release"));
}

void TestCrawlerFlow::multipagePressesThePickedControl_data()
{
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("button");
    QTest::addColumn<QStringList>("shot");
    QTest::addColumn<QString>("lastTitle"); // of the last page, once the crawl ended

    const QStringList pages{"/shop/1", "/shop/2", "/shop/3"};
    QTest::newRow("pages, left button")
        << QByteArray("crawlerOptionsClicker") << int(Qt::LeftButton) << pages << "SHOP 3";
    // The listing pages come first, then the products in the order they were first seen, with
    // item2 once: seven shots in all. The crawl therefore ends on item4, whose title is its name.
    QTest::newRow("products, right button")
        << QByteArray("crawlerOptionsCollect") << int(Qt::RightButton)
        << pages + QStringList{"/shop/item1", "/shop/item2", "/shop/item3", "/shop/item4"}
        << "item4";
}

void TestCrawlerFlow::multipagePressesThePickedControl()
{
    QFETCH(QByteArray, mode);
    QFETCH(int, button);
    QFETCH(QStringList, shot);
    QFETCH(QString, lastTitle);
    QVERIFY(m_content->loadInMainView(m_content->capture().pageUrl(QStringLiteral("/shop/1"))));
    // The pick goes by position, so the green control has to be on screen before the pointer is
    // sent there.
    QVERIFY(CaptureSession::showsColour(qobject_cast<QQuickItem *>(m_content->mainView()),
                                        QColor("#3A7D44")));
    const QStringList earlier = m_content->pageshots();
    QVERIFY(chooseMode(mode.constData()));
    QObject *picker = m_content->part("elementPicker");
    QTRY_VERIFY(picker->property("visible").toBool());
    QVERIFY(!m_crawler->isCrawling());
    // Lies inside the control, which spans 100 to 260 across and 200 to 240 down.
    const QPoint onNext = inMainView(QPointF(150, 220));
    QTest::mouseMove(m_content->window(), onNext);
    // The hint keeps 14 pixels right of and below the pointer; waiting for it shows that the move
    // has arrived before the click is sent.
    QTRY_COMPARE(m_content->part<QQuickItem>("pickerHint")->position().toPoint(),
                 onNext + QPoint(14, 14));
    m_content->grabScreen(QStringLiteral("crawler-picker-") + QString::fromLatin1(mode));
    const int started = m_crawlsStarted;
    QTest::mouseClick(m_content->window(), Qt::MouseButton(button), {}, onNext);
    QVERIFY(crawlStartedSince(started));
    QVERIFY(!picker->property("visible").toBool());
    // The click lands on the anchor, yet the class expected is that of the li around it, the
    // element that carries the press handler.
    QCOMPARE(m_crawler->clickClassName(), QStringLiteral("pager next"));
    QCOMPARE(m_crawler->clickText(), QStringLiteral("Next"));
    QVERIFY(waitForCrawlEnd());
    QStringList paths;
    for (const QString &address : shotSince(earlier))
        paths << QUrl(address).path();
    QCOMPARE(paths, shot);
    // Without the collection no script asked any page for its links.
    QCOMPARE(m_content->mainView()->property("title").toString(), lastTitle);
}

void TestCrawlerFlow::pickOnNothingStartsNoCrawl()
{
    QVERIFY(m_content->loadInMainView(m_content->capture().pageUrl(QStringLiteral("/shop/1"))));
    const QStringList earlier = m_content->pageshots();
    QVERIFY(chooseMode("crawlerOptionsClicker"));
    QObject *picker = m_content->part("elementPicker");
    QTRY_VERIFY(picker->property("visible").toBool());
    // The page's body there: clickable, but without a class.
    QTest::mouseClick(m_content->window(), Qt::LeftButton, {}, inMainView(QPointF(500, 500)));
    // The refused pick has to tell the user, put the picker away and release the capture options;
    // the message is closed so that it does not stand over the second half of the case.
    QObject *message = m_content->openMessage(QStringLiteral("Element not found under the mouse pointer"));
    QVERIFY(message);
    QTRY_VERIFY(!picker->property("visible").toBool());
    QVERIFY(!m_content->part("captureOptions")->property("inAction").toBool());
    QMetaObject::invokeMethod(message, "close");
    QVERIFY(!m_crawler->isCrawling());
    QCOMPARE(shotSince(earlier), QStringList());

    // A links crawl after it runs as ever.
    const QString host = QStringLiteral("other.localhost");
    QVERIFY(m_content->loadInMainView(QUrl(siteUrl(QStringLiteral("/e"), host))));
    const int started = m_crawlsStarted;
    QVERIFY(chooseMode("crawlerOptionsLinks"));
    QVERIFY(crawlStartedSince(started));
    QVERIFY(waitForCrawlEnd());
    // Still measured against the list from the start of the case, so it also shows that the failed
    // pick added nothing later. The page /e has no links, hence a single shot.
    QCOMPARE(shotSince(earlier), QStringList{siteUrl(QStringLiteral("/e"), host)});
}

void TestCrawlerFlow::pickedTextsSurviveIntoTheClick_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");
    QTest::newRow("single quotes") << "it's" << "Don't stop";
    QTest::newRow("backslashes") << "back\\slash" << "C:\\path\\";
    QTest::newRow("line feeds") << "two\nclasses" << "first\nsecond";
    QTest::newRow("carriage return") << "plain" << "first\rsecond";
}

// The pick stores what the click script gets back as literals: the click finds the element.
void TestCrawlerFlow::pickedTextsSurviveIntoTheClick()
{
    QFETCH(QString, className);
    QFETCH(QString, text);
    // A JSON document holds an array or an object, not a bare string, so the value is wrapped in
    // an array and the brackets are cut off: ["it's"] becomes "it's" with its double quotes, which
    // is also a valid script literal.
    const auto json = [](const QString &value) {
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return array.mid(1, array.size() - 2);
    };
    // The control is made by script: the parser would turn a carriage return into a line feed.
    const QByteArray body =
        "<div onclick=\"document.title = 'CLICKED'\"><button id='control' style='position:"
        "absolute;left:50px;top:50px;width:300px;height:80px;white-space:pre'></button></div>"
        "<script>const control = document.getElementById("
        "'control'); control.className = " + json(className) + "; control.textContent = "
        + json(text) + ";</script>";
    const QString path = QStringLiteral("/escape/") + QString::fromLatin1(QTest::currentDataTag())
                             .replace(QLatin1Char(' '), QLatin1Char('-'));
    const QUrl url = m_content->capture().servePage(path, page("ESCAPE", body));
    QVERIFY(m_content->loadInMainView(url));

    // The pick hands its result to a timer of the test's own, which starts no crawl.
    QQmlComponent component(m_content->capture().fixture().engine());
    component.setData("import QtQuick\nTimer { property var className; property var text;"
                      " property var canceled }", QUrl(QStringLiteral("qrc:/ProbeTimer.qml")));
    std::unique_ptr<QObject> probe(component.create());
    QVERIFY2(probe, qPrintable(component.errorString()));
    QObject *picker = m_content->part("elementPicker");
    // The picker is set up by hand instead of through the options dialog, and gets its targets
    // before it is shown, so that a click finds them in place.
    picker->setProperty("crawlTimer", QVariant::fromValue(probe.get()));
    picker->setProperty("webView", QVariant::fromValue(m_content->mainView()));
    picker->setProperty("visible", true);
    // The button spans 50 to 350 across and 50 to 130 down, so the point hits it; the click
    // script's later click on it bubbles up to the div, which sets the title.
    QTest::mouseClick(m_content->window(), Qt::LeftButton, {}, inMainView(QPointF(100, 90)));
    // The property has no value until the pick writes one. The wait asks whether it is set, not
    // whether it is true, because false is the answer hoped for.
    QTRY_VERIFY(probe->property("canceled").isValid());
    picker->setProperty("visible", false);
    QCOMPARE(probe->property("canceled").toBool(), false);

    m_crawler->setIsClicker(true);
    m_crawler->setCollectUrls(false);
    // Feeds the picked values straight back, with no crawl running; the title changes only if the
    // script found the element by them.
    m_content->call("crawlClicker", {probe->property("className"), probe->property("text")});
    QTRY_COMPARE(m_content->mainView()->property("title").toString(), QStringLiteral("CLICKED"));
    QVERIFY(m_crawler->isWaiting());
    // No crawl is running that would take up the wait, so the flag is put back by hand on the
    // shared crawler.
    m_crawler->setIsWaiting(false);
}

int main(int argc, char **argv)
{
    // QML can import these types only once they are registered, so the registration is handed to
    // the runner rather than left to a case.
    const auto types = [] {
        Video::registerQmlType();
        SortFilterProxyModel::registerQmlTypes();
    };
    return runEngineTestOnOwnXvfb<TestCrawlerFlow>(argc, argv, types, QSize(1920, 1080));
}

#include "tst_crawlerflow.moc"
