// The GUI thread's longest stall while the program's acquisition window, on a
// 1920 x 1080 Xvfb display of its own, runs one page with the real controller,
// interceptor, cookie timeline recorder and evidence recorder: the load of a page
// whose <video> source is 64 MiB (read whole by the page, every body into the
// captured-traffic store), a burst of 2,000 cookies set by the page's script, a
// page shot with its video download (a stand-in yt-dlp that fetches the 64 MiB
// clip), and the session's end with its sealing. The page server runs on a
// thread of its own, so that its sending is not the window's stall. Each phase
// has a 10 ms timer on the GUI thread that records the gaps between its ticks,
// and a reference probe on a thread of its own that tells apart the moments when
// the whole machine stood still. The probe syncs a file on every tick, so the
// session end's own syncs stall it too: a GUI gap is excused only when the
// reference stood still at least as long in the phase. Target: no other gap of
// 100 ms or more. Exit code 0 when every phase ran and the target is met, 1 when
// the target is missed, 2 when a phase failed.

#include "benchtools.h"
#include "completebodies.h"

#include "controller/quillon.h"
#include "firebird/firebirdruntime.h"
#include "qmlmodels/sortfilterproxymodel.h"
#include "video/video.h"

#include "capturesession.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "sessionloop.h"
#include "signalwait.h"
#include "threadedhttpserver.h"
#include "tickgapwatch.h"
#include "videotestsupport.h"
#include "webcontentsession.h"
#include "xvfbtestmain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

constexpr qint64 TargetMs = 100;
constexpr qint64 VideoBytes = 64LL * 1024 * 1024;
constexpr int Cookies = 2000;
constexpr int SlowMs = 240000;
const QString FetchedTitle = QStringLiteral("FETCHED %1").arg(VideoBytes);

// The page: its video, read whole by its script as the engine's media cache
// would not; the title says when the last byte has come.
QByteArray videoPage()
{
    return "<html><head><title>VIDEO</title></head><body>"
           "<video controls preload=\"auto\" src=\"/clip.mp4\"></video><script>"
           "fetch('/clip.mp4').then(r => r.arrayBuffer())"
           ".then(b => { document.title = 'FETCHED ' + b.byteLength; });"
           "</script></body></html>";
}

// The page's script setting the burst of cookies, each a change of its own.
QString cookieBurst()
{
    return QStringLiteral("for (let i = 0; i < %1; ++i)"
                          " document.cookie = 'burst' + i + '=v' + i + '; path=/; max-age=600';")
        .arg(Cookies);
}

// The pages on their own thread; the page's address.
QString serveSite(ThreadedHttpServer &site)
{
    QString base;
    site.run([&base](LocalHttpServer &server) {
        if (!server.listen())
            return;
        server.setResponse("/video.html", 200, videoPage(),
                           {{"Content-Type", "text/html; charset=utf-8"}});
        LocalHttpServer::Response clip = LocalHttpServer::Response::generated(VideoBytes);
        clip.headers = {{"Content-Type", "video/mp4"}};
        server.setResponse("/clip.mp4", clip);
        base = server.url(QString());
    });
    return base;
}

// yt-dlp as the tests stand it in, downloading the clip as the real one would
// find it on the page; it leaves a mark that it ran.
QByteArray standInYtDlp(const QString &clipUrl, const QString &mark)
{
    return QStringLiteral("#!/bin/sh\n"
                          "case \"$*\" in *--skip-download*) exit 0 ;; esac\n"
                          "out=\"\"; prev=\"\"\n"
                          "for a; do [ \"$prev\" = \"-o\" ] && out=\"$a\"; prev=\"$a\"; done\n"
                          "touch '%1'\n"
                          "curl -s --noproxy '*' -o \"${out%.%(ext)s}.mp4\" '%2' || exit 1\n"
                          "printf '[download] 100%% of 64.00MiB\\n'\n")
        .arg(mark, clipUrl)
        .toUtf8();
}

struct Phase
{
    QString name;
    QString error; // empty when the phase ran to its end
    qint64 elapsedMs = 0;
    qint64 longestMs = 0;
    qint64 referenceMs = 0;
    TickGapWatch::Gap outsideStalls;

    // The stall the window is answerable for.
    qint64 stallMs() const { return referenceMs >= longestMs ? outsideStalls.length : longestMs; }
};

// Runs the phase with a watch of its own on the GUI thread.
Phase measure(const QString &name, const QString &probe, const std::function<QString()> &run)
{
    TickGapWatch watch(10, probe);
    watch.start();
    watch.noteProgress(name);
    Phase phase;
    phase.name = name;
    phase.error = run();
    watch.stop();
    phase.elapsedMs = watch.elapsedMs();
    phase.longestMs = watch.longestGapMs();
    phase.referenceMs = watch.referenceLongestGap().length;
    phase.outsideStalls = watch.longestGapNotDuringStall();
    return phase;
}

// The window's phases, in the order the investigator takes them.
class WindowRun
{
public:
    WindowRun(WebContentSession &content, const QString &base, const QString &ytDlpMark)
        : m_content(content)
        , m_base(base)
        , m_ytDlpMark(ytDlpMark)
    {
    }

    QString loadVideoPage()
    {
        if (!m_content.loadInMainView(QUrl(m_base + QStringLiteral("/video.html"))))
            return QStringLiteral("the video page did not load");
        QObject *view = m_content.mainView();
        if (!CaptureSession::waitFor(
                [view] { return view->property("title").toString() == FetchedTitle; }, SlowMs))
            return QStringLiteral("the page did not read its 64 MiB video; title \"%1\"")
                .arg(view->property("title").toString());
        CompleteBodies video(*m_content.capture().quillon()->acquisitionDatabase(), VideoBytes);
        if (!video.hasStore())
            return QStringLiteral("the acquisition has no captured-traffic store");
        if (!SignalWait::polling([&] { return video.atLeast(1); }, SlowMs, 250))
            return QStringLiteral("the 64 MiB video body was not stored whole");
        return {};
    }

    QString setCookies()
    {
        QObject *recorder = cookieRecorder();
        auto *view = qobject_cast<QQuickWebEngineView *>(m_content.mainView());
        if (!recorder || !view)
            return QStringLiteral("no cookie timeline recorder or no web view");
        const quint64 expected = added(recorder) + Cookies;
        view->runJavaScript(cookieBurst());
        if (!CaptureSession::waitFor([&] { return added(recorder) >= expected; }, SlowMs))
            return QStringLiteral("the recorder saw %1 of the %2 cookies")
                .arg(added(recorder) + Cookies - expected)
                .arg(Cookies);
        return {};
    }

    QString takePageshot()
    {
        const int before = int(m_content.pageshots().size());
        if (!QMetaObject::invokeMethod(m_content.part("captureOptions"), "pageshot"))
            return QStringLiteral("the capture menu has no page shot");
        if (!m_content.capture().waitUntilIdle(SlowMs))
            return QStringLiteral("the page shot did not end");
        if (m_content.pageshots().size() <= before)
            return QStringLiteral("no page shot was recorded");
        if (!QFileInfo::exists(m_ytDlpMark))
            return QStringLiteral("the page shot did not run yt-dlp");
        return {};
    }

    QString endSession()
    {
        QObject *recorder = cookieRecorder();
        m_content.capture().quillon()->endSession(0);
        const int code = runSessionLoop(SlowMs);
        if (code != 0)
            return QStringLiteral("the session loop ended with %1").arg(code);
        if (!recorder || recorder->property("status").toString() != QLatin1String("finalized"))
            return QStringLiteral("the cookie timeline was not sealed");
        return {};
    }

private:
    QObject *cookieRecorder() const
    {
        return m_content.capture()
            .fixture()
            .engine()
            ->rootContext()
            ->contextProperty(QStringLiteral("cookieTimeline"))
            .value<QObject *>();
    }
    static quint64 added(QObject *recorder)
    {
        return recorder->property("addedCount").toULongLong();
    }

    WebContentSession &m_content;
    QString m_base;
    QString m_ytDlpMark;
};

void report(const QList<Phase> &phases)
{
    out() << "| phase | time | longest GUI gap | reference's longest gap "
             "| GUI gap outside reference stalls | stall counted |\n"
          << "|---|---:|---:|---:|---:|---:|\n";
    for (const Phase &phase : phases)
        out() << "| " << phase.name << " | " << phase.elapsedMs << " ms | " << phase.longestMs
              << " ms | " << phase.referenceMs << " ms | " << phase.outsideStalls.length
              << " ms | " << phase.stallMs() << " ms |\n";
    const auto longest =
        std::max_element(phases.cbegin(), phases.cend(),
                         [](const Phase &a, const Phase &b) { return a.stallMs() < b.stallMs(); });
    if (longest != phases.cend())
        out() << "overall longest stall: " << longest->stallMs() << " ms, in \"" << longest->name
              << "\" (target under " << TargetMs << " ms)\n";
}

} // namespace

int main(int argc, char *argv[])
{
    XvfbServer display;
    if (!startOwnXvfb(display, QSize(1920, 1080)))
        return 2;
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createWidgetsApplication(argc, argv);
    // As the program's start-up registers them.
    Video::registerQmlType();
    SortFilterProxyModel::registerQmlTypes();
    // Every body stored, every cookie recorded, the page shot's video downloaded.
    qputenv("NORVA_DO_RR", "1");
    qputenv("NORVA_DO_DEEP_COOKIES_COLLECTION", "1");
    qputenv("NORVA_DUMP_VIDEO", "1");

    QTemporaryDir folder;
    ThreadedHttpServer site;
    const QString base = serveSite(site);
    if (!folder.isValid() || base.isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty()) {
        out() << "no folder, no curl for the stand-in yt-dlp or the page server did not listen\n";
        return 2;
    }
    const QString ytDlpMark = folder.filePath(QStringLiteral("yt-dlp-ran"));
    // Its folders first: the session's take over the application data and home.
    // The world's installation folder holds the captured-traffic store's seed too.
    const QString seed = FirebirdRuntime::seedDatabasePath();
    VideoTestWorld world(standInYtDlp(base + QStringLiteral("/clip.mp4"), ytDlpMark));
    if (!world.isValid() || !QFile::copy(seed, FirebirdRuntime::seedDatabasePath())) {
        out() << "no video tools or no store seed: " << world.error() << '\n';
        return 2;
    }
    WebContentSession content(folder.filePath(QStringLiteral("grabs")));
    if (!content.isValid()) {
        out() << "the acquisition window did not open\n";
        return 2;
    }
    WindowRun run(content, base, ytDlpMark);
    const QList<std::pair<QString, std::function<QString()>>> steps{
        {QStringLiteral("page load, 64 MiB video"), [&] { return run.loadVideoPage(); }},
        {QStringLiteral("2,000 cookies"), [&] { return run.setCookies(); }},
        {QStringLiteral("page shot with video"), [&] { return run.takePageshot(); }},
        {QStringLiteral("session end, sealing"), [&] { return run.endSession(); }}};
    QList<Phase> phases;
    for (const auto &[name, step] : steps) {
        phases.append(measure(name, folder.filePath(QStringLiteral("probe")), step));
        if (!phases.last().error.isEmpty()) {
            report(phases);
            out() << "phase \"" << name << "\" failed: " << phases.last().error << '\n';
            return 2;
        }
    }
    report(phases);
    const bool met = std::all_of(phases.cbegin(), phases.cend(),
                                 [](const Phase &phase) { return phase.stallMs() < TargetMs; });
    out() << (met ? "target met" : "target NOT met") << '\n';
    return met ? 0 : 1;
}
