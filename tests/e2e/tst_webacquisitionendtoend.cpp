#include "browserlaunch.h"
#include "casemanagerpackaging.h"
#include "desktopdriver.h"
#include "sequencefault.h"
#include "finalizationservices.h"
#include "localhttpserver.h"
#include "screengrab.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "startupservices.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

const QString firstComment = QStringLiteral("Bands as first seen");
const QString secondComment = QStringLiteral("The whole page of bands");
const QString thirdComment = QStringLiteral("The chat to its end");
const QString fourthComment = QStringLiteral("Bands scrolled through");
const QString acquisitionName = QStringLiteral("Colour bands");
const QString investigatorName = QStringLiteral("Ada");
const QString investigatorSurname = QStringLiteral("Brandt");
const QString investigatorEmail = QStringLiteral("ada.brandt@example.org");
const QString startedAt = QStringLiteral("30 Dec 2026 - 12:00:00");
const QColor startColour(0x2d, 0x6a, 0x8f);
const QByteArray startTarget = "/start";
const QByteArray bandsTarget = "/bands";
const QByteArray chatTarget = "/chat";
constexpr int bandCount = 60;
constexpr int bandHeight = 100;
// The chat page: fewer bands under a pane of messages, each message a band colour.
constexpr int chatBandCount = 30;
constexpr int messageCount = 60;
constexpr int messageHeight = 40;
const QRect chatPane(40, 40, 420, 600); // in the page

// The points of the window a person aims at, at 1920 x 1080: the content is the A4 page
// in the middle (x 200 to 1720), its toolbar on the left of the browsers.
const QPoint browserMiddle(960, 540);
const QPoint captureButton(249, 463);
const QPoint menuPanel(470, 330);
const QPoint screenshotEntry(411, 310);
const QPoint pageAutoscrollEntry(411, 460);
const QPoint elementAutoscrollEntry(411, 510);
// The icons of both auto-scroll rows, drawn in the light text colour once the menu has
// looked at the page, dimmed before.
const QRect pageAutoscrollIcon(311, 444, 32, 32);
const QRect elementAutoscrollIcon(311, 494, 32, 32);
const QColor liveEntryColour(0xd8, 0xe5, 0xf7);
const QPoint backButton(320, 40);
// The top left of the page on the screen.
const QPoint pageOrigin(299, 63);
const QPoint paneMiddle = pageOrigin + chatPane.center();
const QPoint chatLink(960, 860);
const QPoint commentField(960, 540);
const QPoint stopButton(249, 551);
const QColor menuColour(0x14, 0x2a, 0x4b);
// Beside the content: the window's dark background, white while a capture runs.
const QPoint margin(100, 540);
// The capture area `grid` and, inside it, a point of the toolbar's column.
const QRect grid(199, 0, 1522, 1080);
const QPoint toolbarInGrid(10, 540);
// The notification box, where the busy text shows in the dark palette's yellow.
const QRect notifications(205, 955, 95, 120);
const QColor busyTextColour(0xf9, 0xc7, 0x12);
// The dialogs, centred on the screen: their primary button, and the comment field's
// focused border crossing the screen's middle column.
const QRect dialogArea(730, 300, 460, 480);
const QColor primaryColour(0xf9, 0xc7, 0x12);
const QRect commentBorder(960, 480, 1, 50);

// Sixty colours far apart: every mix of four levels per channel but the greys.
QList<QColor> bandColours()
{
    QList<QColor> colours;
    for (int i = 0; i < 64; ++i) {
        const int r = (i >> 4) * 0x55;
        const int g = ((i >> 2) & 3) * 0x55;
        const int b = (i & 3) * 0x55;
        if (r != g || g != b)
            colours << QColor(r, g, b);
    }
    return colours;
}

// The engine fetches a site's icon for itself, outside the page's network log, so the HAR
// can hold no body of it; the pages name an icon of their own instead.
const QByteArray noIcon = "<link rel='icon' href='data:,'>";

// The link to the bands over most of the view, the one to the chat under it.
QByteArray startPage()
{
    return "<html><head><title>Start</title>" + noIcon + "</head><body style='margin:0'>"
           "<a href='/bands' style='display:block;height:80vh;background:"
           + startColour.name().toLatin1()
           + ";color:white;font:40px sans-serif'>Open the bands</a>"
             "<a href='/chat' style='display:block;height:20vh;background:white;"
             "font:40px sans-serif'>Open the chat</a></body></html>";
}

QByteArray bandDivs(int count, int height)
{
    QByteArray bands;
    const QList<QColor> colours = bandColours().mid(0, count);
    for (const QColor &colour : colours)
        bands += "<div style='height:" + QByteArray::number(height)
                 + "px;background:" + colour.name().toLatin1() + "'></div>";
    return bands;
}

QByteArray bandsPage()
{
    return "<html><head><title>Bands</title>" + noIcon + "</head><body style='margin:0'>"
           + bandDivs(bandCount, bandHeight) + "</body></html>";
}

// A pane of messages on the left, clear of the middle column where the page's bands show.
QByteArray chatPage()
{
    const QByteArray pane = "<div class='chat-pane' style='position:absolute;overflow-y:auto;left:"
                            + QByteArray::number(chatPane.x()) + "px;top:"
                            + QByteArray::number(chatPane.y()) + "px;width:"
                            + QByteArray::number(chatPane.width()) + "px;height:"
                            + QByteArray::number(chatPane.height()) + "px'>"
                            + bandDivs(messageCount, messageHeight) + "</div>";
    return "<html><head><title>Chat</title>" + noIcon + "</head><body style='margin:0'>"
           + bandDivs(chatBandCount, bandHeight) + pane + "</body></html>";
}

// The band whose colour the pixel shows; -1 for any other colour.
int bandOf(const QColor &pixel)
{
    const QList<QColor> colours = bandColours();
    for (int i = 0; i < colours.size(); ++i) {
        const QColor &c = colours[i];
        if (qAbs(c.red() - pixel.red()) < 24 && qAbs(c.green() - pixel.green()) < 24
            && qAbs(c.blue() - pixel.blue()) < 24)
            return i;
    }
    return -1;
}

// The bands met going down the middle column of the images one after another, each once.
// A colour counts once it holds for a few rows, so that a blended edge adds no band.
QList<int> bandsDown(const QList<QImage> &images)
{
    constexpr int steadyRows = 4;
    QList<int> found;
    for (const QImage &image : images) {
        int previous = -1;
        int run = 0;
        for (int y = 0; y < image.height(); ++y) {
            const int band = bandOf(image.pixelColor(image.width() / 2, y));
            run = band == previous ? run + 1 : 1;
            previous = band;
            if (band >= 0 && run == steadyRows && (found.isEmpty() || found.constLast() != band))
                found << band;
        }
    }
    return found;
}

QString bandList(const QList<int> &bands)
{
    QStringList names;
    for (const int band : bands)
        names << QString::number(band);
    return names.join(QLatin1Char(','));
}

QList<int> firstBands(int count)
{
    QList<int> bands;
    for (int i = 0; i < count; ++i)
        bands << i;
    return bands;
}

bool near(const QColor &pixel, const QColor &colour)
{
    return qAbs(pixel.red() - colour.red()) < 16 && qAbs(pixel.green() - colour.green()) < 16
           && qAbs(pixel.blue() - colour.blue()) < 16;
}

bool showsColour(const QImage &image, const QRect &area, const QColor &colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (near(image.pixelColor(x, y), colour))
                return true;
        }
    }
    return false;
}

// The widest run of the primary colour across the row of the dialog area: its left and
// right ends.
std::pair<int, int> primaryRun(const QImage &image, int y)
{
    std::pair<int, int> widest{0, -1};
    int start = -1;
    for (int x = dialogArea.left(); x <= dialogArea.right() + 1; ++x) {
        const bool inRun = x <= dialogArea.right() && near(image.pixelColor(x, y), primaryColour);
        if (inRun && start < 0)
            start = x;
        if (!inRun && start >= 0) {
            if (x - 1 - start > widest.second - widest.first)
                widest = {start, x - 1};
            start = -1;
        }
    }
    return widest;
}

// The middle of the lowest primary button of a dialog, as a person finds it on the screen;
// a null point while there is none.
QPoint primaryButton(const QImage &image)
{
    constexpr int buttonWidth = 40;
    int bottom = -1;
    std::pair<int, int> run;
    for (int y = dialogArea.bottom(); y >= dialogArea.top(); --y) {
        const std::pair<int, int> row = primaryRun(image, y);
        const bool wide = row.second - row.first >= buttonWidth;
        if (wide && bottom < 0) {
            bottom = y;
            run = row;
        }
        if (!wide && bottom >= 0)
            return QPoint((run.first + run.second) / 2, (y + 1 + bottom) / 2);
    }
    return {};
}

bool showsCommentDialog(const QImage &image)
{
    return showsColour(image, commentBorder, primaryColour);
}

// xdotool's key names of a plain text: letters and digits are their own.
QStringList keyNames(const QString &text)
{
    QStringList names;
    for (const QChar c : text)
        names << (c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c));
    return names;
}

std::function<bool(const QStringList &)> rowsWith(const QString &text, int count)
{
    return [text, count](const QStringList &rows) { return rows.filter(text).size() >= count; };
}

bool showsBands(const QImage &screen)
{
    return bandOf(screen.pixelColor(browserMiddle)) >= 0;
}

// No capture running and no popup over the page.
bool idle(const QImage &screen)
{
    return screen.pixelColor(margin) != Qt::white && showsBands(screen);
}

bool capturing(const QImage &screen)
{
    return screen.pixelColor(margin) == Qt::white;
}

QStringList allComments()
{
    return {firstComment, secondComment, thirdComment, fourthComment};
}

QString digestOf(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

class ProgramLaunch : public BrowserLaunch
{
public:
    ProgramLaunch() : BrowserLaunch(QStringLiteral(SABLONET_BROWSER_PATH)) {}
};

} // namespace

// One web acquisition as an investigator makes it with the real program on a 1920 x 1080
// display of the test's own without a window manager, only through the X server's pointer
// and keyboard; then the case manager's packaging and an outside reviewer's checks.
class TestWebAcquisitionEndToEnd : public QObject
{
    Q_OBJECT

public:
    explicit TestWebAcquisitionEndToEnd(XvfbServer &server) : m_server(server) {}

private slots:
    void initTestCase();
    void acquirePackageAndReview();

private:
    bool prepareLaunch();
    void acquire();
    void openChat(DesktopDriver &driver);
    void chooseFromMenu(DesktopDriver &driver, const QString &picture, const QPoint &entry);
    void acceptOptions(DesktopDriver &driver, const QString &picture);
    void comment(DesktopDriver &driver, const QString &picture, const QString &text);
    void autoscrollPage(DesktopDriver &driver);
    void autoscrollElement(DesktopDriver &driver);
    void package();
    void reviewPackages();
    void reviewReport();
    void reviewDatabase();
    void reviewHar();
    void reviewSessionHeader();
    void reviewImages();

    // Grabs the screen into the step's picture until the condition holds of it.
    bool grabUntil(const QString &name, const std::function<bool(const QImage &)> &condition,
                   int timeoutMs = 60000);
    bool rowsUntil(const std::function<bool(const QStringList &)> &condition,
                   int timeoutMs = 120000);
    QStringList evidenceIds() const;
    QString packageFolder(const QString &evidenceId) const;
    QList<QImage> pageShotImages(const QString &evidenceId) const;

    XvfbServer &m_server;
    FinalizationServices m_services;
    StartupServices m_startup;
    LocalHttpServer m_documents;
    LocalHttpServer m_site;
    ProgramLaunch m_launch;
    SessionInfo m_session{QStringLiteral("6.4.1"), QStringLiteral("2026.12.30")};
    std::unique_ptr<Storage> m_storage;
    QTemporaryDir m_unpacked;
    QByteArray m_har;
};

void TestWebAcquisitionEndToEnd::initTestCase()
{
    QVERIFY(QDir(QStringLiteral(TEST_ARTIFACTS)).removeRecursively());
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QVERIFY(m_services.setUp());
    QVERIFY(m_site.listen());
    m_site.setResponse(startTarget, 200, startPage(), {{"Content-Type", "text/html"}});
    m_site.setResponse(bandsTarget, 200, bandsPage(), {{"Content-Type", "text/html"}});
    m_site.setResponse(chatTarget, 200, chatPage(), {{"Content-Type", "text/html"}});
    QVERIFY(prepareLaunch());
}

// The case and the web acquisition as the case manager hands them over: the
// application HAR, system information and certificates on, every service the
// start-up document names a server of the test's own.
bool TestWebAcquisitionEndToEnd::prepareLaunch()
{
    const QJsonObject general{{QStringLiteral("initialpage"),
                               m_site.url(QString::fromLatin1(startTarget))}};
    const QJsonObject configuration{
        {QStringLiteral("general"), QJsonObject{{QStringLiteral("logEnabled"), true}}},
        {QStringLiteral("browser"), QJsonObject{{QStringLiteral("general"), general}}}};
    if (!m_documents.listen()
        || !m_launch.prepare(m_startup, QJsonDocument(QJsonObject{{QStringLiteral("configuration"),
                                                                    configuration}})
                                            .toJson()))
        return false;
    const QJsonObject document{
        {QStringLiteral("ip"), QJsonArray{m_startup.ipServiceUrl()}},
        {QStringLiteral("timestamp"), m_services.chain().url(QStringLiteral("/timestamp"))},
        {QStringLiteral("evidencereportcreation"),
         m_services.reports().url(QString::fromLatin1(FinalizationServices::ReportPath))}};
    m_documents.setResponse(StartupServices::documentTarget(), 200,
                            QJsonDocument(document).toJson(),
                            {{"Content-Type", "application/json"}});
    m_launch.serveStartupDocumentFrom(m_documents.url(QStringLiteral("/%1/domain_info.json")));
    m_launch.setProgramSetting(QStringLiteral("Timestamp/authorityUrl"), m_services.tsa().url());
    m_launch.setProgramSetting(QStringLiteral("Timestamp/toolDirectory"),
                               m_services.tsa().toolDirectory());
    for (const char *flag : {"NORVA_DO_APPLICATION_NETWORK_HAR", "NORVA_DO_SYSINFO",
                             "NORVA_DO_CERTIFICATES"})
        m_launch.set(QString::fromLatin1(flag), QStringLiteral("1"));
    const QList<std::pair<QString, QString>> acquisition{
        {QStringLiteral("NORVA_ACQNAME"), acquisitionName},
        {QStringLiteral("NORVA_ACQTYPE"), QStringLiteral("Web Acquisition")},
        {QStringLiteral("NORVA_ACQSTARTEDAT"), startedAt},
        {QStringLiteral("NORVA_USERNAME"), investigatorName},
        {QStringLiteral("NORVA_USERSURNAME"), investigatorSurname},
        {QStringLiteral("NORVA_USEREMAIL"), investigatorEmail}};
    for (const auto &[name, value] : acquisition)
        m_launch.set(name, value);
    m_launch.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_launch.set(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
    return true;
}

bool TestWebAcquisitionEndToEnd::grabUntil(const QString &name,
                                           const std::function<bool(const QImage &)> &condition,
                                           int timeoutMs)
{
    return SignalWait::polling(
        [&] {
            const QImage screen = grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
            return !screen.isNull() && condition(screen);
        },
        timeoutMs, 250);
}

bool TestWebAcquisitionEndToEnd::rowsUntil(const std::function<bool(const QStringList &)> &condition,
                                           int timeoutMs)
{
    return SignalWait::polling(
        [&] {
            return !m_launch.isRunning()
                   || (QFileInfo::exists(m_launch.database()) && condition(m_launch.custodyRows()));
        },
        timeoutMs, 250)
           && m_launch.isRunning();
}

void TestWebAcquisitionEndToEnd::acquire()
{
    QVERIFY(m_launch.start());
    VERIFY_LAUNCH(rowsUntil(rowsWith(QStringLiteral("|Page load succeeded|"), 1)), m_launch);
    VERIFY_LAUNCH(grabUntil(QStringLiteral("01-start-page"),
                            [](const QImage &s) { return s.pixelColor(browserMiddle) == startColour; }),
                  m_launch);
    DesktopDriver driver(m_server.displayName());
    QVERIFY2(driver.click(browserMiddle), qPrintable(driver.error()));
    VERIFY_LAUNCH(rowsUntil(rowsWith(QStringLiteral("|Page load succeeded|"), 2)), m_launch);
    VERIFY_LAUNCH(grabUntil(QStringLiteral("02-second-page"), showsBands), m_launch);

    QVERIFY2(driver.moveTo(captureButton), qPrintable(driver.error()));
    VERIFY_LAUNCH(grabUntil(QStringLiteral("03-capture-menu"),
                            [](const QImage &s) { return s.pixelColor(menuPanel) == menuColour; }),
                  m_launch);
    QVERIFY2(driver.click(screenshotEntry), qPrintable(driver.error()));
    VERIFY_LAUNCH(grabUntil(QStringLiteral("04-comment-dialog"),
                            [](const QImage &s) { return bandOf(s.pixelColor(commentField)) < 0; }),
                  m_launch);
    QVERIFY2(driver.keys(keyNames(firstComment) << QStringLiteral("Return")),
             qPrintable(driver.error()));
    VERIFY_LAUNCH(rowsUntil(rowsWith(QStringLiteral("Evidence archive saved"), 1)), m_launch);
    VERIFY_LAUNCH(grabUntil(QStringLiteral("05-screenshot-rows"), idle), m_launch);

    QVERIFY2(driver.keys({QStringLiteral("ctrl+alt+p")}), qPrintable(driver.error()));
    VERIFY_LAUNCH(grabUntil(QStringLiteral("06-comment-dialog"),
                            [](const QImage &s) { return bandOf(s.pixelColor(commentField)) < 0; }),
                  m_launch);
    QVERIFY2(driver.keys(keyNames(secondComment) << QStringLiteral("Return")),
             qPrintable(driver.error()));
    VERIFY_LAUNCH(grabUntil(QStringLiteral("07-page-shot-running"), capturing), m_launch);
    VERIFY_LAUNCH(rowsUntil(rowsWith(QStringLiteral("Evidence archive saved"), 2)), m_launch);
    VERIFY_LAUNCH(grabUntil(QStringLiteral("08-page-shot-rows"), idle), m_launch);
    openChat(driver);
    if (QTest::currentTestFailed())
        return;
    // The element first: the page's run leaves the page at its end, the pane out of view.
    autoscrollElement(driver);
    if (QTest::currentTestFailed())
        return;
    autoscrollPage(driver);
    if (QTest::currentTestFailed())
        return;
    qInfo().noquote() << m_launch.custodyRows().join('\n');

    QVERIFY2(driver.click(stopButton), qPrintable(driver.error()));
    // The program ends a few tens of milliseconds after the click here, so the closing
    // state is caught only now and then; the picture is then of the screen it left.
    VERIFY_LAUNCH(grabUntil(QStringLiteral("22-closing-session"),
                            [this](const QImage &s) {
                                return showsColour(s, notifications, busyTextColour)
                                       || !m_launch.isRunning();
                            }),
                  m_launch);
    QCOMPARE(m_launch.finish(), 0);
}

// Back to the start page and on to the chat by its link.
void TestWebAcquisitionEndToEnd::openChat(DesktopDriver &driver)
{
    QVERIFY2(driver.click(backButton), qPrintable(driver.error()));
    VERIFY_LAUNCH(grabUntil(QStringLiteral("09-start-page-again"),
                            [](const QImage &s) {
                                return s.pixelColor(browserMiddle) == startColour;
                            }),
                  m_launch);
    const QString loaded = QStringLiteral("|Page load succeeded|");
    const int loads = int(m_launch.custodyRows().filter(loaded).size());
    QVERIFY2(driver.click(chatLink), qPrintable(driver.error()));
    VERIFY_LAUNCH(rowsUntil(rowsWith(loaded, loads + 1)), m_launch);
    VERIFY_LAUNCH(grabUntil(QStringLiteral("10-chat-page"),
                            [](const QImage &s) {
                                return showsBands(s) && bandOf(s.pixelColor(paneMiddle)) >= 0;
                            }),
                  m_launch);
}

// Hovers Capture until the menu shows both auto-scroll rows live, then clicks the entry.
void TestWebAcquisitionEndToEnd::chooseFromMenu(DesktopDriver &driver, const QString &picture,
                                                const QPoint &entry)
{
    QVERIFY2(driver.moveTo(captureButton), qPrintable(driver.error()));
    VERIFY_LAUNCH(grabUntil(picture,
                            [](const QImage &s) {
                                return s.pixelColor(menuPanel) == menuColour
                                       && showsColour(s, pageAutoscrollIcon, liveEntryColour)
                                       && showsColour(s, elementAutoscrollIcon, liveEntryColour);
                            }),
                  m_launch);
    QVERIFY2(driver.click(entry), qPrintable(driver.error()));
}

// Waits for the options dialog and clicks its OK button where the screen shows it.
void TestWebAcquisitionEndToEnd::acceptOptions(DesktopDriver &driver, const QString &picture)
{
    QPoint ok;
    VERIFY_LAUNCH(grabUntil(picture,
                            [&ok](const QImage &s) {
                                ok = primaryButton(s);
                                return !ok.isNull() && !showsCommentDialog(s);
                            }),
                  m_launch);
    QVERIFY2(driver.click(ok), qPrintable(driver.error()));
}

void TestWebAcquisitionEndToEnd::comment(DesktopDriver &driver, const QString &picture,
                                         const QString &text)
{
    VERIFY_LAUNCH(grabUntil(picture, showsCommentDialog), m_launch);
    QVERIFY2(driver.keys(keyNames(text) << QStringLiteral("Return")), qPrintable(driver.error()));
}

// The page auto-scroll of the chat page: its options, the comment, the run, its evidence.
void TestWebAcquisitionEndToEnd::autoscrollPage(DesktopDriver &driver)
{
    chooseFromMenu(driver, QStringLiteral("17-capture-menu"), pageAutoscrollEntry);
    if (QTest::currentTestFailed())
        return;
    acceptOptions(driver, QStringLiteral("18-page-autoscroll-options"));
    if (QTest::currentTestFailed())
        return;
    comment(driver, QStringLiteral("19-page-autoscroll-comment"), fourthComment);
    if (QTest::currentTestFailed())
        return;
    VERIFY_LAUNCH(grabUntil(QStringLiteral("20-page-autoscroll-running"), capturing), m_launch);
    VERIFY_LAUNCH(rowsUntil(rowsWith(QStringLiteral("Evidence archive saved"), 4)), m_launch);
    VERIFY_LAUNCH(grabUntil(QStringLiteral("21-page-autoscroll-rows"), idle), m_launch);
}

// The element auto-scroll of the chat pane: the comment first, the options, the picker.
void TestWebAcquisitionEndToEnd::autoscrollElement(DesktopDriver &driver)
{
    chooseFromMenu(driver, QStringLiteral("11-capture-menu"), elementAutoscrollEntry);
    if (QTest::currentTestFailed())
        return;
    comment(driver, QStringLiteral("12-element-autoscroll-comment"), thirdComment);
    if (QTest::currentTestFailed())
        return;
    acceptOptions(driver, QStringLiteral("13-element-autoscroll-options"));
    if (QTest::currentTestFailed())
        return;
    VERIFY_LAUNCH(rowsUntil(rowsWith(QStringLiteral("Autoscroll options selected: Mode: Element"),
                                     1)),
                  m_launch);
    // The picker's outline of the pane, in the primary colour, across its left edge.
    const QRect paneEdge(pageOrigin.x() + chatPane.left() - 3, paneMiddle.y(), 7, 1);
    VERIFY_LAUNCH(grabUntil(QStringLiteral("14-element-picker"),
                            [paneEdge](const QImage &s) {
                                return primaryButton(s).isNull()
                                       && showsColour(s, paneEdge, primaryColour);
                            }),
                  m_launch);
    QVERIFY2(driver.click(paneMiddle), qPrintable(driver.error()));
    VERIFY_LAUNCH(grabUntil(QStringLiteral("15-element-autoscroll-running"), capturing), m_launch);
    VERIFY_LAUNCH(rowsUntil(rowsWith(QStringLiteral("Evidence archive saved"), 3)), m_launch);
    VERIFY_LAUNCH(grabUntil(QStringLiteral("16-element-autoscroll-rows"), idle), m_launch);
}

// The case manager's packaging of the finished acquisition, in the data folder
// the program put it in.
void TestWebAcquisitionEndToEnd::package()
{
    const QString folder = m_launch.acquisitionFolder();
    QVERIFY(!folder.isEmpty());
    m_session.setCaseId(QString::fromLatin1(BrowserLaunch::CaseId));
    m_session.setAcquisitionId(QString::fromLatin1(BrowserLaunch::AcquisitionId));
    // The data folder's name follows the investigator.
    m_session.setUserEmail(investigatorEmail);
    m_storage = std::make_unique<Storage>(
        &m_session, QDir(folder + QStringLiteral("/../../..")).canonicalPath(), false);
    QCOMPARE(m_storage->AcquisitionDirecotry(), folder);
    m_har = readFile(m_launch.har());
    QVERIFY(!m_har.isEmpty());
    QVERIFY(CaseManagerPackaging::packageAndFinalize(
        m_session, *m_storage, QString::fromLatin1(BrowserLaunch::AcquisitionId), true));
    QCOMPARE(sevenZip({"t", "-p", m_storage->AcquisitionArchive()}), 0);
    QVERIFY(unpackNested(m_storage->AcquisitionArchive(), m_unpacked.path()));
}

// The evidence packages the archive holds, each tested by 7-Zip, and the hash
// list against sha256sum.
void TestWebAcquisitionEndToEnd::reviewPackages()
{
    const QStringList ids = evidenceIds();
    QVERIFY2(ids.size() == 4, qPrintable(ids.join(QLatin1Char(','))));
    for (const QString &id : ids) {
        const QStringList packages =
            filesMatchingBelow(m_unpacked.path(), {id + QStringLiteral(".zip")});
        QCOMPARE(packages.size(), 1);
        QCOMPARE(sevenZip({"t", "-p", packages.constFirst()}), 0);
    }
    const QString hashList = QFileInfo(m_storage->AcquisitionTreeFile()).fileName();
    int checked = 0;
    const QStringList faults = CaseManagerPackaging::hashListFaults(
        m_unpacked.filePath(hashList), {m_unpacked.path(), m_storage->AcquisitionDirecotry()},
        &checked);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QVERIFY(checked > 0);
    // The acquisition's and each evidence's summary stamped by the test authority.
    const QString summary = m_storage->AcquisitionDirecotry() + FileInfo::SummarySuffix;
    QVERIFY(m_services.verifiesTimestamp(summary, summary + QStringLiteral(".tsr")));
    for (const QString &id : ids) {
        const QStringList summaries =
            filesMatchingBelow(m_unpacked.path(), {id + QStringLiteral("-summary.json")});
        QVERIFY2(!summaries.isEmpty(), qPrintable(id));
        for (const QString &evidenceSummary : summaries)
            QVERIFY2(m_services.verifiesTimestamp(evidenceSummary,
                                                  evidenceSummary + QStringLiteral(".tsr")),
                     qPrintable(evidenceSummary));
    }
}

// The report as pdftotext reads it: the acquisition, every package, every comment.
void TestWebAcquisitionEndToEnd::reviewReport()
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {m_storage->AcquisitionReport(QStringLiteral("pdf")), QStringLiteral("-")});
    QVERIFY(pdftotext.waitForFinished(60000));
    QCOMPARE(pdftotext.exitCode(), 0);
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput())
                             .simplified()
                             .remove(QLatin1Char(' '));
    QVERIFY2(text.contains(QString::fromLatin1(BrowserLaunch::AcquisitionId)), qPrintable(text));
    for (const QString &id : evidenceIds())
        QVERIFY2(text.contains(id + QStringLiteral("-archive.zip")), qPrintable(id + '\n' + text));
    for (const QString &comment : allComments())
        QVERIFY2(text.contains(QString(comment).remove(QLatin1Char(' '))), qPrintable(comment));
}

// The chain of custody in order and the comments, read with sqlite3.
void TestWebAcquisitionEndToEnd::reviewDatabase()
{
    const QStringList rows = m_launch.custodyRows();
    qsizetype previous = -1;
    for (const QString &step : {QStringLiteral("|User pressed Screenshot|"),
                                QStringLiteral("|User pressed Pageshot|"),
                                QStringLiteral("|User pressed Frame Auto-scroll|"),
                                QStringLiteral("Autoscroll options selected: Mode: Element"),
                                QStringLiteral("|User pressed Page Auto-scroll|"),
                                QStringLiteral("Autoscroll options selected: Mode: Page"),
                                QStringLiteral("|User pressed Stop Acquisition|"),
                                QStringLiteral("User-Initiated Termination")}) {
        qsizetype found = -1;
        for (qsizetype i = previous + 1; found < 0 && i < rows.size(); ++i)
            found = rows[i].contains(step) ? i : -1;
        QVERIFY2(found > previous, qPrintable(step + '\n' + rows.join('\n')));
        previous = found;
    }
    const QString meta = runSqlite3(m_launch.database(), QStringLiteral("SELECT * FROM EvidenceMeta;"))
                             .join('\n');
    for (const QString &comment : allComments())
        QVERIFY2(meta.contains(comment), qPrintable(comment + '\n' + meta));
}

// Only the test's own address, and the bodies the site sent there, each as it was sent.
void TestWebAcquisitionEndToEnd::reviewHar()
{
    const QJsonArray entries = QJsonDocument::fromJson(m_har)
                                   .object()
                                   .value(QLatin1String("log"))
                                   .toObject()
                                   .value(QLatin1String("entries"))
                                   .toArray();
    QVERIFY(!entries.isEmpty());
    QSet<QString> digests; // of the bodies, "<path> <SHA-256>"
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QUrl url(entry.value(QLatin1String("request")).toObject().value("url").toString());
        QCOMPARE(url.host(), QStringLiteral("127.0.0.1"));
        const QJsonObject content =
            entry.value(QLatin1String("response")).toObject().value("content").toObject();
        const QString text = content.value(QLatin1String("text")).toString();
        const QByteArray body = content.value(QLatin1String("encoding")).toString()
                                        == QLatin1String("base64")
                                    ? QByteArray::fromBase64(text.toLatin1())
                                    : text.toUtf8();
        digests << url.path() + ' ' + digestOf(body);
    }
    const QList<LocalHttpServer::SentResponse> sent = m_site.sentResponses();
    QVERIFY(sent.size() >= 3);
    // A page shown again from the engine's cache is logged again, with the body once sent.
    QSet<QString> sentDigests;
    for (const LocalHttpServer::SentResponse &response : sent)
        sentDigests << QString::fromLatin1(response.target) + ' '
                           + QString::fromLatin1(response.bodySha256.toHex());
    QCOMPARE(digests, sentDigests);
}

// The header rows of a real start and the files it wrote beside them.
void TestWebAcquisitionEndToEnd::reviewSessionHeader()
{
    const QStringList rows = m_launch.custodyRows();
    for (const QString &row :
         {QStringLiteral("Acquisition Name: ") + acquisitionName,
          QStringLiteral("Investigator: %1 %2").arg(investigatorName, investigatorSurname),
          QStringLiteral("Started At: ") + startedAt,
          QStringLiteral("Application Network Traffic Dump (HAR): true"),
          QStringLiteral("Save System Info true"), QStringLiteral("Save Certificates true")})
        QVERIFY2(rows.contains(QStringLiteral("System|%1|").arg(row)),
                 qPrintable(row + '\n' + rows.join('\n')));
    for (const QString &name : {QStringLiteral("systeminfo.txt"), QStringLiteral("certificates.txt")}) {
        const QStringList files = filesMatchingBelow(m_unpacked.path(), {name});
        QCOMPARE(files.size(), 1);
        QVERIFY2(QFileInfo(files.constFirst()).size() > 100, qPrintable(name));
    }
}

// The screenshot is the whole capture area in the white palette over the page's top bands;
// the page shot's images, one after another, show every band of the page in order, the
// element auto-scroll's every message of the chat and the page auto-scroll's the chat page's bands.
void TestWebAcquisitionEndToEnd::reviewImages()
{
    const QStringList ids = evidenceIds();
    QVERIFY2(ids.size() == 4, qPrintable(ids.join(QLatin1Char(','))));
    const QStringList screenshots =
        filesMatchingBelow(packageFolder(ids.constFirst()), {QStringLiteral("*-Screenshot-A4.png")});
    QCOMPARE(screenshots.size(), 1);
    const QImage screenshot(screenshots.constFirst());
    QCOMPARE(screenshot.size(), grid.size());
    QCOMPARE(screenshot.pixelColor(toolbarInGrid), QColor(Qt::white));
    const QList<int> seen = bandsDown({screenshot});
    QVERIFY2(seen.size() >= 5 && seen == firstBands(int(seen.size())),
             qPrintable(bandList(seen)));
    const QList<int> bands = bandsDown(pageShotImages(ids[1]));
    QVERIFY2(bands == firstBands(bandCount), qPrintable(bandList(bands)));
    const struct {
        QString id;
        int count;
    } scrolls[] = {{ids[2], messageCount}, {ids[3], chatBandCount}};
    for (const auto &[id, count] : scrolls) {
        QList<QList<int>> shown;
        for (const QImage &image : pageShotImages(id))
            shown << bandsDown({image});
        const QString fault = sequenceFault(shown, count);
        QVERIFY2(fault.isEmpty(), qPrintable(id + ' ' + fault));
    }
}

// The images of the evidence, in the order of their numbers.
QList<QImage> TestWebAcquisitionEndToEnd::pageShotImages(const QString &evidenceId) const
{
    QList<QImage> images;
    for (const QString &file :
         filesMatchingBelow(packageFolder(evidenceId), {QStringLiteral("*-Pageshot-*.png")}))
        images << QImage(file);
    return images;
}

// Where the evidence package was unpacked.
QString TestWebAcquisitionEndToEnd::packageFolder(const QString &evidenceId) const
{
    return filesMatchingBelow(m_unpacked.path(), {evidenceId + QStringLiteral(".zip")}).value(0)
           + QStringLiteral(".d");
}

QStringList TestWebAcquisitionEndToEnd::evidenceIds() const
{
    return runSqlite3(m_launch.database(),
                      QStringLiteral("SELECT DISTINCT Evidence_ID FROM Evidence WHERE Type != "
                                     "'Archive' AND Evidence_ID LIKE 'E-%' ORDER BY Evidence_ID;"));
}

void TestWebAcquisitionEndToEnd::acquirePackageAndReview()
{
    acquire();
    if (QTest::currentTestFailed())
        return;
    package();
    if (QTest::currentTestFailed())
        return;
    reviewPackages();
    reviewReport();
    reviewDatabase();
    reviewHar();
    reviewSessionHeader();
    reviewImages();
}

int main(int argc, char **argv)
{
    XvfbServer server;
    if (!startOwnXvfb(server, QSize(1920, 1080)))
        return 1;
    QGuiApplication app(argc, argv);
    TestWebAcquisitionEndToEnd test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webacquisitionendtoend.moc"
