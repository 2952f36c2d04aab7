/*
 * Drives a real controller through selecting cases, acquisitions and evidence and through loading
 * or changing the data folder, then checks the tables, signals, session values, window calls and
 * audit lines that each step leaves. initTestCase fills a folder with three cases and starts the
 * harness once; the test functions after it share that controller, so they put back what they
 * change. Selections go by row number in the controller, and the helpers find the row for an id in
 * the table now listed. That makes the order fixed: case first, then acquisition, then evidence.
 */
#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"
#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "recordingwindow.h"
#include "logcapture.h"
#include "tablerows.h"
#include "screengrab.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// The ids rise in text order from First to LowerClosed, and the order checks rest on that: a load
// lists them as LowerClosed, Closed, First, and one sort by column 0 brings First to the top.
const QString First = QStringLiteral("C-20240101-100000000UTC");
const QString Closed = QStringLiteral("C-20240115-100000000UTC");
const QString LowerClosed = QStringLiteral("C-20240201-100000000UTC");
// WebPage, Phone and Screen are put into First, ClosedPage into Closed and Unreadable into
// LowerClosed, so an acquisition id can be found in the table only while its own case is selected.
const QString WebPage = QStringLiteral("A-20240101-100500000UTC");
const QString Phone = QStringLiteral("A-20240101-110000000UTC");
const QString Screen = QStringLiteral("A-20240101-120000000UTC");
const QString ClosedPage = QStringLiteral("A-20240115-100500000UTC");
const QString Unreadable = QStringLiteral("A-20240201-100500000UTC");
// The first and second evidence of the web page.
const QString Shot = QStringLiteral("E-20240101-100500000UTC");
// Gets no row in the comment table, so selecting it after Shot shows that the earlier comment does
// not linger.
const QString SecondShot = QStringLiteral("E-20240101-100500001UTC");
// The evidence column whose title depends on the kind of acquisition: "Date" for the web page,
// "Device ID" for the phone.
constexpr int DateColumn = 2;

// A comment table as the browser writes it, with one comment.
QString commentTable(const QString &evidenceId, const QString &comment)
{
    // Dropping the table first lets the same script run on a database that already has one, in
    // whatever shape; evidenceComment uses this to repair the table it damaged. Both values go
    // into the SQL literals as they are, so callers must pass text without single quotes.
    return QStringLiteral("DROP TABLE IF EXISTS EvidenceMeta;"
                          "CREATE TABLE EvidenceMeta (Evidence_ID text PRIMARY KEY, Comment text);"
                          "INSERT INTO EvidenceMeta VALUES ('%1', '%2');")
        .arg(evidenceId, comment);
}

} // namespace

// Selection and loading of the data folder through the real controller over a
// data folder of three cases, its window one that records what the
// controller asks of it. One controller for all cases.
class TestControllerSelection : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the test functions, and if a check in it fails it runs none of
    // them.
    void initTestCase();
    // Runs before every test function and again before each data row, so rows of one table do not
    // inherit each other's selection.
    void init();
    void cleanupTestCase();

    // Qt Test calls the test functions in the order declared here, so moving a declaration changes
    // what state a test finds.
    void loadShowsProgressWithSpinner();
    void laterLoadSupersedesRunningOne();
    void loadDropsSelection();
    void silentLoadListsNothing();
    void selectionEdges_data();
    void selectionEdges();
    void sessionFollowsSelection_data();
    void sessionFollowsSelection();
    void evidenceComment();
    void changeDataFolder_data();
    void changeDataFolder();
    void checkNamesMissingFolder_data();
    void checkNamesMissingFolder();
    void sortTakesOnlyTables();
    // Last: it spoils a database.
    void unreadableEvidenceSelectsNoAcquisition();

private:
    // Needs m_harness, so it can be called only between initTestCase and cleanupTestCase.
    QuillonController *controller() const { return m_harness->controller(); }
    QStringList windowCalls() const;
    void clearWindowCalls();
    int caseRow(const QString &id) const;
    // Searches the acquisitions of the selected case, so selectCase has to come first.
    int acquisitionRow(const QString &id) const;
    void selectCase(const QString &id) { controller()->caseChanged(caseRow(id)); }
    void selectAcquisition(const QString &id)
    {
        controller()->acquisitionChanged(acquisitionRow(id));
    }
    // The evidence table holds the rows of the selected acquisition, so selectAcquisition has to
    // come before this.
    void selectEvidence(const QString &id)
    {
        controller()->evidenceChanged(rowOf(controller()->evidenceModel(), "uid", id));
    }
    QString databaseOf(const QString &caseId, const QString &acquisitionId) const;
    // Runs the directory dialog that the command opens: the folder typed
    // into it and confirmed, or the dialog cancelled for an empty one.
    void answerDirectoryDialog(const QString &folder, const QString &grabName);

    // Room for checkNamesMissingFolder: it holds the plain file, and the name of a folder that is
    // not created there.
    QTemporaryDir m_documents;
    // Declared before the harness, whose options it is installed into, and therefore destroyed
    // after it, since members go in reverse order.
    RecordingWindow m_window;
    std::unique_ptr<CaseManagerHarness> m_harness;
    // What the first load logged.
    QStringList m_firstLoadLog;
};

// The order of the steps matters: the window is installed into the options before the harness is
// built from them, prepare runs before the folder is used, and the databases are filled and
// altered before start, so that the first load finds everything in place.
void TestControllerSelection::initTestCase()
{
    QVERIFY(m_documents.isValid());
    CaseManagerHarness::Options options;
    QVERIFY(m_window.install(options));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    CaseDataFolder *folder = m_harness->folder();
    QVERIFY(folder->addCase({First, "EXT-1", "Open", "first case", {}}));
    QVERIFY(folder->addCase({Closed, "EXT-2", "Closed", "closed case", {}}));
    // The third field is the state of the case. It differs from the closed case in the capital
    // letter alone, and selectionEdges expects this case to count as open.
    QVERIFY(folder->addCase({LowerClosed, "EXT-3", "closed", "lower-case state", {}}));
    // The third field is the kind of acquisition: 0 gives a web acquisition, 1 a mobile one and 3
    // a full screen one in sessionFollowsSelection. The fourth is the number of evidence, which
    // selectionEdges expects back as 2 for the web page and 1 for the phone.
    QVERIFY(folder->addAcquisition(First, {WebPage, "Web page", 0, 2, 60000}));
    QVERIFY(folder->addAcquisition(First, {Phone, "Phone", 1, 1, 30000}));
    QVERIFY(folder->addAcquisition(First, {Screen, "Desktop", 3, 1, 30000}));
    QVERIFY(folder->addAcquisition(Closed, {ClosedPage, "Closed page", 0, 0, 1000}));
    // The case lists this acquisition although its database cannot be read, so a load that opened
    // databases would give itself away by naming it in the log.
    QVERIFY(folder->addUnreadableAcquisition(LowerClosed, Unreadable));
    // The screen's monitor, and values a web page holds from elsewhere.
    bool ok = false;
    // Without a WHERE clause the statement sets the values in every row of AcquisitionMeta. It
    // runs before start, so no load is under way while the file is written.
    runSqlite3(databaseOf(First, Screen),
               "UPDATE AcquisitionMeta SET ScreenCaptureMode = 'screen', "
               "ScreenCaptureMonitorName = 'HDMI-1', ScreenCaptureMonitorResolution = '1920x1080'",
               &ok, false);
    QVERIFY(ok);
    // The capture mode says 'screen' here as well, so the mode alone cannot tell the two apart:
    // the session has to go by the kind of acquisition to leave these values out.
    runSqlite3(databaseOf(First, WebPage),
               "UPDATE AcquisitionMeta SET ScreenCaptureMode = 'screen', "
               "ScreenCaptureMonitorName = 'stale', ScreenCaptureMonitorResolution = '1x1'",
               &ok, false);
    QVERIFY(ok);
    runSqlite3(databaseOf(First, WebPage), commentTable(Shot, "Seen at 10:05"), &ok, false);
    QVERIFY(ok);

    // Capturing begins before start because the first load happens inside it. The messages are
    // kept for loadShowsProgressWithSpinner, which checks them together with those of a later
    // load.
    LogCapture log;
    QVERIFY(m_harness->start());
    m_firstLoadLog = log.messages();
    QVERIFY(m_harness->mainWindow());
    // start is expected to return with the first load finished, so the count is checked without
    // waiting.
    QCOMPARE(controller()->caseCount(), 3);
}

void TestControllerSelection::init()
{
    // No case has an empty id, so this leaves no case selected. The window calls are cleared after
    // it, so that anything the deselection asks of the window is not counted in the test that
    // follows.
    selectCase(QString());
    clearWindowCalls();
}

void TestControllerSelection::cleanupTestCase()
{
    // Releases the controller while Qt Test is still running, not with the members, which go only
    // when the test object itself is destroyed.
    m_harness.reset();
}

// Gives the calls since the last clear in the order they were made. An entry is the function's
// name, followed by a colon and the argument where there is one, such as "openSpinner: Loading
// data" and "closeSpinner".
QStringList TestControllerSelection::windowCalls() const
{
    return RecordingWindow::calls(*m_harness);
}

void TestControllerSelection::clearWindowCalls()
{
    RecordingWindow::clear(*m_harness);
}

int TestControllerSelection::caseRow(const QString &id) const
{
    // Cases are looked up by internalId, whereas acquisitions and evidence go by uid.
    return rowOf(controller()->caseModel(), "internalId", id);
}

int TestControllerSelection::acquisitionRow(const QString &id) const
{
    return rowOf(controller()->acquisitionModel(), "uid", id);
}

QString TestControllerSelection::databaseOf(const QString &caseId,
                                            const QString &acquisitionId) const
{
    return m_harness->folder()->acquisitionDatabase(caseId, acquisitionId);
}

// The cases come with the spinner open, its status counting them; the load
// opens no acquisition database, not even one that cannot be read.
void TestControllerSelection::loadShowsProgressWithSpinner()
{
    QStringList statuses;
    // The context object of the connection. It is declared after statuses and so destroyed before
    // it, which ends the connection before the list it writes to is gone.
    QObject recorder;
    connect(controller(), &QuillonController::statusChanged, &recorder,
            [this, &statuses] { statuses << controller()->status(); });
    LogCapture log;

    // Returns when the load is done, which is why the checks below can follow at once.
    controller()->updateStorage();

    // The percentages are rounded down: with three cases the second one gives 66, not 67.
    QCOMPARE(statuses, (QStringList{"Loading data", "Reading Cases\n33%", "Reading Cases\n66%",
                                    "Reading Cases\n100%"}));
    // The window is asked to open the spinner once and not again for each case; the counting
    // reaches it through the status property.
    QCOMPARE(windowCalls(), (QStringList{"openSpinner: Loading data", "closeSpinner"}));
    QCOMPARE(controller()->caseCount(), 3);
    QCOMPARE(auditRecords(log.messages(), "manager_command", "LoadDataFolder").size(), 1);
    // A snapshot from before the case is selected. Its size is the place from which the last check
    // searches, so a line written during the load cannot satisfy that check.
    const QStringList loading = log.messages();
    for (const QStringList &messages : {m_firstLoadLog, loading})
        for (const QString &message : messages)
            QVERIFY2(!message.contains(Unreadable), qPrintable(message));
    // Selecting its case is what reads it.
    selectCase(LowerClosed);
    QCOMPARE(controller()->acquisitionCount(), 1);
    QVERIFY(!log.messages().mid(loading.size()).filter(Unreadable).isEmpty());
}

// A load asked for while one reads the folder (the window keeps working
// meanwhile): the later one lists the cases, once; the earlier one's cases
// are dropped and it leaves the spinner to the later one.
void TestControllerSelection::laterLoadSupersedesRunningOne()
{
    QStringList statuses;
    bool asked = false;
    QObject recorder;
    connect(controller(), &QuillonController::statusChanged, &recorder,
            [this, &statuses, &asked] {
                statuses << controller()->status();
                // The later load reports 33% as well. Without the flag it would ask for another
                // load at that point, and that one for the next, without end.
                if (!asked && controller()->status() == "Reading Cases\n33%") {
                    asked = true;
                    // Called from inside the first load's own signal. As updateStorage returns
                    // with its load done, the second load runs whole within this handler and the
                    // first one goes on afterwards, finding itself superseded.
                    controller()->updateStorage();
                }
            });

    controller()->updateStorage();

    QVERIFY(asked);
    QCOMPARE(windowCalls(), (QStringList{"openSpinner: Loading data", "openSpinner: Loading data",
                                         "closeSpinner"}));
    // The earlier one's progress after the later one began counts no more.
    QCOMPARE(statuses, (QStringList{"Loading data", "Reading Cases\n33%", "Loading data",
                                    "Reading Cases\n33%", "Reading Cases\n66%",
                                    "Reading Cases\n100%"}));
    QStringList listed;
    for (QObject *item : controller()->caseModel()->tableModel()->rows)
        listed << item->property("internalId").toString();
    // Comparing the whole list covers the order and also duplicates: rows left over from the first
    // load would make it longer than three.
    QCOMPARE(listed, (QStringList{LowerClosed, Closed, First}));
    // The rows of the earlier loads go as they are released.
    QTRY_COMPARE(controller()->findChildren<Case *>(QString(), Qt::FindDirectChildrenOnly).size(),
                 3);
}

// Nothing stays selected, and the window hears of every part of it.
void TestControllerSelection::loadDropsSelection()
{
    // Selects on all three levels, so that the load has something to drop on each of them.
    selectCase(First);
    selectAcquisition(WebPage);
    selectEvidence(Shot);
    // The comment and the closure switch have to be set before the load; otherwise their signals
    // below would have no change to report.
    QCOMPARE(controller()->selectedEvidenceComment(), QStringLiteral("Seen at 10:05"));
    QVERIFY(controller()->canCloseCase());
    controller()->setSelectedAcqRow(1);
    // The spies are created after the selections above, so they count only what the load itself
    // sends.
    QSignalSpy caseRow(controller(), &QuillonController::selectedCaseRowChanged);
    QSignalSpy acqRow(controller(), &QuillonController::selectedAcqRowChanged);
    QSignalSpy cases(controller(), &QuillonController::selectedCaseChanged);
    QSignalSpy acquisitions(controller(), &QuillonController::selectedAcquisitionChanged);
    QSignalSpy evidence(controller(), &QuillonController::selectedEvidenceChanged);
    QSignalSpy comment(controller(), &QuillonController::selectedEvidenceCommentChanged);
    QSignalSpy canClose(controller(), &QuillonController::canCloseCaseChanged);

    controller()->updateStorage();

    QVERIFY(!controller()->selectedCase());
    QVERIFY(!controller()->selectedAcquisition());
    QVERIFY(!controller()->selectedEvidence());
    QCOMPARE(controller()->selectedEvidenceComment(), QString());
    QCOMPARE(controller()->selectedCaseRow(), -1);
    // The row asked for outlasts the load, 1 before and 1 after, although its signal is sent. It
    // is the selection of a case that sets it back to -1, as selectionEdges checks.
    QCOMPARE(controller()->selectedAcqRow(), 1);
    // Dropping the case takes the acquisition and the evidence with it. Each part still reports
    // once; a part cleared a second time on the way down would show here as 2.
    for (QSignalSpy *spy : {&caseRow, &acqRow, &cases, &acquisitions, &evidence, &comment})
        QCOMPARE(spy->size(), 1);
    // No case is selected, so none takes a new acquisition.
    QVERIFY(!controller()->canCloseCase());
    QCOMPARE(canClose.size(), 1);
    QCOMPARE(controller()->acquisitionCount(), 0);
    QCOMPARE(controller()->evidenceCount(), 0);
    // Hands the following tests the row they expect, since the controller is shared.
    controller()->setSelectedAcqRow(-1);
}

void TestControllerSelection::silentLoadListsNothing()
{
    // Kept to show that a load empties and refills the same model object instead of putting a new
    // one in its place.
    TableViewModel *cases = controller()->caseModel();
    QSignalSpy status(controller(), &QuillonController::statusChanged);

    // The argument asks for the silent load. It takes the table from three cases to none and tells
    // neither the window nor the status about it.
    controller()->LoadDataFolder(true);

    QCOMPARE(controller()->caseModel(), cases);
    QCOMPARE(controller()->caseCount(), 0);
    QCOMPARE(windowCalls(), QStringList());
    QCOMPARE(status.size(), 0);
    // An ordinary load brings the three cases back for the tests that follow.
    controller()->updateStorage();
    QCOMPARE(controller()->caseCount(), 3);
}

// Each row describes a starting selection, one further selection and the state expected after it.
// Rows with a selection beforehand show what has to be cleared, rows without one what has to be
// filled.
void TestControllerSelection::selectionEdges_data()
{
    // Selected before: a case and an acquisition, and the row the window was
    // asked to select in the acquisitions.
    QTest::addColumn<QString>("caseBefore");
    QTest::addColumn<QString>("acquisitionBefore");
    QTest::addColumn<int>("acqRowBefore");
    // "case" or "acquisition"; the id to select, "-1", or "end" for the row
    // after the last.
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("target");
    // Whether an object is selected afterwards on the level that the slot column names.
    QTest::addColumn<bool>("selected");
    // The two counts are the rows expected in the tables afterwards. Without a case both are 0;
    // with First and no acquisition they are 3 and 0.
    QTest::addColumn<int>("acquisitions");
    QTest::addColumn<int>("evidence");
    QTest::addColumn<bool>("canCloseCase");
    // How often selectedAcqRowChanged is expected: once where a case is selected while a row is
    // asked for, since the row then falls back to -1, and otherwise not at all.
    QTest::addColumn<int>("acqRowSignals");
    // The title of the evidence column of the date; empty: not looked at.
    QTest::addColumn<QString>("dateTitle");

    QTest::newRow("no case") << First << WebPage << -1 << "case" << "-1" << false << 0 << 0
                             << false << 0 << "";
    QTest::newRow("the row after the last case")
        << First << WebPage << -1 << "case" << "end" << false << 0 << 0 << false << 0 << "";
    QTest::newRow("open case") << "" << "" << -1 << "case" << First << true << 3 << 0 << true
                               << 0 << "";
    QTest::newRow("open case, acquisition row asked for")
        << "" << "" << 1 << "case" << First << true << 3 << 0 << true << 1 << "";
    // A closed case still lists its acquisition; what it loses is canCloseCase, which goes to
    // false.
    QTest::newRow("closed case") << First << "" << -1 << "case" << Closed << true << 1 << 0
                                 << false << 0 << "";
    QTest::newRow("\"closed\" in lower case is no closure")
        << "" << "" << -1 << "case" << LowerClosed << true << 1 << 0 << true << 0 << "";
    QTest::newRow("mobile acquisition")
        << First << "" << -1 << "acquisition" << Phone << true << 3 << 1 << true << 0
        << "Device ID";
    // The title of the date column has to return from "Device ID" to "Date", so a title kept from
    // the phone would fail here.
    QTest::newRow("web page after the mobile one")
        << First << Phone << -1 << "acquisition" << WebPage << true << 3 << 2 << true << 0
        << "Date";
    // Letting go of the acquisition empties the evidence but leaves the case alone: its three
    // acquisitions stay listed and canCloseCase stays true.
    QTest::newRow("no acquisition") << First << WebPage << -1 << "acquisition" << "-1" << false
                                    << 3 << 0 << true << 0 << "";
    QTest::newRow("the row after the last acquisition")
        << First << WebPage << -1 << "acquisition" << "end" << false << 3 << 0 << true << 0
        << "";
}

// What one selection leaves: the tables, the closure switch, the signals
// and its audit line with the row it was given.
void TestControllerSelection::selectionEdges()
{
    QFETCH(QString, caseBefore);
    QFETCH(QString, acquisitionBefore);
    QFETCH(int, acqRowBefore);
    QFETCH(QString, slot);
    QFETCH(QString, target);
    QFETCH(bool, selected);
    QFETCH(int, acquisitions);
    QFETCH(int, evidence);
    QFETCH(bool, canCloseCase);
    QFETCH(int, acqRowSignals);
    QFETCH(QString, dateTitle);
    selectCase(caseBefore);
    selectAcquisition(acquisitionBefore);
    // Has to come after selectCase, because selecting a case sets this row back to -1.
    controller()->setSelectedAcqRow(acqRowBefore);
    const bool onCase = slot == "case";
    const int count = onCase ? controller()->caseCount() : controller()->acquisitionCount();
    // The table's rows count from 0, so the count itself is the first row outside it: with three
    // cases, "end" becomes row 3 while the last case is in row 2.
    const int row = target == "end" ? count
                    : target == "-1" ? -1
                    : onCase         ? caseRow(target)
                                     : acquisitionRow(target);
    // An id missing from the table would pass a row that selects nothing, and the test would then
    // examine a deselection under the wrong name.
    QVERIFY(target == "end" || target == "-1" || row >= 0);
    QSignalSpy acqRow(controller(), &QuillonController::selectedAcqRowChanged);
    QSignalSpy cases(controller(), &QuillonController::selectedCaseChanged);
    QSignalSpy acquisitionSignals(controller(), &QuillonController::selectedAcquisitionChanged);
    QSignalSpy evidenceSignals(controller(), &QuillonController::selectedEvidenceChanged);
    LogCapture log;

    if (onCase)
        controller()->caseChanged(row);
    else
        controller()->acquisitionChanged(row);

    // The casts give both branches of the conditional the common type QObject, through which the
    // id is then read as a property.
    QObject *chosen = onCase ? static_cast<QObject *>(controller()->selectedCase())
                             : static_cast<QObject *>(controller()->selectedAcquisition());
    QCOMPARE(chosen != nullptr, selected);
    if (selected)
        QCOMPARE(chosen->property(onCase ? "internalId" : "uid").toString(), target);
    QCOMPARE(controller()->acquisitionCount(), acquisitions);
    QCOMPARE(controller()->evidenceCount(), evidence);
    QCOMPARE(controller()->canCloseCase(), canCloseCase);
    QCOMPARE(acqRow.size(), acqRowSignals);
    // Selecting an acquisition leaves the case as it is, so no case signal is due.
    QCOMPARE(cases.size(), onCase ? 1 : 0);
    // The signals for the lower levels come once even where nothing was selected before, as in the
    // "open case" row.
    QCOMPARE(acquisitionSignals.size(), 1);
    QCOMPARE(evidenceSignals.size(), 1);
    if (onCase)
        QCOMPARE(controller()->selectedAcqRow(), -1);
    const QList<QJsonObject> lines =
        auditRecords(log.messages(), "manager_command",
                     onCase ? "select_case" : "select_acquisition");
    QCOMPARE(lines.size(), 1);
    // The audit line carries the row as it was passed, also when that row selects nothing: "-1"
    // for no case, "3" for the row after the last one.
    QCOMPARE(lines.first().value("result").toString(), QString::number(row));
    if (!dateTitle.isEmpty())
        QCOMPARE(controller()
                     ->evidenceModel()
                     ->headerData(DateColumn, Qt::Horizontal, Qt::DisplayRole)
                     .toString(),
                 dateTitle);
    controller()->setSelectedAcqRow(-1);
}

void TestControllerSelection::sessionFollowsSelection_data()
{
    QTest::addColumn<QString>("acquisition");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("monitor");
    QTest::addColumn<QString>("resolution");

    // A real capture of a screen, so the monitor values written by initTestCase have to come
    // through.
    QTest::newRow("screen") << Screen << "Full Screen Acquisition" << "HDMI-1" << "1920x1080";
    // Its monitor values are no capture of a screen.
    QTest::newRow("web page") << WebPage << "Web Acquisition" << "" << "";
    QTest::newRow("mobile") << Phone << "Mobile Acquisition" << "" << "";
}

// The commands find their paths through the session: it names what was
// selected, the kind of acquisition and the target of a screen capture.
void TestControllerSelection::sessionFollowsSelection()
{
    QFETCH(QString, acquisition);
    QFETCH(QString, type);
    QFETCH(QString, monitor);
    QFETCH(QString, resolution);
    SessionInfo *session = m_harness->session().data();
    // The session lives as long as the harness. Emptying it first means that the ids checked below
    // can only come from the selections of this data row.
    session->setCaseId(QString());
    session->setAcquisitionId(QString());
    session->setEvidenceId(QString());

    selectCase(First);
    QCOMPARE(session->caseId(), First);
    selectAcquisition(acquisition);
    QCOMPARE(session->acquisitionId(), acquisition);
    QCOMPARE(session->acquisitionType(), type);
    QCOMPARE(session->screenCaptureMonitorName(), monitor);
    QCOMPARE(session->screenCaptureMonitorResolution(), resolution);
    // Taken from the table because there are no constants for the evidence of the phone and the
    // screen. first() needs a row to be there, and all three acquisitions were added with at least
    // one evidence.
    const QString evidence =
        controller()->evidenceModel()->tableModel()->rows.first()->property("uid").toString();
    selectEvidence(evidence);
    QCOMPARE(session->evidenceId(), evidence);
    QCOMPARE(controller()->selectedEvidence()->uid(), evidence);
    // The selections on the lower levels write to the same session and must not disturb the case
    // id.
    QCOMPARE(session->caseId(), First);
}

// The comment comes from the acquisition's database at each selection; one
// that cannot be read says so, and selecting again reads again.
void TestControllerSelection::evidenceComment()
{
    selectCase(First);
    selectAcquisition(WebPage);
    QSignalSpy changed(controller(), &QuillonController::selectedEvidenceCommentChanged);

    selectEvidence(Shot);
    QCOMPARE(controller()->selectedEvidenceComment(), QStringLiteral("Seen at 10:05"));
    QCOMPARE(controller()->selectedEvidenceCommentError(), QString());
    QCOMPARE(changed.size(), 1);
    // The comment has to become empty rather than keep Shot's text, and the change is signalled.
    selectEvidence(SecondShot);
    QCOMPARE(controller()->selectedEvidenceComment(), QString());
    QCOMPARE(changed.size(), 2);

    bool ok = false;
    const QString database = databaseOf(First, WebPage);
    // Leaves the table in place but without its Comment column, so that reading the comment fails
    // while the acquisition stays selected and its evidence listed.
    runSqlite3(database,
               "DROP TABLE EvidenceMeta; CREATE TABLE EvidenceMeta (Evidence_ID text PRIMARY KEY)",
               &ok, false);
    QVERIFY(ok);
    LogCapture log;
    selectEvidence(Shot);
    QCOMPARE(controller()->selectedEvidenceComment(), QString());
    QCOMPARE(controller()->selectedEvidenceCommentError(),
             QStringLiteral("Unable to load comment. Select the evidence again to retry."));
    QCOMPARE(log.messagesContaining("Case Manager could not read evidence comment " + Shot).size(),
             1);
    QCOMPARE(changed.size(), 3);

    // commentTable drops the damaged table and creates it anew, which also leaves the database as
    // the other tests know it.
    runSqlite3(database, commentTable(Shot, "Seen at 10:05"), &ok, false);
    QVERIFY(ok);
    // The same evidence as before: selecting it must not be skipped as no change, or the error
    // could not be cleared by the retry that its text advises.
    selectEvidence(Shot);
    QCOMPARE(controller()->selectedEvidenceComment(), QStringLiteral("Seen at 10:05"));
    QCOMPARE(controller()->selectedEvidenceCommentError(), QString());
    QCOMPARE(changed.size(), 4);

    // Without an open database there is nothing to read and nothing failed.
    const QSharedPointer<AcquisitionDatabase> open = controller()->selectedAcquisition()->database;
    // The copy in open keeps the database object alive while the acquisition has none. It is put
    // back straight after the selection and before the checks, because a failing QCOMPARE returns
    // from the function at once.
    controller()->selectedAcquisition()->database.reset();
    selectEvidence(Shot);
    controller()->selectedAcquisition()->database = open;
    QCOMPARE(controller()->selectedEvidence()->uid(), Shot);
    QCOMPARE(controller()->selectedEvidenceComment(), QString());
    QCOMPARE(controller()->selectedEvidenceCommentError(), QString());
    // One signal for each of the five selections made since the spy was created, whether or not a
    // comment could be read.
    QCOMPARE(changed.size(), 5);
}

// changeDataFolder returns only when its dialog is closed, so the timer has to be running before
// the call. It looks for the dialog every 20 ms, fills in the folder, takes a picture if grabName
// is given, and closes the dialog with a key.
void TestControllerSelection::answerDirectoryDialog(const QString &folder,
                                                    const QString &grabName)
{
    // The dialog runs its own loop: the answer comes from a timer's turn
    // in it, once the dialog is up.
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&answer, folder, grabName] {
        // The result is null while no modal widget is up or when it is of another kind; the timer
        // then simply tries again at its next turn.
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped before anything else is done, so that no later time-out answers a second time.
        // The stopped timer is also the sign, checked after the call, that an answer was given.
        answer.stop();
        // The object name that Qt's own widget dialog gives its name field; a native dialog of the
        // platform has no such child.
        auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
        QVERIFY(name);
        // The dialog's own listing, coming in late under load, rewrote a
        // field typed key by key: the text goes in whole, its completion
        // closed, and the confirmation is a real key.
        name->setText(folder);
        // An open completion popup takes the keyboard, so the key below would go to the list
        // instead of confirming the dialog.
        if (name->completer() && name->completer()->popup())
            name->completer()->popup()->hide();
        if (!grabName.isEmpty()) {
            // Drawn and on the display before the grab.
            dialog->repaint();
            QGuiApplication::sync();
            QVERIFY(!grabScreenTo(TEST_ARTIFACTS, grabName).isNull());
        }
        // An empty folder stands for cancelling: Escape rejects the dialog, Return accepts the
        // folder typed in.
        QTest::keyClick(name, folder.isEmpty() ? Qt::Key_Escape : Qt::Key_Return);
    });
    answer.start(20);
    controller()->changeDataFolder();
    // A timer still running would mean that the command returned without a dialog ever being
    // answered.
    QVERIFY(!answer.isActive());
}

void TestControllerSelection::changeDataFolder_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("cancelled") << false;
    QTest::newRow("another folder") << true;
}

// Qt's own dialog asks for the folder; a folder chosen is kept and listed,
// a cancelled dialog changes and loads nothing.
void TestControllerSelection::changeDataFolder()
{
    QFETCH(bool, chosen);
    // A folder with a single case, so a count of 1 after the change cannot be mistaken for the
    // usual three.
    CaseDataFolder other;
    QVERIFY(other.addCase({"C-20250101-100000000UTC", "EXT-9", "Open", "elsewhere", {}}));
    const QString before = m_harness->configuration()->dataFolder();
    QSignalSpy folderChanged(m_harness->configuration(), &Configuration::dataFolderChanged);
    LogCapture log;

    answerDirectoryDialog(chosen ? other.root() : QString(),
                          chosen ? "change-data-folder-dialog" : QString());

    // The command is logged in both rows; whether a folder was chosen shows in the loads counted
    // next.
    QCOMPARE(auditRecords(log.messages(), "manager_command", "changeDataFolder").size(), 1);
    const QList<QJsonObject> loads = auditRecords(log.messages(), "manager_command",
                                                  "LoadDataFolder");
    if (!chosen) {
        QCOMPARE(m_harness->configuration()->dataFolder(), before);
        QCOMPARE(folderChanged.size(), 0);
        QCOMPARE(loads.size(), 0);
        QCOMPARE(controller()->caseCount(), 3);
        return;
    }
    QCOMPARE(m_harness->configuration()->dataFolder(), other.root());
    QCOMPARE(folderChanged.size(), 1);
    QCOMPARE(loads.size(), 1);
    QCOMPARE(controller()->caseCount(), 1);
    // The configuration and the controller outlast this test, so the earlier folder is set and
    // loaded again, which brings the count from 1 back to 3.
    m_harness->configuration()->setDataFolder(before);
    controller()->updateStorage();
    QCOMPARE(controller()->caseCount(), 3);
}

void TestControllerSelection::checkNamesMissingFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("exists");
    QTest::newRow("the data folder") << "" << true;
    QTest::newRow("a folder gone") << "gone" << false;
    QTest::newRow("a file") << "file" << false;
}

void TestControllerSelection::checkNamesMissingFolder()
{
    QFETCH(QString, folder);
    QFETCH(bool, exists);
    const QString before = m_harness->configuration()->dataFolder();
    // An empty name stands for the data folder in use. The other two are paths within m_documents,
    // and of these just "file" is created.
    const QString path = folder.isEmpty() ? before : m_documents.filePath(folder);
    // Here something does exist at the path, so a check for mere existence would wrongly accept
    // it.
    if (folder == "file")
        QVERIFY(putFile(path, "no folder"));
    m_harness->configuration()->setDataFolder(path);

    const bool found = controller()->check();

    // Put back before the comparisons, because a failing one returns at once and would leave the
    // wrong folder to the tests that follow.
    m_harness->configuration()->setDataFolder(before);
    QCOMPARE(found, exists);
    QCOMPARE(windowCalls(), exists ? QStringList()
                                   : QStringList{"showMessage: ERROR: Data folder does not exist! "
                                                 "Please check settings.\n"
                                                 + path});
}

void TestControllerSelection::sortTakesOnlyTables()
{
    TableViewModel *cases = controller()->caseModel();
    // A sort shows itself as a reset of the model. Watching both tables also catches a wrong
    // argument being taken for the other one.
    QSignalSpy reset(cases, &QAbstractItemModel::modelReset);
    QSignalSpy acquisitionReset(controller()->acquisitionModel(), &QAbstractItemModel::modelReset);

    // Three values that are no table: an object of another class, a number, and a variant holding
    // nothing.
    controller()->sort(QVariant::fromValue<QObject *>(controller()), 0);
    controller()->sort(QVariant(3), 0);
    controller()->sort(QVariant(), 0);
    QCOMPARE(reset.size(), 0);
    QCOMPARE(acquisitionReset.size(), 0);

    controller()->sort(QVariant::fromValue<QObject *>(cases), 0);
    QCOMPARE(reset.size(), 1);
    // The last load put LowerClosed first, so First at the top shows that the rows were really
    // reordered. The order may stay this way, since the helpers search by id.
    QCOMPARE(cases->tableModel()->rows.first()->property("internalId").toString(), First);
}

// An acquisition whose evidence cannot be read is not selected, and no line
// says it was.
void TestControllerSelection::unreadableEvidenceSelectsNoAcquisition()
{
    selectCase(Closed);
    QCOMPARE(controller()->acquisitionCount(), 1);
    // Done after the case is selected, so the acquisition is already listed. The 12 bytes repeated
    // 400 times make a file of 4800 bytes of text that does not begin with the SQLite header.
    QVERIFY(putFile(databaseOf(Closed, ClosedPage), QByteArray("no database\n").repeated(400)));
    QSignalSpy acquisitions(controller(), &QuillonController::selectedAcquisitionChanged);
    LogCapture log;

    selectAcquisition(ClosedPage);

    QVERIFY(!controller()->selectedAcquisition());
    QCOMPARE(controller()->evidenceCount(), 0);
    // The failed selection still sends one signal, just as a row that selects nothing does.
    QCOMPARE(acquisitions.size(), 1);
    QCOMPARE(log.messagesContaining("Unable to load acquisition evidence metadata " + ClosedPage)
                 .size(),
             1);
    // This differs from passing row -1, which does leave an audit line in selectionEdges.
    QCOMPARE(auditRecords(log.messages(), "manager_command", "select_acquisition").size(), 0);
}

int main(int argc, char *argv[])
{
    // QFileDialog is a widget, so the test needs a QApplication; a QGuiApplication would not do.
    return runOnOwnXvfb<TestControllerSelection, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_controllerselection.moc"
