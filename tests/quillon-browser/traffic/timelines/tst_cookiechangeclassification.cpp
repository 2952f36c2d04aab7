/*
 * Sends chosen cookie changes to a timeline recorder and compares the signal records and semantic
 * events it stores in SQLite with tables of expected events. A Session owns the database folder,
 * two profiles and the recorder; its emitSteps() emits the observers' signal itself, so causes,
 * times and order are under the test's control. Step indexes tie everything together: they give
 * each change its basis and arrival time, and checkSignals() maps them to the stored sequence
 * numbers that the events must cite. One last test goes through a real cookie store instead.
 */
#include "traffic/timelines/cookietimelinerecorder.h"

#include "enginebridge/cookiechangeobserver.h"

#include "cookietimelinerecords.h"
#include "enginetestsupport.h"
#include "signalwait.h"

#include <QJsonArray>
#include <QNetworkCookie>
#include <QQuickWebEngineProfile>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineCookieStore>

#include <memory>

namespace {

using Cause = CookieChangeObserver::CookieChangeCause;
using Fidelity = CookieChangeObserver::CauseFidelity;

const QString SemanticEvent = QStringLiteral("SEMANTIC_COOKIE_EVENT");

// These detail texts are compared in full with what the recorder stores, so a change of its
// wording has to be made here too.
const QString SecondOverwrite = QStringLiteral(
    "A second removal taken as OVERWRITE arrived before a replacement for the first one. The "
    "first removal is retained as an unpaired removal.");
const QString ExactUpdate = QStringLiteral(
    "Update: the cookie store removed the previous cookie and added its replacement for the "
    "same equivalence key together; the engine bridge paired the two as OVERWRITE+INSERTED "
    "(inferred).");
// Due when an INSERTED meets a key that is already held and no OVERWRITE is waiting; the event
// type stays ADDED.
const QString InsertOvertaken = QStringLiteral(
    "The cookie store reported an insertion (INSERTED, observed). The equivalence key was "
    "already present only because the snapshot reply overtook this live change; the event "
    "remains ADDED.");
const QString InsertNew = QStringLiteral(
    "The cookie store reported an insertion (INSERTED, observed) for a new equivalence key.");
const QString NoChange = QStringLiteral(
    "INSERTED_NO_CHANGE_OVERWRITE was reported; the stored cookie did not change and is not "
    "classified as removed.");
// Comes from finalize(), which has to give out the removals that are still held back.
const QString UnpairedAtEnd = QStringLiteral(
    "A removal taken as OVERWRITE had no replacement before recorder finalization and was "
    "retained as an unpaired removal.");

// Gives, for example, "cause EXPLICIT (requested: basis 0)". The three values are filled in by one
// arg() call, so a percent sign inside a basis is not taken for another placeholder.
QString removal(const QString &cause, const QString &fidelity, const QString &basis)
{
    return QStringLiteral("The cookie store reported a removal; cause %1 (%2: %3).")
        .arg(cause, fidelity, basis);
}

// One change signal as the bridge emits it; step N carries the basis "basis N" and arrived
// N seconds after a fixed time.
struct Step
{
    // Kept as an int so that a row can use a number outside the enumeration, such as 42;
    // emitSteps() casts it just before the signal.
    int cause = Cause::INSERTED;
    QByteArray value;
    Fidelity fidelity = Fidelity::Observed;
    QString profile = QStringLiteral("main");
    QString domain = QStringLiteral("a.example");
    QString path = QStringLiteral("/");
};

// One semantic event the steps must give, in recording order; sources are step indexes.
struct Expected
{
    QString profile;
    QString eventType;
    // Joined causes are written with a plus sign, as in "OVERWRITE+INSERTED"; the test splits at
    // it to get the list of single causes.
    QString cause;
    QByteArray value;
    QByteArray previousValue; // empty: no previous cookie
    // In order of arrival. The last one matters most: the event takes its raw sequence and its
    // observed time from it.
    QList<int> sources;
    QString details;
    QString fidelity;
    QString basis;
};

// Leaves profile, domain and path at their defaults, so steps made here concern one and the same
// cookie. stepIn() changes the profile, stepAt() the domain and path.
Step step(int cause, const QByteArray &value, Fidelity fidelity)
{
    Step made;
    made.cause = cause;
    made.value = value;
    made.fidelity = fidelity;
    return made;
}

Step stepIn(const QString &profile, int cause, const QByteArray &value, Fidelity fidelity)
{
    Step made = step(cause, value, fidelity);
    made.profile = profile;
    return made;
}

Step stepAt(const QString &domain, const QString &path, int cause, const QByteArray &value,
            Fidelity fidelity)
{
    Step made = step(cause, value, fidelity);
    made.domain = domain;
    made.path = path;
    return made;
}

QString basisOf(int index)
{
    return QStringLiteral("basis %1").arg(index);
}

// A fixed time in the past, so an event stamped with the recorder's own clock cannot match by
// chance. Step 0 arrives at 09:05:07.042 and step 2 at 09:05:09.042, which also tells the steps of
// a pair apart.
QDateTime arrivalOf(int index)
{
    return QDateTime(QDate(2025, 3, 1), QTime(9, 5, 7, 42), Qt::UTC).addSecs(index);
}

// The name is "sid" throughout, so what separates two cookies is the domain, the path or the
// profile. An empty domain gives a cookie that isValid() rejects, which one row relies on.
EngineCookie cookieOf(const Step &step)
{
    QNetworkCookie cookie("sid", step.value);
    cookie.setDomain(step.domain);
    cookie.setPath(step.path);
    return EngineCookie::fromNetworkCookie(cookie);
}

// The marks the bridge gives a change: the cookie's, and the cause's unless observed.
EngineFidelityMarks marksOf(const Step &step)
{
    EngineFidelityMarks marks = cookieOf(step).fidelityMarks();
    for (const EngineFidelity mark : CookieChangeObserver::causeMarks(step.fidelity))
        addEngineFidelity(marks, mark);
    return marks;
}

// UNKNOWN is recorded as UNKNOWN_DELETION, while a number outside the enumeration goes through
// causeName() and is expected as plain UNKNOWN. The two cases stay distinguishable in the
// timeline.
QString causeTextOf(int cause)
{
    if (cause == Cause::UNKNOWN)
        return QStringLiteral("UNKNOWN_DELETION");
    return CookieChangeObserver::causeName(cause);
}

QJsonArray sequencesOf(const QList<qint64> &sequences)
{
    QJsonArray array;
    for (const qint64 sequence : sequences)
        array.append(sequence);
    return array;
}

// A recorder with the profiles "main" and "split" attached, their (empty) start-up
// snapshots handled.
struct Session
{
    // Members are destroyed in reverse order: the recorder goes first, while its attached profiles
    // and the folder of its database still exist. Moving the recorder up would turn that around.
    QTemporaryDir dir;
    QQuickWebEngineProfile main;
    QQuickWebEngineProfile split;
    std::unique_ptr<CookieTimelineRecorder> recorder;

    bool start()
    {
        // Until this line has run the recorder is null, so start() must succeed before observer()
        // or emitSteps() is used.
        recorder = std::make_unique<CookieTimelineRecorder>(path(), nullptr, 2000);
        // Both profiles are attached before the wait, so one wait covers both snapshots. A
        // snapshot reply arriving later could mix with the emitted steps and change which keys
        // count as known.
        return recorder->attachProfile(&main, QStringLiteral("main"))
               && recorder->attachProfile(&split, QStringLiteral("split"))
               && CookieTimelineRecords::waitForSnapshotStatus(*recorder,
                                                               QStringLiteral("succeeded"));
    }
    QString path() const { return dir.filePath(QStringLiteral("cookies.sqlite")); }
    CookieChangeObserver *observer(const QString &profile) const
    {
        // The recorder's observers are found by object name, such as "cookieChangeObserver:main".
        // The result is null for a profile that was not attached.
        return recorder->findChild<CookieChangeObserver *>(
            QStringLiteral("cookieChangeObserver:") + profile);
    }
    // Emits the steps as the bridge would, on the profiles' observers.
    bool emitSteps(const QList<Step> &steps) const
    {
        for (int index = 0; index < steps.size(); ++index) {
            const Step &change = steps.at(index);
            CookieChangeObserver *target = observer(change.profile);
            // Turns a missing observer into a failed QVERIFY in the caller rather than a call
            // through a null pointer.
            if (!target)
                return false;
            // Each step carries its own basis and time, so an event built from the wrong signal
            // shows up in several compared members at once.
            CookieChangeObserver::CauseEvidence evidence;
            evidence.fidelity = change.fidelity;
            evidence.basis = basisOf(index);
            evidence.observedAtUtc = arrivalOf(index);
            evidence.marks = marksOf(change);
            emit target->cookieChanged(cookieOf(change), Cause(change.cause), evidence);
        }
        return true;
    }
};

} // namespace

// Lists of these structs pass through the test table as meta types. The declarations stand outside
// the unnamed namespace because the macro specialises a Qt template and has to be used at global
// scope.
Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(QList<Expected>)

// Live cookie changes of the engine bridge turned into signal records and semantic events:
// an OVERWRITE removal held back and paired with its replacement, every state of a key, and
// the recorded cause, time and fidelity of each event.
class tst_CookieChangeClassification : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void changeSequences_data();
    void changeSequences();
    void realChangeThroughTheStore();

private:
    // The sequences come back through a parameter since the Qt Test macros leave a function with a
    // plain return, so a helper that uses them has to return void.
    void checkSignals(const QList<QJsonObject> &records, const QList<Step> &steps,
                      QList<qint64> &signalSequences);
};

void tst_CookieChangeClassification::initTestCase()
{
    // The engine and its DevTools endpoint, which the snapshots use, start with a page.
    EngineTestSupport::View warmUp;
    // Qt Test runs this slot once before the others and skips them all when it fails, so a missing
    // bridge shows as one failure here and not as a timeout in each row.
    QVERIFY(EngineTestSupport::waitForBridge());
}

void tst_CookieChangeClassification::changeSequences_data()
{
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QList<Expected>>("expected");
    const QString main = QStringLiteral("main");
    const QString split = QStringLiteral("split");
    const QString update = QStringLiteral("OVERWRITE+INSERTED");
    const QString inserted = QStringLiteral("INSERTED");
    const QString overwrite = QStringLiteral("OVERWRITE");
    const QString noChange = QStringLiteral("INSERTED_NO_CHANGE_OVERWRITE");
    const QString observed = QStringLiteral("observed");
    const QString inferred = QStringLiteral("inferred");
    const QString requested = QStringLiteral("requested");
    const QString unknown = QStringLiteral("unknown");
    // A paired event joins the bases of its two signals with a semicolon, the earlier one first.
    const QString paired = QStringLiteral("basis 0; basis 1");

    // The removal of "1" gives no event of its own. It waits for the insertion of "2", and one
    // UPDATED event then names both signals. An inferred and an observed cause together count as
    // inferred.
    QTest::newRow("replacement pairs into an update")
        << QList<Step>{step(Cause::OVERWRITE, "1", Fidelity::Inferred),
                       step(Cause::INSERTED, "2", Fidelity::Observed)}
        << QList<Expected>{
               {main, "UPDATED", update, "2", "1", {0, 1}, ExactUpdate, inferred, paired}};
    // One removal is held for a key at a time. The second OVERWRITE pushes out the first as
    // REMOVED with "1" and takes its place, so the update to "3" has "2" as its previous cookie.
    QTest::newRow("second overwrite releases the first")
        << QList<Step>{step(Cause::OVERWRITE, "1", Fidelity::Inferred),
                       step(Cause::OVERWRITE, "2", Fidelity::Inferred),
                       step(Cause::INSERTED, "3", Fidelity::Observed)}
        << QList<Expected>{
               {main, "REMOVED", overwrite, "1", {}, {0}, SecondOverwrite, inferred, "basis 0"},
               {main, "UPDATED", update, "3", "2", {1, 2}, ExactUpdate, inferred,
                "basis 1; basis 2"}};
    // The event must show the held cookie "1" and not the "gone" of the second signal. It cites
    // both signals and both bases, while its details speak of the final removal and "basis 1"
    // alone.
    QTest::newRow("removal after an overwrite removes the held cookie")
        << QList<Step>{step(Cause::OVERWRITE, "1", Fidelity::Inferred),
                       step(Cause::EXPIRED_OVERWRITE, "gone", Fidelity::Inferred)}
        << QList<Expected>{{main, "REMOVED", "EXPIRED_OVERWRITE", "1", {}, {0, 1},
                            removal("EXPIRED_OVERWRITE", inferred, "basis 1"), inferred, paired}};
    // No later step releases the removal, so its event can come from finalize() alone; it still
    // keeps the arrival time of step 0.
    QTest::newRow("overwrite unpaired at finalisation")
        << QList<Step>{step(Cause::OVERWRITE, "1", Fidelity::Inferred)}
        << QList<Expected>{
               {main, "REMOVED", overwrite, "1", {}, {0}, UnpairedAtEnd, inferred, "basis 0"}};
    // The recorder has not seen this cookie before, and the removal must be recorded all the same,
    // with the cookie that the signal brought.
    QTest::newRow("explicit removal of an unseen cookie")
        << QList<Step>{step(Cause::EXPLICIT, "1", Fidelity::Requested)}
        << QList<Expected>{{main, "REMOVED", "EXPLICIT", "1", {}, {0},
                            removal("EXPLICIT", requested, "basis 0"), requested, "basis 0"}};
    // The removal must clear the key: the insertion of "2" is described as new, and neither it nor
    // the removal has a previous cookie. A key left behind would give the text of InsertOvertaken.
    QTest::newRow("a removed key is new again")
        << QList<Step>{step(Cause::INSERTED, "1", Fidelity::Observed),
                       step(Cause::EXPLICIT, "1", Fidelity::Requested),
                       step(Cause::INSERTED, "2", Fidelity::Observed)}
        << QList<Expected>{
               {main, "ADDED", inserted, "1", {}, {0}, InsertNew, observed, "basis 0"},
               {main, "REMOVED", "EXPLICIT", "1", {}, {1},
                removal("EXPLICIT", requested, "basis 1"), requested, "basis 1"},
               {main, "ADDED", inserted, "2", {}, {2}, InsertNew, observed, "basis 2"}};
    // Without a preceding OVERWRITE the second insertion is no update, although "1" is held. Just
    // the details mention that the key was present; no previous cookie is recorded.
    QTest::newRow("insertion of a held key stays an addition")
        << QList<Step>{step(Cause::INSERTED, "1", Fidelity::Observed),
                       step(Cause::INSERTED, "2", Fidelity::Observed)}
        << QList<Expected>{
               {main, "ADDED", inserted, "1", {}, {0}, InsertNew, observed, "basis 0"},
               {main, "ADDED", inserted, "2", {}, {1}, InsertOvertaken, observed, "basis 1"}};
    // The held cookie stays "1" through both signals, so the last event also names "1" as
    // previous. If "9" had replaced it, that event would show "9".
    QTest::newRow("no change keeps the held cookie")
        << QList<Step>{step(Cause::INSERTED, "1", Fidelity::Observed),
                       step(Cause::INSERTED_NO_CHANGE_OVERWRITE, "9", Fidelity::Observed),
                       step(Cause::INSERTED_NO_CHANGE_OVERWRITE, "8", Fidelity::Observed)}
        << QList<Expected>{
               {main, "ADDED", inserted, "1", {}, {0}, InsertNew, observed, "basis 0"},
               {main, "UNCHANGED", noChange, "9", "1", {1}, NoChange, observed, "basis 1"},
               {main, "UNCHANGED", noChange, "8", "1", {2}, NoChange, observed, "basis 2"}};
    // With nothing held, the first signal has no previous cookie and its "9" becomes the held one,
    // as the previous value of the second event shows.
    QTest::newRow("no change of an unseen key holds it")
        << QList<Step>{step(Cause::INSERTED_NO_CHANGE_OVERWRITE, "9", Fidelity::Observed),
                       step(Cause::INSERTED_NO_CHANGE_OVERWRITE, "8", Fidelity::Observed)}
        << QList<Expected>{
               {main, "UNCHANGED", noChange, "9", {}, {0}, NoChange, observed, "basis 0"},
               {main, "UNCHANGED", noChange, "8", "9", {1}, NoChange, observed, "basis 1"}};
    // The held removal is used up here as well, giving the joined cause and a previous cookie. The
    // event remains UNCHANGED and keeps the plain no-change details, so no removal is left over
    // for finalize().
    QTest::newRow("no change after an overwrite pairs with it")
        << QList<Step>{step(Cause::OVERWRITE, "1", Fidelity::Inferred),
                       step(Cause::INSERTED_NO_CHANGE_OVERWRITE, "2", Fidelity::Observed)}
        << QList<Expected>{{main, "UNCHANGED", overwrite + "+" + noChange, "2", "1", {0, 1},
                            NoChange, inferred, paired}};
    // Domain, path and name agree, so the profile alone keeps the two apart. The events come in
    // reverse order of the steps, because the removal in "main" waits for finalize() while the
    // insertion is recorded at once.
    QTest::newRow("profiles are never paired")
        << QList<Step>{stepIn(main, Cause::OVERWRITE, "1", Fidelity::Inferred),
                       stepIn(split, Cause::INSERTED, "2", Fidelity::Observed)}
        << QList<Expected>{
               {split, "ADDED", inserted, "2", {}, {1}, InsertNew, observed, "basis 1"},
               {main, "REMOVED", overwrite, "1", {}, {0}, UnpairedAtEnd, inferred, "basis 0"}};
    // The key folds the domain's case; otherwise this would end as an ADDED event and an unpaired
    // removal, like the next row.
    QTest::newRow("domain case does not split a key")
        << QList<Step>{stepAt("Pair.Example", "/", Cause::OVERWRITE, "1", Fidelity::Inferred),
                       stepAt("pair.example", "/", Cause::INSERTED, "2", Fidelity::Observed)}
        << QList<Expected>{
               {main, "UPDATED", update, "2", "1", {0, 1}, ExactUpdate, inferred, paired}};
    QTest::newRow("another path is another cookie")
        << QList<Step>{stepAt("a.example", "/a", Cause::OVERWRITE, "1", Fidelity::Inferred),
                       stepAt("a.example", "/b", Cause::INSERTED, "2", Fidelity::Observed)}
        << QList<Expected>{
               {main, "ADDED", inserted, "2", {}, {1}, InsertNew, observed, "basis 1"},
               {main, "REMOVED", overwrite, "1", {}, {0}, UnpairedAtEnd, inferred, "basis 0"}};
    QTest::newRow("untold removal cause")
        << QList<Step>{step(Cause::UNKNOWN, "1", Fidelity::Unknown)}
        << QList<Expected>{{main, "REMOVED", "UNKNOWN_DELETION", "1", {}, {0},
                            removal("UNKNOWN_DELETION", unknown, "basis 0"), unknown, "basis 0"}};
    // A number that the recorder does not know is handled as a removal and not dropped, so the
    // change still appears in the timeline.
    QTest::newRow("cause outside the engine's values")
        << QList<Step>{step(42, "1", Fidelity::Unknown)}
        << QList<Expected>{{main, "REMOVED", "UNKNOWN", "1", {}, {0},
                            removal("UNKNOWN", unknown, "basis 0"), unknown, "basis 0"}};
    // The rejected step still counts as index 0. The event of the second step therefore cites
    // source 1 and "basis 1", though its signal record is the first one stored.
    QTest::newRow("invalid cookie leaves no record")
        << QList<Step>{stepAt(QString(), "/", Cause::INSERTED, "1", Fidelity::Observed),
                       step(Cause::INSERTED, "2", Fidelity::Observed)}
        << QList<Expected>{
               {main, "ADDED", inserted, "2", {}, {1}, InsertNew, observed, "basis 1"}};
}

void tst_CookieChangeClassification::changeSequences()
{
    QFETCH(QList<Step>, steps);
    QFETCH(QList<Expected>, expected);
    Session session;
    QVERIFY(session.start());
    QVERIFY(session.emitSteps(steps));
    // Taken before finalize(), so removals still held back are missing from it; for the unpaired
    // row it is empty. The comparison at the end uses its length for that reason.
    const QList<QJsonObject> listed = CookieTimelineRecords::listed(*session.recorder);
    QVERIFY(session.recorder->finalize());

    const QList<QJsonObject> records = CookieTimelineRecords::stored(session.path());
    QVERIFY(!records.isEmpty());
    // Unpaired removals are recorded before the end.
    QCOMPARE(CookieTimelineRecords::outline(records).constLast(), QStringLiteral("SESSION_END"));
    QList<qint64> signalSequences;
    checkSignals(records, steps, signalSequences);
    // A failed check returns from the helper alone. Going on could index signalSequences before it
    // has been filled.
    if (QTest::currentTestFailed())
        return;

    const QList<QJsonObject> events = CookieTimelineRecords::ofType(records, SemanticEvent);
    // Has to come before the loop, which uses one index for both lists.
    QCOMPARE(events.size(), expected.size());
    for (int index = 0; index < events.size(); ++index) {
        const QJsonObject &event = events.at(index);
        const Expected &want = expected.at(index);
        QList<qint64> sources;
        EngineFidelityMarks marks;
        // Translates step indexes into stored sequence numbers and gathers the marks of all source
        // signals, since a paired event must carry those of both.
        for (const int source : want.sources) {
            sources.append(signalSequences.at(source));
            for (const EngineFidelity mark : marksOf(steps.at(source)))
                addEngineFidelity(marks, mark);
        }
        QCOMPARE(event.value("profileId").toString(), want.profile);
        QCOMPARE(event.value("eventType").toString(), want.eventType);
        QCOMPARE(event.value("chromiumChangeCause").toString(), want.cause);
        // "OVERWRITE+INSERTED" has to be stored as a list of two causes too, and a single cause as
        // a list of one.
        QCOMPARE(event.value("chromiumChangeCauses").toArray(),
                 QJsonArray::fromStringList(want.cause.split('+')));
        QCOMPARE(event.value("cookie").toObject().value("value").toString().toUtf8(),
                 want.value);
        // Without a previous cookie the member must be absent, not null or empty. The next
        // comparison alone would not notice, as a missing member also reads as an empty value.
        QCOMPARE(event.contains("previousCookie"), !want.previousValue.isEmpty());
        QCOMPARE(event.value("previousCookie").toObject().value("value").toString().toUtf8(),
                 want.previousValue);
        QCOMPARE(event.value("sourceQtSignalSequences").toArray(), sequencesOf(sources));
        QCOMPARE(event.value("rawSequence").toInteger(), sources.constLast());
        // The time the store's signal of the raw sequence arrived, not the time recorded.
        QCOMPARE(event.value("observedAtUtc").toString(),
                 arrivalOf(want.sources.constLast()).toString(Qt::ISODateWithMs));
        QCOMPARE(event.value("details").toString(), want.details);
        QCOMPARE(event.value("changeCauseFidelity").toString(), want.fidelity);
        QCOMPARE(event.value("changeCauseBasis").toString(), want.basis);
        // The fidelity is part of the text, as in "engine-bridge-inferred-change-cause", so it has
        // to agree with the separate fidelity member.
        QCOMPARE(event.value("derivation").toString(),
                 QStringLiteral("engine-bridge-%1-change-cause").arg(want.fidelity));
        QCOMPARE(event.value("engineFidelityMarks").toArray(),
                 QJsonArray::fromStringList(engineFidelityTexts(marks)));
    }
    // The list shows the events recorded before finalisation, as stored.
    QCOMPARE(listed, events.mid(0, listed.size()));
    // The removals released by finalize() must reach the list as well, so it now equals the stored
    // events in full.
    QCOMPARE(CookieTimelineRecords::listed(*session.recorder), events);
}

// One signal record per valid step, in order, before the events made from it.
void tst_CookieChangeClassification::checkSignals(const QList<QJsonObject> &records,
                                                  const QList<Step> &steps,
                                                  QList<qint64> &signalSequences)
{
    const QList<QJsonObject> signalRecords =
        CookieTimelineRecords::ofType(records, QStringLiteral("QT_COOKIE_SIGNAL"));
    // Translates the position among the stored signals into a step index. With an invalid step 0
    // and a valid step 1 it holds just 1, so the first record is compared with step 1.
    QList<int> valid;
    for (int index = 0; index < steps.size(); ++index) {
        if (cookieOf(steps.at(index)).isValid())
            valid.append(index);
    }
    QCOMPARE(signalRecords.size(), valid.size());
    // Sized by the steps, not by the records, so callers can index it by step. An invalid step
    // keeps 0, and no expected event may cite it.
    signalSequences = QList<qint64>(steps.size(), 0);
    for (int at = 0; at < valid.size(); ++at) {
        const int index = valid.at(at);
        const QJsonObject &record = signalRecords.at(at);
        const Step &change = steps.at(index);
        QCOMPARE(record.value("profileId").toString(), change.profile);
        QCOMPARE(record.value("signal").toString(), QStringLiteral("cookieChanged"));
        QCOMPARE(record.value("chromiumChangeCause").toString(), causeTextOf(change.cause));
        QCOMPARE(record.value("cookie").toObject().value("value").toString().toUtf8(),
                 change.value);
        QCOMPARE(record.value("observedAtUtc").toString(),
                 arrivalOf(index).toString(Qt::ISODateWithMs));
        QCOMPARE(record.value("changeCauseFidelity").toString(),
                 CookieChangeObserver::fidelityName(change.fidelity));
        QCOMPARE(record.value("changeCauseBasis").toString(), basisOf(index));
        signalSequences[index] = record.value("sequence").toInteger();
    }
    for (const QJsonObject &event : CookieTimelineRecords::ofType(records, SemanticEvent)) {
        // The recorder must write a signal before the event that cites it, so a timeline cut off
        // at any point holds no event whose source is missing.
        for (const QJsonValue source : event.value("sourceQtSignalSequences").toArray())
            QVERIFY(source.toInteger() < event.value("sequence").toInteger());
    }
}

// The bridge's own signals, from a cookie set and deleted through the profile's store.
void tst_CookieChangeClassification::realChangeThroughTheStore()
{
    Session session;
    QVERIFY(session.start());
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // Without a domain the store keeps a host cookie of the origin.
    QNetworkCookie cookie("live", "1");
    cookie.setPath(QStringLiteral("/"));
    // The origin supplies the domain that the cookie itself lacks, so "a.localhost" is expected in
    // the events below.
    const QUrl origin(QStringLiteral("http://a.localhost/"));
    const auto rowsReach = [&session](int count) {
        // The store answers asynchronously, so the row count is checked again on each
        // countsChanged until it is reached or the time limit ends the wait.
        return SignalWait::until(session.recorder.get(), &CookieTimelineRecorder::countsChanged,
                                 [&] { return session.recorder->rowCount() >= count; }, 10000);
    };
    session.main.cookieStore()->setCookie(cookie, origin);
    // Deleting before the insertion has been recorded could leave the store to report the two
    // changes differently, so each step waits for its event.
    QVERIFY(rowsReach(1));
    session.main.cookieStore()->deleteCookie(cookie, origin);
    QVERIFY(rowsReach(2));
    const QDateTime after = QDateTime::currentDateTimeUtc();
    QVERIFY(session.recorder->finalize());

    const QList<QJsonObject> records = CookieTimelineRecords::stored(session.path());
    const QList<QJsonObject> events = CookieTimelineRecords::ofType(records, SemanticEvent);
    // The first seven entries are written before the first cookie signal and are skipped. One more
    // attached profile or start-up record would shift this number.
    QCOMPARE(CookieTimelineRecords::outline(records).mid(7),
             (QStringList{"main QT_COOKIE_SIGNAL", "main ADDED", "main QT_COOKIE_SIGNAL",
                          "main REMOVED", "SESSION_END"}));
    // The test itself deletes the cookie, yet the store's signal does not say why it went. The
    // event must admit that with UNKNOWN_DELETION and the fidelity "unknown" instead of claiming
    // an explicit removal.
    const QString removalBasis = QStringLiteral("the store's removal signal carries no cause");
    QCOMPARE(events.size(), 2);
    QCOMPARE(events.at(0).value("chromiumChangeCause").toString(), QStringLiteral("INSERTED"));
    QCOMPARE(events.at(0).value("details").toString(), InsertNew);
    QCOMPARE(events.at(0).value("changeCauseFidelity").toString(), QStringLiteral("observed"));
    QCOMPARE(events.at(1).value("chromiumChangeCause").toString(),
             QStringLiteral("UNKNOWN_DELETION"));
    QCOMPARE(events.at(1).value("details").toString(),
             removal("UNKNOWN_DELETION", "unknown", removalBasis));
    QCOMPARE(events.at(1).value("changeCauseBasis").toString(), removalBasis);
    for (const QJsonObject &event : events) {
        const QJsonObject recorded = event.value("cookie").toObject();
        QCOMPARE(recorded.value("name").toString(), QStringLiteral("live"));
        QCOMPARE(recorded.value("domain").toString(), QStringLiteral("a.localhost"));
        const QDateTime observedAt =
            QDateTime::fromString(event.value("observedAtUtc").toString(), Qt::ISODateWithMs);
        // The observed time must fall between the moments taken around the two changes, with one
        // millisecond of slack at the lower end.
        QVERIFY(observedAt >= before.addMSecs(-1) && observedAt <= after);
    }
}

ENGINE_TEST_MAIN(tst_CookieChangeClassification)

#include "tst_cookiechangeclassification.moc"
