// Loads a page of 200 resources from a local server, alternately in a profile the
// engine bridge observes (raw headers, ids, every body fetched) and in one it does
// not, and prints the median load times and their ratio (target: within 1.3x).
// Then fetches one 50 MiB body through the bridge and prints the growth of this
// process's peak resident set against the body size (target: under 3x), the
// part of it reached before the first byte came to the sink (the engine's
// browser side, in this process, building its reply), and the growth for the
// same page without the bridge. The renderer runs in a process of its own and
// is not counted.
// Usage: bench_enginebridge [rounds]

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "recordinginterceptor.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQuickWebEngineProfile>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kScripts = 100;
constexpr int kImages = 99;
constexpr qint64 kBigBody = 50LL * 1024 * 1024;

QByteArray png(int seed)
{
    QImage image(8 + seed % 32, 8, QImage::Format_RGB32);
    image.fill(qRgb(seed % 256, (seed * 7) % 256, (seed * 13) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void serve(LocalHttpServer &server)
{
    QByteArray html = "<!DOCTYPE html><html><head>";
    for (int i = 0; i < kScripts; ++i) {
        const QByteArray path = "/s" + QByteArray::number(i) + ".js";
        html += "<script src=\"" + path + "\"></script>";
        server.setResponse(path, 200, "var v" + QByteArray::number(i) + " = 1;",
                           {{"Content-Type", "application/javascript"}});
    }
    html += "</head><body>";
    for (int i = 0; i < kImages; ++i) {
        const QByteArray path = "/i" + QByteArray::number(i) + ".png";
        html += "<img src=\"" + path + "\">";
        server.setResponse(path, 200, png(i), {{"Content-Type", "image/png"}});
    }
    html += "</body></html>";
    server.setResponse("/", 200, html, {{"Content-Type", "text/html"}});
    server.setResponse("/big", 200,
                       "<html><body><script>fetch('/big.bin').then(r => r.arrayBuffer())"
                       ".then(b => { document.title = 'big ' + b.byteLength; });</script>"
                       "</body></html>",
                       {{"Content-Type", "text/html"}});
    LocalHttpServer::Response big = LocalHttpServer::Response::generated(kBigBody, 3);
    big.headers = {{"Content-Type", "application/octet-stream"}};
    server.setResponse("/big.bin", big);
}

// Kilobytes of this process's resident set: the peak (VmHWM) or now (VmRSS).
qint64 residentKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

std::unique_ptr<QQuickWebEngineProfile> makeProfile(const QString &name)
{
    auto profile = std::make_unique<QQuickWebEngineProfile>();
    profile->setStorageName(name);
    profile->setOffTheRecord(true);
    profile->setHttpCacheType(QQuickWebEngineProfile::NoCache);
    return profile;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

qint64 timedLoad(EngineTestSupport::View &view, const QUrl &url)
{
    QElapsedTimer timer;
    timer.start();
    const bool loaded = view.load(url, 120000);
    std::fprintf(stderr, "load %s: %s after %lld ms\n", qPrintable(url.toString()),
                 loaded ? "done" : "failed", timer.elapsed());
    return loaded ? timer.elapsed() : -1;
}

// The peak growth while the page fetches the big body, the whole of it.
qint64 bigPageGrowthKb(EngineTestSupport::View &view, const LocalHttpServer &server)
{
    resetPeakResident();
    const qint64 beforeKb = residentKb("VmHWM");
    if (!view.load(QUrl(server.url(QStringLiteral("/big"))), 120000))
        return -1;
    const bool fetched = QTest::qWaitFor(
        [&] { return view.item()->property("title").toString().startsWith("big "); }, 120000);
    return fetched ? residentKb("VmHWM") - beforeKb : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 7;

    LocalHttpServer server;
    if (!server.listen())
        return 1;
    serve(server);
    const auto plainProfile = makeProfile(QStringLiteral("bench-plain"));
    const auto bridgedProfile = makeProfile(QStringLiteral("bench-bridged"));
    RecordingInterceptor interceptor;
    interceptor.setKeepBytes(false);
    interceptor.installOn(bridgedProfile.get(), QStringLiteral("bench-bridged"));
    if (!EngineTestSupport::waitForBridge())
        return 1;
    EngineTestSupport::View plain(plainProfile.get());
    EngineTestSupport::View bridged(bridgedProfile.get());
    const QUrl page(server.url(QStringLiteral("/")));
    timedLoad(plain, page); // warm-up: processes, first navigation
    timedLoad(bridged, page);

    QList<qint64> without, with;
    for (int round = 0; round < rounds; ++round) {
        without.append(timedLoad(plain, page));
        with.append(timedLoad(bridged, page));
    }
    if (without.contains(-1) || with.contains(-1)) {
        std::printf("a load failed\n");
        return 1;
    }
    const qint64 plainMs = median(without), bridgedMs = median(with);
    std::printf("200-resource page, median of %d loads: without bridge %lld ms, "
                "with bridge %lld ms, ratio %.2f (target <= 1.30)\n",
                rounds, plainMs, bridgedMs, double(bridgedMs) / double(qMax<qint64>(plainMs, 1)));

    QTest::qWait(2000); // let the bodies of the last load settle
    const qint64 plainKb = bigPageGrowthKb(plain, server);
    resetPeakResident();
    const qint64 beforeKb = residentKb("VmHWM");
    const int ended = interceptor.endedBodies();
    if (!bridged.load(QUrl(server.url(QStringLiteral("/big"))), 120000))
        return 1;
    const QUrl bigUrl(server.url(QStringLiteral("/big.bin")));
    qint64 engineKb = -1;
    const bool fetched = QTest::qWaitFor(
        [&] {
            if (engineKb < 0) {
                for (const auto &body : interceptor.bodies) {
                    if (body->url == bigUrl && body->chunks > 0)
                        engineKb = residentKb("VmHWM") - beforeKb;
                }
            }
            const auto bodies = interceptor.bodiesFor(bigUrl, true);
            return !bodies.isEmpty() && interceptor.endedBodies() > ended;
        },
        120000);
    const auto bodies = interceptor.bodiesFor(QUrl(server.url("/big.bin")), true);
    const qint64 growthKb = residentKb("VmHWM") - beforeKb;
    std::printf("50 MiB body: %s, %lld chunks; peak resident growth %lld MiB, ratio %.2f "
                "(target < 3.00); before its first byte reached the sink (the engine "
                "building its reply): %lld MiB, ratio %.2f; without the bridge: %lld MiB\n",
                fetched && !bodies.isEmpty()
                    ? qPrintable(bodyCaptureEndReasonText(bodies.first()->reason))
                    : "not captured",
                bodies.isEmpty() ? 0LL : bodies.first()->chunks, growthKb / 1024,
                double(growthKb) * 1024.0 / double(kBigBody), engineKb / 1024,
                double(engineKb) * 1024.0 / double(kBigBody), plainKb / 1024);
    return 0;
}
