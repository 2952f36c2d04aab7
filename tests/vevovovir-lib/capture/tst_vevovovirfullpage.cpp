#include "barspage.h"
#include "captureharness.h"

#include "enginetestsupport.h"
#include "fullpagecapture.h"
#include "localhttpserver.h"
#include "rowpage.h"

#include <QElapsedTimer>
#include <QQuickWindow>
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
    void barsTallerThanTheMarginHideNoRow_data();
    void barsTallerThanTheMarginHideNoRow();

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

void TestVevovovirFullPage::barsTallerThanTheMarginHideNoRow_data()
{
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("stickyTop");
    QTest::addColumn<int>("footer");
    QTest::addColumn<int>("stickyBottom");
    QTest::newRow("fixed header") << 250 << 0 << 0 << 0;
    QTest::newRow("bars at the top and the bottom") << 80 << 40 << 120 << 40;
}

// An image's view is taller than the step by a margin; bars covering more than
// that of it would hide rows at every seam, and the last rows below the header
// of a short last image: the step leaves what they cover and a margin in the
// overlap, so every row is in an image.
void TestVevovovirFullPage::barsTallerThanTheMarginHideNoRow()
{
    QFETCH(int, header);
    QFETCH(int, stickyTop);
    QFETCH(int, footer);
    QFETCH(int, stickyBottom);
    const BarsPage::Bars bars{header, stickyTop, footer, stickyBottom};
    // Three images: two seams and a short last image.
    constexpr int Rows = 6200;
    constexpr int Overlap = 50;
    m_server.setResponse("/bars", 200, BarsPage::html(Rows, bars),
                         {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QVERIFY(FullPageCapture::run(harness, QUrl(m_server.url(QStringLiteral("/bars"))), 600000));
    FullPageCapture::keepImages(harness, QStringLiteral("bars"));

    const QList<QImage> images = FullPageCapture::imagesOf(harness);
    QVERIFY(images.size() >= 3);
    int next = 0; // the first row no image has shown yet
    for (int n = 0; n < images.size(); ++n) {
        const QImage &image = images.at(n);
        const QString name = QString::number(n);
        if (n > 0)
            QVERIFY2(BarsPage::barsOnTop(image, FullPageCapture::Header, bars), qPrintable(name));
        QVERIFY2(BarsPage::barsAtBottom(image, bars), qPrintable(name));
        const QList<int> rows = BarsPage::rowsShown(image, FullPageCapture::Header);
        const QString fault = BarsPage::seamFault(rows, n, next);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (n > 0)
            QVERIFY2(next - rows.first() >= Overlap, qPrintable(name));
        next = rows.last() + 1;
    }
    QCOMPARE(next, Rows);
    QCOMPARE(harness.finishes.size(), 1);
    QCOMPARE(harness.engine()->endStatus(), Vevovovir::CompletedScroll);
    QCOMPARE(harness.left()->height(), double(harness.window()->height()));
}

ENGINE_TEST_MAIN(TestVevovovirFullPage)
#include "tst_vevovovirfullpage.moc"
