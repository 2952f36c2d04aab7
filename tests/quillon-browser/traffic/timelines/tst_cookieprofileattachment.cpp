/*
 * Attaches web engine profiles to a cookie timeline recorder and checks the records it stores,
 * from session start to session end. A test may first seed a profile's cookie store, then attaches
 * the profile, which requests a snapshot of the cookies already held, and may inject live changes
 * through the observer the recorder owns for that profile. Finalizing the recorder comes before
 * the stored records are read back and compared by order, sequence number and details. The tests
 * lean on the event loop: until it runs, no snapshot reply can reach the recorder, and that gap is
 * where early changes, finalization and profile destruction are placed.
 */
#include "traffic/timelines/cookietimelinerecorder.h"

#include "enginebridge/cookiechangeobserver.h"
#include "enginebridge/cookiesnapshot.h"

#include "cookietimelinerecords.h"
#include "enginetestsupport.h"
#include "signalwait.h"

#include <QJsonArray>
#include <QNetworkCookie>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineCookieStore>

#include <memory>

namespace {

// Ids are matched exactly, letter case included: "Main" is one of the refused rows below.
const QString Main = QStringLiteral("main");
const QString Split = QStringLiteral("split");
const QString SemanticEvent = QStringLiteral("SEMANTIC_COOKIE_EVENT");
const QString SnapshotItem = QStringLiteral("COOKIE_SNAPSHOT_ITEM");
const QUrl Origin(QStringLiteral("http://a.localhost/"));

// This text and the four after it are compared whole with the details the recorder stores, so a
// change of wording there must be repeated here.
const QString OrderingNote = QStringLiteral(
    "The live listener is connected before the snapshot is requested, so there is no capture "
    "gap. The DevTools snapshot reply and the cookie store's signals travel separately, and "
    "the engine bridge holds each store signal back briefly to pair it, so replies and live "
    "changes may overlap; overlapping snapshot rows never replace live state.");
const QString IncompleteReason = QStringLiteral(
    "Recorder finalization began before the DevTools cookie snapshot reply arrived. Live change "
    "records remain preserved.");
// An item whose key already had a live change carries this text; an item that met no live change
// carries SnapshotDetails instead.
const QString OverlapDetails = QStringLiteral(
    "Cookie was present in the start-up snapshot, but an overlapping live change for the same "
    "equivalence key was already observed. The snapshot item is retained without rolling back "
    "the live recorder state.");
const QString SnapshotDetails = QStringLiteral(
    "Cookie was returned by the completed start-up snapshot (DevTools Network.getAllCookies).");
const QString InsertOvertaken = QStringLiteral(
    "The cookie store reported an insertion (INSERTED, observed). The equivalence key was "
    "already present only because the snapshot reply overtook this live change; the event "
    "remains ADDED.");

// Host cookies of the origin set through the store before any recorder listens; the cookies
// as the store reported them, empty when it did not report them all in time.
QList<QNetworkCookie> setStoreCookies(QQuickWebEngineProfile &profile,
                                      const QList<QPair<QByteArray, QByteArray>> &cookies)
{
    // The store takes cookies once the profile's network context exists, made for a page.
    EngineTestSupport::View view(&profile);
    // A failed load gives the same empty list as a timeout, so callers check the result before
    // they go on.
    if (!view.load(QUrl(QStringLiteral("about:blank"))))
        return {};
    QWebEngineCookieStore *store = profile.cookieStore();
    QList<QNetworkCookie> added;
    // Connected before the first cookie is set, so no report can be missed.
    const QMetaObject::Connection connection = QObject::connect(
        store, &QWebEngineCookieStore::cookieAdded,
        [&added](const QNetworkCookie &cookie) { added.append(cookie); });
    for (const auto &[name, value] : cookies) {
        QNetworkCookie cookie(name, value);
        cookie.setPath(QStringLiteral("/"));
        // The cookie carries no domain of its own; the origin supplies the host. Setting is
        // asynchronous, hence the wait that follows.
        store->setCookie(cookie, Origin);
    }
    // The count decides, not the names: three cookies need three reports, in whatever order the
    // store sends them.
    const bool all = SignalWait::until(store, &QWebEngineCookieStore::cookieAdded,
                                       [&] { return added.size() == cookies.size(); }, 10000);
    // The lambda writes to a local list, so the connection must not outlive this function.
    QObject::disconnect(connection);
    return all ? added : QList<QNetworkCookie>();
}

// Works on a copy and changes the value alone. Name, domain and path stay as the store reported
// them, so the change falls on the same key as the snapshot item.
QNetworkCookie withValue(QNetworkCookie cookie, const QByteArray &value)
{
    cookie.setValue(value);
    return cookie;
}

// Emits the observer's signal directly and leaves the store untouched. A later snapshot therefore
// still lists the old value, which lets a test make the live state and the snapshot disagree.
void emitChange(CookieChangeObserver *observer, const QNetworkCookie &cookie,
                CookieChangeObserver::CookieChangeCause cause)
{
    CookieChangeObserver::CauseEvidence evidence;
    // INSERTED alone counts as observed. The expected InsertOvertaken text quotes "INSERTED,
    // observed", so that case depends on this choice.
    evidence.fidelity = cause == CookieChangeObserver::INSERTED
                            ? CookieChangeObserver::CauseFidelity::Observed
                            : CookieChangeObserver::CauseFidelity::Inferred;
    evidence.basis = QStringLiteral("emitted by the test");
    evidence.observedAtUtc = QDateTime::currentDateTimeUtc();
    emit observer->cookieChanged(EngineCookie::fromNetworkCookie(cookie), cause, evidence);
}

// Answers once a snapshot of the test's own has been answered: the recorder's earlier request
// of the profile is then no longer pending, and the profile may go.
bool drainSnapshots(QQuickWebEngineProfile &profile)
{
    // The cookies and the success flag are ignored, because the arrival of an answer is all that
    // matters here.
    return SignalWait::forCallback(
        [&profile](const std::function<void()> &done) {
            CookieSnapshot::getAllCookies(&profile,
                                          [done](const QList<EngineCookie> &, bool) { done(); });
        },
        40000);
}

// Returns the first match in stored order. With no match the object is empty, and numbers read
// from it come out as 0 rather than failing, so callers also check a value that cannot be 0.
QJsonObject controlRecord(const QList<QJsonObject> &records, const QString &profile,
                          const QString &controlType)
{
    for (const QJsonObject &record : records) {
        if (record.value("controlType").toString() == controlType
            && record.value("profileId").toString() == profile)
            return record;
    }
    return {};
}

qint64 sequenceOf(const QJsonObject &record)
{
    return record.value("sequence").toInteger();
}

// Member order matters: the directory is built first because the recorder's initializer asks
// path() for a file inside it, and it is destroyed last, so the recorder is gone before its
// directory is removed.
struct Session
{
    QTemporaryDir dir;
    std::unique_ptr<CookieTimelineRecorder> recorder =
        std::make_unique<CookieTimelineRecorder>(path(), nullptr, 2000);

    QString path() const { return dir.filePath(QStringLiteral("cookies.sqlite")); }
    // Looks the observer up by object name among the recorder's children. The result is null when
    // no profile is attached under that id.
    CookieChangeObserver *observer(const QString &profile) const
    {
        return recorder->findChild<CookieChangeObserver *>(
            QStringLiteral("cookieChangeObserver:") + profile);
    }
    // Finalizes first so that the closing records are in the file when it is read. A test may have
    // finalized already, as the "after finalisation" row does, so this can be a repeated call.
    QList<QJsonObject> finalizedRecords() const
    {
        recorder->finalize();
        return CookieTimelineRecords::stored(path());
    }
};

// Selects the setup for a refusal row. Plain needs none, since the id alone is enough to be
// refused.
enum class Refusal { Plain, NullProfile, AfterFinalisation, IdTaken };

} // namespace

// Lets the test data table store the enum and hand it back through QFETCH. The macro has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Refusal)

// Attaching the web profiles to the cookie timeline: the refusals, the start-up snapshot and
// how it meets live changes, destroyed profiles and replies that never come.
class tst_CookieProfileAttachment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusals_data();
    void refusals();
    void sameProfileTwiceRecordsOnce();
    void freshSnapshotSequence();
    void pendingUntilEveryReply();
    void finalisationGivesUpAnOutstandingReply();
    void profileDestroyedBeforeItsReply();
    void liveChangeOverlappingTheSnapshot();
};

void tst_CookieProfileAttachment::initTestCase()
{
    // Starts the engine once before the tests. If the check below fails, Qt Test runs none of the
    // test functions.
    EngineTestSupport::View warmUp;
    QVERIFY(EngineTestSupport::waitForBridge());
}

void tst_CookieProfileAttachment::refusals_data()
{
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QString>("profileId");
    QTest::addColumn<QString>("message");
    // Number of PROFILE_ATTACHED records expected at the end. It is 1 only where the setup itself
    // attaches another profile, so a refused attachment must add none.
    QTest::addColumn<int>("attachments");
    QTest::newRow("id letter case")
        << Refusal::Plain << "Main"
        << "Cookie timeline profile id must be 'main' or 'split', got 'Main'" << 0;
    QTest::newRow("empty id") << Refusal::Plain << ""
                              << "Cookie timeline profile id must be 'main' or 'split', got ''"
                              << 0;
    QTest::newRow("null profile") << Refusal::NullProfile << Main
                                  << "Cannot attach a null WebEngine profile" << 0;
    QTest::newRow("after finalisation")
        << Refusal::AfterFinalisation << Main
        << "Cannot attach a profile after cookie timeline finalization" << 0;
    QTest::newRow("id of another profile")
        << Refusal::IdTaken << Main
        << "Cookie timeline profile id 'main' is already attached to another profile" << 1;
}

void tst_CookieProfileAttachment::refusals()
{
    QFETCH(Refusal, refusal);
    QFETCH(QString, profileId);
    QFETCH(QString, message);
    QFETCH(int, attachments);
    Session session;
    QQuickWebEngineProfile other;
    QQuickWebEngineProfile profile;
    // Takes the id with another profile and waits for its snapshot to finish. Otherwise that reply
    // could still change the snapshot status while the refusal is being checked.
    if (refusal == Refusal::IdTaken) {
        QVERIFY(session.recorder->attachProfile(&other, profileId));
        QVERIFY(CookieTimelineRecords::waitForSnapshotStatus(*session.recorder, "succeeded"));
    }
    if (refusal == Refusal::AfterFinalisation)
        QVERIFY(session.recorder->finalize());
    const QString statusBefore = session.recorder->snapshotStatus();
    // Created after the setup, so the one error counted below belongs to the refused call.
    QSignalSpy errors(session.recorder.get(), &CookieTimelineRecorder::writeError);

    QVERIFY(!session.recorder->attachProfile(refusal == Refusal::NullProfile ? nullptr : &profile,
                                             profileId));
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().toString(), message);
    QCOMPARE(session.recorder->lastError(), message);
    QCOMPARE(session.recorder->status(), QStringLiteral("error"));
    // A refusal sets the general status to error but must leave the snapshot status as it was,
    // whether that was untouched or "succeeded" from the other profile.
    QCOMPARE(session.recorder->snapshotStatus(), statusBefore);
    // A refused profile gets no observer. When the id is taken, the one found belongs to the
    // profile that holds it.
    QVERIFY(!session.observer(profileId) || refusal == Refusal::IdTaken);

    const QList<QJsonObject> records = session.finalizedRecords();
    QCOMPARE(CookieTimelineRecords::outline(records)
                 .filter(QStringLiteral("PROFILE_ATTACHED"))
                 .size(),
             attachments);
}

void tst_CookieProfileAttachment::sameProfileTwiceRecordsOnce()
{
    Session session;
    QQuickWebEngineProfile profile;
    QVERIFY(session.recorder->attachProfile(&profile, Main));
    // Attaching the same profile under the same id again succeeds without doing anything more: no
    // error, no second observer that would record each change twice, and no second snapshot
    // request.
    QVERIFY(session.recorder->attachProfile(&profile, Main));
    QVERIFY(session.recorder->lastError().isEmpty());
    QCOMPARE(session.recorder->findChildren<CookieChangeObserver *>().size(), 1);
    QVERIFY(CookieTimelineRecords::waitForSnapshotStatus(*session.recorder, "succeeded"));
    // The new profile holds no cookies, so the request is followed directly by its completion with
    // no items between.
    QCOMPARE(CookieTimelineRecords::outline(session.finalizedRecords()),
             (QStringList{"SESSION_START", "main PROFILE_ATTACHED",
                          "main STARTUP_SNAPSHOT_REQUESTED", "main STARTUP_SNAPSHOT_COMPLETED",
                          "SESSION_END"}));
}

// Cookies the store held before the attachment: each an item and its event, in key order,
// all carrying the request's sequence.
void tst_CookieProfileAttachment::freshSnapshotSequence()
{
    QQuickWebEngineProfile profile;
    // Keys are length-prefixed: "1:a" < "1:b" < "2:ab", whatever order the store lists them.
    QVERIFY(!setStoreCookies(profile, {{"b", "2"}, {"ab", "3"}, {"a", "1"}}).isEmpty());
    Session session;
    // Watches from before the attachment, so it sees both changes: to "pending" and then to
    // "succeeded".
    QSignalSpy statuses(session.recorder.get(), &CookieTimelineRecorder::snapshotStatusChanged);
    QVERIFY(session.recorder->attachProfile(&profile, Main));
    QCOMPARE(session.recorder->snapshotStatus(), QStringLiteral("pending"));
    // The reply is handled after attachProfile has returned, never inside it.
    QCOMPARE(session.recorder->rowCount(), 0);
    QVERIFY(CookieTimelineRecords::waitForSnapshotStatus(*session.recorder, "succeeded"));
    QCOMPARE(statuses.size(), 2);
    QCOMPARE(session.recorder->existingCount(), quint64(3));

    const QList<QJsonObject> records = session.finalizedRecords();
    QCOMPARE(CookieTimelineRecords::outline(records),
             (QStringList{"SESSION_START", "main PROFILE_ATTACHED",
                          "main STARTUP_SNAPSHOT_REQUESTED", "main COOKIE_SNAPSHOT_ITEM",
                          "main PRESENT_IN_STARTUP_SNAPSHOT", "main COOKIE_SNAPSHOT_ITEM",
                          "main PRESENT_IN_STARTUP_SNAPSHOT", "main COOKIE_SNAPSHOT_ITEM",
                          "main PRESENT_IN_STARTUP_SNAPSHOT", "main STARTUP_SNAPSHOT_COMPLETED",
                          "SESSION_END"}));
    // Positions follow the outline above: 1 is the attachment, 2 the request, 3 to 8 three pairs
    // of item and event, and 9 the completion.
    const QJsonObject attached = records.at(1);
    QCOMPARE(attached.value("details").toObject(),
             (QJsonObject{{"persistentStoragePath", profile.persistentStoragePath()},
                          {"offTheRecord", true}}));
    const QJsonObject requested = records.at(2);
    const qint64 request = sequenceOf(requested);
    QCOMPARE(request, sequenceOf(attached) + 1);
    QCOMPARE(requested.value("details").toObject(),
             (QJsonObject{{"api", "DevTools Network.getAllCookies"},
                          {"available", true},
                          {"completionDeterministic", true},
                          {"liveListenerRegisteredFirst", true}}));
    const QStringList names = {"a", "b", "ab"};
    const QString observedAt = records.at(3).value("observedAtUtc").toString();
    for (int index = 0; index < names.size(); ++index) {
        // Each cookie takes two records. For "b", index 1, the item is record 5 with sequence
        // request + 3, and its event is record 6 with sequence request + 4.
        const QJsonObject item = records.at(3 + 2 * index);
        const QJsonObject event = records.at(4 + 2 * index);
        QCOMPARE(sequenceOf(item), request + 1 + 2 * index);
        QCOMPARE(sequenceOf(event), sequenceOf(item) + 1);
        QCOMPARE(item.value("snapshotRequestSequence").toInteger(), request);
        QCOMPARE(item.value("cookie").toObject().value("name").toString(), names.at(index));
        QCOMPARE(event.value("cookie"), item.value("cookie"));
        // The event points back to its item through both fields. No store signal lies behind it,
        // so it names no signal sequences, no change cause and no previous cookie.
        QCOMPARE(event.value("rawSequence").toInteger(), sequenceOf(item));
        QCOMPARE(event.value("sourceSnapshotSequence").toInteger(), sequenceOf(item));
        QVERIFY(!event.contains("sourceQtSignalSequences"));
        QCOMPARE(event.value("details").toString(), SnapshotDetails);
        QVERIFY(event.value("chromiumChangeCause").isNull());
        QVERIFY(!event.contains("previousCookie"));
        // One observation time for the whole reply.
        QCOMPARE(item.value("observedAtUtc").toString(), observedAt);
        QCOMPARE(event.value("observedAtUtc").toString(), observedAt);
    }
    const QJsonObject completed = records.at(9);
    QCOMPARE(completed.value("details").toObject(),
             (QJsonObject{{"snapshotRequestSequence", request},
                          {"success", true},
                          {"cookieCount", 3},
                          {"liveOverlapCount", 0},
                          {"orderingNote", OrderingNote}}));
    // The recorder's own list shows the semantic events alone: here 3 of the 11 stored records.
    QCOMPARE(CookieTimelineRecords::listed(*session.recorder),
             CookieTimelineRecords::ofType(records, SemanticEvent));
}

void tst_CookieProfileAttachment::pendingUntilEveryReply()
{
    QQuickWebEngineProfile main;
    QQuickWebEngineProfile split;
    // One cookie in each profile makes each reply produce exactly one event, which keeps the
    // expected trace below short.
    QVERIFY(!setStoreCookies(main, {{"m", "1"}}).isEmpty());
    QVERIFY(!setStoreCookies(split, {{"s", "1"}}).isEmpty());
    Session session;
    CookieTimelineRecorder &recorder = *session.recorder;
    QStringList seen; // the status at each event of either reply, and at each change
    connect(&recorder, &CookieTimelineRecorder::countsChanged, this,
            [&] { seen << QStringLiteral("event:") + recorder.snapshotStatus(); });
    connect(&recorder, &CookieTimelineRecorder::snapshotStatusChanged, this,
            [&] { seen << recorder.snapshotStatus(); });
    QVERIFY(recorder.attachProfile(&main, Main));
    QVERIFY(recorder.attachProfile(&split, Split));
    QVERIFY(CookieTimelineRecords::waitForSnapshotStatus(recorder, "succeeded"));
    // The first attachment sets "pending" and the second leaves it so, without another signal.
    // Each reply then adds one event while the status is still "pending", even the last one, and
    // "succeeded" follows once both replies are handled. The trace is the same whichever profile
    // is answered first.
    QCOMPARE(seen, (QStringList{"pending", "event:pending", "event:pending", "succeeded"}));

    const QList<QJsonObject> records = session.finalizedRecords();
    // Each completion must name the request of its own profile, so replies are not mixed up. If
    // both records were missing, the two sequences would match as 0; the cookie count of 1 catches
    // that.
    for (const QString &profile : {Main, Split}) {
        const qint64 request =
            sequenceOf(controlRecord(records, profile, "STARTUP_SNAPSHOT_REQUESTED"));
        const QJsonObject completed = controlRecord(records, profile,
                                                    "STARTUP_SNAPSHOT_COMPLETED")
                                          .value("details")
                                          .toObject();
        QCOMPARE(completed.value("snapshotRequestSequence").toInteger(), request);
        QCOMPARE(completed.value("cookieCount").toInteger(), 1);
    }
}

// The reply has not come when recording ends: given up before the unpaired removals and the
// end, and the artifact says so.
void tst_CookieProfileAttachment::finalisationGivesUpAnOutstandingReply()
{
    // Declared outside the block so that the profile outlives the recorder and can still be asked
    // for a snapshot once recording has ended.
    QQuickWebEngineProfile profile;
    {
        Session session;
        QVERIFY(session.recorder->attachProfile(&profile, Main));
        QNetworkCookie cookie("held", "1");
        // This cookie never passes through the store, so its domain has to be set by hand.
        cookie.setDomain(QStringLiteral("a.localhost"));
        // The removal half of an overwrite is held back in case an insertion follows to pair with
        // it. Up to finalization it has left just its raw signal record; with no partner it then
        // becomes REMOVED.
        emitChange(session.observer(Main), cookie, CookieChangeObserver::OVERWRITE);
        // The event loop has not run since the attachment, so the snapshot reply cannot have been
        // handled yet.
        QVERIFY(session.recorder->finalize());
        QCOMPARE(session.recorder->snapshotStatus(), QStringLiteral("failed"));

        const QList<QJsonObject> records = CookieTimelineRecords::stored(session.path());
        QCOMPARE(CookieTimelineRecords::outline(records),
                 (QStringList{"SESSION_START", "main PROFILE_ATTACHED",
                              "main STARTUP_SNAPSHOT_REQUESTED", "main QT_COOKIE_SIGNAL",
                              "main STARTUP_SNAPSHOT_INCOMPLETE_AT_FINALIZATION", "main REMOVED",
                              "SESSION_END"}));
        QCOMPARE(records.at(4).value("details").toObject(),
                 (QJsonObject{{"success", false}, {"reason", IncompleteReason}}));
        // The late reply is dropped.
        QVERIFY(drainSnapshots(profile));
        // Gives anything still queued behind the reply a chance to run before the file is read
        // again; the record count must not have grown.
        EngineTestSupport::runEventLoop(100);
        QCOMPARE(CookieTimelineRecords::stored(session.path()).size(), records.size());
    }
}

void tst_CookieProfileAttachment::profileDestroyedBeforeItsReply()
{
    Session session;
    // Held by pointer so that the profile can be destroyed in the middle of the test while the
    // recorder lives on.
    auto profile = std::make_unique<QQuickWebEngineProfile>();
    QVERIFY(session.recorder->attachProfile(profile.get(), Main));
    // A guarded pointer turns null when the observer is deleted, which makes its removal visible
    // below.
    const QPointer<CookieChangeObserver> observer = session.observer(Main);
    QVERIFY(observer);
    // Destroyed before the event loop runs, so the request is certainly still open. The status
    // must be "failed" as soon as the destructor returns.
    profile.reset();
    QCOMPARE(session.recorder->snapshotStatus(), QStringLiteral("failed"));
    // The reply that follows (a failed one, the profile being gone) finds no profile.
    QVERIFY(SignalWait::polling([&observer] { return observer.isNull(); }, 5000, 20));
    // Leaves time for the failed reply to arrive while recording is still open. Had it been
    // accepted, a further record would show up between PROFILE_DESTROYED and SESSION_END.
    EngineTestSupport::runEventLoop(500);

    const QList<QJsonObject> records = session.finalizedRecords();
    // The destruction closes the request by itself: neither a completion nor an
    // incomplete-at-finalization record follows.
    QCOMPARE(CookieTimelineRecords::outline(records),
             (QStringList{"SESSION_START", "main PROFILE_ATTACHED",
                          "main STARTUP_SNAPSHOT_REQUESTED", "main PROFILE_DESTROYED",
                          "SESSION_END"}));
    QVERIFY(!records.at(3).contains("details"));
    QCOMPARE(session.recorder->snapshotStatus(), QStringLiteral("failed"));
}

// A live change of a key reaches the recorder before the reply that lists the key: the item
// is recorded as overlapping and the live record stays the held one; a later insertion of a
// key only the snapshot held is still an addition.
void tst_CookieProfileAttachment::liveChangeOverlappingTheSnapshot()
{
    QQuickWebEngineProfile profile;
    const QList<QNetworkCookie> stored = setStoreCookies(profile, {{"k", "snap"}, {"s", "snap"}});
    QCOMPARE(stored.size(), 2);
    // The store may report the two cookies in either order, so they are told apart by name.
    const QNetworkCookie live = stored.at(0).name() == "k" ? stored.at(0) : stored.at(1);
    const QNetworkCookie other = stored.at(0).name() == "k" ? stored.at(1) : stored.at(0);
    Session session;
    QVERIFY(session.recorder->attachProfile(&profile, Main));
    // Emitted before the event loop runs again, so it precedes the reply. The store still holds
    // "snap" for k, and that is the value the reply will list.
    emitChange(session.observer(Main), withValue(live, "live"), CookieChangeObserver::INSERTED);
    QVERIFY(CookieTimelineRecords::waitForSnapshotStatus(*session.recorder, "succeeded"));
    // The snapshot has already listed s and no live change has touched it, so this insertion
    // counts as overtaken by the reply and is recorded as ADDED, not as a change of an existing
    // cookie.
    emitChange(session.observer(Main), withValue(other, "live"), CookieChangeObserver::INSERTED);
    // A third value for k keeps the held value distinct from the new one, so previousCookie can
    // show which record was kept.
    emitChange(session.observer(Main), withValue(live, "again"),
               CookieChangeObserver::INSERTED_NO_CHANGE_OVERWRITE);

    const QList<QJsonObject> records = session.finalizedRecords();
    QCOMPARE(CookieTimelineRecords::outline(records),
             (QStringList{"SESSION_START", "main PROFILE_ATTACHED",
                          "main STARTUP_SNAPSHOT_REQUESTED", "main QT_COOKIE_SIGNAL", "main ADDED",
                          "main COOKIE_SNAPSHOT_ITEM", "main PRESENT_IN_STARTUP_SNAPSHOT",
                          "main COOKIE_SNAPSHOT_ITEM", "main PRESENT_IN_STARTUP_SNAPSHOT",
                          "main STARTUP_SNAPSHOT_COMPLETED", "main QT_COOKIE_SIGNAL", "main ADDED",
                          "main QT_COOKIE_SIGNAL", "main UNCHANGED", "SESSION_END"}));
    // Events in order: 0 is the live addition of k, 1 and 2 are the snapshot's k and s, 3 is the
    // later insertion of s, and 4 is the unchanged overwrite of k.
    const QList<QJsonObject> events = CookieTimelineRecords::ofType(records, SemanticEvent);
    QCOMPARE(events.at(1).value("cookie").toObject().value("value").toString(),
             QStringLiteral("snap"));
    QCOMPARE(events.at(1).value("details").toString(), OverlapDetails);
    QCOMPARE(events.at(2).value("details").toString(), SnapshotDetails);
    QCOMPARE(records.at(9).value("details").toObject().value("cookieCount").toInteger(), 2);
    // Two cookies were listed and one of them, k, had a live change first. The overlapping item
    // still counts towards cookieCount.
    QCOMPARE(records.at(9).value("details").toObject().value("liveOverlapCount").toInteger(), 1);
    QCOMPARE(events.at(3).value("details").toString(), InsertOvertaken);
    // The held record is the live one, not the snapshot's.
    QCOMPARE(events.at(4).value("previousCookie").toObject().value("value").toString(),
             QStringLiteral("live"));
}

// The test class is declared in this source file, so the moc output for its Q_OBJECT has to be
// included below it.
ENGINE_TEST_MAIN(tst_CookieProfileAttachment)

#include "tst_cookieprofileattachment.moc"
