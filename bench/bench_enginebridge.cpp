// Loads a page of 200 resources from a local server, alternately in a profile the
// engine bridge observes (raw headers, ids, every body fetched) and in one it does
// not, and prints the median load times and their ratio (target: within 1.3x), with
// the GUI thread's CPU time per load (the engine's browser work runs there too).
// The server answers from a thread of its own, as a remote one would: on the GUI
// thread its answers would wait behind the bridge's work and count it twice
// (--server-on-gui-thread measures it that way all the same).
// Then fetches one 50 MiB body through the bridge and prints the growth of this
// process's peak resident set against the body size (target: under 3x), the
// part of it reached before the first byte came to the sink (the engine's
// browser side, in this process, building its reply), and the growth for the
// same page without the bridge. The renderer runs in a process of its own and
// is not counted.
// Usage: bench_enginebridge [rounds] [--server-on-gui-thread]

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "recordinginterceptor.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QQuickWebEngineProfile>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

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

// The server and the thread it answers from (this one when not started).
class ServerThread
{
public:
    explicit ServerThread(bool ownThread)
        : m_server(new LocalHttpServer)
    {
        if (ownThread)
            m_thread.start();
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(m_server, [this] { delete m_server; },
                                  m_thread.isRunning() ? Qt::BlockingQueuedConnection
                                                       : Qt::DirectConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread &) = delete;
    ServerThread &operator=(const ServerThread &) = delete;

    // The responses are set before the server moves to its thread and listens there.
    bool listen()
    {
        serve(*m_server);
        if (!m_thread.isRunning())
            return m_server->listen();
        m_server->moveToThread(&m_thread);
        bool listening = false;
        QMetaObject::invokeMethod(m_server, [&] { listening = m_server->listen(); },
                                  Qt::BlockingQueuedConnection);
        return listening;
    }
    const LocalHttpServer &server() const { return *m_server; }

private:
    QThread m_thread;
    LocalHttpServer *m_server;
};

// Nanoseconds of CPU time the GUI (main) thread has had so far.
qint64 guiThreadCpuNs()
{
    QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(::getpid()));
    return stat.open(QIODevice::ReadOnly) ? stat.readAll().split(' ').first().toLongLong() : 0;
}

qint64 median(QList<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

struct Load
{
    qint64 ms = -1; // -1: failed
    qint64 guiCpuMs = 0;
};

Load timedLoad(EngineTestSupport::View &view, const QUrl &url)
{
    QElapsedTimer timer;
    timer.start();
    const qint64 cpuBefore = guiThreadCpuNs();
    const bool loaded = view.load(url, 120000);
    Load load{loaded ? timer.elapsed() : -1, (guiThreadCpuNs() - cpuBefore) / 1000000};
    std::fprintf(stderr, "load %s: %s after %lld ms, GUI thread CPU %lld ms\n",
                 qPrintable(url.toString()), loaded ? "done" : "failed", timer.elapsed(),
                 load.guiCpuMs);
    return load;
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
    const QStringList arguments = QCoreApplication::arguments();
    const int rounds = arguments.size() > 1 && arguments.at(1).toInt() > 0
                           ? arguments.at(1).toInt()
                           : 7;
    const bool serverOnGuiThread = arguments.contains(QStringLiteral("--server-on-gui-thread"));

    ServerThread serverThread(!serverOnGuiThread);
    if (!serverThread.listen())
        return 1;
    const LocalHttpServer &server = serverThread.server();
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

    QList<qint64> without, with, withoutCpu, withCpu;
    for (int round = 0; round < rounds; ++round) {
        const Load plainLoad = timedLoad(plain, page);
        const int endedBefore = interceptor.endedBodies();
        const Load bridgedLoad = timedLoad(bridged, page);
        // The bodies still being read would otherwise weigh on the next plain load.
        if (!QTest::qWaitFor(
                [&] { return interceptor.endedBodies() >= endedBefore + 1 + kScripts + kImages; },
                10000))
            std::fprintf(stderr, "bodies of the load still open after 10 s\n");
        without.append(plainLoad.ms);
        withoutCpu.append(plainLoad.guiCpuMs);
        with.append(bridgedLoad.ms);
        withCpu.append(bridgedLoad.guiCpuMs);
    }
    if (without.contains(-1) || with.contains(-1)) {
        std::printf("a load failed\n");
        return 1;
    }
    const qint64 plainMs = median(without), bridgedMs = median(with);
    std::printf("200-resource page, median of %d loads: without bridge %lld ms, "
                "with bridge %lld ms, ratio %.2f (target <= 1.30); GUI thread CPU per load "
                "%lld ms without, %lld ms with\n",
                rounds, plainMs, bridgedMs, double(bridgedMs) / double(qMax<qint64>(plainMs, 1)),
                median(withoutCpu), median(withCpu));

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
