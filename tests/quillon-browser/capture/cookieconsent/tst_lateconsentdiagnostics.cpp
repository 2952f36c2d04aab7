/*
 * Loads pages under a host name the diagnostic covers, lets the consent search run out, and checks
 * the snapshots logged afterwards. The log is the sole source for the sampling checks: helpers
 * filter its lines by prefix, wait for a given text and parse the sample lines into verdict and
 * values. One test follows a run through its three samples, the other cuts a run short by loading
 * another page. Both build a new controller over the server and package folder that the init slot
 * prepared.
 */
#include "capture/cookieconsent/cookieconsentcontroller.h"

#include "enginebridge/frametree.h"
#include "rulepackage/zipextraction.h"

#include "consenttestsite.h"
#include "consentviewfixture.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "platformhosts.h"
#include "signalwait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString TikTok = QStringLiteral("www.tiktok.com");
const QString Prefix = QStringLiteral("CookieConsentLateDiagnostic diagnostic-only; no action");
const QString StartupCategory = QStringLiteral("sablonet.startup");

// One parsed sample line: the verdict is the text between the host and the JSON, the values are
// the JSON object itself.
struct Sample
{
    QString verdict;
    QJsonObject values;
};

// The diagnostic's lines of the start-up category.
QStringList diagnosticLines(const LogCapture &log)
{
    // filter keeps lines that contain the prefix at whatever position; samples() is stricter and
    // asks for it at the start.
    return log.messagesInCategory(StartupCategory).filter(Prefix);
}

// The sample lines: prefix, host, verdict and the values as compact JSON.
QList<Sample> samples(const LogCapture &log)
{
    QList<Sample> found;
    // The trailing space belongs to the lead, so the verdict cut out below starts at its first
    // letter.
    const QString lead = Prefix + QLatin1Char(' ') + TikTok + QLatin1Char(' ');
    for (const QString &line : diagnosticLines(log)) {
        // This is the index of the space before the brace: the verdict ends there, and the JSON
        // starts one character later. It is -1 for a line without an object, which is then
        // skipped.
        const qsizetype json = line.indexOf(QStringLiteral(" {"));
        if (!line.startsWith(lead) || json < 0)
            continue;
        // Text that does not parse gives an empty object. The sample still counts towards the
        // size, but its missing values then fail checks such as "available".
        found.append({line.mid(lead.size(), json - lead.size()),
                      QJsonDocument::fromJson(line.mid(json + 1).toUtf8()).object()});
    }
    return found;
}

// Waits until a line holding the text was logged; the log has no signal, so
// a slow timer drives the checks.
bool waitForLine(const LogCapture &log, const QString &text, int timeoutMs)
{
    // A matching line may be noticed up to about 250 ms after it was logged, which is small
    // against the timeouts used here.
    QTimer poll;
    poll.start(250);
    return SignalWait::until(&poll, &QTimer::timeout,
                             [&] { return !diagnosticLines(log).filter(text).isEmpty(); },
                             timeoutMs);
}

} // namespace

// After an empty consent search on a TikTok page, three snapshots of the page
// are logged, read-only, on the start-up category: they show a banner that
// came too late for the search.
class TestLateConsentDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void samplesALateBanner();
    void navigationEndsTheSampling();

private:
    std::unique_ptr<CookieConsentController> makeController() const;

    LocalHttpServer m_server;
    QTemporaryDir m_folders;
};

void TestLateConsentDiagnostics::initTestCase()
{
    QVERIFY(m_folders.isValid());
    QVERIFY(PlatformHosts::listen(m_server));
    ConsentTestSite::serve(m_server);
    // makeController() passes this same folder in its locations, so the package must be written
    // before a test slot runs.
    QVERIFY(ConsentTestSite::writePackage(m_folders.path()));
    FrameTree::startTracking();
    QVERIFY(EngineTestSupport::waitForBridge());
}

// The caller owns the controller and lends a raw pointer to its view fixture. The tests declare
// the controller before the page, so the page is destroyed first.
std::unique_ptr<CookieConsentController> TestLateConsentDiagnostics::makeController() const
{
    const ConsentRulePackage::Locations locations{
        QString(), m_folders.path(), sevenZipLibraryPath(QCoreApplication::applicationDirPath())};
    return std::make_unique<CookieConsentController>(CookieConsentController::AcceptAll, nullptr,
                                                     locations, 0);
}

void TestLateConsentDiagnostics::samplesALateBanner()
{
    // Created before the controller and the page, so lines logged while either starts up are
    // captured too.
    LogCapture log;
    const auto controller = makeController();
    ConsentViewFixture page(controller.get());
    QElapsedTimer clock;
    // Started before the load, so the measured time covers load and search together and cannot
    // fall below the search budget if the search used it up.
    clock.start();
    QVERIFY(page.load(TikTok, QStringLiteral("/consent/tiktok-late")));
    QVERIFY(page.waitForFinished());
    QVERIFY(clock.elapsed() >= CookieConsentController::TikTokSearchBudgetMs);
    // An empty search still finishes as a success: the flag is true although no banner was found.
    QCOMPARE(page.finished.constFirst(), (QVariantList{TikTok, true}));
    // The last sample is planned 15 s after the search timeout, so 40 s leaves ample room for slow
    // runs. Once this line is logged, the log can be read as complete.
    QVERIFY(waitForLine(log, QStringLiteral("sampling ended"), 40000));

    const QStringList lines = diagnosticLines(log);
    QCOMPARE(lines.filter(QStringLiteral("scheduled at timeout, +5000ms, +15000ms; samples are not "
                                         "continuous; closed shadow roots and iframe documents "
                                         "excluded"))
                 .size(),
             1);
    const QList<Sample> taken = samples(log);
    QCOMPARE(taken.size(), 3);
    QCOMPARE(taken.at(0).verdict,
             QStringLiteral("NOT FOUND AT SAMPLE (does not mean never appeared)"));
    QCOMPARE(taken.at(1).verdict, QStringLiteral("VISIBLE BANNER FOUND AT SAMPLE"));
    QCOMPARE(taken.at(2).verdict, QStringLiteral("VISIBLE BANNER FOUND AT SAMPLE"));
    // The offsets pair with the samples by position, so this loop also checks the order in which
    // they were logged.
    const QList<int> offsets = {0, 5000, 15000};
    for (int i = 0; i < taken.size(); ++i) {
        const QJsonObject &values = taken.at(i).values;
        QCOMPARE(values.value(QStringLiteral("plannedOffsetAfterTimeoutMs")).toInt(), offsets.at(i));
        QVERIFY(values.value(QStringLiteral("available")).toBool());
        QVERIFY(values.value(QStringLiteral("diagnosticOnly")).toBool());
        // Compared as a JSON value on purpose: toBool() would return false for a missing key as
        // well, while a missing key yields an undefined value that differs from false.
        QCOMPARE(values.value(QStringLiteral("continuousObservation")), QJsonValue(false));
        QCOMPARE(values.value(QStringLiteral("searchDeadlineMs")).toInt(), 10000);
        QCOMPARE(values.value(QStringLiteral("packageVersion")).toString(),
                 QString::fromLatin1(ConsentTestSite::PackageVersion));
        // The attempt starts one search deadline before the timeout, so the lower bounds are
        // 10000, 15000 and 25000 ms. There is no upper bound, as a busy machine may sample late.
        QVERIFY(values.value(QStringLiteral("elapsedSinceAttemptMs")).toInteger()
                >= 10000 + offsets.at(i));
        QVERIFY(values.value(QStringLiteral("nodesVisited")).toInt() > 0);
    }
    // The sample at +5000 ms, the first one expected to see the banner. Each count is exactly 1,
    // so a banner counted twice fails as well.
    const QJsonObject &late = taken.at(1).values;
    QCOMPARE(late.value(QStringLiteral("bannerHostCount")).toInt(), 1);
    QCOMPARE(late.value(QStringLiteral("bannerOpenShadowRootCount")).toInt(), 1);
    QCOMPARE(late.value(QStringLiteral("innerVisibleCount")).toInt(), 1);
    QCOMPARE(late.value(QStringLiteral("allowVisibleCount")).toInt(), 1);
    QCOMPARE(late.value(QStringLiteral("declineVisibleCount")).toInt(), 1);
    QCOMPARE(late.value(QStringLiteral("recognizedVisibleBannerCount")).toInt(), 1);
    // No host element at the timeout against one at +5000 ms: this contrast is what marks the
    // banner as late.
    QCOMPARE(taken.at(0).values.value(QStringLiteral("bannerHostCount")).toInt(), 0);
    const QStringList ended = lines.filter(QStringLiteral("sampling ended"));
    QCOMPARE(ended.size(), 1);
    QVERIFY2(ended.constFirst().contains(QStringLiteral("\"sampling-complete\"")),
             qPrintable(ended.constFirst()));
    QVERIFY(ended.constFirst().contains(QStringLiteral("completedSamples 3")));
    // Diagnostic only: nothing was clicked and the outcome stayed a success.
    QCOMPARE(page.finished.size(), 1);
    QCOMPARE(page.clicks.size(), 0);
}

void TestLateConsentDiagnostics::navigationEndsTheSampling()
{
    LogCapture log;
    const auto controller = makeController();
    ConsentViewFixture page(controller.get());
    // This page is expected to end its search empty too, which is what starts the sampling.
    QVERIFY(page.load(TikTok, QStringLiteral("/consent/plain")));
    QVERIFY(page.waitForFinished());
    // The first sample is planned at offset 0, so it follows the finish closely. Waiting for it
    // fixes the number of completed samples at 1 before the page changes.
    QVERIFY(waitForLine(log, QStringLiteral("NOT FOUND AT SAMPLE"), 10000));
    // Has to happen before the second sample, 5 s after the timeout. No wait follows the load, so
    // the closing line must already be logged when load() returns.
    QVERIFY(page.load(QStringLiteral("site-a.test"), QStringLiteral("/consent/plain")));
    const QStringList ended = diagnosticLines(log).filter(QStringLiteral("sampling ended"));
    QCOMPARE(ended.size(), 1);
    // The engine reports the new URL before the load's start.
    QVERIFY2(ended.constFirst().contains(QStringLiteral("\"url-changed\""))
                 || ended.constFirst().contains(QStringLiteral("\"navigation-or-reload\"")),
             qPrintable(ended.constFirst()));
    QVERIFY(ended.constFirst().contains(QStringLiteral("completedSamples 1")));
    // The +5000 ms sample never comes.
    EngineTestSupport::runEventLoop(6000);
    // The 6 s wait runs past the planned 5 s offset, so a timer left running would have added a
    // second sample by now.
    QCOMPARE(samples(log).size(), 1);
}

PLATFORM_ENGINE_TEST_MAIN(TestLateConsentDiagnostics)

#include "tst_lateconsentdiagnostics.moc"
