/*
 * Drives the main window's side panel with mouse clicks on items found by name, and judges the
 * outcome by item properties and by pixels of window grabs. initTestCase sets up a local site, one
 * case and a start-up document, and only then starts the program that almost all slots share. Qt
 * Test runs the slots in declaration order, and they lean on it: the empty-address slot needs a
 * site nobody has requested yet, and the link and download slots skip themselves unless the
 * support page was left on its home page. The last but one slot builds a small window of its own
 * with a second QML engine.
 */
#include "controller/quilloncontroller.h"

#include "cases/casefiles/casefilesmodel.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "enginexvfbtestmain.h"
#include "localhttpserver.h"
#include "quickitemsearch.h"
#include "testfiles.h"
#include "windowgrab.h"

#include "foundation/enums.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "cases/tables/tableviewmodel.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPointer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtWebEngineQuick/QQuickWebEngineProfile>

#include <memory>

namespace {

// The name the case is added under, and the text closeRefusedWhileFileAttached looks for in column
// 0 to find its row.
const QString OpenCase = QStringLiteral("C-20240301-100000000UTC");
// These colours repeat the CSS and SVG fills below and have to change with them. Exact comparison
// works because the areas are flat. The site's and the link's colour each have red or green at
// full, which the frame check in supportShowsSiteInRoundedCell relies on.
const QColor SiteColour(0xFF, 0x00, 0xFF);
const QColor LinkColour(0x00, 0xFF, 0x00);
const QColor LogoColour(0xFF, 0x80, 0x00);
// Sent in the Content-Disposition header and unlike the address's own file.bin, so a file saved
// under this name can be told from other downloads.
const QByteArray DownloadName = "side-panel-download.bin";

// The logo, 40 x 50: drawn unscaled, it leaves the cell's sides bare.
const QByteArray LogoSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"50\">"
                           "<rect width=\"40\" height=\"50\" fill=\"#ff8000\"/></svg>";

QByteArray page(const QByteArray &title, const QByteArray &body)
{
    // The title is what supportLoaded waits for. The zero margin puts the content at the view's
    // very corner, so an offset in the view is also an offset in the unscrolled page.
    return "<html><head><title>" + title + "</title></head>"
           "<body style=\"margin:0;background:#ff00ff\">" + body + "</body></html>";
}

// A block link, 300 pixels high, at the top of the page.
QByteArray blockLink(const QByteArray &href)
{
    // The address is relative: "second" on /support/ leads to /support/second. The fixed height
    // makes the click targets predictable, y from 0 to 299 for a link at the top.
    return "<a href=\"" + href
           + "\" style=\"display:block;height:300px;background:#00ff00;text-decoration:none\">"
             "&nbsp;</a>";
}

bool saveGrab(QQuickWindow *window, const QString &name)
{
    // TEST_ARTIFACTS must be a macro holding a string literal, since QStringLiteral takes it at
    // compile time.
    return saveWindowGrab(window, QStringLiteral(TEST_ARTIFACTS), name);
}

} // namespace

// The side panel of the real main window over the real controller, the
// start-up document of the test's own naming a logo and a support site
// served on 127.0.0.1: its entries, the pages it switches, the support page
// it fills, viewer mode and a close refused while a file is being attached.
class TestSidePanel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void entries_data();
    void entries();
    void columnFromLogoToClose();
    void emptySupportAddressLeavesPageBlank();
    void supportShowsSiteInRoundedCell_data();
    void supportShowsSiteInRoundedCell();
    void supportAddressSetAgainAfterLinkFollowed();
    void supportPageRefusesDownloads();
    void viewerModeKeepsFourEntries();
    void aboutAndSettingsOpen();
    void closeRefusedWhileFileAttached();
    void panelWithoutControllerHasNoLogo();
    void supportOptionsDeclaredHidden();

private:
    // This accessor and the ones below dereference m_harness unchecked, so they work only between
    // its creation in initTestCase and its reset in cleanupTestCase.
    QuillonController *controller() const { return m_harness->controller(); }
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QQuickItem *item(const QString &name) const
    {
        // Searches the tree anew on each call, so callers see the item's present state and no
        // pointer is kept from slot to slot.
        return findQuickItem(window()->contentItem(), name);
    }
    QObject *popup(const QString &name) const { return openPopup(window(), name); }
    bool click(const QString &name);
    // 0 is the case manager's page, 1 the support page.
    int pageIndex() const { return item("page")->property("currentIndex").toInt(); }
    QString supportUrl() const { return item("support")->property("url").toUrl().toString(); }
    bool supportLoaded(const QString &title) const;
    // The window's pixel at a point of the support page's cell.
    QColor cellPixel(const QImage &grab, const QPoint &offset) const;
    bool clickInSupport(const QPoint &offset);

    // Declared before the harness and so destroyed after it: the server outlives the window whose
    // web view talks to it.
    LocalHttpServer m_site;
    std::unique_ptr<CaseManagerHarness> m_harness;
    // Holds the large file to attach; the directory and its content are removed with this object.
    QTemporaryDir m_sources;
};

void TestSidePanel::initTestCase()
{
    QVERIFY(m_sources.isValid());
    QVERIFY(m_site.listen());
    // From the top the home page is 300 pixels of green link, 200 pixels of blue download link (y
    // 300 to 499), then bare magenta. The click offsets and pixel probes in the slots depend on
    // this layout.
    m_site.setResponse("/support/", 200,
                       page("Support home", blockLink("second")
                                                + "<a href=\"file.bin\" style=\"display:block;"
                                                  "height:200px;background:#0000ff\">&nbsp;</a>"),
                       {{"Content-Type", "text/html"}});
    m_site.setResponse("/support/second", 200, page("Support second", "<h1>second</h1>"),
                       {{"Content-Type", "text/html"}});
    // The attachment disposition makes the engine treat the click as a download instead of showing
    // the bytes as a page.
    m_site.setResponse("/support/file.bin", 200, QByteArray(4096, 'x'),
                       {{"Content-Type", "application/octet-stream"},
                        {"Content-Disposition", "attachment; filename=" + DownloadName}});

    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({OpenCase, "EXT-1", "Open", "attached to", {}}));
    // The site's address is only known once the server listens, so the document can't be a fixed
    // file.
    const QJsonObject document{{"app_title", "Sablonet"},
                               {"app_logo", QString::fromLatin1(LogoSvg.toBase64())},
                               {"support_page", m_site.url("/support/")}};
    // Written before Load and start, so that the logo and the support address are in place when
    // the window is built.
    QVERIFY(putFile(QDir(FileSystemUtil::UserDataDir).filePath(FileSystemUtil::DomainInfoFileName),
                    QJsonDocument(document).toJson()));
    QVERIFY(SystemVars::GetInstance()->Load("sablonet.example", Enums::AppTypes::Sablonet, true));
    QVERIFY(m_harness->start());
    QVERIFY(window());
    // Clicks and grabs need a window that is really on screen, and exposure arrives some time
    // after start returns.
    QTRY_VERIFY(window()->isExposed());
}

void TestSidePanel::cleanupTestCase()
{
    m_harness.reset();
}

bool TestSidePanel::click(const QString &name)
{
    QQuickItem *target = item(name);
    // Visibility and enabled state include the item's ancestors, so a click fails on an entry of a
    // blocked panel too. True means only that the click was sent; its effect is for the caller to
    // check.
    if (!target || !target->isVisible() || !target->isEnabled())
        return false;
    // Scene coordinates are the window's own, which mouseClick expects. A 75 x 90 entry is hit
    // around its local point (37.5, 45).
    const QPointF centre = target->mapToScene({target->width() / 2, target->height() / 2});
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool TestSidePanel::supportLoaded(const QString &title) const
{
    QQuickItem *view = item("supportWebView");
    // Both halves are needed: the title can change while the page is still loading, and just after
    // a click loading may still be false for the old page.
    return view->property("title").toString() == title && !view->property("loading").toBool();
}

QColor TestSidePanel::cellPixel(const QImage &grab, const QPoint &offset) const
{
    const QPointF cell = item("page")->mapToScene({0, 0});
    const qreal ratio = window()->effectiveDevicePixelRatio();
    // Offsets are logical pixels, the grab is in device pixels. With a ratio of 2 and the cell at
    // (80, 30), offset (5, 5) reads pixel (170, 70).
    return grab.pixelColor(((cell + QPointF(offset)) * ratio).toPoint());
}

bool TestSidePanel::clickInSupport(const QPoint &offset)
{
    QQuickItem *view = item("supportWebView");
    // The offset counts from the web view's corner, not from the cell's as in cellPixel; the two
    // differ by the 5-pixel inset. The engine handles the click in its own time, so callers must
    // wait for the result.
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                      view->mapToScene(QPointF(offset)).toPoint());
    return true;
}

void TestSidePanel::entries_data()
{
    // Column names and types must match the QFETCH lines in entries().
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("height");
    QTest::newRow("case manager") << "caseManagerButton" << "Case\nManager"
                                  << "qrc:/svg/case_manager" << 90;
    QTest::newRow("about") << "aboutButton" << "About" << "qrc:/svg/about" << 72;
    QTest::newRow("settings") << "settingsButton" << "Settings" << "qrc:/svg/settings" << 72;
    QTest::newRow("support") << "supportButton" << "Support" << "qrc:/svg/support" << 72;
    QTest::newRow("close") << "closeButton" << "Close" << "qrc:/svg/exit" << 72;
}

void TestSidePanel::entries()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    QFETCH(int, height);
    QQuickItem *entry = item(name);
    QVERIFY(entry);
    QVERIFY(entry->isVisible());
    QCOMPARE(entry->property("buttonText").toString(), text);
    QCOMPARE(entry->property("visualImageSource").toString(), icon);
    QCOMPARE(entry->width(), 75.0);
    QCOMPARE(entry->height(), qreal(height));
    // The icon resource exists: its image loads.
    QQuickItem *image = findQuickItem(entry, "sideImage");
    // Status 1 is Image.Ready. A missing resource would end in the error status 3, and the wait
    // would time out.
    QTRY_COMPARE(image->property("status").toInt(), 1);
}

// The logo on top, Case Manager under it and active at the start, the other
// entries at the bottom above a 25-pixel spacer, 25-pixel separator cells
// between them.
void TestSidePanel::columnFromLogoToClose()
{
    QCOMPARE(pageIndex(), 0);
    QVERIFY(item("caseManagerButton")->property("isActive").toBool());
    QVERIFY(!item("supportButton")->property("isActive").toBool());
    QQuickItem *logo = item("controlLogo");
    QCOMPARE(logo->property("source").toString(), controller()->logo());
    QVERIFY(controller()->logo().startsWith("data:image/svg+xml;base64,"));
    QTRY_COMPARE(logo->property("status").toInt(), 1);
    // Two steps up: the logo's cell, then the column that holds all the entries.
    QQuickItem *panel = logo->parentItem()->parentItem();
    const auto top = [panel](const QString &name) {
        return findQuickItem(panel, name)->mapToItem(panel, QPointF(0, 0)).y();
    };
    QCOMPARE(logo->parentItem()->height(), 50.0);
    QCOMPARE(top("caseManagerButton"), 50.0);
    // Each step is a 72-pixel entry and a 25-pixel separator, 97 in all. Counted from the panel's
    // height H, Close starts at H - 97, Support at H - 194, Settings at H - 291 and About at H -
    // 388.
    QCOMPARE(top("settingsButton"), top("aboutButton") + 72 + 25);
    QCOMPARE(top("supportButton"), top("settingsButton") + 72 + 25);
    QCOMPARE(top("closeButton"), top("supportButton") + 72 + 25);
    QCOMPARE(top("closeButton") + 72 + 25, panel->height());
    // An inequality, as the gap between the two groups takes up whatever height is left: About has
    // to start below 50 + 90 + 25 + 25 = 190.
    QVERIFY(top("aboutButton") > top("caseManagerButton") + 90 + 25 + 25);
    QVERIFY(saveGrab(window(), "side-panel-start"));
    const QImage grab = window()->grabWindow();
    const QPointF centre = logo->mapToScene({logo->width() / 2, logo->height() / 2});
    QCOMPARE(grab.pixelColor(centre.toPoint()), LogoColour);
    // Drawn unscaled: 40 pixels wide in a 75-pixel column.
    const QPointF left = logo->parentItem()->mapToScene({5, 25});
    QVERIFY(grab.pixelColor(left.toPoint()) != LogoColour);
}

// An empty support address: the page is shown and stays blank.
void TestSidePanel::emptySupportAddressLeavesPageBlank()
{
    const QString address = SystemVars::GetInstance()->supportPage;
    SystemVars::GetInstance()->supportPage.clear();
    QVERIFY(click("supportButton"));
    // Put back before the page is examined: a failed check returns from the slot at once, and the
    // later support slots expect the site's address.
    SystemVars::GetInstance()->supportPage = address;
    QCOMPARE(pageIndex(), 1);
    QCOMPARE(supportUrl(), QString());
    QVERIFY(item("supportButton")->property("isActive").toBool());
    QVERIFY(!item("caseManagerButton")->property("isActive").toBool());
    QVERIFY(saveDrawnWindowGrab(window(), QStringLiteral(TEST_ARTIFACTS),
                                "side-panel-support-empty"));
    // No progress and no request at all since the start. This holds only while no earlier slot
    // opens the support page.
    QCOMPARE(item("supportWebView")->property("loadProgress").toInt(), 0);
    QVERIFY(m_site.requests().isEmpty());
    QVERIFY(click("caseManagerButton"));
    QCOMPARE(pageIndex(), 0);
}

void TestSidePanel::supportShowsSiteInRoundedCell_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("opening size") << QSize(1250, 700);
    QTest::newRow("larger window") << QSize(1270, 780);
}

// The site inside the page, 5 pixels inside its cell with corners of radius
// 10 through which the window's frame shows, at each window size.
void TestSidePanel::supportShowsSiteInRoundedCell()
{
    QFETCH(QSize, size);
    const QSize before = window()->size();
    // A failed check leaves the slot early; the guard gives the window its size back on that way
    // out too.
    const auto restore = qScopeGuard([this, before] { window()->resize(before); });
    window()->resize(size);
    QQuickItem *view = item("supportWebView");
    QQuickItem *cell = item("page");
    // The frame's margin on each side, the side column on the left.
    QTRY_COMPARE(cell->width(), qreal(size.width() - 12 - 75));
    QVERIFY(click("supportButton"));
    QCOMPARE(pageIndex(), 1);
    QCOMPARE(supportUrl(), m_site.url("/support/"));
    // In the second row the site may already be loaded and this passes at once; the wait for the
    // new size is the one on the grab below.
    QTRY_VERIFY_WITH_TIMEOUT(supportLoaded("Support home"), 30000);
    QTRY_COMPARE(view->width(), cell->width() - 10);
    QCOMPARE(view->mapToItem(cell, QPointF(0, 0)), QPointF(5, 5));
    QCOMPARE(view->height(), cell->height() - 10);

    // The engine draws the page at its new size a few frames later.
    const int right = int(cell->width()) - 1;
    const int bottom = int(cell->height()) - 1;
    QImage grab;
    // The comma expression takes a new grab on each try and keeps the one that passed for the
    // checks below. Both points lie near the far edges, so an old frame fails: in the 1183-wide
    // cell right - 20 is 1162, while a page still drawn for 1250 ends at 1157.
    QTRY_VERIFY_WITH_TIMEOUT((grab = window()->grabWindow(),
                              cellPixel(grab, QPoint(right - 20, 100)) == LinkColour
                                  && cellPixel(grab, QPoint(right - 20, bottom - 20))
                                         == SiteColour),
                             20000);
    QVERIFY(grab.save(QStringLiteral(TEST_ARTIFACTS "/side-panel-support-%1x%2.png")
                          .arg(size.width())
                          .arg(size.height())));
    // Neither of the site's colours, nor a blend of them (the frame behind is
    // a dark gradient).
    const auto bare = [&grab, this](const QPoint &at) {
        // Magenta fails on red and the link on green. The download link's blue would pass as
        // frame, so points checked with this must stay off that block.
        const QColor pixel = cellPixel(grab, at);
        return pixel.red() < 0x80 && pixel.green() < 0x80;
    };
    // This point is in the 5-pixel margin. The corner points tried next are just inside the view's
    // rectangle: the middle of pixel (6, 6) is about 12 pixels from the arc's centre at (15, 15),
    // beyond the radius of 10.
    QVERIFY(bare(QPoint(2, 2)));
    // The corners' own pixels are outside the radius; 10 pixels along the
    // edges the page starts.
    for (const QPoint corner : {QPoint(6, 6), QPoint(right - 6, 6), QPoint(6, bottom - 6),
                                QPoint(right - 6, bottom - 6)})
        QVERIFY2(bare(corner), qPrintable(QString("%1,%2").arg(corner.x()).arg(corner.y())));
    // Each pair takes the page's outermost pixel and the frame pixel next to it, so a shift by one
    // pixel on any side fails. A distance of 20 along the edge is clear of the rounding. The
    // bottom shows the site's colour because the links end 500 pixels down.
    QCOMPARE(cellPixel(grab, QPoint(20, 5)), LinkColour);
    QVERIFY(bare(QPoint(20, 4)));
    QCOMPARE(cellPixel(grab, QPoint(5, 20)), LinkColour);
    QVERIFY(bare(QPoint(4, 20)));
    QCOMPARE(cellPixel(grab, QPoint(right - 5, 20)), LinkColour);
    QVERIFY(bare(QPoint(right - 4, 20)));
    QCOMPARE(cellPixel(grab, QPoint(20, bottom - 5)), SiteColour);
    QVERIFY(bare(QPoint(20, bottom - 4)));
}

// A link followed inside: the page keeps it and its history while the case
// manager is shown; Support sets the support address again.
void TestSidePanel::supportAddressSetAgainAfterLinkFollowed()
{
    // Relies on the slot before having left the home page open; when run alone, the slot is
    // skipped and not failed.
    if (pageIndex() != 1 || !supportLoaded("Support home"))
        QSKIP("needs the support site shown");
    QVERIFY(clickInSupport({100, 100}));
    QTRY_VERIFY_WITH_TIMEOUT(supportLoaded("Support second"), 30000);
    QCOMPARE(supportUrl(), m_site.url("/support/second"));
    QVERIFY(click("caseManagerButton"));
    QCOMPARE(pageIndex(), 0);
    QVERIFY(item("caseManagerButton")->property("isActive").toBool());
    QVERIFY(!item("supportButton")->property("isActive").toBool());
    QVERIFY(saveGrab(window(), "side-panel-back-to-cases"));
    // Read while the support page is hidden: switching pages must neither reset the address nor
    // drop the view's history.
    QCOMPARE(supportUrl(), m_site.url("/support/second"));
    QVERIFY(item("supportWebView")->property("canGoBack").toBool());

    QVERIFY(click("supportButton"));
    QCOMPARE(pageIndex(), 1);
    // The address changes with the click itself; only the loading has to be waited for.
    QCOMPARE(supportUrl(), m_site.url("/support/"));
    QTRY_VERIFY_WITH_TIMEOUT(supportLoaded("Support home"), 30000);
    QVERIFY(saveGrab(window(), "side-panel-support-again"));
}

// The engine's default refuses the download: asked, nothing reaches the
// profile's download folder while the page goes on to its next load.
void TestSidePanel::supportPageRefusesDownloads()
{
    if (pageIndex() != 1 || !supportLoaded("Support home"))
        QSKIP("needs the support site shown");
    // The spy sees the request only because the support view works with the default profile.
    QQuickWebEngineProfile *profile = QQuickWebEngineProfile::defaultProfile();
    const QString folder = profile->downloadPath();
    // Connected before the click, or a quick request could be missed.
    QSignalSpy requested(profile, &QQuickWebEngineProfile::downloadRequested);
    // y = 400 falls in the download link, which spans 300 to 499.
    QVERIFY(clickInSupport({100, 400}));
    QVERIFY(requested.wait(30000));
    // Loading another page gives a wrongly accepted download of 4096 bytes time to reach the
    // folder before it is searched.
    QVERIFY(clickInSupport({100, 100}));
    QTRY_VERIFY_WITH_TIMEOUT(supportLoaded("Support second"), 30000);
    QVERIFY(!QFile::exists(QDir(folder).filePath(QString::fromLatin1(DownloadName))));
    // The pattern also catches partial or renamed files, such as a numbered copy. A matching file
    // left in the folder beforehand would fail the check as well.
    QVERIFY(QDir(folder).entryList({"side-panel-download*"}, QDir::Files).isEmpty());
    QCOMPARE(requested.size(), 1);
    QVERIFY(click("supportButton"));
    QTRY_VERIFY_WITH_TIMEOUT(supportLoaded("Support home"), 30000);
}

// Viewer mode: logo, Case Manager, About and Close; About followed by its
// separator and Close.
void TestSidePanel::viewerModeKeepsFourEntries()
{
    QVERIFY(click("caseManagerButton"));
    QQmlContext *root = m_harness->engine()->rootContext();
    root->setContextProperty("ZKQ_VIEWER", true);
    // Covers an early return by a failed check; otherwise the slot switches the mode off itself
    // further down, and setting it to false twice changes nothing.
    const auto restore = qScopeGuard([root] { root->setContextProperty("ZKQ_VIEWER", false); });
    QVERIFY(!item("settingsButton")->isVisible());
    QVERIFY(!item("supportButton")->isVisible());
    for (const QString name : {"caseManagerButton", "aboutButton", "closeButton", "controlLogo"})
        QVERIFY2(item(name)->isVisible(), qPrintable(name));
    QQuickItem *panel = item("controlLogo")->parentItem()->parentItem();
    const auto top = [this, panel](const QString &name) {
        return item(name)->mapToItem(panel, QPointF(0, 0)).y();
    };
    // Functions and not stored values, because QTRY_COMPARE evaluates them on each try while the
    // layout is still moving the entries.
    const auto about = [&top] { return top("aboutButton"); };
    const auto close = [&top] { return top("closeButton"); };
    QTRY_COMPARE(close(), about() + 72 + 25);
    QCOMPARE(close() + 72 + 25, panel->height());
    QVERIFY(saveGrab(window(), "side-panel-viewer"));
    root->setContextProperty("ZKQ_VIEWER", false);
    QVERIFY(item("settingsButton")->isVisible());
    QVERIFY(item("supportButton")->isVisible());
    // With Settings and Support back, three steps of 97 separate About from Close again: 291
    // pixels.
    QTRY_COMPARE(close(), about() + 3 * (72 + 25));
}

// About shows the window's one About dialog and blocks the panel with the
// main frame; Settings makes a settings window each time.
void TestSidePanel::aboutAndSettingsOpen()
{
    // Found before anything is clicked, so the dialog exists from the start and the click merely
    // shows it.
    QObject *about = window()->findChild<QObject *>("about");
    QVERIFY(about);
    QVERIFY(click("aboutButton"));
    QTRY_VERIFY(about->property("visible").toBool());
    QVERIFY(window()->property("mainFormBlocked").toBool());
    // The entry is disabled along with the blocked frame, so click() would refuse it until the
    // dialog is hidden.
    QVERIFY(!item("closeButton")->isEnabled());
    QVERIFY(saveGrab(window(), "side-panel-about"));
    about->setProperty("visible", false);
    QTRY_VERIFY(item("closeButton")->isEnabled());

    QObject *settings = nullptr;
    QVERIFY(click("settingsButton"));
    // The assignment inside the condition repeats the search until the window is open and keeps
    // the pointer found.
    QTRY_VERIFY((settings = popup("appSettings")));
    QVERIFY(window()->property("mainFormBlocked").toBool());
    QVERIFY(saveGrab(window(), "side-panel-settings"));
    // QPointer turns null when its object is destroyed, so this tells a settings window that is
    // deleted on closing from one merely hidden.
    QPointer<QObject> first(settings);
    QMetaObject::invokeMethod(settings, "close");
    QTRY_VERIFY(!first);
    QTRY_VERIFY(!window()->property("mainFormBlocked").toBool());
}

// A large file being attached: Close shows "PLEASE WAIT" and the program
// stays; the addition cancelled, nothing is left of it.
void TestSidePanel::closeRefusedWhileFileAttached()
{
    TableViewModel *cases = controller()->caseModel();
    int row = -1;
    // Stops at the first match; row stays -1 when the case isn't listed, and the check below ends
    // the slot.
    for (int i = 0; i < cases->rowCountReal() && row < 0; ++i)
        if (cases->data(cases->index(i, 0)).toString() == OpenCase)
            row = i;
    QVERIFY(row >= 0);
    controller()->setSelectedCaseRow(row);
    // Selecting the case and making its files writable both finish later, so each is awaited
    // before a file is added.
    QTRY_VERIFY(controller()->selectedCase());
    CaseFilesModel *files = controller()->caseFiles();
    QTRY_VERIFY(files->canWrite());
    const QString large = m_sources.filePath("large.bin");
    QFile source(large);
    QVERIFY(source.open(QIODevice::WriteOnly));
    // 4 GiB, or 4294967296 bytes; without qint64 the shift would overflow a 32-bit int. Resizing
    // sets the length without writing data, and the size keeps the addition running while Close is
    // tried.
    QVERIFY(source.resize(qint64(4) << 30));
    source.close();
    QSignalSpy finished(files, &CaseFilesModel::operationFinished);
    QVERIFY(files->addFile(QUrl::fromLocalFile(large), QString(), false));
    QVERIFY(files->busy());
    // Remembered to show that the refused close doesn't minimise or otherwise change the window
    // either.
    const QWindow::Visibility visibility = window()->visibility();

    QVERIFY(click("closeButton"));
    QObject *message = nullptr;
    QTRY_VERIFY((message = popup("messagePopup")));
    QCOMPARE(message->property("errorTitle").toString(), QString("PLEASE WAIT"));
    QCOMPARE(message->property("errorDescription").toString(),
             QString("Please finish or cancel the case file operation before closing Sablonet."));
    QVERIFY(saveGrab(window(), "side-panel-close-refused"));
    QCOMPARE(window()->visibility(), visibility);
    QVERIFY(!window()->property("canClose").toBool());
    QVERIFY(window()->isVisible());

    // As with the settings window, closing must destroy the message and not just hide it.
    QPointer<QObject> shown(message);
    QMetaObject::invokeMethod(message, "close");
    QTRY_VERIFY(!shown);
    files->cancel();
    // Cancelling isn't immediate. Waiting here keeps the addition from running on into the
    // following slots and the teardown.
    QTRY_VERIFY_WITH_TIMEOUT(!files->busy(), 60000);
}

// Without a published controller the panel loads with an empty logo cell.
void TestSidePanel::panelWithoutControllerHasNoLogo()
{
    // A fresh engine has none of the context properties set on the harness's engine, and so no
    // controller.
    QQmlEngine engine;
    QQmlComponent host(&engine);
    // The host declares the ids the panel expects around it: quillonWindow with the column width,
    // page and support. An id the panel newly refers to has to be added here. The URL given with
    // the text serves as its base, so ControlWelcome is looked up in qrc:/ without an import.
    host.setData("import QtQuick\nimport QtQuick.Layouts\n"
                 "Window {\n"
                 "  width: 300; height: 800; visible: true; color: \"#06111F\"\n"
                 "  QtObject { id: quillonWindow; property int controlPanelWidth: 75 }\n"
                 "  StackLayout { id: page; visible: false; Item {} }\n"
                 "  Item { id: support; property url url }\n"
                 "  Item { width: 75; height: parent.height; ControlWelcome {} }\n"
                 "}\n",
                 QUrl("qrc:/sidePanelHost.qml"));
    // Declared after the engine and so destroyed before it, as objects created by an engine
    // require.
    std::unique_ptr<QObject> made(host.create());
    QVERIFY2(made, qPrintable(host.errorString()));
    auto *hostWindow = qobject_cast<QQuickWindow *>(made.get());
    QVERIFY(hostWindow);
    QTRY_VERIFY(hostWindow->isExposed());
    QQuickItem *logo = findQuickItem(hostWindow->contentItem(), "controlLogo");
    QVERIFY(logo);
    QCOMPARE(logo->property("source").toString(), QString());
    QVERIFY(saveDrawnWindowGrab(hostWindow, QStringLiteral(TEST_ARTIFACTS),
                                "side-panel-no-controller"));
    const QImage grab = hostWindow->grabWindow();
    // Samples the row through the middle of the 50-pixel logo cell, from x = 0 to 70; each must
    // show the host's background, so neither an image nor a placeholder is drawn.
    for (int x = 0; x < 75; x += 5)
        QCOMPARE(grab.pixelColor(x, 25), QColor("#06111F"));
}

// The window's one chooser, above its content and shown by nothing: the
// pointer's trips over the window leave it hidden.
void TestSidePanel::supportOptionsDeclaredHidden()
{
    QQuickItem *chooser = item("supportOptions");
    QVERIFY(chooser);
    QCOMPARE(chooser->z(), 20.0);
    QCOMPARE(chooser->property("centerX").toInt(), 85);
    QCOMPARE(chooser->property("centerY").toInt(), 0);
    // The chooser spans the whole content and lies above it, so if it were shown by mistake it
    // could cover every page.
    QCOMPARE(chooser->size(), window()->contentItem()->size());
    QVERIFY(!chooser->isVisible());
    QTest::mouseMove(window(), QPoint(120, 20));
    // The click brings the pointer to the panel after the move over the page area, so both are
    // tried before the second look.
    QVERIFY(click("caseManagerButton"));
    QVERIFY(!chooser->isVisible());
}

int main(int argc, char *argv[])
{
    // The display size passed here leaves room for the largest window tested, 1270 x 780.
    return runEngineTestOnOwnXvfb<TestSidePanel>(argc, argv, {}, QSize(1280, 800));
}

#include "tst_sidepanel.moc"
