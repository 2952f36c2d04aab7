#include "captureharness.h"

#include "enginetestsupport.h"
#include "fullpagecapture.h"
#include "localhttpserver.h"
#include "rowpage.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// A page that animates every scroll it did not make itself over 4.5 s, as
// smooth-scrolling page libraries do: longer than the loop's 3 s wait after a
// shot's scroll, whatever the distance.
const char SmoothScroller[] = R"JS(
(function () {
    var shown = 0, from = 0, target = 0, start = 0, running = false;
    function step() {
        var duration = 4500;
        var elapsed = Math.max(0, performance.now() - start);
        var t = Math.min(1, elapsed / duration);
        window.scrollTo(0, Math.round(from + (target - from) * t));
        shown = window.scrollY;
        if (t < 1) requestAnimationFrame(step); else running = false;
    }
    window.addEventListener('scroll', function () {
        var y = window.scrollY;
        if (y === shown) return;
        from = shown; target = y; start = performance.now();
        window.scrollTo(0, from);
        if (!running) { running = true; requestAnimationFrame(step); }
    });
})();
)JS";

} // namespace

class TestVevovovirFullPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tallPageIsCapturedWhole();
    void shortPageGivesOneImageOfItsHeight();
    void pageScrollingSmoothlyIsShotWhereItComesToRest();

private:
    LocalHttpServer m_server;
};

void TestVevovovirFullPage::initTestCase()
{
    QVERIFY(m_server.listen());
}

void TestVevovovirFullPage::tallPageIsCapturedWhole()
{
    // Taller than the 16,384-row texture limit that caps other full-page shots,
    // with a short last step.
    RowPage::Options options;
    options.height = 17000;
    m_server.setResponse("/tall", 200, RowPage::html(options), {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(FullPageCapture::run(harness, QUrl(m_server.url(QStringLiteral("/tall"))), 600000));
    qInfo() << options.height << "rows captured in" << timer.elapsed() << "ms,"
            << harness.images.size() << "images";
    FullPageCapture::keepImages(harness, QStringLiteral("tall"));
    FullPageCapture::verifyImages(harness, options.height);
    // One image per step: no band taken twice.
    QCOMPARE(harness.images.size(),
             (options.height + FullPageCapture::Step - 1) / FullPageCapture::Step);
}

void TestVevovovirFullPage::shortPageGivesOneImageOfItsHeight()
{
    RowPage::Options options;
    options.height = 2500;
    m_server.setResponse("/short", 200, RowPage::html(options), {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QVERIFY(FullPageCapture::run(harness, QUrl(m_server.url(QStringLiteral("/short"))), 120000));
    FullPageCapture::keepImages(harness, QStringLiteral("short"));
    FullPageCapture::verifyImages(harness, options.height);
    QCOMPARE(harness.images.size(), 1);
    QCOMPARE(harness.images.first().image.height(), options.height + FullPageCapture::Header);
}

void TestVevovovirFullPage::pageScrollingSmoothlyIsShotWhereItComesToRest()
{
    RowPage::Options options;
    options.height = 17000;
    options.smoothScrolling = true;
    options.pageScript = SmoothScroller;
    m_server.setResponse("/smooth", 200, RowPage::html(options),
                         {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QVERIFY(FullPageCapture::run(harness, QUrl(m_server.url(QStringLiteral("/smooth"))), 600000));
    FullPageCapture::keepImages(harness, QStringLiteral("smooth"));
    FullPageCapture::verifyImages(harness, options.height);
}

ENGINE_TEST_MAIN(TestVevovovirFullPage)
#include "tst_vevovovirfullpage.moc"
