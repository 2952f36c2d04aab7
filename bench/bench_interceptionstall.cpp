// The GUI thread's longest stall while the browser's interceptor captures the
// 200-resource page with a 64 MiB body in place of its 50 MiB one: every exchange into the acquisition
// database, every body into the captured-traffic store, the application HAR
// recorded. A 10 ms timer on the GUI thread measures the gaps between its
// ticks from the start of the load until the last body is stored; a reference
// probe on a thread of its own tells apart the moments when the whole machine
// stood still. Target: the longest gap outside such moments under 100 ms.
// Exit code 0 when the page was captured and the target is met.

#include "benchtools.h"
#include "completebodies.h"

#include "traffic/interception/weburlrequestinterceptor.h"
#include "process/startup/configuration.h"

#include "database/acquisitiondatabase.h"
#include "firebird/firebirdruntime.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include "capturesite.h"
#include "custodycontroller.h"
#include "enginetestsupport.h"
#include "interceptedprofile.h"
#include "localhttpserver.h"
#include "quillonfixture.h"
#include "signalwait.h"
#include "tickgapwatch.h"

#include <QDir>

#include <sys/resource.h>

namespace {

constexpr qint64 TargetMs = 100;
constexpr qint64 LargeBytes = 64LL * 1024 * 1024;
constexpr int SlowMs = 180000;

// The page with its large body made LargeBytes long; its title when done.
QString serveSite(LocalHttpServer &page, LocalHttpServer &cross)
{
    CaptureSite::serve(page, cross, cross.url(QString(), QStringLiteral("cross.localhost")));
    MixedPage::Options options = CaptureSite::options();
    options.largeSize = LargeBytes;
    LocalHttpServer::Response large =
        LocalHttpServer::Response::generated(options.largeSize, options.largeSeed);
    large.headers = {{"Content-Type", "application/octet-stream"}};
    page.setResponse("/large.bin", large);
    return QString::fromLatin1(MixedPage::doneTitle(options));
}

qint64 peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) / 1024;
}

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    QuillonFixture fixture;
    QString error;
    if (!fixture.isValid() || !FirebirdRuntime::prepareDefault(&error)) {
        out() << "no session or no Firebird: " << error << '\n';
        return 2;
    }
    fixture.configuration()->deepCollection = true;
    auto database = AcquisitionDatabase::create(fixture.databasePath(),
                                                fixture.session()->acquisitionId(), 2, false);
    CustodyController controller(fixture, database);
    LocalHttpServer page;
    LocalHttpServer cross;
    if (!database->isReady() || !page.listen() || !cross.listen())
        return 2;
    const QString doneTitle = serveSite(page, cross);
    page.setResponse("/warm", 200, "<html><body>warm</body></html>", {{"Content-Type", "text/html"}});
    InterceptedProfile session;
    InterceptedProfile::Options options;
    options.harPath = fixture.storage()->ArtifactsNetworkApplicationHarFile();
    options.policy.userAgent = QStringLiteral("SablonetBench/26.0");
    if (!session.start(fixture, &controller, database, options))
        return 2;
    EngineTestSupport::View captured(session.profile());
    captured.load(QUrl(page.url(QStringLiteral("/warm"))));
    CompleteBodies complete(*database);
    // The store takes the warm page's body after the load has ended.
    if (!SignalWait::polling([&] { return complete.atLeast(1); }, SlowMs, 50))
        return 2;
    const int before = complete.now();

    TickGapWatch watch(10, QDir(fixture.home()).filePath(QStringLiteral("probe")));
    watch.start();
    watch.noteProgress(QStringLiteral("page load"));
    const bool loaded = captured.load(QUrl(page.url(QStringLiteral("/"))), SlowMs)
                        && SignalWait::until(
                            captured.item(), &QQuickWebEngineView::titleChanged,
                            [&] { return captured.item()->title() == doneTitle; },
                            SlowMs);
    watch.noteProgress(QStringLiteral("bodies stored"));
    const int expected = before + int(page.sentResponses().size()) - 3; // 404 and two hops
    const bool stored = loaded && SignalWait::polling(
        [&] { return complete.atLeast(expected); }, SlowMs, 250);
    watch.stop();
    const TickGapWatch::Gap longest = watch.longestGapNotDuringStall();
    out() << "captured " << page.sentResponses().size() << " answers, "
          << complete.now() - before << " bodies complete in "
          << watch.elapsedMs() << " ms, " << watch.ticks() << " ticks\n"
          << "longest GUI gap " << watch.longestGapMs() << " ms; outside machine stalls: "
          << watch.describe(longest) << " (target under " << TargetMs << " ms)\n"
          << "peak resident " << peakResidentMiB() << " MiB\n";
    const HarRecorder::Result har = session.interceptor()->finalizeHarCapture();
    out() << "HAR " << (har.ok ? "published" : "NOT published: " + har.error) << ", "
          << har.statistics.entriesWritten << " entries\n";
    database->Close();
    const bool met = loaded && stored && har.ok && longest.length < TargetMs;
    out() << (met ? "target met" : "target NOT met") << '\n';
    return met ? 0 : 1;
}
