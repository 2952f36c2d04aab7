/*
 * Drives the real controller through one harness and reads back the audit lines it logs.
 * initTestCase() fills a data folder, starts the program and builds a table of named commands;
 * each row of commandRecords() makes a selection, starts a log capture, runs one command by name
 * and compares the fields of its line. The input tests send clicks and keys to a window of their
 * own. As the controller is shared, init() resets the selection before each row, and the deletion
 * rows work on cases that no other row uses.
 */
#include "controller/quilloncontroller.h"
#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "filedialoganswer.h"
#include "logcapture.h"
#include "tablerows.h"
#include "xvfbtestmain.h"

#include "session/sessioninfo.h"
#include "session/uiactionaudit.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// First serves the rows that select a case without deleting it. Other is never selected and only
// stands beside it in the folder.
const QString First = QStringLiteral("C-20240101-100000000UTC");
const QString Other = QStringLiteral("C-20240201-100000000UTC");
// Cases the deletion rows remove, with acquisitions of the same ids.
const QString DeletedCase = QStringLiteral("C-20240301-100000000UTC");
const QString DeletedAcquisitionCase = QStringLiteral("C-20240401-100000000UTC");
const QString WebPage = QStringLiteral("A-20240101-100500000UTC");
const QString Phone = QStringLiteral("A-20240101-110000000UTC");
// Never passed to addAcquisition(): the rows count on the folder giving WebPage an evidence item
// with this id.
const QString Shot = QStringLiteral("E-20240101-100500000UTC");
// Where the session points before anything is selected.
const QString SessionAcquisition = QStringLiteral("A-20991231-000000000UTC");
// The result column's word for the row the selection slot was given.
const QString RowResult = QStringLiteral("<row>");

// A window of the program with a field that has the focus.
const QByteArray InputPanel = R"(
import QtQuick
Item {
    width: 400; height: 300
    Rectangle { x: 10; y: 10; width: 100; height: 40; color: "steelblue" }
    TextInput { x: 10; y: 100; width: 150; height: 30; focus: true }
}
)";

} // namespace

// The case manager's audit trail through the real controller over a data
// folder: the command lines with the selection they work on, and the input
// lines of the filter that setWindow installs. One controller for all.
class TestControllerAudit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void commandRecords_data();
    void commandRecords();
    void setWindowInstallsOneFilter();
    void inputGivesOneLineEach_data();
    void inputGivesOneLineEach();
    // Last: it ends the application's event loop.
    void endSessionQuitsAfterItsLine();

private:
    // Borrowed from the harness, so it is valid only between initTestCase() and cleanupTestCase().
    QuillonController *controller() const { return m_harness->controller(); }
    // Selects the case, then the acquisition, then the evidence (-1 for empty ids).
    void select(const QString &caseId, const QString &acquisitionId, const QString &evidenceId);
    int uiAuditFilters() const;
    std::unique_ptr<QQuickWindow> inputWindow();

    std::unique_ptr<CaseManagerHarness> m_harness;
    // Lets a data row, which can carry only values, name the code to run. A name that is not in
    // the table yields an empty function, and calling that throws.
    QHash<QString, std::function<void()>> m_commands;
    // The row that a selection command handed to its slot, kept for the comparison with the line's
    // result; -1 while no such command has run.
    int m_selectedRow = -1;
};

void TestControllerAudit::initTestCase()
{
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    CaseDataFolder *folder = m_harness->folder();
    QVERIFY(folder->addCase({First, "EXT-1", "Open", "first case", {}}));
    QVERIFY(folder->addCase({Other, "EXT-2", "Open", "other case", {}}));
    QVERIFY(folder->addAcquisition(First, {WebPage, "Web page", 0, 2, 60000}));
    QVERIFY(folder->addAcquisition(First, {Phone, "Phone", 1, 1, 30000}));
    // Both get the same acquisitions as First. One loses an acquisition and the other goes as a
    // whole, so neither deletion row depends on what the other left behind.
    for (const QString &doomed : {DeletedCase, DeletedAcquisitionCase}) {
        QVERIFY(folder->addCase({doomed, "EXT-3", "Open", "deleted case", {}}));
        QVERIFY(folder->addAcquisition(doomed, {WebPage, "Web page", 0, 2, 60000}));
        QVERIFY(folder->addAcquisition(doomed, {Phone, "Phone", 1, 1, 30000}));
    }
    // The folder must be complete before the start, which loads it. The four cases are First,
    // Other and the two to be deleted.
    QVERIFY(m_harness->start());
    QCOMPARE(controller()->caseCount(), 4);
    controller()->setWindow(QVariant::fromValue<QObject *>(m_harness->mainWindow()));

    // The commands keep this bare pointer, so none of them may be called once cleanupTestCase()
    // has released the harness.
    QuillonController *c = controller();
    m_commands = {
        {"prompt", [c] { c->auditAction("delete_case_prompt", "opened"); }},
        {"prompt from QML",
         [this] {
             QQmlExpression call(m_harness->engine()->rootContext(), nullptr,
                                 "controller.auditAction(\"delete_acquisition_prompt\")");
             // The call leaves out the second argument, and its row expects "requested" as the
             // result that then applies. A failing expression only records its error, hence the
             // check that follows.
             call.evaluate();
             QVERIFY2(!call.hasError(), qPrintable(call.error().toString()));
         }},
        {"caseChanged",
         [this, c] {
             // Selects again what is already selected. The assignment inside the argument stores
             // the very row that the slot receives. With no case selected the lookup is for an
             // empty id and gives -1, which one row expects in the line.
             c->caseChanged(m_selectedRow = rowOf(
                                c->caseModel(), "internalId",
                                c->selectedCase() ? c->selectedCase()->internalId() : QString()));
         }},
        {"acquisitionChanged",
         [this, c] {
             // There is no check for a missing acquisition here, so a row that uses this command
             // must select one; the same goes for the evidence below.
             c->acquisitionChanged(m_selectedRow = rowOf(c->acquisitionModel(), "uid",
                                                         c->selectedAcquisition()->uid()));
         }},
        {"evidenceChanged",
         [this, c] {
             c->evidenceChanged(m_selectedRow = rowOf(c->evidenceModel(), "uid",
                                                      c->selectedEvidence()->uid()));
         }},
        {"updateStorage", [c] { c->updateStorage(); }},
        {"closeCase", [c] { c->closeCase("secret", false); }},
        {"deleteCase", [c] { c->deleteCase("user"); }},
        {"deleteAcquistition", [c] { c->deleteAcquistition("user"); }},
        {"startBrowser", [c] { c->startBrowser(QVariant()); }},
        {"openAcuisition", [c] { c->openAcuisition("secret"); }},
        {"openAcquisitionById", [c] { c->openAcquisitionById(First, WebPage); }},
        {"cancelOpenAcquisition", [c] { c->cancelOpenAcquisition(); }},
        {"clearBatch", [c] { c->clearBatch(); }},
        {"continueBatch", [c] { c->continueBatch(QVariant()); }},
        {"continueBatchNext", [c] { c->continueBatchNext(); }},
        {"selectImportCase", [c] { c->selectImportCase("/nowhere/case.zip"); }},
        {"importCase", [c] { c->importCase("secret"); }},
        // To a folder that does not exist: no dialog, an export that fails.
        {"downloadEvidence",
         [c] {
             c->downloadEvidence("/nowhere/evidence.zip");
             // The export goes on after the call returns. Waiting for its end brings the outcome
             // line into this row's capture, where commandRecords() counts it, and keeps the
             // export out of the next row.
             QTRY_VERIFY(!c->evidenceExportInProgress());
         }},
        // Below a file: no folder can be made there, not even by root.
        {"downloadAcquisition", [c] { c->downloadAcquisition("/dev/null/nowhere", "secret"); }},
        // Its directory dialog cancelled.
        {"downloadCase",
         [c] {
             // Must exist before the call and outlast it, because the dialog is answered while
             // downloadCase() runs.
             FileDialogAnswer cancel{QString()};
             c->downloadCase();
         }},
    };
}

void TestControllerAudit::init()
{
    // QTest calls init() before each data row, so a row starts with nothing selected whatever the
    // row before it left.
    select(QString(), QString(), QString());
    // Set after the selection is cleared, so that a row without an acquisition finds this known id
    // in its line and not that of an earlier row.
    m_harness->session()->setAcquisitionId(SessionAcquisition);
    m_selectedRow = -1;
}

void TestControllerAudit::cleanupTestCase()
{
    m_harness.reset();
}

void TestControllerAudit::select(const QString &caseId, const QString &acquisitionId,
                                 const QString &evidenceId)
{
    // The order matters: each lookup runs after the slot before it, since the acquisitions listed
    // depend on the case and the evidence on the acquisition.
    controller()->caseChanged(rowOf(controller()->caseModel(), "internalId", caseId));
    controller()->acquisitionChanged(rowOf(controller()->acquisitionModel(), "uid",
                                           acquisitionId));
    controller()->evidenceChanged(rowOf(controller()->evidenceModel(), "uid", evidenceId));
}

void TestControllerAudit::commandRecords_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<QString>("acquisitionId");
    QTest::addColumn<QString>("evidenceId");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("action");
    // RowResult stands in for a row number that is known only once the command has looked it up in
    // the model.
    QTest::addColumn<QString>("result");
    // The line names the selected case's acquisitions.
    QTest::addColumn<bool>("listed");

    QTest::newRow("prompt, nothing selected") << ""
                                              << ""
                                              << ""
                                              << "prompt"
                                              << "delete_case_prompt"
                                              << "opened" << false;
    QTest::newRow("prompt from QML, one argument") << First << WebPage << ""
                                                   << "prompt from QML"
                                                   << "delete_acquisition_prompt"
                                                   << "requested" << false;
    QTest::newRow("select_case lists the acquisitions") << First << ""
                                                        << ""
                                                        << "caseChanged"
                                                        << "select_case" << RowResult << true;
    QTest::newRow("select_case of no case") << ""
                                            << ""
                                            << ""
                                            << "caseChanged"
                                            << "select_case"
                                            << "-1" << false;
    QTest::newRow("select_acquisition lists none") << First << WebPage << ""
                                                   << "acquisitionChanged"
                                                   << "select_acquisition" << RowResult << false;
    QTest::newRow("select_evidence") << First << WebPage << Shot << "evidenceChanged"
                                     << "select_evidence" << RowResult << false;
    // The action differs from the command's name here. The line must be written before the load
    // clears the selection, as it still has to name First and Phone.
    QTest::newRow("the load shows what it drops") << First << Phone << ""
                                                  << "updateStorage"
                                                  << "LoadDataFolder"
                                                  << "requested" << false;
    QTest::newRow("closeCase lists the acquisitions") << First << Phone << ""
                                                      << "closeCase"
                                                      << "closeCase"
                                                      << "requested" << true;
    // Can succeed only once per run, as the case is gone afterwards.
    QTest::newRow("delete_case lists the acquisitions") << DeletedCase << ""
                                                        << ""
                                                        << "deleteCase"
                                                        << "delete_case"
                                                        << "requested" << true;
    // A deletion with nothing to delete still leaves both its request and its outcome.
    QTest::newRow("delete_case without a case") << ""
                                                << ""
                                                << ""
                                                << "deleteCase"
                                                << "delete_case"
                                                << "requested" << false;
    QTest::newRow("delete_acquisition") << DeletedAcquisitionCase << WebPage << ""
                                        << "deleteAcquistition"
                                        << "delete_acquisition"
                                        << "requested" << false;
    // Each audited command leaves its request, whatever it does then.
    for (const char *command :
         {"startBrowser", "openAcuisition", "openAcquisitionById", "cancelOpenAcquisition",
          "clearBatch", "continueBatch", "continueBatchNext", "selectImportCase", "importCase",
          "downloadEvidence", "downloadAcquisition", "downloadCase"})
        QTest::newRow(command) << First << WebPage << Shot << command << command << "requested"
                               << false;
}

// Each command writes one line of its action, before anything else it logs,
// with the selection it works on.
void TestControllerAudit::commandRecords()
{
    QFETCH(QString, caseId);
    QFETCH(QString, acquisitionId);
    QFETCH(QString, evidenceId);
    QFETCH(QString, command);
    QFETCH(QString, action);
    QFETCH(QString, result);
    QFETCH(bool, listed);
    // Done before the capture starts, since selecting writes audit lines of its own.
    select(caseId, acquisitionId, evidenceId);
    // Shows that the selection took effect; otherwise the fields compared below would say nothing
    // about the command.
    QCOMPARE(controller()->selectedCase() ? controller()->selectedCase()->internalId() : QString(),
             caseId);
    // Collected before the command runs, because a deletion takes the case and its acquisitions
    // away.
    QStringList acquisitions;
    if (listed)
        for (QObject *item : controller()->selectedCase()->acquisitions())
            acquisitions << item->property("uid").toString();
    LogCapture log;

    m_commands.value(command)();

    const QList<QJsonObject> lines = auditRecords(log.messages(), "manager_command", action);
    // Deletions and exports write their outcome as a second line.
    const bool withOutcome =
        QStringList{"delete_case", "delete_acquisition", "downloadEvidence"}.contains(action);
    // The outcome has the same action name as the request, so the filter by action returns both.
    QCOMPARE(lines.size(), withOutcome ? 2 : 1);
    // The request comes first and holds the selection as it was when the command came in.
    const QJsonObject line = lines.first();
    QCOMPARE(line.value("result").toString(),
             result == RowResult ? QString::number(m_selectedRow) : result);
    QCOMPARE(line.value("caseId").toString(), caseId);
    QCOMPARE(line.value("acquisitionId").toString(), acquisitionId);
    QCOMPARE(line.value("evidenceId").toString(), evidenceId);
    // Selecting an acquisition moves the session to it; without one the session keeps the id that
    // init() set.
    QCOMPARE(line.value("sessionAcquisitionId").toString(),
             acquisitionId.isEmpty() ? SessionAcquisition : acquisitionId);
    // A missing field would also read as an empty list and pass the next comparison in the rows
    // that list nothing, so the type is checked by itself.
    QVERIFY(line.value("listedAcquisitions").isArray());
    QCOMPARE(line.value("listedAcquisitions").toVariant().toStringList(), acquisitions);
    // Compares with fixed ids as well, so that two empty lists cannot agree by accident. Sorting
    // makes the check independent of the order in the case; WebPage sorts first because 1005 comes
    // before 1100.
    if (listed) {
        acquisitions.sort();
        QCOMPARE(acquisitions, (QStringList{WebPage, Phone}));
    }
    // A request is the command's first word.
    if (result == "requested")
        QVERIFY(log.messages().first().contains("\"manager_command\""));
}

// Looks at direct children only, so it relies on the controller being the filter's parent.
int TestControllerAudit::uiAuditFilters() const
{
    int count = 0;
    for (QObject *child : controller()->children())
        count += dynamic_cast<UiActionAudit *>(child) ? 1 : 0;
    return count;
}

// Returns null if the panel cannot be built or the window does not become active; callers must
// check. The caller owns the window, and the window owns the panel.
std::unique_ptr<QQuickWindow> TestControllerAudit::inputWindow()
{
    auto window = std::make_unique<QQuickWindow>();
    window->resize(400, 300);
    QQmlComponent component(m_harness->engine());
    // The document comes from the bytes; the URL only gives it a name and a base for relative
    // paths.
    component.setData(InputPanel, QUrl(QStringLiteral("qrc:/audit/InputPanel.qml")));
    auto *panel = qobject_cast<QQuickItem *>(component.create());
    if (!panel)
        return nullptr;
    panel->setParentItem(window->contentItem());
    // The parent item above only places the panel in the scene. This parent makes the window
    // delete it.
    panel->setParent(window.get());
    window->show();
    window->requestActivate();
    // The text field gets active focus only once its window has it, so keys sent earlier could
    // miss the field.
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

// The window document calls it as it loads; more calls move the window but
// add no filter, so an input still gives one line.
void TestControllerAudit::setWindowInstallsOneFilter()
{
    // Already one, although setWindow() has been called in initTestCase() too.
    QCOMPARE(uiAuditFilters(), 1);
    QVERIFY(controller()->property("_actionAuditInstalled").toBool());

    controller()->setWindow(QVariant::fromValue<QObject *>(m_harness->mainWindow()));
    // An empty value here, and below an object that is no window: neither may add a filter.
    controller()->setWindow(QVariant());
    controller()->setWindow(QVariant::fromValue<QObject *>(controller()));

    QCOMPARE(uiAuditFilters(), 1);
    std::unique_ptr<QQuickWindow> window = inputWindow();
    QVERIFY(window);
    LogCapture log;
    // The point lies inside the rectangle, which spans 10 to 110 across and 10 to 50 down. This
    // window was never given to setWindow(), so the line shows that the filter also sees input to
    // other windows.
    QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 25));
    // A click is a press and a release, yet only one line may result.
    QCOMPARE(auditRecords(log.messages(), "ui_action").size(), 1);
}

void TestControllerAudit::inputGivesOneLineEach_data()
{
    // An empty action means that no line may appear, and a key of 0 that the line's key is not
    // compared.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("key");

    QTest::newRow("press") << "press"
                           << "mouse_press" << 0;
    QTest::newRow("Escape") << "key"
                            << "command_key" << int(Qt::Key_Escape);
    QTest::newRow("Tab") << "key"
                         << "command_key" << int(Qt::Key_Tab);
    QTest::newRow("Return") << "key"
                            << "command_key" << int(Qt::Key_Return);
    QTest::newRow("window close") << "close"
                                  << "window_close" << 0;
    QTest::newRow("letters") << "letters"
                             << "" << 0;
}

// Lines of the manager with the selection at the moment of the input; the
// text typed is no command and leaves none.
void TestControllerAudit::inputGivesOneLineEach()
{
    QFETCH(QString, input);
    QFETCH(QString, action);
    QFETCH(int, key);
    select(First, WebPage, QString());
    std::unique_ptr<QQuickWindow> window = inputWindow();
    QVERIFY(window);
    // Started once the window is up, so that only the input itself is captured.
    LogCapture log;

    if (input == "press")
        QTest::mouseClick(window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 25));
    else if (input == "key")
        QTest::keyClick(window.get(), Qt::Key(key));
    else if (input == "close")
        QVERIFY(window->close());
    else
        for (const char letter : QByteArray("Secret42"))
            QTest::keyClick(window.get(), letter);

    const QList<QJsonObject> lines = auditRecords(log.messages(), "ui_action");
    QCOMPARE(lines.size(), action.isEmpty() ? 0 : 1);
    if (action.isEmpty()) {
        // Searches the whole log and not just the audit lines, so the typed text may not turn up
        // in some other message either.
        for (const QString &message : log.messages())
            QVERIFY2(!message.contains("Secret"), qPrintable(message));
        // There is no line to look at, and first() must not be called on an empty list.
        return;
    }
    const QJsonObject line = lines.first();
    QCOMPARE(line.value("action").toString(), action);
    QCOMPARE(line.value("application").toString(), QStringLiteral("manager"));
    // The selection comes from the controller, though the input went to a window that knows
    // nothing of it.
    QCOMPARE(line.value("caseId").toString(), First);
    QCOMPARE(line.value("acquisitionId").toString(), WebPage);
    QCOMPARE(line.value("evidenceId").toString(), QString());
    // A missing key field would read as 0 too, so comparing it in the other rows would prove
    // nothing.
    if (key)
        QCOMPARE(line.value("key").toInt(), key);
}

// The application's loop ends after the line; a guard ends it otherwise, with
// another code.
void TestControllerAudit::endSessionQuitsAfterItsLine()
{
    LogCapture log;
    // Called before the loop runs. A quit at this moment would have no effect, so the end has to
    // arrive through the event queue once exec() has begun. The audit line must be there already
    // when the call returns.
    controller()->endSession();
    QCOMPARE(auditRecords(log.messages(), "manager_command", "endSession").size(), 1);
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    // If no quit arrives, the guard ends the loop after 60 seconds with code 1, and the comparison
    // fails instead of the test hanging.
    guard.start(60000);
    QCOMPARE(QCoreApplication::exec(), 0);
}

int main(int argc, char *argv[])
{
    // The tests show and activate real windows, so they run on an X server of their own with a
    // screen that holds them.
    return runOnOwnXvfb<TestControllerAudit, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_controlleraudit.moc"
