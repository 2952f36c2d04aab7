/*
 * Drives the case form end to end: real pointer and key events go in, and the outcome is read back
 * from the form's items, the Case object, the controller's list and the stored database row. One
 * harness, started once, serves all the tests, so the seeded case and the controller's state carry
 * over from one test to the next and are set back where a test changes them. A test opens the form
 * through a script that wires it to the controller, acts on items found by name, then waits for
 * the form object to be destroyed before it looks at what was stored. The small helpers hide the
 * lookup, the waiting and the coordinates. Tests with rows run once per row, each time with a
 * fresh form.
 */
#include "auditrecords.h"
#include "casedatafolder.h"
#include "blockchainservice.h"
#include "casemanagerharness.h"
#include "casemanagerpagedriver.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quickfiledialog.h"
#include "quickitemsearch.h"
#include "testfiles.h"
#include "windowgrab.h"
#include "xvfbtestmain.h"

#include "controller/quilloncontroller.h"
#include "cases/casefiles/casefilesmodel.h"
#include "database/case.h"
#include "session/sessioninfo.h"
#include "cases/tables/tableviewmodel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QJsonObject>
#include <QPointer>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Id of the one case put into the data folder before the controller starts. The edit tests share
// it, so the texts and bulk settings they change are set back on the Case object when they finish.
const QString EditedCase = QStringLiteral("C-20240301-100000000UTC");

// The form made as the case commands make it: on the main window, the owner
// set for a new case, the edit registered as a modal popup, each signal
// answered with the controller calls of its command; open() destroys it once
// closed, as the commands do.
const char *const Opener = R"((function (editing, addFiles) {
    const component = Qt.createComponent("qrc:/CaseForm.qml")
    if (component.status !== Component.Ready) {
        console.warn(component.errorString())
        return null
    }
    const properties = editing ? {editableCase: controller.selectedCase,
                                  fileStore: controller.caseFiles,
                                  openAddFilesOnOpen: addFiles} : {}
    const form = component.createObject(quillonWindow, properties)
    if (editing) {
        form.onOk.connect(function () { controller.updateCase() })
        quillonWindow.trackModalPopup(form)
    } else {
        form.getCase().owner = session.userEmail
        form.onOk.connect(function () {
            const created = form.getCase()
            created.batchUrls = controller.setBatch(created.batchUrls)
            controller.addCase(created)
        })
    }
    form.open()
    return form
}))";

} // namespace

// The case form over the real controller and its case files, opened on the
// main window as the case commands open it, on a display of the test's own,
// used with the pointer and the keys. One controller for all cases: it holds
// the splash for eight seconds.
class TestCaseForm : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before everything else, and init and cleanup around each test and
    // each data row, also after a failed one.
    void initTestCase();
    void init();
    void cleanup();

    void newCaseShowsGeneratedIdAndOwner();
    void bulkList_data();
    void bulkList();
    void creationStoresTheCase();
    void untickedBulkKeepsNoList();
    void editShowsStoredCase();
    void okWritesTheTexts_data();
    void okWritesTheTexts();
    void continueOnlyWhenTheCaseCan_data();
    void continueOnlyWhenTheCaseCan();
    void caseFileOperationHoldsTheForm();
    void addFilesOpensFilesWithDialog();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QuillonController *controller() const { return m_harness->controller(); }
    // True once the form is fully open, with m_form pointing at it; false when the script fails or
    // the form does not open in time.
    bool open(bool editing, bool addFiles = false);
    bool isOpen() const { return m_form && m_form->property("opened").toBool(); }
    QQuickItem *item(const QString &name) const;
    bool click(const QString &name) const;
    void type(const QString &text) const { m_page->type(text); }
    bool grab(const QString &name) const { return m_page->grab(name); }
    QObject *ownCase() const;
    bool selectEditedCase();
    QJsonObject storedCase(const QString &id) const { return m_harness->folder()->storedCase(id); }
    // The blockchain service of the case files on 127.0.0.1, answering as told.

    std::unique_ptr<CaseManagerHarness> m_harness;
    // Built from the harness, so it is declared after it: members are destroyed in reverse order,
    // and the driver goes first.
    std::unique_ptr<CaseManagerPageDriver> m_page;
    // Replacing this pointer is how a test changes the service's behaviour; the server it held
    // before is destroyed by the assignment.
    std::unique_ptr<LocalHttpServer> m_chain;
    std::unique_ptr<QQmlExpression> m_opener;
    QTemporaryDir m_sources;
    // Turns null by itself when the form is destroyed, which is why the tests wait for !m_form to
    // learn that it has closed and gone.
    QPointer<QObject> m_form;
};

void TestCaseForm::initTestCase()
{
    QVERIFY(m_sources.isValid());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    // The external id and the notes are compared literally by the edit tests, and okWritesTheTexts
    // writes the same two strings back, so a change here has to be made there too. The case must
    // be in the folder before start().
    QVERIFY(m_harness->folder()->addCase({EditedCase, "EXT-1", "Open", "stored notes", {}}));
    QVERIFY(m_harness->start());
    QVERIFY(window());
    // Pointer and key events need a window that is really on the display, so nothing is clicked
    // before it is exposed.
    QTRY_VERIFY(window()->isExposed());
    m_page = std::make_unique<CaseManagerPageDriver>(*m_harness);
    m_chain = serveBlockchainService({500, {}, {}, 0});
    QVERIFY(m_chain);
}

void TestCaseForm::init()
{
    // The controller outlives each test, so the list that an earlier creation handed to setBatch
    // is replaced with an empty one.
    controller()->setBatch(QString());
}

void TestCaseForm::cleanup()
{
    // A message or form a failed case left open; both belong to the window.
    QList<QPointer<QObject>> popups;
    // The whole object tree is listed first and held in guarded pointers, because closing one
    // popup may destroy objects further down the list. Objects without an "opened" property yield
    // an invalid value, which reads as false, so they are passed over.
    for (QObject *popup : window()->findChildren<QObject *>())
        popups << popup;
    for (const QPointer<QObject> &popup : std::as_const(popups))
        if (popup && popup->property("opened").toBool())
            QMetaObject::invokeMethod(popup, "close");
    // Closing only schedules the deletion of the form; the retrying check runs the event loop that
    // carries it out. Without it the next test could start with the old form still on the window.
    QTRY_VERIFY(!m_form);
    // A file operation begun by a test that failed midway must end here, or the next form would
    // open with its buttons held.
    QTRY_VERIFY(!controller()->caseFiles()->busy());
}

// The script is a function in parentheses, and the two flags are appended as its call, so
// open(true) evaluates "(function ...)(true, false)". The arg() call applies to the short call
// text alone, so a percent sign in the script itself would stay untouched.
bool TestCaseForm::open(bool editing, bool addFiles)
{
    // Kept while the form lives: its handlers were made in this expression.
    m_opener = std::make_unique<QQmlExpression>(
        qmlContext(window()), window(),
        QString::fromLatin1(Opener) + QStringLiteral("(%1, %2)")
                                          .arg(editing ? "true" : "false", addFiles ? "true" : "false"));
    // The script returns null when the component does not load, and that ends in the same false as
    // a script error.
    m_form = m_opener->evaluate().value<QObject *>();
    if (m_opener->hasError() || !m_form)
        return false;
    // The form's type exists only in QML, so the signal is connected by its text. The deferred
    // deletion lets the handlers of closed() finish first, and it is what finally clears m_form.
    connect(m_form, SIGNAL(closed()), m_form, SLOT(deleteLater()));
    // "opened" turns true only after any opening transition has ended, so a click sent from here
    // on does not land on a moving form.
    return QTest::qWaitFor([this] { return isOpen(); });
}

// Within the form: the page beneath has items of the same names.
QQuickItem *TestCaseForm::item(const QString &name) const
{
    // The search starts at the parent of the content item, so that parts of the popup lying beside
    // the content are found too. The result is null when no form is alive or no item has the name;
    // callers that read a property straight away count on an open form.
    auto *content = m_form ? m_form->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? findQuickItem(content->parentItem(), name) : nullptr;
}

// Returns whether a click was sent, not whether it had an effect. A hidden item is refused, but a
// disabled one is clicked all the same, and caseFileOperationHoldsTheForm relies on that to try
// the greyed buttons.
bool TestCaseForm::click(const QString &name) const
{
    QQuickItem *target = item(name);
    if (!target || !target->isVisible())
        return false;
    // On the first line of a text area, where its text begins.
    const QPointF point = target->mapToScene(
        QPointF(target->width() / 2, qMin(target->height() / 2, qreal(12))));
    // The event goes to the window at a point, not to the item, so whatever lies on top receives
    // it as it would from a user. For a 200 high text area the point is 12 below its top; for a 20
    // high field it is the middle, 10.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, point.toPoint());
    return true;
}

// A function written in QML returns its result as a QVariant, so the return argument has to be of
// that type for the call to match. The pointer is null when there is no form.
QObject *TestCaseForm::ownCase() const
{
    QVariant result;
    if (!m_form || !QMetaObject::invokeMethod(m_form, "getCase", Q_RETURN_ARG(QVariant, result)))
        return nullptr;
    return result.value<QObject *>();
}

// Looks the row up by id, since cases created by other tests are put on top of the list and push
// the seeded one down.
bool TestCaseForm::selectEditedCase()
{
    TableViewModel *cases = controller()->caseModel();
    for (int row = 0; row < cases->rowCountReal(); ++row) {
        if (cases->data(cases->index(row, 0)).toString() == EditedCase) {
            // Clearing the selection first gives the second call a different row to set even when
            // the case was selected already.
            controller()->setSelectedCaseRow(-1);
            controller()->setSelectedCaseRow(row);
            return QTest::qWaitFor([this] {
                return controller()->selectedCase()
                       && controller()->selectedCase()->internalId() == EditedCase;
            });
        }
    }
    return false;
}

// Each new form brings a case of its own: the id of its creation time, the
// same as first internal and external name, and the owner its opener set.
// Only CANCEL closes it; nothing reaches the controller.
void TestCaseForm::newCaseShowsGeneratedIdAndOwner()
{
    // Eight digits, then nine, as in the seeded id C-20240301-100000000UTC.
    const QRegularExpression pattern("^C-\\d{8}-\\d{9}UTC$");
    const int casesBefore = controller()->caseModel()->rowCountReal();
    QStringList ids;
    for (int round = 0; round < 3; ++round) {
        QVERIFY(open(false));
        const QString id = item("caseInternalId")->property("text").toString();
        QVERIFY2(pattern.match(id).hasMatch(), qPrintable(id));
        QCOMPARE(ownCase()->property("internalId").toString(), id);
        QCOMPARE(item("caseInternalName")->property("text").toString(), id);
        QCOMPARE(item("caseExternalName")->property("text").toString(), id);
        QCOMPARE(item("caseExternalId")->property("text").toString(), QString());
        QCOMPARE(item("caseDescription")->property("text").toString(), QString());
        QCOMPARE(item("caseOwner")->property("text").toString(), m_harness->session()->userEmail());
        // Without this the owner comparison above would also pass with both sides empty.
        QVERIFY(!m_harness->session()->userEmail().isEmpty());
        QVERIFY(!item("caseInternalId")->isEnabled());
        QVERIFY(!item("caseOwner")->isEnabled());
        QCOMPARE(item("caseFormTitle")->property("text").toString(), QString("NEW CASE CREATION"));
        QCOMPARE(m_form->property("height").toReal(), 490.0);
        QCOMPARE(m_form->property("width").toReal(), 1000.0);
        QVERIFY(!item("caseTabButtons")->isVisible());
        QVERIFY(!item("caseContinueBulk")->isVisible());
        QCOMPARE(item("caseSaveButton")->property("text").toString(), QString("CREATE NEW CASE"));
        QVERIFY(!item("caseDumpImages")->isEnabled());
        QVERIFY(!item("caseDumpVideo")->isEnabled());
        QVERIFY(!item("caseBatchUrls")->isEnabled());
        if (round == 0) {
            QVERIFY(grab("case-form-new"));
            QTest::keyClick(window(), Qt::Key_Escape);
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            // "opened" turns false as soon as a popup begins to close, so an immediate check is
            // enough to notice that Escape or the press near the window's corner had an effect.
            QVERIFY(isOpen());
        }
        ids << id;
        QVERIFY(click("caseCancelButton"));
        QTRY_VERIFY(!m_form);
    }
    // A set drops duplicates, so a size of three means that the three rounds gave three different
    // ids.
    QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), 3);
    QCOMPARE(controller()->caseModel()->rowCountReal(), casesBefore);
}

void TestCaseForm::bulkList_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("stored");

    // The stored column is not read for a refused row, as the test returns before it looks at the
    // database.
    QTest::newRow("empty") << QString() << true << QString();
    // Not the empty string: the form lets it pass, the opener's call empties it.
    QTest::newRow("blanks only") << QString("   \n \n") << false << QString();
    QTest::newRow("urls") << QString(" example.com/a \n\nhttps://b.test/x") << false
                          << QString("http://example.com/a\nhttps://b.test/x");
}

// A bulk case needs its list: without one the form stays open under the
// message, with everything entered.
void TestCaseForm::bulkList()
{
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    QFETCH(QString, stored);

    QVERIFY(open(false));
    const QString id = ownCase()->property("internalId").toString();
    QVERIFY(click("caseBatch"));
    QVERIFY(item("caseDumpImages")->isEnabled());
    QVERIFY(item("caseBatchUrls")->isEnabled());
    QVERIFY(click("caseBatchUrls"));
    type(typed);
    // The form's case holds the text exactly as typed. The tidying comes later, in the opener's
    // call of setBatch, so this value and the stored one differ for the rows with blanks.
    QCOMPARE(ownCase()->property("batchUrls").toString(), typed);
    QVERIFY(click("caseSaveButton"));
    if (refused) {
        QTRY_VERIFY(openPopup(window(), "messagePopup"));
        QObject *message = openPopup(window(), "messagePopup");
        QCOMPARE(message->property("errorTitle").toString(), QString("ATTENTION"));
        QCOMPARE(message->property("errorDescription").toString(), QString("Please enter batch URL`s!"));
        QVERIFY(grab("case-form-bulk-without-urls"));
        QMetaObject::invokeMethod(message, "close");
        QTRY_VERIFY(!openPopup(window(), "messagePopup"));
        QVERIFY(isOpen());
        QVERIFY(item("caseBatch")->property("checked").toBool());
        // The refusal comes before the controller's addCase, so not even the folder of the case
        // may exist.
        QVERIFY(!QDir(m_harness->folder()->caseFolder(id)).exists());
        // The form is left open on purpose of the check above; cleanup closes it.
        return;
    }
    QTRY_VERIFY(!m_form);
    QTRY_VERIFY(controller()->selectedCase());
    QCOMPARE(controller()->selectedCase()->internalId(), id);
    const QJsonObject row = storedCase(id);
    QCOMPARE(row.value("Batch").toInt(), 1);
    QCOMPARE(row.value("BatchURLs").toString(), stored);
}

// CREATE stores what was typed, markup as typed: the case's folder and its
// database row, the case on top of the list and selected, the case object
// now the controller's.
void TestCaseForm::creationStoresTheCase()
{
    QVERIFY(open(false));
    // Guarded, so that the test can tell whether the case object outlives the form that made it.
    QPointer<QObject> created = ownCase();
    const QString id = created->property("internalId").toString();
    const QString name = "<b>Harbour</b> & <i>fraud</i>";
    QVERIFY(click("caseInternalName"));
    // The field starts with the generated id; selecting all makes the typed name replace it. The
    // external name is not touched and so still equals the id in the stored row.
    QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
    type(name);
    QVERIFY(click("caseExternalId"));
    type("<u>EXT-9</u>");
    QVERIFY(click("caseDescription"));
    type("first line\n<h1>second</h1>");
    QCOMPARE(created->property("internalName").toString(), name);
    QCOMPARE(item("caseInternalName")->property("displayText").toString(), name);
    QVERIFY(grab("case-form-new-filled"));
    QVERIFY(click("caseSaveButton"));
    QTRY_VERIFY(!m_form);
    // The form is destroyed by now, and its case must not have gone with it, because the
    // controller has it selected.
    QVERIFY(created);
    QCOMPARE(controller()->selectedCaseRow(), 0);
    QCOMPARE(controller()->selectedCase(), created.data());
    QVERIFY(QFileInfo(m_harness->folder()->caseFolder(id)).isDir());
    const QJsonObject row = storedCase(id);
    QCOMPARE(row.value("InternalName").toString(), name);
    QCOMPARE(row.value("ExternalName").toString(), id);
    QCOMPARE(row.value("ExternalId").toString(), QString("<u>EXT-9</u>"));
    QCOMPARE(row.value("Description").toString(), QString("first line\n<h1>second</h1>"));
    QCOMPARE(row.value("Owner").toString(), m_harness->session()->userEmail());
    QCOMPARE(row.value("Batch").toInt(), 0);
    QVERIFY(grab("case-form-created"));
}

// Unticking "Bulk Pageshot Acquisition" keeps the options and the list while
// the form is open; CREATE leaves them out, so no batch is queued.
void TestCaseForm::untickedBulkKeepsNoList()
{
    QVERIFY(open(false));
    const QString id = ownCase()->property("internalId").toString();
    QVERIFY(click("caseBatch"));
    QVERIFY(click("caseDumpImages"));
    QVERIFY(click("caseBatchUrls"));
    type("https://a.test/1\nhttps://a.test/2");
    // The second click on the box unticks it. The dependent fields go grey, but the case keeps
    // dumpImages and both addresses until CREATE is pressed.
    QVERIFY(click("caseBatch"));
    QVERIFY(!item("caseDumpImages")->isEnabled());
    QVERIFY(!item("caseBatchUrls")->isEnabled());
    QCOMPARE(ownCase()->property("batch").toBool(), false);
    QCOMPARE(ownCase()->property("dumpImages").toBool(), true);
    QCOMPARE(ownCase()->property("batchUrls").toString(), QString("https://a.test/1\nhttps://a.test/2"));
    QVERIFY(grab("case-form-bulk-unticked"));
    QVERIFY(click("caseSaveButton"));
    QTRY_VERIFY(!m_form);
    QCOMPARE(controller()->selectedCase()->internalId(), id);
    const QJsonObject row = storedCase(id);
    QCOMPARE(row.value("Batch").toInt(), 0);
    QCOMPARE(row.value("BatchURLs").toString(), QString());
    QCOMPARE(row.value("DumpImages").toInt(), 0);
    QVERIFY(!controller()->selectedCase()->canContinueBatch());
}

// The edit form shows the stored case with the bulk settings greyed, opens
// on GENERAL and only its buttons close it.
void TestCaseForm::editShowsStoredCase()
{
    QVERIFY(selectEditedCase());
    Case *edited = controller()->selectedCase();
    // Set on the Case object alone, without storing, since that object is what the form is given
    // to show.
    edited->setBatch(true);
    edited->setDumpImages(true);
    edited->setBatchUrls("https://a.test/<b>1</b>");
    QVERIFY(open(true));
    QCOMPARE(item("caseFormTitle")->property("text").toString(), QString("EDIT CASE"));
    QCOMPARE(m_form->property("height").toReal(), 560.0);
    QVERIFY(item("caseTabButtons")->isVisible());
    QCOMPARE(item("caseTabButtons")->height(), 25.0);
    QCOMPARE(item("casePages")->property("currentIndex").toInt(), 0);
    QVERIFY(item("caseGeneralTab")->property("primary").toBool());
    QVERIFY(!item("caseFilesTab")->property("primary").toBool());
    QVERIFY(!item("caseCancelButton")->isVisible());
    QCOMPARE(item("caseSaveButton")->property("text").toString(), QString("OK"));
    QCOMPARE(item("caseInternalId")->property("text").toString(), EditedCase);
    QCOMPARE(item("caseExternalId")->property("text").toString(), QString("EXT-1"));
    QCOMPARE(item("caseDescription")->property("text").toString(), QString("stored notes"));
    for (const char *name : {"caseBatch", "caseDumpImages", "caseDumpVideo", "caseBatchUrls"})
        QVERIFY2(!item(name)->isEnabled(), name);
    QVERIFY(item("caseBatch")->property("checked").toBool());
    QVERIFY(item("caseDumpImages")->property("checked").toBool());
    QCOMPARE(item("caseBatchUrls")->property("text").toString(), QString("https://a.test/<b>1</b>"));
    QVERIFY(item("caseContinueBulk")->isVisible());
    QVERIFY(grab("case-form-edit"));
    QTest::keyClick(window(), Qt::Key_Escape);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(isOpen());
    QVERIFY(click("caseFilesTab"));
    QTRY_COMPARE(item("casePages")->property("currentIndex").toInt(), 1);
    QVERIFY(item("caseFilesTab")->property("primary").toBool());
    QVERIFY(grab("case-form-edit-files"));
    QVERIFY(click("caseGeneralTab"));
    QTRY_COMPARE(item("casePages")->property("currentIndex").toInt(), 0);
    QVERIFY(click("caseSaveButton"));
    QTRY_VERIFY(!m_form);
    // OK has already run updateCase with the bulk settings in place, so the reset is followed by a
    // further updateCase.
    edited->setBatch(false);
    edited->setDumpImages(false);
    edited->setBatchUrls(QString());
    controller()->updateCase();
}

void TestCaseForm::okWritesTheTexts_data()
{
    QTest::addColumn<bool>("edit");

    QTest::newRow("unchanged") << false;
    QTest::newRow("edited") << true;
}

// OK copies the four texts into the case and the opener stores it, even when
// nothing changed.
void TestCaseForm::okWritesTheTexts()
{
    QFETCH(bool, edit);

    QVERIFY(selectEditedCase());
    // Read from the database before the form opens; it serves both as the expected row for
    // "unchanged" and as the source of the names put back at the end.
    const QJsonObject before = storedCase(EditedCase);
    QVERIFY(!before.isEmpty());
    QVERIFY(open(true));
    QSignalSpy accepted(m_form, SIGNAL(onOk()));
    if (edit) {
        QVERIFY(click("caseInternalName"));
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        type("Renamed <b>case</b>");
        QVERIFY(click("caseExternalName"));
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        type("Outside name");
        QVERIFY(click("caseExternalId"));
        // Nothing is selected here, so the typed text joins the old one: "EXT-1" and "-2" give
        // "EXT-1-2".
        type("-2");
        QVERIFY(click("caseDescription"));
        // The click lands on the first line, so the cursor is sent to the end of the whole text
        // before the new line is typed.
        QTest::keyClick(window(), Qt::Key_End, Qt::ControlModifier);
        type("\nmore");
        // Not written before OK.
        QCOMPARE(controller()->selectedCase()->externalId(), QString("EXT-1"));
        QVERIFY(grab("case-form-edit-typed"));
    }
    // Created just before the click, so the single updateCase record counted below belongs to this
    // OK.
    LogCapture log;
    QVERIFY(click("caseSaveButton"));
    QTRY_VERIFY(!m_form);
    QCOMPARE(accepted.size(), 1);
    QCOMPARE(auditRecords(log.messages(), "manager_command", "updateCase").size(), 1);
    const QJsonObject row = storedCase(EditedCase);
    if (!edit) {
        // The whole row is compared, so a save without edits may not alter any column, not only
        // the four texts.
        QCOMPARE(row, before);
        return;
    }
    QCOMPARE(row.value("InternalName").toString(), QString("Renamed <b>case</b>"));
    QCOMPARE(row.value("ExternalName").toString(), QString("Outside name"));
    QCOMPARE(row.value("ExternalId").toString(), QString("EXT-1-2"));
    QCOMPARE(row.value("Description").toString(), QString("stored notes\nmore"));
    Case *stored = controller()->selectedCase();
    QCOMPARE(stored->internalName(), QString("Renamed <b>case</b>"));
    // Back to the seed for the cases after.
    stored->setInternalName(before.value("InternalName").toString());
    stored->setExternalName(before.value("ExternalName").toString());
    stored->setExternalId("EXT-1");
    stored->setDescription("stored notes");
    controller()->updateCase();
}

void TestCaseForm::continueOnlyWhenTheCaseCan_data()
{
    QTest::addColumn<QString>("urls");
    QTest::addColumn<bool>("offered");

    QTest::newRow("all done") << QString("+https://a.test/1\n+https://a.test/2") << false;
    QTest::newRow("one left") << QString("+https://a.test/1\nhttps://a.test/2") << true;
}

// CONTINUE is offered while the case's list has a URL not yet done; it
// leaves without writing the edited texts.
void TestCaseForm::continueOnlyWhenTheCaseCan()
{
    QFETCH(QString, urls);
    QFETCH(bool, offered);

    QVERIFY(selectEditedCase());
    Case *edited = controller()->selectedCase();
    // Has to precede open(), so that the form finds the list in place when it is made.
    edited->setBatchUrls(urls);
    QVERIFY(open(true));
    QCOMPARE(item("caseContinueBulk")->isVisible(), offered);
    if (!offered) {
        QVERIFY(click("caseSaveButton"));
        QTRY_VERIFY(!m_form);
        edited->setBatchUrls(QString());
        return;
    }
    // The row of check boxes and CONTINUE fits inside its group.
    QQuickItem *advanced = item("caseContinueBulk")->parentItem()->parentItem();
    // Both rectangles are mapped to the scene, because the items and the group have different
    // parents and their own coordinates could not be compared.
    const QRectF group = advanced->mapRectToScene(advanced->boundingRect());
    for (const char *name : {"caseBatch", "caseDumpImages", "caseDumpVideo", "caseContinueBulk"}) {
        QQuickItem *shown = item(name);
        QVERIFY2(group.contains(shown->mapRectToScene(shown->boundingRect())), name);
    }
    QVERIFY(m_form->property("width").toInt() <= window()->width());
    QSignalSpy accepted(m_form, SIGNAL(onOk()));
    QSignalSpy continued(m_form, SIGNAL(onContinueBulk()));
    QVERIFY(click("caseInternalName"));
    type(" changed");
    QVERIFY(click("caseContinueBulk"));
    QTRY_VERIFY(!m_form);
    // The opener connects only onOk, so this signal reaches nothing but the spy and the test
    // starts no batch.
    QCOMPARE(continued.size(), 1);
    QCOMPARE(accepted.size(), 0);
    QVERIFY(!edited->internalName().endsWith(" changed"));
    edited->setBatchUrls(QString());
}

// While a file of the case is being added nothing leaves the form; once the
// addition ends, OK does.
void TestCaseForm::caseFileOperationHoldsTheForm()
{
    QVERIFY(selectEditedCase());
    Case *edited = controller()->selectedCase();
    // One address not yet done keeps CONTINUE visible, so that its greyed state can be checked as
    // well.
    edited->setBatchUrls("https://a.test/1");
    // The addition waits on the blockchain service until it goes away.
    m_chain = serveBlockchainService({200, {}, {}, -1});
    QVERIFY(m_chain);
    const QString source = m_sources.filePath("held.txt");
    QVERIFY(putFile(source, "held"));
    CaseFilesModel *files = controller()->caseFiles();
    QSignalSpy finished(files, &CaseFilesModel::operationFinished);
    QVERIFY(files->addFile(QUrl::fromLocalFile(source), QString(), false));
    // A request at the service proves that the addition is under way and waiting, so the form
    // opens in the middle of it.
    QTRY_VERIFY(!m_chain->requests().isEmpty());
    QVERIFY(files->busy());
    QVERIFY(open(true));
    QSignalSpy accepted(m_form, SIGNAL(onOk()));
    QSignalSpy continued(m_form, SIGNAL(onContinueBulk()));
    QVERIFY(m_form->property("fileOperationBusy").toBool());
    QVERIFY(!item("caseSaveButton")->isEnabled());
    QVERIFY(item("caseContinueBulk")->isVisible());
    QVERIFY(!item("caseContinueBulk")->isEnabled());
    QVERIFY(click("caseSaveButton"));
    QVERIFY(click("caseContinueBulk"));
    // Calls the form's function directly, past the disabled button: the form itself has to refuse
    // while the operation runs.
    QVERIFY(QMetaObject::invokeMethod(m_form, "continueBulk"));
    QVERIFY(isOpen());
    QVERIFY(grab("case-form-edit-busy"));
    QVERIFY(click("caseFilesTab"));
    QTRY_VERIFY(item("caseFilesPanel")->isVisible());
    QVERIFY(!item("caseFilesAdd")->isEnabled());
    QVERIFY(grab("case-form-files-busy"));
    // The new server is made first, then the assignment destroys the one holding the request,
    // which lets the addition end. The test waits for that end and does not ask whether the
    // addition succeeded.
    m_chain = serveBlockchainService({500, {}, {}, 0});
    QVERIFY(m_chain);
    QVERIFY(finished.wait(60000));
    QTRY_VERIFY(item("caseSaveButton")->isEnabled());
    QVERIFY(item("caseContinueBulk")->isEnabled());
    // The clicks made during the hold must not have been kept and carried out once the buttons
    // came back.
    QCOMPARE(accepted.size() + continued.size(), 0);
    QVERIFY(click("caseSaveButton"));
    QTRY_VERIFY(!m_form);
    QCOMPARE(accepted.size(), 1);
    edited->setBatchUrls(QString());
}

// "Add files": the form opens on FILES with the file picker over it; the
// chosen file gets its prompt, is added to the case and listed by its name,
// plain text.
void TestCaseForm::addFilesOpensFilesWithDialog()
{
    QVERIFY(selectEditedCase());
    QVERIFY(controller()->caseFiles()->canWrite());
    // In a URL "#" starts a fragment and "%" an escape, so this name survives the way from picker
    // to list only if the path is encoded and decoded correctly.
    const QString source = m_sources.filePath("notes #1 & 50%.txt");
    QVERIFY(putFile(source, "attached"));
    QSignalSpy finished(controller()->caseFiles(), &CaseFilesModel::operationFinished);
    QVERIFY(open(true, true));
    const QuickFileDialog picker(window());
    QTRY_VERIFY(picker.openDialog());
    QCOMPARE(item("casePages")->property("currentIndex").toInt(), 1);
    QVERIFY(item("caseFilesTab")->property("primary").toBool());
    QVERIFY(picker.showFolder(m_sources.path()));
    QTRY_VERIFY(picker.fileRow("notes #1 & 50%.txt"));
    QVERIFY(grab("case-form-add-files-dialog"));
    QVERIFY(picker.choose("notes #1 & 50%.txt"));
    QTRY_VERIFY(openPopup(window(), "caseFileImportPrompt"));
    // The prompt is looked up from the window, not within the form, so the page driver clicks it.
    QVERIFY(m_page->clickWhenShown("caseFileImportAccept"));
    QVERIFY(finished.wait(60000));
    // The first argument of the signal tells success; the last is printed when the check fails.
    QVERIFY2(finished.first().first().toBool(), qPrintable(finished.first().last().toString()));
    QTRY_VERIFY(item("caseFileName"));
    QQuickItem *name = item("caseFileName");
    QCOMPARE(name->property("text").toString(), QString("notes #1 & 50%.txt"));
    QCOMPARE(name->property("textFormat").toInt(), int(Qt::PlainText));
    // Adding takes a copy: the chosen file must still be in its own folder.
    QVERIFY(QFileInfo::exists(source));
    QVERIFY(grab("case-form-files-added"));
    QVERIFY(click("caseSaveButton"));
    QTRY_VERIFY(!m_form);
}

int main(int argc, char *argv[])
{
    // The display is larger than the form, which is 1000 wide and at most 560 high in these tests.
    return runOnOwnXvfb<TestCaseForm, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_caseform.moc"
