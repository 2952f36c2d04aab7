/*
 * Drives the case manager page in a real main window over a real controller, on an X display of
 * its own, and compares what tables, panes, clipboard, audit log and a local HTTP server show
 * after each step. The first setup writes the cases, acquisitions, receipts and attachments to the
 * data folder and only then starts the controller, so it finds them at its start. A test begins
 * with nothing selected, goes down through case, acquisition and evidence by mouse clicks or
 * forced rows, then changes the selected object and waits for the pane to follow. Harness, server
 * and loaded cases are shared by the whole run, so what one test sets on a record stays until it
 * is put back or the cases are loaded again. Qt Test runs the slots in the order of their
 * declaration, and the test that adds a case comes last.
 */
#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casefilesfixture.h"
#include "casemanagerharness.h"
#include "enginexvfbtestmain.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quickitemsearch.h"
#include "testfiles.h"
#include "windowgrab.h"

#include "cases/casefiles/casefileroutines.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "cases/tables/tableviewmodel.h"
#include "timestamping/blockchain.h"

#include <QBuffer>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>
#include <QtQuickTest/quicktest.h>

#include <functional>

#include <memory>

namespace {

// Tests turn these ids into row numbers through caseRow() just before a click. Some tests click
// the sort icons, so the place of a case in the table may differ from one test to the next and a
// fixed row number would pick another case.
const QString OpenCase = QStringLiteral("C-20240301-100000000UTC");
const QString SecondCase = QStringLiteral("C-20240201-100000000UTC");
// Closed cases whose packages differ in size alone.
const QString ClosedSmall = QStringLiteral("C-20240103-100000000UTC");
const QString ClosedHalf = QStringLiteral("C-20240102-100000000UTC");
const QString ClosedLarge = QStringLiteral("C-20240104-100000000UTC");
// The four acquisitions of the open case, one of each kind. The row of the web acquisition must
// not be the last one holding an acquisition: arrowKeysSelectAsClicks() steps from it to the row
// below and expects another acquisition there.
const QString WebId = QStringLiteral("A-20240301-100500000UTC");
const QString MobileId = QStringLiteral("A-20240301-100400000UTC");
const QString MailId = QStringLiteral("A-20240301-100300000UTC");
const QString ScreenId = QStringLiteral("A-20240301-100200000UTC");
// Web acquisitions of the second case, by what the browser recorded of their
// DNS over HTTPS mode.
const QString DohRefusedId = QStringLiteral("A-20240201-100300000UTC");
const QString DohAppliedId = QStringLiteral("A-20240201-100200000UTC");
const QString DohUnrecordedId = QStringLiteral("A-20240201-100100000UTC");
// Shared by the three records of the second case, so the texts dohOutcomeAsRecorded() expects
// differ by mode and recorded outcome alone.
const QString DohServer = QStringLiteral("https://doh.example/q");

// The values are both the current index of the details stack and the depth of the selection, and
// the order matters: selectDown() compares with >= to decide how far to go, and
// detailsPageFollowsDeepestSelection() uses < to decide what must be unselected. With
// AcquisitionPage, value 2, a case and an acquisition are selected but no evidence.
enum DetailsPage { EmptyPage, CasePage, AcquisitionPage, EvidencePage };

// The result is returned so that callers wrap it in QVERIFY: a picture that could not be saved
// fails the test. TEST_ARTIFACTS must be a string literal from the build, as QStringLiteral takes
// nothing else.
bool saveGrab(QQuickWindow *window, const QString &name)
{
    return saveWindowGrab(window, QStringLiteral(TEST_ARTIFACTS), name);
}

// A null item reads as an empty string, so a lookup that finds nothing shows up as a failed
// comparison with the expected text and not as a crash.
QString text(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

// The texts of the visible items of that name below root, top to bottom.
QStringList shownTexts(QQuickItem *root, const QString &name)
{
    // The search also returns hidden items. In Qt Quick isVisible() is false as soon as an
    // ancestor is hidden, so the texts of a whole hidden section drop out here although their own
    // visible flag was never touched.
    QList<QQuickItem *> items = findQuickItems(root, name);
    items.erase(std::remove_if(items.begin(), items.end(),
                               [](const QQuickItem *item) { return !item->isVisible(); }),
                items.end());
    // Items at the same height keep the order the search gave them, which is why the sort must be
    // stable. Column titles stand side by side on one line, and reading the third title by its
    // index depends on that order.
    std::stable_sort(items.begin(), items.end(), [](const QQuickItem *a, const QQuickItem *b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    QStringList texts;
    for (const QQuickItem *item : items)
        texts << text(item);
    return texts;
}

// The url is the part before the id: with an address ending in /tx/ and the id ID-1 the tests
// expect View to open /tx/ID-1, so it has to end in a slash. The submitted hash is the same for
// each entry, which lets tests expect the single value feed01 whatever the number of rows.
QJsonObject transaction(const QString &name, const QString &id, const QString &url)
{
    return {{"BlockchainName", name}, {"TransactionID", id}, {"ExplorerUrl", url},
            {"SubmittedHash", "feed01"}};
}

// The one member of a receipt stored while submission was switched off.
QJsonObject placeholderTransaction()
{
    // With neither explorer address nor hash, this entry is expected to give a row without buttons
    // and an empty submitted hash; see the "placeholder" row of receiptRowsAsStored_data().
    return {{"BlockchainName", "Blockchain"}, {"TransactionID", "Timestamp switched off"},
            {"ExplorerUrl", ""}, {"SubmittedHash", ""}};
}

// A package record as a summary describes it: name, size, hash and the
// receipt saved beside it.
FileInfo *packageRecord(QObject *owner, const QString &name, qint64 size,
                        const QList<QJsonObject> &transactions = {})
{
    // The hash is derived from the file name, so mobile.zip carries mobile.zip-sha256. A pane that
    // still shows the record of another package is then noticed by its hash as well as by its
    // name.
    auto *record = new FileInfo(owner);
    record->setFileName(name);
    record->setSize(size);
    record->hashInfo()->setSha2_256(name + "-sha256");
    // Entries are keyed from "1" up, so two transactions become the members "1" and "2".
    // QJsonObject orders its keys as text, which keeps the given order up to nine entries; a tenth
    // would sort between "1" and "2". Without transactions the receipt is an empty object.
    QJsonObject receipt;
    for (int i = 0; i < transactions.size(); ++i)
        receipt.insert(QString::number(i + 1), transactions.at(i));
    record->blockChain()->fromRaw(QString::fromUtf8(QJsonDocument(receipt).toJson()));
    return record;
}

// The summary a package leaves at stem + "-summary.json" and, with
// transactions, its blockchain receipt beside it, as the packaging writes
// them.
bool writePackageSummary(const QString &stem, const QString &fileName, qint64 size,
                         const QList<QJsonObject> &transactions = {})
{
    // Size and time are written as JSON strings, not numbers. The SHA2_256 value follows the same
    // rule as in packageRecord(), file name plus "-sha256", so panes filled from disk and panes
    // filled from a record set in memory can be checked in the same way.
    const QJsonObject information{{"File Name", fileName},
                                  {"File Size (in bytes)", QString::number(size)},
                                  {"File Creation TimeStamp", "1709287200000"},
                                  {"MD5 HASH", QString(32, 'a')},
                                  {"SHA2_256 HASH", fileName + "-sha256"},
                                  {"SHA3_256 HASH", QString(64, 'c')}};
    QJsonObject receipt;
    for (int i = 0; i < transactions.size(); ++i)
        receipt.insert(QString::number(i + 1), transactions.at(i));
    // The stem is a path without suffix. For a closed case it is the path of the case folder
    // itself, so the summary lies beside that folder; for an acquisition it is a path inside the
    // case folder. Without transactions no receipt file is written at all, which is not the same
    // as an empty receipt.
    return putFile(stem + "-summary.json",
                   QJsonDocument(QJsonObject{{"File information", information}}).toJson())
           && (transactions.isEmpty()
               || putFile(stem + BlockChain::RawFileSuffix, QJsonDocument(receipt).toJson()));
}

} // namespace

// The case manager page as the investigator meets it in the real main window
// over the real controller: the three linked tables, the selection the
// controller is told, and the details pane of the deepest selection. One
// controller for all cases: it holds the splash for eight seconds.
class TestCaseManagerPage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once before the first test and cleanupTestCase() once after the
    // last; init() runs before each test function and again before each row of its data table. A
    // slot ending in _data only fills the table of the test it is named after.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void caseClickTellsControllerInOrder();
    void arrowKeysSelectAsClicks();
    void detailsPageFollowsDeepestSelection_data();
    void detailsPageFollowsDeepestSelection();
    void forcedRowsRunSelectionAgain();
    void reloadLeavesNothingSelected_data();
    void reloadLeavesNothingSelected();
    void evidenceColumnAndMailLine();
    void busyControllerClosesPage_data();
    void busyControllerClosesPage();
    void splitterKeepsMinimumWidths();

    void acquisitionRowsByKind_data();
    void acquisitionRowsByKind();
    void acquisitionSettingTexts_data();
    void acquisitionSettingTexts();
    void secureDownloadRowOnlyWhenRecorded();
    void dohOutcomeAsRecorded_data();
    void dohOutcomeAsRecorded();
    void receiptOpensExplorerBelowList();
    void receiptOutsideWebNotLoaded();
    void receiptRowsAsStored_data();
    void receiptRowsAsStored();
    void receiptListScrollsByDragging();

    void casePaneWithoutSelection();
    void casePackageSize_data();
    void casePackageSize();
    void caseBulkList();
    void caseAttachedFilesWithReceipts();
    void casePreviewsOneAtATime();
    void casePreviewGoneWithItsRows();
    void casePreviewGoneBeforeItsPage();
    void attachedFileNameCopied();

    void evidenceValuesAndCopy();
    void evidenceCommentAndError();
    void evidenceLongUrlScrollsSideways();
    void evidenceSnapshotErrors();
    void evidenceReceiptHiddenByNextEvidence();

    void markupShownLiterally();
    void addedCaseSelectedWithoutClick();

private:
    // Valid from the setup in initTestCase() until cleanupTestCase() drops the harness; both
    // accessors dereference it without a check.
    QuillonController *controller() const { return m_harness->controller(); }
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QQuickItem *item(const QString &name) const;
    QQuickItem *cell(const QString &table, int row) const;
    bool clickRow(const QString &table, int row, Qt::MouseButton button = Qt::LeftButton);
    int detailsPage() const;
    int acquisitionRow(const QString &uid) const;
    int caseRow(const QString &id) const;
    // Static because it reads nothing but the model it is given; caseRow() and acquisitionRow()
    // differ only in which model they pass.
    static int rowOf(TableViewModel *model, const QString &uid);
    // From nothing selected down to the level given: the case, the
    // acquisition and its first evidence.
    void selectDown(int level, const QString &acquisition = WebId);
    void clickSortIcon(const QString &table);
    void click(QQuickItem *target, Qt::MouseButton button = Qt::LeftButton);
    void selectSecondCase();
    // The second case selected with a package of one receipt on the test's
    // server; readPackage() sets that record anew, as when it is read again.
    void selectPackagedCase();
    void readPackage();
    // The attachments of the second case: one in each receipt state.
    bool attachFiles();

    std::unique_ptr<CaseManagerHarness> m_harness;
    LocalHttpServer m_server;
};

void TestCaseManagerPage::initTestCase()
{
    // The server has to listen before anything else: its address is built into case texts and
    // receipts that are written to disk further down.
    QVERIFY(m_server.listen());
    // The two pages differ in title, so a test can tell from the title which receipt was really
    // loaded and drawn, and not merely which address was asked for. No other path gets a response
    // here.
    m_server.setResponse("/tx/ID-1", 200, "<html><head><title>first receipt</title></head>"
                         "<body style=\"background:#ffffff\"><h1>first receipt</h1></body></html>",
                         {{"Content-Type", "text/html"}});
    m_server.setResponse("/tx/ID-2", 200, "<html><head><title>second receipt</title></head>"
                         "<body><h1>second receipt</h1></body></html>",
                         {{"Content-Type", "text/html"}});
    // Everything the controller should find at its start goes between prepare(), which makes the
    // data folder usable, and start(). Files written later would need a reload to be seen.
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    CaseDataFolder *folder = m_harness->folder();
    // An image tag that points at the test's own server. It is put into an external id, a case
    // name and an acquisition name; were one of them drawn as rich text, the image would be
    // fetched and the request would show up in the server's list, which markupShownLiterally()
    // searches.
    const QString probe = "<img src=\"" + m_server.url("/leak.png") + "\">";
    QVERIFY(folder->addCase({OpenCase, "EXT-" + probe, "Open", "Harbour " + probe, {}}));
    QVERIFY(folder->addCase({SecondCase, "EXT-2", "Open", "second case", {}}));
    // The number after the name is the kind: 0 web, 1 mobile, 2 mail, 3 screen, as
    // acquisitionRowsByKind() expects them. The web acquisition needs at least two evidences,
    // since two of the evidence tests move on to row 1 of its table.
    QVERIFY(folder->addAcquisition(OpenCase, {WebId, "Shop " + probe, 0, 2, 60000, true}));
    QVERIFY(folder->addAcquisition(OpenCase, {MobileId, "Phone", 1, 1, 60000}));
    QVERIFY(folder->addAcquisition(OpenCase, {MailId, "Inbox", 2, 0, 60000}));
    QVERIFY(folder->addAcquisition(OpenCase, {ScreenId, "Desktop", 3, 0, 60000}));
    // The last three values are the requested mode, the server and the outcome. Mode 1 with
    // outcome 0 was asked for but not applied; mode 2 with outcome 1 was applied; mode 2 with
    // outcome -1 stands for a record without an outcome, which the pane shows like an applied one.
    QVERIFY(folder->addAcquisition(
        SecondCase, {DohRefusedId, "Refused", 0, 0, 60000, false, 1, DohServer, 0}));
    QVERIFY(folder->addAcquisition(
        SecondCase, {DohAppliedId, "Applied", 0, 0, 60000, false, 2, DohServer, 1}));
    QVERIFY(folder->addAcquisition(
        SecondCase, {DohUnrecordedId, "Older", 0, 0, 60000, false, 2, DohServer, -1}));
    const QString explorer = m_server.url("/tx/");
    // The sizes are chosen for the rounding in the package heading, which casePackageSize()
    // checks.
    const QList<QPair<QString, qint64>> closed{
        {ClosedSmall, 999999}, {ClosedHalf, 2500000}, {ClosedLarge, 1234567}};
    // mid(2, 8) cuts the date out of the id: C-20240103-100000000UTC gives EXT-20240103, so each
    // closed case has its own external id.
    for (const auto &[id, size] : closed) {
        QVERIFY(folder->addCase({id, "EXT-" + id.mid(2, 8), "Closed", "sealed", {}}));
        QVERIFY(writePackageSummary(folder->caseFolder(id), id + ".zip", size,
                                    {transaction("Chain A", "ID-1", explorer)}));
    }
    // The one receipt of an acquisition that lies on disk before the start. It has more rows than
    // the list in the pane can show, so receiptOpensExplorerBelowList() can check scrolling. The
    // fourth entry has only the name of a placeholder: it carries an explorer address and a hash
    // like the others.
    QVERIFY(writePackageSummary(folder->caseFolder(OpenCase) + "/" + WebId, WebId + ".zip", 2048,
                                {transaction("Chain A", "ID-1", explorer),
                                 transaction("Chain B", "ID-2", explorer),
                                 transaction("Chain C", "ID-3", explorer),
                                 transaction("Blockchain", "placeholder", explorer)}));
    QVERIFY(attachFiles());
    QVERIFY(m_harness->start());
    QVERIFY(window());
    // Mouse events and window grabs need a window that is on the screen, so nothing is clicked
    // before it is exposed.
    QTRY_VERIFY(window()->isExposed());
    // Until an acquisition is first picked the third evidence column is the
    // model's own.
    QTRY_COMPARE(shownTexts(item("evidenceTable"), "headerTitle").value(2), QString("Time stamp"));
}

void TestCaseManagerPage::cleanupTestCase()
{
    // Controller and window go while the server is still there to answer a page that is being
    // loaded. Left to the destructor, the members would go in reverse order and the server would
    // be first.
    m_harness.reset();
}

// Every case starts from nothing selected, as the page shows after a start.
void TestCaseManagerPage::init()
{
    // Only the case table is reset; the levels below are expected to follow. The check after it
    // does not wait, so the reset has to take effect within the call.
    QMetaObject::invokeMethod(item("caseModelTable"), "resetSelection");
    QCOMPARE(detailsPage(), int(EmptyPage));
}

// Searches the window anew at each call, which matters because rows and previews are rebuilt while
// the tests run. Many callers dereference the result at once, so the name must exist in the window
// whether or not the item is visible.
QQuickItem *TestCaseManagerPage::item(const QString &name) const
{
    return findQuickItem(window()->contentItem(), name);
}

// The first column's cell of that row.
QQuickItem *TestCaseManagerPage::cell(const QString &table, int row) const
{
    // Each column of a row has its own text item, two levels below the delegate that knows the row
    // number. Of the visible texts in the wanted row the one furthest left is taken. A row without
    // a delegate, for instance one not created yet, gives null.
    QQuickItem *best = nullptr;
    for (QQuickItem *text : findQuickItems(item(table), "tableCellText")) {
        QQuickItem *delegate = text->parentItem() ? text->parentItem()->parentItem() : nullptr;
        if (!delegate || delegate->property("row").toInt() != row || !text->isVisible())
            continue;
        if (!best || text->mapToScene({0, 0}).x() < best->mapToScene({0, 0}).x())
            best = text;
    }
    return best;
}

// True means that a click was sent, not that anything was selected: on a disabled page it is still
// true. False means the row has no cell at the moment. Callers that may come too early wrap the
// call in QTRY_VERIFY, which repeats it until the first click is sent and then stops.
bool TestCaseManagerPage::clickRow(const QString &table, int row, Qt::MouseButton button)
{
    QQuickItem *target = cell(table, row);
    if (!target)
        return false;
    const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
    QTest::mouseClick(window(), button, Qt::NoModifier, centre.toPoint());
    return true;
}

int TestCaseManagerPage::detailsPage() const
{
    return item("detail")->property("currentIndex").toInt();
}

int TestCaseManagerPage::caseRow(const QString &id) const
{
    return rowOf(controller()->caseModel(), id);
}

int TestCaseManagerPage::acquisitionRow(const QString &uid) const
{
    return rowOf(controller()->acquisitionModel(), uid);
}

// The id is expected in the first column. rowCountReal() leaves out the empty filler rows the
// table shows below its data, so those are not searched. An id that is not listed gives -1, which
// callers use to wait until a row has appeared.
int TestCaseManagerPage::rowOf(TableViewModel *model, const QString &uid)
{
    for (int row = 0; row < model->rowCountReal(); ++row)
        if (model->data(model->index(row, 0)).toString() == uid)
            return row;
    return -1;
}

void TestCaseManagerPage::selectDown(int level, const QString &acquisition)
{
    // Starts with a click on the case whatever is selected already, so it can be called several
    // times in one test to change from one acquisition to another. The checks return from this
    // helper only; a test whose selection failed is marked as failed but still runs on to its next
    // line.
    if (level >= CasePage) {
        QTRY_VERIFY(clickRow("caseModelTable", caseRow(OpenCase)));
        QTRY_VERIFY(controller()->selectedCase());
        QCOMPARE(controller()->selectedCase()->internalId(), OpenCase);
    }
    if (level >= AcquisitionPage) {
        // The acquisition table is filled as a result of selecting the case, so its row may not
        // exist yet right after the case click. Both the lookup and the click are repeated until
        // it does.
        QTRY_VERIFY(acquisitionRow(acquisition) != -1);
        QTRY_VERIFY(clickRow("acquisitionTable", acquisitionRow(acquisition)));
        QTRY_VERIFY(controller()->selectedAcquisition());
        QCOMPARE(controller()->selectedAcquisition()->uid(), acquisition);
    }
    if (level >= EvidencePage) {
        QTRY_VERIFY(clickRow("evidenceTable", 0));
        QTRY_VERIFY(controller()->selectedEvidence());
    }
    // Waiting for the page as well as for the controller makes sure that the pane already shows
    // the new selection when the test starts to read from it.
    QTRY_COMPARE(detailsPage(), level);
}

void TestCaseManagerPage::clickSortIcon(const QString &table)
{
    // Each of the three tables has a header and a sort area under the same names, so the search
    // must start from the table wanted.
    QQuickItem *area = findQuickItem(findQuickItem(item(table), "tableHeader"), "sortArea");
    QVERIFY(area);
    const QPointF centre = area->mapToScene({area->width() / 2, area->height() / 2});
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

void TestCaseManagerPage::click(QQuickItem *target, Qt::MouseButton button)
{
    QVERIFY(target);
    // A row just made is drawn where its layout puts it only at the next
    // polish; a click before that lands where the target is no longer.
    QVERIFY(QQuickTest::qWaitForPolish(window(), 20000));
    const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
    QTest::mouseClick(window(), button, Qt::NoModifier, centre.toPoint());
}

void TestCaseManagerPage::selectSecondCase()
{
    QVERIFY(clickRow("caseModelTable", caseRow(SecondCase)));
    // The pointer may be null or still that of the earlier case while the click is being handled,
    // so both are tested at each try.
    QTRY_VERIFY(controller()->selectedCase()
                && controller()->selectedCase()->internalId() == SecondCase);
    QTRY_COMPARE(detailsPage(), int(CasePage));
}

void TestCaseManagerPage::selectPackagedCase()
{
    selectSecondCase();
    readPackage();
}

void TestCaseManagerPage::readPackage()
{
    // Each call makes a new record with the same contents. To the pane it is another package, so
    // its receipt rows are built again although nothing in them differs; the preview tests use
    // this to remove rows beneath an open preview.
    Case *selected = controller()->selectedCase();
    QVERIFY(selected);
    selected->setArchive(packageRecord(selected, SecondCase + ".zip", 1234567,
                                       {transaction("Chain A", "ID-1", m_server.url("/tx/"))}));
}

bool TestCaseManagerPage::attachFiles()
{
    // With i from 0 to 4 the day runs from 20 down to 16, so stamped.txt is the newest and
    // failed.txt the oldest. caseAttachedFilesWithReceipts() relies on this for the numbers 1 to 5
    // in the list.
    const QString files = m_harness->folder()->caseFolder(SecondCase) + "/files";
    // Newest first in the list: the times give the order 1 to 5.
    const QStringList names{"stamped.txt", "disabled.txt", "bare.txt", "altered.txt",
                            "failed.txt"};
    for (int i = 0; i < names.size(); ++i)
        if (!CaseFilesFixture::writeEntry(files, names.at(i),
                                          QString("2026-12-%1T10:00:00.000Z").arg(20 - i),
                                          SecondCase))
            return false;
    // Writes the receipt beside the attachment, with its one entry under the key "res1". For
    // bare.txt it is never called: having no receipt file is that attachment's state.
    const auto receipt = [&](const QString &name, const QJsonObject &entry) {
        return putFile(files + "/" + name + ".bchain.json",
                       QJsonDocument(QJsonObject{{"res1", entry}}).toJson());
    };
    // The receipt covers the summary beside the attachment, not the attachment itself, so the
    // digest can only be taken after the loop above has written that summary.
    const QString digest = sha256sum(files + "/stamped.txt-summary.json");
    // Both the evidence id and the submitted hash of stamped.txt come from the digest, so its
    // receipt matches. The one of altered.txt carries neither and is reported as not belonging to
    // the file. The one of failed.txt is an empty file, which the pane reports as a timestamp that
    // is unavailable.
    return receipt("stamped.txt", {{"BlockchainName", "Chain A"},
                                   {"TransactionID", "FILE-TX"},
                                   {"EvidenceID", CaseFileRoutines::receiptId(digest)},
                                   {"SubmittedHash", digest},
                                   {"ExplorerUrl", m_server.url("/tx/")}})
           && receipt("disabled.txt", {{"BlockchainName", "Blockchain"},
                                       {"TransactionID", "Blockchain timestamp disabled"}})
           && receipt("altered.txt", {{"BlockchainName", "Chain A"},
                                      {"TransactionID", "OTHER"},
                                      {"EvidenceID", "CF-other"},
                                      {"SubmittedHash", QString(64, 'f')}})
           && putFile(files + "/failed.txt.bchain.json", {});
}

// The controller hears the levels below cleared before the case itself.
void TestCaseManagerPage::caseClickTellsControllerInOrder()
{
    // The capture must exist before the click, as the order is read from the log the controller
    // writes while it handles that click.
    LogCapture log;
    const int row = caseRow(SecondCase);
    QVERIFY(clickRow("caseModelTable", row));
    QTRY_COMPARE(detailsPage(), int(CasePage));
    QStringList told;
    // Only the select_ actions count, each joined with its result, so a cleared level reads as
    // "select_evidence -1". Other commands logged in between do not disturb the comparison.
    for (const QJsonObject &record : auditRecords(log.messages(), "manager_command"))
        if (record.value("action").toString().startsWith("select_"))
            told << record.value("action").toString() + " " + record.value("result").toString();
    // Evidence is told twice: once by itself and once more after the acquisition above it is
    // cleared. The whole list is compared, so an added, missing or moved call fails the test even
    // when the page ends up looking right.
    QCOMPARE(told, QStringList({"select_evidence -1", "select_acquisition -1",
                                "select_evidence -1",
                                "select_case " + QString::number(row)}));
    QCOMPARE(item("caseManager")->property("caseRow").toInt(), row);
    QVERIFY(saveGrab(window(), "page-case-selected"));
}

// Up and Down in a focused table run the same selection change as a click.
void TestCaseManagerPage::arrowKeysSelectAsClicks()
{
    // The click on the acquisition row also leaves its table focused, and key events go to the
    // item with focus. The log is opened only afterwards, so the single select_acquisition
    // expected below is the one caused by the Down key.
    selectDown(AcquisitionPage, WebId);
    const int web = acquisitionRow(WebId);
    LogCapture log;
    QTest::keyClick(window(), Qt::Key_Down);
    QTRY_COMPARE(item("acquisitionTable")->property("selectedRow").toInt(), web + 1);
    QTRY_VERIFY(controller()->selectedAcquisition()
                && controller()->selectedAcquisition()->uid() != WebId);
    QCOMPARE(detailsPage(), int(AcquisitionPage));
    QCOMPARE(auditRecords(log.messages(), "manager_command", "select_acquisition").size(), 1);
    QTest::keyClick(window(), Qt::Key_Up);
    QTRY_COMPARE(controller()->selectedAcquisition()->uid(), WebId);
}

void TestCaseManagerPage::detailsPageFollowsDeepestSelection_data()
{
    // "selected" is the depth to go down to first and "page" the page expected in the end.
    // "action" is empty for no further step, "filler" for a click below the last acquisition, or
    // else the name of the table whose sort icon is clicked.
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("page");
    QTest::newRow("case") << int(CasePage) << "" << int(CasePage);
    QTest::newRow("filler acquisition row") << int(AcquisitionPage) << "filler" << int(CasePage);
    QTest::newRow("acquisition") << int(AcquisitionPage) << "" << int(AcquisitionPage);
    QTest::newRow("evidence") << int(EvidencePage) << "" << int(EvidencePage);
    // Sorting a table drops its own selection and those below it, but not the ones above. From
    // evidence level, sorting the evidences leads back to the acquisition page, sorting the
    // acquisitions to the case page, and sorting the cases would leave nothing.
    QTest::newRow("evidence sorted") << int(EvidencePage) << "evidenceTable" << int(AcquisitionPage);
    QTest::newRow("acquisitions sorted")
        << int(EvidencePage) << "acquisitionTable" << int(CasePage);
    QTest::newRow("cases sorted") << int(AcquisitionPage) << "caseModelTable" << int(EmptyPage);
}

void TestCaseManagerPage::detailsPageFollowsDeepestSelection()
{
    QFETCH(int, selected);
    QFETCH(QString, action);
    QFETCH(int, page);
    selectDown(selected);
    // A filler row has no id to look up, so its place is worked out from the first row. With four
    // acquisitions the first empty row has index 4, and its middle lies 4.5 row heights below the
    // top of row 0.
    if (action == "filler") {
        // The row below the last acquisition holds none.
        const int filler = controller()->acquisitionModel()->rowCountReal();
        QQuickItem *first = cell("acquisitionTable", 0);
        const QPointF below =
            first->mapToScene({first->width() / 2, first->height() * (filler + 0.5)});
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, below.toPoint());
        QTRY_VERIFY(!controller()->selectedAcquisition());
        QVERIFY(controller()->selectedCase());
    } else if (!action.isEmpty()) {
        clickSortIcon(action);
    }
    QTRY_COMPARE(detailsPage(), page);
    // The page alone could be right while the controller still held an old object, so the levels
    // that the page says are unselected are checked in the controller too.
    if (page < AcquisitionPage)
        QVERIFY(!controller()->selectedAcquisition());
    if (page < EvidencePage)
        QVERIFY(!controller()->selectedEvidence());
    QVERIFY(saveGrab(window(), "page-" + QString(QTest::currentDataTag()).replace(' ', '-')));
}

// A row the controller forces is selected as after a click; -1 alone changes
// nothing, and the same row after -1 is told again.
void TestCaseManagerPage::forcedRowsRunSelectionAgain()
{
    // The log covers the whole test and told() counts from its start, so the numbers below add up:
    // 0 after -1 alone, 1 after the first forced row, 2 after the second.
    LogCapture log;
    const auto told = [&log](const QString &action) {
        return auditRecords(log.messages(), "manager_command", action).size();
    };
    controller()->setSelectedCaseRow(-1);
    QCOMPARE(detailsPage(), int(EmptyPage));
    QCOMPARE(told("select_case"), 0);
    const int open = caseRow(OpenCase);
    controller()->setSelectedCaseRow(open);
    QTRY_COMPARE(detailsPage(), int(CasePage));
    QCOMPARE(told("select_case"), 1);
    QCOMPARE(item("caseModelTable")->property("selectedRow").toInt(), open);
    // The page and the highlighted row look the same before and after this pair of calls. Only the
    // count in the log, going from 1 to 2, shows that the selection was run again.
    controller()->setSelectedCaseRow(-1);
    controller()->setSelectedCaseRow(open);
    QTRY_COMPARE(told("select_case"), 2);

    // The same rule one level down: -1 leaves the case page open, and the row after it opens the
    // acquisition.
    const int web = acquisitionRow(WebId);
    controller()->setSelectedAcqRow(-1);
    QCOMPARE(detailsPage(), int(CasePage));
    controller()->setSelectedAcqRow(web);
    QTRY_COMPARE(detailsPage(), int(AcquisitionPage));
    QCOMPARE(item("acquisitionTable")->property("selectedRow").toInt(), web);
    QCOMPARE(controller()->selectedAcquisition()->uid(), WebId);
    QCOMPARE(item("caseManager")->property("acqRow").toInt(), web);
}

void TestCaseManagerPage::reloadLeavesNothingSelected_data()
{
    // Rows reach the tables in two ways, by a click or forced by the controller, and a reload must
    // clear both.
    QTest::addColumn<bool>("forced");
    QTest::newRow("clicked rows") << false;
    QTest::newRow("forced rows") << true;
}

// A load lists the cases anew, maybe in another order: no row stays
// highlighted and no details page stays open of what the tables showed, and
// a case chosen afterwards starts with no acquisition.
void TestCaseManagerPage::reloadLeavesNothingSelected()
{
    QFETCH(bool, forced);
    if (forced) {
        // Set to -1 first, so that the row counts as a new one even if the controller still holds
        // the same number.
        controller()->setSelectedCaseRow(-1);
        controller()->setSelectedCaseRow(caseRow(OpenCase));
        QTRY_COMPARE(detailsPage(), int(CasePage));
        controller()->setSelectedAcqRow(-1);
        controller()->setSelectedAcqRow(acquisitionRow(WebId));
        QTRY_COMPARE(detailsPage(), int(AcquisitionPage));
    } else {
        selectDown(EvidencePage);
    }
    controller()->updateStorage();
    // The five are the open case, the second case and the three closed ones.
    // addedCaseSelectedWithoutClick() adds another to the same controller, so it has to stay
    // declared after this test.
    QTRY_COMPARE(controller()->caseModel()->rowCountReal(), 5);
    QVERIFY(!controller()->selectedCase());
    QCOMPARE(controller()->selectedCaseRow(), -1);
    QCOMPARE(detailsPage(), int(EmptyPage));
    for (const char *table : {"caseModelTable", "acquisitionTable", "evidenceTable"})
        QCOMPARE(item(table)->property("selectedRow").toInt(), -1);
    QVERIFY(saveGrab(window(), "page-reloaded-" + QString(QTest::currentDataTag()).replace(' ', '-')));

    // The row is looked up again after the load, because the order of the cases may have changed.
    // The empty acquisition level below shows that nothing chosen before the load comes back with
    // the case.
    QVERIFY(clickRow("caseModelTable", caseRow(OpenCase)));
    QTRY_COMPARE(detailsPage(), int(CasePage));
    QCOMPARE(controller()->selectedCase()->internalId(), OpenCase);
    QVERIFY(!controller()->selectedAcquisition());
    QCOMPARE(item("acquisitionTable")->property("selectedRow").toInt(), -1);
}

// The third evidence column is named by the kind of the last acquisition
// picked; the mail line counts the mails of the selected acquisition.
void TestCaseManagerPage::evidenceColumnAndMailLine()
{
    // Gives an empty string while the header has fewer than three titles, so the waiting
    // comparisons simply try again instead of reading past the end.
    const auto thirdTitle = [this]() {
        QStringList titles = shownTexts(item("evidenceTable"), "headerTitle");
        return titles.size() > 2 ? titles.at(2) : QString();
    };
    QQuickItem *mailLine = item("mailCountText");
    QVERIFY(!mailLine->isVisible());
    selectDown(AcquisitionPage, MobileId);
    QTRY_COMPARE(thirdTitle(), QString("Device ID"));
    selectDown(AcquisitionPage, WebId);
    QTRY_COMPARE(thirdTitle(), QString("Date"));
    QVERIFY(!mailLine->isVisible());
    QCOMPARE(text(mailLine), QString());

    selectDown(AcquisitionPage, MailId);
    Acquisition *mail = controller()->selectedAcquisition();
    // The line follows the acquisition's list of mails as it is replaced: three entries show it
    // with the count 3, and an empty list hides it again.
    mail->setMails({new Evidence(mail), new Evidence(mail), new Evidence(mail)});
    QTRY_VERIFY(mailLine->isVisible());
    QCOMPARE(text(mailLine), QString("Email Evidences Collected: 3"));
    QVERIFY(saveGrab(window(), "page-mail-acquisition"));
    mail->setMails({});
    QTRY_VERIFY(!mailLine->isVisible());
}

void TestCaseManagerPage::busyControllerClosesPage_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("verification") << "verification";
    QTest::newRow("evidence export") << "evidence export";
    QTest::newRow("review clean-up") << "review clean-up";
}

// While a verification, an evidence export or a review's clean-up runs the
// page takes no click: the selection stays.
void TestCaseManagerPage::busyControllerClosesPage()
{
    QFETCH(QString, work);
    QQuickItem *page = item("caseManager");
    // Declared for the whole function because the export writes into this directory; it is removed
    // only after the wait at the end has seen the work finish.
    QTemporaryDir out;
    QVERIFY(out.isValid());
    // The clean-up's removal waits behind the one pool thread until the
    // clicks are done.
    QThreadPool *pool = QThreadPool::globalInstance();
    // The limit belongs to the pool that the whole process shares, so it is remembered here and
    // put back by unhold() however the test ends.
    const int threads = pool->maxThreadCount();
    // Starts at zero, so the task that acquires it blocks until unhold() releases it.
    QSemaphore held;
    // Each kind of work reports its progress through a flag of its own; the branch that starts the
    // work also sets which flag the common part below watches.
    std::function<bool()> running;
    if (work == "verification") {
        // All three branches select something of the open case. The common part relies on it: it
        // clicks the second case and expects the open one to remain.
        selectDown(CasePage);
        QVERIFY(controller()->verifyIntegrity(true, QString()));
        running = [this] { return controller()->integrity()->property("busy").toBool(); };
    } else if (work == "evidence export") {
        selectDown(EvidencePage, WebId);
        controller()->downloadEvidence(out.filePath("evidence.zip"));
        running = [this] { return controller()->evidenceExportInProgress(); };
    } else {
        selectDown(AcquisitionPage, ScreenId);
        // The pool must be empty before it is cut down to one thread. Only then is the blocking
        // task sure to take that thread, so that whatever the clean-up puts into the pool has to
        // queue behind it.
        QVERIFY(pool->waitForDone(30000));
        pool->setMaxThreadCount(1);
        pool->start([&held] { held.acquire(); });
        controller()->cleanUpAfterReview();
        running = [this] { return controller()->reviewCleanupInProgress(); };
    }
    const auto unhold = [&] {
        held.release();
        pool->setMaxThreadCount(threads);
    };
    // A failing check returns from the function at once. Without the guard the pool thread would
    // then wait on the semaphore for good and the pool would keep its limit of one. For the other
    // two kinds of work unhold() changes nothing that matters: nobody waits, and the limit is set
    // to the value it has.
    auto stillHeld = qScopeGuard(unhold);
    QVERIFY(running());
    QVERIFY(!page->isEnabled());
    // The click is really sent, as clickRow() does not look at whether the page is enabled. The
    // proof that it was refused is the selected case, which must still be the open one.
    QVERIFY(clickRow("caseModelTable", caseRow(SecondCase)));
    QCOMPARE(controller()->selectedCase()->internalId(), OpenCase);
    QVERIFY(saveGrab(window(), "page-" + QString(QTest::currentDataTag()).replace(' ', '-')));
    // Dismissed first, so that unhold() runs once here, before the wait for the end of the work,
    // and not a second time when the function returns.
    stillHeld.dismiss();
    unhold();
    QTRY_VERIFY_WITH_TIMEOUT(!running(), 30000);
    QTRY_VERIFY(page->isEnabled());
    // What the work reports at its end is the controller's, not the page's.
    closeOpenPopups(window());
    // A modal popup left open would take the clicks of the next test, so this one ends only when
    // none is counted any more.
    QTRY_COMPARE(window()->property("modalPopupCount").toInt(), 0);
}

void TestCaseManagerPage::splitterKeepsMinimumWidths()
{
    QQuickItem *tables = item("tablesPane");
    QQuickItem *details = item("detailsPane");
    // In a window 1280 wide the two minimums, 750 and 350, leave at most 180 pixels for moving the
    // splitter.
    QVERIFY(tables->width() >= 750);
    QVERIFY(details->width() >= 350);
    QQuickItem *bar = item("splitterBar");
    QVERIFY(bar);
    QCOMPARE(bar->property("color").value<QColor>(), QColor("#315783"));
    QCOMPARE(bar->width(), 2.0);
    // Dragging the handle far to the left stops at the tables' minimum.
    const QPointF handle = bar->mapToScene({bar->width() / 2, bar->height() / 2});
    // The pointer goes 40 pixels aside first and then onto the bar. An earlier test may have left
    // it anywhere, and hovering is noticed only when the pointer comes in from outside. The colour
    // then tells the three states apart: idle, hovered, pressed.
    QTest::mouseMove(window(), (handle + QPointF(40, 0)).toPoint());
    QTest::mouseMove(window(), handle.toPoint());
    QTRY_COMPARE(bar->property("color").value<QColor>(), QColor("#4A90E2"));
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, handle.toPoint());
    QTRY_COMPARE(bar->property("color").value<QColor>(), QColor("#F9C712"));
    // 600 pixels is far more than the splitter can move. The tables are at most 1280 - 350 = 930
    // wide, and 930 - 600 = 330 would be well below their minimum if nothing stopped the bar.
    QTest::mouseMove(window(), (handle - QPointF(600, 0)).toPoint());
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier,
                        (handle - QPointF(600, 0)).toPoint());
    QTRY_VERIFY(tables->width() >= 750);
    QVERIFY(details->width() >= 350);
}

void TestCaseManagerPage::acquisitionRowsByKind_data()
{
    QTest::addColumn<QString>("acquisition");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    // Each data row lists what its kind must show and, as "hidden", the rows of all the other
    // kinds. A row that shows for too many kinds fails just like one that is missing.
    const QStringList web{"Exit Country:", "TOR:", "User Agent:", "DNS Over HTTPS:",
                          "System Network Traffic Dump (PCAP):", "Automatic Cookie Consent:"};
    const QStringList mail{"Mail Type:", "Mail Server:", "Mail User:"};
    QTest::newRow("web") << WebId << web << (mail + QStringList{"Mobile Device:"});
    QTest::newRow("mobile") << MobileId << QStringList{"Mobile Device:"} << (web + mail);
    QTest::newRow("mail") << MailId << mail << (web + QStringList{"Mobile Device:"});
    QTest::newRow("screen") << ScreenId << QStringList{}
                            << (web + mail + QStringList{"Mobile Device:"});
}

void TestCaseManagerPage::acquisitionRowsByKind()
{
    QFETCH(QString, acquisition);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    selectDown(AcquisitionPage, acquisition);
    QQuickItem *pane = item("acqdetail");
    Acquisition *selected = controller()->selectedAcquisition();
    // Set for each kind, not only for mail. The mail rows of the other acquisitions must therefore
    // be hidden because of the kind and not because there is no server to show.
    selected->setMailServer("imap.example");
    selected->setMailPort(993);
    QTRY_VERIFY(shownTexts(pane, "detailLabel").contains("Acquisition ID:"));
    // Some rows have labels with item names of their own, so the visible labels are gathered from
    // five names before they are compared.
    const QStringList labels = shownTexts(pane, "detailLabel")
                               + shownTexts(pane, "acquisitionMailServerLabel")
                               + shownTexts(pane, "acquisitionUserAgentLabel")
                               + shownTexts(pane, "acquisitionDohLabel")
                               + shownTexts(pane, "acquisitionCookieConsentLabel");
    for (const QString &label : shown)
        QVERIFY2(labels.contains(label), qPrintable(label));
    for (const QString &label : hidden)
        QVERIFY2(!labels.contains(label), qPrintable(label));
    // These four rows do not depend on the kind. The strings are compared in full, with or without
    // the colon as the pane has them.
    for (const char *always :
         {"Acquisition ID:", "Started at:", "Video Recording:", "Content Language"})
        QVERIFY2(labels.contains(always), always);
    if (shown.contains("Mail Server:"))
        QCOMPARE(shownTexts(pane, "acquisitionMailServerValue"),
                 QStringList{"imap.example:993"});
    QCOMPARE(shownTexts(pane, "acquisitionNameValue").value(0), selected->name());
    QVERIFY(saveGrab(window(), "acquisition-pane-" + QString(QTest::currentDataTag())));
}

void TestCaseManagerPage::acquisitionSettingTexts_data()
{
    // "property" names a property of the acquisition, "row" the item that shows its value, so one
    // test function covers both settings.
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shownAs");
    QTest::addColumn<QString>("row");
    QTest::newRow("consent 1") << "cookieConsentAction" << QVariant(1) << "Accept all"
                               << "acquisitionCookieConsentValue";
    QTest::newRow("consent 2") << "cookieConsentAction" << QVariant(2) << "Reject all"
                               << "acquisitionCookieConsentValue";
    QTest::newRow("consent 0") << "cookieConsentAction" << QVariant(0) << "Disabled"
                               << "acquisitionCookieConsentValue";
    // Only 1 and 2 have a text of their own; 0 and a value beyond the known ones both read as
    // Disabled.
    QTest::newRow("consent 3") << "cookieConsentAction" << QVariant(3) << "Disabled"
                               << "acquisitionCookieConsentValue";
    QTest::newRow("doh 0") << "dnsOverHttps" << QVariant(0) << "System https://doh.example/q"
                           << "acquisitionDohValue";
    QTest::newRow("doh 1") << "dnsOverHttps" << QVariant(1)
                           << "Secure With Fallback https://doh.example/q" << "acquisitionDohValue";
    // A mode above 1 reads as Secure Only: 5 here, and 2 in dohOutcomeAsRecorded().
    QTest::newRow("doh 5") << "dnsOverHttps" << QVariant(5) << "Secure Only https://doh.example/q"
                           << "acquisitionDohValue";
}

void TestCaseManagerPage::acquisitionSettingTexts()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    QFETCH(QString, shownAs);
    QFETCH(QString, row);
    selectDown(AcquisitionPage, WebId);
    Acquisition *web = controller()->selectedAcquisition();
    web->setDnsOverHttpsServers("https://doh.example/q");
    // setProperty() returns false for a name the class does not declare, so a misspelt name in the
    // data table fails here and does not pass unnoticed as a new dynamic property.
    QVERIFY(web->setProperty(qPrintable(property), value));
    QTRY_COMPARE(shownTexts(item("acqdetail"), row), QStringList{shownAs});
}

void TestCaseManagerPage::secureDownloadRowOnlyWhenRecorded()
{
    selectDown(AcquisitionPage, WebId);
    Acquisition *web = controller()->selectedAcquisition();
    QQuickItem *pane = item("acqdetail");
    // Setting the value records it; an older record holds none.
    web->setSecureDownload(true);
    // The value stays true and only the record flag is taken back, so this shows that the row
    // depends on the flag and not on the value. The same happens at the end with the value false.
    web->setSecureDownloadRecorded(false);
    QCOMPARE(shownTexts(pane, "acquisitionSecureDownloadLabel"), QStringList());
    web->setSecureDownloadRecorded(true);
    QTRY_COMPARE(shownTexts(pane, "acquisitionSecureDownloadValue"), QStringList{"Enabled"});
    web->setSecureDownload(false);
    QTRY_COMPARE(shownTexts(pane, "acquisitionSecureDownloadValue"), QStringList{"Disabled"});
    web->setSecureDownloadRecorded(false);
    QTRY_COMPARE(shownTexts(pane, "acquisitionSecureDownloadLabel"), QStringList());
}

void TestCaseManagerPage::dohOutcomeAsRecorded_data()
{
    QTest::addColumn<QString>("acquisition");
    QTest::addColumn<QString>("shownAs");
    // The note in brackets appears only for outcome 0, where the browser recorded that the mode
    // was not applied. The texts of the other two are the same although only one of them has a
    // recorded outcome.
    QTest::newRow("not applied") << DohRefusedId
                                 << "Secure With Fallback (requested; not applied) " + DohServer;
    QTest::newRow("applied") << DohAppliedId << "Secure Only " + DohServer;
    QTest::newRow("recorded before the outcome was") << DohUnrecordedId
                                                     << "Secure Only " + DohServer;
}

// The mode as the browser's record in the acquisition's database has it: one
// the engine did not apply is only what was asked for, as in the report.
void TestCaseManagerPage::dohOutcomeAsRecorded()
{
    QFETCH(QString, acquisition);
    QFETCH(QString, shownAs);
    // These acquisitions belong to the second case. selectDown() goes through the open case, so
    // the steps are made by hand here.
    selectSecondCase();
    QTRY_VERIFY(acquisitionRow(acquisition) != -1);
    QVERIFY(clickRow("acquisitionTable", acquisitionRow(acquisition)));
    QTRY_COMPARE(detailsPage(), int(AcquisitionPage));
    QCOMPARE(controller()->selectedAcquisition()->uid(), acquisition);
    QTRY_COMPARE(shownTexts(item("acqdetail"), "acquisitionDohValue"), QStringList{shownAs});
    QVERIFY(saveGrab(window(), "acquisition-pane-doh-"
                                   + QString(QTest::currentDataTag()).replace(' ', '-')));
}

// Several receipts in the short list; View shows the explorer page below it,
// another View replaces the address, another acquisition hides it.
void TestCaseManagerPage::receiptOpensExplorerBelowList()
{
    selectDown(AcquisitionPage, WebId);
    const QString explorer = m_server.url("/tx/");
    QQuickItem *pane = item("acqdetail");
    QQuickItem *list = findQuickItem(pane, "blockchainTransactions");
    // The four rows come from the receipt written to disk in initTestCase(); no record is set in
    // memory.
    QTRY_COMPARE(list->property("count").toInt(), 4);
    QCOMPARE(list->height(), 72.0);
    QCOMPARE(shownTexts(pane, "packageNameValue"), QStringList{WebId + ".zip"});
    QCOMPARE(shownTexts(pane, "packageHashValue"), QStringList{WebId + ".zip-sha256"});
    QCOMPARE(shownTexts(pane, "blockchainSubmittedHash"), QStringList{"feed01"});

    // The known text makes sure that ID-1 on the clipboard comes from this click and not from an
    // earlier test.
    QGuiApplication::clipboard()->setText("before");
    click(findQuickItem(list, "blockchainTransactionCopy"));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("ID-1"));

    QQuickItem *view = findQuickItem(list, "blockchainTransactionOpen");
    QQuickItem *explorerView = findQuickItem(pane, "acquisitionExplorer");
    QVERIFY(view && !explorerView->isVisible());
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      view->mapToScene({view->width() / 2, view->height() / 2}).toPoint());
    QTRY_VERIFY(explorerView->isVisible());
    // Two addresses are checked in turn: the one the explorer was given, then the one its inner
    // web view took over. The title comes last because it is known only when the server's page has
    // been loaded.
    QCOMPARE(explorerView->property("url").toString(), explorer + "ID-1");
    QQuickItem *page = findQuickItem(explorerView, "bchainView");
    QTRY_COMPARE(page->property("url").toString(), explorer + "ID-1");
    QTRY_COMPARE(page->property("title").toString(), QString("first receipt"));
    QTRY_VERIFY(!m_server.requests().isEmpty());
    QVERIFY(saveGrab(window(), "acquisition-pane-explorer"));

    // The second receipt's View, in the list's second row.
    // Four rows of 32 pixels: the list scrolls within its 72.
    QVERIFY(list->property("contentHeight").toReal() > list->height());
    QVERIFY(list->property("interactive").toBool());
    // Each row has an item named blockchainTransactionOpen, and a plain search would return the
    // one of the first row. So the row is found by its id first and the button then looked up
    // within it.
    QQuickItem *second = nullptr;
    for (QQuickItem *row : findQuickItems(list, "blockchainTransaction"))
        if (text(findQuickItem(row, "blockchainTransactionId")) == "ID-2")
            second = findQuickItem(row, "blockchainTransactionOpen");
    QVERIFY(second);
    QTRY_VERIFY(second->isVisible());
    // The second row spans 32 to 64 of the list's 72 pixels, so its button can be hit without
    // scrolling the list.
    const QPointF centre = second->mapToScene({second->width() / 2, second->height() / 2});
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QTRY_COMPARE(explorerView->property("url").toString(), explorer + "ID-2");

    // Scrolled down to the explorer page, another acquisition hides it and
    // shows its rows from the top.
    QQuickItem *frame = findQuickItem(pane, "acquisitionDetailFrame");
    // Only content taller than its frame can be scrolled. Waiting for that makes the scroll
    // position of 300 a real one before the next acquisition has to bring it back to 0.
    QTRY_VERIFY(frame->property("contentHeight").toReal() > frame->height());
    frame->setProperty("contentY", 300);
    QVERIFY(clickRow("acquisitionTable", acquisitionRow(MobileId)));
    QTRY_VERIFY(!explorerView->isVisible());
    QTRY_COMPARE(frame->property("contentY").toReal(), 0.0);
}

// A receipt's explorer address outside the web is text: View stays off and
// the view never loads it.
void TestCaseManagerPage::receiptOutsideWebNotLoaded()
{
    selectDown(AcquisitionPage, WebId);
    Acquisition *web = controller()->selectedAcquisition();
    // Three addresses that must be refused: a local file, a script, and one on the test's own
    // server with a user name put before the host. The last shows that a web scheme alone is not
    // enough. In the second the closing slashes turn the id appended to it into a script comment.
    web->setArchive(packageRecord(web, "web.zip", 2048,
                                  {transaction("Chain A", "ID-1", "file:///etc/"),
                                   transaction("Chain B", "ID-2", "javascript:alert(1)//"),
                                   transaction("Chain C", "ID-3",
                                               m_server.url("/tx/").replace("://", "://explorer@"))}));
    QQuickItem *pane = item("acqdetail");
    QQuickItem *list = findQuickItem(pane, "blockchainTransactions");
    QTRY_COMPARE(list->property("count").toInt(), 3);
    const QList<QQuickItem *> views = findQuickItems(list, "blockchainTransactionOpen");
    QCOMPARE(views.size(), 3);
    for (QQuickItem *view : views)
        QVERIFY(!view->isEnabled());
    QCOMPARE(shownTexts(pane, "blockchainTransactionId"), QStringList({"ID-1", "ID-2", "ID-3"}));
    QQuickItem *explorerView = findQuickItem(pane, "acquisitionExplorer");
    // The click goes to a disabled button and must have no effect; the explorer staying hidden is
    // the proof.
    click(views.first());
    QVERIFY(!explorerView->isVisible());
    // Opened anyway, the view stays blank.
    explorerView->setProperty("url", "file:///etc/passwd");
    // Sets by hand what View would set, and so goes round the disabled button. The inner view must
    // still show its blank page, which means that the address is checked there too and not only in
    // the list.
    pane->setProperty("bchainVisible", true);
    QCOMPARE(findQuickItem(explorerView, "bchainView")->property("url").toString(),
             QString("about:blank"));
    // The pane is one object for the whole run, so it is put back to hidden for the tests that
    // follow.
    pane->setProperty("bchainVisible", false);
}

void TestCaseManagerPage::receiptRowsAsStored_data()
{
    const QString explorer = m_server.url("/tx/");
    // "actions" is the number of rows that show Copy and View. It differs from the number of ids
    // only for the placeholder, which has one row and no action.
    QTest::addColumn<QList<QJsonObject>>("stored");
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<int>("actions");
    QTest::addColumn<QString>("hash");
    QTest::newRow("one") << QList<QJsonObject>{transaction("Chain A", "ID-1", explorer)}
                         << QStringList{"ID-1"} << 1 << "feed01";
    QTest::newRow("three") << QList<QJsonObject>{transaction("Chain A", "ID-1", explorer),
                                                  transaction("Chain B", "ID-2", explorer),
                                                  transaction("Chain C", "ID-3", explorer)}
                           << QStringList({"ID-1", "ID-2", "ID-3"}) << 3 << "feed01";
    QTest::newRow("placeholder") << QList<QJsonObject>{placeholderTransaction()}
                                 << QStringList{"Timestamp switched off"} << 0 << "";
    QTest::newRow("none") << QList<QJsonObject>{} << QStringList{} << 0 << "";
}

// Rows as the package's receipt stores them: the placeholder of a switched
// off submission has neither Copy nor View, and its id follows the name.
// Another acquisition starts from an empty hash.
void TestCaseManagerPage::receiptRowsAsStored()
{
    QFETCH(QList<QJsonObject>, stored);
    QFETCH(QStringList, ids);
    QFETCH(int, actions);
    QFETCH(QString, hash);
    selectDown(AcquisitionPage, MobileId);
    Acquisition *mobile = controller()->selectedAcquisition();
    mobile->setArchive(packageRecord(mobile, "mobile.zip", 1024, stored));
    QQuickItem *pane = item("acqdetail");
    QQuickItem *list = findQuickItem(pane, "blockchainTransactions");
    QTRY_COMPARE(list->property("count").toInt(), int(ids.size()));
    QTRY_COMPARE(shownTexts(list, "blockchainTransactionId"), ids);
    QCOMPARE(shownTexts(pane, "blockchainSubmittedHash"), QStringList{hash});
    // The first count takes all Copy items, hidden ones included; the next two take only those
    // shown. For the placeholder that makes 1 against 0: the button exists in the row but is not
    // visible.
    QCOMPARE(findQuickItems(list, "blockchainTransactionCopy").size(), ids.size());
    QCOMPARE(shownTexts(list, "blockchainTransactionCopy").size(), actions);
    QCOMPARE(shownTexts(list, "blockchainTransactionOpen").size(), actions);
    if (!stored.isEmpty() && actions == 0) {
        const QQuickItem *name = findQuickItem(list, "blockchainTransactionName");
        const QQuickItem *id = findQuickItem(list, "blockchainTransactionId");
        // The id begins 6 pixels after the right edge of the name, so the hidden buttons leave no
        // gap between the two.
        QCOMPARE(id->mapToScene({0, 0}).x(), name->mapToScene({name->width() + 6, 0}).x());
    }
    QVERIFY(saveGrab(window(), "acquisition-pane-receipt-" + QString(QTest::currentDataTag())));
    // Another acquisition without a package clears the hash.
    QVERIFY(clickRow("acquisitionTable", acquisitionRow(MailId)));
    QTRY_COMPARE(list->property("count").toInt(), 0);
    QCOMPARE(shownTexts(pane, "blockchainSubmittedHash"), QStringList{QString()});
    // The mobile acquisition has no package on disk. Taking the record away returns it to that
    // state for the tests that select it later.
    mobile->setArchive(nullptr);
}

// Three rows in the 72-pixel list: two whole, a part of the third, the rest
// reached by dragging.
void TestCaseManagerPage::receiptListScrollsByDragging()
{
    selectDown(AcquisitionPage, MobileId);
    Acquisition *mobile = controller()->selectedAcquisition();
    const QString explorer = m_server.url("/tx/");
    mobile->setArchive(packageRecord(mobile, "mobile.zip", 1024,
                                     {transaction("Chain A", "ID-1", explorer),
                                      transaction("Chain B", "ID-2", explorer),
                                      transaction("Chain C", "ID-3", explorer)}));
    QQuickItem *list = findQuickItem(item("acqdetail"), "blockchainTransactions");
    QTRY_COMPARE(list->property("count").toInt(), 3);
    QCOMPARE(list->height(), 72.0);
    // Three rows of 32 pixels make 96, so the list can be scrolled by 96 - 72 = 24 at most; that
    // is the position expected after the drag.
    QCOMPARE(list->property("contentHeight").toReal(), 96.0);
    QVERIFY(list->clip());
    QCOMPARE(list->property("contentY").toReal(), 0.0);
    QVERIFY(saveGrab(window(), "acquisition-pane-receipt-list-top"));
    // The drag starts 4 pixels above the lower edge of the list and goes up in ten steps of 8.
    // These 80 pixels are more than the 24 there are, so the list must also come to rest at its
    // end and not beyond it. Single steps are needed for the movement to be taken as a drag.
    const QPoint from = list->mapToScene({list->width() / 2, list->height() - 4}).toPoint();
    QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(window(), from - QPoint(0, step * 8));
    QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 80));
    QTRY_COMPARE(list->property("contentY").toReal(), 24.0);
    QVERIFY(saveGrab(window(), "acquisition-pane-receipt-list-dragged"));
    mobile->setArchive(nullptr);
}

void TestCaseManagerPage::casePaneWithoutSelection()
{
    QQuickItem *pane = item("casedetail");
    // The pane exists with nothing selected, and its fields must then be empty instead of keeping
    // the values of the case selected by the test before.
    for (const char *name : {"externalIdValue", "externalNameValue", "internalIdValue",
                                "internalNameValue", "caseDescription"})
        QCOMPARE(text(findQuickItem(pane, name)), QString());
    QVERIFY(!findQuickItem(pane, "casePackageSection")->isVisible());
    QVERIFY(!findQuickItem(pane, "caseBulkSection")->property("visible").toBool());
    QVERIFY(!findQuickItem(pane, "caseAttachedFilesSection")->property("visible").toBool());
    // An open case has no package part either.
    selectDown(CasePage);
    // The second case has no package on disk either; the tests that need one there set a record in
    // memory and take it away again.
    QVERIFY(!controller()->selectedCase()->archive());
    QVERIFY(!findQuickItem(pane, "casePackageSection")->isVisible());
    QCOMPARE(text(findQuickItem(pane, "internalIdValue")), OpenCase);
    QVERIFY(saveGrab(window(), "case-pane-open-case"));
}

void TestCaseManagerPage::casePackageSize_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<QString>("heading");
    // The heading counts a megabyte as 1,000,000 bytes: 1,234,567 gives 1.23, where 1,048,576 to
    // the megabyte would give 1.18. The last row checks the upper edge: 999,999 bytes round to
    // 1.00 and are still given in MB, not in a smaller unit.
    QTest::newRow("1,234,567") << ClosedLarge << "Case Package 1.23 MB";
    QTest::newRow("2,500,000") << ClosedHalf << "Case Package 2.50 MB";
    QTest::newRow("999,999") << ClosedSmall << "Case Package 1.00 MB";
}

// A closed case shows its package as its summary records it, with the
// package's receipts.
void TestCaseManagerPage::casePackageSize()
{
    QFETCH(QString, caseId);
    QFETCH(QString, heading);
    QVERIFY(clickRow("caseModelTable", caseRow(caseId)));
    QTRY_VERIFY(controller()->selectedCase()
                && controller()->selectedCase()->internalId() == caseId);
    QQuickItem *pane = item("casedetail");
    QTRY_VERIFY(findQuickItem(pane, "casePackageSection")->isVisible());
    QCOMPARE(text(findQuickItem(pane, "casePackageHeading")), heading);
    QCOMPARE(shownTexts(pane, "packageNameValue"), QStringList{caseId + ".zip"});
    QCOMPARE(shownTexts(pane, "packageHashValue"), QStringList{caseId + ".zip-sha256"});
    // The summary lies beside the case folder, so its path is the folder's path with a suffix. Its
    // hash is expected to be that of the file itself, whereas the package hash is the text
    // recorded inside the summary; no package file is written for these cases.
    const QString summary = m_harness->folder()->caseFolder(caseId) + "-summary.json";
    QCOMPARE(shownTexts(pane, "summaryNameValue"), QStringList{caseId + "-summary.json"});
    QCOMPARE(shownTexts(pane, "summaryHashValue"), QStringList{sha256sum(summary)});
    QCOMPARE(shownTexts(pane, "blockchainTransactionId"), QStringList{"ID-1"});
    QVERIFY(saveGrab(window(), "case-pane-package-" + QString(QTest::currentDataTag()).remove(',')));
}

void TestCaseManagerPage::caseBulkList()
{
    selectDown(CasePage);
    Case *selected = controller()->selectedCase();
    QQuickItem *bulk = findQuickItem(item("casedetail"), "caseBulkSection");
    QVERIFY(!bulk->isVisible());
    // The addresses are set before the flag and are still there when the flag is cleared, so it is
    // the flag and not the text that shows and hides the part. The leading plus sign of the first
    // line must reach the pane unchanged.
    selected->setBatchUrls("+https://a.example/\nhttps://b.example/\nhttps://c.example/");
    selected->setBatch(true);
    QTRY_VERIFY(bulk->isVisible());
    const QString urls = text(findQuickItem(bulk, "caseBulkUrls"));
    QCOMPARE(urls.split('\n').value(0), QString("+https://a.example/"));
    QCOMPARE(urls.split('\n').size(), 3);
    QVERIFY(saveGrab(window(), "case-pane-bulk"));
    selected->setBatch(false);
    QTRY_VERIFY(!bulk->isVisible());
}

// Attachments numbered in the model's order, each with its receipt state;
// a case without any hides the whole part.
void TestCaseManagerPage::caseAttachedFilesWithReceipts()
{
    QQuickItem *pane = item("casedetail");
    QQuickItem *section = findQuickItem(pane, "caseAttachedFilesSection");
    // The open case has no attachments and is selected first, so the part is seen hidden before
    // the second case shows it.
    selectDown(CasePage);
    QVERIFY(!section->isVisible());
    selectSecondCase();
    QTRY_VERIFY(section->isVisible());
    QCOMPARE(text(findQuickItem(section, "caseAttachedFilesHeading")), QString("Attached Files"));
    QCOMPARE(shownTexts(section, "caseAttachedFileNameLabel"),
             QStringList({"1. File Name:", "2. File Name:", "3. File Name:", "4. File Name:",
                          "5. File Name:"}));
    QCOMPARE(shownTexts(section, "caseAttachedFileText"),
             QStringList({"stamped.txt", "disabled.txt", "bare.txt", "altered.txt",
                          "failed.txt"}));
    QCOMPARE(shownTexts(section, "caseFileBlockchainStatus"),
             QStringList({"Blockchain timestamp", "Blockchain timestamp disabled",
                          "Not timestamped", "Blockchain receipt does not match this file",
                          "Blockchain timestamp unavailable"}));
    // Two colours for five states: the first for a timestamp that matches, is disabled or was
    // never made, the second for a receipt that does not match or cannot be read.
    QStringList colours;
    for (QQuickItem *line : findQuickItems(section, "caseFileBlockchainStatus"))
        colours << line->property("color").value<QColor>().name(QColor::HexRgb).toUpper();
    QCOMPARE(colours, QStringList({"#7FA2D0", "#7FA2D0", "#7FA2D0", "#F0B16E", "#F0B16E"}));
    // One id only. The receipts of disabled.txt and altered.txt hold transaction ids as well, but
    // these must not be shown as if they belonged to the file.
    QCOMPARE(shownTexts(section, "caseFileTransactionText"), QStringList{"FILE-TX"});
    QCOMPARE(shownTexts(section, "caseFileSubmittedHash"),
             QStringList{sha256sum(m_harness->folder()->caseFolder(SecondCase)
                                   + "/files/stamped.txt-summary.json")});
    // Copy hands the controller the id, never the explorer address.
    QGuiApplication::clipboard()->setText("before");
    click(findQuickItem(section, "caseFileTransactionCopy"));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("FILE-TX"));
    // Held to the pane's width: the texts wrap instead of widening it.
    QVERIFY(section->width() <= pane->width() - 44 + 0.5);
    QVERIFY(saveGrab(window(), "case-pane-attached-files"));
}

// One receipt preview in the pane: a file's closes the package's, and
// another case closes any and scrolls back.
void TestCaseManagerPage::casePreviewsOneAtATime()
{
    selectSecondCase();
    Case *selected = controller()->selectedCase();
    selected->setArchive(packageRecord(selected, SecondCase + ".zip", 1234567,
                                       {transaction("Chain A", "ID-1", m_server.url("/tx/"))}));
    QQuickItem *pane = item("casedetail");
    // This object is not a visual item, so it is found through the object tree and not by the
    // search for items. It keeps which preview is open: "current" is that preview, "visible" tells
    // whether there is one.
    QObject *previews = pane->findChild<QObject *>("caseBlockchainPreviewSelection");
    QVERIFY(previews);
    QQuickItem *packageView = nullptr;
    // The assignment inside the condition is repeated with each try, so the button is looked up
    // again until the rows for the new package record have been built. The extra parentheses mark
    // the assignment as intended.
    QTRY_VERIFY((packageView = findQuickItem(findQuickItem(pane, "caseBlockchain"),
                                             "blockchainTransactionOpen")));
    click(packageView);
    QQuickItem *packagePreview = findQuickItem(findQuickItem(pane, "caseBlockchain"),
                                               "inlineBlockchainPreview");
    QTRY_VERIFY(packagePreview->property("expanded").toBool());
    QTRY_COMPARE(findQuickItem(packagePreview, "bchainAddress")->property("text").toString(),
                 m_server.url("/tx/ID-1"));
    QVERIFY(previews->property("visible").toBool());
    QVERIFY(saveGrab(window(), "case-pane-package-preview"));

    QQuickItem *fileView = findQuickItem(findQuickItem(pane, "caseAttachedFilesSection"),
                                         "caseFileTransactionOpen");
    QVERIFY(fileView && fileView->isEnabled());
    QQuickItem *frame = findQuickItem(pane, "caseDetailFrame");
    // Bring the file's View into the view before clicking it.
    const QPointF inContent = fileView->mapToItem(frame->childItems().value(0), {0, 0});
    frame->setProperty("contentY", qMax<qreal>(0, inContent.y() - 100));
    QTRY_VERIFY(fileView->mapToScene({0, 0}).y() < window()->height() - 40);
    click(fileView);
    QQuickItem *filePreview = findQuickItem(findQuickItem(pane, "caseAttachedFilesSection"),
                                            "inlineBlockchainPreview");
    QTRY_VERIFY(filePreview->property("expanded").toBool());
    // Nothing closed the package preview by hand: opening the file's preview alone must do it.
    QTRY_VERIFY(!packagePreview->property("expanded").toBool());
    QTRY_COMPARE(findQuickItem(filePreview, "bchainAddress")->property("text").toString(),
                 m_server.url("/tx/FILE-TX"));
    QCOMPARE(filePreview->width(), filePreview->parentItem()->width());
    QVERIFY(saveGrab(window(), "case-pane-file-preview"));

    QVERIFY(clickRow("caseModelTable", caseRow(OpenCase)));
    QTRY_VERIFY(!previews->property("visible").toBool());
    QVERIFY(!previews->property("current").value<QObject *>());
    QTRY_COMPARE(frame->property("contentY").toReal(), 0.0);
    QCOMPARE(frame->property("contentX").toReal(), 0.0);
    // "selected" still points to the second case, although the controller has moved on to the open
    // one, so the package is taken from the case it was given to.
    selected->setArchive(nullptr);
}

// The case package's rows rebuilt under its open preview (the package
// record read again) leave no preview open.
void TestCaseManagerPage::casePreviewGoneWithItsRows()
{
    selectPackagedCase();
    QQuickItem *pane = item("casedetail");
    QObject *previews = pane->findChild<QObject *>("caseBlockchainPreviewSelection");
    QQuickItem *receipts = findQuickItem(pane, "caseBlockchain");
    QQuickItem *view = nullptr;
    QTRY_VERIFY((view = findQuickItem(receipts, "blockchainTransactionOpen")));
    click(view);
    QTRY_VERIFY(previews->property("visible").toBool());
    QQuickItem *list = findQuickItem(receipts, "blockchainTransactions");
    // At full height with the open preview in it: the pane scrolls, not the list.
    QTRY_COMPARE(list->height(), 32.0 + 520.0 + 6.0);
    QVERIFY(!list->property("interactive").toBool());
    readPackage();
    QTRY_VERIFY(!previews->property("current").value<QObject *>());
    QVERIFY(!previews->property("visible").toBool());
    // Back to the height of a single row: the new rows were built without a preview.
    QTRY_COMPARE(list->height(), 32.0);
    QVERIFY(saveGrab(window(), "case-pane-preview-rebuilt"));
    controller()->selectedCase()->setArchive(nullptr);
}

// The package's rows rebuilt in the same turn as its preview opens, before
// its page has started loading: the page's view goes with its row, and the
// page's navigation never reaches a view whose row is gone.
void TestCaseManagerPage::casePreviewGoneBeforeItsPage()
{
    selectPackagedCase();
    QQuickItem *pane = item("casedetail");
    QObject *previews = pane->findChild<QObject *>("caseBlockchainPreviewSelection");
    QQuickItem *receipts = findQuickItem(pane, "caseBlockchain");
    QQuickItem *preview = nullptr;
    // The preview belongs to the row and can be found while it is still closed, so it can be
    // opened by a direct call, without a click and its wait for a polish.
    QTRY_VERIFY((preview = findQuickItem(receipts, "inlineBlockchainPreview")));
    // Opened as its View button opens it, with no turn of the event loop
    // before the rows are read again.
    QVERIFY(QMetaObject::invokeMethod(preview, "open"));
    // A QPointer turns null when the object is deleted, so the loop below and the check after it
    // can see the view go without touching freed memory.
    QPointer<QQuickItem> view = findQuickItem(receipts, "bchainView");
    QVERIFY(view);
    // The signal is given as text, so no header of the web engine is needed here. A signature that
    // does not match the view leaves the spy invalid, which the next line catches.
    QSignalSpy asked(view, SIGNAL(navigationRequested(QWebEngineNavigationRequest*)));
    QVERIFY(asked.isValid());
    // Earlier tests loaded receipts from the same server, and one of those requests would be taken
    // for a page loaded by the view that is going.
    m_server.clearRequests();
    readPackage();
    // Events turned without deleting what was let go, as a busy event loop
    // does: the view that is going outlives its row while its page is asked for.
    const QDeadlineTimer bound(20000);
    // Ends when the view is gone, when its navigation was asked for, or after 20 seconds. The
    // check that follows accepts only the second: without it the test would not have met the
    // moment it is about.
    while (view && asked.isEmpty() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QVERIFY(!asked.isEmpty());
    // The waiting inside QTRY_VERIFY also carries out deferred deletions, which the loop above
    // left pending, so the view is expected to disappear here.
    QTRY_VERIFY(!view);
    // Only the page itself counts: an earlier page's icon may still be fetched.
    for (const LocalHttpServer::Request &request : m_server.requests())
        QVERIFY2(!request.target.startsWith("/tx/"), request.target.constData());
    QVERIFY(!previews->property("current").value<QObject *>());
    // The engine still serves the pane: the new row's preview shows its page.
    QQuickItem *reopened = nullptr;
    // The old button went with its row, so the new one has to be looked up.
    QTRY_VERIFY((reopened = findQuickItem(receipts, "blockchainTransactionOpen")));
    click(reopened);
    QQuickItem *address = nullptr;
    QTRY_VERIFY((address = findQuickItem(receipts, "bchainAddress")));
    QTRY_COMPARE(address->property("text").toString(), m_server.url("/tx/ID-1"));
    controller()->selectedCase()->setArchive(nullptr);
}

// A right click on a file name with nothing selected offers Copy of the
// whole name.
void TestCaseManagerPage::attachedFileNameCopied()
{
    selectSecondCase();
    QQuickItem *name = nullptr;
    // The search returns the first match, the name of the newest attachment, stamped.txt.
    QTRY_VERIFY((name = findQuickItem(item("casedetail"), "caseAttachedFileText")));
    QGuiApplication::clipboard()->setText("before");
    click(name, Qt::RightButton);
    QObject *menu = name->findChild<QObject *>("readOnlyCopyMenu");
    QTRY_VERIFY(menu && menu->property("opened").toBool());
    // The right click itself selects the whole name; that selection is what Copy takes.
    QCOMPARE(name->property("selectedText").toString(), QString("stamped.txt"));
    // Opened near the window's right edge, it stays inside the drawn frame.
    const int frame = window()->property("frameMargin").toInt();
    QVERIFY(frame > 0);
    // The content item holds the entries only. Its parent is the item drawn with background and
    // padding, so that one has to fit in the window.
    const auto *content = menu->property("contentItem").value<QQuickItem *>();
    QVERIFY(content && content->parentItem());
    const QQuickItem *drawn = content->parentItem();
    const QRectF shown = drawn->mapRectToScene(drawn->boundingRect());
    // The window area is reduced by the frame on all four sides and the whole menu must lie within
    // the rest. On failure the message gives the menu's position and size.
    QVERIFY2(QRectF(window()->contentItem()->boundingRect())
                 .marginsRemoved(QMarginsF(frame, frame, frame, frame))
                 .contains(shown),
             qPrintable(QString("menu at %1,%2 %3x%4")
                            .arg(shown.x()).arg(shown.y()).arg(shown.width()).arg(shown.height())));
    QVERIFY(saveGrab(window(), "case-pane-copy-menu"));
    QQuickItem *copy = nullptr;
    // The entry is fetched through the menu's own itemAt(), called by name, as the menu is known
    // here only as a QObject.
    QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, copy),
                                      Q_ARG(int, 0)));
    QVERIFY(copy);
    QCOMPARE(text(copy), QString("Copy"));
    // A click aims at the middle of the entry, so the entry must have been laid out and have a
    // width first.
    QTRY_VERIFY(copy->isVisible() && copy->width() > 0);
    click(copy);
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString("stamped.txt"));
}

// The evidence pane's values; Copy puts the URL on the clipboard, and with
// no evidence there is nothing to copy.
void TestCaseManagerPage::evidenceValuesAndCopy()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Stops at the acquisition, so the evidence pane has nothing to show yet. Copying is then
    // called directly and must leave the clipboard as it was.
    selectDown(AcquisitionPage, WebId);
    QQuickItem *pane = item("evdetail");
    QQuickItem *copy = findQuickItem(pane, "evidenceUrlCopy");
    clipboard->setText("before");
    QMetaObject::invokeMethod(pane, "copyUrl");
    QCOMPARE(clipboard->text(), QString("before"));
    QVERIFY(!findQuickItem(pane, "evidenceCommentValue")->isVisible());

    selectDown(EvidencePage, WebId);
    Evidence *evidence = controller()->selectedEvidence();
    // The address is changed on the evidence that is already selected, so the pane has to follow
    // the object and not just the selection.
    evidence->setURL("https://shop.example/item?id=7");
    QTRY_COMPARE(text(findQuickItem(pane, "evidenceUrlValue")), evidence->url());
    QCOMPARE(text(findQuickItem(pane, "evidenceIdValue")), evidence->uid());
    QCOMPARE(text(findQuickItem(pane, "evidenceInvestigatorValue")),
             controller()->selectedAcquisition()->investigator());
    QVERIFY(findQuickItem(pane, "evidenceCommentValue")->isVisible());
    QVERIFY(copy->isVisible());
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      copy->mapToScene({copy->width() / 2, copy->height() / 2}).toPoint());
    QTRY_COMPARE(clipboard->text(), evidence->url());
    QVERIFY(saveGrab(window(), "evidence-pane"));
}

// The comment comes from the acquisition's database; when it cannot be read
// the error line says so and the other values stay.
void TestCaseManagerPage::evidenceCommentAndError()
{
    const QString path = m_harness->folder()->acquisitionDatabase(OpenCase, WebId);
    // Writes to the acquisition's database over a second connection with a name of its own. Once a
    // statement fails the rest are skipped, and the result tells the caller so.
    const auto runSql = [&path](const QStringList &statements) {
        bool done = true;
        {
            QSqlDatabase database = QSqlDatabase::addDatabase("QSQLITE", "comment-writer");
            database.setDatabaseName(path);
            done = database.open();
            for (const QString &statement : statements)
                done = done && QSqlQuery(database).exec(statement);
            database.close();
        }
        // The connection may be removed only when no QSqlDatabase or QSqlQuery uses it any more.
        // The inner block ends before this line for that reason: it destroys the local object that
        // refers to the connection.
        QSqlDatabase::removeDatabase("comment-writer");
        return done;
    };
    selectDown(EvidencePage, WebId);
    const QString evidence = controller()->selectedEvidence()->uid();
    QVERIFY(runSql({"CREATE TABLE IF NOT EXISTS EvidenceMeta (Evidence_ID TEXT, Comment TEXT)",
                    "INSERT INTO EvidenceMeta (Evidence_ID, Comment) VALUES ('" + evidence
                        + "', 'Seen twice, once <b>bold</b>')"}));
    QQuickItem *pane = item("evdetail");
    // The comment was written after the evidence had been selected. Clicking the same row again
    // makes the page read it anew, which is also what the error text below tells the user to do.
    QVERIFY(clickRow("evidenceTable", 0));
    QTRY_COMPARE(text(findQuickItem(pane, "evidenceCommentValue")),
                 QString("Seen twice, once <b>bold</b>"));
    QVERIFY(!findQuickItem(pane, "evidenceCommentError")->isVisible());

    // The table is still there but has no Comment column, so a query for the comment fails, which
    // is not the same as a table without an entry for this evidence.
    QVERIFY(runSql({"DROP TABLE EvidenceMeta", "CREATE TABLE EvidenceMeta (Evidence_ID TEXT)"}));
    QVERIFY(clickRow("evidenceTable", 0));
    QQuickItem *error = findQuickItem(pane, "evidenceCommentError");
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(text(error), QString("Unable to load comment. Select the evidence again to retry."));
    QCOMPARE(error->property("color").value<QColor>(), QColor("#F9C712"));
    // Wrapped within the pane, not cut or widening it.
    QTRY_VERIFY(error->property("lineCount").toInt() > 1);
    QVERIFY(error->mapToItem(pane, {error->width(), 0}).x() <= pane->width());
    // The comment shown a moment ago must be gone, so that it is not taken for the result of the
    // failed read, while the id beside it stays.
    QCOMPARE(text(findQuickItem(pane, "evidenceCommentValue")), QString());
    QCOMPARE(text(findQuickItem(pane, "evidenceIdValue")), evidence);
    QVERIFY(saveGrab(window(), "evidence-pane-comment-error"));
    // The database is used by the later tests as well and is left without this table.
    QVERIFY(runSql({"DROP TABLE EvidenceMeta"}));
}

void TestCaseManagerPage::evidenceLongUrlScrollsSideways()
{
    selectDown(EvidencePage, WebId);
    QQuickItem *pane = item("evdetail");
    QQuickItem *frame = findQuickItem(pane, "evidenceDetailFrame");
    QQuickItem *bar = findQuickItem(pane, "detailHorizontalBar");
    // 400 characters without a break cannot fit the pane, so the content becomes wider than its
    // frame and the horizontal bar appears.
    const QString url = "https://shop.example/" + QString(400, 'x');
    controller()->selectedEvidence()->setURL(url);
    QTRY_VERIFY(frame->property("contentWidth").toReal() > frame->width());
    QVERIFY(bar->isVisible());
    QCOMPARE(text(findQuickItem(pane, "evidenceUrlValue")), url);
    QVERIFY(saveGrab(window(), "evidence-pane-long-url"));
    // Scrolled away, the next evidence is shown from the top left.
    frame->setProperty("contentX", 300);
    // Row 1 is the second evidence of the web acquisition.
    QVERIFY(clickRow("evidenceTable", 1));
    QTRY_COMPARE(frame->property("contentX").toReal(), 0.0);
}

void TestCaseManagerPage::evidenceSnapshotErrors()
{
    selectDown(EvidencePage, WebId);
    QQuickItem *snapshot = findQuickItem(item("evdetail"), "evidenceSnapshot");
    QQuickItem *error = findQuickItem(snapshot, "customImageError");
    // Larger than the whole window of 1280 by 800, so the viewer has to scale the picture down to
    // fit it, and the fitted scale must be below 1.
    QImage picture(1600, 900, QImage::Format_RGB32);
    picture.fill(QColor("#2E7D32"));
    QByteArray png;
    QBuffer buffer(&png);
    // The picture is encoded in memory and given as base64 text, the form in which the evidence
    // takes it; no file is involved.
    QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "PNG"));
    controller()->selectedEvidence()->setImageBase64(QString::fromLatin1(png.toBase64()));
    QTRY_VERIFY(snapshot->property("imageReady").toBool());
    QVERIFY(!error->isVisible());
    // Fitted: the whole picture in the viewer's height.
    QVERIFY(snapshot->property("fittedImageScale").toReal() < 1.0);
    QQuickItem *zoomIn = findQuickItem(snapshot, "zoomInButton");
    QQuickItem *image = findQuickItem(snapshot, "customImageImage");
    // The scale before the click is kept because its exact value depends on the size of the
    // viewer; zooming in only has to make it larger.
    const qreal fitted = image->scale();
    QVERIFY(zoomIn && image);
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      zoomIn->mapToScene({zoomIn->width() / 2, zoomIn->height() / 2}).toPoint());
    QTRY_VERIFY(image->scale() > fitted);
    QVERIFY(saveGrab(window(), "evidence-pane-snapshot"));
    // Replaces the picture with data the viewer cannot show. The error must appear although the
    // viewer held a good picture just before.
    controller()->selectedEvidence()->setImageBase64("bm90IGFuIGltYWdl");
    QTRY_VERIFY(error->isVisible());
    QCOMPARE(text(error), QString("Unable to load preview. Select the evidence again to retry."));
    QVERIFY(saveGrab(window(), "evidence-pane-undecodable"));
}

void TestCaseManagerPage::evidenceReceiptHiddenByNextEvidence()
{
    selectDown(EvidencePage, WebId);
    Evidence *evidence = controller()->selectedEvidence();
    // Only the first evidence gets a package, so the pane has a receipt to open before the move to
    // the next evidence.
    evidence->setArchive(packageRecord(evidence, evidence->uid() + ".zip", 4096,
                                       {transaction("Chain A", "ID-1", m_server.url("/tx/"))}));
    QQuickItem *pane = item("evdetail");
    QQuickItem *explorer = findQuickItem(pane, "evidenceExplorer");
    QQuickItem *view = nullptr;
    QTRY_VERIFY((view = findQuickItem(findQuickItem(pane, "evidenceBlockchain"), "blockchainTransactionOpen")));
    QCOMPARE(shownTexts(pane, "packageNameValue"), QStringList{evidence->uid() + ".zip"});
    click(view);
    QTRY_VERIFY(explorer->isVisible());
    QCOMPARE(explorer->property("url").toString(), m_server.url("/tx/ID-1"));
    QTRY_COMPARE(findQuickItem(explorer, "bchainView")->property("title").toString(),
                 QString("first receipt"));
    QVERIFY(saveGrab(window(), "evidence-pane-explorer"));
    QVERIFY(clickRow("evidenceTable", 1));
    // The controller's change is waited for first. After it the explorer must already be hidden,
    // which is why the last check does not wait.
    QTRY_VERIFY(controller()->selectedEvidence() != evidence);
    QVERIFY(!explorer->isVisible());
}

// Names, descriptions and comments come from cases that may be imported:
// shown as written, and an image they name is never fetched.
void TestCaseManagerPage::markupShownLiterally()
{
    m_server.clearRequests();
    selectDown(CasePage);
    // Must be put together exactly as in initTestCase(), since the texts shown are compared with
    // the ones written there.
    const QString probe = "<img src=\"" + m_server.url("/leak.png") + "\">";
    QQuickItem *description = findQuickItem(item("casedetail"), "caseDescription");
    QTRY_COMPARE(text(description), "Harbour " + probe);
    QCOMPARE(description->property("textFormat").toInt(), int(Qt::PlainText));
    QCOMPARE(text(findQuickItem(item("casedetail"), "externalIdValue")), "EXT-" + probe);
    selectDown(EvidencePage, WebId);
    controller()->selectedEvidence()->setURL("https://x.example/" + probe);
    QTRY_COMPARE(text(findQuickItem(item("evdetail"), "evidenceUrlValue")),
                 "https://x.example/" + probe);
    QVERIFY(saveGrab(window(), "markup-literal-evidence"));
    // A click on the acquisition that is already selected leads back from the evidence to the
    // acquisition pane, where its name with the image tag is drawn.
    QVERIFY(clickRow("acquisitionTable", acquisitionRow(WebId)));
    QTRY_COMPARE(shownTexts(item("acqdetail"), "acquisitionNameValue"),
                 QStringList{"Shop " + probe});
    QVERIFY(saveGrab(window(), "markup-literal"));
    // A request of the test's own, sent after the pane was drawn and grabbed,
    // arrives after any fetch the drawing would have started.
    QNetworkAccessManager network;
    // Only the end of this request matters, not its answer: no response is set for the path. The
    // reply is declared after the manager it came from and so is destroyed before it.
    std::unique_ptr<QNetworkReply> sentinel(network.get(QNetworkRequest(m_server.url("/after"))));
    QSignalSpy finished(sentinel.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait());
    for (const LocalHttpServer::Request &request : m_server.requests())
        QVERIFY2(request.target != "/leak.png", request.target.constData());
}

// A new case is selected by the controller in row 0, and its details shown
// without a click.
void TestCaseManagerPage::addedCaseSelectedWithoutClick()
{
    auto *fresh = new Case();
    fresh->setExternalName("Lighthouse");
    // The case goes over as a QObject pointer in a QVariant. The controller then selects this very
    // object, as the comparison below shows, so the test must not delete it.
    controller()->addCase(QVariant::fromValue<QObject *>(fresh));
    QTRY_COMPARE(detailsPage(), int(CasePage));
    QCOMPARE(controller()->selectedCase(), fresh);
    QCOMPARE(item("caseModelTable")->property("selectedRow").toInt(), 0);
    QTRY_COMPARE(text(findQuickItem(item("casedetail"), "externalNameValue")),
                 QString("Lighthouse"));
    QVERIFY(saveGrab(window(), "page-added-case"));
}

// The display is larger than the 750 and 350 pixels the two panes need together; the splitter and
// menu tests depend on that room.
int main(int argc, char *argv[])
{
    return runEngineTestOnOwnXvfb<TestCaseManagerPage>(argc, argv, {}, QSize(1280, 800));
}

#include "tst_casemanagerpage.moc"
