#include "captureharness.h"

#include "enginetestsupport.h"
#include "fullpagecapture.h"
#include "localhttpserver.h"
#include "rowpage.h"

#include <QTest>

namespace {

// The domain's loading probe: images in the viewport not yet shown.
const char LoadingProbe[] =
    "function isLoading() { var n = 0; var images = document.images;"
    " for (var i = 0; i < images.length; ++i) { var r = images[i].getBoundingClientRect();"
    " var shown = images[i].complete && images[i].naturalWidth > 0;"
    " if (!shown && r.bottom > 0 && r.top < window.innerHeight) ++n; }"
    " return n; }";

} // namespace

class TestVevovovirLazyImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lazyImagesLoadBeforeTheirBandIsGrabbed();

private:
    LocalHttpServer m_server;
};

void TestVevovovirLazyImages::initTestCase()
{
    QVERIFY(m_server.listen());
}

void TestVevovovirLazyImages::lazyImagesLoadBeforeTheirBandIsGrabbed()
{
    RowPage::Options options;
    options.height = 15000;
    // None in the first band: an image request the capture's start sets off (as it
    // enlarges the view) can be dropped by the engine while the capture's MHTML
    // save begins, and the page then shows that image broken for good.
    for (int row = 3800; row < options.height - RowPage::LazySize; row += 2600)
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

    QVERIFY(FullPageCapture::run(harness, QUrl(m_server.url(QStringLiteral("/lazy"), host)), 600000));
    FullPageCapture::keepImages(harness, QStringLiteral("lazy"));
    FullPageCapture::verifyImages(harness, options.height);
    const QString lazyFault = RowPage::checkLazyImages(FullPageCapture::imagesOf(harness),
                                                       FullPageCapture::Step, FullPageCapture::Header,
                                                       options.lazyImageRows);
    QVERIFY2(lazyFault.isEmpty(), qPrintable(lazyFault));
}

ENGINE_TEST_MAIN(TestVevovovirLazyImages)
#include "tst_vevovovirlazyimages.moc"
