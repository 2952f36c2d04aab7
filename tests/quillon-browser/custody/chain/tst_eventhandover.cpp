/*
 * Checks how events enter an EventModel and leave it again, both from the model's own thread and
 * from a worker. moveEventToModelThread() lists an event as row 0 and makes the model its parent,
 * while an evidence file without an owner becomes a child of its event. discardUnpersistedEvent()
 * goes the other way: the row disappears at once and the event is deleted later. Objects that
 * belong to someone else stay with their owner in both directions. QPointers tell the tests
 * whether an object is still alive.
 */
#include "custody/chain/eventhandover.h"
#include "custody/eventlist/eventmodel.h"

#include "database/event.h"
#include "database/evidencefile.h"
#include "logcapture.h"
#include "otherthread.h"
#include "testfiles.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

namespace {

// Without a parent by default, because Qt does not move an object that has one to another thread.
Event *plainEvent(const QString &description, QObject *parent = nullptr)
{
    return new Event(Enums::EventType::Browser, description, Enums::EvidenceType::Unknown,
                     parent);
}

// Lets a test pick the moment of deletion, so it can first check that a withdrawn event is still
// alive.
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// Events handed to the list's thread and withdrawn from it again.
class TestEventHandOver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void sameThreadBecomesRowZeroOwnedByModel();
    void eventFromAnotherThreadMovesToModelThread();
    void fileWithOwnerKeepsIt();
    void foreignThreadObjectIsRefused();
    void nullEventAndMissingModel();

    void summaryRefreshesItsFileRows_data();
    void summaryRefreshesItsFileRows();

    void withdrawRemovesOnlyThatRow();
    void withdrawFromAnotherThread();
    void withdrawLeavesOtherOwnersAlone();

private:
    EvidenceFile *file(const QString &relative, QObject *parent = nullptr);

    // Shared by all tests of the class. The models are local to each test, so nothing but files
    // carries over.
    QTemporaryDir m_dir;
};

void TestEventHandOver::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

EvidenceFile *TestEventHandOver::file(const QString &relative, QObject *parent)
{
    const QString path = m_dir.filePath(relative);
    // Written once per path, so data rows can use the same name again. Where the file system
    // ignores case, "downloads/DL.BIN" and "Downloads/dl.bin" are one file.
    if (!QFile::exists(path))
        putFile(path, "bytes of " + relative.toUtf8());
    return new EvidenceFile(path, m_dir.path() + '/', Enums::EvidenceType::Screenshot,
                            QStringLiteral("E-1"), parent);
}

void TestEventHandOver::sameThreadBecomesRowZeroOwnedByModel()
{
    EventModel model;
    // An earlier row is needed to tell insertion at the top from appending.
    moveEventToModelThread(&model, plainEvent("older"));
    Event *event = plainEvent("newer");
    event->evidenceFile = file("Evidences/a.png");
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);

    QCOMPARE(moveEventToModelThread(&model, event), event);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(model.eventAt(0), event);
    QCOMPARE(event->parent(), &model);
    QCOMPARE(event->evidenceFile->parent(), event);
    QCOMPARE(model.rowCount(), 2);
}

void TestEventHandOver::eventFromAnotherThreadMovesToModelThread()
{
    EventModel model;
    QPointer<Event> handed;
    Event *created = nullptr;
    QThread *creator = nullptr;
    QVERIFY(runOnOtherThread([&] {
        created = plainEvent("from a worker");
        created->evidenceFile = file("Evidences/worker.png");
        // Kept to prove below that the event really was created on a different thread.
        creator = QThread::currentThread();
        handed = moveEventToModelThread(&model, created);
    }));

    QCOMPARE(handed.data(), created);
    QVERIFY(creator != QThread::currentThread());
    QCOMPARE(created->thread(), model.thread());
    // The file had no parent when it was created, so moving the event alone would have left it on
    // the worker's thread.
    QCOMPARE(created->evidenceFile->thread(), model.thread());
    QCOMPARE(created->parent(), &model);
    QCOMPARE(created->evidenceFile->parent(), created);
    QCOMPARE(model.eventAt(0), created);
}

void TestEventHandOver::fileWithOwnerKeepsIt()
{
    EventModel model;
    QObject owner;
    Event *event = plainEvent("owned file");
    event->evidenceFile = file("Evidences/owned.png", &owner);
    QCOMPARE(moveEventToModelThread(&model, event), event);
    // The event is accepted all the same; only the ownership of its file stays as it was.
    QCOMPARE(event->evidenceFile->parent(), &owner);
}

void TestEventHandOver::foreignThreadObjectIsRefused()
{
    EventModel model;
    // An event whose owner lives on a worker thread cannot be taken from it.
    QThread worker;
    QObject owner;
    QPointer<Event> event = plainEvent("foreign", &owner);
    // The event is a child of the owner and changes thread with it. The worker is never started,
    // as the thread an object belongs to is enough for the refusal.
    owner.moveToThread(&worker);
    LogCapture log;
    Event *result = moveEventToModelThread(&model, event);

    QCOMPARE(result, nullptr);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!log.messagesContaining("EventModel cannot move object from a foreign thread")
                 .isEmpty());
    QVERIFY(!log.messagesContaining("EventModel rejected an event with invalid thread affinity")
                 .isEmpty());
    // Another owner holds it: it stays.
    QVERIFY(event);
    QCOMPARE(event->parent(), &owner);
}

void TestEventHandOver::nullEventAndMissingModel()
{
    EventModel model;
    QCOMPARE(moveEventToModelThread(&model, nullptr), nullptr);
    QCOMPARE(model.rowCount(), 0);

    QPointer<Event> event = plainEvent("no list");
    QPointer<EvidenceFile> evidence = file("Evidences/nolist.png");
    event->evidenceFile = evidence;
    LogCapture log;
    QCOMPARE(moveEventToModelThread(nullptr, event), nullptr);
    QVERIFY(!log.messagesContaining("EventModel is missing").isEmpty());
    // With no model to take it, the event is deleted during the call, together with its file. No
    // deferred deletion is processed before this check.
    QVERIFY(!event);
    QVERIFY(!evidence);
}

void TestEventHandOver::summaryRefreshesItsFileRows_data()
{
    QTest::addColumn<QString>("summary");
    // Rows expected to be announced as changed, in the order of the signals.
    // "Downloads/dl.bin-summary.json" without "-summary.json" is "Downloads/dl.bin", which fits
    // rows 2 and 4.
    QTest::addColumn<QList<int>>("notifiedRows");

    // Rows once the summary's event is row 0: 1 other.bin, 2 dl.bin,
    // 3 no file, 4 DL.BIN.
    QTest::newRow("its file, any case") << "Downloads/dl.bin-summary.json" << QList<int>{2, 4};
    QTest::newRow("another summary") << "Downloads/none.bin-summary.json" << QList<int>{};
    // Case is ignored in the file's path but not in the suffix, so "-Summary.json" does not mark a
    // summary.
    QTest::newRow("suffix case differs") << "Downloads/dl.bin-Summary.json" << QList<int>{};
    QTest::newRow("not a summary") << "Downloads/dl.bin.json" << QList<int>{};
}

void TestEventHandOver::summaryRefreshesItsFileRows()
{
    QFETCH(QString, summary);
    QFETCH(QList<int>, notifiedRows);

    EventModel model;
    // Events are handed over from the bottom row up, since each one goes in at row 0: this first
    // one ends as row 4.
    Event *upper = plainEvent("upper");
    upper->evidenceFile = file("downloads/DL.BIN");
    // The path now differs from the download's by case alone, and on a case-sensitive file system
    // no such file exists, so the match has to rest on the path.
    upper->evidenceFile->SetPath(m_dir.path() + "/Downloads/DL.BIN");
    moveEventToModelThread(&model, upper);
    moveEventToModelThread(&model, plainEvent("no file"));
    Event *download = plainEvent("download");
    download->evidenceFile = file("Downloads/dl.bin");
    moveEventToModelThread(&model, download);
    Event *other = plainEvent("other");
    other->evidenceFile = file("Downloads/other.bin");
    moveEventToModelThread(&model, other);

    // Created after the four rows are in, so it records just what the summary's arrival sets off.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    Event *summaryEvent = plainEvent("summary");
    summaryEvent->evidenceFile = file(summary);
    moveEventToModelThread(&model, summaryEvent);

    QList<int> rows;
    for (const QList<QVariant> &signal : changed) {
        const auto from = signal.at(0).value<QModelIndex>();
        // Each signal has to cover a single cell, with the same index as first and last.
        QCOMPARE(signal.at(1).value<QModelIndex>(), from);
        QCOMPARE(from.column(), 4);
        QCOMPARE(signal.at(2).value<QList<int>>(), QList<int>({0, 3}));
        rows << from.row();
    }
    QCOMPARE(rows, notifiedRows);
}

void TestEventHandOver::withdrawRemovesOnlyThatRow()
{
    EventModel model;
    Event *kept = moveEventToModelThread(&model, plainEvent("kept"));
    QPointer<Event> refused = moveEventToModelThread(&model, plainEvent("refused"));
    QPointer<EvidenceFile> evidence = file("Evidences/refused.png");
    // Attached after the hand-over, so the test has to set the parent itself for the file to be
    // deleted with the event.
    refused->evidenceFile = evidence;
    evidence->setParent(refused);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    discardUnpersistedEvent(refused);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.eventAt(0), kept);
    // Deleted later, not at once: the caller may still read it.
    QVERIFY(refused);
    processDeferredDeletes();
    QVERIFY(!refused);
    QVERIFY(!evidence);
}

void TestEventHandOver::withdrawFromAnotherThread()
{
    EventModel model;
    QPointer<Event> refused = moveEventToModelThread(&model, plainEvent("refused"));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // Starts at -1, so a worker that never reached the reading cannot pass for one that saw a
    // count.
    int rowsSeenByWorker = -1;
    // The removal is carried out by this thread while the worker waits, so this thread has to keep
    // processing events; a plain wait for the worker would lock both up.
    QVERIFY(runOnOtherThread([&] {
        discardUnpersistedEvent(refused);
        // Blocking: the row is gone when the call returns.
        rowsSeenByWorker = removed.count();
    }));
    // The count was taken inside the worker. Reading it only now could not tell a blocking removal
    // from one that was merely queued.
    QCOMPARE(rowsSeenByWorker, 1);
    QCOMPARE(model.rowCount(), 0);
    processDeferredDeletes();
    QVERIFY(!refused);
}

void TestEventHandOver::withdrawLeavesOtherOwnersAlone()
{
    QObject owner;
    // Never listed and owned by another object, so there is no row to remove and the event must
    // not be deleted.
    QPointer<Event> owned = plainEvent("owned", &owner);
    discardUnpersistedEvent(owned);
    processDeferredDeletes();
    QVERIFY(owned);

    // Never listed either, but without an owner: it is deleted, and again not before the deferred
    // deletions run.
    QPointer<Event> loose = plainEvent("loose");
    discardUnpersistedEvent(loose);
    QVERIFY(loose);
    processDeferredDeletes();
    QVERIFY(!loose);
}

QTEST_MAIN(TestEventHandOver)
#include "tst_eventhandover.moc"
