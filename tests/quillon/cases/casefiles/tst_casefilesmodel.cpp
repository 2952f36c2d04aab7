/*
 * Tests the model that puts a case's files before the user interface: its write permission,
 * progress, messages, list and file manager access, mostly on a case folder made by
 * CaseFilesFixture. An attach starts with addFile, which returns at once; a worker does the job
 * and the end arrives as operationFinished once the event loop runs. The tests therefore check the
 * immediate state first, then wait on a signal spy, then check the result. Small helpers record
 * signal order and stand in for the file manager, and the last test drives the model from a QML
 * document.
 */
#include "cases/casefiles/casefilesmodel.h"
#include "cases/casefiles/progressthrottle.h"

#include "casefilesfixture.h"
#include "recordingxdgopen.h"
#include "sessionbus.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include <QDBusConnection>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// The file manager's ShowItems on the test's bus, answered on a thread of
// its own so that the model's blocking call gets its reply.
class FileManagerStandIn : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Returns a copy made under the lock, since the test reads the list while ShowItems runs on
    // another thread.
    QStringList shown() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_shown;
    }

public slots:
    // Q_SCRIPTABLE is what exports this slot, as the object is registered with
    // ExportScriptableSlots. The two parameter types form the D-Bus signature that a caller has to
    // match.
    Q_SCRIPTABLE void ShowItems(const QStringList &uris, const QString &startupId)
    {
        Q_UNUSED(startupId)
        const QMutexLocker locker(&m_mutex);
        m_shown += uris;
    }

private:
    // Mutable so that the const reader can lock it too.
    mutable QMutex m_mutex;
    QStringList m_shown;
};

// The model with its file manager replaced: records paths, answers as told.
class RevealingModel : public CaseFilesModel
{
public:
    bool answer = true;
    QStringList revealed;
    // Called through openFile. The path is recorded even when the answer is false, so a test can
    // tell a failed attempt from one that was never made.
    bool showInFileManager(const QString &path) override
    {
        revealed.append(path);
        return answer;
    }
};

// Names of the model's change signals in the order they come.
class SignalOrder : public QObject
{
public:
    // Recording starts at construction, so a test creates this object right after the last step
    // whose signals it wants left out. Object and model live in the same thread, so the names are
    // noted while the signal is being emitted.
    explicit SignalOrder(CaseFilesModel &model)
    {
        // Builds one slot for each name. The slot keeps just the pointer, which stays valid
        // because the callers pass string literals.
        const auto note = [this](const char *name) { return [this, name] { names.append(QString::fromLatin1(name)); }; };
        connect(&model, &CaseFilesModel::filesChanged, this, note("files"));
        connect(&model, &CaseFilesModel::busyChanged, this, note("busy"));
        connect(&model, &CaseFilesModel::canWriteChanged, this, note("canWrite"));
        connect(&model, &CaseFilesModel::progressChanged, this, note("progress"));
        connect(&model, &CaseFilesModel::messagesChanged, this, note("messages"));
    }
    QStringList names;
};

QString sourceFile(const CaseFilesFixture &fixture, const QString &name, const QByteArray &bytes)
{
    const QString path = fixture.root() + QStringLiteral("/sources/") + name;
    // A failure ends the whole program, since QVERIFY returns without a value and cannot be used
    // in a function that returns a string.
    if (!putFile(path, bytes))
        qFatal("could not write the source");
    return path;
}

} // namespace

class TestCaseFilesModel : public QObject
{
    Q_OBJECT

private slots:
    void writableOnlyWithAllowedCase_data();
    void writableOnlyWithAllowedCase();
    void laterContextReplacesEarlier();
    void percentages_data();
    void percentages();
    void throttle_data();
    void throttle();
    void refusesChanges();
    void finishesWithWarning();
    void failureKeepsTheLastProgress();
    void cancelStopsSafely();
    void lateUpdatesAndRequestsWhileBusyAreDropped();
    void sameCaseKeepsTextsAndList();
    void opensOnlyListedFiles();
    void revealsThroughTheDesktop();
    void documentBindsTheModel();

private:
    void attachAndWait(CaseFilesModel &model, const QString &source);
};

void TestCaseFilesModel::writableOnlyWithAllowedCase_data()
{
    QTest::addColumn<QString>("caseDirectory");
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("canWrite");
    // No row creates this folder: the permission is expected to follow from the two strings and
    // the flag alone.
    const QString folder = QStringLiteral("/data/user/C-20240101-100000000UTC");
    const QString id = QStringLiteral("C-20240101-100000000UTC");
    QTest::newRow("case allowed") << folder << id << true << true;
    // Starting from the row above, the rows take away the flag, the folder, the identifier, and
    // then both strings. Write permission needs all three.
    QTest::newRow("case not allowed") << folder << id << false << false;
    QTest::newRow("no folder") << QString() << id << true << false;
    QTest::newRow("no identifier") << folder << QString() << true << false;
    QTest::newRow("no case") << QString() << QString() << true << false;
}

// The change signal comes with every context, so a binding reads the
// allowance again even when it stays the same.
void TestCaseFilesModel::writableOnlyWithAllowedCase()
{
    QFETCH(QString, caseDirectory);
    QFETCH(QString, caseId);
    QFETCH(bool, allowed);
    QFETCH(bool, canWrite);
    CaseFilesModel model;
    QVERIFY(!model.canWrite());
    QVERIFY(!model.busy());
    QSignalSpy changed(&model, &CaseFilesModel::canWriteChanged);
    CaseFileStore::Context context;
    context.caseDirectory = caseDirectory;
    context.caseId = caseId;
    context.investigator = QStringLiteral("Ada Investigator");
    model.setContext(context, allowed);
    QCOMPARE(model.canWrite(), canWrite);
    // In four of the rows canWrite is false before and after, and one signal is still expected.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(model.context().caseDirectory, caseDirectory);
    QCOMPARE(model.context().caseId, caseId);
    QCOMPARE(model.context().investigator, QStringLiteral("Ada Investigator"));
}

// Selecting another case, then none: the rights follow the last context, and
// its receipt callback is the one kept.
void TestCaseFilesModel::laterContextReplacesEarlier()
{
    CaseFilesModel model;
    CaseFileStore::Context first{QStringLiteral("/data/user/C-1"), QStringLiteral("C-1"),
                                 QStringLiteral("Ada"),
                                 [](const QString &, const QString &, const QString &,
                                    const QString &) { return QByteArray("first"); }};
    model.setContext(first, true);
    QVERIFY(model.canWrite());
    CaseFileStore::Context none;
    // Folder and identifier stay empty, so the model must refuse writing although the flag passed
    // below is true.
    none.submitBlockchain = [](const QString &, const QString &, const QString &,
                               const QString &) { return QByteArray("second"); };
    model.setContext(none, true);
    QVERIFY(!model.canWrite());
    QVERIFY(model.context().caseId.isEmpty());
    // Calls the stored callback directly; its return value tells which of the two contexts it came
    // from.
    QCOMPARE(model.context().submitBlockchain({}, {}, {}, {}), QByteArray("second"));
}

void TestCaseFilesModel::percentages_data()
{
    QTest::addColumn<qint64>("done");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("percent");
    // -1 stands for an unknown share and is expected when the total is zero or negative.
    QTest::newRow("no total") << qint64(5) << qint64(0) << -1;
    QTest::newRow("negative total") << qint64(5) << qint64(-1) << -1;
    // 3 of 1 would be 300 percent and is capped at 100.
    QTest::newRow("more than all") << qint64(3) << qint64(1) << 100;
    // 2 of 3 is 66.67 percent, cut to 66 and not rounded to 67.
    QTest::newRow("truncated") << qint64(2) << qint64(3) << 66;
    QTest::newRow("huge counts") << qint64(1) << qint64(3074457345612666197) << 0;
    // A negative count with a usable total gives 0, which keeps -1 for a missing total.
    QTest::newRow("negative done") << qint64(-1) << qint64(10) << 0;
}

void TestCaseFilesModel::percentages()
{
    QFETCH(qint64, done);
    QFETCH(qint64, total);
    QFETCH(int, percent);
    QCOMPARE(ProgressThrottle::percentOf(done, total), percent);
}

void TestCaseFilesModel::throttle_data()
{
    QTest::addColumn<QString>("secondText");
    QTest::addColumn<int>("secondPercent");
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<bool>("sent");
    const QString copying = QStringLiteral("Copying file");
    // This row and the next fix the limit: with the same text, a new percentage is held back at 99
    // ms and sent at 100 ms.
    QTest::newRow("next percent soon") << copying << 42 << qint64(99) << false;
    QTest::newRow("next percent after 100 ms") << copying << 42 << qint64(100) << true;
    // Time alone is not enough: 41 percent with the same text was already sent, so half a second
    // later it is still dropped.
    QTest::newRow("same percent later") << copying << 41 << qint64(500) << false;
    // A new text passes with no time gone by and the percentage unchanged.
    QTest::newRow("new text at once") << QStringLiteral("Packing file") << 41 << qint64(0) << true;
    // 100 percent does not wait for the interval, so the final step is not lost.
    QTest::newRow("all done at once") << copying << 100 << qint64(1) << true;
}

// After 41 percent was sent at time 0.
void TestCaseFilesModel::throttle()
{
    QFETCH(QString, secondText);
    QFETCH(int, secondPercent);
    QFETCH(qint64, afterMs);
    QFETCH(bool, sent);
    qint64 now = 1000;
    // The clock reads the local variable by reference, so adding to it moves the throttle's time
    // without sleeping. With 99 ms added, the second call sees 1099 against 1000 for the first.
    ProgressThrottle throttle([&now] { return now; });
    QVERIFY(throttle.shouldSend(QStringLiteral("Copying file"), 41));
    now += afterMs;
    QCOMPARE(throttle.shouldSend(secondText, secondPercent), sent);
}

void TestCaseFilesModel::refusesChanges()
{
    CaseFilesFixture fixture;
    CaseFilesModel model;
    QSignalSpy messages(&model, &CaseFilesModel::messagesChanged);
    model.setContext(fixture.context(), false);
    // Refused on the spot: addFile returns false, the reason is in errorText and the model does
    // not become busy.
    QVERIFY(!model.addFile(QUrl::fromLocalFile(sourceFile(fixture, QStringLiteral("a.txt"), "a")), {}, false));
    QCOMPARE(model.errorText(), QStringLiteral("Files can only be changed in an open, idle case."));
    QVERIFY(!model.busy());
    model.setContext(fixture.context(), true);
    QVERIFY(model.addFile(QUrl::fromLocalFile(sourceFile(fixture, QStringLiteral("b.txt"), "b")), {}, false));
    // No event has been handled since addFile, so the model still counts as busy here, however far
    // the worker has come.
    QVERIFY(!model.removeFile(QStringLiteral("b.txt")));
    QCOMPARE(model.errorText(), QStringLiteral("Please wait for the current file operation to finish."));
    // The spy may be created after the start because the end of the run is delivered in the event
    // loop, which first runs in the wait below. Waiting also lets the worker finish before fixture
    // and model go away.
    QSignalSpy finished(&model, &CaseFilesModel::operationFinished);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.size(), 1);
}

void TestCaseFilesModel::attachAndWait(CaseFilesModel &model, const QString &source)
{
    QSignalSpy finished(&model, &CaseFilesModel::operationFinished);
    QVERIFY(model.addFile(QUrl::fromLocalFile(source), QStringLiteral("note"), false));
    QVERIFY(finished.wait(60000));
}

void TestCaseFilesModel::finishesWithWarning()
{
    CaseFilesFixture fixture;
    CaseFileStore::Context context = fixture.context();
    // An empty receipt means that no timestamp was obtained. The attach must still succeed and
    // carry a warning.
    context.submitBlockchain = [](const QString &, const QString &, const QString &, const QString &) {
        return QByteArray();
    };
    CaseFilesModel model;
    model.setContext(context, true);
    // Created after setContext, so the signals of that call are not in the list.
    SignalOrder order(model);
    QSignalSpy finished(&model, &CaseFilesModel::operationFinished);
    QVERIFY(model.addFile(QUrl::fromLocalFile(sourceFile(fixture, QStringLiteral("a.txt"), "a")), {}, false));
    // These four come before addFile returns, so the list can be compared without waiting.
    QCOMPARE(order.names, (QStringList{QStringLiteral("messages"), QStringLiteral("progress"),
                                       QStringLiteral("busy"), QStringLiteral("canWrite")}));
    QVERIFY(model.busy());
    // Being busy withdraws the write permission, although the context still allows changes.
    QVERIFY(!model.canWrite());
    QCOMPARE(model.progress(), -1);
    QCOMPARE(model.statusText(), QStringLiteral("Preparing file operation..."));
    QVERIFY(finished.wait(60000));
    const QString warning = QStringLiteral("File saved, but its blockchain timestamp is unavailable.");
    // The signal carries the success flag and one text: the warning after a success, the error
    // after a failure.
    QCOMPARE(finished.first(), (QVariantList{true, warning}));
    // The number of progress reports in between can vary, so the comparison starts at the last
    // list change. Busy and canWrite come last: whoever reacts to them already finds the new list
    // and texts.
    QCOMPARE(order.names.mid(order.names.lastIndexOf(QStringLiteral("files"))),
             (QStringList{QStringLiteral("files"), QStringLiteral("progress"), QStringLiteral("messages"),
                          QStringLiteral("busy"), QStringLiteral("canWrite")}));
    QCOMPARE(model.progress(), 100);
    QCOMPARE(model.statusText(), QStringLiteral("Completed"));
    QCOMPARE(model.warningText(), warning);
    QVERIFY(model.errorText().isEmpty());
    QVERIFY(model.canWrite());
    QCOMPARE(model.files().size(), 1);
    // The identifier is the name of the source file, not that of the archive a.txt.zip.
    QCOMPARE(model.files().first().toMap().value(QStringLiteral("id")).toString(), QStringLiteral("a.txt"));
}

void TestCaseFilesModel::failureKeepsTheLastProgress()
{
    CaseFilesFixture fixture;
    CaseFilesModel model;
    model.setContext(fixture.context(), true);
    QSignalSpy finished(&model, &CaseFilesModel::operationFinished);
    // The start is accepted even for a web address. The refusal comes later through
    // operationFinished, not from the return value.
    QVERIFY(model.addFile(QUrl(QStringLiteral("https://example.com/a.txt")), {}, false));
    QVERIFY(finished.wait(60000));
    const QString error = QStringLiteral("Select a local file, not a web URL.");
    QCOMPARE(finished.first(), (QVariantList{false, error}));
    QCOMPARE(model.errorText(), error);
    QCOMPARE(model.statusText(), QStringLiteral("File operation stopped"));
    // The value is still the -1 set at the start; a failure must not show 100.
    QCOMPARE(model.progress(), -1);
}

// Cancelled before its first report: nothing reaches the case.
void TestCaseFilesModel::cancelStopsSafely()
{
    CaseFilesFixture fixture;
    CaseFilesModel model;
    model.setContext(fixture.context(), true);
    QSignalSpy finished(&model, &CaseFilesModel::operationFinished);
    // Large enough that the run is still copying when the cancel comes; no
    // event is handled in between, so its reports cannot overtake it.
    QVERIFY(model.addFile(QUrl::fromLocalFile(sourceFile(fixture, QStringLiteral("a.txt"), QByteArray(16 << 20, 'a'))),
                          {}, false));
    // A request only: the status changes at once, but the run ends with operationFinished like any
    // other.
    model.cancel();
    QCOMPARE(model.statusText(), QStringLiteral("Stopping safely..."));
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.first(),
             (QVariantList{false, QStringLiteral("Operation cancelled. The original file was preserved.")}));
    QCOMPARE(model.statusText(), QStringLiteral("File operation stopped"));
    QVERIFY(fixture.entries().isEmpty());
    QVERIFY(model.files().isEmpty());
}

// The worker waits inside the receipt call while its earlier reports are
// still queued: a cancel drops them, and refresh and a new context change
// nothing until it ends.
void TestCaseFilesModel::lateUpdatesAndRequestsWhileBusyAreDropped()
{
    CaseFilesFixture fixture;
    // Both semaphores are declared before the model, so they are destroyed after it and outlive
    // the callback that refers to them.
    QSemaphore entered;
    QSemaphore release;
    CaseFileStore::Context context = fixture.context();
    context.submitBlockchain = [&](const QString &, const QString &, const QString &, const QString &) {
        // Tells the test that the worker has arrived, then holds it there until the test lets it
        // go.
        entered.release();
        release.acquire();
        return QByteArray();
    };
    CaseFilesModel model;
    model.setContext(context, true);
    QStringList statuses;
    connect(&model, &CaseFilesModel::progressChanged, this, [&] { statuses.append(model.statusText()); });
    QSignalSpy finished(&model, &CaseFilesModel::operationFinished);
    QVERIFY(model.addFile(QUrl::fromLocalFile(sourceFile(fixture, QStringLiteral("a.txt"), "a")), {}, false));
    // Blocks this thread without handling events, so reports that the worker has already queued
    // remain undelivered when the cancel comes.
    QVERIFY(entered.tryAcquire(1, 60000));
    model.cancel();
    // Created after the cancel, so the list stays empty unless refresh or setContext emits
    // something.
    SignalOrder order(model);
    model.refresh();
    model.setContext(CaseFileStore::Context(), false);
    QVERIFY(order.names.isEmpty());
    // The context is still the one the run was started with; the empty one was ignored.
    QCOMPARE(model.context().caseId, QStringLiteral("C-1"));
    release.release();
    QVERIFY(finished.wait(60000));
    QCOMPARE(statuses.first(), QStringLiteral("Preparing file operation..."));
    // Everything between the first and the last status. For Preparing, Stopping, Completed this is
    // mid(1, 1), the stopping text alone; a late copying report would show up here.
    QCOMPARE(statuses.mid(1, statuses.size() - 2), QStringList{QStringLiteral("Stopping safely...")});
    // The cancel came too late to stop the run, which therefore ends as completed.
    QCOMPARE(model.statusText(), QStringLiteral("Completed"));
}

void TestCaseFilesModel::sameCaseKeepsTextsAndList()
{
    CaseFilesFixture fixture;
    QVERIFY(fixture.addEntry(QStringLiteral("a.txt"), QStringLiteral("2026-12-15T21:05:31.123Z")));
    // A file that is neither archive nor summary is reported as an error, while the valid entry
    // beside it is still listed.
    QVERIFY(putFile(fixture.filePath(QStringLiteral("stray.txt")), "x"));
    CaseFilesModel model;
    model.setContext(fixture.context(), true);
    QCOMPARE(model.files().size(), 1);
    QVERIFY(model.errorText().startsWith(QStringLiteral("Unsupported case file entry was left unchanged: ")));
    // Changes the folder without telling the model, so that a list read again can be told from one
    // that was kept.
    QVERIFY(QFile::remove(fixture.filePath(QStringLiteral("a.txt.zip"))));
    QSignalSpy files(&model, &CaseFilesModel::filesChanged);
    QSignalSpy writable(&model, &CaseFilesModel::canWriteChanged);
    // Folder and identifier are equal, which makes it the same case in spite of the other
    // investigator.
    CaseFileStore::Context same = fixture.context();
    same.investigator = QStringLiteral("Someone Else");
    model.setContext(same, false);
    QCOMPARE(files.size(), 0);
    QCOMPARE(writable.size(), 1);
    QVERIFY(!model.canWrite());
    // The archive is gone, so a value of true proves that the list was not read again.
    QVERIFY(model.files().first().toMap().value(QStringLiteral("available")).toBool());
    QVERIFY(!model.errorText().isEmpty());
    // An explicit refresh does read the folder, even though writing is not allowed at this point.
    model.refresh();
    QVERIFY(!model.files().first().toMap().value(QStringLiteral("available")).toBool());
    // One line break means two lines of error text, so both problems are kept and neither replaces
    // the other.
    QCOMPARE(model.errorText().count(u'\n'), 1);
}

void TestCaseFilesModel::opensOnlyListedFiles()
{
    CaseFilesFixture fixture;
    QVERIFY(fixture.addEntry(QStringLiteral("a.txt"), QStringLiteral("2026-12-15T21:05:31.123Z")));
    RevealingModel model;
    model.setContext(fixture.context(), true);
    QVERIFY(!model.openFile(QStringLiteral("b.txt")));
    QCOMPARE(model.errorText(), QStringLiteral("The selected file is not listed in this case."));
    // An unknown identifier is rejected before the file manager is asked.
    QVERIFY(model.revealed.isEmpty());
    QVERIFY(model.openFile(QStringLiteral("a.txt")));
    // The listed name is turned into the full path of its archive.
    QCOMPARE(model.revealed, QStringList{fixture.filePath(QStringLiteral("a.txt.zip"))});
    model.answer = false;
    QVERIFY(!model.openFile(QStringLiteral("a.txt")));
    QCOMPARE(model.errorText(), QStringLiteral("Could not show the case file archive in the file manager: ")
                                    + fixture.filePath(QStringLiteral("a.txt.zip")));
    // The list still contains a.txt, so the refusal below shows that openFile looks at the disk
    // again.
    QVERIFY(QFile::remove(fixture.filePath(QStringLiteral("a.txt.zip"))));
    QVERIFY(!model.openFile(QStringLiteral("a.txt")));
    QVERIFY(model.errorText().startsWith(QStringLiteral("Case file archive is missing, linked or is not a file: ")));
}

// The file manager on the test's bus selects the package; without one the
// desktop opener gets its folder.
void TestCaseFilesModel::revealsThroughTheDesktop()
{
    RecordingXdgOpen opener;
    QVERIFY(opener.isValid());
    SessionBus bus;
    QVERIFY(bus.start());
    CaseFilesFixture fixture;
    QVERIFY(fixture.addEntry(QStringLiteral("a.txt"), QStringLiteral("2026-12-15T21:05:31.123Z")));
    CaseFilesModel model;
    model.setContext(fixture.context(), true);
    // Nothing on this bus owns the file manager's name yet, so this call has to take the fallback.
    QVERIFY2(model.openFile(QStringLiteral("a.txt")), qPrintable(model.errorText()));
    QVERIFY(opener.waitForCalls(1));
    QCOMPARE(opener.calls().first(), QStringList{QUrl::fromLocalFile(fixture.filesFolder()).toString()});

    QThread thread;
    FileManagerStandIn standIn;
    // Slots called over D-Bus run in the thread the object belongs to, so it must be moved before
    // it is registered.
    standIn.moveToThread(&thread);
    thread.start();
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), QStringLiteral("stand-in"));
    // The object is registered before the service name, so whoever finds the name also finds the
    // object.
    QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &standIn,
                                      QDBusConnection::ExportScriptableSlots));
    QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.FileManager1")));
    QVERIFY(model.openFile(QStringLiteral("a.txt")));
    // No wait is needed: the model's call blocks until the reply, so the slot has already run.
    QCOMPARE(standIn.shown(), QStringList{QUrl::fromLocalFile(fixture.filePath(QStringLiteral("a.txt.zip"))).toString()});
    // Still the one call from the first half, so the fallback was not used again.
    QCOMPARE(opener.calls().size(), 1);
    // Object and connection are taken down before the thread stops, so no further call is sent to
    // it. The wait matters because destroying a QThread that is still running aborts the program.
    connection.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("stand-in"));
    thread.quit();
    thread.wait();
}

// A document as the panel uses the model: its bindings follow the list and
// the state, its functions start and stop an attach.
void TestCaseFilesModel::documentBindsTheModel()
{
    CaseFilesFixture fixture;
    QVERIFY(fixture.addEntry(QStringLiteral("a.txt"), QStringLiteral("2026-12-15T21:05:31.123Z")));
    CaseFilesModel model;
    model.setContext(fixture.context(), true);
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Item {\n"
                      "    property QtObject files: null\n"
                      "    readonly property int count: files ? files.files.length : -1\n"
                      "    readonly property bool busy: files ? files.busy : false\n"
                      "    readonly property bool canWrite: files ? files.canWrite : false\n"
                      "    function add(url) { return files.addFile(url, \"from the panel\", false) }\n"
                      "    function stop() { files.cancel() }\n"
                      "}\n",
                      QUrl(QStringLiteral("qrc:/CaseFilesPanelProbe.qml")));
    // The caller owns what create() returns. As the last of the three declared, the panel is
    // destroyed before the engine and the model it is bound to.
    std::unique_ptr<QObject> panel(component.create());
    QVERIFY2(panel, qPrintable(component.errorString()));
    // Before this the count is -1. Setting the property evaluates the bindings at once, so the
    // values can be read without running the event loop.
    panel->setProperty("files", QVariant::fromValue<QObject *>(&model));
    QCOMPARE(panel->property("count").toInt(), 1);
    QCOMPARE(panel->property("canWrite").toBool(), true);
    QSignalSpy finished(&model, &CaseFilesModel::operationFinished);
    // Functions in a QML document without type annotations take and return QVariant, so the
    // arguments and the result must be wrapped in it.
    QVariant started;
    QVERIFY(QMetaObject::invokeMethod(panel.get(), "add", Q_RETURN_ARG(QVariant, started),
                                      Q_ARG(QVariant, QUrl::fromLocalFile(sourceFile(fixture, QStringLiteral("b.txt"), QByteArray(16 << 20, 'b'))))));
    QVERIFY(started.toBool());
    // The binding has followed the signal that addFile emitted during the call.
    QCOMPARE(panel->property("busy").toBool(), true);
    QCOMPARE(panel->property("canWrite").toBool(), false);
    QVERIFY(QMetaObject::invokeMethod(panel.get(), "stop"));
    QVERIFY(finished.wait(60000));
    // The first argument of the first signal is the success flag, false here because of the stop.
    // The 16 MiB source keeps the run going long enough for that.
    QCOMPARE(finished.first().first().toBool(), false);
    QCOMPARE(panel->property("busy").toBool(), false);
    QCOMPARE(panel->property("count").toInt(), 1);
    // Attaches the same source once more: the cancelled run must have left the name b.txt free.
    QVERIFY(QMetaObject::invokeMethod(panel.get(), "add", Q_RETURN_ARG(QVariant, started),
                                      Q_ARG(QVariant, QUrl::fromLocalFile(fixture.root() + QStringLiteral("/sources/b.txt")))));
    // The spy already holds the first signal, but wait returns only for a new one.
    QVERIFY(finished.wait(60000));
    QCOMPARE(panel->property("count").toInt(), 2);
    const QVariantMap added = model.files().first().toMap();
    QCOMPARE(added.value(QStringLiteral("id")).toString(), QStringLiteral("b.txt"));
    // The comment was set inside the document, so its arrival shows that the arguments passed
    // through the QML function.
    QCOMPARE(added.value(QStringLiteral("comment")).toString(), QStringLiteral("from the panel"));
}

// On a display of its own: the desktop opener is reached through the
// platform's services, which the offscreen platform lacks.
int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestCaseFilesModel>(argc, argv);
}

#include "tst_casefilesmodel.moc"
