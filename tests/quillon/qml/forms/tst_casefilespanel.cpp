/*
 * Opens the edit form of a case on its FILES tab, works the panel with simulated clicks, keys and
 * drags, and compares what the items show with the model and the files on disk. The application is
 * started once; openForm then selects a case and builds a fresh form over it, and cleanup takes
 * the form away and waits for the model to come to rest. Items are found by object name, and a
 * replaceable local service decides whether a running import is held or goes on. Files written by
 * one case stay in the data folder for the later ones, so the cases depend on their order.
 */
#include "casedatafolder.h"
#include "casefilesfixture.h"
#include "blockchainservice.h"
#include "casemanagerharness.h"
#include "casemanagerpagedriver.h"
#include "localhttpserver.h"
#include "quickfiledialog.h"
#include "quickitemsearch.h"
#include "recordingxdgopen.h"
#include "testfiles.h"
#include "windowgrab.h"
#include "xvfbtestmain.h"

#include "cases/casefiles/casefilesmodel.h"
#include "controller/quilloncontroller.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Files are added here by the cases, in their order.
const QString OpenCase = QStringLiteral("C-20240301-100000000UTC");
// Seeded with one entry; the controller does not let it change.
const QString ClosedCase = QStringLiteral("C-20240302-100000000UTC");
// Seeded entries for the rows and the sorting.
const QString ListedCase = QStringLiteral("C-20240303-100000000UTC");
// The colours that importQueue expects of the panel's message line: this one after an import that
// failed, the next one after an import that succeeded with a warning.
const QString Problem = QStringLiteral("#f0b16e");
const QString Secondary = QStringLiteral("#7fa2d0");

// The edit form as the case commands make it, on the main window, with the
// controller's model or none.
const char *const Opener = R"((function (withModel) {
    const component = Qt.createComponent("qrc:/CaseForm.qml")
    if (component.status !== Component.Ready) {
        console.warn(component.errorString())
        return null
    }
    const form = component.createObject(quillonWindow, {
        editableCase: controller.selectedCase,
        fileStore: withModel ? controller.caseFiles : null})
    quillonWindow.trackModalPopup(form)
    form.open()
    return form
}))";

} // namespace

// The case files panel in the FILES tab of the real case form over the real
// controller's model, on a data folder and a display of the test's own: real
// 7zz, a blockchain service on 127.0.0.1, drops as drag events, the picker
// through its items and a recording opener first on PATH. One controller for
// all cases: it holds the splash for eight seconds.
class TestCaseFilesPanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Qt Test runs the slots in the order of their declaration, and some rely on it. states needs
    // the open case still empty, so it stands before importQueue. rows leaves the long name,
    // broken.txt and undated.txt in the listed case, and headersSort adds file-00 to file-13;
    // openAndTimestamp looks for files of both.
    void texts_data();
    void texts();
    void states_data();
    void states();
    void dropsRefused_data();
    void dropsRefused();
    void importQueue();
    void cancelStopsQueue();
    void pickerImportsChosenFile();
    void rows();
    void sortedRows_data();
    void sortedRows();
    void headersSort();
    void openAndTimestamp();
    void deletion();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QuillonController *controller() const { return m_harness->controller(); }
    CaseFilesModel *files() const { return controller()->caseFiles(); }
    bool openForm(const QString &caseId, bool withModel = true);
    bool closeForm();
    QQuickItem *item(const QString &name) const { return m_page->item(name); }
    QQuickItem *panel() const { return item("caseFilesPanel"); }
    bool click(const QString &name) const { return laidOut() && m_page->clickWhenShown(name); }
    // Layouts place their items while polishing for the next frame: a point
    // taken before it may be where the item no longer is.
    bool laidOut() const { return waitForSwappedFrames(window(), 1, 5000); }
    QVariant call(const char *function, const QVariant &first,
                  const QVariant &second = {}, const QVariant &third = {}) const;
    // An item of that name has to exist, as the pointer is used without a check; wait for the item
    // first where it appears late.
    QString text(const QString &name) const { return item(name)->property("text").toString(); }
    QString colour(QQuickItem *shown) const { return shown->property("color").toString(); }
    bool promptOpen() const { return openPopup(window(), "caseFileImportPrompt"); }
    // The drag of these URLs over the list frame: whether the entry was
    // accepted, and with a drop whether the drop was.
    bool drag(const QList<QUrl> &urls, bool drop, bool *dropAccepted = nullptr) const;
    QUrl source(const QString &name, const QByteArray &bytes = "content");
    QStringList shownNames() const;
    // The item of that name in the row the list shows for the file; null
    // when the file's row is not in view.
    QQuickItem *rowItem(const QString &fileName, const QString &name) const;
    // Runs what the panel deferred to after the current event.
    static void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    bool grab(const QString &name) const { return m_page->grab("case-files-" + name); }
    QString filesFolder(const QString &caseId) const
    {
        return m_harness->folder()->caseFolder(caseId) + QStringLiteral("/files");
    }

    // Declared in the order in which they are built. Destruction runs the other way, so the page
    // driver goes before the harness it was built on, and the opener goes after both.
    std::unique_ptr<RecordingXdgOpen> m_opener;
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<CaseManagerPageDriver> m_page;
    // Assigning a new service builds it first and then destroys the one it replaces. The cases use
    // this to release an import that the old service was holding.
    std::unique_ptr<LocalHttpServer> m_chain;
    std::unique_ptr<QQmlExpression> m_formOpener;
    // Holds the files to be imported, apart from the case folders, so that a case can check that a
    // source survives its import.
    QTemporaryDir m_sources;
    // Becomes null by itself when the form is deleted; closeForm waits for that, and texts and
    // sortedRows look at it to see whether a form has to be opened.
    QPointer<QObject> m_form;
};

// The cases and the sealed entry are on disk before the harness starts the application, and the
// page driver is made once the window is exposed, as it works on that window.
void TestCaseFilesPanel::initTestCase()
{
    QVERIFY(m_sources.isValid());
    // Before anything opens a folder: Qt keeps the opener it found first. No
    // file manager on a bus, so the model falls back to the opener.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    m_opener = std::make_unique<RecordingXdgOpen>();
    QVERIFY(m_opener->isValid());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    CaseDataFolder *folder = m_harness->folder();
    QVERIFY(folder->addCase({OpenCase, "EXT-1", "Open", "", {}}));
    QVERIFY(folder->addCase({ClosedCase, "EXT-2", "Closed", "", {}}));
    QVERIFY(folder->addCase({ListedCase, "EXT-3", "Open", "", {}}));
    // Gives the closed case a row, which states needs to measure the columns and to look at the
    // buttons of a case that must not change.
    QVERIFY(CaseFilesFixture::writeEntry(filesFolder(ClosedCase), "sealed.txt",
                                         "2026-12-15T21:05:31.123Z", ClosedCase));
    QVERIFY(m_harness->start());
    // The null check stands first, so a try made before the window exists counts as not yet ready.
    QTRY_VERIFY(window() && window()->isExposed());
    m_page = std::make_unique<CaseManagerPageDriver>(*m_harness);
    // The usual service, answering with status 500. An import can still succeed while it is in
    // place, as importQueue shows with its first file, which ends with a warning.
    m_chain = serveBlockchainService({500, {}, {}, 0});
    QVERIFY(m_chain);
}

// Qt Test calls this after each data row as well, so every row starts without a form. The wait for
// the model keeps an operation that is still running from reaching into the next case.
void TestCaseFilesPanel::cleanup()
{
    closeOpenPopups(window(), m_form);
    QVERIFY(closeForm());
    QTRY_VERIFY(!files()->busy());
    // states and openAndTimestamp turn the viewer flag on. It is put back when the form is already
    // gone, so no open form changes its mode while it closes.
    m_harness->engine()->rootContext()->setContextProperty("ZKQ_VIEWER", false);
}

// Returns false at the first step that fails. The case is selected before the script runs, because
// the script hands controller.selectedCase to the form as it creates it.
bool TestCaseFilesPanel::openForm(const QString &caseId, bool withModel)
{
    if (!m_page->select(caseId))
        return false;
    // The script text is a function in parentheses, and the appended "(true)" or "(false)" calls
    // it with withModel. Evaluating it in the window's own context lets it see the names
    // quillonWindow and controller.
    m_formOpener = std::make_unique<QQmlExpression>(
        qmlContext(window()), window(),
        QString::fromLatin1(Opener) + (withModel ? "(true)" : "(false)"));
    m_form = m_formOpener->evaluate().value<QObject *>();
    // Two failures meet here: an error thrown by the script, and the null it returns after
    // printing why the component was not ready.
    if (m_formOpener->hasError() || !m_form)
        return false;
    // Closing the form now also deletes it, which is what clears m_form. The string form of
    // connect is needed because the form is known here only as a QObject, while closed() belongs
    // to its own type.
    connect(m_form, SIGNAL(closed()), m_form, SLOT(deleteLater()));
    // The steps are chained so that each begins on a settled form: opened turns true only when no
    // opening transition runs any more, then the tab is clicked, then the panel gets its width,
    // and a last frame places the items for the caller.
    return QTest::qWaitFor([this] { return m_form->property("opened").toBool(); })
           && click("caseFilesTab") && QTest::qWaitFor([this] {
                  // Laid out: the tab gives the panel its width after it shows.
                  return panel()->isVisible() && item("caseFilesSortName")->width() > 0;
              })
           && laidOut();
}

// True at once when no form is open. Otherwise close() only starts the closing: the closed signal
// leads to deleteLater, and the wait runs the event loop that carries the deletion out.
bool TestCaseFilesPanel::closeForm()
{
    if (m_form)
        QMetaObject::invokeMethod(m_form, "close");
    return QTest::qWaitFor([this] { return !m_form; });
}

// Calls a function of the panel by name with as many arguments as are valid. The first is passed
// even when it is invalid, which is how texts hands over a missing value. An empty string is a
// valid QVariant, so sortedRows still gets its three arguments when the column is "".
QVariant TestCaseFilesPanel::call(const char *function, const QVariant &first,
                                  const QVariant &second, const QVariant &third) const
{
    QVariant result;
    const int arguments = third.isValid() ? 3 : second.isValid() ? 2 : 1;
    // Functions written in QML take and return QVariant, so both the result and the arguments have
    // to be declared as that type for invokeMethod to find the function.
    const bool called =
        arguments == 1 ? QMetaObject::invokeMethod(panel(), function, Q_RETURN_ARG(QVariant, result),
                                                   Q_ARG(QVariant, first))
        : arguments == 2 ? QMetaObject::invokeMethod(panel(), function, Q_RETURN_ARG(QVariant, result),
                                                     Q_ARG(QVariant, first), Q_ARG(QVariant, second))
                         : QMetaObject::invokeMethod(panel(), function, Q_RETURN_ARG(QVariant, result),
                                                     Q_ARG(QVariant, first), Q_ARG(QVariant, second),
                                                     Q_ARG(QVariant, third));
    // A call that could not be made gives an invalid QVariant, which the callers read as an empty
    // text or an empty list and so fail in their comparison.
    return called ? result : QVariant();
}

// Sends the events straight to the window, so the answer is there when sendEvent returns. Without
// a drop the drag leaves again and dropAccepted is not written. With a drop, the drop event is
// sent even after a refused entry, so a refusal is tested at both points.
bool TestCaseFilesPanel::drag(const QList<QUrl> &urls, bool drop, bool *dropAccepted) const
{
    QQuickItem *frame = item("caseFilesFrame");
    // The events go to the window, so the middle of the frame has to be given in the coordinates
    // of its scene.
    const QPoint centre =
        frame->mapToScene(QPointF(frame->width() / 2, frame->height() / 2)).toPoint();
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(centre, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &enter);
    const bool entered = enter.isAccepted();
    // Taken between entry and leave, while the panel still shows the drag. Several URLs get a
    // picture of their own name, so they do not replace the one for a single file.
    if (entered && !drop)
        grab(urls.size() > 1 ? "drag-accepted-many" : "drag-accepted");
    if (!drop) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window(), &leave);
        return entered;
    }
    QDropEvent dropped(centre, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &dropped);
    // Moving is offered along with copying, so acceptance alone is not enough: the panel must have
    // settled on the copy, which leaves the source where it is.
    if (dropAccepted)
        *dropAccepted = dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    return entered;
}

// Writes the file into m_sources and returns its local URL, or an empty URL when writing failed.
// fromLocalFile encodes characters such as # and %, so a name like "50%zz.txt" still leads back to
// the same file.
QUrl TestCaseFilesPanel::source(const QString &name, const QByteArray &bytes)
{
    const QString path = m_sources.filePath(name);
    return putFile(path, bytes) ? QUrl::fromLocalFile(path) : QUrl();
}

// Takes the order from the panel's fileRows and checks the drawn rows against it. On a mismatch it
// returns two strings instead, the row at fault and the expected order, so that the caller's
// comparison fails with the details in its output.
QStringList TestCaseFilesPanel::shownNames() const
{
    QStringList names;
    QQuickItem *list = item("caseFilesList");
    const QVariantList rows = panel()->property("fileRows").toList();
    for (const QVariant &row : rows)
        names << row.toMap().value("fileName").toString();
    // What the list draws follows the same order; rows of the list before
    // go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The list draws the rows in and near its view, so only those can be checked; the rest of the
    // order rests on fileRows alone.
    for (QQuickItem *drawn : findQuickItems(list, "caseFileName")) {
        // The name lies two levels below the row of the list, and it is the row that knows its
        // index.
        const int index = drawn->parentItem()->parentItem()->property("index").toInt();
        const QString text = drawn->property("text").toString();
        // An index outside the names gives an empty string, so a drawn name without a place in
        // fileRows counts as a mismatch too. A row that has no text yet is passed over.
        if (!text.isEmpty() && text != names.value(index))
            return {QStringLiteral("drawn out of order: %1 at %2").arg(drawn->property("text").toString()).arg(index), names.join(",")};
    }
    return names;
}

QQuickItem *TestCaseFilesPanel::rowItem(const QString &fileName, const QString &name) const
{
    // Rows already given up by the list may still wait for their deletion; without this one of
    // them could be found in place of the row that replaced it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QQuickItem *list = item("caseFilesList");
    auto *content = list->property("contentItem").value<QQuickItem *>();
    const qreal top = list->property("contentY").toReal();
    for (QQuickItem *shown : findQuickItems(list, "caseFileName")) {
        QQuickItem *row = shown->parentItem()->parentItem();
        // The row has to belong to the list's content and lie wholly inside the view, so that a
        // click on it lands. With contentY at 200 and a list 300 high, a row from 480 to 520 is
        // passed over, since 520 is beyond 500.
        if (shown->property("text").toString() == fileName && row->isVisible()
            && row->parentItem() == content && row->y() >= top
            && row->y() + row->height() <= top + list->height())
            return findQuickItem(row, name);
    }
    return nullptr;
}

void TestCaseFilesPanel::texts_data()
{
    QTest::addColumn<QString>("function");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");

    const auto size = [](const char *tag, const QVariant &bytes, const char *text) {
        QTest::newRow(tag) << "sizeText" << bytes << QString::fromUtf8(text);
    };
    size("0", 0, "0 bytes");
    size("1023", 1023, "1023 bytes");
    size("1024", 1024, "1.00 KiB");
    size("1536", 1536, "1.50 KiB");
    // 1048575 / 1024 is 1023.999, which two decimals round up to 1024.00. The unit is chosen from
    // the bytes before the rounding, so the text stays in KiB and does not turn into 1.00 MiB.
    size("just under a MiB", 1048575, "1024.00 KiB");
    size("1 MiB", 1048576, "1.00 MiB");
    size("1 GiB", qint64(1) << 30, "1.00 GiB");
    // 2 to the power of 50 bytes are 1024 TiB, and the text is expected to stay there: TiB is the
    // largest unit the panel uses.
    size("1024 to the fifth", double(qint64(1) << 50), "1024.00 TiB");
    // From here on the values are not sizes: below zero, absent, a string or infinite. A string of
    // digits counts among them and is not converted to a number.
    size("negative", -1, "Unavailable");
    size("missing", QVariant(), "Unavailable");
    size("text", QString("1024"), "Unavailable");
    size("not finite", qInf(), "Unavailable");

    const auto name = [](const char *tag, const char *url, const char *text) {
        QTest::newRow(tag) << "displayName" << QVariant(QString::fromUtf8(url))
                           << QString::fromUtf8(text);
    };
    // The name is the part after the last separator with its escapes decoded. A malformed escape
    // such as %zz leaves the name as it was written, and a backslash separates like a slash.
    name("escaped blank", "file:///home/ada/my%20notes.txt", "my notes.txt");
    name("malformed escape", "file:///home/ada/50%zz.txt", "50%zz.txt");
    name("back slash", "file:///C:\\cases\\report.pdf", "report.pdf");
    name("encoded hash", "file:///tmp/a%23b.txt", "a#b.txt");
    // The slash of the closing tag is not escaped, so it separates: what follows it is b%3E, which
    // decodes to b>.
    name("markup", "file:///tmp/%3Cb%3Ebold%3C/b%3E", "b>");
}

// The size and name texts of the panel.
void TestCaseFilesPanel::texts()
{
    QFETCH(QString, function);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);

    if (!m_form)
        QVERIFY(openForm(OpenCase));
    QCOMPARE(call(function.toLatin1().constData(), value).toString(), expected);
}

void TestCaseFilesPanel::states_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<bool>("withModel");
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("addEnabled");
    // An empty string says that the case has a row to list; states then checks that row and its
    // buttons where it would otherwise compare the text shown for an empty list.
    QTest::addColumn<QString>("empty");

    const QString saved = "File changes are saved immediately.";
    const QString readOnly = "Read-only. Open shows the file archive in its folder.";
    const QString none = "No files added.";
    QTest::newRow("open case") << OpenCase << true << false << saved << true
                               << "No files added yet. Drop files here or choose ADD FILES.";
    QTest::newRow("closed case") << ClosedCase << true << false << saved << false << QString();
    QTest::newRow("viewer mode") << ClosedCase << true << true << readOnly << false << QString();
    QTest::newRow("no model") << OpenCase << false << false << saved << false << none;
}

// Hint, warning, add button, delete column and empty text over the cases the
// panel meets; without a model nothing is listed and nothing dropped.
void TestCaseFilesPanel::states()
{
    QFETCH(QString, caseId);
    QFETCH(bool, withModel);
    QFETCH(bool, viewer);
    QFETCH(QString, hint);
    QFETCH(bool, addEnabled);
    QFETCH(QString, empty);

    // Set before the form is created, so that the form starts in the mode under test and does not
    // switch to it while open.
    m_harness->engine()->rootContext()->setContextProperty("ZKQ_VIEWER", viewer);
    QVERIFY(openForm(caseId, withModel));
    QCOMPARE(panel()->property("readOnly").toBool(), viewer);
    QCOMPARE(text("caseFilesHint"), hint);
    QCOMPARE(item("caseFilesExportWarning")->isVisible(), !viewer);
    QCOMPARE(item("caseFilesAdd")->isVisible(), !viewer);
    QCOMPARE(item("caseFilesAdd")->isEnabled(), addEnabled);
    QCOMPARE(item("caseFilesDropArea")->isEnabled(), addEnabled);
    const bool listed = empty.isEmpty();
    QCOMPARE(item("caseFilesEmpty")->isVisible(), !listed);
    if (!listed)
        QCOMPARE(text("caseFilesEmpty"), empty);
    // The header's cells end where the rows' do, with or without the delete column.
    QQuickItem *added = item("caseFilesSortAdded");
    QQuickItem *band = item("caseFilesHeaderBand");
    const qreal headerEnd = band->width() - 16;
    const int actions = viewer ? 2 : 3;
    // Each action column takes 12 + 32 = 44 after the ADDED header: 132 for three columns, 88 for
    // the two left in viewer mode. The last one has to end 10 before the header's end. The
    // comparison is retried because the layout may still be settling.
    QTRY_COMPARE(added->x() + added->width() + actions * (12 + 32), headerEnd - 10);
    if (listed) {
        QTRY_VERIFY(item("caseFileRow"));
        QQuickItem *remove = item("caseFileRemove");
        QCOMPARE(remove->isVisible(), !viewer);
        // Both data rows that list a file use the closed case, so removal is off even where its
        // button is shown, while opening and the timestamp stay available.
        QVERIFY(!remove->isEnabled());
        QVERIFY(item("caseFileOpen")->isEnabled());
        QVERIFY(item("caseFileTimestamp")->isEnabled());
        QQuickItem *row = item("caseFileRow");
        QQuickItem *last = viewer ? item("caseFileTimestamp") : remove;
        const QPointF lastEnd = last->mapToItem(row, QPointF(last->width(), 0));
        const QPointF addedEnd = item("caseFileAdded")->mapToItem(row, QPointF(135, 0));
        // The same 44 per column as in the header, measured in the row's own coordinates from 135
        // into the time cell to the right edge of the last button: 132, or 88 in viewer mode.
        QCOMPARE(lastEnd.x() - addedEnd.x(), actions * (12.0 + 32));
        QCOMPARE(row->width() - lastEnd.x(), 4.0);
    }
    QVERIFY(grab("state-" + QString(QTest::currentDataTag()).replace(' ', '-')));
    QCOMPARE(drag({source("state.txt")}, false), addEnabled);
    // Called on the panel directly, past the button that may be disabled or hidden, so that the
    // function itself has to refuse where adding is not allowed.
    QVERIFY(QMetaObject::invokeMethod(panel(), "openFilePicker"));
    const QuickFileDialog picker(window());
    // Where a picker is expected it gets five seconds to open; where none may open, a timeout of 0
    // makes this a single look.
    QCOMPARE(QTest::qWaitFor([&] { return picker.openDialog() != nullptr; }, addEnabled ? 5000 : 0),
             addEnabled);
    if (addEnabled)
        QVERIFY(picker.cancel());
}

void TestCaseFilesPanel::dropsRefused_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<bool>("promptOpen");
    QTest::addColumn<bool>("accepted");

    // The file is not written here. The row in which it is accepted only hovers over the frame and
    // never drops it, so nothing tries to read it.
    const QUrl local = QUrl::fromLocalFile(QDir::temp().filePath("dropped.txt"));
    QTest::newRow("local files") << QList<QUrl>{local, local} << false << true;
    // One address that is not a local file turns the whole drag away; the local file beside it is
    // not taken on its own.
    QTest::newRow("local file and web address")
        << QList<QUrl>{local, QUrl("https://example.com/a.txt")} << false << false;
    QTest::newRow("web address") << QList<QUrl>{QUrl("http://example.com/")} << false << false;
    QTest::newRow("nothing") << QList<QUrl>{} << false << false;
    QTest::newRow("while the prompt is open") << QList<QUrl>{local} << true << false;
}

// Only local files are taken, and only while no prompt is open; the frame
// shows the yellow border while an acceptable drag is inside.
void TestCaseFilesPanel::dropsRefused()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(bool, promptOpen);
    QFETCH(bool, accepted);

    QVERIFY(openForm(OpenCase));
    if (promptOpen) {
        bool taken = false;
        drag({source("first.txt")}, true, &taken);
        QVERIFY(taken);
        // The fetched value promptOpen hides the method of the same name, so the method has to be
        // called through this.
        QTRY_VERIFY(this->promptOpen());
    }
    QQuickItem *frame = item("caseFilesFrame");
    QCOMPARE(drag(urls, false), accepted);
    QCOMPARE(frame->property("border").value<QObject *>()->property("color").toString(),
             QString("#315783"));
    if (accepted) {
        // Seen inside the drag: the grab taken while it was over the frame.
        QMimeData data;
        // A second entry is sent by hand and left hanging while the colour is read. drag() cannot
        // serve here, as it sends the leave before it returns.
        data.setUrls(urls);
        const QPoint centre = frame->mapToScene(QPointF(frame->width() / 2, 60)).toPoint();
        QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window(), &enter);
        QTRY_COMPARE(frame->property("border").value<QObject *>()->property("color").toString(),
                     QString("#f9c712"));
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(window(), &leave);
        QTRY_COMPARE(frame->property("border").value<QObject *>()->property("color").toString(),
                     QString("#315783"));
        return;
    }
    // Starts as true, so the check passes only when drag() has written a refusal into it.
    bool dropTaken = true;
    drag(urls, true, &dropTaken);
    QVERIFY(!dropTaken);
    // Also 0 in the row with the open prompt: its first file has already left the queue for that
    // prompt, and the refused one must not take its place.
    QCOMPARE(panel()->property("pendingUrls").toList().size(), 0);
    QCOMPARE(this->promptOpen(), promptOpen);
}

// Three files dropped: a prompt per file with an empty comment, the
// model's progress while each imports, the sources kept, a success with a
// warning going on with the queue, the second failing (its source removed
// before its turn) and the third never offered.
void TestCaseFilesPanel::importQueue()
{
    QVERIFY(openForm(OpenCase));
    QSignalSpy finished(files(), &CaseFilesModel::operationFinished);
    // The names hold characters with a meaning in URLs or markup: a bare # would begin a fragment,
    // & begins an entity, and %zz looks like an escape but is none.
    const QUrl first = source("first #1 & one.txt", "first");
    const QUrl second = source("my notes.txt", "second");
    const QUrl third = source("50%zz.txt", "third");
    bool taken = false;
    QVERIFY(drag({first, second, third}, true, &taken));
    QVERIFY(taken);
    QTRY_VERIFY(promptOpen());
    QCOMPARE(text("caseFileImportName"), QString("first #1 & one.txt"));
    // As plain text, a file name that contains markup is shown as it is and not interpreted.
    QCOMPARE(item("caseFileImportName")->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(text("caseFileImportComment"), QString());
    // A file leaves the queue when its prompt opens, so of the three dropped two are still
    // waiting.
    QCOMPARE(panel()->property("pendingUrls").toList().size(), 2);
    QVERIFY(click("caseFileImportComment"));
    m_page->type("first comment");
    QVERIFY(grab("prompt-first"));
    // The service holds the first import until it is replaced.
    m_chain = serveBlockchainService({200, {}, {}, -1});
    QVERIFY(m_chain);
    QVERIFY(click("caseFileImportAccept"));
    QTRY_VERIFY(!promptOpen());
    QTRY_VERIFY(item("caseFilesProgress")->isVisible());
    // A progress below 0 means that the model has no percentage to give: the bar is then
    // indeterminate and the percent text stays hidden.
    QVERIFY(item("caseFilesProgressBar")->property("indeterminate").toBool()
            || files()->progress() >= 0);
    // Once the request has arrived the import is held by the service, so the status and the
    // progress stand still while they are compared with the items.
    QTRY_VERIFY(!m_chain->requests().isEmpty());
    QCOMPARE(text("caseFilesStatus"), files()->statusText());
    QCOMPARE(item("caseFilesPercent")->isVisible(), files()->progress() >= 0);
    if (files()->progress() >= 0) {
        QCOMPARE(text("caseFilesPercent"), QString::number(files()->progress()) + "%");
        QVERIFY(!item("caseFilesProgressBar")->property("indeterminate").toBool());
    }
    QVERIFY(!item("caseFilesAdd")->isEnabled());
    QVERIFY(!item("caseFilesDropArea")->isEnabled());
    QVERIFY(grab("importing-first"));
    // Takes the holding service away, which lets the first import go on to its end.
    m_chain = serveBlockchainService({500, {}, {}, 0});
    QVERIFY(m_chain);
    QVERIFY(finished.wait(60000));
    // The first argument of operationFinished tells whether the operation succeeded. The source is
    // looked at afterwards, since an import has to copy it and not move it.
    QVERIFY(finished.last().first().toBool());
    QVERIFY(QFileInfo::exists(first.toLocalFile()));
    QTRY_VERIFY(promptOpen());
    QCOMPARE(text("caseFileImportName"), QString("my notes.txt"));
    // What was typed for the first file must not be carried over into the prompt of the second.
    QCOMPARE(text("caseFileImportComment"), QString());
    // A success with a warning, in the secondary colour.
    QCOMPARE(text("caseFilesMessage"), files()->warningText());
    QVERIFY(!files()->warningText().isEmpty());
    QCOMPARE(colour(item("caseFilesMessage")), Secondary);
    QVERIFY(grab("prompt-second"));
    QVERIFY(QFile::remove(second.toLocalFile()));
    QVERIFY(click("caseFileImportAccept"));
    // It fails at once: the signal may come before a wait would begin.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 60000);
    QVERIFY(!finished.last().first().toBool());
    QTRY_VERIFY(item("caseFilesMessage")->isVisible());
    QCOMPARE(text("caseFilesMessage"), files()->errorText());
    QCOMPARE(colour(item("caseFilesMessage")), Problem);
    QCOMPARE(panel()->property("pendingUrls").toList().size(), 0);
    // The panel may put off offering the next file until after the current event. Running what is
    // posted makes sure that the prompt is really absent and not just late.
    settle();
    QVERIFY(!promptOpen());
    // Counts on the open case having been empty before: of the three files the first alone was
    // added.
    QCOMPARE(files()->files().size(), 1);
    QCOMPARE(files()->files().first().toMap().value("comment").toString(),
             QString("first comment"));
    QVERIFY(QFileInfo::exists(third.toLocalFile()));
    // The whole message, plain, in the tip of the line.
    QQuickItem *message = item("caseFilesMessage");
    QVERIFY(laidOut());
    QTest::mouseMove(window(), message->mapToScene(QPointF(20, 6)).toPoint());
    // A tool tip is a popup and not an item, so it is looked up among the window's child objects.
    QObject *tip = window()->findChild<QObject *>("caseFilesMessageToolTip");
    QVERIFY(tip);
    QTRY_VERIFY(tip->property("opened").toBool());
    QCOMPARE(tip->property("text").toString(), files()->errorText());
    QCOMPARE(tip->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(grab("import-failed"));
}

// CANCEL in the progress area stops the running import and offers nothing
// more of the queue.
void TestCaseFilesPanel::cancelStopsQueue()
{
    QVERIFY(openForm(OpenCase));
    QSignalSpy finished(files(), &CaseFilesModel::operationFinished);
    // Counted and not taken as zero, because importQueue has left a file in this case.
    const int before = files()->files().size();
    bool taken = false;
    drag({source("held.txt"), source("never.txt")}, true, &taken);
    QVERIFY(taken);
    QTRY_VERIFY(promptOpen());
    // The holding service is in place before the import is accepted, so that the import is sure to
    // be still running when CANCEL is clicked.
    m_chain = serveBlockchainService({200, {}, {}, -1});
    QVERIFY(m_chain);
    QVERIFY(click("caseFileImportAccept"));
    QTRY_VERIFY(!m_chain->requests().isEmpty());
    QVERIFY(click("caseFilesCancelOperation"));
    // The queue is emptied by the click itself, before the running import has stopped.
    QCOMPARE(panel()->property("pendingUrls").toList().size(), 0);
    QTRY_COMPARE(text("caseFilesStatus"), QString("Stopping safely..."));
    QVERIFY(grab("cancelling"));
    // The import can stop only after the held request is released, so the service is replaced
    // before the wait for the end.
    m_chain = serveBlockchainService({500, {}, {}, 0});
    QVERIFY(m_chain);
    QVERIFY(finished.wait(60000));
    settle();
    QVERIFY(!promptOpen());
    // The model may still finish the step under way; nothing else is added.
    QVERIFY(files()->files().size() <= before + 1);
    for (const QVariant &entry : files()->files())
        QVERIFY(entry.toMap().value("fileName").toString() != "never.txt");
}

// The picker, used through its items, queues the chosen file for its prompt;
// CANCEL in the prompt adds nothing.
void TestCaseFilesPanel::pickerImportsChosenFile()
{
    QVERIFY(openForm(OpenCase));
    source("picked.txt", "picked");
    const int before = files()->files().size();
    QTRY_VERIFY(item("caseFilesAdd")->isEnabled());
    QVERIFY(click("caseFilesAdd"));
    // Looks for the dialog anew on each openDialog call, so it can be made before the picker has
    // opened.
    const QuickFileDialog picker(window());
    QTRY_VERIFY2(picker.openDialog(), qPrintable(QString("%1 %2").arg(panel()->findChild<QObject *>("caseFilesPicker")->property("visible").toBool()).arg(item("caseFilesAdd")->mapToScene(QPointF()).x())));
    QCOMPARE(picker.openDialog()->property("title").toString(), QString("Add case files"));
    QVERIFY(picker.showFolder(m_sources.path()));
    QVERIFY(picker.choose("picked.txt"));
    QTRY_VERIFY(promptOpen());
    QCOMPARE(text("caseFileImportName"), QString("picked.txt"));
    QVERIFY(click("caseFileImportCancel"));
    QTRY_VERIFY(!promptOpen());
    QCOMPARE(files()->files().size(), before);
    QVERIFY(!files()->busy());
}

// Rows of the real model: the name elided in the middle, an unavailable
// entry marked and not openable, a comment on one line, the time in local
// time or a dash.
void TestCaseFilesPanel::rows()
{
    const QString folder = filesFolder(ListedCase);
    QVERIFY(CaseFilesFixture::writeEntry(folder, "undated.txt", QString(), ListedCase));
    QVERIFY(CaseFilesFixture::writeEntry(folder, "broken.txt", "2026-12-15T21:05:31.123Z",
                                         ListedCase));
    // Cut to 10 bytes, the archive is no longer a readable zip while its summary still gives name
    // and time. This is done before the form opens, so that the model meets the damage on its
    // first reading.
    QFile zip(folder + "/broken.txt.zip");
    QVERIFY(zip.resize(10));
    QVERIFY(openForm(ListedCase));
    QSignalSpy finished(files(), &CaseFilesModel::operationFinished);
    // 6 times 17 characters and the 7 of "end.txt" make 109, too long for the column, so the name
    // has to be cut.
    const QString longName = QString("a-very-long-name-").repeated(6) + "end.txt";
    // The comment contains four kinds of line break. CR LF counts as one break, so each of the
    // four becomes a single blank in the expected text.
    QVERIFY(files()->addFile(source(longName), "one\r\ntwo\rthree\nfour\u2028five", false));
    QVERIFY(finished.wait(60000));
    QTRY_COMPARE(findQuickItems(item("caseFilesList"), "caseFileRow").size(), 3);
    const QList<QQuickItem *> names = findQuickItems(item("caseFilesList"), "caseFileName");
    for (QQuickItem *name : names) {
        const QString shown = name->property("text").toString();
        // The cells of a row are beside the name, so its direct parent is enough to find them; the
        // row of the list is one level further up.
        QQuickItem *row = name->parentItem();
        const auto in = [row](const char *objectName) { return findQuickItem(row, objectName); };
        QCOMPARE(name->property("elide").toInt(), int(Qt::ElideMiddle));
        if (shown == "broken.txt") {
            QCOMPARE(colour(name), QString("#e4ad68"));
            QCOMPARE(in("caseFileSize")->property("text").toString(), QString("Unavailable"));
            QVERIFY(!in("caseFileOpen")->isEnabled());
            QVERIFY(in("caseFileTimestamp")->isEnabled());
            // The expected text is converted to local time like the shown one, so the check holds
            // in any time zone, and the C locale keeps the month names in English.
            const QDateTime added = QDateTime::fromString("2026-12-15T21:05:31.123Z", Qt::ISODateWithMs);
            QCOMPARE(in("caseFileAdded")->property("text").toString(),
                     QLocale::c().toString(added.toLocalTime(), "dd MMM yyyy HH:mm"));
        } else if (shown == "undated.txt") {
            // The model takes a summary without its time for an unusable entry.
            QCOMPARE(in("caseFileAdded")->property("text").toString(), QString(u'\u2014'));
        } else {
            QCOMPARE(shown, longName);
            QVERIFY(name->property("truncated").toBool());
            QCOMPARE(in("caseFileComment")->property("text").toString(),
                     QString("one two three four five"));
            // The file was made with the default bytes of source(), "content", which are 7.
            QCOMPARE(in("caseFileSize")->property("text").toString(), QString("7 bytes"));
        }
    }
    QVERIFY(grab("rows"));
}

void TestCaseFilesPanel::sortedRows_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariantList>("rows");
    QTest::addColumn<QStringList>("ascending");
    QTest::addColumn<QStringList>("descending");

    // The id is what sortedRows compares, so rows with equal or missing values can still be told
    // apart.
    const auto row = [](const char *id, const QVariantMap &values) {
        QVariantMap entry = values;
        entry.insert("id", id);
        return QVariant(entry);
    };
    // Usable sizes are 1, 100 and 2048; a row without "available" counts as available. An
    // unavailable entry counts as having no size even though it states 10, so gone, negative and
    // none follow in the order given, in both directions.
    const QVariantList sizes{row("big", {{"sizeBytes", 2048}}),
                             row("gone", {{"sizeBytes", 10}, {"available", false}}),
                             row("small", {{"sizeBytes", 1}}),
                             row("negative", {{"sizeBytes", -5}}),
                             row("none", {}),
                             row("mid", {{"sizeBytes", 100}, {"available", true}})};
    QTest::newRow("size, missing last both ways")
        << "sizeBytes" << sizes << QStringList{"small", "mid", "big", "gone", "negative", "none"}
        << QStringList{"big", "mid", "small", "gone", "negative", "none"};
    // Three kinds of unusable time: a text that is no date, an empty one and an absent one. They
    // keep their given order behind the dated rows, whichever way the sort goes.
    const QVariantList times{row("late", {{"addedAt", "2026-12-15T21:05:31.123Z"}}),
                             row("bad", {{"addedAt", "yesterday"}}),
                             row("early", {{"addedAt", "2026-01-01T00:00:00.000Z"}}),
                             row("empty", {{"addedAt", ""}}),
                             row("missing", {})};
    QTest::newRow("added, unparsable last both ways")
        << "addedAt" << times << QStringList{"early", "late", "bad", "empty", "missing"}
        << QStringList{"late", "early", "bad", "empty", "missing"};
    // beta, BETA and beta are equal when case is ignored and keep their order b1, b2, b3 in both
    // directions. The descending list is therefore not the ascending one reversed.
    const QVariantList names{row("b1", {{"fileName", "beta"}}), row("a", {{"fileName", "Alpha"}}),
                             row("b2", {{"fileName", "BETA"}}), row("c", {{"fileName", "gamma"}}),
                             row("b3", {{"fileName", "beta"}})};
    QTest::newRow("names, case ignored, equal ones in order")
        << "fileName" << names << QStringList{"a", "b1", "b2", "b3", "c"}
        << QStringList{"c", "b1", "b2", "b3", "a"};
    // Unlike a missing size or time, a missing comment is sorted as an empty text: first when
    // ascending, last when descending.
    const QVariantList comments{row("x", {{"comment", "zeta"}}), row("y", {}),
                                row("z", {{"comment", "Eta"}})};
    QTest::newRow("comments, missing as empty")
        << "comment" << comments << QStringList{"y", "z", "x"} << QStringList{"x", "z", "y"};
    QTest::newRow("no column: the model's order")
        << "" << names << QStringList{"b1", "a", "b2", "c", "b3"}
        << QStringList{"b1", "a", "b2", "c", "b3"};
}

// The order of the rows in both directions; the model's list untouched.
void TestCaseFilesPanel::sortedRows()
{
    QFETCH(QString, column);
    QFETCH(QVariantList, rows);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);

    if (!m_form)
        QVERIFY(openForm(OpenCase));
    for (bool up : {true, false}) {
        const QVariantList sorted = call("sortedRows", rows, column, up).toList();
        QStringList ids;
        for (const QVariant &entry : sorted)
            ids << entry.toMap().value("id").toString();
        QCOMPARE(ids, up ? ascending : descending);
    }
}

// Header clicks, keys and what they tell accessibility; every sort starts
// at the top of the list.
void TestCaseFilesPanel::headersSort()
{
    const QString folder = filesFolder(ListedCase);
    // i gives both the name and the day, from file-00 on 1 December to file-13 on 14 December, so
    // name and time put these files in the same order, and all of them lie before broken.txt of 15
    // December.
    for (int i = 0; i < 14; ++i)
        QVERIFY(CaseFilesFixture::writeEntry(folder, QString("file-%1.txt").arg(i, 2, 10, QChar('0')),
                                             QString("2026-12-%1T10:00:00.000Z").arg(i + 1, 2, 10, QChar('0')),
                                             ListedCase));
    QVERIFY(openForm(ListedCase));
    QTRY_VERIFY(files()->files().size() >= 16);
    QQuickItem *list = item("caseFilesList");
    QVERIFY(item("caseFilesScrollBar")->isVisible());
    QQuickItem *name = item("caseFilesSortName");
    QQuickItem *added = item("caseFilesSortAdded");
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(name);
    QVERIFY(access);
    QCOMPARE(access->role(), QAccessible::Button);
    QCOMPARE(access->text(QAccessible::Name), QString("FILE"));
    QCOMPARE(access->text(QAccessible::Description), QString("Click to sort ascending"));
    // Moves the list away from its top, so that the return to it after a sort can be seen. False
    // would mean that there is nothing to scroll and the check would prove nothing.
    const auto scrolledDown = [&] {
        list->setProperty("contentY", 200);
        return list->property("contentY").toReal() > 0;
    };
    // An empty text stands for a hidden arrow, that is, for a column the list is not sorted by.
    const auto arrow = [](QQuickItem *header) {
        QQuickItem *shown = findQuickItem(header, "caseFilesSortArrow");
        return shown->isVisible() ? shown->property("text").toString() : QString();
    };
    QVERIFY(scrolledDown());
    // The files came after the form's last frame: their scroll bar narrows
    // the header row at the next polish.
    QVERIFY(laidOut());
    QVERIFY(m_page->click(name));
    QCOMPARE(panel()->property("sortColumn").toString(), QString("fileName"));
    QVERIFY(panel()->property("sortAscending").toBool());
    QCOMPARE(arrow(name), QString(u'\u2191'));
    QCOMPARE(access->text(QAccessible::Description), QString("Sorted ascending"));
    // The top of a ListView is at its originY, which need not be 0, so the position is compared
    // with that.
    QTRY_COMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
    QStringList names = shownNames();
    QVERIFY2(names.first().startsWith("a-very-long-name-"), qPrintable(names.first()));
    QCOMPARE(names.at(1), QString("broken.txt"));
    // The click has to leave the focus on the header, because the Space and Return keys below act
    // on the item in focus.
    QVERIFY(name->hasActiveFocus());
    QVERIFY(grab("sorted-by-name"));
    QVERIFY(scrolledDown());
    QTest::keyClick(window(), Qt::Key_Space);
    QVERIFY(!panel()->property("sortAscending").toBool());
    QCOMPARE(arrow(name), QString(u'\u2193'));
    QCOMPARE(access->text(QAccessible::Description), QString("Sorted descending"));
    QTRY_COMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
    QStringList reversed = shownNames();
    // The names in this case are all different, so the descending order has to be the exact
    // reverse; equal names would keep their order and break this.
    std::reverse(reversed.begin(), reversed.end());
    QCOMPARE(reversed, names);
    QVERIFY(grab("sorted-by-name-descending"));
    QTest::keyClick(window(), Qt::Key_Return);
    QVERIFY(panel()->property("sortAscending").toBool());
    QVERIFY(laidOut());
    QVERIFY(m_page->click(added));
    QCOMPARE(panel()->property("sortColumn").toString(), QString("addedAt"));
    QVERIFY(panel()->property("sortAscending").toBool());
    QCOMPARE(arrow(name), QString());
    QCOMPARE(arrow(added), QString(u'\u2191'));
    QCOMPARE(access->text(QAccessible::Description), QString("Click to sort ascending"));
    names = shownNames();
    // file-00 carries the earliest time, 1 December. The entry without a time comes last here and
    // again after the direction is turned.
    QCOMPARE(names.first(), QString("file-00.txt"));
    QCOMPARE(names.last(), QString("undated.txt"));
    QVERIFY(m_page->click(added));
    names = shownNames();
    QVERIFY2(names.first().startsWith("a-very-long-name-"), qPrintable(names.first()));
    QCOMPARE(names.at(1), QString("broken.txt"));
    QCOMPARE(names.at(2), QString("file-13.txt"));
    QCOMPARE(names.last(), QString("undated.txt"));
    QVERIFY(grab("sorted-by-added-descending"));
}

// Open reaches the opener with the archive's folder; the timestamp button
// opens the dialog on its entry, which closes on a reload of the list and
// when the form shows another tab. Both stay in viewer mode.
void TestCaseFilesPanel::openAndTimestamp()
{
    m_harness->engine()->rootContext()->setContextProperty("ZKQ_VIEWER", true);
    QVERIFY(openForm(ListedCase));
    // By name, so that the rows in view are the first ones.
    QVERIFY(QMetaObject::invokeMethod(panel(), "sortFiles", Q_ARG(QVariant, "fileName")));
    // Earlier calls are kept by the opener, so the click is judged by the calls that come on top
    // of this count.
    const int calls = m_opener->calls().size();
    // Sorting rebuilds the rows, so they are waited for before their buttons are looked at.
    QTRY_VERIFY(rowItem("broken.txt", "caseFileOpen"));
    QVERIFY(!rowItem("broken.txt", "caseFileOpen")->isEnabled());
    QTRY_VERIFY(rowItem("file-00.txt", "caseFileOpen"));
    QQuickItem *enabled = rowItem("file-00.txt", "caseFileOpen");
    QVERIFY(enabled->isEnabled());
    QVERIFY(rowItem("file-00.txt", "caseFileTimestamp")->isEnabled());
    QVERIFY(!rowItem("file-00.txt", "caseFileRemove")->isVisible());
    QVERIFY(m_page->click(enabled));
    QVERIFY2(m_opener->waitForCalls(calls + 1), qPrintable(panel()->property("localError").toString() + files()->errorText() + QString::number(m_opener->calls().size())));
    // The opener gets a single argument, the URL of the folder that holds the archive and not that
    // of the archive itself.
    QCOMPARE(m_opener->calls().last(), QStringList{QUrl::fromLocalFile(filesFolder(ListedCase)).toString()});
    QCOMPARE(panel()->property("localError").toString(), QString());
    QVERIFY(grab("viewer-open"));

    const auto dialog = [this] { return openPopup(window(), "caseFileTimestampDialog"); };
    // The row's button is looked up again for each use, because a reload of the list may replace
    // the rows between the two calls.
    const auto showTimestamp = [&] {
        return laidOut() && m_page->click(rowItem("file-00.txt", "caseFileTimestamp"))
               && QTest::qWaitFor([&] { return dialog() != nullptr; });
    };
    QVERIFY(showTimestamp());
    QCOMPARE(dialog()->property("fileRecord").toMap().value("fileName").toString(),
             QString("file-00.txt"));
    QVERIFY(grab("timestamp-dialog"));
    // A reload of the list, as every finished operation brings.
    files()->refresh();
    QTRY_VERIFY(!dialog());
    QVERIFY(showTimestamp());
    item("casePages")->setProperty("currentIndex", 0);
    QTRY_VERIFY(!dialog());
}

// The delete prompt names the file; CANCEL keeps it, DELETE removes its
// archive, summary and receipt.
void TestCaseFilesPanel::deletion()
{
    QVERIFY(CaseFilesFixture::writeEntry(filesFolder(OpenCase), "doomed #1 & x.txt",
                                         "2026-12-15T21:05:31.123Z", OpenCase));
    // Gives the entry a receipt, so that its removal can be checked along with the archive and the
    // summary. It is written before the form opens and the model reads the folder.
    QVERIFY(putFile(filesFolder(OpenCase) + "/doomed #1 & x.txt.bchain.json", "{}"));
    QVERIFY(openForm(OpenCase));
    QTRY_VERIFY(rowItem("doomed #1 & x.txt", "caseFileRemove"));
    // The same item is clicked again after CANCEL, which relies on a refused deletion leaving the
    // rows of the list as they are.
    QQuickItem *remove = rowItem("doomed #1 & x.txt", "caseFileRemove");
    QVERIFY(laidOut());
    QVERIFY(m_page->click(remove));
    QTRY_VERIFY(openPopup(window(), "caseFileRemovePrompt"));
    QCOMPARE(text("caseFileRemoveDescription"),
             QString("Permanently delete the case copy of \"doomed #1 & x.txt\"? "
                     "The original source file is not affected."));
    QCOMPARE(item("caseFileRemoveDescription")->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(grab("delete-prompt"));
    QVERIFY(click("caseFileRemoveCancel"));
    QTRY_VERIFY(!openPopup(window(), "caseFileRemovePrompt"));
    QVERIFY(QFileInfo::exists(filesFolder(OpenCase) + "/doomed #1 & x.txt.zip"));
    QSignalSpy finished(files(), &CaseFilesModel::operationFinished);
    QVERIFY(m_page->click(remove));
    QVERIFY(click("caseFileRemoveAccept"));
    // The count is polled and not waited for with the spy, so a signal that arrives while the
    // click is still being handled is not missed.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 60000);
    QVERIFY2(finished.last().first().toBool(), qPrintable(finished.last().last().toString()));
    for (const char *suffix : {".zip", "-summary.json", ".bchain.json"})
        QVERIFY2(!QFileInfo::exists(filesFolder(OpenCase) + "/doomed #1 & x.txt" + suffix), suffix);
    QVERIFY(grab("deleted"));
}

// Runs the cases on a virtual display with a screen of 1280 by 1024, whatever the desktop the test
// is started from.
int main(int argc, char *argv[])
{
    return runOnOwnXvfb<TestCaseFilesPanel, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_casefilespanel.moc"
