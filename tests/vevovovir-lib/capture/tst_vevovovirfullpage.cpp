#include "captureharness.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "rowpage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

constexpr int Step = 3000;   // document rows between the tops of two images
constexpr int Header = 30;   // rows of the stamp above each image
constexpr int ShotHeight = 3200;

// The domain's loading probe: images in the viewport not yet shown.
const char LoadingProbe[] =
    "function isLoading() { var n = 0; var images = document.images;"
    " for (var i = 0; i < images.length; ++i) { var r = images[i].getBoundingClientRect();"
    " var shown = images[i].complete && images[i].naturalWidth > 0;"
    " if (!shown && r.bottom > 0 && r.top < window.innerHeight) ++n; }"
    " return n; }";

// A page that animates every scroll it did not make itself, at 8 rows a
// millisecond (4.5 s from the bottom of a 40,000-row page to its top), as
// smooth-scrolling page libraries do.
const char SmoothScroller[] = R"JS(
(function () {
    var shown = 0, from = 0, target = 0, start = 0, running = false;
    function step() {
        var duration = Math.abs(target - from) / 8;
        var elapsed = Math.max(0, performance.now() - start);
        var t = duration > 0 ? Math.min(1, elapsed / duration) : 1;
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

QList<QImage> imagesOf(const CaptureHarness &harness)
{
    QList<QImage> images;
    for (const CaptureHarness::Image &image : harness.images)
        images.append(image.image);
    return images;
}

// CAPTURE_KEEP_OUTPUT=folder keeps the images to look at.
void keepImages(const CaptureHarness &harness, const QString &name)
{
    const QString folder = qEnvironmentVariable("CAPTURE_KEEP_OUTPUT");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    for (const CaptureHarness::Image &image : harness.images)
        image.image.save(QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(image.index));
}

} // namespace

class TestVevovovirFullPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tallPageIsCapturedWhole();
    void shortPageGivesOneImageOfItsHeight();
    void lazyImagesLoadBeforeTheirBandIsGrabbed();
    void pageScrollingSmoothlyIsShotWhereItComesToRest();

private:
    // Runs a page shot of the URL as the browser's QML starts one; true when
    // the finishing callback came.
    bool capture(CaptureHarness &harness, const QUrl &url, int timeoutMs);
    void verifyImages(const CaptureHarness &harness, int pageHeight);

    LocalHttpServer m_server;
};

void TestVevovovirFullPage::initTestCase()
{
    QVERIFY(m_server.listen());
}

bool TestVevovovirFullPage::capture(CaptureHarness &harness, const QUrl &url, int timeoutMs)
{
    if (!harness.load(harness.left(), url))
        return false;
    harness.setGate(true);
    Vevovovir *engine = harness.engine();
    engine->setAutoScrollParameters(true, false, false, false, false, 0);
    engine->fullPageshot(QVariant::fromValue<QObject *>(harness.left()), QVariant(),
                         QVariant::fromValue<QObject *>(harness.grid()));
    return harness.waitForFinishes(1, timeoutMs);
}

void TestVevovovirFullPage::verifyImages(const CaptureHarness &harness, int pageHeight)
{
    QVERIFY(!harness.images.isEmpty());
    for (int n = 0; n < harness.images.size(); ++n) {
        const CaptureHarness::Image &image = harness.images.at(n);
        QCOMPARE(image.type, Enums::EvidenceType::Pageshot);
        QCOMPARE(image.index, n);
        QVERIFY(!image.last);
        QCOMPARE(image.image.width(), int(harness.left()->width()));
        QVERIFY(image.image.height() <= ShotHeight + Header);
        // The stamp: white with text, no page row in it.
        QCOMPARE(image.image.pixel(image.image.width() - 1, 0), qRgb(255, 255, 255));
        for (int y = 0; y < Header; ++y)
            QCOMPARE(RowPage::rowOf(image.image.pixel(RowPage::RowsWidth / 2, y)), -1);
    }
    const RowPage::Assembly assembly =
        RowPage::assemble(imagesOf(harness), Step, Header, pageHeight);
    QVERIFY2(assembly.fault.isEmpty(), qPrintable(assembly.fault));
    QCOMPARE(harness.finishes.size(), 1);
    QCOMPARE(harness.engine()->endStatus(), Vevovovir::CompletedScroll);
    // The view is given back at its own size.
    QCOMPARE(harness.left()->height(), double(harness.window()->height()));
}

void TestVevovovirFullPage::tallPageIsCapturedWhole()
{
    // Taller than the 16,384-row texture limit that caps other full-page shots.
    RowPage::Options options;
    options.height = 40000;
    m_server.setResponse("/tall", 200, RowPage::html(options), {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(capture(harness, QUrl(m_server.url(QStringLiteral("/tall"))), 600000));
    qInfo() << "40,000 rows captured in" << timer.elapsed() << "ms," << harness.images.size()
            << "images";
    keepImages(harness, QStringLiteral("tall"));
    verifyImages(harness, options.height);
    // One image per step: no band taken twice.
    QCOMPARE(harness.images.size(), (options.height + Step - 1) / Step);
}

void TestVevovovirFullPage::shortPageGivesOneImageOfItsHeight()
{
    RowPage::Options options;
    options.height = 2500;
    m_server.setResponse("/short", 200, RowPage::html(options), {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QVERIFY(capture(harness, QUrl(m_server.url(QStringLiteral("/short"))), 120000));
    keepImages(harness, QStringLiteral("short"));
    verifyImages(harness, options.height);
    QCOMPARE(harness.images.size(), 1);
    QCOMPARE(harness.images.first().image.height(), options.height + Header);
}

void TestVevovovirFullPage::lazyImagesLoadBeforeTheirBandIsGrabbed()
{
    RowPage::Options options;
    options.height = 15000;
    for (int row = 1200; row < options.height - RowPage::LazySize; row += 2600)
        options.lazyImageRows.append(row);
    const QString host = QStringLiteral("lazy.localhost");
    m_server.setResponse("/lazy", 200, RowPage::html(options), {{"Content-Type", "text/html"}});
    LocalHttpServer::Response slowImage;
    slowImage.headers = {{"Content-Type", "image/png"}};
    slowImage.body = RowPage::lazyImagePng();
    // Longer than the loop's own wait after a scroll: only the loading check
    // can make the grab wait for them.
    slowImage.delayMs = 4500;
    for (int i = 0; i < options.lazyImageRows.size(); ++i)
        m_server.setResponse(options.lazyPrefix + QByteArray::number(i) + ".png", slowImage);
    const QByteArray settings = R"({"domains":[{")" + host.toUtf8()
        + R"(":{"script.ispageloading":")" + QByteArray(LoadingProbe) + R"("}}]})";
    CaptureHarness harness(CaptureHarness::Files{settings, QByteArray()});

    QVERIFY(capture(harness, QUrl(m_server.url(QStringLiteral("/lazy"), host)), 600000));
    keepImages(harness, QStringLiteral("lazy"));
    verifyImages(harness, options.height);
    const QString lazyFault = RowPage::checkLazyImages(imagesOf(harness), Step, Header,
                                                       options.lazyImageRows);
    QVERIFY2(lazyFault.isEmpty(), qPrintable(lazyFault));
}

void TestVevovovirFullPage::pageScrollingSmoothlyIsShotWhereItComesToRest()
{
    RowPage::Options options;
    options.height = 40000;
    options.smoothScrolling = true;
    options.pageScript = SmoothScroller;
    m_server.setResponse("/smooth", 200, RowPage::html(options),
                         {{"Content-Type", "text/html"}});
    CaptureHarness harness;
    QVERIFY(capture(harness, QUrl(m_server.url(QStringLiteral("/smooth"))), 600000));
    keepImages(harness, QStringLiteral("smooth"));
    verifyImages(harness, options.height);
}

ENGINE_TEST_MAIN(TestVevovovirFullPage)
#include "tst_vevovovirfullpage.moc"
