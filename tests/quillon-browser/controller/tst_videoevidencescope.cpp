#include "controller/video/runningvideoevidence.h"
#include "controller/video/videoevidencecontext.h"
#include "controller/video/videoevidencescope.h"

#include "idleevidencecontroller.h"

#include <QObject>
#include <QString>
#include <QTest>

#include <atomic>
#include <memory>
#include <utility>

namespace {

// A session that records what the finishing step asks of it. Only the paths
// of an evidence that was not cancelled run here: they touch no recorder,
// scraper or database.
class RecordingSession final : public IdleEvidenceController, public VideoEvidenceContext
{
public:
    RunningVideoEvidence running;
    int releases = 0;
    int announcements = 0;
    bool downloadingWhenReleased = true;
    bool runningWhenReleased = true;
    int deferredReason = -1;
    QList<int> endedWith;

    RunningVideoEvidence &runningVideo() override { return running; }
    void announceVideoDownloadState() override { ++announcements; }
    AcquisitionEvidence *acquisitionEvidence() const override { return nullptr; }
    void releaseCapture() override
    {
        ++releases;
        downloadingWhenReleased = running.downloading();
        runningWhenReleased = running.running();
    }
    void forgetIncompleteSocialEvidence(const QString &) override {}
    Scrapper *scrapper() const override { return nullptr; }
    void setEvidenceComment(const QString &) override {}
    int takeDeferredEndReason() override { return std::exchange(deferredReason, -1); }
    void endSession(int reason) override { endedWith << reason; }
};

std::shared_ptr<VideoEvidenceScope> scopeOf(RecordingSession &session)
{
    const QString id = QStringLiteral("E-1");
    auto flag = session.running.begin(id);
    session.running.setDownloading(true);
    return std::make_shared<VideoEvidenceScope>(&session, &session, id, QStringLiteral("/none"),
                                                flag);
}

} // namespace

class TestVideoEvidenceScope : public QObject
{
    Q_OBJECT

private slots:
    void finishesOnceOnEveryPath_data();
    void finishesOnceOnEveryPath();
    void droppedScopeOfAGoneControllerRunsNothing();
};

void TestVideoEvidenceScope::finishesOnceOnEveryPath_data()
{
    QTest::addColumn<bool>("finishExplicitly");
    QTest::addColumn<int>("deferredReason");

    QTest::newRow("finished by the download step") << true << -1;
    QTest::newRow("finished by the download step, session end waiting") << true << 3;
    QTest::newRow("dropped without finishing") << false << -1;
    QTest::newRow("dropped without finishing, session end waiting") << false << 0;
}

// The controller is released exactly once whichever path ends the evidence,
// with the running evidence already forgotten, and an end that waited for it
// then runs with its own reason.
void TestVideoEvidenceScope::finishesOnceOnEveryPath()
{
    QFETCH(bool, finishExplicitly);
    QFETCH(int, deferredReason);
    RecordingSession session;
    session.deferredReason = deferredReason;
    {
        const std::shared_ptr<VideoEvidenceScope> scope = scopeOf(session);
        QVERIFY(!scope->cancelled());
        if (finishExplicitly) {
            scope->finish();
            scope->finish();
        }
    }
    if (!finishExplicitly) {
        // The dropped scope finishes from the event loop, not in its destructor.
        QCOMPARE(session.releases, 0);
        QTRY_COMPARE(session.releases, 1);
    }
    QCoreApplication::processEvents();
    QCOMPARE(session.releases, 1);
    QCOMPARE(session.announcements, 1);
    QVERIFY(!session.downloadingWhenReleased);
    QVERIFY(!session.runningWhenReleased);
    const QList<int> expectedEnds =
        deferredReason >= 0 ? QList<int>{deferredReason} : QList<int>{};
    QCOMPARE(session.endedWith, expectedEnds);
}

// The finish queued by a dropped scope belongs to the controller object and
// goes with it; so does a later explicit finish.
void TestVideoEvidenceScope::droppedScopeOfAGoneControllerRunsNothing()
{
    RecordingSession session;
    scopeOf(session).reset();
    const std::shared_ptr<VideoEvidenceScope> kept = scopeOf(session);
    session.anchor.reset();
    kept->finish();
    QCoreApplication::processEvents();
    QCOMPARE(session.releases, 0);
    QCOMPARE(session.announcements, 0);
    QVERIFY(session.endedWith.isEmpty());
}

QTEST_GUILESS_MAIN(TestVideoEvidenceScope)
#include "tst_videoevidencescope.moc"
