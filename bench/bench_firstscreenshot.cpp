// The GUI thread's longest stall while the browser takes the first screenshot
// of a session, then a second one and an engine page shot: the controller's
// captures of a 1600x900 view showing a page of a server of its own on
// 127.0.0.1, through the real evidence recorder until each evidence is sealed. A 10 ms timer on the GUI thread
// measures the gaps between its ticks; a reference probe on a thread of its own
// tells apart the moments when the whole machine stood still. Target: the
// first shot's longest gap outside such moments at most 100 ms.
// Exit code 0 when the three were sealed and the target is met.

#include "benchtools.h"

#include "controller/quillon.h"
#include "session/sessioninfo.h"

#include "capturesession.h"
#include "enginetestsupport.h"
#include "platformhosts.h"
#include "tickgapwatch.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QSize>

namespace {

constexpr qint64 TargetMs = 100;
// A browser window's view on a full-HD screen.
constexpr QSize ViewSize(1600, 900);

QVariant objectOf(QObject *object)
{
    return object ? QVariant::fromValue(object) : QVariant();
}

constexpr int EnginePageshot = 2;

// The controller's engine page shot of the left view.
void enginePageshot(CaptureSession &session)
{
    session.quillon()->pageshot(objectOf(session.left()), QVariant(), objectOf(session.grid()),
                                EnginePageshot, false);
}

// The controller's screenshot of the left view.
void screenshot(CaptureSession &session)
{
    session.quillon()->screenshot(objectOf(session.grid()), objectOf(session.left()), QVariant(),
                                  -1);
}

// Takes one capture under a fresh watch; its longest gap outside machine
// stalls, or -1 when the evidence was not sealed.
qint64 timedCapture(CaptureSession &session, const QString &name,
                    void (*take)(CaptureSession &))
{
    TickGapWatch watch(10, QDir(session.fixture().home()).filePath(name + QStringLiteral(".probe")));
    watch.start();
    watch.noteProgress(name);
    take(session);
    const QString evidenceId = session.fixture().session()->evidenceId();
    const bool idle = session.waitUntilIdle();
    watch.stop();
    const bool finalised =
        idle && QFile::exists(QDir(session.evidenceDirectory()).filePath(evidenceId + ".zip"));
    const TickGapWatch::Gap longest = watch.longestGapNotDuringStall();
    out() << name << ": " << (finalised ? "finalised" : "NOT finalised") << " in "
          << watch.elapsedMs() << " ms, " << watch.ticks() << " ticks; longest GUI gap "
          << watch.longestGapMs() << " ms; outside machine stalls: " << watch.describe(longest)
          << '\n';
    return finalised ? longest.length : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    std::vector<char *> arguments =
        EngineTestSupport::engineArguments(argc, argv, PlatformHosts::prepare());
    int count = int(arguments.size());
    const auto app = EngineTestSupport::createApplication(count, arguments.data());
    CaptureSession::Options options;
    options.viewSize = ViewSize;
    CaptureSession session(options);
    if (!session.isValid()
        || !session.load(session.left(),
                         session.servePage(QStringLiteral("/page"),
                                           CaptureSession::checkerPage("#ff0000")))
        || !CaptureSession::showsColour(session.left(), QColor(255, 0, 0))) {
        out() << "no session or the page did not show\n";
        return 2;
    }
    const qint64 first = timedCapture(session, QStringLiteral("first screenshot"), screenshot);
    const qint64 second = timedCapture(session, QStringLiteral("second screenshot"), screenshot);
    const qint64 pageshot = timedCapture(session, QStringLiteral("page shot"), enginePageshot);
    const bool met = first >= 0 && second >= 0 && pageshot >= 0 && first <= TargetMs;
    out() << "first screenshot's longest stall " << first << " ms (target at most " << TargetMs
          << " ms), the second's " << second << " ms, the engine page shot's " << pageshot
          << " ms\n"
          << (met ? "target met" : "target NOT met") << '\n';
    return met ? 0 : 1;
}
