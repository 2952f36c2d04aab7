// The GUI thread's longest stall during an engine page shot with a video
// download: the real engine shoots a page of a server of its own while the
// tests' stand-in yt-dlp writes the page's clip for 2 s, and a 10 ms timer on
// the GUI thread records its own lateness. A first shot without a video warms
// the engine's first-screenshot work, which is not this benchmark's. Prints
// the longest stall outside machine stalls (target: under 100 ms) and whether
// the clip and its status record were stored before the final image.
// Usage: bench_videopageshot

#include "captureharness.h"
#include "controllerdownloads.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "rowpage.h"
#include "testfiles.h"
#include "tickgapwatch.h"
#include "videotestsupport.h"

#include "session/sessioninfo.h"
#include "session/storage.h"
#include "video/cookieexporter.h"

#include "benchtools.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QQuickWebEngineProfile>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr qint64 TargetMs = 100;
constexpr qint64 ClipBytes = 10 * 65536; // what the stand-in writes for "/slow"

// Whether the folder holds the whole clip and the download's status record.
bool videoStored(const QString &folder)
{
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    bool clip = false;
    bool status = false;
    for (const QFileInfo &file : files) {
        clip = clip || (file.suffix() == QStringLiteral("mp4") && file.size() == ClipBytes);
        status = status || file.fileName().endsWith(QStringLiteral(".yt-dlp-status.json"));
    }
    return clip && status;
}

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    VideoTestWorld world(readFile(QStringLiteral(VIDEO_TESTDATA_DIR "/yt-dlp-standin.sh")));
    QTemporaryDir root;
    LocalHttpServer server;
    if (!world.isValid() || !root.isValid() || !server.listen())
        return 2;
    CaptureHarness harness(CaptureHarness::Files{}, QSize(800, 900));
    Storage storage(harness.session(), root.path(), false);
    QDir().mkpath(storage.EvidenceDirectory());
    const QString downloads = root.filePath(QStringLiteral("downloads"));
    QDir().mkpath(downloads);
    ControllerDownloads handler(harness.engine(), harness.left()->profile(), downloads,
                                harness.session()->evidenceId());
    const std::unique_ptr<CookieExporter> exporter(
        newTestExporter(world.path(QStringLiteral("profile"))));
    RowPage::Options page;
    page.height = 600;
    server.setResponse("/slow", 200, RowPage::html(page),
                       {{"Content-Type", "text/html; charset=utf-8"}});
    if (!harness.load(harness.left(), QUrl(server.url(QStringLiteral("/slow")))))
        return 2;
    Vevovovir *engine = harness.engine();
    engine->setWebViews(QVariant::fromValue<QObject *>(harness.left()), QVariant());
    engine->_currentSide = Enums::SideTypes::Left;

    engine->resetCaptureContext();
    engine->pageshot_v2(&storage, exporter.get(), nullptr, 1, false, false, QString());
    harness.images.clear();

    const QString videoFolder = storage.EvidenceDirectory() + QStringLiteral("/video");
    bool storedBeforeFinal = false;
    harness.afterImage = [&] {
        if (harness.images.constLast().last)
            storedBeforeFinal = videoStored(videoFolder);
    };
    TickGapWatch watch(10, root.filePath(QStringLiteral("probe")));
    engine->resetCaptureContext();
    watch.start();
    watch.noteProgress(QStringLiteral("page shot with video"));
    engine->pageshot_v2(&storage, exporter.get(), nullptr, 1, true, false, QString());
    watch.stop();

    const TickGapWatch::Gap longest = watch.longestGapNotDuringStall();
    const bool shot = harness.images.size() == 1 && harness.images.constFirst().last;
    out() << "page shot with a 2 s video download: " << watch.elapsedMs() << " ms, "
          << watch.ticks() << " ticks\n"
          << "longest GUI gap " << watch.longestGapMs() << " ms; outside machine stalls: "
          << watch.describe(longest) << " (target under " << TargetMs << " ms)\n"
          << "final image " << (shot ? "delivered" : "NOT delivered") << ", clip and status "
          << (storedBeforeFinal ? "stored before it" : "NOT stored before it") << '\n';
    const bool met = shot && storedBeforeFinal && longest.length < TargetMs;
    out() << (met ? "target met" : "target NOT met") << '\n';
    return met ? 0 : 1;
}
