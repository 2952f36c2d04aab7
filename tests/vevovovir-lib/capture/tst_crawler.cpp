/*
 * Tests the crawler at two levels. The earlier tests drive a bare Crawler and play the browser's
 * part: they queue URLs, call crawl or click, clear isWaiting when a page is meant to have
 * arrived, and call next. The last ones run it in a CrawlHarness on pages from one local server,
 * filled once in initTestCase. Link mode takes URLs from a queue and asks for them through onNext;
 * clicker mode asks for button presses through onClick and, with collectUrls set, goes on to the
 * queued links afterwards. A watchdog ends a wait that lasts too long.
 */
#include "capture/crawler.h"

#include "crawlharness.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "signalwait.h"

#include <QElapsedTimer>
#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// These addresses are passed to bare crawlers as plain strings and are not loaded.
const QString Start = QStringLiteral("http://site.test/");
const QString PageA = QStringLiteral("http://site.test/a");
const QString PageB = QStringLiteral("http://site.test/b");
// Must agree with the class attribute and the text that nextButton writes, or the presses in the
// harness tests would miss.
const QString ClassNames = QStringLiteral("pager next");
const QString NextText = QStringLiteral("Next");

// The clicker pause of the harness (the browser waits 3000 ms).
constexpr int SettleMs = 300;
// Room for a crawl of a few local pages.
constexpr int CrawlBoundMs = 60000;

QByteArray page(const QString &title, const QStringList &links, const QString &extra = {})
{
    QString body = QStringLiteral("<h1>%1</h1>").arg(title);
    for (const QString &link : links)
        body += QStringLiteral("<p><a href=\"%1\">%1</a></p>").arg(link);
    // The three values are filled in by a single arg call. Chained calls would also replace a
    // percent sign and digit that came in with the title or the links.
    return QStringLiteral("<!doctype html><html><head><title>%1</title></head><body>%2%3"
                          "</body></html>")
        .arg(title, body, extra)
        .toUtf8();
}

// Decoys around the button: the text without all the class names, and the
// class names with another text. Pressing either would load "/wrong".
QString decoys()
{
    return QStringLiteral(
        "<button class=\"pager\" onclick=\"location.href='/wrong'\">Next</button>"
        "<button class=\"next pager\" onclick=\"location.href='/wrong'\">Previous</button>");
}

QString nextButton(const QString &target)
{
    // The text has spaces around it, so the button matches NextText only once they are trimmed.
    // The decoys stand after the real button.
    return QStringLiteral("<button class=\"pager next\" onclick=\"location.href='%1'\">"
                          "  Next </button>")
               .arg(target)
        + decoys();
}

// A crawl in link mode on Start with these URLs queued before it.
void startLinkCrawl(Crawler &crawler, const QStringList &queued)
{
    // The queue is filled before crawl, which removes visited URLs and sets the total from what is
    // left: PageA and PageB queued give a total of 3, with the start page as number 1.
    crawler.addUrls(queued);
    crawler.addVisitedUrl(Start);
    crawler.crawl(Start);
}

// A clicker crawl on Start (collect mode when collect is set).
void startClickerCrawl(Crawler &crawler, bool collect)
{
    // Both flags are set before click, so the crawl starts in the intended mode. Without collect
    // the end of the pressing ends the crawl; with it the queued links follow.
    crawler.setIsClicker(true);
    crawler.setCollectUrls(collect);
    crawler.addVisitedUrl(Start);
    crawler.click(Start, ClassNames, NextText);
}

// Reduces the recorded signals to their first argument, in the order of emission. For onNext that
// is the list of URLs asked for.
QStringList firstArguments(const QSignalSpy &spy)
{
    QStringList values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.constFirst().toString());
    return values;
}

} // namespace

class TestCrawler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void addUrlsQueuesWithoutFragmentsOrRepeats_data();
    void addUrlsQueuesWithoutFragmentsOrRepeats();
    void crawlStartsOnTheShownPage_data();
    void crawlStartsOnTheShownPage();
    void clickStartsClickerMode();
    void linkModeHandsOutTheQueueThenEnds();
    void clickerNextPressesAgain();
    void cancelEndsAtTheNextPage_data();
    void cancelEndsAtTheNextPage();
    void finishClicker_data();
    void finishClicker();
    void clickerBackOnACapturedPageEndsThePhase_data();
    void clickerBackOnACapturedPageEndsThePhase();
    void settersSignalOnlyChanges_data();
    void settersSignalOnlyChanges();
    void stoppingTheCrawlEmptiesBothLists();
    void waitsAreLoggedAndCounted();
    void watchdogEndsOnlyTheWaitThatArmedIt();

    void linkCrawlVisitsEachSameSitePageOnce();
    void pageThatNeverArrivesEndsTheCrawl();
    void clickerCrawl_data();
    void clickerCrawl();

private:
    void serveSite();

    LocalHttpServer m_server;
    // A port that was found unused, for a link whose connection is refused, in contrast to
    // /silent, which accepts the request and does not answer. Zero means that none was found.
    quint16 m_refusingPort = 0;
};

void TestCrawler::initTestCase()
{
    QVERIFY(m_server.listen());
    m_refusingPort = LocalHttpServer::unusedPort();
    QVERIFY(m_refusingPort != 0);
    // Comes last because the pages contain full addresses with the server's port and the refusing
    // port.
    serveSite();
}

void TestCrawler::addUrlsQueuesWithoutFragmentsOrRepeats_data()
{
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QStringList>("data");
    QTest::addColumn<QStringList>("queue");

    // Three URLs go in and two come out: the first is stored as PageA without its fragment, which
    // makes the plain PageA a repeat, and PageB is appended.
    QTest::newRow("fragment, same URL, second URL")
        << QStringList() << QStringList{PageA + "#comments", PageA, PageB}
        << QStringList{PageA, PageB};
    QTest::newRow("first occurrence kept")
        << QStringList() << QStringList{PageB, PageA, PageB + "#top"}
        << QStringList{PageB, PageA};
    QTest::newRow("repeat of an earlier call")
        << QStringList{PageA} << QStringList{PageB, PageA + "#x"} << QStringList{PageA, PageB};
    QTest::newRow("empty fragment") << QStringList() << QStringList{PageA + "#"}
                                    << QStringList{PageA};
    // Scheme and host become lower case, %20 becomes a space and the fragment goes, so both
    // spellings make one entry. The query is kept.
    QTest::newRow("display form") << QStringList()
                                  << QStringList{"HTTP://Site.Test/a%20b?q=1#f",
                                                 "http://site.test/a b?q=1"}
                                  << QStringList{"http://site.test/a b?q=1"};
}

void TestCrawler::addUrlsQueuesWithoutFragmentsOrRepeats()
{
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, data);
    QFETCH(QStringList, queue);
    Crawler crawler;
    QSignalSpy next(&crawler, &Crawler::onNext);
    crawler.addUrls(earlier);
    crawler.addUrls(data);
    QCOMPARE(crawler.urlQueue(), queue);
    QVERIFY(next.isEmpty());
}

void TestCrawler::crawlStartsOnTheShownPage_data()
{
    QTest::addColumn<QStringList>("queued");
    QTest::addColumn<QStringList>("visited");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("queue");

    QTest::newRow("start page also linked") << QStringList{Start, PageA, PageB}
                                            << QStringList{Start} << Start
                                            << QStringList{PageA, PageB};
    // Queued URLs carry no fragment; visited ones are kept as reported.
    QTest::newRow("visited differs by its fragment")
        << QStringList{PageA} << QStringList{PageA + "#top"} << PageA + "#top"
        << QStringList{PageA};
    // PageB was visited before, so PageA alone stays queued and the total is 2.
    QTest::newRow("earlier visits") << QStringList{PageA, PageB} << QStringList{PageB, Start}
                                    << Start << QStringList{PageA};
    QTest::newRow("nothing queued") << QStringList() << QStringList{Start} << Start
                                    << QStringList();
}

void TestCrawler::crawlStartsOnTheShownPage()
{
    QFETCH(QStringList, queued);
    QFETCH(QStringList, visited);
    QFETCH(QString, url);
    QFETCH(QStringList, queue);
    Crawler crawler;
    // Stands for a cancel left over from an earlier crawl. If crawl did not clear it, the first
    // next() would end the new crawl.
    crawler.setIsCanceled(true);
    QSignalSpy next(&crawler, &Crawler::onNext);
    crawler.addUrls(queued);
    for (const QString &visit : visited)
        crawler.addVisitedUrl(visit);
    crawler.crawl(url);
    QCOMPARE(crawler.urlQueue(), queue);
    // The start page is counted on top of the queue. In the fragment row PageA stays queued,
    // because the visited entry is PageA#top and the two are not equal, so the total is 2.
    QCOMPARE(crawler.total(), queue.size() + 1);
    QCOMPARE(crawler.current(), 1);
    QCOMPARE(crawler.currentUrl(), url);
    QVERIFY(crawler.isCrawling());
    QVERIFY(!crawler.isCanceled());
    QVERIFY(!crawler.isWaiting());
    // The caller captures the start page itself.
    QVERIFY(next.isEmpty());
}

void TestCrawler::clickStartsClickerMode()
{
    Crawler crawler;
    crawler.setIsCanceled(true);
    crawler.addUrls({PageA, PageB});
    QSignalSpy click(&crawler, &Crawler::onClick);
    crawler.click(Start, ClassNames, NextText);
    QVERIFY(crawler.isCrawling());
    QVERIFY(!crawler.isCanceled());
    QCOMPARE(crawler.currentUrl(), Start);
    // Clicker mode does not count the queue: two URLs are waiting, yet the total is 1.
    QCOMPARE(crawler.total(), 1);
    QCOMPARE(crawler.current(), 1);
    QCOMPARE(crawler.clickClassName(), ClassNames);
    QCOMPARE(crawler.clickText(), NextText);
    QVERIFY(click.isEmpty());
}

void TestCrawler::linkModeHandsOutTheQueueThenEnds()
{
    LogCapture log;
    Crawler crawler;
    QSignalSpy next(&crawler, &Crawler::onNext);
    QSignalSpy crawling(&crawler, &Crawler::isCrawlingChanged);
    startLinkCrawl(crawler, {PageA, PageB});
    QList<int> currents{crawler.current()};
    QStringList currentUrls;
    // The first call hands out PageA and current becomes 2, the second hands out PageB and current
    // becomes 3. The third finds the queue empty and ends the crawl, leaving current at 3 and
    // currentUrl at PageB.
    for (int call = 0; call < 3; ++call) {
        crawler.next();
        currents.append(crawler.current());
        currentUrls.append(crawler.currentUrl());
        if (call < 2) {
            QVERIFY(crawler.isWaiting());
            crawler.setIsWaiting(false); // the page arrived
        }
    }
    QCOMPARE(currents, (QList<int>{1, 2, 3, 3}));
    QCOMPARE(firstArguments(next), (QStringList{PageA, PageB}));
    QCOMPARE(currentUrls, (QStringList{PageA, PageB, PageB}));
    QVERIFY(!crawler.isCrawling());
    QVERIFY(crawler.urlQueue().isEmpty());
    QVERIFY(crawler.visitedUrls().isEmpty());
    // Whole messages are compared, letter for letter, so these strings must keep exactly the
    // spelling that the crawler logs.
    QCOMPARE(log.messages().count(QStringLiteral("crawelr waitin")), 2);
    QCOMPARE(log.messages().count(QStringLiteral("Crawler::next() ending")), 1);
    QCOMPARE(log.messages().count(QStringLiteral("setIsCrawling FAKLAE")), 1);

    // With no crawl running it only logs.
    crawler.next();
    // One change when the crawl started and one when it ended; the extra next() adds none.
    QCOMPARE(crawling.count(), 2);
    QCOMPARE(next.count(), 2);
    QCOMPARE(log.messages().count(QStringLiteral("Crawler::next() ending")), 2);
    QCOMPARE(log.messages().count(QStringLiteral("setIsCrawling FAKLAE")), 1);
}

void TestCrawler::clickerNextPressesAgain()
{
    Crawler crawler;
    startClickerCrawl(crawler, false);
    // Queued to show that pressing leaves the links alone: next() emits onClick and neither takes
    // a URL nor advances current.
    crawler.addUrls({PageA, PageB});
    QSignalSpy next(&crawler, &Crawler::onNext);
    QSignalSpy click(&crawler, &Crawler::onClick);
    crawler.next();
    crawler.next();
    QCOMPARE(click.count(), 2);
    QCOMPARE(click.constFirst(), (QList<QVariant>{ClassNames, NextText}));
    QVERIFY(next.isEmpty());
    QCOMPARE(crawler.urlQueue(), (QStringList{PageA, PageB}));
    QCOMPARE(crawler.current(), 1);
    QVERIFY(crawler.isCrawling());
}

void TestCrawler::cancelEndsAtTheNextPage_data()
{
    QTest::addColumn<bool>("clicker");
    QTest::addColumn<bool>("collect");
    QTest::newRow("links") << false << false;
    QTest::newRow("multipage") << true << false;
    QTest::newRow("products") << true << true;
}

void TestCrawler::cancelEndsAtTheNextPage()
{
    QFETCH(bool, clicker);
    QFETCH(bool, collect);
    Crawler crawler;
    if (clicker)
        startClickerCrawl(crawler, collect);
    else
        startLinkCrawl(crawler, {});
    // Queued after the start in all three modes, so that each one has something to empty when it
    // ends.
    crawler.addUrls({PageA, PageB});
    QSignalSpy next(&crawler, &Crawler::onNext);
    QSignalSpy click(&crawler, &Crawler::onClick);
    crawler.setIsCanceled(true);
    // Cancelling stops nothing at once: the page being captured finishes.
    QVERIFY(crawler.isCrawling());
    // This is where the cancel takes effect: next() ends the crawl before it asks for a page or a
    // press.
    crawler.next();
    QVERIFY(!crawler.isCrawling());
    QVERIFY(next.isEmpty());
    QVERIFY(click.isEmpty());
    QVERIFY(crawler.urlQueue().isEmpty());
    QVERIFY(crawler.visitedUrls().isEmpty());
    // In the products row a cancel ends the whole crawl, not just the pressing: there is no switch
    // to the links, so isClicker keeps its value.
    QCOMPARE(crawler.isClicker(), clicker);
}

void TestCrawler::finishClicker_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("collect");
    QTest::addColumn<bool>("crawling");
    QTest::addColumn<QStringList>("requested");
    QTest::addColumn<QString>("logLine");

    QTest::newRow("multipage ends") << true << false << false << QStringList()
                                    << "Crawler::finishclikcke() ending";
    // The pressing ends but the crawl does not. Start is dropped from the queue as visited and
    // PageA is asked for at once, which leaves PageB queued.
    QTest::newRow("products go on with the links")
        << true << true << true << QStringList{PageA} << "crawelr waitin";
    QTest::newRow("no crawl running") << false << false << false << QStringList()
                                      << "Crawler::finishclikcke() ending";
}

void TestCrawler::finishClicker()
{
    QFETCH(bool, running);
    QFETCH(bool, collect);
    QFETCH(bool, crawling);
    QFETCH(QStringList, requested);
    QFETCH(QString, logLine);
    LogCapture log;
    Crawler crawler;
    if (running)
        startClickerCrawl(crawler, collect);
    crawler.addUrls({Start, PageA, PageB});
    QSignalSpy next(&crawler, &Crawler::onNext);
    QSignalSpy crawlingChanged(&crawler, &Crawler::isCrawlingChanged);
    crawler.finishClicker();
    QCOMPARE(crawler.isCrawling(), crawling);
    // A change is signalled when a running crawl ends. With no crawl running, finishClicker writes
    // its log line but signals nothing.
    QCOMPARE(crawlingChanged.count(), running && !crawling ? 1 : 0);
    QCOMPARE(firstArguments(next), requested);
    QCOMPARE(log.messages().count(logLine), 1);
    if (!collect)
        return;
    // The visited start page left the queue; it counts as page 1.
    QVERIFY(!crawler.isClicker());
    QCOMPARE(crawler.total(), 3);
    QCOMPARE(crawler.current(), 2);
    QCOMPARE(crawler.urlQueue(), QStringList{PageB});
}

void TestCrawler::clickerBackOnACapturedPageEndsThePhase_data()
{
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<bool>("collect");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<QStringList>("requested");

    const QString p2 = Start + "p2";
    const QString p3 = Start + "p3";
    QTest::newRow("new page") << QStringList{Start, p2} << false << true << QStringList();
    QTest::newRow("chain back to the first page")
        << QStringList{Start, p2, p3, Start} << false << false << QStringList();
    // Here the repeat is the page just captured, not an earlier one: p2 is reported twice in a
    // row.
    QTest::newRow("page reloaded by its button")
        << QStringList{Start, p2, p2} << false << false << QStringList();
    QTest::newRow("products go on with the links")
        << QStringList{Start, p2, Start} << true << false << QStringList{PageA};
}

// A next-page chain that comes back to a page already captured would be
// pressed for ever.
void TestCrawler::clickerBackOnACapturedPageEndsThePhase()
{
    QFETCH(QStringList, pages);
    QFETCH(bool, collect);
    QFETCH(bool, pressed);
    QFETCH(QStringList, requested);
    Crawler crawler;
    startClickerCrawl(crawler, collect);
    // The second page is queued as well, to show that the switch to the links leaves out pages
    // visited by pressing: in the products row p2 is dropped and just PageA is asked for.
    crawler.addUrls({PageA, pages.value(1)});
    // Begins with the second page, because startClickerCrawl has already recorded Start as
    // visited.
    for (const QString &url : pages.mid(1)) {
        crawler.addVisitedUrl(url);
        crawler.setCurrentUrl(url);
    }
    QSignalSpy next(&crawler, &Crawler::onNext);
    QSignalSpy click(&crawler, &Crawler::onClick);
    crawler.next();
    QCOMPARE(click.count(), pressed ? 1 : 0);
    QCOMPARE(firstArguments(next), requested);
    // The crawl goes on after a new page, and after a repeat when links were collected. A repeat
    // without collected links ends it, and isClicker then stays set.
    QCOMPARE(crawler.isCrawling(), pressed || collect);
    QCOMPARE(crawler.isClicker(), pressed || !collect);
}

void TestCrawler::settersSignalOnlyChanges_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("value");
    // Each value in these rows must differ from what a new Crawler holds, or the first write would
    // change nothing and the expected single signal would not come.
    QTest::newRow("collectUrls") << QByteArray("collectUrls") << QVariant(true);
    QTest::newRow("isClicker") << QByteArray("isClicker") << QVariant(true);
    QTest::newRow("isCrawling") << QByteArray("isCrawling") << QVariant(true);
    QTest::newRow("isCanceled") << QByteArray("isCanceled") << QVariant(true);
    QTest::newRow("isWaiting") << QByteArray("isWaiting") << QVariant(true);
    QTest::newRow("total") << QByteArray("total") << QVariant(7);
    QTest::newRow("current") << QByteArray("current") << QVariant(3);
    QTest::newRow("currentUrl") << QByteArray("currentUrl") << QVariant(PageA);
}

// As QML sees them: each property writable, its change signal a real change.
void TestCrawler::settersSignalOnlyChanges()
{
    QFETCH(QByteArray, name);
    QFETCH(QVariant, value);
    Crawler crawler;
    const QMetaObject *meta = crawler.metaObject();
    // An unknown name gives index -1 and with it an invalid property, so a renamed property fails
    // at the next check.
    const QMetaProperty property = meta->property(meta->indexOfProperty(name));
    QVERIFY(property.isValid());
    QVERIFY(property.isWritable());
    QCOMPARE(property.notifySignal().name(), name + "Changed");
    QSignalSpy changed(&crawler, property.notifySignal());
    QVERIFY(property.write(&crawler, value));
    QCOMPARE(property.read(&crawler), value);
    // Writes the same value again, which must succeed without a second signal.
    QVERIFY(property.write(&crawler, value));
    QCOMPARE(changed.count(), 1);
}

// The controller's error path: cancel, stop waiting, stop crawling.
void TestCrawler::stoppingTheCrawlEmptiesBothLists()
{
    LogCapture log;
    Crawler crawler;
    startLinkCrawl(crawler, {PageA, PageB});
    // Takes PageA off the queue and starts a wait. PageB is still queued and Start is on the
    // visited list, so both lists have something to lose when the crawl stops.
    crawler.next();
    // Attached after the first next(), so the request for PageA is not counted.
    QSignalSpy next(&crawler, &Crawler::onNext);
    crawler.setIsCanceled(true);
    crawler.setIsWaiting(false);
    crawler.setIsCrawling(false);
    QVERIFY(crawler.urlQueue().isEmpty());
    QVERIFY(crawler.visitedUrls().isEmpty());
    QCOMPARE(log.messages().count(QStringLiteral("setIsCrawling FAKLAE")), 1);
    crawler.next();
    QVERIFY(next.isEmpty());
}

void TestCrawler::waitsAreLoggedAndCounted()
{
    LogCapture log;
    Crawler crawler;
    QSignalSpy changed(&crawler, &Crawler::isWaitingChanged);
    crawler.setIsWaiting(true);
    crawler.setIsWaiting(true);
    // The generation goes up with each real change in either direction: the first true makes it 1,
    // the repeat leaves it there, and the first false makes it 2. A later wait therefore never has
    // the number of an earlier one here.
    QCOMPARE(crawler.waitGeneration(), 1);
    crawler.setIsWaiting(false);
    crawler.setIsWaiting(false);
    QCOMPARE(crawler.waitGeneration(), 2);
    QCOMPARE(changed.count(), 2);
    // Logged even when nothing changes.
    QCOMPARE(log.messages().count(QStringLiteral(" Crawler::setIsWaiting true")), 2);
    QCOMPARE(log.messages().count(QStringLiteral(" Crawler::setIsWaiting false")), 2);
}

// All on the real 10000 ms timer at once, so the test waits for it only once.
void TestCrawler::watchdogEndsOnlyTheWaitThatArmedIt()
{
    // Collects the messages of all the crawlers below, so the counts at the end are sums over the
    // cases.
    LogCapture log;
    QElapsedTimer clock;
    clock.start();

    // Link mode: the page asked for never arrives.
    Crawler link;
    QSignalSpy linkNext(&link, &Crawler::onNext);
    startLinkCrawl(link, {PageA, PageB});
    // Read just before next() arms the watchdog, so the measured time cannot come out shorter than
    // the real wait.
    const qint64 linkArmed = clock.elapsed();
    link.next();
    qint64 linkExpired = -1;
    connect(&link, &Crawler::isCrawlingChanged, &link, [&] { linkExpired = clock.elapsed(); });

    // Armed twice: one watchdog.
    Crawler twice;
    startLinkCrawl(twice, {});
    QSignalSpy twiceWaiting(&twice, &Crawler::isWaitingChanged);
    twice.setIsWaiting(true);
    twice.setIsWaiting(true);

    // The page arrived: nothing to end.
    Crawler arrived;
    startLinkCrawl(arrived, {PageA, PageB});
    arrived.next();
    arrived.setIsWaiting(false);

    // Multipage: the press led nowhere.
    Crawler multipage;
    startClickerCrawl(multipage, false);
    multipage.next();
    // Set by the test, which stands in for the page load that the press should have started.
    multipage.setIsWaiting(true);

    // Products: five links collected, one of them the visited start page.
    Crawler products;
    startClickerCrawl(products, true);
    // Start is dropped as visited, which leaves four links and a total of 5 with the start page.
    // When the watchdog ends the pressing, x1 is asked for and current becomes 2.
    const QStringList links{Start + "x1", Start, Start + "x2", Start + "x3", Start + "x4"};
    products.addUrls(links);
    products.setIsWaiting(true);
    QSignalSpy productsNext(&products, &Crawler::onNext);

    // Gone before its watchdog: the timer must not reach it.
    auto *gone = new Crawler;
    gone->setIsWaiting(true);
    delete gone;

    // Re-armed 2000 ms later: only the second watchdog may act.
    Crawler rearmed;
    startLinkCrawl(rearmed, {});
    rearmed.setIsWaiting(true);
    qint64 rearmedArmed = -1;
    qint64 rearmedExpired = -1;
    // The wait is ended and begun again at about 2000 ms. The first watchdog, due at 10000 ms,
    // finds a crawler that is waiting again and must still leave it alone; the second is due at
    // about 12000 ms.
    QTimer::singleShot(2000, &rearmed, [&] {
        rearmed.setIsWaiting(false);
        rearmed.setIsWaiting(true);
        rearmedArmed = clock.elapsed();
    });
    connect(&rearmed, &Crawler::isCrawlingChanged, &rearmed,
            [&] { rearmedExpired = clock.elapsed(); });

    // An upper limit of 30000 ms, so that an expiry that never comes fails the test and does not
    // hang it.
    const int bound = 3 * Crawler::WatchdogMs;
    // This case expires last, as the other watchdogs under test were armed about 2000 ms earlier.
    // Once it is done, the others can be checked without waiting again.
    QVERIFY(SignalWait::until(&rearmed, &Crawler::isCrawlingChanged,
                              [&] { return rearmedExpired >= 0; }, bound));
    QVERIFY(SignalWait::until(&link, &Crawler::isCrawlingChanged,
                              [&] { return !link.isCrawling(); }, bound));

    // A millisecond of rounding at most; the first of two watchdogs would act 2000 ms early.
    const int atLeast = Crawler::WatchdogMs - 100;
    QVERIFY(linkExpired - linkArmed >= atLeast);
    QVERIFY(!link.isWaiting());
    QCOMPARE(firstArguments(linkNext), QStringList{PageA});
    QVERIFY(link.urlQueue().isEmpty());
    QVERIFY(link.visitedUrls().isEmpty());

    // One change to true and one back to false on expiry; the repeated true adds none.
    QCOMPARE(twiceWaiting.count(), 2);
    QVERIFY(!twice.isCrawling());

    // Its wait ended before the watchdog was due, so the crawl is still running and PageB is still
    // queued.
    QVERIFY(arrived.isCrawling());
    QCOMPARE(arrived.urlQueue(), QStringList{PageB});

    QVERIFY(!multipage.isCrawling());

    QVERIFY(!products.isClicker());
    QCOMPARE(products.total(), 5);
    QCOMPARE(firstArguments(productsNext), QStringList{Start + "x1"});
    QCOMPARE(products.current(), 2);
    // The request for x1 began a new wait at about 10000 ms. Its own watchdog is not due until
    // about 20000 ms, well after the waiting above has ended.
    QVERIFY(products.isWaiting());

    QVERIFY(rearmedExpired - rearmedArmed >= atLeast);
    QVERIFY(!rearmed.isWaiting());

    const QStringList messages = log.messages();
    // The three are link, twice and rearmed; the two clicker endings are multipage and products.
    // Whole messages are compared, so the longer text does not count towards the shorter one. The
    // arrived and deleted crawlers add nothing.
    QCOMPARE(messages.count(QStringLiteral("waiting expired) ending")), 3);
    QCOMPARE(messages.count(QStringLiteral("waiting expired) ending clickedr")), 2);
}

void TestCrawler::serveSite()
{
    // The same server under another host name: the link would load if it were followed, so its
    // absence from the requests shows that the crawler keeps to one host.
    const QString other = m_server.url(QStringLiteral("/c"), QStringLiteral("localhost"));
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(m_refusingPort);
    const QList<QPair<QByteArray, QByteArray>> pages{
        // Link mode: repeats, loops back, another host, pages that error.
        {"/start", page("start", {"/a", "/b", "/a#part", "/start", "#top", "/b?page=2", other,
                                  "/missing", "/broken", "mailto:someone@site.test"})},
        {"/a", page("a", {"/start", "/b", "/deeper"})},
        {"/b", page("b", {"/a", "/start"})},
        {"/b?page=2", page("b2", {"/b"})},
        {"/deeper", page("deeper", {})},
        {"/c", page("c", {})},
        // Pages that never arrive, then one that would.
        {"/silent-start", page("silent", {"/first", "/silent", "/after"})},
        {"/refused-start", page("refused", {"/first", refused, "/after"})},
        {"/first", page("first", {"/silent-start"})},
        {"/after", page("after", {})},
        {"/s1", page("s1", {}, nextButton("/silent"))},
        {"/t1", page("t1", {"/x"}, nextButton("/silent"))},
        // Next-page chains.
        {"/p1", page("p1", {}, nextButton("/p2"))},
        {"/p2", page("p2", {}, nextButton("/p3"))},
        {"/p3", page("p3", {}, decoys())},
        {"/l1", page("l1", {}, nextButton("/l2"))},
        {"/l2", page("l2", {}, nextButton("/l3"))},
        {"/l3", page("l3", {}, nextButton("/l1"))},
        {"/m1", page("m1", {"/x", "/y", "/m2"}, nextButton("/m2"))},
        {"/m2", page("m2", {"/y", "/z", "/m1"}, nextButton("/m3"))},
        {"/m3", page("m3", {"/w"}, decoys())},
        {"/k1", page("k1", {"/x"}, nextButton("/k2"))},
        {"/k2", page("k2", {"/y"}, nextButton("/k1"))},
        {"/x", page("x", {"/m1"})},
        {"/y", page("y", {})},
        {"/z", page("z", {})},
        {"/w", page("w", {})},
        {"/wrong", page("wrong", {})},
    };
    for (const auto &[target, body] : pages)
        m_server.setResponse(target, 200, body, {{"Content-Type", "text/html"}});
    // An error status with a body still counts as a page that arrived: the link crawl expects
    // /broken among its captures.
    m_server.setResponse("/broken", 500, page("broken", {}), {{"Content-Type", "text/html"}});
    LocalHttpServer::Response silent;
    // The negative delay stands for no answer at all, so the request stays open until the crawler
    // gives up on it.
    silent.delayMs = -1;
    m_server.setResponse("/silent", silent);
}

void TestCrawler::linkCrawlVisitsEachSameSitePageOnce()
{
    CrawlHarness harness(SettleMs);
    QVERIFY(harness.open(QUrl(m_server.url(QStringLiteral("/start")))));
    // Clears the load made by open, so /start is captured below but missing from the requests. A
    // second load of it during the crawl would show.
    m_server.clearRequests();
    harness.startLinkCrawl();
    QVERIFY(harness.waitForEnd(CrawlBoundMs));
    QStringList expected;
    // What remains of the start page's links after dropping the repeat /a#part, the page itself,
    // the other host and the mail address. /deeper is linked from /a alone and is not expected:
    // links are taken from the start page, not from the pages crawled after it.
    for (const char *path : {"/start", "/a", "/b", "/b?page=2", "/missing", "/broken"})
        expected.append(m_server.url(QString::fromLatin1(path)));
    QCOMPARE(harness.captured, expected);
    QStringList targets;
    for (const LocalHttpServer::Request &request : m_server.requests())
        targets.append(QString::fromLatin1(request.target));
    // The browser may ask for this icon by itself, so it says nothing about the crawl.
    targets.removeAll(QStringLiteral("/favicon.ico"));
    QCOMPARE(targets, (QStringList{"/a", "/b", "/b?page=2", "/missing", "/broken"}));
}

// The watchdog ends the crawl, or the clicker phase; the page after the lost
// one is never asked for. The cases run at once, to wait out the watchdog once.
void TestCrawler::pageThatNeverArrivesEndsTheCrawl()
{
    struct Case
    {
        QString start;
        bool clicker;
        bool collect;
        QStringList captured;
        std::unique_ptr<CrawlHarness> harness;
    };
    // In the first two cases /first is captured and the next link is lost, which ends the crawl.
    // In /s1 the press leads nowhere and nothing follows. In /t1 the same loss ends just the
    // pressing, and the collected link /x is still crawled.
    Case cases[] = {
        {"/silent-start", false, false, {"/silent-start", "/first"}, nullptr},
        {"/refused-start", false, false, {"/refused-start", "/first"}, nullptr},
        {"/s1", true, false, {"/s1"}, nullptr},
        {"/t1", true, true, {"/t1", "/x"}, nullptr},
    };
    for (Case &crawl : cases) {
        crawl.harness = std::make_unique<CrawlHarness>(SettleMs);
        QVERIFY(crawl.harness->open(QUrl(m_server.url(crawl.start))));
    }
    // Done after all four start pages are open, so that the requests checked at the end come from
    // the crawls.
    m_server.clearRequests();
    QElapsedTimer clock;
    clock.start();
    for (Case &crawl : cases) {
        Crawler *crawler = crawl.harness->crawler();
        crawler->setIsClicker(crawl.clicker);
        crawler->setCollectUrls(crawl.collect);
        if (crawl.clicker)
            crawl.harness->startClickerCrawl(ClassNames, NextText);
        else
            crawl.harness->startLinkCrawl();
    }
    // A separate loop, entered once all four crawls are running, so that their watchdog times
    // overlap.
    for (const Case &crawl : cases) {
        QVERIFY2(crawl.harness->waitForEnd(CrawlBoundMs), qPrintable(crawl.start));
        QStringList expected;
        for (const QString &path : crawl.captured)
            expected.append(m_server.url(path));
        QCOMPARE(crawl.harness->captured, expected);
        // The button was found in the clicker cases, so the pressing ended because the page was
        // lost and not for want of a button.
        QCOMPARE(crawl.harness->pressesMissed, 0);
    }
    QVERIFY(clock.elapsed() >= Crawler::WatchdogMs);
    for (const LocalHttpServer::Request &request : m_server.requests())
        QVERIFY(request.target != "/after");
}

void TestCrawler::clickerCrawl_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("collect");
    QTest::addColumn<QStringList>("captured");
    QTest::addColumn<int>("missed");
    QTest::addColumn<int>("total");

    // /p3 has decoys but no real button, so the third press misses and ends the crawl. The total
    // stays 1, as the pressed pages are not counted.
    QTest::newRow("multipage chain ends")
        << "/p1" << false << QStringList{"/p1", "/p2", "/p3"} << 1 << 1;
    // /l1 appears twice because it is loaded and captured again before next() notices the repeat.
    // No press misses, since each page has its button.
    QTest::newRow("multipage chain loops back")
        << "/l1" << false << QStringList{"/l1", "/l2", "/l3", "/l1"} << 0 << 1;
    // The pages yield /x, /y, /m2, then /z and /m1, then /w. The visited /m1 and /m2 are dropped,
    // which leaves four links, and the pressed pages together count as one: a total of 5.
    QTest::newRow("products collect, then crawl the links")
        << "/m1" << true << QStringList{"/m1", "/m2", "/m3", "/x", "/y", "/z", "/w"} << 1 << 5;
    // The loop ends the pressing with no miss, then /x and /y follow: two links plus one make 3.
    QTest::newRow("products loop back, then crawl the links")
        << "/k1" << true << QStringList{"/k1", "/k2", "/k1", "/x", "/y"} << 0 << 3;
}

void TestCrawler::clickerCrawl()
{
    QFETCH(QString, start);
    QFETCH(bool, collect);
    QFETCH(QStringList, captured);
    QFETCH(int, missed);
    QFETCH(int, total);
    CrawlHarness harness(SettleMs);
    QVERIFY(harness.open(QUrl(m_server.url(start))));
    m_server.clearRequests();
    Crawler *crawler = harness.crawler();
    // Set before the harness starts, so that links are collected from the first page on.
    crawler->setIsClicker(true);
    crawler->setCollectUrls(collect);
    harness.startClickerCrawl(ClassNames, NextText);
    QVERIFY(harness.waitForEnd(CrawlBoundMs));
    QStringList expected;
    for (const QString &path : std::as_const(captured))
        expected.append(m_server.url(path));
    QCOMPARE(harness.captured, expected);
    QCOMPARE(harness.pressesMissed, missed);
    QCOMPARE(crawler->total(), total);
    // Each decoy leads to /wrong, so a single request for it would mean that a button was matched
    // by its text or its class names alone.
    for (const LocalHttpServer::Request &request : m_server.requests())
        QVERIFY(request.target != "/wrong");
}

ENGINE_TEST_MAIN(TestCrawler)
#include "tst_crawler.moc"
