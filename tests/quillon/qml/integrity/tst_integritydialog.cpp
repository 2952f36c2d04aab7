/*
 * Drives the integrity dialog in a window and compares what it shows with what the verifier
 * reports. The set-up builds three cases once, packages their acquisitions and closes one case
 * with a password; the tests then share that folder. Timing is steered: a held thread pool keeps a
 * run queued while the waiting state is checked, and a large second acquisition gives a cancel
 * time to land. A test that changes sealed files goes through changeFile(), and cleanup() puts the
 * originals back once the verifier is idle, so the next test finds the packages as they were made.
 */
#include "controller/quilloncontroller.h"

#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "casemanagerpackaging.h"
#include "casemanagerpagedriver.h"
#include "enginexvfbtestmain.h"
#include "finalizationservices.h"
#include "fullfilesystem.h"
#include "logcapture.h"
#include "quickitemsearch.h"
#include "tablerows.h"
#include "testfiles.h"
#include "threadpoolhold.h"

#include "archive/bit7zwrapper.h"
#include "cases/casefiles/casefilesmodel.h"
#include "database/case.h"
#include "foundation/systemvars.h"
#include "cases/integrity/integrityresultmodel.h"
#include "cases/integrity/integrityverifier.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"

#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>

#include <sys/mount.h>

namespace {

const QString MainCase = QStringLiteral("C-20260101-100000000UTC");
const QString EmptyCase = QStringLiteral("C-20260102-100000000UTC");
// Closed with CasePassword during the set-up, so its verification asks for a password first.
const QString SealedCase = QStringLiteral("C-20260103-100000000UTC");
const QString SealedAcquisition = QStringLiteral("A-20260103-110000000UTC");
const QStringList MainAcquisitions{QStringLiteral("A-20260101-110000000UTC"),
                                   QStringLiteral("A-20260101-120000000UTC"),
                                   QStringLiteral("A-20260101-130000000UTC")};
const QString CasePassword = QStringLiteral("Sealed-Pa55-word");
constexpr int LargeBytes = 48 * 1024 * 1024;
const QString Refused = QStringLiteral(
    "Verification could not start. Close any active acquisition or review and try again.");

// Fills size / 4 whole 32-bit words from a generator with a fixed seed, so the same size gives the
// same bytes on each call, and random content leaves compression little to shorten. The buffer
// starts uninitialised, so the size has to be a multiple of 4 for the last bytes to be defined;
// LargeBytes makes 12,582,912 words.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(84);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Gives the colour as "#RRGGBB" in capitals, without alpha, to match the literals of the tests.
// The item must exist: unlike textOf(), this does not accept null.
QString colourOf(const QQuickItem *item)
{
    return item->property("color").value<QColor>().name(QColor::HexRgb).toUpper();
}

// A missing item reads as an empty text, so a comparison with an expected text fails and prints
// both values instead of crashing the run.
QString textOf(const QQuickItem *item)
{
    return item ? item->property("text").toString() : QString();
}

} // namespace

// The integrity dialog as the case manager page opens it, over the real
// controller and verifier: packages made by the case manager's packaging and
// time-stamped by an authority of the test's own, a case closed with a
// password by the real closeCase, and the real 7zz.
class TestIntegrityDialog : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the first two once for the whole run, and init() and cleanup() around each
    // data row, so changed files are restored between the rows of one test too.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void stateTable_data();
    void stateTable();
    void wholeCaseRunsAtOnce();
    void cancelDuringSecond_data();
    void cancelDuringSecond();
    void emptyCaseIncomplete();
    void closedCasePassword_data();
    void closedCasePassword();
    void alteredCopy_data();
    void alteredCopy();
    void logKeepsReaderPlace();
    void refusedStart_data();
    void refusedStart();
    void warningUnderOutcome();

private:
    // This and the two accessors below reach through m_harness, so they hold only between the
    // set-up and cleanupTestCase().
    QuillonController *controller() const { return m_harness->controller(); }
    IntegrityVerifier *verifier() const { return controller()->integrity(); }
    CaseDataFolder *folder() const { return m_harness->folder(); }
    QObject *dialog() const;
    QQuickItem *item(const QString &name) const { return m_page->item(name); }
    bool shown(const QString &name) const;
    // Opens the dialog through the page's verify button for the case, or the
    // acquisition when given.
    bool openFor(const QString &caseId, const QString &uid = QString());
    bool waitFinished();
    // A press that lands while the window still settles can be lost: clicks
    // again until the condition holds, a few times at most.
    bool clickUntil(QQuickItem *target, const std::function<bool()> &done) const;
    // The shown cells of that name of the case table, top to bottom.
    QList<QQuickItem *> column(const QString &name) const;
    QStringList columnTexts(const QString &name) const;
    QString call(const char *function, const QVariant &argument) const;
    bool buildCases();
    bool addLargeFile();
    bool changeFile(const QString &path, const QByteArray &bytes);
    // The sealed hash list put back beside the archive, as a packaging that
    // met issues keeps it; removed again at cleanup.
    QString keepSealedList(const QString &uid);
    QString firstAcquisition() const;

    std::unique_ptr<FinalizationServices> m_servers;
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<CaseManagerPageDriver> m_page;
    // File path to its bytes before the first change; written back and emptied by cleanup().
    QHash<QString, QByteArray> m_originals;
    // Files a test added to a case folder; cleanup() removes them and fails when one is already
    // gone.
    QStringList m_created;
    // The second of the main case in the case's order: large enough that a
    // cancel sent when its check is reported reaches the check while it runs.
    QString m_large;
    // Holds the source file that refusedStart() attaches, apart from the case data.
    QTemporaryDir m_work;
};

// Entered before any thread starts: the warning test pins a run folder with
// a mount of its own.
static FullFileSystem *mountNamespace = nullptr;

// Looks the dialog up by its object name, open or not: refusedStart() takes it before it is shown.
// Whether it is open is asked through m_page->popup().
QObject *TestIntegrityDialog::dialog() const
{
    return m_page->window()->findChild<QObject *>(QStringLiteral("integrityDialog"));
}

// An item that is not found counts as not shown, so a check with !shown() holds for absent and
// hidden items alike.
bool TestIntegrityDialog::shown(const QString &name) const
{
    QQuickItem *found = item(name);
    return found && found->isVisible();
}

// Selects the row, waits until the details pane has switched to the matching page, 1 for a case
// and 2 for an acquisition, and only then clicks that page's verify button. It returns false at
// the first step that fails. True means that the dialog is open, not that a run has ended: an open
// case has started its run by then, a closed one waits for its password.
bool TestIntegrityDialog::openFor(const QString &caseId, const QString &uid)
{
    if (!m_page->select(caseId, uid))
        return false;
    const int page = uid.isEmpty() ? 1 : 2;
    if (!QTest::qWaitFor([&] { return m_page->detailsPage() == page; }))
        return false;
    return m_page->click(item(uid.isEmpty() ? "caseVerifyButton" : "acquisitionVerifyButton"))
           && QTest::qWaitFor([this] { return m_page->popup("integrityDialog"); });
}

// Gives the condition one second after each of up to five clicks, so a condition that never holds
// costs about five seconds. The target may be clicked more than once, so this suits clicks that
// can be repeated, such as focusing a field. A click that cannot be made ends the attempts at
// once.
bool TestIntegrityDialog::clickUntil(QQuickItem *target,
                                     const std::function<bool()> &done) const
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!m_page->click(target))
            return false;
        if (QTest::qWaitFor(done, 1000))
            return true;
    }
    return false;
}

// Busy ends just before finished, in the same step.
bool TestIntegrityDialog::waitFinished()
{
    // The spy is connected before busy() is read, so the end of a run cannot slip between the two.
    // An idle verifier gives true at once, without any signal; a running one has two minutes.
    QSignalSpy finished(verifier(), &IntegrityVerifier::finished);
    return !verifier()->busy() || finished.wait(120000);
}

QList<QQuickItem *> TestIntegrityDialog::column(const QString &name) const
{
    QList<QQuickItem *> cells;
    // The item tree may hold hidden cells and need not list the rows in their order on screen,
    // hence the filter here and the sort by scene position below. Callers index the result by row.
    for (QQuickItem *cell : findQuickItems(item("integrityCaseResults"), name))
        if (cell->isVisible())
            cells << cell;
    std::sort(cells.begin(), cells.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    return cells;
}

QStringList TestIntegrityDialog::columnTexts(const QString &name) const
{
    QStringList texts;
    for (QQuickItem *cell : column(name))
        texts << textOf(cell);
    return texts;
}

// Functions written in QML take and return QVariant, so both the argument and the result are
// passed as such. When the call cannot be made, the result stays invalid and reads as an empty
// text, which the comparison in stateTable() then rejects.
QString TestIntegrityDialog::call(const char *function, const QVariant &argument) const
{
    QVariant result;
    QMetaObject::invokeMethod(dialog(), function, Q_RETURN_ARG(QVariant, result),
                              Q_ARG(QVariant, argument));
    return result.toString();
}

// Reads the case selected in the controller, so a case has to be selected first. "First" follows
// the case's own order, which need not be that of MainAcquisitions. A case without acquisitions
// gives an empty id, as value(0) is then null.
QString TestIntegrityDialog::firstAcquisition() const
{
    const auto *first = qobject_cast<Acquisition *>(controller()->selectedCase()->acquisitions()
                                                        .value(0));
    return first ? first->uid() : QString();
}

// Adds the bare records only; the packages are made later in initTestCase(). EmptyCase gets no
// acquisition on purpose, for emptyCaseIncomplete() needs a case with nothing to check.
bool TestIntegrityDialog::buildCases()
{
    // mid(2, 8) takes the eight digits after "C-", so each case gets an external id of its own.
    for (const QString &id : {MainCase, EmptyCase, SealedCase})
        if (!folder()->addCase({id, "EXT-" + id.mid(2, 8), "Open", "integrity", {}}))
            return false;
    QStringList packaged = MainAcquisitions;
    packaged << SealedAcquisition;
    for (const QString &id : packaged) {
        const QString caseId = id == SealedAcquisition ? SealedCase : MainCase;
        if (!folder()->addAcquisition(caseId, {id, "Web", 0, 0, 1000, false}))
            return false;
    }
    return true;
}

// Asks the controller for the order of the acquisitions instead of assuming the one they were
// added in, since the large one has to be second in the order the verifier follows. The file is
// put beside the acquisition's database, and this must happen before the packaging for the archive
// to include it.
bool TestIntegrityDialog::addLargeFile()
{
    controller()->caseChanged(rowOf(controller()->caseModel(), "internalId", MainCase));
    const QList<QObject *> order = controller()->selectedCase()->acquisitions();
    if (order.size() != 3)
        return false;
    m_large = qobject_cast<Acquisition *>(order.at(1))->uid();
    // Undoes the selection made above just to read the order.
    controller()->caseChanged(-1);
    const QString large =
        QFileInfo(folder()->acquisitionDatabase(MainCase, m_large)).absolutePath()
        + "/large.bin";
    return writeFile(large, randomBytes(LargeBytes));
}

// The order of the steps matters: the records come before the start of the harness, the large file
// before the packaging, and the packages before SealedCase is closed. The tests rely on all of it
// and build no case themselves.
void TestIntegrityDialog::initTestCase()
{
    QVERIFY(m_work.isValid());
    m_servers = std::make_unique<FinalizationServices>();
    QVERIFY(m_servers->setUp());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(buildCases());
    QVERIFY(m_harness->start());
    QVERIFY(addLargeFile());
    // Set before the first package is finalized, so that the report comes from the test's own
    // service.
    SystemVars::GetInstance()->caseReportCreation =
        m_servers->reports().url(QString::fromLatin1(FinalizationServices::ReportPath));
    SessionInfo &session = *folder()->session;
    for (const QString &id : MainAcquisitions + QStringList{SealedAcquisition}) {
        // One session serves all four packages, so it is pointed at the right case and acquisition
        // before each of them.
        session.setCaseId(id == SealedAcquisition ? SealedCase : MainCase);
        session.setAcquisitionId(id);
        QVERIFY2(CaseManagerPackaging::packageAndFinalize(session, *folder()->storage, id, true),
                 qPrintable(id));
    }
    m_page = std::make_unique<CaseManagerPageDriver>(*m_harness);
    QTRY_VERIFY(m_page->window() && m_page->window()->isExposed());
    controller()->updateStorage();
    QTRY_VERIFY(m_page->caseRow(SealedCase) != -1);
    // closeCase() takes no case id and works on the selected case, so the selection has to come
    // first.
    controller()->caseChanged(rowOf(controller()->caseModel(), "internalId", SealedCase));
    controller()->closeCase(CasePassword, false);
    // Checked without waiting: the archive has to be written by the time closeCase() returns.
    QVERIFY(QFileInfo::exists(folder()->caseFolder(SealedCase) + ".zip"));
    QTRY_VERIFY(!m_page->popup("spinner"));
    // Closing a case may leave a message open. It is closed here because init() insists that no
    // modal popup is left before a test begins.
    if (QObject *message = m_page->popup("messagePopup"))
        QMetaObject::invokeMethod(message, "close");
    controller()->updateStorage();
    QTRY_VERIFY(m_page->caseRow(MainCase) != -1);
}

void TestIntegrityDialog::cleanupTestCase()
{
    // The reverse of the set-up: the page driver was built on the harness and goes before it, and
    // the servers go last, when nothing that could call them is left.
    m_page.reset();
    m_harness.reset();
    m_servers.reset();
}

// Lets each row start from rest, with no run, no modal popup and no open dialog. The long limit
// lets a run left over from a failed row come to its end.
void TestIntegrityDialog::init()
{
    QTRY_VERIFY_WITH_TIMEOUT(!verifier()->busy(), 120000);
    QTRY_COMPARE(m_page->window()->property("modalPopupCount").toInt(), 0);
    QTRY_VERIFY(!m_page->popup("integrityDialog"));
}

void TestIntegrityDialog::cleanup()
{
    // Files are put back only when no run reads them any more. This also covers a test that
    // stopped at a failed check with its run still going and the dialog open.
    QTRY_VERIFY_WITH_TIMEOUT(!verifier()->busy(), 120000);
    if (QObject *shownDialog = m_page->popup("integrityDialog"))
        QMetaObject::invokeMethod(shownDialog, "close");
    for (auto it = m_originals.cbegin(); it != m_originals.cend(); ++it)
        QVERIFY(writeFile(it.key(), it.value()));
    m_originals.clear();
    for (const QString &path : std::as_const(m_created))
        QVERIFY(QFile::remove(path));
    m_created.clear();
}

// Remembers the bytes from before the first change only, so a second change of the same file
// within a test cannot replace the original that cleanup() writes back. An original that reads as
// empty stops the change and gives false.
bool TestIntegrityDialog::changeFile(const QString &path, const QByteArray &bytes)
{
    if (!m_originals.contains(path))
        m_originals.insert(path, readFile(path));
    return !m_originals.value(path).isEmpty() && writeFile(path, bytes);
}

// Extracts the list from the acquisition's archive into the acquisition's folder, which it creates
// when needed, and returns the path. A list that is already there counts as a failure, so a file
// the test did not make is never entered for removal. Each failure returns an empty path, which
// alteredCopy() notices because it then has no bytes to change.
QString TestIntegrityDialog::keepSealedList(const QString &uid)
{
    const QString caseFolder = folder()->caseFolder(MainCase);
    const QString acquisitionFolder = caseFolder + "/" + uid;
    const QString list = acquisitionFolder + "/" + uid + "-hashlist.txt";
    Bit7zWrapper archives(QString(), nullptr);
    if (QFileInfo::exists(list) || !QDir().mkpath(acquisitionFolder)
        || !archives.extractFile(caseFolder + "/" + uid + "-archive.zip", uid + "-hashlist.txt",
                                 acquisitionFolder, QString(), {})
        || !QFileInfo::exists(list))
        return QString();
    // Entered only once the file is known to exist, since cleanup() fails on a path it cannot
    // remove.
    m_created << list;
    return list;
}

void TestIntegrityDialog::stateTable_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");
    QTest::newRow("pending") << "pending" << "Pending" << "#A5B7CD";
    QTest::newRow("checking") << "checking" << "Checking..." << "#F9C712";
    QTest::newRow("not-checked") << "not-checked" << "Not checked" << "#A5B7CD";
    QTest::newRow("verified") << "verified" << "Verified" << "#7DD3A6";
    QTest::newRow("altered") << "altered" << "Altered" << "#FF7777";
    QTest::newRow("incomplete") << "incomplete" << "Incomplete" << "#FFB76B";
    QTest::newRow("cancelled") << "cancelled" << "Cancelled" << "#A5B7CD";
    // From here on the states are not known ones. Their text falls back to "Incomplete", but the
    // colour stays that of "Pending" rather than the #FFB76B of a real incomplete result. The last
    // row shows that states are compared with regard to case.
    QTest::newRow("unknown") << "stale" << "Incomplete" << "#A5B7CD";
    QTest::newRow("empty") << "" << "Incomplete" << "#A5B7CD";
    QTest::newRow("other case of letters") << "Verified" << "Incomplete" << "#A5B7CD";
}

void TestIntegrityDialog::stateTable()
{
    QFETCH(QString, state);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    QCOMPARE(call("stateText", state), text);
    // The answer goes through QColor first, so the way the QML spells the colour makes no
    // difference.
    QCOMPARE(QColor(call("stateColor", state)).name().toUpper(), colour);
}

// An open case starts at once: the rows wait as "Pending" while the run is
// queued, only Cancel shows and nothing closes the dialog; the end keeps the
// last acquisition line, and Verify runs it again without reopening.
void TestIntegrityDialog::wholeCaseRunsAtOnce()
{
    // While the pool is held, the run is accepted and busy but does no work, so the queued state
    // can be examined without racing it.
    auto hold = std::make_unique<ThreadPoolHold>();
    QVERIFY(openFor(MainCase));
    QObject *popup = dialog();
    QVERIFY(popup->property("started").toBool());
    QVERIFY(verifier()->busy());
    QCOMPARE(textOf(item("integrityTarget")), MainCase);
    QVERIFY(!shown("integrityPassword"));
    QVERIFY(shown("integrityCancel"));
    QVERIFY(!shown("integrityVerify"));
    QVERIFY(!shown("integrityClose"));
    QVERIFY(!shown("integrityOutcome"));
    QVERIFY(!shown("integrityLogFrame"));
    QCOMPARE(textOf(item("integrityAcquisitionProgress")), "Preparing verification: " + MainCase);
    QCOMPARE(textOf(item("integrityAcquisitionCount")), QString("Acquisitions checked: 0 of 3"));
    QVERIFY(shown("integrityProgress"));
    QTRY_COMPARE(columnTexts("integrityCaseResultNumber"), (QStringList{"1", "2", "3"}));
    QCOMPARE(columnTexts("integrityCaseResultStatus"),
             (QStringList{"Pending", "Pending", "Pending"}));
    for (QQuickItem *cell : column("integrityCaseResultStatus"))
        QCOMPARE(colourOf(cell), QString("#A5B7CD"));
    for (QQuickItem *button : column("integrityCaseResultDetails"))
        QVERIFY(!button->isEnabled());
    QTest::keyClick(m_page->window(), Qt::Key_Escape);
    // The corner at (8, 8) lies outside the dialog, so this is the press that would dismiss an
    // ordinary popup.
    QTest::mouseClick(m_page->window(), Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(m_page->grab("integrity-case-queued"));
    QVERIFY(m_page->popup("integrityDialog"));
    QVERIFY(verifier()->busy());

    hold.reset();
    QVERIFY(waitFinished());
    QTRY_VERIFY(shown("integrityOutcome"));
    QCOMPARE(textOf(item("integrityOutcome")), QString("Verified"));
    QCOMPARE(colourOf(item("integrityOutcome")), QString("#EAF2FF"));
    // After the end the verifier still names the last acquisition it checked, which spares the
    // test from knowing the order of the case.
    const QString third = verifier()->acquisitionId();
    QCOMPARE(textOf(item("integrityAcquisitionProgress")), "Acquisition 3 of 3: " + third);
    QCOMPARE(textOf(item("integrityAcquisitionCount")), QString("Acquisitions checked: 3 of 3"));
    QCOMPARE(item("integrityProgress")->property("value").toDouble(), 100.0);
    QTRY_COMPARE(columnTexts("integrityCaseResultStatus"),
                 (QStringList{"Verified", "Verified", "Verified"}));
    QCOMPARE(colourOf(column("integrityCaseResultStatus").at(1)), QString("#7DD3A6"));
    // The first row has to be the first acquisition in the case's order, not just any of the
    // three.
    QCOMPARE(textOf(column("integrityCaseResultId").at(0)), firstAcquisition());
    QVERIFY(!shown("integrityMessage"));
    QVERIFY(shown("integrityVerify") && shown("integrityClose") && !shown("integrityCancel"));
    QVERIFY(m_page->grab("integrity-case-verified"));

    // A clean record: its id with the state, and the files checked.
    QList<QQuickItem *> details = column("integrityCaseResultDetails");
    QVERIFY(details.at(0)->isEnabled());
    QVERIFY(m_page->click(details.at(0)));
    QObject *detailsPopup = nullptr;
    QTRY_VERIFY((detailsPopup = m_page->popup("integrityResultDetails")));
    const QString recordText = textOf(item("integrityResultDetailsText"));
    // Exactly two lines mean that nothing was found: findings would follow the count of files as
    // further lines, as they do in alteredCopy().
    QCOMPARE(recordText.split('\n').size(), 2);
    QCOMPARE(recordText.section('\n', 0, 0), firstAcquisition() + ": Verified");
    QVERIFY(recordText.section('\n', 1, 1).startsWith("Files checked: "));
    QVERIFY(m_page->grab("integrity-case-details"));
    // The arguments are whether the whole case is meant, the case id and whether the case is
    // closed. Showing the dialog again while the details are open has to close them and begin
    // anew.
    QVERIFY(QMetaObject::invokeMethod(popup, "show", Q_ARG(QVariant, true),
                                      Q_ARG(QVariant, MainCase), Q_ARG(QVariant, false)));
    QTRY_VERIFY(!m_page->popup("integrityResultDetails"));
    QVERIFY(waitFinished());

    // Again by Verify: the outcome hides while busy and comes back.
    QTRY_VERIFY(shown("integrityVerify"));
    QSignalSpy reset(verifier(), &IntegrityVerifier::logReset);
    QVERIFY(m_page->click(item("integrityVerify")));
    // One reset for one press proves that the click began a run, even if that run is over before
    // the next line is reached.
    QCOMPARE(reset.size(), 1);
    // The run may have ended already, and the outcome is then rightly back, so it is required to
    // be hidden only while the verifier is busy.
    QVERIFY(verifier()->busy() ? !shown("integrityOutcome") : true);
    QVERIFY(waitFinished());
    QTRY_COMPARE(textOf(item("integrityOutcome")), QString("Verified"));
    QVERIFY(m_page->click(item("integrityClose")));
    QTRY_VERIFY(!m_page->popup("integrityDialog"));
}

void TestIntegrityDialog::cancelDuringSecond_data()
{
    QTest::addColumn<bool>("firstAltered");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("outcomeColour");
    QTest::addColumn<QString>("firstState");
    QTest::newRow("clean") << false << "Cancelled" << "#EAF2FF" << "Verified";
    // A finding outranks the cancel: with the first acquisition altered, the whole run ends as
    // "Altered" in the warning red and not as "Cancelled".
    QTest::newRow("first altered") << true << "Altered" << "#FF7777" << "Altered";
}

// Cancel while the second of three is checked: the first keeps its result,
// the second ends with the run, the third was never reached.
void TestIntegrityDialog::cancelDuringSecond()
{
    QFETCH(bool, firstAltered);
    QFETCH(QString, outcome);
    QFETCH(QString, outcomeColour);
    QFETCH(QString, firstState);
    // Selected before the dialog opens, because the order of the acquisitions and
    // firstAcquisition() are read from the selected case.
    QVERIFY(m_page->select(MainCase));
    // The large acquisition has to be the second one, or the cancel below would meet a short check
    // that could end before the click arrives.
    QCOMPARE(qobject_cast<Acquisition *>(controller()->selectedCase()->acquisitions().value(1))
                 ->uid(),
             m_large);
    if (firstAltered) {
        const QString archive = folder()->caseFolder(MainCase) + "/" + firstAcquisition()
                                + "-archive.zip";
        QByteArray bytes = readFile(archive);
        // Flips the lowest bit of the middle byte, 0x41 to 0x40 for example. The length stays the
        // same, so only the content can give the change away.
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x01);
        QVERIFY(changeFile(archive, bytes));
    }
    QSignalSpy progress(verifier(), &IntegrityVerifier::progressChanged);
    QVERIFY(openFor(MainCase));
    // The index counts from 1, so the loop ends as soon as the second acquisition is at work. It
    // also ends when the run is over, so that a missed moment fails at the comparison below
    // instead of waiting for a signal that will not come.
    while (verifier()->busy() && verifier()->acquisitionIndex() < 2)
        QVERIFY(progress.wait(60000));
    QCOMPARE(verifier()->acquisitionIndex(), 2);
    // The index tells which check has begun, this count how many have ended; during the second
    // check they are therefore 2 and 1.
    QCOMPARE(verifier()->completedAcquisitions(), 1);
    QCOMPARE(textOf(item("integrityAcquisitionProgress")),
             "Acquisition 2 of 3: " + m_large);
    QCOMPARE(textOf(item("integrityAcquisitionCount")), QString("Acquisitions checked: 1 of 3"));
    QTRY_COMPARE(columnTexts("integrityCaseResultStatus"),
                 (QStringList{firstState, "Checking...", "Pending"}));
    QList<QQuickItem *> details = column("integrityCaseResultDetails");
    // Finished rows open their details while the run goes on.
    QVERIFY(details.at(0)->isEnabled());
    QVERIFY(!details.at(1)->isEnabled());
    QVERIFY(!details.at(2)->isEnabled());
    QCOMPARE(colourOf(column("integrityCaseResultStatus").at(1)), QString("#F9C712"));
    // The row's name becomes part of the image names: "first altered" gives "first-altered".
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(m_page->grab("integrity-cancel-" + tag + "-running"));
    QVERIFY(m_page->click(item("integrityCancel")));
    QVERIFY(waitFinished());
    QTRY_VERIFY(shown("integrityOutcome"));
    QCOMPARE(textOf(item("integrityOutcome")), outcome);
    QCOMPARE(colourOf(item("integrityOutcome")), outcomeColour);
    const QStringList states = columnTexts("integrityCaseResultStatus");
    QCOMPARE(states.value(0), firstState);
    QCOMPARE(states.value(2), QString("Not checked"));
    // The check the cancel stopped, with nothing found before it.
    QCOMPARE(states.value(1), QString("Cancelled"));
    QCOMPARE(colourOf(column("integrityCaseResultStatus").at(1)), QString("#A5B7CD"));
    // The cells are looked up again instead of reused, in case the table has replaced its rows
    // since the run was going.
    details = column("integrityCaseResultDetails");
    // The check that was stopped has a record to open; the third acquisition was never begun and
    // has none.
    QVERIFY(details.at(1)->isEnabled());
    QVERIFY(!details.at(2)->isEnabled());
    if (firstAltered)
        QCOMPARE(colourOf(column("integrityCaseResultStatus").at(0)), QString("#FF7777"));
    QVERIFY(m_page->grab("integrity-cancel-" + tag + "-ended"));
    QVERIFY(m_page->click(details.at(1)));
    QTRY_VERIFY(m_page->popup("integrityResultDetails"));
    QVERIFY(textOf(item("integrityResultDetailsText"))
                .startsWith(m_large + ": " + states.value(1) + "\nFiles checked: "));
    QVERIFY(m_page->grab("integrity-cancel-" + tag + "-details"));
    QVERIFY(m_page->click(item("integrityResultDetailsClose")));
    QTRY_VERIFY(!m_page->popup("integrityResultDetails"));
}

// A case without acquisitions: nothing to check is no verification.
void TestIntegrityDialog::emptyCaseIncomplete()
{
    // With nothing to check the run would be over almost at once. The hold keeps its first line on
    // show long enough to be read.
    auto hold = std::make_unique<ThreadPoolHold>();
    QVERIFY(openFor(EmptyCase));
    QCOMPARE(textOf(item("integrityAcquisitionProgress")), "Preparing verification: " + EmptyCase);
    QVERIFY(shown("integrityAcquisitionProgress"));
    hold.reset();
    QVERIFY(waitFinished());
    QTRY_VERIFY(shown("integrityOutcome"));
    QCOMPARE(textOf(item("integrityOutcome")), QString("Incomplete"));
    QVERIFY(!shown("integrityAcquisitionProgress"));
    QCOMPARE(textOf(item("integrityAcquisitionCount")), QString("Acquisitions checked: 0 of 0"));
    QVERIFY(shown("integrityProgress"));
    // None of none is drawn as 0 percent and not as 100, in the value and in the width of the fill
    // alike, so that an empty case does not look completed.
    QCOMPARE(item("integrityProgress")->property("value").toDouble(), 0.0);
    QCOMPARE(findQuickItem(item("integrityProgress"), "integrityProgressFill")->width(), 0.0);
    QVERIFY(m_page->grab("integrity-empty-case"));
    // Idle: a press outside still leaves it open, Escape closes it.
    QTest::mouseClick(m_page->window(), Qt::LeftButton, {}, QPoint(8, 8));
    QVERIFY(m_page->popup("integrityDialog"));
    QTest::keyClick(m_page->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_page->popup("integrityDialog"));
}

void TestIntegrityDialog::closedCasePassword_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byEnter");
    QTest::addColumn<QString>("caseState");
    // Without the right password the case ends as "Incomplete" and not as "Altered": what cannot
    // be opened has not been shown to be changed.
    QTest::newRow("empty, by Verify") << "" << false << "Incomplete";
    QTest::newRow("wrong, by Enter") << "not-the-password" << true << "Incomplete";
    QTest::newRow("right, by Enter") << CasePassword << true << "Verified";
    QTest::newRow("right, by Verify") << CasePassword << false << "Verified";
}

// Nothing starts before Verify or Enter; the case package leads the table;
// the password goes to the run and nowhere else.
void TestIntegrityDialog::closedCasePassword()
{
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(QString, caseState);
    // Created before the dialog opens, so that the search at the end covers the typing, the run
    // and the closing.
    LogCapture log;
    QVERIFY(openFor(SealedCase));
    QObject *popup = dialog();
    QVERIFY(shown("integrityPassword"));
    QVERIFY(!popup->property("started").toBool());
    QVERIFY(!verifier()->busy());
    QVERIFY(shown("integrityVerify") && shown("integrityClose"));
    QVERIFY(!shown("integrityProgress") && !shown("integrityOutcome"));
    QVERIFY(column("integrityCaseResultRow").isEmpty());
    QVERIFY(shown("integrityCaseResultsHeader"));
    QCOMPARE(textOf(item("integrityCaseResultsIdHeader")), QString("ID"));
    QCOMPARE(textOf(item("integrityCaseResultsStatusHeader")), QString("Status"));
    QQuickItem *field = item("integrityPassword");
    QVERIFY(clickUntil(field, [field] { return field->hasActiveFocus(); }));
    m_page->type(typed);
    QCOMPARE(field->property("text").toString(), typed);
    // Both replacements together turn "right, by Enter" into "right-by-Enter" for the image names.
    const QString tag = QString(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-');
    QVERIFY(m_page->grab("integrity-closed-" + tag + "-password"));
    // Held only once the password is typed, just before the start, so that the queued rows can be
    // compared at leisure.
    auto hold = std::make_unique<ThreadPoolHold>();
    if (byEnter)
        QTest::keyClick(m_page->window(), Qt::Key_Return);
    else
        QVERIFY(m_page->click(item("integrityVerify")));
    // Compared without waiting: the start itself has to empty the field, not some later step of
    // the run.
    QCOMPARE(field->property("text").toString(), QString());
    QVERIFY(popup->property("started").toBool());
    QVERIFY(!shown("integrityPassword"));
    // The package of the case is marked as being checked while the run is still queued; its only
    // acquisition waits behind it. The package row carries no number, so the acquisition below it
    // is number 1.
    QTRY_COMPARE(columnTexts("integrityCaseResultStatus"),
                 (QStringList{"Checking...", "Pending"}));
    QCOMPARE(columnTexts("integrityCaseResultNumber"), (QStringList{"", "1"}));
    QCOMPARE(columnTexts("integrityCaseResultId"),
             (QStringList{"Case Package: " + SealedCase, SealedAcquisition}));
    QCOMPARE(colourOf(column("integrityCaseResultStatus").at(0)), QString("#F9C712"));
    QVERIFY(m_page->grab("integrity-closed-" + tag + "-queued"));
    hold.reset();
    QVERIFY(waitFinished());
    QTRY_VERIFY(shown("integrityOutcome"));
    QTRY_COMPARE(columnTexts("integrityCaseResultStatus").value(0), caseState);
    // The field returns after the run for another attempt, and it has to be typed again.
    QVERIFY(shown("integrityPassword"));
    QCOMPARE(field->property("text").toString(), QString());
    QQuickItem *caseDetails = column("integrityCaseResultDetails").value(0);
    QVERIFY(caseDetails && caseDetails->isEnabled());
    QVERIFY(clickUntil(caseDetails, [this] { return m_page->popup("integrityResultDetails"); }));
    const QString detailsText = textOf(item("integrityResultDetailsText"));
    // The table puts "Case Package: " before the id, whereas the details begin with the bare id.
    QVERIFY(detailsText.startsWith("Case Package: ") == false);
    QCOMPARE(detailsText.section('\n', 0, 0), SealedCase + ": " + caseState);
    // Checked in both directions: the finding has to be there when the case was not verified and
    // must be absent when it was.
    QCOMPARE(detailsText.contains("A valid archive password is required"),
             caseState != "Verified");
    QVERIFY(m_page->grab("integrity-closed-" + tag + "-details"));
    QVERIFY(m_page->click(item("integrityResultDetailsClose")));
    QTRY_VERIFY(!m_page->popup("integrityResultDetails"));
    QVERIFY(m_page->grab("integrity-closed-" + tag + "-outcome"));
    // Text typed after the run and never submitted must not outlive the dialog. The field can
    // still be read after closing, since the dialog is hidden and not destroyed.
    m_page->click(field);
    m_page->type("typed after");
    QVERIFY(m_page->click(item("integrityClose")));
    QTRY_VERIFY(!m_page->popup("integrityDialog"));
    QCOMPARE(field->property("text").toString(), QString());
    // An empty text is contained in every message, so the search would tell nothing for the row
    // that types none.
    if (!typed.isEmpty())
        QCOMPARE(log.messagesContaining(typed), QStringList());
    QCOMPARE(log.messagesContaining(CasePassword), QStringList());
}

void TestIntegrityDialog::alteredCopy_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("change");
    // The second column picks the kind of change. "byte" flips one bit, "hash" zeroes the
    // summary's digest inside the receipt, and "kept digest" zeroes one digest in a hash list that
    // is first put back beside the archive.
    QTest::newRow("evidence byte") << "-archive.zip"
                                   << "byte";
    QTest::newRow("time-stamp reply") << "-summary.json.tsr"
                                      << "byte";
    QTest::newRow("receipt") << BlockChain::RawFileSuffix << "hash";
    QTest::newRow("kept hash list") << "-hashlist.txt"
                                    << "kept digest";
}

// One acquisition with one of its sealed files, or a copy its folder keeps,
// changed: the outcome and the result list tell "Altered" with the
// verifier's finding, which names the changed file.
void TestIntegrityDialog::alteredCopy()
{
    QFETCH(QString, suffix);
    QFETCH(QString, change);
    // firstAcquisition() reads the selected case, so the selection comes before it.
    QVERIFY(m_page->select(MainCase));
    const QString uid = firstAcquisition();
    const QString path = change == "kept digest"
                             ? keepSealedList(uid)
                             : folder()->caseFolder(MainCase) + "/" + uid + suffix;
    QByteArray bytes = readFile(path);
    QVERIFY2(!bytes.isEmpty(), qPrintable(path));
    if (change == "byte") {
        // Seven eighths into the file: index 700 of 800 bytes. The file needs at least 8 bytes,
        // for below that size / 8 is 0 and the index would be the size itself.
        const int at = bytes.size() - bytes.size() / 8;
        bytes[at] = char(bytes.at(at) ^ 0x01);
    } else if (change == "kept digest") {
        static const QRegularExpression digest("\\t[0-9a-f]{64}\\t");
        // Latin-1 makes one character of each byte, so a position in the text is also the offset
        // in the bytes. The match begins at the tab, hence the + 1 below, which leaves both tabs
        // and the length of the line as they were.
        const QRegularExpressionMatch match = digest.match(QString::fromLatin1(bytes));
        QVERIFY(match.hasMatch());
        bytes.replace(match.capturedStart() + 1, 64, QByteArray(64, '0'));
    } else {
        const QString summary = folder()->caseFolder(MainCase) + "/" + uid + "-summary.json";
        // The receipt names the summary by its SHA-256. The digest is computed from the summary as
        // it stands, and finding it in the receipt first proves that the replacement does change
        // something. Its letter case is ignored both times.
        const QByteArray digest =
            QCryptographicHash::hash(readFile(summary), QCryptographicHash::Sha256).toHex();
        QString text = QString::fromUtf8(bytes);
        QVERIFY(text.contains(QString::fromLatin1(digest), Qt::CaseInsensitive));
        text.replace(QString::fromLatin1(digest), QString(64, '0'), Qt::CaseInsensitive);
        bytes = text.toUtf8();
    }
    // The kept list is then known to cleanup() twice, as changed and as created; it is written
    // back first and removed afterwards.
    QVERIFY(changeFile(path, bytes));
    QVERIFY(openFor(MainCase, uid));
    QVERIFY(waitFinished());
    QTRY_VERIFY(shown("integrityOutcome"));
    QCOMPARE(textOf(item("integrityOutcome")), QString("Altered"));
    QCOMPARE(colourOf(item("integrityOutcome")), QString("#FF7777"));
    const QVariantMap result = verifier()->results().value(0).toMap();
    const QString details = result.value("details").toString();
    // The finding has to give the full path of the changed file, not just its kind.
    QVERIFY2(details.contains(path), qPrintable(details));
    QQuickItem *list = item("integrityResultList");
    QVERIFY(list->isVisible());
    QTRY_VERIFY(findQuickItem(list, "integrityResults"));
    QList<QQuickItem *> entries;
    // The object named integrityResults sits among the entries it makes, as a QML Repeater does,
    // so its siblings are the entries and it is left out itself.
    for (QQuickItem *child : findQuickItem(list, "integrityResults")->parentItem()->childItems())
        if (child->objectName() != "integrityResults")
            entries << child;
    QCOMPARE(entries.size(), 1);
    // The list shows the same figures and findings as the verifier's result, with nothing added or
    // shortened.
    QCOMPARE(textOf(entries.at(0)), uid + ": Altered\nFiles checked: "
                                        + result.value("checkedFiles").toString() + "\n"
                                        + details);
    QCOMPARE(colourOf(entries.at(0)), QString("#FF7777"));
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(m_page->grab("integrity-altered-" + tag));
}

// The log follows its end only while the reader sits there untouched; lines
// of a whole-case run or before the start are not shown.
void TestIntegrityDialog::logKeepsReaderPlace()
{
    // Waiting for the password: not started.
    QVERIFY(openFor(SealedCase, SealedAcquisition));
    QQuickItem *log = item("integrityFileLog");
    // The test emits the verifier's own signal, so lines reach the dialog at a chosen moment
    // without a run behind them.
    emit verifier()->logAppended("[Verified] stray | before the start");
    QCOMPARE(textOf(log), QString());
    QVERIFY(m_page->click(item("integrityClose")));
    QTRY_VERIFY(!m_page->popup("integrityDialog"));

    {
        // The hold ends with this block, after the click on Cancel, so the cancel is sent while
        // the run is still queued.
        ThreadPoolHold hold;
        QVERIFY(openFor(MainCase));
        emit verifier()->logAppended("[Verified] stray | whole case");
        QCOMPARE(textOf(log), QString());
        QVERIFY(m_page->click(item("integrityCancel")));
    }
    QVERIFY(waitFinished());
    QTRY_VERIFY(shown("integrityClose"));
    QVERIFY(m_page->click(item("integrityClose")));
    QTRY_VERIFY(!m_page->popup("integrityDialog"));

    // Held again, so that no line of the real run mixes with the test's own while scroll positions
    // are compared.
    auto hold = std::make_unique<ThreadPoolHold>();
    QVERIFY(openFor(MainCase, m_large));
    QVERIFY(shown("integrityLogFrame"));
    QVERIFY(!shown("integrityCaseResultsFrame"));
    QQuickItem *view = item("integrityLogScroll");
    // The contentY at which the last line touches the lower edge: content 900 high in a view of
    // 300 gives 600. While everything fits, it is 0.
    const auto bottom = [view] {
        return std::max(0.0, view->property("contentHeight").toDouble() - view->height());
    };
    // Makes numbered lines without a final line break: lines(41, 40) runs from file-41 to file-80.
    // Each call below goes on where the last one stopped.
    const auto lines = [](int from, int count) {
        QStringList made;
        for (int n = from; n < from + count; ++n)
            made << QString("[Verified] held/file-%1.png | SHA2-256 / SHA3-256 / MD5").arg(n);
        return made.join('\n');
    };
    emit verifier()->logAppended(lines(1, 40));
    // The text has to be taller than the view first; otherwise the end and the top are the same
    // place and following it would prove nothing.
    QTRY_VERIFY(bottom() > 0);
    QTRY_COMPARE(view->property("contentY").toDouble(), bottom());
    emit verifier()->logAppended(lines(41, 40));
    QTRY_COMPARE(view->property("contentY").toDouble(), bottom());
    QVERIFY(m_page->grab("integrity-log-following"));

    // Scrolled up: the place stays.
    const QPointF at = view->mapToScene({40, 40});
    // An angle delta of 120 is one notch of an ordinary mouse wheel, and a positive one scrolls
    // towards the top. The event carries both the window's and the global position of a point
    // inside the log.
    QWheelEvent wheel(at, m_page->window()->mapToGlobal(at), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_page->window(), &wheel);
    QTRY_VERIFY(view->property("contentY").toDouble() < bottom());
    // The wheel flicks; the place is where the flick comes to rest.
    QTRY_VERIFY(!view->property("moving").toBool());
    const double place = view->property("contentY").toDouble();
    emit verifier()->logAppended(lines(81, 40));
    // Gives a jump to the end the chance to happen; without it, the unmoved position could pass
    // before the new lines had any effect.
    QCoreApplication::processEvents();
    QTRY_COMPARE(view->property("contentY").toDouble(), place);
    QVERIFY(m_page->grab("integrity-log-scrolled-up"));

    // A selection at the end: kept, and the end no longer followed.
    view->setProperty("contentY", bottom());
    QVERIFY(QMetaObject::invokeMethod(log, "select", Q_ARG(int, 10), Q_ARG(int, 30)));
    // The end as it was before the next lines. The view has to stay at this old value while the
    // real end moves further down.
    const double end = bottom();
    emit verifier()->logAppended(lines(121, 40));
    // Waits until the layout has taken in the new lines, since before that the position would be
    // unchanged in any case.
    QTRY_VERIFY(bottom() > end);
    QCoreApplication::processEvents();
    QCOMPARE(view->property("contentY").toDouble(), end);
    QCOMPARE(log->property("selectionStart").toInt(), 10);
    QCOMPARE(log->property("selectionEnd").toInt(), 30);
    QVERIFY(m_page->grab("integrity-log-selection"));

    // The real run's lines follow the held ones; the result list comes below.
    hold.reset();
    QVERIFY(waitFinished());
    QTRY_VERIFY(shown("integrityResultList"));
    QVERIFY(!verifier()->logText().isEmpty());
    // Only the last line is compared, because the log in the dialog also holds the lines sent by
    // the test, which the verifier's own text does not have.
    QVERIFY(textOf(log).endsWith(verifier()->logText().section('\n', -1)));
    // Below the log, once the layout has taken it in.
    QTRY_VERIFY(item("integrityResultList")->mapToScene({0, 0}).y()
                > item("integrityLogFrame")->mapToScene({0, 0}).y()
                      + item("integrityLogFrame")->height() - 1);
    QVERIFY(m_page->grab("integrity-log-finished"));

    // A new start clears it.
    QVERIFY(m_page->click(item("integrityVerify")));
    // Read straight after the click: the lines have to be gone when the new run starts, not when
    // its first lines arrive.
    QVERIFY(!textOf(log).contains("held/file-1.png"));
    QVERIFY(waitFinished());
    QTRY_VERIFY(shown("integrityResultList"));
}

void TestIntegrityDialog::refusedStart_data()
{
    QTest::addColumn<bool>("whole");
    QTest::addColumn<bool>("fileOperation");
    // Asks for a single acquisition while only the case is selected, so there is nothing to run
    // on.
    QTest::newRow("no acquisition selected") << false << false;
    // Asks for the whole case, which would be possible but for the attachment that is still being
    // saved.
    QTest::newRow("case-file operation running") << true << true;
}

// A refusal says so in the warning colour, shows no run and drops the password.
void TestIntegrityDialog::refusedStart()
{
    QFETCH(bool, whole);
    QFETCH(bool, fileOperation);
    LogCapture log;
    QVERIFY(m_page->select(MainCase));
    QObject *popup = dialog();
    // As for a closed case, so a typed password meets the refusal.
    QVERIFY(QMetaObject::invokeMethod(popup, "show", Q_ARG(QVariant, whole),
                                      Q_ARG(QVariant, MainCase), Q_ARG(QVariant, true)));
    QTRY_VERIFY(m_page->popup("integrityDialog"));
    QQuickItem *field = item("integrityPassword");
    QVERIFY(clickUntil(field, [field] { return field->hasActiveFocus(); }));
    m_page->type("refused-secret");
    // Created before the attachment starts, so that its end is counted even if it comes before the
    // wait further down.
    QSignalSpy operation(controller()->caseFiles(), &CaseFilesModel::operationFinished);
    if (fileOperation) {
        const QString source = m_work.filePath("attachment.bin");
        // The attachment has to be still at work when Verify is pressed; 8 MiB keep it occupied.
        QVERIFY(writeFile(source, randomBytes(8 * 1024 * 1024)));
        QVERIFY(controller()->caseFiles()->addFile(QUrl::fromLocalFile(source), "", false));
    }
    QVERIFY(m_page->click(item("integrityVerify")));
    QVERIFY(!popup->property("started").toBool());
    QVERIFY(!verifier()->busy());
    // The password goes with a refused start as well, so another attempt needs it typed anew.
    QCOMPARE(field->property("text").toString(), QString());
    QQuickItem *message = item("integrityMessage");
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(textOf(message), Refused);
    QCOMPARE(colourOf(message), QString("#FFB76B"));
    QVERIFY(!shown("integrityProgress") && !shown("integrityOutcome"));
    QVERIFY(shown("integrityVerify") && shown("integrityClose") && shown("integrityPassword"));
    if (fileOperation) {
        QObject *wait = nullptr;
        // This refusal is told twice, by the line in the dialog and by the page's own message. The
        // message is closed first, so that the buttons of the dialog can be reached again.
        QTRY_VERIFY((wait = m_page->popup("messagePopup")));
        QCOMPARE(wait->property("errorTitle").toString(), QString("PLEASE WAIT"));
        QVERIFY(m_page->grab("integrity-refused-file-operation"));
        QMetaObject::invokeMethod(wait, "close");
        // wait() sees only signals that come after it is called, so the count is looked at first.
        // Staying here until the operation has ended keeps it from running into the next test.
        QVERIFY(operation.size() == 1 || operation.wait(60000));
    } else {
        QVERIFY(m_page->grab("integrity-refused-no-acquisition"));
    }
    QVERIFY(m_page->click(item("integrityClose")));
    QTRY_VERIFY(!m_page->popup("integrityDialog"));
    QCOMPARE(log.messagesContaining("refused-secret"), QStringList());
}

// A run folder that cannot be removed: the verifier's warning stands under
// the outcome.
void TestIntegrityDialog::warningUnderOutcome()
{
    // Mounting needs a mount namespace private to this process, so without one the test is skipped
    // and not failed.
    if (!mountNamespace || !mountNamespace->available())
        QSKIP("no private mount namespace");
    const QDir temporary(folder()->storage->TempDirectory());
    QVERIFY(openFor(MainCase, m_large));
    // Waits for the run to create its working folder. Exactly one also shows that the runs before
    // it left none behind.
    QTRY_COMPARE(temporary.entryList({"integrity-*"}, QDir::Dirs).size(), 1);
    const QString runFolder = temporary.filePath(temporary.entryList({"integrity-*"},
                                                                     QDir::Dirs).at(0));
    // mount() takes the path in the encoding of the file system. The bytes are kept in a variable
    // because the pointer has to stay valid for the unmounting as well.
    const QByteArray pin = QFile::encodeName(runFolder + "/pinned");
    QVERIFY(QDir().mkpath(runFolder + "/pinned"));
    // A directory that something is mounted on cannot be removed, so the verifier fails to delete
    // its folder, whatever the rights of the user are.
    QVERIFY(mount("tmpfs", pin.constData(), "tmpfs", 0, "size=64k") == 0);
    // The mount counts only if it was in place before the run cleared up, so the run has to be
    // still going here.
    QVERIFY(verifier()->busy());
    QVERIFY(waitFinished());
    // Unmounted and removed before the dialog is examined, since a failed check leaves the test at
    // once and would leave the mount behind. The detaching form works even while something still
    // uses the mount.
    QVERIFY(umount2(pin.constData(), MNT_DETACH) == 0);
    QVERIFY(QDir(runFolder).removeRecursively());
    QTRY_VERIFY(shown("integrityOutcome"));
    // Nothing was found to be altered, yet files left behind are enough to keep the outcome from
    // being "Verified".
    QCOMPARE(textOf(item("integrityOutcome")), QString("Incomplete"));
    QQuickItem *message = item("integrityMessage");
    QVERIFY(message->isVisible());
    QCOMPARE(textOf(message), "Temporary verification files could not be deleted: " + runFolder);
    QCOMPARE(colourOf(message), QString("#FFB76B"));
    // Both positions are taken in the scene, as the two items may have different parents. Waiting
    // allows for a layout that is not done yet.
    QTRY_VERIFY(message->mapToScene({0, 0}).y()
                > item("integrityOutcome")->mapToScene({0, 0}).y());
    QVERIFY(m_page->grab("integrity-warning"));
}

int main(int argc, char *argv[])
{
    FullFileSystem mounts;
    // The object lives in main() until the tests have returned, so the pointer stays valid for all
    // of them.
    mountNamespace = &mounts;
    return runEngineTestOnOwnXvfb<TestIntegrityDialog>(argc, argv, {}, QSize(1280, 800));
}

#include "tst_integritydialog.moc"
