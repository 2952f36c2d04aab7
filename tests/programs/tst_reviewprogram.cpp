#include "browserlaunch.h"
#include "capturedexchanges.h"
#include "desktopdriver.h"
#include "desktoptestmain.h"
#include "reviewableacquisition.h"
#include "reviewacquisition.h"
#include "screengrab.h"
#include "shownwindows.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "startupservices.h"
#include "testbodies.h"
#include "testfiles.h"
#include "timelineartifacts.h"
#include "xvfbserver.h"

#include <QDateTime>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <functional>
#include <optional>
#include <memory>

namespace {

const QSize ScreenSize(1400, 900);
const QSize WindowSize(1100, 700);
// The pointer's first step of a drag, which asks the window manager to move the window.
const int FirstStep = 5;
// How far the tests move and grow the window, within the screen.
const QPoint Growth(60, 40);
// Inside the window: the header's drag area right of the window buttons, the tabs (85 wide,
// 5 apart, from 87 right of the window's edge, 40 below its top) and EXIT at the rail's foot.
const QPoint HeaderPoint(420, 20);
const QPoint ExitPoint(44, 630);
QPoint tabPoint(int index)
{
    return QPoint(87 + index * 90 + 42, 56);
}
// A point of the tab's fill above its text.
QPoint tabFillPoint(int index)
{
    return tabPoint(index) - QPoint(0, 10);
}
const int EvidencesIndex = 2;
const int CocIndex = 6;
const int ResourcesIndex = 8;
const int CertificatesIndex = 9;

// The tab rail's colours: the current tab's fill and a resting tab's border.
const QColor CurrentTab(0xF9, 0xC7, 0x12);

// The EVIDENCES page is the evidence browser itself, filling the page stack: from below the
// tabs to 8 px inside the window's right and bottom edges, here of the maximised window, whose
// width the stored download names need. The evidence pane (the page's upper half) lists rows
// 62 high below a 1-px edge, the title (38) and the sort band (28); the files pane past the
// 12-px handle lists rows 32 high likewise. Each list ends the pane's 8-px rounded foot above
// its bottom. A row's fill is read left of its text (12 px in).
const QRect MaximisedPage(QPoint(87, 77), ScreenSize - QSize(87 + 8, 77 + 8));
const int ListTop = 1 + 38 + 28;
const int ListFoot = 8;
const int SplitHandle = 12;
const int EvidencePaneHeight = MaximisedPage.height() / 2;
const int FilesPaneTop = (MaximisedPage.height() + 1) / 2 + SplitHandle;
const int EvidenceRowHeight = 62;
const int FileRowHeight = 32;
const int FillX = 6;
// The list colours: the selected row, even and odd rows, the line under every row.
const QColor SelectedRow(0x21, 0x3C, 0x66);
const QColor EvenRow(0x07, 0x14, 0x26);
const QColor OddRow(0x0B, 0x1A, 0x2E);
const QColor RowLine(0x1C, 0x35, 0x57);

// Evidences of three types, listed newest first; the screenshot's holds a download too.
const QString PageshotId = QStringLiteral("E-20261216-101900000UTC");
const QString ScreenshotId = QStringLiteral("E-20261216-101800000UTC");
const QString RegionshotId = QStringLiteral("E-20261216-101700000UTC");

const int TimelineIndex = 1;
// The TIMELINE page of the maximised window, from its top: the toolbar's row through its
// middle, the track below it with its markers' row on the track's fill, the tick labels under
// the axis, and the panes of a selection below the track. The zoom buttons end the toolbar:
// zoom out, the slider, zoom in and fit.
const int ToolbarRow = 103;
const int MarkerRow = 215;
const QRect TrackArea(88, 160, 1303, 156);
const QColor TrackFill(0x07, 0x14, 0x26);
const QRect TickLabels(88, 250, 1303, 24);
const QRect Selection(87, 325, 1305, 557);
const QPoint ZoomOut(1163, ToolbarRow);
const QPoint ZoomIn(1329, ToolbarRow);
const QColor EvidenceColour(0xA9, 0x95, 0xD8);
// The cluster list opens below its marker: its title bar right of its text, and the middle of
// its first row.
const QPoint ListTitle(600, 255);
const QColor ListTitleFill(0x1A, 0x35, 0x5A);
const QPoint FirstListRow(400, 333);
// The list of a marker at the track's right end ends 8 px inside the window: its title bar's
// right end. A tool tip's border.
const QPoint RightListTitle(1360, 255);
const QColor ToolTipBorder(0xF9, 0xC7, 0x12);
// Below the track, the selection's header with VIDEO and COPY ALL at its right end, and the
// preview's header, whose hash badge is filled so; a corner the clip dialog dims.
const QPoint VideoButton(1242, 348);
const QPoint CopyAll(1331, 348);
const QRect PreviewHeader(700, 370, 682, 50);
const QColor HashVerifiedFill(0x14, 0x37, 0x2F);
const QPoint DimmedCorner(20, 880);

// The RESOURCES page of the maximised window, below its 35-px title row: the HAR's table with
// its Status header cell, the first request's row and its waterfall bar in the accent, and
// below the table the raw response's download button.
const int TitleRow = 35;
const QPoint StatusHeader(296, 94 + TitleRow);
const QRect StatusHeaderCell(262, 81 + TitleRow, 68, 28);
const QPoint FirstHarRow(500, 126 + TitleRow);
const QRect FirstHarBar(1275, 120 + TitleRow, 100, 12);
const QPoint RawResponseDownload(774, 700);
// The SUMMARY page: the tree's row of the file beside the acquisition's database files, and
// the first line of the preview pane beside the tree.
const QPoint NotesRow(175, 314);
const QRect PaneTopText(425, 92, 400, 30);
// With captured requests besides the HAR: the RR and HAR choice beside the page's title, the
// first captured request's row and the request headers' pane below the table.
const QPoint ChooseRR(278, 91);
const QPoint ChooseHar(369, 91);
const QPoint FirstRRRow(500, 77 + TitleRow + 33 + 17);
const QRect RequestHeaders(95, 555, 380, 60);
const QColor PaneSurface(0x07, 0x14, 0x26);
// The CERTIFICATES and COOKIES pages' COPY ALL, shown with their first record selected; the
// rail's EXIT of the maximised window.
const int CookiesIndex = 10;
const QRect CopyAllButton(1280, 150, 80, 22);
const QPoint MaximisedExit(44, 830);

// Alike but for the few levels of colour a grab's smoothing may differ by.
bool nearColour(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8
           && std::abs(a.blue() - b.blue()) <= 8;
}

bool sameDrawing(const QImage &one, const QImage &other)
{
    if (one.size() != other.size())
        return false;
    for (int y = 0; y < one.height(); ++y) {
        for (int x = 0; x < one.width(); ++x) {
            if (!nearColour(one.pixelColor(x, y), other.pixelColor(x, y)))
                return false;
        }
    }
    return true;
}

bool anyDrawn(const QImage &area, const QColor &background)
{
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (area.pixelColor(x, y) != background)
                return true;
    return false;
}
// The middles of the markers on the track: runs across the markers' row, at least 40 pixels
// long, of what is not the track's fill.
QList<int> markerCentres(const QImage &screen)
{
    QList<int> centres;
    int runStart = -1;
    for (int x = TrackArea.left(); x <= TrackArea.right() + 1; ++x) {
        const bool marker = x <= TrackArea.right() && screen.pixelColor(x, MarkerRow) != TrackFill;
        if (marker && runStart < 0) {
            runStart = x;
        } else if (!marker && runStart >= 0) {
            if (x - runStart >= 40)
                centres << (runStart + x - 1) / 2;
            runStart = -1;
        }
    }
    return centres;
}

bool holdsColour(const QImage &area, const QColor &colour)
{
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            if (area.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The first point of the toolbar's row near the colour; a null point when there is none.
QPoint firstInToolbar(const QImage &screen, const QColor &colour)
{
    for (int x = TrackArea.left(); x <= TrackArea.right(); ++x) {
        if (nearColour(screen.pixelColor(x, ToolbarRow), colour))
            return QPoint(x, ToolbarRow);
    }
    return {};
}

const int VideoIndex = 3;
const int ScreenshotsIndex = 4;
const int DownloadsIndex = 7;

// On the maximised window's media pages: the player's Play button, where its bar's knob rests
// at the start, a point of its picture; the second screenshot's row, the viewer's Download and
// its centre, where a small picture shows; the first download's row, a point of the PDF
// viewer's page, and the file menu's first entry below a right click.
const QPoint PlayPoint(424, 852);
const QPoint KnobAtStart(538, 852);
const QColor Knob(0xF9, 0xC7, 0x12);
// A row through the knob above the bar's played part, which has the knob's colour too.
const int KnobTopRow = KnobAtStart.y() - 5;
const QPoint PicturePoint(800, 400);
const QPoint SecondScreenshotRow(150, 116);
const QPoint ViewerDownload(1034, 100);
const QPoint ViewerCentre(983, 496);
const QColor EmptyViewer(0x07, 0x14, 0x26);
const QPoint FirstDownloadRow(150, 96);
const QPoint PdfPagePoint(1137, 306);
const QPoint MenuFirstEntry(40, 16);

// The middle of the knob on its row above the bar; -1 when it is not drawn.
int knobCentre(const QImage &screen)
{
    int first = -1;
    int last = -1;
    for (int x = 0; x < screen.width(); ++x) {
        if (nearColour(screen.pixelColor(x, KnobTopRow), Knob)) {
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
}

QPoint evidenceRowPoint(int row)
{
    return MaximisedPage.topLeft()
           + QPoint(FillX, ListTop + row * EvidenceRowHeight + EvidenceRowHeight / 2);
}

// The fills of the rows of a list from top to bottom of the page, each a row while the line
// under it is drawn (even rows are of the pane's own colour). The files pane lies at a half
// pixel, so a line falls on one of two pixel rows.
QList<QColor> rowFills(const QImage &screen, int top, int bottom, int rowHeight)
{
    const auto at = [&](int y) {
        return screen.pixelColor(MaximisedPage.topLeft() + QPoint(FillX, y));
    };
    QList<QColor> fills;
    for (int row = top; row + rowHeight <= bottom; row += rowHeight) {
        if (at(row + rowHeight - 1) != RowLine && at(row + rowHeight - 2) != RowLine)
            break;
        fills << at(row + rowHeight / 2);
    }
    return fills;
}

QList<QColor> evidenceRowFills(const QImage &screen)
{
    return rowFills(screen, ListTop, EvidencePaneHeight - ListFoot, EvidenceRowHeight);
}

QList<QColor> fileRowFills(const QImage &screen)
{
    return rowFills(screen, FilesPaneTop + ListTop, MaximisedPage.height() - ListFoot,
                    FileRowHeight);
}

QStringList colourNames(const QList<QColor> &colours)
{
    QStringList names;
    for (const QColor &colour : colours)
        names << colour.name();
    return names;
}

// The evidence's file, with the acquisition's record of it as the browser makes one at the
// given time of 16 December 2026.
bool addRecordedFile(ReviewAcquisition &acquisition, const QString &id, const QString &type,
                     const QString &parentType, const QString &file, const QTime &time)
{
    if (file.isEmpty())
        return false;
    acquisition.addRecord({id, type, parentType, QDir(acquisition.folder()).relativeFilePath(file),
                           QStringLiteral("https://shop.test/item"),
                           QDateTime(QDate(2026, 12, 16), time, Qt::UTC).toMSecsSinceEpoch()});
    return true;
}

// The files a person saves from the review.
struct SavedFiles
{
    QString screenshot;
    QString download;
};

// The desktop recording's start and end in the chain of custody, each 200 ms after the first
// and the last evidence: on the whole timeline each falls into a group with that evidence. Its
// length in milliseconds stored as the controller stores it.
const int RecordingMs = 120000;

void recordRecording(ReviewAcquisition &acquisition)
{
    const auto at = [](const QTime &time) {
        return QDateTime(QDate(2026, 12, 16), time, Qt::UTC).toMSecsSinceEpoch();
    };
    acquisition.addCustodyEvent(at(QTime(10, 17, 0, 200)), QStringLiteral("Recording Started"));
    acquisition.addCustodyEvent(at(QTime(10, 19, 0, 200)), QStringLiteral("Recording Ended"));
    acquisition.addVideoDuration(RecordingMs);
}

// The three evidences in their folders and in the acquisition database: a page shot with its
// summary, a screenshot and a download beside it (a PDF the engine shows), a region shot.
bool writeEvidences(ReviewAcquisition &acquisition, const QByteArray &invoice, SavedFiles &files)
{
    const QString pageshot = PageshotId + QStringLiteral("-Pageshot.pdf");
    const QString screenshot = ScreenshotId + QStringLiteral("-Screenshot.png");
    files.screenshot = acquisition.addFile(ScreenshotId, screenshot, TestBodies::png(7));
    files.download = acquisition.addDownload(ScreenshotId, "invoice.pdf", invoice);
    recordRecording(acquisition);
    return addRecordedFile(acquisition, PageshotId, "Pageshot", "",
                           acquisition.addFile(PageshotId, pageshot, "%PDF-1.7"), QTime(10, 19))
           && !acquisition.addFile(PageshotId, pageshot + "-summary.json", "{}").isEmpty()
           && addRecordedFile(acquisition, ScreenshotId, "Screenshot", "", files.screenshot,
                              QTime(10, 18))
           && addRecordedFile(acquisition, ScreenshotId, "FileDownloadAsPartOfEvidence",
                              "Screenshot", files.download, QTime(10, 18, 30))
           && addRecordedFile(acquisition, RegionshotId, "Regionshot", "",
                              acquisition.addFile(RegionshotId, RegionshotId + "-Regionshot.png",
                                                  TestBodies::png(5)),
                              QTime(10, 17))
           && acquisition.writeDatabase(acquisition.storage->AcquisitionDbFile(),
                                        {{ScreenshotId, QStringLiteral("Price shown at 10:18")}});
}

// The acquisition's desktop recording as the recorder writes it, its first segment beside the
// database, as long as its start and end in the chain of custody lie apart.
bool writeRecording(const ReviewAcquisition &acquisition)
{
    return writeRecorderTestVideo(acquisition.recordingPath(), RecordingMs / 1000.0);
}

// The application HAR the acquisition recorded, one page whose body is HarBodyBytes long.
const qint64 HarBodyBytes = 4096;

bool writeApplicationHar(const ReviewAcquisition &acquisition)
{
    const QString har = acquisition.storage->ArtifactsNetworkApplicationHarFile();
    return QDir().mkpath(QFileInfo(har).path())
           && !acquisition.writeHar(QDir(acquisition.folder()).relativeFilePath(har), HarBodyBytes)
                   .isEmpty();
}

// Two requests the browser captured into the acquisition database, and the cookie and
// certificate artifacts the real recorders sealed.
bool writeTrafficRecords(const ReviewAcquisition &acquisition)
{
    const qint64 at =
        QDateTime(QDate(2026, 12, 16), QTime(10, 16, 30), Qt::UTC).toMSecsSinceEpoch();
    const QString html = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html");
    const QString css = QStringLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/css");
    TimelineArtifacts artifacts;
    const QString cookies = acquisition.storage->AcquisitionCookiesDbFile();
    const QString certificates = acquisition.storage->AcquisitionCertificatesDbFile();
    return QDir().mkpath(QFileInfo(cookies).path())
           && QDir().mkpath(QFileInfo(certificates).path())
           && writeCapturedExchanges(acquisition.storage->AcquisitionDbFile(),
                                     QString::fromLatin1(AcquisitionFixture::AcquisitionId),
                                     {{QStringLiteral("https://site.test/page"),
                                       QStringLiteral("GET"), QStringLiteral("Host: site.test"),
                                       html, QStringLiteral("text/html"), "<p>page</p>", at},
                                      {QStringLiteral("https://site.test/style.css"),
                                       QStringLiteral("GET"), QStringLiteral("Host: site.test"),
                                       css, QStringLiteral("text/css"), "p {}", at + 1000}})
           && artifacts.record({{QStringLiteral("https://a.localhost/"), QStringLiteral("alpha")}})
           && QFile::copy(artifacts.cookiePath(), cookies)
           && QFile::copy(artifacts.certificatePath(), certificates);
}

} // namespace

// The program as the case manager starts it for a review, on an Xvfb display of its own that
// openbox manages, driven by the X server's pointer: the window's frame, its header's move,
// maximise and restore, its least size, its tabs, the evidences and their files on the
// EVIDENCES tab, a recording played on VIDEO, a screenshot and a download saved through the
// program's own save dialog, the TIMELINE's events picked, zoomed, panned and filtered, and
// EXIT.
class TestReviewProgram : public QObject
{
    Q_OBJECT

public:
    explicit TestReviewProgram(XvfbServer &server)
        : m_server(server)
        , m_driver(server.displayName())
    {
    }

private slots:
    void reviewWindowUnderAWindowManager();
    void trafficTabsOfAWebReview();

private:
    // Starts the program as the case manager starts a review of the acquisition written into
    // the launch's domain folder; its window once shown at its least size, 0 when none was.
    quint32 startReview(BrowserLaunch &launch);
    // The program's window, found by its title; 0 when there is none yet.
    quint32 reviewWindow() const;
    QImage grab(const QString &name) const;
    // Clicks at the point, moves the pointer off to the header (so that nothing looked at is
    // hovered or under a tool tip) and polls until shown holds.
    bool clickAndWait(const QPoint &at, const std::function<bool()> &shown);
    int pressesLogged(const BrowserLaunch &launch) const;
    bool waitForGeometry(quint32 window, const QRect &expected) const;
    // Presses at from on the window's header and drags until the window stands by from
    // where it was, as a hand does: it steps until the window follows, then holds the
    // button where the window, following the pointer, is by away, stepping beside it (the
    // window manager follows only the moves made once it holds the pointer).
    bool dragHeader(quint32 window, const QPoint &from, const QPoint &by);
    // The EVIDENCES tab of the maximised window: the newest evidence selected on its click,
    // then the older ones, each with its files, on clicks on their rows.
    void browseEvidences();
    bool showTab(int tab, const QString &name);
    // The TIMELINE tab of the maximised window: its keys zoom in and fit the span again, a
    // group's list selects one of its events, the pointer hands the list over from group to
    // group, the wheel, the buttons and a drag move the window, the evidence toggle hides and
    // shows the evidence's markers.
    void browseTimeline();
    void pickFromGroup();
    void handOverHover();
    void zoomAndPan(const QImage &whole);
    void toggleEvidence();
    // The single screenshot selected by its marker: its verified picture, its record copied
    // whole, the recording around it played in the clip dialog and closed.
    void inspectScreenshot();
    // The RESOURCES tab of the maximised window: the acquisition's HAR listed once shown.
    void browseResources();
    // Types the target into the save dialog of that title the program opened; true once it
    // holds expected.
    bool saveThroughDialog(const QString &target, const QByteArray &expected,
                           const QString &title = QStringLiteral("Select Path"));
    // The VIDEO, SCREENSHOTS and DOWNLOADS tabs of the maximised window: a recording played,
    // a screenshot and a download saved.
    void reviewMedia(const SavedFiles &files);
    // Polls grabs named name until the evidence and file rows have the fills given.
    bool waitForRows(const QString &name, const QList<QColor> &evidences,
                     const QList<QColor> &files) const;

    XvfbServer &m_server;
    DesktopDriver m_driver;
    QTemporaryDir m_saved;
};

quint32 TestReviewProgram::reviewWindow() const
{
    return shownWindows(m_server, {QStringLiteral("--name"), QStringLiteral("^SABLONET$")})
        .value(0);
}

quint32 TestReviewProgram::startReview(BrowserLaunch &launch)
{
    launch.set(QStringLiteral("NORVA_ISREVIEW"), QStringLiteral("1"));
    launch.set(QStringLiteral("NORVA_CASEID"), QString::fromLatin1(AcquisitionFixture::CaseId));
    launch.set(QStringLiteral("NORVA_ACQID"),
               QString::fromLatin1(AcquisitionFixture::AcquisitionId));
    launch.set(QStringLiteral("NORVA_USERNAME"), QStringLiteral("Ada"));
    launch.set(QStringLiteral("NORVA_USERSURNAME"), QStringLiteral("Lovelace"));
    launch.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    launch.set(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
    if (!launch.start())
        return 0;
    quint32 window = 0;
    if (!SignalWait::polling([&] { return (window = reviewWindow()) != 0; }, 60000, 250)) {
        qInfo().noquote() << launch.diagnostics();
        return 0;
    }
    return SignalWait::polling(
               [&] { return m_server.windowGeometry(window).size() == WindowSize; }, 30000, 50)
               ? window
               : 0;
}

bool TestReviewProgram::clickAndWait(const QPoint &at, const std::function<bool()> &shown)
{
    return m_driver.click(at) && m_driver.moveTo(HeaderPoint)
           && SignalWait::polling(shown, 30000, 250);
}

QImage TestReviewProgram::grab(const QString &name) const
{
    return grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
}

// The program's audit logs every press its window takes.
int TestReviewProgram::pressesLogged(const BrowserLaunch &launch) const
{
    return launch.log().count(QLatin1String("\"action\":\"mouse_press\""));
}

bool TestReviewProgram::waitForGeometry(quint32 window, const QRect &expected) const
{
    const bool reached = SignalWait::polling(
        [&] { return m_server.windowGeometry(window) == expected; }, 30000, 50);
    if (!reached)
        qWarning() << "The window is at" << m_server.windowGeometry(window) << "not at"
                   << expected;
    return reached;
}

bool TestReviewProgram::dragHeader(quint32 window, const QPoint &from, const QPoint &by)
{
    const QPoint start = m_server.windowGeometry(window).topLeft();
    const auto offset = [&] { return m_server.windowGeometry(window).topLeft() - start; };
    if (!m_driver.moveTo(from) || !m_driver.press(Qt::LeftButton))
        return false;
    // The window hands the pointer over at the first motion it sees with the button held,
    // and under load Qt merges the motions queued by then: where the hand-over happened
    // shows only once the window follows, so the pointer steps to and fro until it does.
    const QPoint steps[] = {from + QPoint(FirstStep, 0), from + QPoint(2 * FirstStep, 0)};
    QPoint pointer = from;
    int step = 0;
    bool moving = true;
    const bool followed = QTest::qWaitFor(
        [&] {
            if (!offset().isNull())
                return true;
            pointer = steps[step++ % 2];
            moving = m_driver.moveTo(pointer);
            return !moving;
        },
        30000);
    // Then the pointer goes where the window, following it, stands by away. That place is
    // worked out from a position read twice alike, the pointer held between the reads, since
    // a read may lag the window manager's moves.
    std::optional<QPoint> previous;
    const bool reached = followed && moving
                         && QTest::qWaitFor(
                             [&] {
                                 moving = m_driver.moveTo(pointer + QPoint(1, 0))
                                          && m_driver.moveTo(pointer);
                                 if (!moving)
                                     return true;
                                 const QPoint now = offset();
                                 if ((now - by).manhattanLength() <= 1)
                                     return true;
                                 if (previous == now) {
                                     pointer += by - now;
                                     previous.reset();
                                 } else {
                                     previous = now;
                                 }
                                 return false;
                             },
                             30000);
    return m_driver.release(Qt::LeftButton) && reached && moving
           && (offset() - by).manhattanLength() <= 1;
}

bool TestReviewProgram::waitForRows(const QString &name, const QList<QColor> &evidences,
                                    const QList<QColor> &files) const
{
    QList<QColor> evidenceFills;
    QList<QColor> fileFills;
    const bool shown = SignalWait::polling(
        [&] {
            const QImage screen = grab(name);
            evidenceFills = evidenceRowFills(screen);
            fileFills = fileRowFills(screen);
            return evidenceFills == evidences && fileFills == files;
        },
        30000, 250);
    if (!shown)
        qWarning() << "Evidence rows" << colourNames(evidenceFills) << "file rows"
                   << colourNames(fileFills);
    return shown;
}

void TestReviewProgram::browseEvidences()
{
    QVERIFY(m_driver.click(tabPoint(EvidencesIndex)));
    QVERIFY(SignalWait::polling(
        [&] {
            return grab(QStringLiteral("review-evidences"))
                       .pixelColor(tabFillPoint(EvidencesIndex))
                   == CurrentTab;
        },
        30000, 250));
    // The newest evidence comes selected, and its page shot before the summary. The evidences
    // tell themselves apart by their files: two, three and one.
    QVERIFY(waitForRows(QStringLiteral("review-evidences"), {SelectedRow, OddRow, EvenRow},
                        {SelectedRow, OddRow}));

    // The screenshot's evidence lists the download and its summary, whose names begin with the
    // download's time, before the screenshot, which it selects first as an image.
    QVERIFY(m_driver.click(evidenceRowPoint(1)));
    // Off the rows, so that none is hovered and no tool tip lies over them.
    QVERIFY(m_driver.moveTo(HeaderPoint));
    QVERIFY(waitForRows(QStringLiteral("review-evidences-older"), {EvenRow, SelectedRow, EvenRow},
                        {EvenRow, OddRow, SelectedRow}));
    QVERIFY(m_driver.click(evidenceRowPoint(2)));
    QVERIFY(m_driver.moveTo(HeaderPoint));
    QVERIFY(waitForRows(QStringLiteral("review-evidences-oldest"), {EvenRow, OddRow, SelectedRow},
                        {SelectedRow}));
}

bool TestReviewProgram::showTab(int tab, const QString &name)
{
    return m_driver.click(tabPoint(tab))
           && SignalWait::polling(
               [&] { return grab(name).pixelColor(tabFillPoint(tab)) == CurrentTab; }, 30000, 250);
}

bool TestReviewProgram::saveThroughDialog(const QString &target, const QByteArray &expected,
                                          const QString &title)
{
    const bool asked = SignalWait::polling(
        [&] {
            return !shownWindows(m_server, {QStringLiteral("--name"),
                                            QLatin1Char('^') + QRegularExpression::escape(title)
                                                + QLatin1Char('$')})
                        .isEmpty();
        },
        30000, 250);
    if (!asked) {
        grab(QStringLiteral("review-save-not-asked"));
        return false;
    }
    // The proposed name is selected in the dialog's file name field, which has the focus.
    if (!m_driver.keys({QStringLiteral("ctrl+a")}) || !m_driver.type(target)
        || !m_driver.keys({QStringLiteral("Return")}))
        return false;
    return SignalWait::polling([&] { return readFile(target) == expected; }, 30000, 250);
}

void TestReviewProgram::reviewMedia(const SavedFiles &files)
{
    // VIDEO: the recording loaded, not playing; Play plays it, its knob moving on and its
    // picture drawn.
    QVERIFY(showTab(VideoIndex, QStringLiteral("review-video")));
    QVERIFY(SignalWait::polling(
        [&] { return grab(QStringLiteral("review-video")).pixelColor(KnobAtStart) == Knob; },
        30000, 250));
    QVERIFY(clickAndWait(PlayPoint, [&] {
        const QImage screen = grab(QStringLiteral("review-video-playing"));
        return knobCentre(screen) > KnobAtStart.x() + 3
               && screen.pixelColor(PicturePoint) != QColor(Qt::black);
    }));

    // SCREENSHOTS: the second row's stored image shown, saved by the viewer's Download.
    QVERIFY(showTab(ScreenshotsIndex, QStringLiteral("review-screenshots")));
    QVERIFY(clickAndWait(SecondScreenshotRow, [&] {
        return grab(QStringLiteral("review-screenshots")).pixelColor(ViewerCentre) != EmptyViewer;
    }));
    QVERIFY(m_driver.click(ViewerDownload));
    QVERIFY(saveThroughDialog(m_saved.filePath(QStringLiteral("screenshot.png")),
                              readFile(files.screenshot)));

    // DOWNLOADS: the PDF previewed by the engine, saved through the row's file menu.
    QVERIFY(showTab(DownloadsIndex, QStringLiteral("review-downloads")));
    QVERIFY(clickAndWait(FirstDownloadRow, [&] {
        const QColor page = grab(QStringLiteral("review-downloads")).pixelColor(PdfPagePoint);
        return page.blue() > 150 && page.red() < 80;
    }));
    const QPoint entry = FirstDownloadRow + MenuFirstEntry;
    const QColor beforeMenu = grab(QStringLiteral("review-downloads-menu")).pixelColor(entry);
    QVERIFY(m_driver.click(FirstDownloadRow, Qt::RightButton));
    QVERIFY(SignalWait::polling(
        [&] {
            return grab(QStringLiteral("review-downloads-menu")).pixelColor(entry) != beforeMenu;
        },
        30000, 250));
    QVERIFY(m_driver.click(entry));
    QVERIFY(saveThroughDialog(m_saved.filePath(QStringLiteral("invoice.pdf")),
                              readFile(files.download)));
}

void TestReviewProgram::browseTimeline()
{
    QVERIFY(showTab(TimelineIndex, QStringLiteral("review-timeline")));
    const auto labels = [this](const QString &name) { return grab(name).copy(TickLabels); };
    QImage whole;
    // Drawn once the rebuild after the first layout has placed the labels.
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage now = labels(QStringLiteral("review-timeline"));
            const bool settled = !now.isNull() && sameDrawing(now, whole);
            whole = now;
            return settled && anyDrawn(now, TrackFill);
        },
        30000, 250));
    QVERIFY(m_driver.keys({QStringLiteral("plus")}));
    QVERIFY(SignalWait::polling(
        [&] { return !sameDrawing(labels(QStringLiteral("review-timeline-zoomed")), whole); },
        30000, 250));
    QVERIFY(m_driver.keys({QStringLiteral("Home")}));
    QVERIFY(SignalWait::polling(
        [&] { return sameDrawing(labels(QStringLiteral("review-timeline-fitted")), whole); },
        30000, 250));
    pickFromGroup();
    if (QTest::currentTestFailed())
        return;
    handOverHover();
    if (QTest::currentTestFailed())
        return;
    zoomAndPan(whole);
    if (QTest::currentTestFailed())
        return;
    toggleEvidence();
    if (QTest::currentTestFailed())
        return;
    inspectScreenshot();
}

void TestReviewProgram::pickFromGroup()
{
    // The region shot and the recording's start fall into the first marker: the pointer on
    // it opens their list, whose first row, the region shot's, selects it.
    const QList<int> markers = markerCentres(grab(QStringLiteral("review-timeline-markers")));
    QVERIFY2(markers.size() >= 2, qPrintable(QString::number(markers.size())));
    const QImage unselected = grab(QStringLiteral("review-timeline-unselected")).copy(Selection);
    QVERIFY(m_driver.moveTo(QPoint(markers.first(), MarkerRow)));
    QVERIFY(SignalWait::polling(
        [&] {
            return grab(QStringLiteral("review-timeline-group")).pixelColor(ListTitle)
                   == ListTitleFill;
        },
        30000, 250));
    QVERIFY(clickAndWait(FirstListRow, [&] {
        const QImage screen = grab(QStringLiteral("review-timeline-selected"));
        return screen.pixelColor(ListTitle) != ListTitleFill
               && !sameDrawing(screen.copy(Selection), unselected);
    }));
}

void TestReviewProgram::handOverHover()
{
    // From the first group to the last, the list follows the pointer; the single screenshot's
    // marker between them leaves it open and shows its own tool tip after the delay; a click
    // on the empty track, left of the list, closes it.
    const QList<int> markers = markerCentres(grab(QStringLiteral("review-timeline-markers")));
    QVERIFY2(markers.size() >= 3, qPrintable(QString::number(markers.size())));
    QVERIFY(m_driver.moveTo(QPoint(markers.last(), MarkerRow)));
    QVERIFY(SignalWait::polling(
        [&] {
            return grab(QStringLiteral("review-timeline-other-group")).pixelColor(RightListTitle)
                   == ListTitleFill;
        },
        30000, 250));
    const int single = markers.at(1);
    QVERIFY(m_driver.moveTo(QPoint(single, MarkerRow)));
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grab(QStringLiteral("review-timeline-tool-tip"));
            return screen.pixelColor(RightListTitle) == ListTitleFill
                   && holdsColour(screen.copy(QRect(single - 100, TrackArea.top() - 32, 200, 64)),
                                  ToolTipBorder);
        },
        30000, 250));
    QVERIFY(m_driver.click(QPoint(single - 150, TrackArea.bottom() - 20)));
    QVERIFY(SignalWait::polling(
        [&] {
            return grab(QStringLiteral("review-timeline-list-closed")).pixelColor(RightListTitle)
                   != ListTitleFill;
        },
        30000, 250));
}

void TestReviewProgram::zoomAndPan(const QImage &whole)
{
    const auto labels = [this](const QString &name) { return grab(name).copy(TickLabels); };
    const auto changes = [&](const QString &name, const QImage &from) {
        QImage now;
        const bool changed = SignalWait::polling(
            [&] { return !sameDrawing(now = labels(name), from); }, 30000, 250);
        return changed ? now : QImage();
    };
    // Two wheel steps up zoom in about the pointer, the buttons zoom in and out again.
    const QPoint emptyTrack(TrackArea.center().x(), TrackArea.bottom() - 20);
    QVERIFY(m_driver.wheel(emptyTrack, 2));
    const QImage wheeled = changes(QStringLiteral("review-timeline-wheel"), whole);
    QVERIFY(!wheeled.isNull());
    QVERIFY(m_driver.click(ZoomIn));
    const QImage zoomedIn = changes(QStringLiteral("review-timeline-zoom-in"), wheeled);
    QVERIFY(!zoomedIn.isNull());
    QVERIFY(m_driver.click(ZoomOut));
    const QImage zoomedOut = changes(QStringLiteral("review-timeline-zoom-out"), zoomedIn);
    QVERIFY(!zoomedOut.isNull());
    // A drag to the right shows earlier times.
    QVERIFY(m_driver.drag(emptyTrack, emptyTrack + QPoint(200, 0)));
    QVERIFY(!changes(QStringLiteral("review-timeline-dragged"), zoomedOut).isNull());
    QVERIFY(m_driver.keys({QStringLiteral("Home")}));
    QVERIFY(SignalWait::polling(
        [&] { return sameDrawing(labels(QStringLiteral("review-timeline-refitted")), whole); },
        30000, 250));
}

void TestReviewProgram::toggleEvidence()
{
    // The evidence toggle's border is the evidence colour while its events show; hidden,
    // only the recording's two markers stay on the track.
    const QImage shown = grab(QStringLiteral("review-timeline-all-sources"));
    const QList<int> markers = markerCentres(shown);
    const QPoint toggle = firstInToolbar(shown, EvidenceColour) + QPoint(40, 0);
    QVERIFY(toggle.x() > 40);
    QVERIFY(m_driver.click(toggle));
    QVERIFY(m_driver.moveTo(HeaderPoint));
    QList<int> withoutEvidence;
    QVERIFY(SignalWait::polling(
        [&] {
            withoutEvidence = markerCentres(grab(QStringLiteral("review-timeline-no-evidence")));
            return withoutEvidence.size() == 2;
        },
        30000, 250));
    QVERIFY(clickAndWait(toggle, [&] {
        return markerCentres(grab(QStringLiteral("review-timeline-evidence-again"))) == markers;
    }));
}

void TestReviewProgram::inspectScreenshot()
{
    const QList<int> markers = markerCentres(grab(QStringLiteral("review-timeline-markers")));
    QVERIFY2(markers.size() >= 3, qPrintable(QString::number(markers.size())));
    QVERIFY(clickAndWait(QPoint(markers.at(1), MarkerRow), [&] {
        return holdsColour(grab(QStringLiteral("review-timeline-screenshot")).copy(PreviewHeader),
                           HashVerifiedFill);
    }));
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    QVERIFY(clickAndWait(CopyAll, [&] {
        return clipboard->text().startsWith(QLatin1String("EVIDENCE IDENTITY"));
    }));
    QVERIFY(clipboard->text().contains(QLatin1String("Evidence ID: ") + ScreenshotId));
    grab(QStringLiteral("review-timeline-copied"));
    const QColor undimmed =
        grab(QStringLiteral("review-timeline-before-video")).pixelColor(DimmedCorner);
    QVERIFY(m_driver.click(VideoButton));
    QVERIFY(SignalWait::polling(
        [&] {
            return grab(QStringLiteral("review-timeline-video"))
                       .pixelColor(DimmedCorner)
                       .lightness()
                   < undimmed.lightness();
        },
        30000, 250));
    QVERIFY(m_driver.keys({QStringLiteral("Escape")}));
    QVERIFY(SignalWait::polling(
        [&] {
            return grab(QStringLiteral("review-timeline-video-closed")).pixelColor(DimmedCorner)
                   == undimmed;
        },
        30000, 250));
}

void TestReviewProgram::browseResources()
{
    // Listed once the page is first shown: the request's waterfall bar drawn.
    QVERIFY(showTab(ResourcesIndex, QStringLiteral("review-resources")));
    QVERIFY(SignalWait::polling(
        [&] {
            return holdsColour(grab(QStringLiteral("review-resources-listed")).copy(FirstHarBar),
                               ToolTipBorder);
        },
        30000, 250));
    // A click on Status sorts by it: its header cell takes the accent.
    QVERIFY(clickAndWait(StatusHeader, [&] {
        return holdsColour(grab(QStringLiteral("review-resources-sorted")).copy(StatusHeaderCell),
                           ToolTipBorder);
    }));
    // The request selected, its body saved through the program's own save dialog: the bytes
    // the HAR recorded.
    QVERIFY(m_driver.click(FirstHarRow));
    QVERIFY(m_driver.moveTo(HeaderPoint));
    grab(QStringLiteral("review-resources-selected"));
    QVERIFY(m_driver.click(RawResponseDownload));
    QVERIFY(saveThroughDialog(m_saved.filePath(QStringLiteral("page-body.txt")),
                              QByteArray(HarBodyBytes, 'h'), QStringLiteral("Save raw response")));
}

void TestReviewProgram::reviewWindowUnderAWindowManager()
{
    StartupServices services;
    BrowserLaunch launch(QStringLiteral(SABLONET_BROWSER_PATH));
    QVERIFY(launch.prepare(services, "{\"configuration\": {\"general\": {\"logEnabled\": true},"
                                     " \"video\": {\"enabled\": true}}}"));
    ReviewAcquisition acquisition(launch.domainFolder(),
                                  QString::fromLatin1(AcquisitionFixture::CaseId),
                                  QString::fromLatin1(AcquisitionFixture::AcquisitionId));
    QVERIFY(writeReviewableAcquisitionDatabase(acquisition.storage->AcquisitionDbFile(),
                                               {AcquisitionFixture::AcquisitionId}));
    QTemporaryDir pdfFolder;
    const QString pdf = pdfFolder.filePath(QStringLiteral("invoice.pdf"));
    QVERIFY(writeTestPdf(pdf, QColor(30, 120, 200)));
    SavedFiles files;
    QVERIFY(writeEvidences(acquisition, readFile(pdf), files));
    QVERIFY(writeRecording(acquisition));
    QVERIFY(writeApplicationHar(acquisition));
    bool updated = false;
    runSqlite3(acquisition.storage->AcquisitionDbFile(),
               QStringLiteral("UPDATE AcquisitionMeta SET Type = 0, doCertificates = 1;"),
               &updated, false);
    QVERIFY(updated);
    QVERIFY(acquisition.write(QStringLiteral("Chain of Custody/User-Activity.html"), "<html/>"));
    const QHash<QString, QString> before = folderDigests(acquisition.folder());
    const quint32 window = startReview(launch);
    QVERIFY(window);
    const QRect start = m_server.windowGeometry(window);
    // The window manager keeps the window at its least size.
    const QList<quint32> hints = m_server.property(window, "WM_NORMAL_HINTS");
    QVERIFY(hints.size() >= 7);
    QVERIFY(hints.at(0) & 16); // PMinSize
    QCOMPARE(QSize(int(hints.at(5)), int(hints.at(6))), WindowSize);
    // SUMMARY is current; the rounded corner shows what lies under the window.
    QVERIFY(SignalWait::polling(
        [&] {
            return grab(QStringLiteral("review-start"))
                       .pixelColor(start.topLeft() + tabFillPoint(0))
                   == CurrentTab;
        },
        30000, 250));

    // A drag of the header moves the window through the window manager.
    const QPoint moveBy(60, 40);
    QVERIFY2(dragHeader(window, start.topLeft() + HeaderPoint, moveBy),
             qPrintable(m_driver.error()));
    const QRect moved = m_server.windowGeometry(window);
    QCOMPARE(moved.size(), WindowSize);

    // A double click maximises: the whole screen, square corners drawn by the window.
    QVERIFY(m_driver.doubleClick(moved.topLeft() + HeaderPoint));
    QVERIFY(waitForGeometry(window, QRect(QPoint(0, 0), ScreenSize)));
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grab(QStringLiteral("review-maximised"));
            return screen.pixelColor(tabFillPoint(0)) == CurrentTab
                   && screen.pixelColor(0, 0) != QColor(Qt::black)
                   && screen.pixelColor(ScreenSize.width() - 1, ScreenSize.height() - 1)
                          != QColor(Qt::black);
        },
        30000, 250));
    // At the full size the evidences' files show their whole names.
    browseEvidences();
    if (QTest::currentTestFailed())
        return;
    reviewMedia(files);
    if (QTest::currentTestFailed())
        return;
    browseTimeline();
    if (QTest::currentTestFailed())
        return;
    browseResources();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(m_driver.doubleClick(HeaderPoint));
    QVERIFY(waitForGeometry(window, moved));

    // The corner's resize stops at the least size.
    const QPoint corner = moved.bottomRight() - QPoint(2, 2);
    int presses = pressesLogged(launch);
    QVERIFY2(m_driver.dragHandedOver(
                 corner, corner + Growth, [&] { return pressesLogged(launch) > presses; },
                 [&] {
                     return m_server.windowGeometry(window).size()
                            == WindowSize + QSize(Growth.x(), Growth.y());
                 }),
             qPrintable(m_driver.error()));
    presses = pressesLogged(launch);
    const QPoint grown = corner + Growth;
    QVERIFY2(m_driver.dragHandedOver(
                 grown, grown - QPoint(400, 300), [&] { return pressesLogged(launch) > presses; },
                 [&] { return m_server.windowGeometry(window).size() == WindowSize; }),
             qPrintable(m_driver.error()));
    QCOMPARE(m_server.windowGeometry(window), moved);

    // The tabs of a web acquisition that collected certificates, each current on its click.
    for (const int tab : {CertificatesIndex, CocIndex}) {
        QVERIFY(m_driver.click(moved.topLeft() + tabPoint(tab)));
        QVERIFY(SignalWait::polling(
            [&] {
                return grab(QStringLiteral("review-tab-%1").arg(tab))
                           .pixelColor(moved.topLeft() + tabFillPoint(tab))
                       == CurrentTab;
            },
            30000, 250));
    }

    QVERIFY(m_driver.click(moved.topLeft() + ExitPoint));
    QCOMPARE(launch.finish(), 0);
    QCOMPARE(folderDigests(acquisition.folder()), before);
}

// A web acquisition with captured requests, its application HAR, cookies and certificates:
// SUMMARY previews a file picked in its tree, RESOURCES starts on the captured requests and
// shows the HAR when chosen; CERTIFICATES and COOKIES show what the recorders sealed.
void TestReviewProgram::trafficTabsOfAWebReview()
{
    StartupServices services;
    BrowserLaunch launch(QStringLiteral(SABLONET_BROWSER_PATH));
    QVERIFY(launch.prepare(services, "{\"configuration\": {}}"));
    ReviewAcquisition acquisition(launch.domainFolder(),
                                  QString::fromLatin1(AcquisitionFixture::CaseId),
                                  QString::fromLatin1(AcquisitionFixture::AcquisitionId));
    QVERIFY(writeReviewableAcquisitionDatabase(acquisition.storage->AcquisitionDbFile(),
                                               {AcquisitionFixture::AcquisitionId}));
    QVERIFY(writeApplicationHar(acquisition));
    QVERIFY(writeTrafficRecords(acquisition));
    QVERIFY(acquisition.write(QStringLiteral("notes.txt"), "The investigator's notes"));
    bool updated = false;
    runSqlite3(acquisition.storage->AcquisitionDbFile(),
               QStringLiteral("UPDATE AcquisitionMeta SET Type = 0, doCertificates = 1, "
                              "doDeepCookiesCollection = 1, doApplicationNetworkHar = 1;"),
               &updated, false);
    QVERIFY(updated);
    const QHash<QString, QString> before = folderDigests(acquisition.folder());
    const quint32 window = startReview(launch);
    VERIFY_LAUNCH(window, launch);
    QVERIFY(m_driver.doubleClick(m_server.windowGeometry(window).topLeft() + HeaderPoint));
    QVERIFY(waitForGeometry(window, QRect(QPoint(0, 0), ScreenSize)));

    // SUMMARY: the acquisition's own files in the tree, a text file's words in the pane.
    QVERIFY(clickAndWait(NotesRow, [&] {
        return anyDrawn(grab(QStringLiteral("review-traffic-summary")).copy(PaneTopText),
                        PaneSurface);
    }));

    // The captured requests first; a click shows the request's headers.
    QVERIFY(showTab(ResourcesIndex, QStringLiteral("review-traffic-rr")));
    QVERIFY(clickAndWait(FirstRRRow, [&] {
        return anyDrawn(grab(QStringLiteral("review-traffic-rr-selected")).copy(RequestHeaders),
                        PaneSurface);
    }));
    // The HAR when chosen.
    QVERIFY(m_driver.click(ChooseHar));
    QVERIFY(SignalWait::polling(
        [&] {
            return holdsColour(grab(QStringLiteral("review-traffic-har")).copy(FirstHarBar),
                               ToolTipBorder);
        },
        30000, 250));
    // The sealed certificates and cookies, the first of each selected with its details.
    for (const int tab : {CertificatesIndex, CookiesIndex}) {
        const QString name = QStringLiteral("review-traffic-tab-%1").arg(tab);
        QVERIFY(showTab(tab, name));
        QVERIFY(SignalWait::polling(
            [&] { return holdsColour(grab(name).copy(CopyAllButton), CurrentTab); }, 30000, 250));
    }

    QVERIFY(m_driver.click(MaximisedExit));
    QCOMPARE(launch.finish(), 0);
    QCOMPARE(folderDigests(acquisition.folder()), before);
}

int main(int argc, char **argv)
{
    return runOnOwnDesktop<TestReviewProgram>(argc, argv, ScreenSize);
}

#include "tst_reviewprogram.moc"
