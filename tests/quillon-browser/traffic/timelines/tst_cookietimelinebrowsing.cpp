/*
 * Loads pages from a local site into the views of two persistent profiles and compares the records
 * stored in the SQLite artifact with the step table and with a second set of observers on the same
 * profiles. The first test browses, finalizes, reads the artifact back and checks numbering,
 * signals and derived events. The second opens the same folder and artifact again and expects the
 * cookies left behind as snapshot events. Both share the folder, the first run's id and its last
 * sequence, so they depend on Qt Test running the slots in declaration order.
 */
#include "traffic/timelines/cookietimelinerecorder.h"

#include "enginebridge/cookiechangeobserver.h"

#include "cookieartifactcheck.h"
#include "cookietestsite.h"
#include "cookietimelinerecords.h"
#include "enginetestsupport.h"
#include "signalwait.h"

#include <QDateTime>
#include <QJsonArray>
#include <QQuickWebEngineProfile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

namespace {

using CookieTimelineRecords::ofType;

// None of these bytes can begin a UTF-8 sequence, so the value has no text form and must appear as
// "base64:" followed by its encoding wherever text is shown.
const QByteArray BinaryValue("\xff\xfe\x80", 3);
// Weakest first.
const QStringList FidelityOrder = {"unknown", "inferred", "requested", "observed"};
// A script has no call in document.cookie to delete a cookie; writing it again with an expiry in
// the past is what removes it.
const QByteArray ScriptExpiry = "expires=Thu, 01 Jan 1970 00:00:00 GMT";

// One step of the browsing: a page loaded in a profile's view, which sets cookies by its
// response's lines or its script, and the semantic events it must give, each
// "PROFILE EVENT name=value CAUSE" with " (was VALUE)" for a previous cookie; a cause of
// "A|B" accepts either (the bridge infers a response's deletion from its Set-Cookie line when
// that line arrives in time, and otherwise says it does not know).
struct Step
{
    // Must be "main" or "split": BrowsingRun::view() looks it up with operator[], which would
    // insert an empty pointer for another id.
    QString profile;
    QList<QByteArray> lines;
    QByteArray script;
    // Lets a short-lived cookie run out before the page is loaded; 0 skips the wait.
    int waitBeforeMs = 0;
    // Their number tells browse() how long to wait, and their order is compared position by
    // position with the recorded events.
    QStringList events;
};

// Two days ahead keeps the cookie alive into the second run. The date is taken when the steps are
// built, so it cannot go stale as a fixed date would.
QByteArray futureExpiry()
{
    return QDateTime::currentDateTimeUtc().addDays(2).toString(Qt::RFC2822Date).toLatin1();
}

// The steps build on one another, so moving one changes what later ones must expect. In "main",
// fresh goes 1, 1, 2, 3, is removed, and later comes back as 4: that last step is ADDED and not
// UPDATED because of the removal. The 15 steps give 19 events, five of them from the single page
// that sets attrs, until, bin, sec and sess.
QList<Step> firstRunSteps()
{
    // Neither this nor the update cause below may contain a space: matches() cuts the expected
    // text at spaces and takes the fourth field as the whole cause.
    const QString responseRemoval = QStringLiteral("EXPIRED_OVERWRITE|UNKNOWN_DELETION");
    const QString update = QStringLiteral("OVERWRITE+INSERTED");
    return {
        {"main", {"fresh=1; Path=/; Max-Age=3600"}, {}, 0, {"main ADDED fresh=1 INSERTED"}},
        // The engine replaces an identical cookie like any other: a pair, not nothing.
        {"main", {"fresh=1; Path=/; Max-Age=3600"}, {}, 0,
         {"main UPDATED fresh=1 " + update + " (was 1)"}},
        {"main", {"fresh=2; Path=/; Max-Age=3600"}, {}, 0,
         {"main UPDATED fresh=2 " + update + " (was 1)"}},
        {"main", {}, CookieTestSite::cookieScript({"fresh=3; path=/; max-age=3600"}), 0,
         {"main UPDATED fresh=3 " + update + " (was 2)"}},
        {"main", {"fresh=; Path=/; Max-Age=0"}, {}, 0, {"main REMOVED fresh=3 " + responseRemoval}},
        {"main", {"old=1; Path=/; Max-Age=3600"}, {}, 0, {"main ADDED old=1 INSERTED"}},
        {"main", {"old=; Path=/; Expires=Thu, 01 Jan 1970 00:00:00 GMT"}, {}, 0,
         {"main REMOVED old=1 " + responseRemoval}},
        {"main", {"brief=1; Path=/; Max-Age=1"}, {}, 0, {"main ADDED brief=1 INSERTED"}},
        // The engine notices the expiry when the next page reads its cookies.
        {"main", {}, {}, 1500, {"main REMOVED brief=1 EXPIRED"}},
        {"main", {}, CookieTestSite::cookieScript({"scripted=1; path=/"}), 0,
         {"main ADDED scripted=1 INSERTED"}},
        {"main", {}, CookieTestSite::cookieScript({"scripted=; path=/; " + ScriptExpiry}), 0,
         {"main REMOVED scripted=1 UNKNOWN_DELETION"}},
        {"main",
         {"attrs=1; Path=/shop; Domain=a.localhost; Max-Age=3600; HttpOnly; SameSite=Lax",
          "until=1; Path=/; Expires=" + futureExpiry() + "; SameSite=Strict",
          "bin=" + BinaryValue + "; Path=/; Max-Age=3600",
          "sec=1; Path=/; Max-Age=3600; Secure; SameSite=None", "sess=1; Path=/"},
         {},
         0,
         {"main ADDED attrs=1 INSERTED", "main ADDED until=1 INSERTED",
          "main ADDED bin=base64:" + BinaryValue.toBase64() + " INSERTED",
          "main ADDED sec=1 INSERTED", "main ADDED sess=1 INSERTED"}},
        // The same name in the other profile is another cookie, whatever the order.
        {"split", {"fresh=9; Path=/; Max-Age=3600"}, {}, 0, {"split ADDED fresh=9 INSERTED"}},
        {"main", {"fresh=4; Path=/; Max-Age=3600"}, {}, 0, {"main ADDED fresh=4 INSERTED"}},
        {"split", {"fresh=10; Path=/; Max-Age=3600"}, {}, 0,
         {"split UPDATED fresh=10 " + update + " (was 9)"}},
    };
}

// The persistent cookies the first run leaves in each profile, by name.
const std::map<QString, QSet<QString>> LeftByFirstRun = {
    {"main", {"attrs", "until", "bin", "sec", "fresh"}},
    {"split", {"fresh"}},
};

// One change the bridge reported, seen by an observer of the test's own on the same profile.
struct WitnessedChange
{
    // The id is copied from the observer's connection, since the two profiles' changes arrive in
    // one common list.
    QString profile;
    // Already passed through causeRecorded(), so it can be compared with the recorded text
    // directly.
    QString cause;
    // Name and value stay raw bytes; turning them into text here would lose those that are not
    // UTF-8 before they are compared.
    QByteArray name;
    QByteArray value;
    QString fidelity;
    QString basis;
};

// Puts a record into the form of the step table, for example "main UPDATED fresh=2
// OVERWRITE+INSERTED (was 1)". A missing cause becomes "-", which keeps the later fields at their
// positions.
QString eventText(const QJsonObject &record)
{
    const QJsonObject cookie = record.value("cookie").toObject();
    // One arg() call with five texts replaces the markers in a single pass, so a percent sign
    // inside a cookie value is not taken for a marker.
    QString text = QStringLiteral("%1 %2 %3=%4 %5")
                       .arg(record.value("profileId").toString(),
                            record.value("eventType").toString(),
                            cookie.value("name").toString(), cookie.value("value").toString(),
                            record.value("chromiumChangeCause").toString(QStringLiteral("-")));
    // Asks whether the member exists and not whether its value is empty, so a replaced cookie with
    // an empty value still shows as "(was )".
    if (record.contains("previousCookie"))
        text += QStringLiteral(" (was %1)")
                    .arg(record.value("previousCookie").toObject().value("value").toString());
    return text;
}

// Fields 0 to 2 are profile, event type and name=value, field 3 is the cause and the rest is the
// previous value. "main REMOVED old=1 UNKNOWN_DELETION" matches an expected cause of
// "EXPIRED_OVERWRITE|UNKNOWN_DELETION" because one alternative is equal. Cookie names and values
// in the steps must therefore contain no spaces.
bool matches(const QString &event, const QString &expected)
{
    const QString expectedHead = expected.section(' ', 0, 2);
    if (event.section(' ', 0, 2) != expectedHead
        || event.section(' ', 4) != expected.section(' ', 4))
        return false;
    // Splitting first compares whole causes; a plain substring search would accept OVERWRITE where
    // EXPIRED_OVERWRITE is expected.
    return expected.section(' ', 3, 3).split('|').contains(event.section(' ', 3, 3));
}

// A member that is missing or no string gives an empty array, so it fails a comparison with real
// bytes without a separate check.
QByteArray fromBase64(const QJsonValue &value)
{
    return QByteArray::fromBase64(value.toString().toLatin1());
}

QString causeRecorded(CookieChangeObserver::CookieChangeCause cause)
{
    // The bridge's "cannot tell" is recorded as the engine's deletion of no more detail.
    return cause == CookieChangeObserver::UNKNOWN ? QStringLiteral("UNKNOWN_DELETION")
                                                  : CookieChangeObserver::causeName(cause);
}

// The folder and storage name must be the same in both runs, because the second finds the first
// run's cookies through them.
std::unique_ptr<QQuickWebEngineProfile> persistentProfile(const QString &folder,
                                                          const QString &storageName)
{
    auto profile = std::make_unique<QQuickWebEngineProfile>();
    // A profile made this way starts off the record and would keep its cookies in memory, leaving
    // nothing for the second run.
    profile->setOffTheRecord(false);
    profile->setStorageName(storageName);
    // A directory per storage name keeps the two profiles' cookies apart, which the steps setting
    // fresh in both of them depend on.
    profile->setPersistentStoragePath(folder + QLatin1Char('/') + storageName);
    // Without a cache a page load is answered by the site itself, so its Set-Cookie lines reach
    // the engine.
    profile->setHttpCacheType(QQuickWebEngineProfile::NoCache);
    return profile;
}

// One run of the browser: the recorder of the artifact with the profiles "main" and "split"
// on their storage in the folder, a view of each, and the bridge's changes as an observer of
// the test's own saw them. Destroyed in the browser's order: recorder, views, profiles.
class BrowsingRun
{
public:
    // The witnesses are connected before the recorder exists and before a page is loaded, so they
    // miss no change of the steps.
    BrowsingRun(const QString &folder, const QString &artifact)
    {
        for (const QString &id : {QStringLiteral("main"), QStringLiteral("split")}) {
            profiles[id] = persistentProfile(folder, QStringLiteral("cookies-") + id);
            witnesses[id] = std::make_unique<CookieChangeObserver>(
                static_cast<QObject *>(profiles[id].get()));
            // The id is captured by copy because the loop variable ends with its pass, while the
            // connection lasts as long as the witness.
            QObject::connect(witnesses[id].get(), &CookieChangeObserver::cookieChanged,
                             [this, id](const EngineCookie &cookie,
                                        CookieChangeObserver::CookieChangeCause cause,
                                        const CookieChangeObserver::CauseEvidence &evidence) {
                                 witnessed.append({id, causeRecorded(cause), cookie.name(),
                                                   cookie.value(),
                                                   CookieChangeObserver::fidelityName(
                                                       evidence.fidelity),
                                                   evidence.basis});
                             });
        }
        // The recorder has no QObject parent, so the unique_ptr is its one owner. Its list may
        // hold 2000 rows, far above the 19 events of the steps, so no row is dropped before the
        // live list is examined.
        recorder = std::make_unique<CookieTimelineRecorder>(artifact, nullptr, 2000);
    }
    // The order is spelled out because the list of witnessed changes is declared last and would be
    // destroyed before the observers that append to it. Clearing the witnesses here ends their
    // connections while the list still exists, and they go before the profiles they watch.
    ~BrowsingRun()
    {
        recorder.reset();
        views.clear();
        witnesses.clear();
        profiles.clear();
    }

    // Returns true as soon as the status leaves "pending", which includes a failed snapshot, so
    // callers compare the status with "succeeded" themselves. If one profile cannot be attached,
    // the rest is skipped and nothing is waited for.
    bool attachBoth()
    {
        return recorder->attachProfile(profiles["main"].get(), QStringLiteral("main"))
               && recorder->attachProfile(profiles["split"].get(), QStringLiteral("split"))
               && SignalWait::until(
                   recorder.get(), &CookieTimelineRecorder::snapshotStatusChanged,
                   [this] { return recorder->snapshotStatus() != QLatin1String("pending"); },
                   45000);
    }

    // A view is made at the first step that needs it and then reused. The second run loads no page
    // and so creates none.
    EngineTestSupport::View &view(const QString &id)
    {
        // A reference to the map's slot, not a copy: the assignment below stores the new view in
        // the map.
        auto &view = views[id];
        if (!view)
            view = std::make_unique<EngineTestSupport::View>(profiles[id].get());
        return *view;
    }

    // Flushes the bridge's held changes, then finalises.
    bool finalize()
    {
        // The witnesses hold changes back as well; what they deliver here must be in the witnessed
        // list before checkSignals() compares it.
        for (auto &[id, witness] : witnesses)
            witness->flush();
        return recorder->finalize();
    }

    // Views, witnesses and recorder work on these profiles, which therefore have to be destroyed
    // last.
    std::map<QString, std::unique_ptr<QQuickWebEngineProfile>> profiles;
    std::map<QString, std::unique_ptr<CookieChangeObserver>> witnesses;
    std::map<QString, std::unique_ptr<EngineTestSupport::View>> views;
    std::unique_ptr<CookieTimelineRecorder> recorder;
    // Changes of both profiles in order of arrival; checkSignals() separates them by profile.
    QList<WitnessedChange> witnessed;
};

// The records of one run, in write order.
QList<QJsonObject> runRecords(const QList<QJsonObject> &records, const QString &runId)
{
    QList<QJsonObject> found;
    for (const QJsonObject &record : records) {
        if (record.value("runId").toString() == runId)
            found.append(record);
    }
    return found;
}

// A run starts with SESSION_START, ends with SESSION_END and numbers its records one by one
// from after the previous run's last sequence.
QStringList runShapeFaults(const QList<QJsonObject> &run, qint64 previousSequence)
{
    // The deviations are collected, not reported one at a time, so that comparing the list with an
    // empty one prints them together.
    QStringList faults;
    // first() and last() below need at least one record.
    if (run.isEmpty())
        return {QStringLiteral("the run has no record")};
    if (run.first().value("controlType").toString() != QLatin1String("SESSION_START"))
        faults << QStringLiteral("the first record is not SESSION_START");
    if (run.last().value("controlType").toString() != QLatin1String("SESSION_END"))
        faults << QStringLiteral("the last record is not SESSION_END");
    for (int i = 0; i < run.size(); ++i) {
        const qint64 sequence = run.at(i).value("sequence").toInteger();
        // For a run that follows sequence 40, record 0 must have 41 and record 1 must have 42. A
        // new artifact passes 0 and so starts at 1. Gaps, repeats and swapped records all show up
        // here.
        if (sequence != previousSequence + 1 + i)
            faults << QStringLiteral("record %1 has sequence %2, not %3")
                          .arg(i)
                          .arg(sequence)
                          .arg(previousSequence + 1 + i);
    }
    return faults;
}

// A repeated sequence would keep its last record without notice, so the callers check the run's
// numbering first.
QHash<qint64, QJsonObject> bySequence(const QList<QJsonObject> &records)
{
    QHash<qint64, QJsonObject> index;
    for (const QJsonObject &record : records)
        index.insert(record.value("sequence").toInteger(), record);
    return index;
}

// Every row's columns agree with its evidence_json, and the file is sealed as evidence.
QStringList artifactFaults(const QString &artifact)
{
    QStringList faults = CookieArtifactCheck::sealingViolations(artifact);
    for (const QJsonObject &row : CookieArtifactCheck::rows(artifact)) {
        for (const QString &mismatch : CookieArtifactCheck::columnMismatches(row))
            faults << QStringLiteral("sequence %1: %2")
                          .arg(row.value("sequence").toInteger())
                          .arg(mismatch);
    }
    return faults;
}

} // namespace

// The cookie timeline of real browsing: a local site sets, replaces and deletes cookies by
// its responses and scripts in two profiles, and a later run of the browser on the same
// profile storage appends the cookies it finds to the same artifact.
class TestCookieTimelineBrowsing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void liveChangesAreRecordedAsTheBridgeReportedThem();
    void secondRunListsWhatTheFirstLeft();

private:
    void browse(BrowsingRun &run, const QList<Step> &steps);
    void checkSignals(const QList<QJsonObject> &run, const QList<WitnessedChange> &witnessed);
    void checkEvents(const QList<QJsonObject> &run);

    // Both tests use this one path; finding a file there already is what makes the second run
    // continue it.
    QString artifact() const { return m_folder.filePath(QStringLiteral("A-Cookies.sqlite")); }

    CookieTestSite m_site;
    // Holds the artifact and the profiles' storage for both tests and is deleted with the test
    // object.
    QTemporaryDir m_folder;
    // Empty until the first run's records have been read back, which is what the second test takes
    // as its reason to skip.
    QString m_firstRunId;
    // Set at the end of the first run's checks; the second run must number its records from the
    // next value.
    qint64 m_firstRunLastSequence = 0;
};

void TestCookieTimelineBrowsing::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY(m_site.listen());
    // The engine and with it the DevTools endpoint of the snapshots start with a first page.
    EngineTestSupport::View warmUp;
    QVERIFY(EngineTestSupport::waitForBridge());
}

// A failing QVERIFY returns from this method alone, so the caller has to ask whether the test has
// failed before it goes on.
void TestCookieTimelineBrowsing::browse(BrowsingRun &run, const QList<Step> &steps)
{
    // Starts from the recorder's present count, so events recorded before the first step do not
    // count as results of it.
    quint64 expectedEvents = run.recorder->totalEventCount();
    for (const Step &step : steps) {
        if (step.waitBeforeMs > 0)
            QTest::qWait(step.waitBeforeMs);
        // The page of a step sends its lines as response headers and runs its script, and both may
        // cause events before load() returns.
        QVERIFY(run.view(step.profile).load(m_site.page(step.lines, step.script)));
        // The target is a running total, compared with >= because events may arrive early. Waiting
        // for it before the next step keeps the recorded order equal to the table's; a surplus
        // event is caught later by the exact count.
        expectedEvents += step.events.size();
        QVERIFY2(SignalWait::until(
                     run.recorder.get(), &CookieTimelineRecorder::countsChanged,
                     [&] { return run.recorder->totalEventCount() >= expectedEvents; }, 15000),
                 qPrintable(step.events.join(", ")));
    }
}

void TestCookieTimelineBrowsing::liveChangesAreRecordedAsTheBridgeReportedThem()
{
    QList<Step> steps = firstRunSteps();
    QStringList expectedEvents;
    for (const Step &step : steps)
        expectedEvents << step.events;
    {
        // The inner block ends the run, and with it recorder and profiles, before the file's
        // sealing is examined below.
        BrowsingRun run(m_folder.path(), artifact());
        QVERIFY(run.attachBoth());
        QCOMPARE(run.recorder->snapshotStatus(), QStringLiteral("succeeded"));
        browse(run, steps);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(run.finalize());
        QVERIFY2(run.recorder->sqliteFinalized(), qPrintable(run.recorder->lastError()));
        // An exact comparison, where browse() accepted more: an event nobody expected fails here.
        QCOMPARE(run.recorder->totalEventCount(), quint64(expectedEvents.size()));

        // The live list shows bytes that are not UTF-8 as base64, as the artifact does.
        QStringList values;
        // Reads the live model and not the file; exactly one row for "bin" is expected, since one
        // step sets it once.
        for (int row = 0; row < run.recorder->rowCount(); ++row) {
            const QModelIndex index = run.recorder->index(row);
            if (index.data(CookieTimelineRecorder::NameRole).toString() == QLatin1String("bin"))
                values << index.data(CookieTimelineRecorder::ValueRole).toString();
        }
        QCOMPARE(values, QStringList{"base64:" + BinaryValue.toBase64()});

        const QList<QJsonObject> records =
            CookieTimelineRecords::stored(artifact());
        QVERIFY(!records.isEmpty());
        m_firstRunId = records.first().value("runId").toString();
        // The artifact is new, so its numbering must start at 1.
        QCOMPARE(runShapeFaults(records, 0), QStringList());
        checkSignals(records, run.witnessed);
        checkEvents(records);

        QStringList recordedEvents;
        for (const QJsonObject &event : ofType(records, "SEMANTIC_COOKIE_EVENT"))
            recordedEvents << eventText(event);
        // The sizes are compared first so that the loop can index both lists.
        QCOMPARE(recordedEvents.size(), expectedEvents.size());
        for (int i = 0; i < expectedEvents.size(); ++i)
            QVERIFY2(matches(recordedEvents.at(i), expectedEvents.at(i)),
                     qPrintable(recordedEvents.at(i) + " for " + expectedEvents.at(i)));
        m_firstRunLastSequence = records.last().value("sequence").toInteger();
    }
    QCOMPARE(artifactFaults(artifact()), QStringList());
}

// One QT_COOKIE_SIGNAL per change of the bridge, in order per profile, with the bridge's
// cookie bytes and the fidelity and basis it gave for that cause.
void TestCookieTimelineBrowsing::checkSignals(const QList<QJsonObject> &run,
                                              const QList<WitnessedChange> &witnessed)
{
    // Cause, fidelity and basis are kept together as one text, so a record cannot pass with the
    // cause of one change and the basis of another. The test is membership in this set, not a
    // match by position.
    QSet<QString> explanations;
    for (const WitnessedChange &change : witnessed)
        explanations.insert(change.cause + '|' + change.fidelity + '|' + change.basis);
    // Order is compared within a profile; how the two profiles' signals interleave is left open.
    for (const char *profile : {"main", "split"}) {
        QStringList seen;
        for (const WitnessedChange &change : witnessed) {
            // Both sides are written in base64, so bytes without a text form compare exactly:
            // fresh=1 becomes "ZnJlc2g==MQ==".
            if (change.profile == profile)
                seen << QString::fromLatin1(change.name.toBase64() + '=' + change.value.toBase64());
        }
        QStringList recorded;
        for (const QJsonObject &record : ofType(run, "QT_COOKIE_SIGNAL")) {
            if (record.value("profileId").toString() != profile)
                continue;
            const QJsonObject cookie = record.value("cookie").toObject();
            recorded << cookie.value("nameBase64").toString() + '='
                            + cookie.value("valueBase64").toString();
            const QString explanation = record.value("chromiumChangeCause").toString() + '|'
                                        + record.value("changeCauseFidelity").toString() + '|'
                                        + record.value("changeCauseBasis").toString();
            QVERIFY2(explanations.contains(explanation), qPrintable(explanation));
            QVERIFY(record.value("engineFidelityMarks").isArray());
            QCOMPARE(cookie.value("metadataFidelity").toString(),
                     QStringLiteral("engine-bridge-qt-cookie-store-signal"));
        }
        // One comparison covers missing, additional and reordered signals.
        QCOMPARE(recorded, seen);
    }
}

// Semantic events name their signals: an update pairs an OVERWRITE with the INSERTED of the
// same profile and keeps the replaced cookie; a removal ends on a removal signal.
void TestCookieTimelineBrowsing::checkEvents(const QList<QJsonObject> &run)
{
    const QHash<qint64, QJsonObject> records = bySequence(run);
    // The two insertion causes are left out. OVERWRITE is in the set, so a replaced cookie whose
    // insertion was not joined to it may also end as a removal.
    const QSet<QString> removals{"EXPLICIT",  "UNKNOWN_DELETION",  "OVERWRITE", "EXPIRED",
                                 "EVICTED",   "EXPIRED_OVERWRITE", "UNKNOWN"};
    for (const QJsonObject &event : ofType(run, "SEMANTIC_COOKIE_EVENT")) {
        const QString text = eventText(event);
        QList<QJsonObject> sources;
        // A sequence with no record gives an empty object, which then fails the checks on the
        // source's members below.
        for (const QJsonValue &sequence : event.value("sourceQtSignalSequences").toArray())
            sources.append(records.value(sequence.toInteger()));
        QVERIFY2(!sources.isEmpty(), qPrintable(text));
        // The raw sequence names the signal that completed the event; for an update that is the
        // insertion.
        QCOMPARE(sources.last().value("sequence"), event.value("rawSequence"));
        for (const QJsonObject &source : sources) {
            QCOMPARE(source.value("recordType").toString(), QStringLiteral("QT_COOKIE_SIGNAL"));
            QVERIFY2(source.value("profileId") == event.value("profileId"), qPrintable(text));
        }
        const QString type = event.value("eventType").toString();
        if (type == QLatin1String("UPDATED")) {
            // Checked before first() and last() are compared, as both would be the same signal if
            // there were only one.
            QCOMPARE(sources.size(), 2);
            QCOMPARE(sources.first().value("chromiumChangeCause").toString(),
                     QStringLiteral("OVERWRITE"));
            QCOMPARE(sources.last().value("chromiumChangeCause").toString(),
                     QStringLiteral("INSERTED"));
            // The whole cookie object must be equal, not just the value, so attributes of the
            // replaced cookie are kept too.
            QCOMPARE(event.value("previousCookie"), sources.first().value("cookie"));
            QCOMPARE(event.value("cookie"), sources.last().value("cookie"));
            QCOMPARE(event.value("chromiumChangeCauses").toArray(),
                     QJsonArray({"OVERWRITE", "INSERTED"}));
        } else if (type == QLatin1String("REMOVED")) {
            QVERIFY2(removals.contains(sources.last().value("chromiumChangeCause").toString()),
                     qPrintable(text));
            // The cookie that went away is in "cookie" itself, which is why an expected removal
            // reads "REMOVED fresh=3" with no "(was 3)".
            QVERIFY(!event.contains("previousCookie"));
        } else {
            // The profiles start with empty storage, so an event from a start-up snapshot would be
            // wrong in this run and fails here.
            QCOMPARE(type, QStringLiteral("ADDED"));
            QCOMPARE(sources.size(), 1);
            QCOMPARE(event.value("cookie"), sources.last().value("cookie"));
        }
        // A pair is no stronger than its weakest signal, and pairing is itself an inference.
        QString fidelity =
            sources.size() > 1 ? QStringLiteral("inferred") : QStringLiteral("observed");
        QStringList bases;
        for (const QJsonObject &source : sources) {
            const QString part = source.value("changeCauseFidelity").toString();
            // A lower position in the list is weaker. Two "observed" signals leave a pair at
            // "inferred", an "unknown" one lowers it to "unknown", and a single "inferred" signal
            // lowers the "observed" it started from. A name outside the list has position -1 and
            // would count as weakest.
            if (FidelityOrder.indexOf(part) < FidelityOrder.indexOf(fidelity))
                fidelity = part;
            bases << source.value("changeCauseBasis").toString();
        }
        QCOMPARE(event.value("changeCauseFidelity").toString(), fidelity);
        // The reasons stand in the order of the source signals, so for an update the overwrite's
        // comes first.
        QCOMPARE(event.value("changeCauseBasis").toString(), bases.join(QStringLiteral("; ")));
        QCOMPARE(event.value("derivation").toString(),
                 "engine-bridge-" + event.value("changeCauseFidelity").toString()
                     + "-change-cause");
    }
    // The bytes the engine gave are kept: the name, the value and, in base64, the columns.
    const QList<QJsonObject> rows =
        CookieArtifactCheck::rows(artifact(), QStringLiteral("cookie_name = 'bin'"));
    // Without a row the loop below would pass without checking anything.
    QVERIFY(!rows.isEmpty());
    for (const QJsonObject &row : rows) {
        QCOMPARE(fromBase64(row.value("cookie_value_base64")), BinaryValue);
        QCOMPARE(row.value("cookie_value").toString(), "base64:" + BinaryValue.toBase64());
        const QJsonObject cookie = CookieArtifactCheck::records({row}).first().value("cookie")
                                       .toObject();
        QCOMPARE(cookie.value("valueBytesFidelity").toString(),
                 QStringLiteral("engine-original-bytes"));
    }
}

void TestCookieTimelineBrowsing::secondRunListsWhatTheFirstLeft()
{
    if (m_firstRunId.isEmpty())
        QSKIP("the first run did not complete");
    {
        // Opens the same storage and the same artifact as the first run, but loads no page: what
        // it records about cookies comes from the snapshot.
        BrowsingRun run(m_folder.path(), artifact());
        QVERIFY(run.attachBoth());
        QCOMPARE(run.recorder->snapshotStatus(), QStringLiteral("succeeded"));
        QVERIFY(run.finalize());
        QVERIFY2(run.recorder->sqliteFinalized(), qPrintable(run.recorder->lastError()));
        // Five cookies in "main" and one in "split". The session cookie sess has no expiry and is
        // not kept, and old, brief and scripted were removed during the first run.
        QCOMPARE(run.recorder->existingCount(), quint64(6));
    }
    QCOMPARE(artifactFaults(artifact()), QStringList());

    const QList<QJsonObject> records =
        CookieTimelineRecords::stored(artifact());
    // The first run's records must still be there and end where they ended before.
    QCOMPARE(runRecords(records, m_firstRunId).last().value("sequence").toInteger(),
             m_firstRunLastSequence);
    // Cuts off as many records as the first run has, which is right if they stand at the front.
    // The comparison of sizes below fails if records of another run are mixed into the rest.
    const QList<QJsonObject> second = records.mid(runRecords(records, m_firstRunId).size());
    QVERIFY(!second.isEmpty());
    const QString secondRunId = second.first().value("runId").toString();
    QVERIFY(secondRunId != m_firstRunId);
    QCOMPARE(runRecords(records, secondRunId).size(), second.size());
    QCOMPARE(runShapeFaults(second, m_firstRunLastSequence), QStringList());
    const QJsonObject start = second.first().value("details").toObject();
    QCOMPARE(start.value("continuedExistingFile").toBool(), true);
    QCOMPARE(start.value("continuedFromSequence").toInteger(), m_firstRunLastSequence);

    const QHash<qint64, QJsonObject> index = bySequence(second);
    for (const auto &[profile, names] : LeftByFirstRun) {
        QSet<QString> listed;
        // An empty array sorts before any key with content, so the first cookie passes.
        QByteArray previousKey;
        for (const QJsonObject &event : ofType(second, "SEMANTIC_COOKIE_EVENT")) {
            if (event.value("profileId").toString() != profile)
                continue;
            QCOMPARE(event.value("eventType").toString(),
                     QStringLiteral("PRESENT_IN_STARTUP_SNAPSHOT"));
            const QJsonObject cookie = event.value("cookie").toObject();
            listed.insert(cookie.value("name").toString());
            // Snapshot order: ascending equivalence keys.
            const QByteArray key = fromBase64(cookie.value("equivalenceKeyBase64"));
            // The strict comparison also rejects a key listed twice.
            QVERIFY2(previousKey < key, key.constData());
            previousKey = key;
            // The event must repeat the snapshot item it names, looked up among this run's records
            // alone.
            const QJsonObject item = index.value(event.value("rawSequence").toInteger());
            QCOMPARE(item.value("recordType").toString(), QStringLiteral("COOKIE_SNAPSHOT_ITEM"));
            QCOMPARE(item.value("cookie"), event.value("cookie"));
            QCOMPARE(event.value("sourceSnapshotSequence"), event.value("rawSequence"));
            // These cookies come from the DevTools list, so they carry another mark than those of
            // the store's signals in checkSignals().
            QCOMPARE(cookie.value("metadataFidelity").toString(),
                     QStringLiteral("engine-bridge-devtools-cookie-list"));
        }
        // Comparing sets fails on a cookie that was lost as well as on one that should have gone.
        QCOMPARE(listed, names);
    }
}

ENGINE_TEST_MAIN(TestCookieTimelineBrowsing)

#include "tst_cookietimelinebrowsing.moc"
