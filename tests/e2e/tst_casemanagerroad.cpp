#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "controllerbrowserbed.h"
#include "desktopdriver.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "managerwindowdriver.h"
#include "desktoptestmain.h"
#include "quickitemsearch.h"
#include "screengrab.h"
#include "signalwait.h"
#include "testfiles.h"
#include "xvfbserver.h"

#include "database/case.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

namespace {

const QSize ScreenSize(1920, 1080);
const QColor PageColour(0x3a, 0x7d, 0x44);
const QString ExternalId = QStringLiteral("HR-2026/17");
const QString ExternalName = QStringLiteral("Harbour fraud");
const QString Description = QStringLiteral("Seller pages of the harbour auction");
const QString AcquisitionName = QStringLiteral("Auction page");

} // namespace

// The road of one web acquisition as a person goes it, by the X server's own
// pointer and keyboard on a display of the test's own that openbox manages:
// a new case through its form, a web acquisition started in it, the real
// sablonet-browser launched by the real controller on a page of the test's
// own, its window closed, the acquisition packaged and shown, its review put
// off, its integrity verified and the package viewed in the review window.
// Every step is kept as a picture of the screen.
class TestCaseManagerRoad : public QObject
{
    Q_OBJECT

public:
    explicit TestCaseManagerRoad(XvfbServer &server)
        : m_server(server)
        , m_bed(server, QStringLiteral(PROGRAM_FOLDER_PARENT),
                QStringLiteral(SABLONET_BROWSER_PATH))
        , m_hand(
              server.displayName(), [this] { return window(); }, QStringLiteral(TEST_ARTIFACTS),
              ScreenSize)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void roadOfOneWebAcquisition();

private:
    void newCaseCreated();
    void webAcquisitionStarted();
    void browserWindowClosed();
    void acquisitionPackagedAndShown();
    void reviewPutOff();
    void acquisitionVerified();
    void acquisitionViewed();

    QuillonController *controller() const { return m_bed.controller(); }
    QQuickWindow *window() const { return m_bed.harness().mainWindow(); }
    QQuickItem *windowItem(const QString &name) const { return m_hand.windowItem(name); }
    QQuickItem *popupItem(QObject *popup, const QString &name) const
    {
        return m_hand.popupItem(popup, name);
    }
    bool click(QQuickItem *item) { return m_hand.click(item); }
    bool typeInto(QQuickItem *field, const QString &text) { return m_hand.typeInto(field, text); }
    bool grab(const QString &name) { return m_hand.grab(name); }
    QString caseFolder() const;

    XvfbServer &m_server;
    ControllerBrowserBed m_bed;
    ManagerWindowDriver m_hand;
    LocalHttpServer m_site;
    // From the start of the acquisition: the controller's own handler comes
    // with it and would take the place of one installed before.
    std::unique_ptr<LogCapture> m_log;
};

void TestCaseManagerRoad::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(m_site.listen());
    m_site.setResponse("/auction", 200,
                       "<html><head><title>Auction</title></head>"
                       "<body style='background: #3a7d44'>lot 17</body></html>",
                       {{"Content-Type", "text/html"}});
    QVERIFY(m_bed.start(QString(),
                        {{"general", QJsonObject{{"initialpage", m_site.url("/auction")}}}}));
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
    QTRY_VERIFY_WITH_TIMEOUT(window()->isActive(), 10000);
}

void TestCaseManagerRoad::cleanupTestCase()
{
    m_bed.endLeftBrowser();
    m_bed.stop();
}

QString TestCaseManagerRoad::caseFolder() const
{
    return m_bed.harness().folder()->caseFolder(controller()->selectedCase()->internalId());
}

// Each step stands on the one before: the road stops at the first that fails.
void TestCaseManagerRoad::roadOfOneWebAcquisition()
{
    using Step = void (TestCaseManagerRoad::*)();
    for (const Step step :
         {&TestCaseManagerRoad::newCaseCreated, &TestCaseManagerRoad::webAcquisitionStarted,
          &TestCaseManagerRoad::browserWindowClosed,
          &TestCaseManagerRoad::acquisitionPackagedAndShown, &TestCaseManagerRoad::reviewPutOff,
          &TestCaseManagerRoad::acquisitionVerified, &TestCaseManagerRoad::acquisitionViewed}) {
        (this->*step)();
        if (QTest::currentTestFailed())
            return;
    }
}

// NEW CASE opens the form; what is typed into it becomes the case, the first
// row and the selected one.
void TestCaseManagerRoad::newCaseCreated()
{
    QCOMPARE(controller()->caseCount(), 0);
    QVERIFY(grab("road-1-empty"));
    QVERIFY(click(windowItem("newCaseButton")));
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup(window(), "caseForm")));
    QVERIFY(typeInto(popupItem(form, "caseExternalId"), ExternalId));
    QVERIFY(typeInto(popupItem(form, "caseExternalName"), ExternalName));
    QVERIFY(typeInto(popupItem(form, "caseDescription"), Description));
    QVERIFY(grab("road-1-case-form"));

    QVERIFY(click(popupButton(form, "CREATE NEW CASE")));
    QTRY_VERIFY(!openPopup(window(), "caseForm"));
    QTRY_VERIFY(controller()->selectedCase());
    const Case *made = controller()->selectedCase();
    QCOMPARE(made->externalId(), ExternalId);
    QCOMPARE(made->externalName(), ExternalName);
    QCOMPARE(made->description(), Description);
    QCOMPARE(controller()->selectedCaseRow(), 0);
    QTRY_COMPARE(windowItem("caseModelTable")->property("selectedRow").toInt(), 0);
    QTRY_COMPARE(windowItem("detail")->property("currentIndex").toInt(), 1);
    QVERIFY(QFileInfo(caseFolder()).isDir());
    QVERIFY(grab("road-1-case-created"));
}

// The web form of the new case: its name typed, START, the network capture's
// warning confirmed; the spinner, then the browser on the page.
void TestCaseManagerRoad::webAcquisitionStarted()
{
    QQuickItem *newWeb = windowItem("newAcqButton");
    QTRY_VERIFY(newWeb && newWeb->isEnabled());
    QVERIFY(click(newWeb));
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup(window(), "acquisitionForm")));
    QVERIFY(typeInto(popupItem(form, "acquisitionFormName"), AcquisitionName));
    QVERIFY(grab("road-2-web-form"));

    m_log = std::make_unique<LogCapture>();
    QVERIFY(click(popupItem(form, "acquisitionFormStart")));
    QObject *warning = nullptr;
    QTRY_VERIFY((warning = openPopup(window(), "acquisitionFormConfirmation")));
    QVERIFY(grab("road-2-traffic-warning"));
    QVERIFY(click(popupButton(warning, "OK")));

    QObject *spinner = nullptr;
    QTRY_VERIFY((spinner = openPopup(window(), "spinner")));
    QVERIFY(!openPopup(window(), "acquisitionForm"));
    QCOMPARE(popupItem(spinner, "spinnerStatus")->property("text").toString(),
             QString("Taking Acquisition"));
    QVERIFY(grab("road-2-taking-acquisition"));

    quint32 browser = 0;
    QVERIFY(SignalWait::polling(
        [&] {
            browser = m_bed.browserWindow();
            return browser != 0;
        },
        120000, 250));
    QVERIFY(SignalWait::polling(
        [] {
            const QImage screen =
                grabScreenTo(QStringLiteral(TEST_ARTIFACTS), QStringLiteral("road-2-browser"));
            return screen.size() == ScreenSize && screen.pixelColor(960, 540) == PageColour;
        },
        120000, 500));
    QVERIFY(!m_site.requests().isEmpty());
    QCOMPARE(m_site.requests().constFirst().target, QByteArray("/auction"));
}

// Closing the browser's window as its title bar's close button does ends the
// session as Stop does.
void TestCaseManagerRoad::browserWindowClosed()
{
    const quint32 browser = m_bed.browserWindow();
    QVERIFY(browser != 0);
    QVERIFY(m_server.requestClose(browser));
    QTRY_COMPARE_WITH_TIMEOUT(auditRecords(m_log->messages(), "browser_finished").size(), 1,
                              180000);
    const QJsonObject finished = auditRecords(m_log->messages(), "browser_finished").constFirst();
    QCOMPARE(finished.value("exitStatus").toInt(), 0);
    QCOMPARE(finished.value("exitCode").toInt(), 0);
}

// Sealed as a reviewer checks it, listed, selected, and its pane names the
// package and the summary with the digests sha256sum gives.
void TestCaseManagerRoad::acquisitionPackagedAndShown()
{
    QTRY_VERIFY_WITH_TIMEOUT(controller()->selectedAcquisition(), 180000);
    const Acquisition *acquisition = controller()->selectedAcquisition();
    QCOMPARE(acquisition->name(), AcquisitionName);
    QVERIFY(!acquisition->corrupted());
    const QStringList faults = m_bed.packageFaults(acquisition->uid());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));

    QTRY_VERIFY(!openPopup(window(), "spinner"));
    QTRY_COMPARE(windowItem("acquisitionTable")->property("selectedRow").toInt(),
                 controller()->selectedAcqRow());
    QTRY_COMPARE(windowItem("detail")->property("currentIndex").toInt(), 2);
    const QString stem = caseFolder() + '/' + acquisition->uid();
    QQuickItem *pane = windowItem("acqdetail");
    QTRY_COMPARE(findQuickItem(pane, "packageNameValue")->property("text").toString(),
                 acquisition->uid() + Storage::archiveSuffix);
    QCOMPARE(findQuickItem(pane, "packageHashValue")->property("text").toString(),
             sha256sum(stem + Storage::archiveSuffix));
    QCOMPARE(findQuickItem(pane, "summaryNameValue")->property("text").toString(),
             acquisition->uid() + QStringLiteral("-summary.json"));
    QCOMPARE(findQuickItem(pane, "summaryHashValue")->property("text").toString(),
             sha256sum(stem + QStringLiteral("-summary.json")));
    QVERIFY(grab("road-4-packaged"));
    // Each label on its own value's line.
    for (const QString &row : {QStringLiteral("package"), QStringLiteral("summary")}) {
        const QQuickItem *name = findQuickItem(pane, row + QStringLiteral("NameLabel"));
        const QQuickItem *hash = findQuickItem(pane, row + QStringLiteral("HashLabel"));
        QVERIFY2(!name->mapRectToScene(name->boundingRect())
                      .intersects(hash->mapRectToScene(hash->boundingRect())),
                 qPrintable(row + QStringLiteral(" labels drawn on one another")));
    }
}

// The review the package asks for before its use, put off.
void TestCaseManagerRoad::reviewPutOff()
{
    QObject *offer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((offer = m_bed.reviewOffer()), 10000);
    QVERIFY(grab("road-5-review-offer"));
    QVERIFY(click(popupButton(offer, "Review Later")));
    QTRY_VERIFY(!m_bed.reviewOffer());
    QVERIFY(controller()->selectedAcquisition());
}

// Verify integrity in the pane's header: the dialog runs and tells "verified".
void TestCaseManagerRoad::acquisitionVerified()
{
    QQuickItem *verify = windowItem("acquisitionVerifyButton");
    QTRY_VERIFY(verify && verify->isEnabled());
    QVERIFY(click(verify));
    QObject *dialog = nullptr;
    QTRY_VERIFY((dialog = openPopup(window(), "integrityDialog")));
    QQuickItem *outcome = popupItem(dialog, "integrityOutcome");
    QTRY_VERIFY_WITH_TIMEOUT(outcome->isVisible(), 120000);
    QCOMPARE(outcome->property("text").toString(), QString("Verified"));
    QCOMPARE(popupItem(dialog, "integrityTarget")->property("text").toString(),
             controller()->selectedAcquisition()->uid());
    QVERIFY(grab("road-6-verified"));
    QVERIFY(click(popupItem(dialog, "integrityClose")));
    QTRY_VERIFY(!openPopup(window(), "integrityDialog"));
}

// View opens the package in the real review window; its EXIT ends the review
// and the unpacked copy goes.
void TestCaseManagerRoad::acquisitionViewed()
{
    const QString acquisitionFolder = caseFolder() + QLatin1Char('/')
                                      + controller()->selectedAcquisition()->uid();
    const auto unpacked = [&acquisitionFolder] {
        QStringList files = filesMatchingBelow(acquisitionFolder, {QStringLiteral("*")});
        files.sort();
        return files;
    };
    const QStringList before = unpacked();
    QQuickItem *view = windowItem("acqOpenButton");
    QTRY_VERIFY(view && view->isEnabled());
    QVERIFY(click(view));
    const quint32 review = m_bed.awaitBrowserWindow();
    QVERIFY(review != 0);
    // The review window's least size, which openbox keeps.
    QVERIFY(SignalWait::polling(
        [&] { return m_server.windowGeometry(review).size() == QSize(1100, 700); }, 60000, 100));
    // Drawn: SUMMARY, the first tab, is the current one (the tabs start 87 px in, 40 down).
    const QPoint summaryFill = m_server.windowGeometry(review).topLeft() + QPoint(129, 46);
    QVERIFY(SignalWait::polling(
        [&] {
            return grabScreenTo(QStringLiteral(TEST_ARTIFACTS), QStringLiteral("road-7-review"))
                       .pixelColor(summaryFill)
                   == QColor(0xF9, 0xC7, 0x12);
        },
        60000, 250));
    QVERIFY(unpacked().size() > before.size());

    // EXIT, at the foot of the window's rail.
    QVERIFY(DesktopDriver(m_server.displayName())
                .click(m_server.windowGeometry(review).topLeft() + QPoint(44, 630)));
    QTRY_COMPARE_WITH_TIMEOUT(auditRecords(m_log->messages(), "browser_finished").size(), 2,
                              120000);
    QTRY_VERIFY_WITH_TIMEOUT(
        !m_log->messagesContaining("Acquisition review cleanup finished").isEmpty(), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->reviewCleanupInProgress(), 60000);
    // What the review unpacked is gone; the folder holds what it holds between reviews: what
    // was there before, the acquisition's summary and its blockchain receipt.
    QStringList between = before;
    for (const QString &suffix : {FileInfo::SummarySuffix, BlockChain::RawFileSuffix})
        between << acquisitionFolder + QLatin1Char('/')
                       + controller()->selectedAcquisition()->uid() + suffix;
    between.sort();
    QCOMPARE(unpacked().join(QLatin1Char('\n')), between.join(QLatin1Char('\n')));
}

int main(int argc, char **argv)
{
    return runOnOwnDesktop<TestCaseManagerRoad, QApplication>(argc, argv, ScreenSize);
}

#include "tst_casemanagerroad.moc"
