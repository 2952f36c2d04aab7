#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "controllerbrowserbed.h"
#include "desktoptestmain.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "managerwindowdriver.h"
#include "quickitemsearch.h"
#include "screengrab.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "testtsa.h"
#include "xvfbserver.h"

#include "cases/caseimport/casepackageimport.h"
#include "controller/persistcasestate.h"
#include "database/case.h"
#include "session/acquisition.h"
#include "platform/settings/configuration.h"
#include "timestamping/timestamprequestoptions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const QSize ScreenSize(1920, 1080);
const char NamespaceMarker[] = "NEWUSER_ROAD_IN_NAMESPACE";
// Why the road cannot run in a network namespace of its own; empty when it does.
QString namespaceRefusal;

const QString ExternalId = QStringLiteral("NU-2026/1");
const QString ExternalName = QStringLiteral("First case");
const QString Description = QStringLiteral("A new user's first web acquisition");
const QString AcquisitionName = QStringLiteral("Two pages");
const QString ClosurePassword = QStringLiteral("closing-pw");
const QString NoAuthority = QStringLiteral("not time-stamped: no authority configured");
const QColor FirstColour(0x2d, 0x6a, 0x8f);
const QColor SecondColour(0x8f, 0x5a, 0x2d);
const QByteArray FirstTarget = "/first";
const QByteArray SecondTarget = "/second";

// The browser's window as openbox shows it at 1920 x 1080: its toolbar left
// of the page, the capture menu beside it.
const QPoint BrowserMiddle(960, 540);
const QPoint CaptureButton(249, 463);
const QPoint MenuPanel(470, 330);
const QPoint ScreenshotEntry(411, 310);
const QPoint StopButton(249, 551);
const QColor MenuColour(0x14, 0x2a, 0x4b);
// Beside the page: the window's dark background, white while a capture runs.
const QPoint Margin(100, 540);

// The whole first page a link to the second; the engine asks for no icon.
QByteArray firstPage()
{
    return "<html><head><title>First</title><link rel='icon' href='data:,'></head>"
           "<body style='margin:0'><a href='/second' style='display:block;height:100vh;"
           "background:"
           + FirstColour.name().toLatin1()
           + ";color:white;font:40px sans-serif'>"
             "To the second page</a></body></html>";
}

QByteArray secondPage()
{
    return "<html><head><title>Second</title><link rel='icon' href='data:,'></head>"
           "<body style='margin:0;height:100vh;background:"
           + SecondColour.name().toLatin1() + "'>The second page</body></html>";
}

// Packets the namespace had no route for: every connection or DNS query
// meant for an address past loopback counts in one of the two.
QString unroutedPackets()
{
    const QStringList ip = QString::fromLatin1(readFile("/proc/net/snmp")).split('\n');
    const QStringList names = ip.filter(QRegularExpression("^Ip: [A-Z]")).value(0).split(' ');
    const QStringList values = ip.filter(QRegularExpression("^Ip: [0-9]")).value(0).split(' ');
    QString six;
    for (const QString &line : QString::fromLatin1(readFile("/proc/net/snmp6")).split('\n'))
        if (line.startsWith(QLatin1String("Ip6OutNoRoutes")))
            six = line.simplified();
    return QStringLiteral("OutNoRoutes %1, %2")
        .arg(values.value(names.indexOf(QStringLiteral("OutNoRoutes")), QStringLiteral("?")), six);
}

QString pdfText(const QString &pdf)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0)
        return {};
    return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified().remove(' ');
}

// One bit of the file's middle byte flipped.
bool flipMiddleByte(const QString &path)
{
    QByteArray bytes = readFile(path);
    if (bytes.isEmpty())
        return false;
    bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
    return putFile(path, bytes);
}

} // namespace

// The road of a new user on a machine of their own, as one road driven by the
// X server's own pointer and keyboard on a display that openbox manages, in a
// network namespace with loopback only and with no deployment service at
// all: the case manager offline as it comes, a site of the test's own on
// 127.0.0.1, a time-stamp authority of the test's own named in the settings
// window or none. A new case, a web acquisition of two pages with a
// screenshot and a page shot, Stop; every package sealed and stamped or said
// not to be, the HAR, the report, the verification before and after a byte
// is flipped, the case closed into a package that imports elsewhere. Nothing
// tries to leave loopback.
class TestNewUserRoad : public QObject
{
    Q_OBJECT

public:
    explicit TestNewUserRoad(XvfbServer &server)
        : m_server(server)
        , m_hand(
              server.displayName(), [this] { return window(); }, QStringLiteral(TEST_ARTIFACTS),
              ScreenSize)
    {
    }

private slots:
    void initTestCase();
    void cleanup();
    void roadOfANewUser_data();
    void roadOfANewUser();

private:
    void managerStarted();
    void authorityNamed();
    void newCaseCreated();
    void webAcquisitionStarted();
    void evidenceTaken();
    void acquisitionStopped();
    void acquisitionSealed();
    void timestampsChecked();
    void harHoldsFirstPage();
    void reportNamesEverything();
    void verifiedThenAltered();
    void caseClosedAndImported();

    QuillonController *controller() const { return m_bed ? m_bed->controller() : nullptr; }
    QQuickWindow *window() const { return m_bed ? m_bed->harness().mainWindow() : nullptr; }
    QQuickItem *windowItem(const QString &name) const { return m_hand.windowItem(name); }
    bool grab(const QString &name)
    {
        return m_hand.grab(QStringLiteral("newuser-") + m_row + '-' + name);
    }
    bool grabUntil(const QString &name, const std::function<bool(const QImage &)> &condition);
    bool custodyUntil(const QString &row, int count);
    void capturedWithComment(const QString &picture, const QString &comment, int saved);
    QString verification(const QString &picture);
    QString caseFolder() const;
    QString acquisitionFolder() const { return caseFolder() + '/' + m_acquisitionId; }
    QStringList custodyRows(const QString &database) const;
    QStringList evidenceIds() const;

    XvfbServer &m_server;
    ManagerWindowDriver m_hand;
    LocalHttpServer m_site;
    TestTsa m_tsa;
    std::unique_ptr<ControllerBrowserBed> m_bed;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<QTemporaryDir> m_unpacked;
    QString m_row;
    QString m_acquisitionId;
    // The results the integrity dialog listed last.
    QString m_verificationLog;
    bool m_named = false;
};

void TestNewUserRoad::initTestCase()
{
    if (!namespaceRefusal.isEmpty())
        QSKIP(qPrintable(namespaceRefusal));
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(m_site.listen());
    m_site.setResponse(FirstTarget, 200, firstPage(), {{"Content-Type", "text/html"}});
    m_site.setResponse(SecondTarget, 200, secondPage(), {{"Content-Type", "text/html"}});
    QVERIFY(m_tsa.setUp());
}

void TestNewUserRoad::cleanup()
{
    if (m_bed)
        m_bed->endLeftBrowser();
    m_log.reset();
    m_bed.reset();
    m_unpacked.reset();
}

void TestNewUserRoad::roadOfANewUser_data()
{
    QTest::addColumn<bool>("named");
    QTest::newRow("named authority") << true;
    QTest::newRow("no authority") << false;
}

// Each step stands on the one before: the road stops at the first that fails.
void TestNewUserRoad::roadOfANewUser()
{
    QFETCH(bool, named);
    m_named = named;
    m_row = named ? QStringLiteral("named") : QStringLiteral("none");
    const QString unroutedBefore = unroutedPackets();
    using Step = void (TestNewUserRoad::*)();
    for (const Step step :
         {&TestNewUserRoad::managerStarted, &TestNewUserRoad::authorityNamed,
          &TestNewUserRoad::newCaseCreated, &TestNewUserRoad::webAcquisitionStarted,
          &TestNewUserRoad::evidenceTaken, &TestNewUserRoad::acquisitionStopped,
          &TestNewUserRoad::acquisitionSealed, &TestNewUserRoad::timestampsChecked,
          &TestNewUserRoad::harHoldsFirstPage, &TestNewUserRoad::reportNamesEverything,
          &TestNewUserRoad::verifiedThenAltered, &TestNewUserRoad::caseClosedAndImported}) {
        (this->*step)();
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(unroutedPackets(), unroutedBefore);
}

// As installed: offline, nothing named, no service of any kind. The
// process's authority is a fresh program's: none (the row before may have
// named one).
void TestNewUserRoad::managerStarted()
{
    TimestampRequestOptions::DefaultUrl.clear();
    TimestampRequestOptions::DefaultCaFile.clear();
    m_bed = std::make_unique<ControllerBrowserBed>(m_server, QStringLiteral(PROGRAM_FOLDER_PARENT),
                                                   QStringLiteral(SABLONET_BROWSER_PATH));
    ControllerBrowserBed::Options options;
    options.online = false;
    options.services = false;
    QVERIFY(m_bed->start(
        QString(),
        {{"general", QJsonObject{{"initialpage", m_site.url(QString::fromLatin1(FirstTarget))}}}},
        options));
    QVERIFY(window());
    QTRY_VERIFY(window()->isExposed());
    QTRY_VERIFY_WITH_TIMEOUT(window()->isActive(), 10000);
    QCOMPARE(m_bed->harness().configuration()->timestampAuthorityUrl(), QString());
}

// Settings, General: the authority's address and its CA file typed, each
// taken as its editing ends; CLOSE.
void TestNewUserRoad::authorityNamed()
{
    if (!m_named)
        return;
    QVERIFY(m_hand.click(windowItem("settingsButton")));
    QObject *settings = nullptr;
    QTRY_VERIFY((settings = openPopup(window(), "appSettings")));
    QVERIFY(m_hand.click(m_hand.popupItem(settings, "settingsGeneralTab")));
    QVERIFY(m_hand.typeInto(m_hand.popupItem(settings, "settingsTimestampAuthority"),
                            m_tsa.url()));
    QVERIFY(m_hand.desktop().keys({QStringLiteral("Tab")}));
    const QString caFile = m_tsa.toolDirectory() + QStringLiteral("/cacert.pem");
    QVERIFY(m_hand.typeInto(m_hand.popupItem(settings, "settingsTimestampCaFile"), caFile));
    QVERIFY(m_hand.desktop().keys({QStringLiteral("Tab")}));
    QCOMPARE(
        m_hand.popupItem(settings, "settingsTimestampAuthorityNote")->property("text").toString(),
        QString());
    QVERIFY(grab("1-authority-named"));
    QVERIFY(m_hand.click(m_hand.popupItem(settings, "settingsClose")));
    QTRY_VERIFY(!openPopup(window(), "appSettings"));
    const Configuration *configuration = m_bed->harness().configuration();
    QCOMPARE(configuration->timestampAuthorityUrl(), m_tsa.url());
    QCOMPARE(configuration->timestampAuthorityCaFile(), caFile);
}

void TestNewUserRoad::newCaseCreated()
{
    QCOMPARE(controller()->caseCount(), 0);
    QVERIFY(grab("2-empty"));
    QVERIFY(m_hand.click(windowItem("newCaseButton")));
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup(window(), "caseForm")));
    QVERIFY(m_hand.typeInto(m_hand.popupItem(form, "caseExternalId"), ExternalId));
    QVERIFY(m_hand.typeInto(m_hand.popupItem(form, "caseExternalName"), ExternalName));
    QVERIFY(m_hand.typeInto(m_hand.popupItem(form, "caseDescription"), Description));
    QVERIFY(grab("2-case-form"));
    QVERIFY(m_hand.click(popupButton(form, "CREATE NEW CASE")));
    QTRY_VERIFY(!openPopup(window(), "caseForm"));
    QTRY_VERIFY(controller()->selectedCase());
    QCOMPARE(controller()->selectedCase()->externalId(), ExternalId);
    QVERIFY(QFileInfo(caseFolder()).isDir());
}

// The web form with the HAR ticked, START, the traffic warning confirmed; the
// browser on the first page.
void TestNewUserRoad::webAcquisitionStarted()
{
    QQuickItem *newWeb = windowItem("newAcqButton");
    QTRY_VERIFY(newWeb && newWeb->isEnabled());
    QVERIFY(m_hand.click(newWeb));
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup(window(), "acquisitionForm")));
    QVERIFY(m_hand.typeInto(m_hand.popupItem(form, "acquisitionFormName"), AcquisitionName));
    QQuickItem *har = m_hand.popupItem(form, "applicationNetworkHarCheckBox");
    QVERIFY(har);
    if (!har->property("checked").toBool())
        QVERIFY(m_hand.click(har));
    QTRY_VERIFY(har->property("checked").toBool());
    QVERIFY(grab("3-web-form"));
    m_log = std::make_unique<LogCapture>();
    QVERIFY(m_hand.click(m_hand.popupItem(form, "acquisitionFormStart")));
    QObject *warning = nullptr;
    QTRY_VERIFY((warning = openPopup(window(), "acquisitionFormConfirmation")));
    QVERIFY(m_hand.click(popupButton(warning, "OK")));
    QVERIFY(m_bed->awaitBrowserWindow() != 0);
    QVERIFY(grabUntil("4-first-page",
                      [](const QImage &s) { return s.pixelColor(BrowserMiddle) == FirstColour; }));
    m_acquisitionId = QDir(caseFolder()).entryList({"A-*"}, QDir::Dirs).value(0);
    QVERIFY(!m_acquisitionId.isEmpty());
    QVERIFY(custodyUntil(QStringLiteral("|Page load succeeded|"), 1));
}

// A screenshot from the Capture menu, a page shot by Ctrl+Alt+P, each with
// its comment; then the link to the second page.
void TestNewUserRoad::evidenceTaken()
{
    DesktopDriver &driver = m_hand.desktop();
    QVERIFY2(driver.moveTo(CaptureButton), qPrintable(driver.error()));
    QVERIFY(grabUntil("5-capture-menu",
                      [](const QImage &s) { return s.pixelColor(MenuPanel) == MenuColour; }));
    QVERIFY2(driver.click(ScreenshotEntry), qPrintable(driver.error()));
    capturedWithComment("6-screenshot", QStringLiteral("The first page"), 1);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(driver.keys({QStringLiteral("ctrl+alt+p")}), qPrintable(driver.error()));
    capturedWithComment("7-page-shot", QStringLiteral("The whole first page"), 2);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(driver.click(BrowserMiddle), qPrintable(driver.error()));
    QVERIFY(custodyUntil(QStringLiteral("|Page load succeeded|"), 2));
    QVERIFY(grabUntil("8-second-page", [](const QImage &s) {
        return s.pixelColor(BrowserMiddle) == SecondColour;
    }));
}

// The comment dialog over the page, the comment typed, the evidence saved and
// the page shown again.
void TestNewUserRoad::capturedWithComment(const QString &picture, const QString &comment,
                                          int saved)
{
    QVERIFY(grabUntil(picture + "-comment",
                      [](const QImage &s) { return s.pixelColor(BrowserMiddle) != FirstColour; }));
    QVERIFY2(m_hand.desktop().type(comment) && m_hand.desktop().keys({QStringLiteral("Return")}),
             qPrintable(m_hand.desktop().error()));
    QVERIFY(custodyUntil(QStringLiteral("Evidence archive saved"), saved));
    QVERIFY(grabUntil(picture + "-done", [](const QImage &s) {
        return s.pixelColor(Margin) != Qt::white && s.pixelColor(BrowserMiddle) == FirstColour;
    }));
}

void TestNewUserRoad::acquisitionStopped()
{
    QVERIFY2(m_hand.desktop().click(StopButton), qPrintable(m_hand.desktop().error()));
    QTRY_COMPARE_WITH_TIMEOUT(auditRecords(m_log->messages(), "browser_finished").size(), 1,
                              180000);
    const QJsonObject finished = auditRecords(m_log->messages(), "browser_finished").constFirst();
    QCOMPARE(finished.value("exitCode").toInt(), 0);
}

// The acquisition's package and every evidence package in it pass 7-Zip's test.
void TestNewUserRoad::acquisitionSealed()
{
    QTRY_VERIFY_WITH_TIMEOUT(controller()->selectedAcquisition(), 180000);
    QCOMPARE(controller()->selectedAcquisition()->uid(), m_acquisitionId);
    QVERIFY(!controller()->selectedAcquisition()->corrupted());
    QTRY_VERIFY(!openPopup(window(), "spinner"));
    QObject *offer = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((offer = m_bed->reviewOffer()), 10000);
    QVERIFY(grab("9-packaged"));
    QVERIFY(m_hand.click(popupButton(offer, "Review Later")));
    QTRY_VERIFY(!m_bed->reviewOffer());
    const QString archive = acquisitionFolder() + QStringLiteral("-archive.zip");
    QCOMPARE(sevenZip({"t", "-p", archive}), 0);
    m_unpacked = std::make_unique<QTemporaryDir>();
    QVERIFY(unpackNested(archive, m_unpacked->path()));
    const QStringList ids = evidenceIds();
    QVERIFY2(ids.size() == 2, qPrintable(ids.join(',')));
    // Each evidence's package ("<id>.zip", its summary and stamp beside its
    // archive) and the archive in it.
    for (const QString &id : ids) {
        const QStringList packages =
            filesMatchingBelow(m_unpacked->path(), {id + ".zip", id + "-archive.zip"});
        QVERIFY2(packages.size() >= 2,
                 qPrintable(id + '\n'
                            + filesMatchingBelow(m_unpacked->path(), {"*.zip"}).join('\n')));
        for (const QString &package : packages)
            QVERIFY2(sevenZip({"t", "-p", package}) == 0, qPrintable(package));
    }
}

// With the authority: openssl verifies the stamp of every summary. Without:
// no stamp, and the custody, the acquisition's summary and the report say why.
void TestNewUserRoad::timestampsChecked()
{
    QStringList summaries{acquisitionFolder() + QStringLiteral("-summary.json")};
    for (const QString &id : evidenceIds())
        summaries << filesMatchingBelow(m_unpacked->path(), {id + "-summary.json"});
    QVERIFY(summaries.size() >= 3);
    const QString report = pdfText(acquisitionFolder() + QStringLiteral("-report.pdf"));
    QVERIFY(!report.isEmpty());
    const QStringList custody = custodyRows(
        filesMatchingBelow(m_unpacked->path(), {m_acquisitionId + "-DB.sqlite"}).value(0));
    if (m_named) {
        for (const QString &summary : summaries)
            QVERIFY2(m_tsa.verifiedByOpenssl(summary, summary + ".tsr"),
                     qPrintable(summary + '\n' + custody.filter("stamp").join('\n')));
        QVERIFY2(custody.filter("not time-stamped").isEmpty(), qPrintable(custody.join('\n')));
        QVERIFY2(report.contains(m_tsa.url()), qPrintable(report));
        return;
    }
    for (const QString &summary : summaries)
        QVERIFY2(!QFileInfo::exists(summary + ".tsr"), qPrintable(summary));
    // The acquisition's summary carries why, for its verification.
    const QJsonObject acquisition = QJsonDocument::fromJson(readFile(summaries[0])).object();
    QCOMPARE(acquisition.value("RFC 3161 Time-stamp").toString(), NoAuthority);
    QVERIFY2(custody.filter(NoAuthority).size() == evidenceIds().size(),
             qPrintable(custody.join('\n')));
    QVERIFY2(report.contains(QString(NoAuthority).remove(' ')), qPrintable(report));
}

// The first page's entry in the HAR holds the body the site sent.
void TestNewUserRoad::harHoldsFirstPage()
{
    const QStringList hars = filesMatchingBelow(m_unpacked->path(), {"*.har"});
    QVERIFY2(hars.size() == 1, qPrintable(hars.join(',')));
    const QJsonArray entries = QJsonDocument::fromJson(readFile(hars.constFirst()))
                                   .object()
                                   .value("log")
                                   .toObject()
                                   .value("entries")
                                   .toArray();
    QByteArray firstBody;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QUrl url(entry.value("request").toObject().value("url").toString());
        const QJsonObject content = entry.value("response").toObject().value("content").toObject();
        const QString text = content.value("text").toString();
        if (url.path() == QString::fromLatin1(FirstTarget) && firstBody.isEmpty())
            firstBody = content.value("encoding").toString() == QLatin1String("base64")
                            ? QByteArray::fromBase64(text.toLatin1())
                            : text.toUtf8();
    }
    QCOMPARE(firstBody, firstPage());
}

// The report names both pages and every evidence package with its SHA-256.
void TestNewUserRoad::reportNamesEverything()
{
    const QString text = pdfText(acquisitionFolder() + QStringLiteral("-report.pdf"));
    QStringList named; // what the report names of the site, for a failure's message
    QRegularExpressionMatchIterator found =
        QRegularExpression(QStringLiteral("\\S{0,40}127\\.0\\.0\\.1\\S{0,40}")).globalMatch(text);
    while (found.hasNext())
        named << found.next().captured();
    for (const QByteArray &target : {FirstTarget, SecondTarget})
        QVERIFY2(text.contains(m_site.url(QString::fromLatin1(target))),
                 qPrintable(QString::fromLatin1(target)
                            + " is not named; the site's texts: " + named.join(' ')));
    for (const QString &id : evidenceIds()) {
        const QString package =
            filesMatchingBelow(m_unpacked->path(), {id + "-archive.zip"}).value(0);
        const QString digest = sha256sum(package);
        QVERIFY2(text.contains(id + "-archive.zip"), qPrintable(id + '\n' + text));
        // The digest is drawn on two lines of its cell.
        QVERIFY2(text.contains(digest.left(32), Qt::CaseInsensitive)
                     && text.contains(digest.mid(32), Qt::CaseInsensitive),
                 qPrintable(digest + '\n' + text));
    }
}

// Verify integrity: "Verified"; a byte flipped in an evidence file the
// acquisition folder keeps (else a digest of the kept hash list): "Altered".
void TestNewUserRoad::verifiedThenAltered()
{
    // Without an authority nothing is stamped, and the dialog says why.
    QCOMPARE(verification("10-verified"), m_named ? QString("Verified") : QString("Incomplete"));
    QVERIFY2(m_named || m_verificationLog.contains(NoAuthority), qPrintable(m_verificationLog));
    const QString hashList = acquisitionFolder() + '/' + m_acquisitionId + "-hashlist.txt";
    qInfo().noquote() << "The acquisition folder keeps"
                      << filesMatchingBelow(acquisitionFolder(), {"*"}).join(' ');
    QString kept;
    for (const QString &file : filesMatchingBelow(acquisitionFolder(), {"E-*-summary.json"}))
        if (kept.isEmpty() && QFileInfo(file).size() > 0)
            kept = file;
    if (kept.isEmpty())
        kept = hashList;
    QVERIFY2(QFileInfo::exists(kept),
             qPrintable("the acquisition folder keeps nothing: "
                        + QDir(acquisitionFolder()).entryList().join(',')));
    qInfo().noquote() << "Flipping a byte of" << kept;
    QVERIFY(flipMiddleByte(kept));
    QCOMPARE(verification("11-altered"), QString("Altered"));
    QVERIFY2(m_verificationLog.contains(QFileInfo(kept).fileName()),
             qPrintable(m_verificationLog));
}

// The verdict the integrity dialog gives the selected acquisition.
QString TestNewUserRoad::verification(const QString &picture)
{
    QQuickItem *verify = windowItem("acquisitionVerifyButton");
    if (!QTest::qWaitFor([verify] { return verify && verify->isEnabled(); }, 10000)
        || !m_hand.click(verify))
        return QStringLiteral("no verify button");
    QObject *dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = openPopup(window(), "integrityDialog")); }, 10000))
        return QStringLiteral("no integrity dialog");
    QQuickItem *outcome = m_hand.popupItem(dialog, "integrityOutcome");
    if (!QTest::qWaitFor([outcome] { return outcome->isVisible(); }, 120000))
        return QStringLiteral("no outcome shown");
    const QString text = outcome->property("text").toString();
    m_verificationLog.clear();
    if (QQuickItem *results = m_hand.popupItem(dialog, "integrityResults"))
        for (const QQuickItem *entry : results->parentItem()->childItems())
            m_verificationLog += entry->property("text").toString() + '\n';
    if (!grab(picture) || !m_hand.click(m_hand.popupItem(dialog, "integrityClose"))
        || !QTest::qWaitFor([&] { return !openPopup(window(), "integrityDialog"); }, 10000))
        return text + QStringLiteral(", but the dialog did not close");
    return text;
}

// Close in the case's pane, a password, CONFIRM: the case closes into a
// package that unzip tests and that imports into another data folder.
void TestNewUserRoad::caseClosedAndImported()
{
    // The case's row clicked shows the case's pane again.
    const QString caseId = controller()->selectedCase()->internalId();
    QQuickItem *caseCell = nullptr;
    for (QQuickItem *text : findQuickItems(windowItem("caseModelTable"), "tableCellText"))
        if (!caseCell && text->isVisible() && text->property("text").toString() == caseId)
            caseCell = text;
    QVERIFY(m_hand.click(caseCell));
    QTRY_COMPARE(windowItem("detail")->property("currentIndex").toInt(), 1);
    QVERIFY(m_hand.click(windowItem("caseCloseButton")));
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup(window(), "caseClosure")));
    QVERIFY(m_hand.typeInto(m_hand.popupItem(form, "closurePassword"), ClosurePassword));
    QVERIFY(grab("12-closure-form"));
    QVERIFY(m_hand.click(m_hand.popupItem(form, "closureConfirm")));
    QTRY_COMPARE_WITH_TIMEOUT(controller()->selectedCase()->state(), QString("Closed"), 300000);
    QTRY_VERIFY(!openPopup(window(), "spinner"));
    QVERIFY(grab("13-case-closed"));
    const QString package = caseFolder() + ".zip";
    QCOMPARE(QProcess::execute("unzip", {"-tqq", "-P", ClosurePassword, package}), 0);

    QTemporaryDir second;
    const QString userFolder = second.filePath("user");
    QVERIFY(QDir().mkpath(userFolder));
    const CasePackageImport import(package, userFolder, second.filePath("Temp"));
    import.prepareTempFolder();
    QCOMPARE(import.extract(ClosurePassword, {}), CasePackageImport::Extraction::Extracted);
    const auto persist = [](const QString &database, const QString &caseId, QString *error) {
        return persistCaseState(database, caseId, QStringLiteral("Closed"), std::nullopt, error);
    };
    const CasePackageImport::Outcome imported = import.run(ClosurePassword, {}, persist);
    QVERIFY2(imported.imported, qPrintable(imported.error));
    QVERIFY(imported.hashesIntact);
    const QString id = import.caseId();
    QVERIFY(QFileInfo(userFolder + '/' + id + '/' + id + "-DB.sqlite").isFile());
}

bool TestNewUserRoad::grabUntil(const QString &name,
                                const std::function<bool(const QImage &)> &condition)
{
    return SignalWait::polling(
        [&] {
            const QImage screen = grabScreenTo(QStringLiteral(TEST_ARTIFACTS),
                                               QStringLiteral("newuser-") + m_row + '-' + name);
            return !screen.isNull() && condition(screen);
        },
        120000, 250);
}

bool TestNewUserRoad::custodyUntil(const QString &row, int count)
{
    const QString database = acquisitionFolder() + '/' + m_acquisitionId + "-DB.sqlite";
    const bool seen = SignalWait::polling(
        [&] { return custodyRows(database).filter(row).size() >= count; }, 120000, 250);
    if (!seen)
        qWarning().noquote() << custodyRows(database).join('\n');
    return seen;
}

QStringList TestNewUserRoad::custodyRows(const QString &database) const
{
    if (!QFileInfo::exists(database))
        return {};
    return runSqlite3(database, QStringLiteral("SELECT Event_Type || '|' || Event_Description "
                                               "|| '|' FROM ChainOfCustody ORDER BY ID;"));
}

QStringList TestNewUserRoad::evidenceIds() const
{
    const QString database =
        filesMatchingBelow(m_unpacked->path(), {m_acquisitionId + "-DB.sqlite"}).value(0);
    return runSqlite3(
        database, QStringLiteral("SELECT DISTINCT Evidence_ID FROM Evidence WHERE Type != "
                                 "'Archive' AND Evidence_ID LIKE 'E-%' ORDER BY Evidence_ID;"));
}

QString TestNewUserRoad::caseFolder() const
{
    return m_bed->harness().folder()->caseFolder(controller()->selectedCase()->internalId());
}

// Runs the test again in a network namespace of its own with loopback up;
// returns only when it cannot, saying why.
QString enterLoopbackNamespace(char **argv)
{
    if (geteuid() != 0)
        return QStringLiteral("not root: no network namespace of its own");
    const char *script = "ip link set lo up && exec \"$0\" \"$@\"";
    if (std::system("unshare --net sh -c 'ip link set lo up' 2>/dev/null") != 0)
        return QStringLiteral("unshare --net was refused");
    qputenv(NamespaceMarker, "1");
    std::vector<char *> arguments{const_cast<char *>("unshare"), const_cast<char *>("--net"),
                                  const_cast<char *>("sh"), const_cast<char *>("-c"),
                                  const_cast<char *>(script)};
    for (char **argument = argv; *argument; ++argument)
        arguments.push_back(*argument);
    arguments.push_back(nullptr);
    execvp("unshare", arguments.data());
    return QStringLiteral("unshare could not run: ")
           + QString::fromLocal8Bit(std::strerror(errno));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty(NamespaceMarker))
        namespaceRefusal = enterLoopbackNamespace(argv);
    return runOnOwnDesktop<TestNewUserRoad, QApplication>(argc, argv, ScreenSize);
}

#include "tst_newuserroad.moc"
