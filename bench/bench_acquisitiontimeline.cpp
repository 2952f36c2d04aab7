// The review's timeline model opening a large acquisition beside the sqlite3 program running
// its four reader statements on the same files, and its window query on that timeline beside
// the same window on one a hundred times smaller:
//   bench_acquisitiontimeline [rounds]   (default 5; the median of the rounds counts)
// The acquisition database is written by the real database layer (100 screenshots with their
// files, the recording's start and end) and multiplied with sqlite3 to 20,000 evidence rows,
// each with its file in a folder of its own; the artifacts by the real recorders (100 records
// each), multiplied to 200,000 cookie events and 50,000 certificate observations. The small
// timeline holds 200, 2,000 and 500 of them. Timed: open (the model closed before each
// round), and eventsInRange of a window of 100 evidence events (1,000 calls a round, the
// two timelines in turns).
// Targets: open within 3 times the sqlite3 statements; the window within 1.5 times the small
// timeline's. Exit code 0 when both are met. The model also runs SQLite's quick_check over
// each file before it reads a row; sqlite3 doing the same is printed beside it. Everything
// lives in a temporary folder.

#include "benchtools.h"
#include "sqlitebaseline.h"

#include "review/models/acquisitiontimelinemodel.h"

#include "cookiepanelhost.h"
#include "enginetestsupport.h"
#include "reviewacquisition.h"
#include "reviewartifactcopy.h"
#include "testfiles.h"
#include "tlspanelhost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <tuple>

namespace {

constexpr int Seeds = 100;
constexpr qint64 T0 = 1767225600000; // 2026-01-01T00:00:00Z
constexpr int WindowCalls = 1000;
constexpr double OpenTarget = 3.0;
constexpr double WindowTarget = 1.5;

bool fail(const QString &why)
{
    out() << "failed: " << why << Qt::endl;
    return false;
}

// The timeline's sizes: copies of each seed beyond the seed itself.
struct Size
{
    int evidenceCopies;
    int cookieCopies;
    int certificateCopies;
};

struct TimelineFiles
{
    QString database;
    QString cookies;
    QString certificates;
};

// Every copy's file written in its own folder, as the evidence rows name them.
bool multiplyEvidences(const ReviewAcquisition &acquisition, const QString &database, int copies)
{
    const std::optional<QStringList> paths = multiplyEvidenceRows(database, copies);
    if (!paths)
        return false;
    for (const QString &path : *paths) {
        const QString file = acquisition.path(path);
        if (!(QDir().mkpath(QFileInfo(file).absolutePath()) && writeFile(file, "png")))
            return false;
    }
    return true;
}

// The seeds as the real parts write them, then multiplied.
bool writeAcquisition(const QString &folder, const Size &size, const QString &cookieSeed,
                      const QString &certificateSeed, TimelineFiles *written)
{
    auto acquisition =
        std::make_unique<ReviewAcquisition>(folder, QStringLiteral("C1"), QStringLiteral("A1"));
    for (int i = 0; i < Seeds; ++i) {
        const QString id = QStringLiteral("E%1").arg(i, 3, 10, QLatin1Char('0'));
        if (acquisition->addFile(id, QStringLiteral("shot.png"), "png").isEmpty())
            return fail(QStringLiteral("the seed files could not be written"));
        acquisition->addRecord({id,
                                QStringLiteral("Screenshot"),
                                {},
                                QStringLiteral("Evidences/%1/shot.png").arg(id),
                                QStringLiteral("https://bench.test/%1").arg(i),
                                T0 + i});
    }
    acquisition->addCustodyEvent(T0 - 1000, QStringLiteral("Recording Started"));
    acquisition->addCustodyEvent(T0 + 10000000, QStringLiteral("Recording Ended"));
    *written = {acquisition->path(acquisition->session.acquisitionId() + "-DB.sqlite"),
                acquisition->path(QStringLiteral("cookies.sqlite")),
                acquisition->path(QStringLiteral("certificates.sqlite"))};
    if (!acquisition->writeDatabase(written->database, {})
        || !multiplyEvidences(*acquisition, written->database, size.evidenceCopies))
        return fail(QStringLiteral("the acquisition database could not be written"));
    if (!ReviewArtifactCopy::make(cookieSeed, written->cookies)
        || !ReviewArtifactCopy::make(certificateSeed, written->certificates)
        || !multiplyTimelineRecords(written->cookies, QStringLiteral("SEMANTIC_COOKIE_EVENT"),
                                    size.cookieCopies)
        || !multiplyTimelineRecords(written->certificates,
                                    QStringLiteral("TLS_CERTIFICATE_OBSERVATION"),
                                    size.certificateCopies))
        return fail(QStringLiteral("the artifacts could not be multiplied"));
    return true;
}

// The readers' statements as the model runs them, the evidence types bound by number.
const QString EvidenceStatement = QStringLiteral(
    "SELECT e.ID, COALESCE(e.Event_ID,0), e.TimeStamp_UTC, COALESCE(e.Type,''), "
    "COALESCE(e.Description,''), COALESCE(e.FileName,''), COALESCE(e.FilePath,''), "
    "COALESCE(e.URL,''), COALESCE(c.Event_Description,''), COALESCE(e.Evidence_ID,'') "
    "FROM Evidence e LEFT JOIN ChainOfCustody c ON c.ID=e.Event_ID "
    "WHERE UPPER(COALESCE(e.Type,'')) IN (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,"
    "?16,?17)");
const QStringList EvidenceTypes{"SCREENSHOT",
                                "REGIONSHOT",
                                "PAGESHOT",
                                "PAGESOURCE",
                                "VIDEO",
                                "FILEDOWNLOAD",
                                "AUTOSCROLLPAGESOURCE",
                                "AUTOSCROLLPAGESHOT",
                                "AUTOSCROLLPAGESOURCEPAGESHOT",
                                "DIVAUTOSCROLLPAGESOURCE",
                                "DIVAUTOSCROLLPAGESHOT",
                                "DIVAUTOSCROLLPAGESOURCEPAGESHOT",
                                "WHOIS",
                                "ROBOTS",
                                "SITEMAP",
                                "FILEDOWNLOADASPARTOFEVIDENCE",
                                "MAIL"};
const QString VideoStatement = QStringLiteral("SELECT ID, TimeStamp_UTC, "
                                              "COALESCE(Event_Description,'') FROM "
                                              "ChainOfCustody ORDER BY TimeStamp_UTC, ID");
const QString CookieStatement = QStringLiteral(
    "SELECT run_id, sequence, observed_at_utc, COALESCE(event_type,''), "
    "COALESCE(cookie_name,''), COALESCE(cookie_domain,''), COALESCE(cookie_path,''), "
    "COALESCE(profile_id,''), COALESCE(chromium_change_cause,'') FROM timeline_records "
    "WHERE record_type='SEMANTIC_COOKIE_EVENT'");
const QString CertificateStatement = QStringLiteral(
    "SELECT run_id, sequence, observed_at_utc, COALESCE(event_type,''), "
    "COALESCE(profile_id,''), COALESCE(url,''), COALESCE(host,''), COALESCE(port,-1), "
    "COALESCE(tls_protocol,''), COALESCE(leaf_subject,''), COALESCE(leaf_issuer,''), "
    "COALESCE(leaf_sha256,''), COALESCE(certificate_has_error,0) FROM timeline_records "
    "WHERE record_type='TLS_CERTIFICATE_OBSERVATION'");

// The four statements on their files, each less its process's start-up; with checks, each
// file's quick_check first, as the model runs it before reading.
std::optional<double> readersInSqlite3(int rounds, const TimelineFiles &acquisition,
                                       bool withChecks)
{
    QStringList types;
    for (qsizetype i = 0; i < EvidenceTypes.size(); ++i)
        types << QStringLiteral(".parameter set ?%1 '%2'").arg(i + 1).arg(EvidenceTypes.at(i));
    const QString probe = QStringLiteral("SELECT 1 FROM sqlite_schema LIMIT 0");
    const QStringList checks = withChecks ? QStringList{QStringLiteral("PRAGMA quick_check")}
                                          : QStringList();
    double totalMs = 0;
    for (const auto &[path, parameters, statements] :
         QList<std::tuple<QString, QStringList, QStringList>>{
             {acquisition.database, types,
              checks + QStringList{EvidenceStatement, VideoStatement}},
             {acquisition.cookies, {}, checks + QStringList{CookieStatement}},
             {acquisition.certificates, {}, checks + QStringList{CertificateStatement}}}) {
        const std::optional<Baseline> baseline =
            sqlite3Baseline(rounds, path, {parameters, statements}, probe);
        if (!baseline)
            return std::nullopt;
        totalMs += baseline->statementMs;
    }
    return totalMs;
}

bool open(AcquisitionTimelineModel &model, const TimelineFiles &acquisition)
{
    return model.open(acquisition.database, acquisition.cookies, acquisition.certificates)
           && model.cookieAvailable() && model.certificateAvailable();
}

// One call of eventsInRange over 100 evidence events from first, in milliseconds: the mean
// of 1,000 calls.
double windowMs(const AcquisitionTimelineModel &model, qint64 first)
{
    QElapsedTimer timer;
    timer.start();
    for (int call = 0; call < WindowCalls; ++call)
        model.eventsInRange(first, first + 99);
    return double(timer.nsecsElapsed()) / 1e6 / WindowCalls;
}

// Both windows in turns, so that a change of the machine's load meets both; the medians.
QPair<double, double> windowsInTurns(int rounds, const AcquisitionTimelineModel &large,
                                     const AcquisitionTimelineModel &small)
{
    QList<double> largeMs;
    QList<double> smallMs;
    for (int round = 0; round < 4 * rounds; ++round) {
        largeMs.append(windowMs(large, T0 + 5000));
        smallMs.append(windowMs(small, T0));
    }
    std::sort(largeMs.begin(), largeMs.end());
    std::sort(smallMs.begin(), smallMs.end());
    return {largeMs.at(largeMs.size() / 2), smallMs.at(smallMs.size() / 2)};
}

QString ms(double value)
{
    return QString::number(value, 'f', value < 1 ? 4 : 1);
}

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    const int given = QCoreApplication::arguments().value(1).toInt();
    const int rounds = given > 0 ? given : 5;
    QTemporaryDir folder;
    CookiePanelHost cookies;
    TlsPanelHost certificates;
    if (!folder.isValid() || !hasRoom(folder.path(), 1024) || !cookies.start()
        || !certificates.start())
        return 1;
    cookies.reportAddedCookies(Seeds, QStringLiteral("bench.test"), QStringLiteral("seed"));
    certificates.observeMany(Seeds, QStringLiteral("main"), QStringLiteral("https://b.localhost/"),
                             QStringLiteral("beta"));
    if (!cookies.finalize() || !certificates.finalize()) {
        fail(QStringLiteral("the recorders did not seal their artifacts"));
        return 1;
    }

    TimelineFiles large;
    TimelineFiles small;
    if (!writeAcquisition(folder.filePath(QStringLiteral("large")), {199, 1999, 499},
                          cookies.artifactPath(), certificates.artifactPath(), &large)
        || !writeAcquisition(folder.filePath(QStringLiteral("small")), {1, 19, 4},
                             cookies.artifactPath(), certificates.artifactPath(), &small))
        return 1;

    AcquisitionTimelineModel model;
    if (!open(model, large)) {
        fail(QStringLiteral("the timeline did not open: ") + model.error());
        return 1;
    }
    out() << "large timeline: " << model.count() << " events (evidence "
          << model.sourceCoverage().value("evidence").toMap().value("count").toInt() << ", cookie "
          << model.sourceCoverage().value("cookie").toMap().value("count").toInt()
          << ", certificate "
          << model.sourceCoverage().value("certificate").toMap().value("count").toInt() << ")"
          << Qt::endl;
    const double openMs = medianMs(
        rounds, [&] { model.close(); }, [&] { open(model, large); });
    const std::optional<double> sqlite3Ms = readersInSqlite3(rounds, large, false);
    const std::optional<double> checkedMs = readersInSqlite3(rounds, large, true);
    if (!sqlite3Ms || !checkedMs) {
        fail(QStringLiteral("the sqlite3 program failed"));
        return 1;
    }
    const double openRatio = openMs / *sqlite3Ms;
    out() << "open: model " << ms(openMs) << " ms, sqlite3's four statements " << ms(*sqlite3Ms)
          << " ms, " << QString::number(openRatio, 'f', 2) << "x"
          << (openRatio <= OpenTarget ? "" : "  (over the target)") << Qt::endl;
    out() << "  sqlite3 with each file's quick_check first, as the model checks them: "
          << ms(*checkedMs) << " ms, " << QString::number(openMs / *checkedMs, 'f', 2) << "x"
          << Qt::endl;

    // Copy 50 of the large timeline against the seeds of the small one.
    AcquisitionTimelineModel smaller;
    if (!open(smaller, small)) {
        fail(QStringLiteral("the small timeline did not open"));
        return 1;
    }
    const qsizetype largeEvents = model.eventsInRange(T0 + 5000, T0 + 5099).size();
    const qsizetype smallEvents = smaller.eventsInRange(T0, T0 + 99).size();
    const auto [largeMs, smallMs] = windowsInTurns(rounds, model, smaller);
    const double windowRatio = largeMs / smallMs;
    out() << "eventsInRange of " << largeEvents << " events: " << ms(largeMs) << " ms among "
          << model.count() << ", " << ms(smallMs) << " ms for " << smallEvents << " among "
          << smaller.count() << ", " << QString::number(windowRatio, 'f', 2) << "x"
          << (windowRatio <= WindowTarget ? "" : "  (over the target)") << Qt::endl;
    return openRatio <= OpenTarget && windowRatio <= WindowTarget ? 0 : 2;
}
