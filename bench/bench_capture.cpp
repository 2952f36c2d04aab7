// Full-page capture of a 20,000-row page (rows that name their own index in
// colour) through the capture engine, beside the same engine's own full-page
// screenshot of the same page over the bridge's DevTools connection
// (Page.captureScreenshot with captureBeyondViewport). Prints the engine's total
// time, the part spent in its fixed delays, its own work (the difference) and
// the DevTools time, and checks each result row by row (target: the engine's
// own work within 2x of the DevTools screenshot, with every row captured).
// Usage: bench_capture [height]

#include "captureharness.h"
#include "controllerdownloads.h"
#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "rowpage.h"
#include "session/sessioninfo.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonObject>
#include <QQuickWebEngineProfile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int Step = 3000;
constexpr int Header = 30;

// Rows of the page the image shows at their place from its top; the first row
// out of place ends the count.
int rowsInPlace(const QImage &image)
{
    int y = 0;
    while (y < image.height() && RowPage::rowOf(image.pixel(RowPage::RowsWidth / 2, y)) == y)
        ++y;
    return y;
}

QString viewSession(QQuickWebEngineView *view)
{
    auto *registry = DevToolsSessionRegistry::instance();
    (void)QTest::qWaitFor([&] { return !registry->sessionForView(view).isEmpty(); }, 15000);
    return registry->sessionForView(view);
}

// The DevTools screenshot of the whole page: time, image and error text.
QImage devToolsScreenshot(const QString &session, int width, int height, qint64 *elapsedMs,
                          QString *error)
{
    const QJsonObject clip{{"x", 0}, {"y", 0}, {"width", width}, {"height", height},
                           {"scale", 1}};
    const QJsonObject params{{"format", "png"}, {"captureBeyondViewport", true}, {"clip", clip}};
    QImage image;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    DevToolsClient::instance()->send(
        QStringLiteral("Page.captureScreenshot"), params, session,
        [&](const QJsonObject &result, const QString &failure) {
            *error = failure;
            image = QImage::fromData(
                QByteArray::fromBase64(result.value(QStringLiteral("data")).toString().toLatin1()),
                "PNG");
            loop.quit();
        });
    loop.exec();
    *elapsedMs = timer.elapsed();
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    const int height = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;

    LocalHttpServer server;
    if (!server.listen() || !EngineTestSupport::waitForBridge())
        return 1;
    RowPage::Options options;
    options.height = height;
    server.setResponse("/", 200, RowPage::html(options), {{"Content-Type", "text/html"}});

    CaptureHarness harness;
    QQuickWebEngineView *view = harness.left();
    DevToolsSessionRegistry::instance()->registerProfile(view->profile(),
                                                         QStringLiteral("bench-capture"));
    DevToolsSessionRegistry::instance()->registerView(view, view->profile());
    if (!harness.load(view, QUrl(server.url())))
        return 1;
    const QString session = viewSession(view);

    harness.setGate(true);
    Vevovovir *engine = harness.engine();
    // The controller's download handler writes the MHTML the capture asks for.
    QTemporaryDir evidence;
    ControllerDownloads downloads(engine, view->profile(), evidence.path(),
                                  harness.session()->evidenceId());
    engine->setAutoScrollParameters(true, false, false, false, false, 0);
    QElapsedTimer timer;
    timer.start();
    engine->fullPageshot(QVariant::fromValue<QObject *>(view), QVariant(),
                         QVariant::fromValue<QObject *>(harness.grid()));
    if (!harness.waitForFinishes(1, 900000))
        return 1;
    const qint64 totalMs = timer.elapsed();
    const qint64 waitsMs = engine->fixedWaitMs();
    QList<QImage> images;
    for (const CaptureHarness::Image &image : harness.images)
        images.append(image.image);
    const RowPage::Assembly assembly = RowPage::assemble(images, Step, Header, height);
    std::printf("engine: %d rows, %lld images in %lld ms: fixed delays %lld ms, own work "
                "%lld ms; rows %s\n",
                height, qlonglong(images.size()), totalMs, waitsMs, totalMs - waitsMs,
                assembly.fault.isEmpty() ? "all in place" : qPrintable(assembly.fault));

    // The view as the page was loaded, at the top.
    harness.run(view, QStringLiteral("window.scrollTo(0, 0)"), 0);
    qint64 devToolsMs = 0;
    QString error;
    const QImage shot =
        devToolsScreenshot(session, int(view->width()), height, &devToolsMs, &error);
    std::printf("devtools: %dx%d in %lld ms%s; %d of %d rows in place\n", shot.width(),
                shot.height(), devToolsMs,
                error.isEmpty() ? "" : qPrintable(QStringLiteral(" (%1)").arg(error)),
                rowsInPlace(shot), height);
    std::printf("own work / devtools: %.2f (target <= 2.00)\n",
                double(totalMs - waitsMs) / double(qMax<qint64>(devToolsMs, 1)));
    return 0;
}
