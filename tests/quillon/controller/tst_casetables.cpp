/*
 * Runs the controller over a generated data folder and checks that its case, acquisition and
 * evidence tables agree with what a QML window shows. A click goes from the window to the
 * controller, which refills the tables below and writes the chosen ids to the session; the cases
 * then read the models, the window and the session. The test functions share one controller,
 * folder and window and depend on their order. caseThenAcquisitionSelected makes the window the
 * later ones click in, and vanishedCaseEmptiesTables removes the database that reloadReplacesCases
 * expects to be gone. Rows are drawn after the models change, so checks of the window wait with
 * QTRY.
 */
#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"
#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "logcapture.h"
#include "qmlrendering.h"
#include "quickitemsearch.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include "database/case.h"
#include "foundation/filesystemutil.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// The timestamp in an id makes text order equal to time order, so a descending sort by id lists
// Vanishing, Third, Second, First.
const QString First = QStringLiteral("C-20240101-100000000UTC");
const QString Second = QStringLiteral("C-20240115-100000000UTC");
const QString Third = QStringLiteral("C-20240201-100000000UTC");
const QString Vanishing = QStringLiteral("C-20240301-100000000UTC");
// Both belong to the first case. They differ in type, which decides the columns of the evidence
// table.
const QString WebPage = QStringLiteral("A-20240101-100500000UTC");
const QString Phone = QStringLiteral("A-20240101-110000000UTC");
// Ids the session holds before anything is selected. No case or acquisition in the folder has
// them, so a load that wrote to the session would be noticed.
const QString CaseBefore = QStringLiteral("C-20991231-000000000UTC");
const QString AcquisitionBefore = QStringLiteral("A-20991231-000000000UTC");
// The index of the column headed "No. Acq.", which headerClickSorts clicks.
constexpr int CountColumn = 4;

// The case manager's three tables as a plain QML TableView each, with a
// header whose clicks sort through the controller and rows whose clicks
// select through it; the themed tables come later.
const QByteArray Document = R"(
import QtQuick
import QtQuick.Controls
Rectangle {
    color: "white"
    Column {
        x: 10; y: 10
        width: parent.width - 20
        spacing: 12
        Repeater {
            model: [{title: "Cases", rows: controller.caseModel, pick: controller.caseChanged},
                    {title: "Acquisitions", rows: acquisitionModel,
                     pick: controller.acquisitionChanged},
                    {title: "Evidence", rows: evidenceModel, pick: null}]
            delegate: Column {
                id: section
                property var entry: modelData
                property int current: -1
                spacing: 2
                width: parent.width
                Label { text: section.entry.title; font.bold: true }
                // A new order or new rows: the chosen row is elsewhere.
                Connections {
                    target: section.entry.rows
                    function onModelReset() { section.current = -1 }
                }
                HorizontalHeaderView {
                    objectName: section.entry.title + "-header"
                    syncView: table
                    width: table.width
                    delegate: Rectangle {
                        implicitHeight: 26
                        color: "#dde3ea"
                        border.color: "#b0b8c0"
                        Label {
                            objectName: "header"
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            text: model.display
                        }
                        TapHandler { onTapped: controller.sort(table.model, column) }
                    }
                }
                TableView {
                    id: table
                    objectName: section.entry.title + "-table"
                    model: section.entry.rows
                    width: parent.width
                    height: 10 * 22
                    clip: true
                    interactive: false
                    columnWidthProvider: function (column) {
                        const width = model.data(model.index(0, column), Qt.SizeHintRole)
                        if (width >= 0)
                            return width
                        let used = 0
                        for (let other = 0; other < model.columnCount(); ++other)
                            if (other !== column)
                                used += Math.max(0, model.data(model.index(0, other),
                                                               Qt.SizeHintRole))
                        return Math.max(100, table.width - used)
                    }
                    delegate: Rectangle {
                        implicitHeight: 22
                        color: row === section.current ? "#cfe3ff"
                                                       : (row % 2 ? "#f6f6f6" : "white")
                        Text {
                            objectName: "cell"
                            anchors.fill: parent
                            anchors.leftMargin: 6
                            verticalAlignment: Text.AlignVCenter
                            elide: Text.ElideRight
                            color: model.integrityAltered ? "red" : "black"
                            text: model.display
                        }
                        TapHandler {
                            onTapped: {
                                section.current = row
                                if (section.entry.pick)
                                    section.entry.pick(row)
                            }
                        }
                    }
                }
            }
        }
    }
}
)";

// The first case with two acquisitions (a web page with two evidence, a
// phone with one), one case with one, one with none, and one whose database
// goes away after the listing.
std::unique_ptr<CaseDataFolder> dataFolder()
{
    // Null when a part could not be made; the chain stops at the first failure. Third gets no
    // acquisition on purpose, so that a count of 0 is among the cases.
    auto folder = std::make_unique<CaseDataFolder>();
    const bool made =
        folder->addCase({First, "EXT-1", "Open", "first case", {}})
        && folder->addCase({Second, "EXT-2", "Aperto", "second case", {}})
        && folder->addCase({Third, "EXT-3", "Closed", "third case", {}})
        && folder->addCase({Vanishing, "EXT-4", "Open", "vanishing case", {}})
        && folder->addAcquisition(First, {WebPage, "Web page", 0, 2, 60000})
        && folder->addAcquisition(First, {Phone, "Phone", 1, 1, 30000})
        && folder->addAcquisition(Second, {"A-20240115-100500000UTC", "Other page", 0, 0, 1000})
        && folder->addAcquisition(Vanishing, {"A-20240301-100500000UTC", "Gone", 0, 0, 1000});
    if (!made)
        return nullptr;
    // Set before the harness receives this session, so the very first load already runs with ids
    // that it must keep.
    folder->session->setCaseId(CaseBefore);
    folder->session->setAcquisitionId(AcquisitionBefore);
    return folder;
}

// The texts of one column of the real rows.
QStringList columnTexts(const TableViewModel &model, int column)
{
    // Counts come back as text too, so expected values are written as strings such as "2". Without
    // real rows the list is empty.
    QStringList texts;
    for (int row = 0; row < model.rowCountReal(); ++row)
        texts << model.data(model.index(row, column)).toString();
    return texts;
}

} // namespace

// The controller over a real data folder, its tables shown in a window of the
// test's own on an Xvfb display and used with the pointer. One controller for
// all cases: it holds the splash for eight seconds.
class TestCaseTables : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, not before each test, so every later slot starts from the rows, order and
    // selection that the one before it left.
    void initTestCase();
    void cleanupTestCase();

    void loadedWhileEventsFlow();
    void caseThenAcquisitionSelected();
    void headerClickSorts();
    void vanishedCaseEmptiesTables();
    void reloadReplacesCases();

private:
    // The items belong to the scene and can be replaced when a model is reset. Look one up right
    // before its use instead of keeping the pointer across a sort or a load.
    QQuickItem *showing(const QString &container, const QString &name, const QString &text) const;
    QQuickItem *cellShowing(const QString &table, const QString &text) const;
    QQuickItem *headerShowing(const QString &table, const QString &text) const;
    // The case table shows the one case above the other.
    bool rowAbove(const QString &upper, const QString &lower) const;
    // False when there is no item to click.
    bool click(QQuickItem *item);
    // The session names the case and the acquisition selected last; loads
    // and sorts keep them.
    void verifySessionIds(const QString &caseId, const QString &acquisitionId) const;

    // Declared before the harness and the window, so that the folder outlives both if the members
    // are destroyed without cleanupTestCase.
    std::unique_ptr<CaseDataFolder> m_folder;
    std::unique_ptr<CaseManagerHarness> m_harness;
    // Engine and controller are borrowed from the harness and valid only until cleanupTestCase
    // resets it.
    QQmlApplicationEngine *m_engine = nullptr;
    QuillonController *m_controller = nullptr;
    // Null until caseThenAcquisitionSelected has run. The later tests check it first, so they fail
    // plainly instead of using a null pointer.
    std::unique_ptr<QmlRendering> m_rendering;
};

void TestCaseTables::initTestCase()
{
    m_folder = dataFolder();
    QVERIFY(m_folder);
    CaseManagerHarness::Options options;
    options.dataFolder = m_folder->root();
    // The harness works on the same session object that verifySessionIds reads, which is how the
    // controller's writes become visible here.
    options.session = m_folder->session;
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    // Checked between prepare and start, so that nothing is loaded from a folder other than the
    // test's own.
    QCOMPARE(m_harness->configuration()->dataFolder(), m_folder->root());
    QVERIFY(m_harness->start());
    m_engine = m_harness->engine();
    m_controller = m_harness->controller();
}

void TestCaseTables::cleanupTestCase()
{
    // The window goes first: its QML context holds plain pointers to the controller and the
    // models, which have to live as long as its bindings.
    m_rendering.reset();
    m_harness.reset();
}

void TestCaseTables::verifySessionIds(const QString &caseId, const QString &acquisitionId) const
{
    // A failed comparison returns from this helper only. The test is marked as failed, but the
    // caller carries on.
    QCOMPARE(m_folder->session->caseId(), caseId);
    QCOMPARE(m_folder->session->acquisitionId(), acquisitionId);
}

// The cases are read on a pool thread while this one goes on: its timer
// fires and the progress reaches the status before the load returns.
void TestCaseTables::loadedWhileEventsFlow()
{
    // Made empty by the construction's silent load; the first full load
    // has come and gone by now.
    QVERIFY(m_controller->caseModel());
    // Set up before the load, like the status recorder, because everything they count happens
    // inside the LoadDataFolder call.
    QSignalSpy published(m_controller, &QuillonController::caseModelChanged);
    QStringList statuses;
    // Gone with the test function, as the list it fills.
    QObject recorder;
    connect(m_controller, &QuillonController::statusChanged, &recorder,
            [this, &statuses] { statuses << m_controller->status(); });
    bool fired = false;
    // A timer of zero fires only when this thread processes events. Nothing else here does so
    // before the check, so it shows that the load kept events going.
    QTimer::singleShot(0, this, [&fired] { fired = true; });

    m_controller->LoadDataFolder(false);

    QVERIFY(fired);
    // Four cases give one step of 25% each. The whole list is compared, so a missing, repeated or
    // late status fails as well.
    QCOMPARE(statuses, (QStringList{"Loading data", "Reading Cases\n25%", "Reading Cases\n50%",
                                    "Reading Cases\n75%", "Reading Cases\n100%"}));
    // The load refills the model that is already there. A new object would have to be announced to
    // everything bound to the old one.
    QCOMPARE(published.size(), 0);
    TableViewModel *cases = m_controller->caseModel();
    QVERIFY(cases);
    // QML reaches these two models by context name and C++ through the controller; both ways must
    // lead to the same object.
    QCOMPARE(m_engine->rootContext()->contextProperty("acquisitionModel").value<QObject *>(),
             m_controller->acquisitionModel());
    QCOMPARE(m_engine->rootContext()->contextProperty("evidenceModel").value<QObject *>(),
             m_controller->evidenceModel());
    // Descending by the first column; the counts from the folders.
    QCOMPARE(columnTexts(*cases, 0), (QStringList{Vanishing, Third, Second, First}));
    // In the order of the line above: Vanishing has 1 acquisition, Third none, Second 1 and First
    // 2.
    QCOMPARE(columnTexts(*cases, CountColumn), (QStringList{"1", "0", "1", "2"}));
    // The rows are made from data read on another thread. A QObject must live in the same thread
    // as its parent, so both the thread and the parent are checked.
    for (QObject *item : std::as_const(cases->tableModel()->rows)) {
        QCOMPARE(item->thread(), QThread::currentThread());
        QCOMPARE(item->parent(), m_controller);
    }
    verifySessionIds(CaseBefore, AcquisitionBefore);
}

// The visible item of that object name below the named one that shows the text.
QQuickItem *TestCaseTables::showing(const QString &container, const QString &name,
                                    const QString &text) const
{
    // The first visible match wins, and the text has to be equal, not just contained. Every
    // column's cells share one object name, so a text that occurs in several rows, such as "Open",
    // does not identify a row.
    for (QQuickItem *item : findQuickItems(findQuickItem(m_rendering->root(), container), name))
        if (item->property("text").toString() == text && item->isVisible())
            return item;
    return nullptr;
}

QQuickItem *TestCaseTables::cellShowing(const QString &table, const QString &text) const
{
    // The suffix and the object name are the ones given in Document; changing them there makes
    // every lookup here return null.
    return showing(table + "-table", "cell", text);
}

QQuickItem *TestCaseTables::headerShowing(const QString &table, const QString &text) const
{
    return showing(table + "-header", "header", text);
}

bool TestCaseTables::rowAbove(const QString &upper, const QString &lower) const
{
    // Ids are unique among the cases, so each text stands for one row. When either is not shown
    // the result is false, which lets callers repeat the check while the rows are being redrawn.
    const QQuickItem *above = cellShowing("Cases", upper);
    const QQuickItem *below = cellShowing("Cases", lower);
    return above && below && above->mapToScene(QPointF()).y() < below->mapToScene(QPointF()).y();
}

bool TestCaseTables::click(QQuickItem *item)
{
    if (!item)
        return false;
    // The text item lies inside the rectangle that carries the tap handler, so the middle of the
    // text hits it. A cell 22 pixels high is clicked 11 pixels below its top.
    const QPoint centre =
        item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(&m_rendering->view(), Qt::LeftButton, Qt::NoModifier, centre);
    // Says only that the click was sent. What it brings about is awaited by the caller.
    return true;
}

void TestCaseTables::caseThenAcquisitionSelected()
{
    QVERIFY(m_controller->caseModel());
    // Each table is 10 x 22 = 220 pixels high and does not scroll, so a row has to be within that
    // height to be clicked; the four cases need 88.
    m_rendering = std::make_unique<QmlRendering>("quillon-tables", QSize(1240, 820));
    QQmlContext *context = m_rendering->rootContext();
    // The three names are used by bindings in Document, so they have to be set before it is
    // loaded. This context is separate from that of the harness's engine.
    context->setContextProperty("controller", m_controller);
    context->setContextProperty("acquisitionModel", m_controller->acquisitionModel());
    context->setContextProperty("evidenceModel", m_controller->evidenceModel());
    QVERIFY2(m_rendering->loadInline(Document), qPrintable(m_rendering->errors()));
    // The table creates its cells only when it is laid out, so the first one is waited for; the
    // checks after it can then look at once.
    QTRY_VERIFY(cellShowing("Cases", First));
    QVERIFY(cellShowing("Cases", "Open"));
    // The second case is stored with this status, and the table must not show it in the stored
    // form.
    QVERIFY(!cellShowing("Cases", "Aperto"));
    // A null picture means that nothing could be taken from the window.
    QVERIFY(!m_rendering->grab("cases").isNull());

    // The row's handler passes its index to caseChanged, so this covers the way from the pointer
    // to the controller.
    QVERIFY(click(cellShowing("Cases", First)));
    QTRY_VERIFY(cellShowing("Acquisitions", WebPage));
    QVERIFY(cellShowing("Acquisitions", Phone));
    QCOMPARE(m_controller->acquisitionModel()->rowCountReal(), 2);
    // Choosing a case fills the acquisitions only; evidence waits until one of them is chosen.
    QCOMPARE(m_controller->evidenceModel()->rowCountReal(), 0);
    // The case id is new, while the acquisition id stays at its earlier value until an acquisition
    // is clicked.
    verifySessionIds(First, AcquisitionBefore);

    QVERIFY(click(cellShowing("Acquisitions", WebPage)));
    QTRY_COMPARE(m_controller->evidenceModel()->rowCountReal(), 2);
    QCOMPARE(m_controller->selectedAcquisition()->uid(), WebPage);
    // The evidence columns follow the type of the acquisition: a web page has "Date", the phone
    // below has "Device ID". The header is redrawn after the model changes, hence the wait.
    QTRY_VERIFY(headerShowing("Evidence", "Date"));
    QVERIFY(!m_rendering->grab("web-acquisition-selected").isNull());

    QVERIFY(click(cellShowing("Acquisitions", Phone)));
    // One row instead of two shows that the evidence was replaced and not added to.
    QTRY_COMPARE(m_controller->evidenceModel()->rowCountReal(), 1);
    QCOMPARE(m_controller->selectedAcquisition()->uid(), Phone);
    QTRY_VERIFY(headerShowing("Evidence", "Device ID"));
    QVERIFY(!m_rendering->grab("mobile-acquisition-selected").isNull());
    verifySessionIds(First, Phone);
}

// The first click on a column sorts it descending, the next ascending; the
// counts of loaded cases come from their acquisitions.
void TestCaseTables::headerClickSorts()
{
    QVERIFY(m_rendering);
    TableViewModel *cases = m_controller->caseModel();
    QQuickItem *count = headerShowing("Cases", "No. Acq.");
    QVERIFY(count);
    // Counts the resets: each click has to cause one sort, so the total goes from 1 to 2.
    QSignalSpy reset(cases, &QAbstractItemModel::modelReset);
    QVERIFY(click(count));
    QTRY_COMPARE(reset.size(), 1);
    QCOMPARE(columnTexts(*cases, CountColumn), (QStringList{"2", "1", "1", "0"}));
    // Only the two ends are compared by id. Second and Vanishing both count 1, so this test leaves
    // their order open.
    QCOMPARE(columnTexts(*cases, 0).first(), First);
    QCOMPARE(columnTexts(*cases, 0).last(), Third);
    // The model is sorted by now; this waits until the window shows the same order.
    QTRY_VERIFY(rowAbove(First, Third));
    QVERIFY(!m_rendering->grab("cases-sorted-by-count").isNull());

    // Looked up again, since the reset may have replaced the header item found before. The order
    // now is 0, 1, 1, 2, which puts Third on top.
    QVERIFY(click(headerShowing("Cases", "No. Acq.")));
    QTRY_COMPARE(reset.size(), 2);
    QCOMPARE(columnTexts(*cases, 0).first(), Third);
    QCOMPARE(columnTexts(*cases, 0).last(), First);
    QTRY_VERIFY(rowAbove(Third, First));
    // Sorting moves rows but selects nothing, so the session keeps the ids from the test before.
    verifySessionIds(First, Phone);
}

// A case database gone since the listing: logged with the case, both tables
// below emptied.
void TestCaseTables::vanishedCaseEmptiesTables()
{
    QVERIFY(m_rendering);
    // Fills both lower tables first; otherwise finding them empty afterwards would prove nothing.
    QVERIFY(click(cellShowing("Cases", First)));
    QTRY_VERIFY(cellShowing("Acquisitions", WebPage));
    QVERIFY(click(cellShowing("Acquisitions", WebPage)));
    QTRY_COMPARE(m_controller->evidenceModel()->rowCountReal(), 2);

    // The id is used twice, as the case's folder and as the name of the database in it. The case
    // stays listed, because the listing was made before the file went.
    QVERIFY(QFile::remove(
        QStringLiteral("%1/%2/%2%3").arg(m_folder->userFolder(), Vanishing, Storage::dbSuffix)));
    // Begins just before the click, so that the messages compared below come from this selection.
    LogCapture log;
    QVERIFY(click(cellShowing("Cases", Vanishing)));
    QTRY_COMPARE(m_controller->acquisitionModel()->rowCountReal(), 0);
    QCOMPARE(m_controller->evidenceModel()->rowCountReal(), 0);
    // The whole list is compared: the failure is logged once and names the case.
    QCOMPARE(log.messagesContaining("Unable to load selected case acquisitions"),
             QStringList{"Unable to load selected case acquisitions " + Vanishing});
    // The earlier selection must be dropped together with the rows it came from.
    QVERIFY(!m_controller->selectedAcquisition());
    QVERIFY(!m_rendering->grab("vanished-case-selected").isNull());
    // The session takes the id of the clicked case even though its acquisitions could not be
    // loaded, and keeps the acquisition chosen before.
    verifySessionIds(Vanishing, WebPage);
}

// A second load empties the tables below and lists the folder anew; the
// earlier cases go.
void TestCaseTables::reloadReplacesCases()
{
    QVERIFY(m_rendering);
    TableViewModel *cases = m_controller->caseModel();
    // Becomes null by itself once the row object is destroyed, which is how the end of the earlier
    // rows is observed below.
    QPointer<QObject> earlier = cases->tableModel()->rows.first();
    QVERIFY(click(cellShowing("Cases", First)));
    QTRY_VERIFY(cellShowing("Acquisitions", WebPage));
    QVERIFY(click(cellShowing("Acquisitions", WebPage)));
    // There has to be a selection for the load to clear.
    QTRY_VERIFY(m_controller->selectedAcquisition());

    // Must be announced before the load, which logs it. QTest fails the case if the warning does
    // not come or its text differs, so the path is put together exactly as for the removal in the
    // test before.
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Case folder without its "
                                                                 "database %1/%2/%2%3")
                                                      .arg(m_folder->userFolder(), Vanishing,
                                                           Storage::dbSuffix)));
    m_controller->LoadDataFolder(false);
    // The model object stays the same, so the window needs no new binding; only the rows in it are
    // exchanged.
    QCOMPARE(m_controller->caseModel(), cases);
    // The folder without its database is left out, and the other three cases are still listed.
    QCOMPARE(columnTexts(*cases, 0), (QStringList{Third, Second, First}));
    QCOMPARE(m_controller->acquisitionModel()->rowCountReal(), 0);
    QCOMPARE(m_controller->evidenceModel()->rowCountReal(), 0);
    QVERIFY(!m_controller->selectedAcquisition());
    // The old rows may be deleted only when events are processed again, so this waits instead of
    // checking once.
    QTRY_VERIFY(earlier.isNull());
    // Drawn anew: the vanished case is gone, the others in the load's order.
    QTRY_VERIFY(!cellShowing("Cases", Vanishing) && rowAbove(Third, Second)
                && rowAbove(Second, First));
    QVERIFY(!m_rendering->grab("reloaded").isNull());
    // The load clears the controller's selection but not the session, which still names the case
    // and acquisition clicked above.
    verifySessionIds(First, WebPage);
}

int main(int argc, char *argv[])
{
    // The display is larger than the test's window of 1240 x 820, so the whole window fits on it.
    return runOnOwnXvfb<TestCaseTables, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_casetables.moc"
