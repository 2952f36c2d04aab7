// The cookie timeline's cost, in one run on one disk (a folder under the working
// directory, printed):
// 1. the evidence writer stores 10,000 timeline records (alternately a store signal and
//    a semantic event, each with a full canonical cookie), one durable transaction each
//    (the time their compact JSON takes to make is printed beside it);
// 2. the sqlite3 program inserts the same rows into the same schema in a fresh file, one
//    committed transaction each with synchronous FULL, once with the writer's syncs
//    (journal_mode WAL) and once in the rollback journal the writer used before (DELETE);
//    the ratio of the writer to the first (target: within 1.5x);
// 3. the GUI thread's longest stall while a recorder with a real profile attached records
//    10,000 cookie changes made through the profile's cookie store (2,000 cookies, each set once
//    and then given a new value four times), measured by a 1 ms timer from
//    the first cookie until the artifact holds them all (a reader on a thread of its own
//    tells; target: under 50 ms), then the sealing asked for without waiting, measured by
//    the same timer from the request until its report (target: no gap over 100 ms); how long
//    the writer takes to catch up after the recorder saw the last change, with the time from
//    the first cookie until the artifact holds them all as a ratio of the sqlite3 program
//    inserting the same rows with the writer's syncs (WAL, FULL); the same again for a
//    burst of 2,000 changes (400 cookies), whose catch-up has a target: under 5 s;
// 4. 5,000 cookie changes (1,000 cookies, each set once and then given a new value four
//    times) through a recorder at its 2,000-row limit with the live cookie panel shown,
//    following and filtered by a search, beside the same burst with the panel hidden: the
//    time until the recorder has seen them all and the GUI thread's longest gap (targets:
//    the shown run within 2x of the hidden one, no gap over 50 ms).
// Exit code 0 when everything ran and the targets (ratio, recording gap, sealing gap,
// catch-up, panel) are met, 1
// when one is missed, 2 when the run could not be made.
// Usage: bench_cookietimeline [--stall-only | --panel-only] (part 3 or part 4 alone)

#include "benchtools.h"

#include "traffic/timelines/canonicalcookierecord.h"
#include "traffic/timelines/cookieevidencewriter.h"
#include "traffic/timelines/cookietimelinerecorder.h"
#include "qmlmodels/sortfilterproxymodel.h"

#include "enginebridge/enginecookie.h"

#include "enginetestsupport.h"
#include "livepanelwindow.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "tickgapwatch.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkCookie>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QQuickWebEngineProfile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QWebEngineCookieStore>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

constexpr int Records = 10000;
// 10,000 changes within the engine's limits (180 cookies per domain, 3,300 in all, beyond
// which it evicts): each cookie is set once and then given a new value four times.
constexpr int Cookies = 2000;
constexpr int Settings = 5;
constexpr int Changes = Cookies * Settings;
constexpr int CatchUpCookies = 400;
constexpr int Hosts = 20;
constexpr double TargetRatio = 1.5;
constexpr qint64 TargetGapMs = 50;
constexpr qint64 TargetSealingGapMs = 100;
constexpr qint64 TargetCatchUpMs = 5000;
constexpr int SlowMs = 600000;
constexpr int PanelCookies = 1000;
constexpr int PanelChanges = PanelCookies * Settings;
constexpr double TargetPanelRatio = 2;

QNetworkCookie benchCookie(int index, int setting = 0)
{
    QNetworkCookie cookie(QByteArray("session_") + QByteArray::number(index),
                          QCryptographicHash::hash(QByteArray::number(index) + '/'
                                                       + QByteArray::number(setting),
                                                   QCryptographicHash::Sha256)
                              .toBase64(QByteArray::Base64UrlEncoding));
    cookie.setPath(QStringLiteral("/"));
    cookie.setSecure(index % 2 == 0);
    cookie.setHttpOnly(index % 3 == 0);
    cookie.setSameSitePolicy(QNetworkCookie::SameSite::Lax);
    if (index % 4 != 0)
        cookie.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(30));
    return cookie;
}

// Loopback addresses, each a cookie domain of its own: names under one registrable domain
// share the engine's per-domain limit.
QString benchHost(int index)
{
    return QStringLiteral("127.0.0.%1").arg(index % Hosts + 1);
}

QJsonObject canonicalJson(int index)
{
    QNetworkCookie cookie = benchCookie(index);
    cookie.setDomain(benchHost(index));
    return canonicalCookieToJson(
        makeCanonicalCookieRecord(EngineCookie::fromNetworkCookie(cookie)));
}

// The two shapes of live records the recorder writes for every added cookie.
QJsonObject benchRecord(const QString &runId, int index)
{
    const quint64 sequence = quint64(index) + 1;
    const bool signal = index % 2 == 0;
    QJsonObject record{
        {QStringLiteral("schemaVersion"), 2},
        {QStringLiteral("recordType"),
         signal ? QStringLiteral("QT_COOKIE_SIGNAL") : QStringLiteral("SEMANTIC_COOKIE_EVENT")},
        {QStringLiteral("runId"), runId},
        {QStringLiteral("sequence"), qint64(sequence)},
        {QStringLiteral("observedAtUtc"), utcIsoText(QDateTime::currentDateTimeUtc())},
        {QStringLiteral("monotonicMilliseconds"), qint64(index) * 3},
        {QStringLiteral("profileId"), QStringLiteral("main")},
        {QStringLiteral("chromiumChangeCause"), QStringLiteral("INSERTED")},
        {QStringLiteral("chromiumChangeCauses"), QJsonArray{QStringLiteral("INSERTED")}},
        {QStringLiteral("changeCauseFidelity"), QStringLiteral("observed")},
        {QStringLiteral("changeCauseBasis"), QStringLiteral("cookieAdded without removal")},
        {QStringLiteral("engineFidelityMarks"), QJsonArray{QStringLiteral("creation-time")}},
        {QStringLiteral("cookie"), canonicalJson(index / 2)},
    };
    const QString layer =
        QStringLiteral("QWebEngineCookieStore-cookieAdded-cookieRemoved-via-engine-bridge");
    if (signal) {
        record.insert(QStringLiteral("signal"), QStringLiteral("cookieAdded"));
        record.insert(QStringLiteral("signalLayer"), layer);
        return record;
    }
    record.insert(QStringLiteral("eventType"), QStringLiteral("ADDED"));
    record.insert(QStringLiteral("rawSequence"), qint64(sequence - 1));
    record.insert(QStringLiteral("sourceQtSignalSequences"), QJsonArray{qint64(sequence - 1)});
    record.insert(QStringLiteral("sourceSignalLayer"), layer);
    record.insert(QStringLiteral("details"), QStringLiteral("Cookie added."));
    record.insert(QStringLiteral("derivation"),
                  QStringLiteral("engine-bridge-observed-change-cause"));
    return record;
}

double perSecond(int count, qint64 elapsedNs)
{
    return elapsedNs > 0 ? count * 1e9 / double(elapsedNs) : 0;
}

// Part 1; the rate, 0 when a write failed.
double writerRate(const QString &path)
{
    const QString runId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QList<QJsonObject> records;
    QList<QByteArray> serialized;
    for (int i = 0; i < Records; ++i)
        records.append(benchRecord(runId, i));
    // What the recorder spends on the GUI thread to hand a record over, beside the writing.
    QElapsedTimer serializing;
    serializing.start();
    for (const QJsonObject &record : std::as_const(records))
        serialized.append(QJsonDocument(record).toJson(QJsonDocument::Compact));
    out() << "compact JSON of " << Records << " records: " << serializing.elapsed() << " ms\n";
    CookieEvidenceWriter writer(path, [](const QString &message) {
        out() << "writer error: " << message << '\n';
    });
    if (writer.previousSequence())
        return 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < Records; ++i) {
        if (!writer.writeRecord(serialized.at(i), records.at(i)))
            return 0;
    }
    const qint64 elapsed = timer.nsecsElapsed();
    out() << "average record " << serialized.last().size() << " bytes of JSON\n";
    return writer.finalizeAndReport().complete ? perSecond(Records, elapsed) : 0;
}

// The writer's rows as one committed transaction each, for the sqlite3 program, in
// journalMode with synchronous FULL.
bool writeInsertScript(const QString &source, const QString &script, const QByteArray &journalMode)
{
    QProcess dump;
    dump.start(QStringLiteral("sqlite3"),
               {QStringLiteral("-batch"), QStringLiteral("-readonly"), source,
                QStringLiteral(".mode insert timeline_records"),
                QStringLiteral("SELECT * FROM timeline_records ORDER BY rowid")});
    if (!dump.waitForFinished(SlowMs) || dump.exitCode() != 0)
        return false;
    const QByteArray marker("\nINSERT INTO ");
    const QByteArray rows = '\n' + dump.readAllStandardOutput();
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("PRAGMA journal_mode=" + journalMode + ";\nPRAGMA synchronous=FULL;\n");
    for (qsizetype at = rows.indexOf(marker); at >= 0;) {
        const qsizetype next = rows.indexOf(marker, at + 1);
        file.write("BEGIN;" + rows.mid(at, next < 0 ? -1 : next - at) + "\nCOMMIT;\n");
        at = next;
    }
    return file.flush();
}

// Part 2, and the baseline of part 3: the rate of the sqlite3 program inserting the rows of
// source, 0 when the program failed.
double sqlite3Rate(const QString &source, const QString &fresh, const QByteArray &journalMode)
{
    bool ok = false;
    const QString schema = runSqlite3(source, QStringLiteral(".schema")).join('\n');
    runSqlite3(fresh, schema, &ok, false);
    const QString script = fresh + QStringLiteral(".sql");
    const QString rowCount =
        sqlite3Value(source, QStringLiteral("SELECT COUNT(*) FROM timeline_records"));
    if (!ok || !writeInsertScript(source, script, journalMode))
        return 0;
    QProcess program;
    QElapsedTimer timer;
    timer.start();
    program.start(QStringLiteral("sqlite3"),
                  {QStringLiteral("-batch"), fresh, QStringLiteral(".read ") + script});
    if (!program.waitForFinished(SlowMs) || program.exitCode() != 0
        || !program.readAllStandardError().isEmpty())
        return 0;
    const qint64 elapsed = timer.nsecsElapsed();
    const QString stored =
        sqlite3Value(fresh, QStringLiteral("SELECT COUNT(*) FROM timeline_records"));
    return stored == rowCount ? perSecond(rowCount.toInt(), elapsed) : 0;
}

// The ADDED events the artifact holds, read through the type index.
qint64 storedChanges(QSqlDatabase &reader)
{
    QSqlQuery query(reader);
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM timeline_records WHERE record_type = "
                                   "'SEMANTIC_COOKIE_EVENT' AND event_type IN ('ADDED', "
                                   "'UPDATED')"))
        || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

// Until the artifact holds the event of every change, read on a thread of its own so that the GUI
// thread's gaps are the recorder's alone.
bool waitForWriter(const QString &artifact, int changes)
{
    std::atomic<int> state{0}; // 0 waiting, 1 all stored, 2 given up
    std::unique_ptr<QThread> poller(QThread::create([&] {
        const QString name = QStringLiteral("bench-reader");
        {
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            reader.setDatabaseName(artifact);
            reader.setConnectOptions(
                QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
            QElapsedTimer waited;
            waited.start();
            while (reader.open() && waited.elapsed() < SlowMs) {
                if (storedChanges(reader) >= changes) {
                    state = 1;
                    break;
                }
                QThread::msleep(100);
            }
        }
        QSqlDatabase::removeDatabase(name);
        if (state == 0)
            state = 2;
    }));
    poller->start();
    SignalWait::polling([&] { return state != 0; }, SlowMs + 10000, 100);
    poller->wait();
    return state == 1;
}

// Sets the cookies in slices from the event loop, as pages would, not in one long call:
// changes of cookies, each set once and then given new values.
void setCookiesInSlices(QWebEngineCookieStore *store, int first, int cookies, int changes)
{
    constexpr int Slice = 50;
    for (int change = first; change < std::min(first + Slice, changes); ++change) {
        const int index = change % cookies;
        store->setCookie(benchCookie(index, change / cookies),
                         QUrl(QStringLiteral("http://%1/").arg(benchHost(index))));
    }
    if (first + Slice < changes)
        QTimer::singleShot(0, store, [=] {
            setCookiesInSlices(store, first + Slice, cookies, changes);
        });
}

// A recorder with a real persistent profile attached under "main"; false when refused.
bool attachBenchProfile(CookieTimelineRecorder &recorder, QQuickWebEngineProfile &profile,
                        const QString &folder, const QString &name)
{
    profile.setOffTheRecord(false);
    profile.setStorageName(QStringLiteral("bench-") + name);
    profile.setPersistentStoragePath(QDir(folder).filePath(QStringLiteral("profile-") + name));
    if (recorder.attachProfile(&profile, QStringLiteral("main"))
        && SignalWait::until(&recorder, &CookieTimelineRecorder::snapshotStatusChanged,
                             [&] { return recorder.snapshotStatus() != QLatin1String("pending"); },
                             60000))
        return true;
    out() << "profile not attached: " << recorder.lastError() << '\n';
    return false;
}

struct StallResult
{
    bool ran = false;
    qint64 recordingGapMs = 0; // from the first cookie until the artifact holds them all
    QString description;
    qint64 sealingMs = 0;    // from asking for the sealing until its report
    qint64 sealingGapMs = 0; // the GUI thread's longest gap meanwhile
    qint64 catchUpMs = 0;  // from the recorder seeing the last change until the file holds it
    qint64 storedMs = 0;   // from the first cookie until the file holds them all
    qint64 programMs = 0;  // the sqlite3 program inserting the same rows, the writer's syncs
};

// The sealing of part 3 as the session's end asks for it, the GUI thread watched until the
// report; false when not sealed.
bool sealWithoutWaiting(CookieTimelineRecorder &recorder, StallResult &result)
{
    bool reported = false;
    QObject::connect(&recorder, &CookieTimelineRecorder::finalizationReported, &recorder,
                     [&reported] { reported = true; });
    TickGapWatch watch(1);
    QElapsedTimer sealing;
    watch.start();
    sealing.start();
    recorder.requestFinalization();
    SignalWait::until(
        &recorder, &CookieTimelineRecorder::finalizationReported, [&reported] { return reported; },
        SlowMs);
    result.sealingMs = sealing.elapsed();
    watch.stop();
    result.sealingGapMs = watch.longestGapMs();
    return reported && recorder.sqliteFinalized();
}

// Part 3, a burst of cookies each set Settings times.
StallResult guiStall(const QString &folder, const QString &name, int cookies)
{
    StallResult result;
    const int changes = cookies * Settings;
    QQuickWebEngineProfile profile;
    const QString artifact = QDir(folder).filePath(name + QStringLiteral("-Cookies.sqlite"));
    CookieTimelineRecorder recorder(artifact, nullptr, 2000);
    if (!attachBenchProfile(recorder, profile, folder, name))
        return result;
    TickGapWatch watch(1);
    QElapsedTimer phase;
    watch.start();
    phase.start();
    watch.noteProgress(QStringLiteral("setting cookies"));
    setCookiesInSlices(profile.cookieStore(), 0, cookies, changes);
    const bool seen = SignalWait::until(
        &recorder, &CookieTimelineRecorder::countsChanged,
        [&] { return recorder.addedCount() + recorder.updatedCount() >= quint64(changes); },
        SlowMs);
    const qint64 seenMs = phase.restart();
    out() << "recorder saw " << recorder.addedCount() << " added, " << recorder.removedCount()
          << " removed, " << recorder.updatedCount() << " updated in " << seenMs << " ms\n";
    watch.noteProgress(QStringLiteral("writer catching up"));
    const bool drained = seen && waitForWriter(artifact, changes);
    result.catchUpMs = phase.restart();
    result.storedMs = seenMs + result.catchUpMs;
    out() << "writer caught up " << result.catchUpMs << " ms later\n";
    watch.stop();
    result.recordingGapMs = watch.longestGapMs();
    result.description = watch.describe(watch.longestGapNotDuringStall());
    const bool sealed = sealWithoutWaiting(recorder, result);
    if (!sealed)
        out() << "NOT sealed: " << recorder.sqliteFinalizationError() << '\n';
    const QString rows =
        sqlite3Value(artifact, QStringLiteral("SELECT COUNT(*) FROM timeline_records"));
    const double rate =
        sealed
            ? sqlite3Rate(artifact,
                          QDir(folder).filePath(name + QStringLiteral("-sqlite3.sqlite")), "WAL")
            : 0;
    result.programMs = rate > 0 ? qint64(rows.toDouble() * 1000 / rate) : 0;
    result.ran = seen && drained && sealed && rate > 0;
    return result;
}

struct BurstResult
{
    bool ran = false;
    qint64 elapsedMs = 0; // from the first cookie until the recorder has seen them all
    qint64 longestGapMs = 0;
    QString description;
};

// Part 4, one of its two runs.
BurstResult panelBurst(const QString &folder, bool shown)
{
    BurstResult result;
    const QString name = shown ? QStringLiteral("panel-shown") : QStringLiteral("panel-hidden");
    QQuickWebEngineProfile profile;
    CookieTimelineRecorder recorder(QDir(folder).filePath(name + QStringLiteral("-Cookies.sqlite")),
                                    nullptr, 2000);
    if (!attachBenchProfile(recorder, profile, folder, name))
        return result;
    QQmlEngine engine;
    // Following and searching.
    const std::unique_ptr<QQuickWindow> window = showLivePanel(
        engine, "CookieTimeline", 1140, &recorder, QStringLiteral("127.0.0.1"), shown);
    if (!window)
        return result;
    TickGapWatch watch(1);
    QElapsedTimer phase;
    watch.start();
    phase.start();
    watch.noteProgress(name);
    setCookiesInSlices(profile.cookieStore(), 0, PanelCookies, PanelChanges);
    const bool seen = SignalWait::until(
        &recorder, &CookieTimelineRecorder::countsChanged,
        [&] { return recorder.addedCount() + recorder.updatedCount() >= PanelChanges; }, SlowMs);
    result.elapsedMs = phase.elapsed();
    watch.stop();
    out() << name << ": " << recorder.rowCount() << " rows kept, "
          << livePanelOf(*window)->property("filteredCount").toInt()
          << " shown\n";
    result.ran = seen && recorder.rowCount() == 2000 && recorder.finalize();
    result.longestGapMs = watch.longestGapMs();
    result.description = watch.describe(watch.longestGapNotDuringStall());
    return result;
}

} // namespace

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    QTemporaryDir folder(
        QDir::current().filePath(QStringLiteral("bench_cookietimeline-XXXXXX")));
    if (!folder.isValid())
        return 2;
    out() << "folder " << folder.path() << " (under the working directory)\n";

    SortFilterProxyModel::registerQmlTypes();
    const bool stallOnly = app->arguments().contains(QStringLiteral("--stall-only"));
    const bool panelOnly = app->arguments().contains(QStringLiteral("--panel-only"));
    const QString writerFile = folder.filePath(QStringLiteral("writer-Cookies.sqlite"));
    const bool onePart = stallOnly || panelOnly;
    const double writer = onePart ? 1 : writerRate(writerFile);
    const double program =
        onePart ? 1
                : sqlite3Rate(writerFile, folder.filePath(QStringLiteral("sqlite3-wal.sqlite")),
                              "WAL");
    const double previousMode =
        onePart ? 1
                : sqlite3Rate(writerFile, folder.filePath(QStringLiteral("sqlite3-delete.sqlite")),
                              "DELETE");
    StallResult stall;
    StallResult catchUp;
    stall.ran = catchUp.ran = panelOnly;
    if (!panelOnly) {
        stall = guiStall(folder.path(), QStringLiteral("stall"), Cookies);
        catchUp = guiStall(folder.path(), QStringLiteral("catchup"), CatchUpCookies);
    }
    BurstResult hidden;
    BurstResult shown;
    hidden.ran = shown.ran = stallOnly;
    if (!stallOnly) {
        hidden = panelBurst(folder.path(), false);
        shown = panelBurst(folder.path(), true);
    }
    const double panelRatio =
        hidden.elapsedMs > 0 ? double(shown.elapsedMs) / double(hidden.elapsedMs) : 0;

    const double ratio = writer > 0 ? program / writer : 0;
    const auto storedRatio = [](const StallResult &burst) {
        return burst.programMs > 0 ? double(burst.storedMs) / double(burst.programMs) : 0;
    };
    out() << qSetRealNumberPrecision(4) << "\n"
          << "| measurement                       | result          | target      |\n"
          << "| writer, records/s                 | " << writer << " | |\n"
          << "| sqlite3 program, WAL, rows/s      | " << program << " | |\n"
          << "| sqlite3 program, DELETE, rows/s   | " << previousMode << " | |\n"
          << "| sqlite3 WAL / writer              | " << ratio << "x | under " << TargetRatio
          << "x |\n"
          << "| longest GUI gap while recording   | " << stall.recordingGapMs << " ms | under "
          << TargetGapMs << " ms |\n"
          << "| sealing, request to report        | " << stall.sealingMs << " ms | |\n"
          << "| longest GUI gap while sealing     | " << stall.sealingGapMs << " ms | under "
          << TargetSealingGapMs << " ms |\n"
          << "| 10,000 changes, writer catch-up   | " << stall.catchUpMs << " ms | |\n"
          << "| 10,000 stored / sqlite3 WAL       | " << stall.storedMs << " / " << stall.programMs
          << " ms, " << storedRatio(stall) << "x | |\n"
          << "| 2,000 changes, writer catch-up    | " << catchUp.catchUpMs << " ms | under "
          << TargetCatchUpMs << " ms |\n"
          << "| 2,000 stored / sqlite3 WAL        | " << catchUp.storedMs << " / "
          << catchUp.programMs << " ms, " << storedRatio(catchUp) << "x | |\n"
          << "| 5,000 changes, panel hidden       | " << hidden.elapsedMs << " ms | |\n"
          << "| 5,000 changes, panel shown        | " << shown.elapsedMs << " ms | |\n"
          << "| shown / hidden                    | " << panelRatio << "x | within "
          << TargetPanelRatio << "x |\n"
          << "| longest GUI gap, panel hidden     | " << hidden.longestGapMs << " ms | under "
          << TargetGapMs << " ms |\n"
          << "| longest GUI gap, panel shown      | " << shown.longestGapMs << " ms | under "
          << TargetGapMs << " ms |\n"
          << "longest gap: " << stall.description << '\n'
          << "longest gap, panel shown: " << shown.description << '\n';
    if (writer <= 0 || program <= 0 || previousMode <= 0 || !stall.ran || !catchUp.ran
        || !hidden.ran || !shown.ran) {
        out() << "run incomplete\n";
        return 2;
    }
    const bool panelMet = stallOnly
                          || (panelRatio <= TargetPanelRatio && hidden.longestGapMs < TargetGapMs
                              && shown.longestGapMs < TargetGapMs);
    const bool stallMet = panelOnly
                          || (stall.recordingGapMs < TargetGapMs
                              && stall.sealingGapMs < TargetSealingGapMs
                              && catchUp.catchUpMs < TargetCatchUpMs);
    const bool met = ratio <= TargetRatio && stallMet && panelMet;
    out() << (met ? "targets met" : "target NOT met") << '\n';
    return met ? 0 : 1;
}
