/*
 * Emits cookie changes on the recorder's own change observer and checks what its list model shows:
 * rows, roles, counters, domains and model signals. A test gets a new folder from init(), makes
 * its recorder with startRecorder() and sends changes through emitChange(); one profile serves
 * them all. The model is read straight after an emission without running the event loop, so the
 * tests rely on the recorder handling a change before the emit returns. cleanup() deletes the
 * recorder before the folder with its artifact.
 */
#include "traffic/timelines/cookietimelinerecorder.h"

#include "enginebridge/cookiechangeobserver.h"
#include "enginebridge/enginecookie.h"

#include "enginetestsupport.h"
#include "signalwait.h"

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The recorder as the cookie panel sees it: live changes of an attached profile, emitted on
// the profile's change observer as the engine bridge emits them, become rows, counters and
// domains; the row buffer stays bounded and its announcements are what views expect.
class tst_CookieTimelineModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void capacity_data();
    void capacity();
    void oldestRowLeavesFirst();
    void countersByEventType();
    void domainsByFirstSpelling();
    void cookieWithoutDomainIsNotShown();
    void roleValues();
    void roleValuesOfAnUpdate();
    void bytesAsDisplayText_data();
    void bytesAsDisplayText();
    void clearView();
    void dataOutsideTheModel();
    void modelTesterOverARun();
    void qmlDelegateWithEveryRole();

private:
    // A recorder on a new artifact, the profile attached and its start-up snapshot settled.
    std::unique_ptr<CookieTimelineRecorder> startRecorder(int capacity);
    // The change as the bridge reports it for the profile attached as "main".
    void emitChange(const EngineCookie &cookie, CookieChangeObserver::CookieChangeCause cause);

    // Shared by all tests and so longer-lived than their recorders, which stay attached to it
    // until cleanup().
    std::unique_ptr<QQuickWebEngineProfile> m_profile;
    std::unique_ptr<QTemporaryDir> m_dir;
    // emitChange() searches this recorder for its observer, so a test has to assign it before the
    // first change.
    std::unique_ptr<CookieTimelineRecorder> m_recorder;
    // Counts on through the whole run and is not reset by init(), so no two recorders share a file
    // name.
    int m_artifacts = 0;
};

namespace {

const QString Domain = QStringLiteral("example.test");

// Name, domain and the fixed path "/" identify the cookie, so calling this twice with the same
// name and domain describes the same cookie again, perhaps with another value. That is how the
// tests build updates and removals. No expiry is set, which makes it a session cookie.
EngineCookie storeCookie(const QByteArray &name, const QString &domain = Domain,
                         const QByteArray &value = QByteArrayLiteral("v"))
{
    QNetworkCookie cookie(name, value);
    cookie.setDomain(domain);
    cookie.setPath(QStringLiteral("/"));
    return EngineCookie::fromNetworkCookie(cookie);
}

// An insertion counts as observed and any other cause as inferred, INSERTED_NO_CHANGE_OVERWRITE
// included, since the comparison is with INSERTED alone.
CookieChangeObserver::CauseEvidence evidenceFor(const EngineCookie &cookie,
                                                CookieChangeObserver::CookieChangeCause cause)
{
    CookieChangeObserver::CauseEvidence evidence;
    const bool inserted = cause == CookieChangeObserver::INSERTED;
    evidence.fidelity = inserted ? CookieChangeObserver::CauseFidelity::Observed
                                 : CookieChangeObserver::CauseFidelity::Inferred;
    evidence.basis = QStringLiteral("emitted by the test as the bridge would");
    evidence.observedAtUtc = QDateTime::currentDateTimeUtc();
    // Starts with the marks of the cookie and adds those of the cause's fidelity, so the evidence
    // carries both.
    evidence.marks = cookie.fidelityMarks();
    for (const EngineFidelity mark : CookieChangeObserver::causeMarks(evidence.fidelity))
        addEngineFidelity(evidence.marks, mark);
    return evidence;
}

// An invalid index or an unknown role gives an empty text here, the same as an empty value; tests
// that must tell them apart call data() and isValid() directly.
QString rowText(const QAbstractItemModel &model, int row, int role)
{
    return model.data(model.index(row, 0), role).toString();
}

} // namespace

// One profile is enough because the tests emit signals and put no cookie in its store.
void tst_CookieTimelineModel::initTestCase()
{
    m_profile = std::make_unique<QQuickWebEngineProfile>();
    // Off the record there is no stored cookie for the start-up snapshot to list, which the
    // expected existing count of 0 depends on.
    QVERIFY(m_profile->isOffTheRecord());
}

// cleanup() has already deleted the last recorder, so none is attached when the profile goes.
void tst_CookieTimelineModel::cleanupTestCase()
{
    m_profile.reset();
}

void tst_CookieTimelineModel::init()
{
    // The writer's full flush per record is not under test here; on a RAM file system the
    // thousands of records of a capacity run take seconds, not half a minute.
    const QFileInfo ram(QStringLiteral("/dev/shm"));
    // QTemporaryDir replaces the X characters to get a directory name not yet in use.
    const QString pattern = QStringLiteral("/dev/shm/tst_cookietimelinemodel-XXXXXX");
    // Where no writable shared-memory directory exists, the default temporary location is used:
    // slower, with the same results.
    m_dir = ram.isDir() && ram.isWritable() ? std::make_unique<QTemporaryDir>(pattern)
                                            : std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Runs after a failed test too. The recorder works on a file inside the folder, so it has to be
// gone before the folder is deleted.
void tst_CookieTimelineModel::cleanup()
{
    m_recorder.reset();
    m_dir.reset();
}

// Returns a null pointer if the profile cannot be attached, so a test checks the result before
// using it.
std::unique_ptr<CookieTimelineRecorder> tst_CookieTimelineModel::startRecorder(int capacity)
{
    const QString path = m_dir->filePath(QStringLiteral("cookies-%1.sqlite").arg(++m_artifacts));
    auto recorder = std::make_unique<CookieTimelineRecorder>(path, nullptr, capacity);
    if (!recorder->attachProfile(m_profile.get(), QStringLiteral("main")))
        return {};
    // The lambda below uses a plain pointer, while the unique_ptr keeps ownership until it is
    // returned.
    CookieTimelineRecorder *current = recorder.get();
    // Once the status has left "pending", rows and counts change through the test's own emissions.
    // A failed snapshot ends the wait as well.
    SignalWait::until(
        current, &CookieTimelineRecorder::snapshotStatusChanged,
        [current] { return current->snapshotStatus() != QLatin1String("pending"); }, 30000);
    return recorder;
}

void tst_CookieTimelineModel::emitChange(const EngineCookie &cookie,
                                         CookieChangeObserver::CookieChangeCause cause)
{
    // The observer is found by object name: the prefix followed by the id given to
    // attachProfile(). Changing "main" in startRecorder() means changing it here too.
    auto *observer = m_recorder->findChild<CookieChangeObserver *>(
        QStringLiteral("cookieChangeObserver:main"));
    // A failure leaves this helper and is recorded, but does not end the calling test.
    QVERIFY(observer);
    // Qt signals are public members, so the test can emit the observer's signal itself and the
    // recorder receives it like one from the engine.
    emit observer->cookieChanged(cookie, cause, evidenceFor(cookie, cause));
}

void tst_CookieTimelineModel::capacity_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("rows");

    // One event more than the capacity is the smallest case in which a row must leave.
    QTest::newRow("2001 events, capacity 2000") << 2000 << 2001 << 2000;
    QTest::newRow("below capacity") << 5 << 3 << 3;
    QTest::newRow("capacity 0") << 0 << 3 << 0;
    // A negative capacity must act like 0: nothing is kept and nothing fails.
    QTest::newRow("negative capacity") << -5 << 3 << 0;
}

// However many rows are kept, the counters, the domains and the count signal see every event.
void tst_CookieTimelineModel::capacity()
{
    QFETCH(int, capacity);
    QFETCH(int, events);
    QFETCH(int, rows);

    m_recorder = startRecorder(capacity);
    QVERIFY(m_recorder);
    // The spies start after startRecorder() has waited for the snapshot, so they count signals of
    // the loop below.
    QSignalSpy countsSpy(m_recorder.get(), &CookieTimelineRecorder::countsChanged);
    QSignalSpy domainsSpy(m_recorder.get(), &CookieTimelineRecorder::domainsChanged);
    // The running number in the name shows later which events were kept.
    for (int event = 0; event < events; ++event)
        emitChange(storeCookie("c" + QByteArray::number(event)), CookieChangeObserver::INSERTED);

    QCOMPARE(m_recorder->rowCount(), rows);
    QCOMPARE(m_recorder->totalEventCount(), quint64(events));
    QCOMPARE(m_recorder->addedCount(), quint64(events));
    // One signal per event, even when the capacity is 0 and no row changes.
    QCOMPARE(countsSpy.count(), events);
    // The events share one domain, so it is announced with the first and not again.
    QCOMPARE(domainsSpy.count(), 1);
    QCOMPARE(m_recorder->domains(), QStringList{Domain});
    // With no row kept there is no first or last one to read.
    if (rows > 0) {
        // The newest events are kept, oldest first.
        QCOMPARE(rowText(*m_recorder, 0, CookieTimelineRecorder::NameRole),
                 QStringLiteral("c%1").arg(events - rows));
        // With 2001 events and 2000 rows the first row is c1 and the last c2000: c0 has left. With
        // 3 events below the capacity they are c0 and c2.
        QCOMPARE(rowText(*m_recorder, rows - 1, CookieTimelineRecorder::NameRole),
                 QStringLiteral("c%1").arg(events - 1));
    }
}

// At capacity, the oldest row is announced removed before the new one is announced at the end.
void tst_CookieTimelineModel::oldestRowLeavesFirst()
{
    // Three rows fill the list, so the fourth change below must push one out.
    m_recorder = startRecorder(3);
    QVERIFY(m_recorder);
    for (const char *name : {"a", "b", "c"})
        emitChange(storeCookie(name), CookieChangeObserver::INSERTED);

    QStringList announced;
    QObject scope; // ends the connections before the list
    // Builds a slot that notes the signal's name, the rows and the row count at that moment. The
    // count tells whether the model had already changed when it announced the change.
    const auto note = [&announced, this](const char *what) {
        return [&announced, what, this](const QModelIndex &parent, int first, int last) {
            announced << QStringLiteral("%1 %2-%3 at %4")
                             .arg(QLatin1String(what))
                             .arg(first)
                             .arg(last)
                             .arg(m_recorder->rowCount());
            // The list is flat, so rows are announced under the invisible root.
            QVERIFY(!parent.isValid());
        };
    };
    // The four signals are declared in the base class, hence the pointer to it.
    QAbstractItemModel *model = m_recorder.get();
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, &scope, note("removing"));
    connect(model, &QAbstractItemModel::rowsRemoved, &scope, note("removed"));
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, &scope, note("inserting"));
    connect(model, &QAbstractItemModel::rowsInserted, &scope, note("inserted"));
    emitChange(storeCookie("d"), CookieChangeObserver::INSERTED);

    // Row 0 leaves while the list still has 3 rows, and the new row is then announced at position
    // 2 of a list of 2. Inserting first would let the list grow to 4, beyond its capacity;
    // announcing after the change would show different counts.
    QCOMPARE(announced, QStringList({"removing 0-0 at 3", "removed 0-0 at 2",
                                     "inserting 2-2 at 2", "inserted 2-2 at 3"}));
    QCOMPARE(rowText(*m_recorder, 0, CookieTimelineRecorder::NameRole), QStringLiteral("b"));
    QCOMPARE(rowText(*m_recorder, 2, CookieTimelineRecorder::NameRole), QStringLiteral("d"));
}

void tst_CookieTimelineModel::countersByEventType()
{
    m_recorder = startRecorder(2000);
    QVERIFY(m_recorder);
    emitChange(storeCookie("a"), CookieChangeObserver::INSERTED);
    emitChange(storeCookie("b"), CookieChangeObserver::INSERTED);
    // An update arrives as the old cookie's OVERWRITE and the new one's insertion.
    emitChange(storeCookie("a"), CookieChangeObserver::OVERWRITE);
    // Completes the pair begun by the OVERWRITE, so the two changes count as one UPDATED event and
    // not as a removal and an addition.
    emitChange(storeCookie("a", Domain, "w"), CookieChangeObserver::INSERTED);
    emitChange(storeCookie("b"), CookieChangeObserver::INSERTED_NO_CHANGE_OVERWRITE);
    // A change the bridge cannot explain is treated as a removal.
    emitChange(storeCookie("b"), CookieChangeObserver::UNKNOWN);

    // Six changes give five events, since the pair counts once; the counters below add up to the
    // same number.
    QCOMPARE(m_recorder->totalEventCount(), quint64(5));
    QCOMPARE(m_recorder->addedCount(), quint64(2));
    QCOMPARE(m_recorder->updatedCount(), quint64(1));
    QCOMPARE(m_recorder->unchangedCount(), quint64(1));
    QCOMPARE(m_recorder->removedCount(), quint64(1));
    // This counter belongs to cookies found by the start-up snapshot, so live changes must leave
    // it alone.
    QCOMPARE(m_recorder->existingCount(), quint64(0));
    QStringList types;
    for (int row = 0; row < m_recorder->rowCount(); ++row)
        types << rowText(*m_recorder, row, CookieTimelineRecorder::EventTypeRole);
    QCOMPARE(types, QStringList({"ADDED", "ADDED", "UPDATED", "UNCHANGED", "REMOVED"}));
}

void tst_CookieTimelineModel::domainsByFirstSpelling()
{
    m_recorder = startRecorder(2000);
    QVERIFY(m_recorder);
    QSignalSpy domainsSpy(m_recorder.get(), &CookieTimelineRecorder::domainsChanged);
    // Five spellings of three domains: the third repeats the second in other letter case, and the
    // last repeats the first.
    for (const char *domain : {"b.test", "Shop.A.test", "shop.a.TEST", "a.other", "B.TEST"})
        emitChange(storeCookie("sid", QString::fromLatin1(domain)), CookieChangeObserver::INSERTED);

    // The first spelling stays, and sorting ignores case; by character code the capital S of
    // "Shop.A.test" would put it first.
    QCOMPARE(m_recorder->domains(), QStringList({"a.other", "b.test", "Shop.A.test"}));
    // A domain already known in another spelling is not announced again, though its event is
    // counted below.
    QCOMPARE(domainsSpy.count(), 3);
    QCOMPARE(m_recorder->totalEventCount(), quint64(5));
}

// The bridge's cookie without a domain is not a cookie: it reaches neither the list nor the
// domains.
void tst_CookieTimelineModel::cookieWithoutDomainIsNotShown()
{
    m_recorder = startRecorder(2000);
    QVERIFY(m_recorder);
    QSignalSpy domainsSpy(m_recorder.get(), &CookieTimelineRecorder::domainsChanged);
    emitChange(storeCookie("sid", QString()), CookieChangeObserver::INSERTED);

    QCOMPARE(m_recorder->rowCount(), 0);
    // The change is dropped before it is counted, so the total does not include an event that has
    // no row.
    QCOMPARE(m_recorder->totalEventCount(), quint64(0));
    QCOMPARE(m_recorder->domains(), QStringList());
    QCOMPARE(domainsSpy.count(), 0);
}

// A cookie of the store's signals: what it gives, and the defaults of what it does not (the
// bridge answers the effective-secure question with the Secure attribute, which must not show).
void tst_CookieTimelineModel::roleValues()
{
    m_recorder = startRecorder(2000);
    QVERIFY(m_recorder);
    QNetworkCookie network("sid", "abc");
    // The leading dot marks a cookie for the domain and its subdomains, which is what the
    // domain-cookie and host-cookie roles below must show.
    network.setDomain(QStringLiteral(".example.test"));
    network.setPath(QStringLiteral("/"));
    network.setSecure(true);
    network.setHttpOnly(true);
    // The 125 milliseconds show that fractions survive: they must come back as ".125Z" in the text
    // and as 125000 microseconds in the numeric role.
    network.setExpirationDate(QDateTime::fromMSecsSinceEpoch(1740823200125, Qt::UTC));
    emitChange(EngineCookie::fromNetworkCookie(network), CookieChangeObserver::INSERTED);
    QCOMPARE(m_recorder->rowCount(), 1);

    using R = CookieTimelineRecorder;
    const QModelIndex row = m_recorder->index(0, 0);
    const QVariant sequence = row.data(R::SequenceRole);
    // The type is checked apart from the value, as a view receives the variant as it is.
    QCOMPARE(sequence.typeId(), QMetaType::ULongLong);
    const QJsonObject record =
        QJsonDocument::fromJson(row.data(R::EvidenceRecordJsonRole).toString().toUtf8()).object();
    QCOMPARE(record.value("sequence").toInteger(), sequence.toLongLong());
    QCOMPARE(record.value("eventType").toString(), QStringLiteral("ADDED"));
    QCOMPARE(row.data(Qt::DisplayRole).toString(), QStringLiteral("ADDED sid (.example.test)"));

    const struct
    {
        int role;
        // Kept as a variant so that the loop can compare the type as well as the value.
        QVariant value;
    } expected[] = {
        {R::EventTypeRole, QStringLiteral("ADDED")},
        {R::ProfileIdRole, QStringLiteral("main")},
        {R::ObservedAtUtcRole, record.value("observedAtUtc").toString()},
        {R::NameRole, QStringLiteral("sid")},
        {R::ValueRole, QStringLiteral("abc")},
        {R::DomainRole, QStringLiteral(".example.test")},
        {R::PathRole, QStringLiteral("/")},
        {R::ExpiresUtcRole, QStringLiteral("2025-03-01T10:00:00.125Z")},
        {R::SessionCookieRole, false},
        {R::PersistentRole, true},
        {R::SecureRole, true},
        {R::EffectiveSecureRole, false},
        {R::HttpOnlyRole, true},
        {R::DomainCookieRole, true},
        {R::HostCookieRole, false},
        {R::SameSiteRole, QString()},
        {R::PriorityRole, QString()},
        {R::SourceSchemeRole, QString()},
        {R::SourcePortRole, -1},
        {R::SourceTypeRole, QString()},
        {R::PreviousValueRole, QString()},
        {R::ChangeCauseRole, QStringLiteral("INSERTED")},
        {R::DetailsRole, record.value("details").toString()},
        {R::PartitionedRole, false},
        {R::PartitionKeyRole, QString()},
        {R::CreationUtcRole, QString()},
        {R::LastAccessUtcRole, QString()},
        {R::LastUpdateUtcRole, QString()},
        {R::CreationTimeMicrosecondsRole, qlonglong(0)},
        {R::ExpirationTimeMicrosecondsRole, qlonglong(1740823200125000)},
        {R::EquivalenceKeyRole, QStringLiteral("MTM6LmV4YW1wbGUudGVzdDE6LzM6c2lk")},
        {R::StrictUniqueKeyRole, QString()},
        {R::MetadataFidelityRole, QStringLiteral("engine-bridge-qt-cookie-store-signal")},
        {R::PathBase64Role, QStringLiteral("Lw==")},
    };
    for (const auto &entry : expected) {
        const QVariant actual = row.data(entry.role);
        // QVariant compares numbers of different types by value, so an int 0 would equal a
        // qlonglong 0; comparing the type ids makes such a mix-up fail.
        QVERIFY2(actual == entry.value && actual.typeId() == entry.value.typeId(),
                 qPrintable(QStringLiteral("%1: %2")
                                .arg(QString::fromLatin1(m_recorder->roleNames().value(entry.role)),
                                     actual.toString())));
    }
    // The table takes the expected details from the record, so two empty texts would agree there;
    // this line rules that out.
    QVERIFY(!row.data(R::DetailsRole).toString().isEmpty());
}

void tst_CookieTimelineModel::roleValuesOfAnUpdate()
{
    m_recorder = startRecorder(2000);
    QVERIFY(m_recorder);
    emitChange(storeCookie("sid", Domain, "\xff"), CookieChangeObserver::INSERTED);
    // Carries the old cookie, from which the next insertion's row gets its previous value.
    emitChange(storeCookie("sid", Domain, "\xff"), CookieChangeObserver::OVERWRITE);
    emitChange(storeCookie("sid", Domain, "new"), CookieChangeObserver::INSERTED);

    // Three changes, two rows: the first insertion and the joined update.
    QCOMPARE(m_recorder->rowCount(), 2);
    QCOMPARE(rowText(*m_recorder, 1, CookieTimelineRecorder::EventTypeRole),
             QStringLiteral("UPDATED"));
    QCOMPARE(rowText(*m_recorder, 1, CookieTimelineRecorder::ValueRole), QStringLiteral("new"));
    // The previous value follows the same rule as the current one: the single byte 0xFF is not
    // UTF-8 and is shown in base64.
    QCOMPARE(rowText(*m_recorder, 1, CookieTimelineRecorder::PreviousValueRole),
             QStringLiteral("base64:/w=="));
    QCOMPARE(rowText(*m_recorder, 1, CookieTimelineRecorder::ChangeCauseRole),
             QStringLiteral("OVERWRITE+INSERTED"));
}

void tst_CookieTimelineModel::bytesAsDisplayText_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("text");

    // 0xFF occurs nowhere in UTF-8, so it needs the base64 form.
    QTest::newRow("lone 0xFF") << QByteArray("\xff") << QStringLiteral("base64:/w==");
    QTest::newRow("ASCII letters") << QByteArray("sid") << QStringLiteral("sid");
    // Two bytes that form one valid character must be shown as that character, although they are
    // not ASCII.
    QTest::newRow("UTF-8") << QByteArray("\xc3\xa4") << QString::fromUtf8("\xc3\xa4");
}

void tst_CookieTimelineModel::bytesAsDisplayText()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, text);

    m_recorder = startRecorder(2000);
    QVERIFY(m_recorder);
    // The same bytes serve as name and value, so one change checks both roles.
    emitChange(storeCookie(name, Domain, name), CookieChangeObserver::INSERTED);
    QCOMPARE(rowText(*m_recorder, 0, CookieTimelineRecorder::NameRole), text);
    QCOMPARE(rowText(*m_recorder, 0, CookieTimelineRecorder::ValueRole), text);
    // The display text is put together from the converted name, not from the raw bytes.
    QCOMPARE(rowText(*m_recorder, 0, Qt::DisplayRole),
             QStringLiteral("ADDED %1 (example.test)").arg(text));
}

void tst_CookieTimelineModel::clearView()
{
    m_recorder = startRecorder(2000);
    QVERIFY(m_recorder);
    QSignalSpy resetSpy(m_recorder.get(), &QAbstractItemModel::modelReset);
    m_recorder->clearView();
    // Clearing an empty list changes nothing, so views must not be told to reset.
    QCOMPARE(resetSpy.count(), 0);

    emitChange(storeCookie("a"), CookieChangeObserver::INSERTED);
    emitChange(storeCookie("b", QStringLiteral("other.test")), CookieChangeObserver::INSERTED);
    m_recorder->clearView();
    QCOMPARE(resetSpy.count(), 1);
    QCOMPARE(m_recorder->rowCount(), 0);
    // Clearing empties the rows alone. Totals and domains cover the recorder's whole life and
    // stay.
    QCOMPARE(m_recorder->totalEventCount(), quint64(2));
    QCOMPARE(m_recorder->addedCount(), quint64(2));
    QCOMPARE(m_recorder->domains(), QStringList({"example.test", "other.test"}));

    emitChange(storeCookie("c"), CookieChangeObserver::INSERTED);
    QCOMPARE(m_recorder->rowCount(), 1);
    QCOMPARE(rowText(*m_recorder, 0, CookieTimelineRecorder::NameRole), QStringLiteral("c"));
    // Counting goes on from 2 and does not start again with the emptied list.
    QCOMPARE(m_recorder->totalEventCount(), quint64(3));
}

void tst_CookieTimelineModel::dataOutsideTheModel()
{
    m_recorder = startRecorder(2000);
    QVERIFY(m_recorder);
    emitChange(storeCookie("a"), CookieChangeObserver::INSERTED);
    const QModelIndex first = m_recorder->index(0, 0);

    QVERIFY(first.data(CookieTimelineRecorder::EvidenceRecordJsonRole).isValid());
    // The evidence record is the last role, so the number after it must give nothing.
    QVERIFY(!first.data(CookieTimelineRecorder::EvidenceRecordJsonRole + 1).isValid());
    // The recorder's own roles begin above Qt::UserRole, which itself has no value.
    QVERIFY(!first.data(Qt::UserRole).isValid());
    QVERIFY(!m_recorder->data(QModelIndex(), CookieTimelineRecorder::NameRole).isValid());
    // A row has no children; a tree view would otherwise descend into it.
    QCOMPARE(m_recorder->rowCount(first), 0);
    // An index a view kept from before the list was emptied: its row equals the row count.
    emitChange(storeCookie("b"), CookieChangeObserver::INSERTED);
    const QModelIndex second = m_recorder->index(1, 0);
    QVERIFY(second.data(CookieTimelineRecorder::NameRole).isValid());
    m_recorder->clearView();
    emitChange(storeCookie("c"), CookieChangeObserver::INSERTED);
    // Confirms the edge case: the kept index has row 1 and the list again holds one row. A bounds
    // check that let row equal to count pass would read past the end.
    QCOMPARE(m_recorder->rowCount(), second.row());
    QVERIFY(!second.data(CookieTimelineRecorder::NameRole).isValid());

    const QHash<int, QByteArray> names = m_recorder->roleNames();
    // The delegate in qmlDelegateWithEveryRole() declares the same 47 names, so a new role has to
    // be added there and counted here.
    QCOMPARE(names.size(), 47);
    QCOMPARE(names.value(CookieTimelineRecorder::SequenceRole), QByteArray("sequence"));
    QCOMPARE(names.value(CookieTimelineRecorder::EvidenceRecordJsonRole),
             QByteArray("evidenceRecordJson"));
    // data() answers the display role, but it has no name and so does not reach QML.
    QVERIFY(!names.contains(Qt::DisplayRole));
}

void tst_CookieTimelineModel::modelTesterOverARun()
{
    // A small capacity makes the tester see removals at the front, not just insertions.
    m_recorder = startRecorder(3);
    QVERIFY(m_recorder);
    // Checks the model's rules at its signals and reports a breach as a failure of this test.
    QAbstractItemModelTester tester(m_recorder.get(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (const char *name : {"a", "b", "c", "d", "e"})
        emitChange(storeCookie(name), CookieChangeObserver::INSERTED);
    // The rows are now d, e and the removal of e, so the limit holds for events of any type.
    emitChange(storeCookie("e"), CookieChangeObserver::UNKNOWN);
    m_recorder->clearView();
    emitChange(storeCookie("f"), CookieChangeObserver::INSERTED);
    QVERIFY(m_recorder->finalize());
    // Just f is left from after the clearing: finalizing writes to the artifact but adds no row.
    QCOMPARE(m_recorder->rowCount(), 1);
}

// The panel binds its delegate to every role as a required property: each row must answer
// all of them with values of the declared types.
void tst_CookieTimelineModel::qmlDelegateWithEveryRole()
{
    m_recorder = startRecorder(2000);
    QVERIFY(m_recorder);
    // The first row has a name that is not UTF-8, so the string property must receive its base64
    // form.
    emitChange(storeCookie("\xff"), CookieChangeObserver::INSERTED);
    emitChange(storeCookie("sid"), CookieChangeObserver::INSERTED);

    QList<QQmlError> warnings; // declared first: the engine may still report while it ends
    QQmlEngine engine;
    connect(&engine, &QQmlEngine::warnings, this,
            [&warnings](const QList<QQmlError> &more) { warnings << more; });
    // Has to be set before the component is created, because the Repeater looks up its model by
    // this name.
    engine.rootContext()->setContextProperty(QStringLiteral("cookieTimeline"), m_recorder.get());
    QQmlComponent component(&engine);
    component.setData(R"(
import QtQuick
Item {
    property alias repeater: rows
    Repeater {
        id: rows
        model: cookieTimeline
        delegate: Item {
            required property var sequence
            required property string eventType
            required property string profileId
            required property string observedAtUtc
            required property string name
            required property string value
            required property string domain
            required property string path
            required property string expiresUtc
            required property bool sessionCookie
            required property bool secure
            required property bool httpOnly
            required property string sameSite
            required property string previousValue
            required property string details
            required property string changeCause
            required property string priority
            required property string sourceScheme
            required property int sourcePort
            required property string sourceType
            required property bool partitioned
            required property string partitionKey
            required property bool partitionKeyOpaque
            required property bool partitionKeyCrossSiteAncestor
            required property string partitionKeyNonce
            required property bool partitionKeyFromScript
            required property string creationUtc
            required property string lastAccessUtc
            required property string lastUpdateUtc
            required property string equivalenceKey
            required property string strictUniqueKey
            required property bool effectiveSecure
            required property bool persistent
            required property bool domainCookie
            required property bool hostCookie
            required property var creationTimeMicroseconds
            required property var expirationTimeMicroseconds
            required property var lastAccessTimeMicroseconds
            required property var lastUpdateTimeMicroseconds
            required property string partitionKeyTopLevelSite
            required property string partitionKeySiteDebugString
            required property bool partitionKeyHasNonce
            required property bool partitionKeySerializable
            required property bool partitionKeyForbidsUnpartitionedAccess
            required property string metadataFidelity
            required property string pathBase64
            required property string evidenceRecordJson
        }
    }
}
)",
                      QUrl(QStringLiteral("qrc:/CookieRows.qml")));
    // Declared after engine and component, so the objects are destroyed before both.
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    auto *repeater = root->property("repeater").value<QQuickItem *>();
    QVERIFY(repeater);
    QCOMPARE(repeater->property("count").toInt(), 2);
    QQuickItem *first = nullptr;
    // Called by name because the Repeater's C++ class is not public. The count comes from the
    // model, so fetching an item is what shows that a delegate was really created.
    QMetaObject::invokeMethod(repeater, "itemAt", Q_RETURN_ARG(QQuickItem *, first), Q_ARG(int, 0));
    QVERIFY(first);
    QCOMPARE(first->property("name").toString(), QStringLiteral("base64:/w=="));
    QCOMPARE(first->property("metadataFidelity").toString(),
             QStringLiteral("engine-bridge-qt-cookie-store-signal"));

    // A row added while the delegates exist must reach the Repeater through the model's insert
    // signals.
    emitChange(storeCookie("third"), CookieChangeObserver::INSERTED);
    QCOMPARE(repeater->property("count").toInt(), 3);
    // Properties that cannot be bound or converted show up as engine warnings. value(0) gives an
    // empty error when the list is empty, so building the message needs no check of its own.
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.value(0).toString()));
}

ENGINE_TEST_MAIN(tst_CookieTimelineModel)

#include "tst_cookietimelinemodel.moc"
