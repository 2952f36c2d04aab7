/*
 * Runs the page and element auto-scroll flows in one real window on a virtual display, from the
 * menu, shortcut or context menu through options, picker and progress to the sealed evidence.
 * Served pages paint numbered items in colours that encode their number, so the evidence images
 * can be decoded and checked for gaps. The other observations come from the capture log, the chain
 * of custody, the evidence database and properties of the window's root object. The cases share
 * the window, controller and servers, so init() resets the settings and cleanup() waits until the
 * window is idle before the next case starts.
 */
#include "callbackprobe.h"
#include "capturesession.h"
#include "desktopdriver.h"
#include "enginetestsupport.h"
#include "loadinview.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "platformhosts.h"
#include "sequencefault.h"
#include "sqlite3program.h"
#include "webcontentsession.h"
#include "xvfbtestmain.h"

#include "capture/vevovovir.h"
#include "controller/quillon.h"
#include "process/startup/configuration.h"
#include "qmlmodels/sortfilterproxymodel.h"
#include "session/sessioninfo.h"
#include "video/video.h"

#include <QCollator>
#include <QFileInfo>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// 40 bands of 500 pixels make a page 20,000 pixels high. bandColour() gives distinct colours for
// up to 108 bands; beyond that its blue channel would pass 255.
constexpr int Bands = 40;
constexpr int BandHeight = 500;
// 500 messages of 24 pixels make 12,000 pixels of content. messageColour() can tell 1024 messages
// apart before its green channel passes 255.
constexpr int Messages = 500;
constexpr int MessageHeight = 24;

const LocalHttpServer::Headers Html{{"Content-Type", "text/html"}};

// Band colours lie on a grid 51 apart per channel: a band is known again whatever
// rounding the image went through.
QColor bandColour(int band)
{
    // Band 7 is (51, 51, 25). Red and green alone repeat after 36 bands, so blue steps up there:
    // band 36 is (0, 0, 125), where band 0 is (0, 0, 25).
    return QColor((band % 6) * 51, ((band / 6) % 6) * 51, 25 + (band / 36) * 100);
}

// Two bands differ by at least 51 in some channel, so a tolerance of 8 cannot match two of them.
// White matches none, as no band's blue comes near 255.
int bandOf(QRgb pixel)
{
    for (int band = 0; band < Bands; ++band) {
        const QColor colour = bandColour(band);
        if (qAbs(qRed(pixel) - colour.red()) <= 8 && qAbs(qGreen(pixel) - colour.green()) <= 8
            && qAbs(qBlue(pixel) - colour.blue()) <= 8)
            return band;
    }
    return -1;
}

// A message's colour names its number: red the low byte, green 100 + 50 per high byte,
// blue 200 as the check.
QColor messageColour(int message)
{
    // Message 300 is (44, 150, 200): low byte 44, high byte 1.
    return QColor(message % 256, 100 + (message / 256) * 50, 200);
}

// Unlike bandOf() this wants exact values, so a pixel blended with the white label text does not
// pass for a message. (44, 150, 200) gives 44 + 1 * 256 = 300.
int messageOf(QRgb pixel)
{
    if (qBlue(pixel) != 200 || qGreen(pixel) < 100 || (qGreen(pixel) - 100) % 50 != 0)
        return -1;
    const int message = qRed(pixel) + (qGreen(pixel) - 100) / 50 * 256;
    // A colour can be well formed and still name no message: (250, 150, 200) would be 506, past
    // the 500 that exist.
    return message < Messages ? message : -1;
}

// The zero margin lets the body's content start at the page's top left corner, so heights add up
// without an offset. Title and body go in unescaped and may hold markup.
QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<html><head><title>" + title + "</title></head><body style='margin:0'>" + body
           + "</body></html>";
}

// Here the document itself scrolls. The colours come from bandColour(), the same function bandOf()
// compares with, so painting and reading cannot drift apart.
QByteArray bandsPage()
{
    QByteArray body;
    for (int band = 0; band < Bands; ++band)
        body += "<div style='height:" + QByteArray::number(BandHeight) + "px;background:"
                + bandColour(band).name().toLatin1() + "'></div>";
    return page("BANDS", body);
}

// The outer box scrolls when contentHeight exceeds the height given in style, so each caller has
// to keep it larger: 900 against 160 for the inner pane, for example. The class name is what
// outlineOf() later searches for.
QByteArray pane(const QByteArray &className, const QByteArray &style, int contentHeight,
                const QByteArray &inner = {})
{
    return "<div class='" + className + "' style='position:absolute;overflow-y:auto;"
           "background:#ddeeff;" + style + "'><div style='height:"
           + QByteArray::number(contentHeight) + "px'>" + inner + "</div></div>";
}

// A pane 800 pixels high shows about 33 of the 500 messages at a time, so many scroll steps are
// needed. The labels float to the right and leave the left of each row in plain colour, where
// itemsShown() starts reading.
QByteArray chatPage()
{
    QByteArray messages;
    for (int message = 0; message < Messages; ++message)
        messages += "<div style='height:" + QByteArray::number(MessageHeight) + "px;background:"
                    + messageColour(message).name().toLatin1()
                    + "'><span style='float:right;color:white;font-size:14px'>Message "
                    + QByteArray::number(message) + "</span></div>";
    return page("CHAT", "<div class='chat-pane' style='position:absolute;left:40px;top:40px;"
                        "width:420px;height:800px;overflow-y:auto'>" + messages + "</div>");
}

// A pane holding a smaller one, and two reaching past the view's right and bottom edges.
QByteArray nestedPage()
{
    // With overflow hidden the page has no scroll bars to take room from the view. right-pane then
    // shows 150 of its 400 pixels of width and bottom-pane 120 of its 400 pixels of height, the
    // numbers the picker case expects.
    return page("NESTED",
                "<style>html,body{overflow:hidden}</style>" + pane("outer-pane", "left:20px;top:20px;width:600px;height:400px", 2000,
                     pane("inner-pane", "left:40px;top:40px;width:240px;height:160px", 900))
                    + pane("right-pane", "left:calc(100vw - 150px);top:60px;width:400px;"
                                         "height:200px", 900)
                    + pane("bottom-pane", "left:700px;top:calc(100vh - 120px);width:200px;"
                                          "height:400px", 900));
}

// A post page of the service; its dialog shown over it when asked for.
QByteArray modalPage(bool open)
{
    // The dialog element is in the page either way and only its display differs, so the closed
    // page tests that a hidden dialog does not count as open. The tall feed gives the page
    // something to scroll.
    return page("POST", "<div style='height:3000px'>feed</div>"
                        "<div id='dialog' role='dialog' aria-modal='true' style='position:fixed;"
                        "left:60px;top:60px;width:320px;height:240px;background:white;display:"
                        + QByteArray(open ? "block" : "none") + "'>post</div>");
}

// The result is in scene coordinates, and the callers pass it to the desktop driver as it is. The
// item must not be null.
QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The stages of the capture log, "stage attempt", in order.
QStringList stagesOf(const QStringList &lines)
{
    // A line holding "ElementAutoscroll stage scan-started attempt 7" becomes "scan-started 7".
    // Lines without a stage are skipped, so a whole log can be passed in.
    static const QRegularExpression stage(QStringLiteral("ElementAutoscroll stage (\\S+) attempt (\\d+)"));
    QStringList stages;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = stage.match(line);
        if (match.hasMatch())
            stages << match.captured(1) + u' ' + match.captured(2);
    }
    return stages;
}

// The page shots of an evidence, in the order they were taken (its A4 sheet left out);
// their names in names.
QList<QImage> pageshotsOf(const QString &folder, QStringList *found = nullptr)
{
    // The lookbehind drops names that end in -A4.png and keeps the other png files.
    QStringList names = CaptureSession::filesBelow(folder).filter(
        QRegularExpression(QStringLiteral("(?<!-A4)\\.png$")));
    // Numeric collation puts a name with 2 before one with 10, which plain string order would
    // reverse, and the sequence check depends on the order.
    QCollator natural;
    natural.setNumericMode(true);
    std::sort(names.begin(), names.end(), natural);
    if (found)
        *found = names;
    // A file that cannot be read gives a null image of height 0, which itemsShown() turns into an
    // empty list instead of leaving it out.
    QList<QImage> images;
    for (const QString &name : names)
        images << QImage(folder + u'/' + name).convertToFormat(QImage::Format_RGB32);
    return images;
}

// What each image shows top to bottom, its items read from the pixels across its rows;
// repeats of the last item are left out.
QList<QList<int>> itemsShown(const QList<QImage> &images, const std::function<int(QRgb)> &itemOf)
{
    // Rows reading 3, 3, 4, 4 give the list 3, 4. An item that comes back after another is listed
    // again, so 3, 4, 3 stays visible as a fault in the order.
    QList<QList<int>> shown;
    for (const QImage &image : images) {
        QList<int> items;
        for (int y = 0; y < image.height(); ++y) {
            // The first known colour from the left decides the row, sampled at x 2, 9, 16 and so
            // on. A row with none leaves the list unchanged, so blank rows or page background do
            // not break a run of one item.
            int item = -1;
            for (int x = 2; x < image.width() && item < 0; x += 7)
                item = itemOf(image.pixel(x, y));
            if (item >= 0 && (items.isEmpty() || items.constLast() != item))
                items << item;
        }
        shown << items;
    }
    return shown;
}

} // namespace

// Runs an action within a signal of a QML object, before the signal returns: the moment a
// property changes, or a dialog's signal after the handlers connected before.
class Hook : public QObject
{
    Q_OBJECT

public:
    // This form connects nothing by itself: the owner connects a signal to fire(). The actions in
    // the cases refer to local variables, so a hook must not outlive them.
    explicit Hook(std::function<void()> action)
        : m_action(std::move(action))
    {
    }
    // The notify signal is reached through the property's name because the object is written in
    // QML and offers no C++ signal to connect to. The action runs inside the change, and again on
    // each later one, so an action meant for one time keeps its own flag.
    Hook(QObject *object, const char *property, std::function<void()> action)
        : Hook(std::move(action))
    {
        QQmlProperty(object, QString::fromLatin1(property)).connectNotifySignal(this,
                                                                                SLOT(fire()));
    }

public slots:
    // It takes no arguments, so signals with parameters, such as the dialog's ok with five, can be
    // connected to it.
    void fire()
    {
        if (m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

// The page and element auto-scroll of the program's web acquisition content in its window,
// with the real controller, engine and evidence recorder, over pages of the test's own and
// the services' post pages under their own names.
class TestAutoscrollFlows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void elementCaptureShowsEveryMessage_data();
    void elementCaptureShowsEveryMessage();
    void pageCaptureShowsEveryBand_data();
    void pageCaptureShowsEveryBand();
    void modalPageRefusedUntilClosed();
    void dualViewProbesLeftThenRight_data();
    void dualViewProbesLeftThenRight();
    void changedViewsEndThePageRun_data();
    void changedViewsEndThePageRun();
    void newerPageRequestDropsTheElementOptions();
    void pickerOrdersAndClipsTheElements();
    void pickerSkipsNegativePositions();
    void zoomAtSelection_data();
    void zoomAtSelection();
    void tabSwitchDuringTheScan();
    void noScrollableElement();
    void secondRequestRefusedAndContextEntryTakesOver();
    void refusedElementPreparationLeavesTheWindowIdle();
    void refusalWhileAnotherPreparationRuns();

private:
    QObject *menu() const { return m_content->part("captureOptions"); }
    // The guard a run takes when it is requested and holds through its options and picker. While
    // it is set, a further menu request for an element is refused.
    bool inAction() const { return menu()->property("inAction").toBool(); }
    bool load(QObject *view, const QUrl &url);
    bool loadMain(const QString &path)
    {
        return load(m_content->mainView(), m_content->capture().pageUrl(path));
    }
    void clickMenuRow(const QString &text);
    QStringList custodySince(qsizetype from) const;
    QStringList evidenceIds() const;
    bool idle() const;
    // The picker's outlines, in the order it lays them.
    QList<QQuickItem *> pickerOutlines() const;
    // The first outline with that class, or null when the picker shows none. The pages give each
    // pane a class of its own, so the first is the right one.
    QQuickItem *outlineOf(const QString &className) const;
    void runElementToPicker(int entry);
    QObject *newTab(const QString &url);
    void closeLastTab();

    std::unique_ptr<WebContentSession> m_content;
    // Answers for the services' host names, while the ordinary pages come from the capture
    // session's own server.
    LocalHttpServer m_services;
    std::unique_ptr<DesktopDriver> m_driver;
    // Borrowed from m_content in initTestCase(); not to be used once cleanupTestCase() has reset
    // m_content.
    Quillon *m_quillon = nullptr;
};

// Builds the one window that serves all cases. Both servers get their pages before anything is
// loaded.
void TestAutoscrollFlows::initTestCase()
{
    m_content = std::make_unique<WebContentSession>(QStringLiteral(TEST_ARTIFACTS));
    QVERIFY(m_content->isValid());
    m_quillon = m_content->capture().quillon();
    LocalHttpServer &pages = m_content->capture().pages();
    pages.setResponse("/bands", 200, bandsPage(), Html);
    pages.setResponse("/chat", 200, chatPage(), Html);
    pages.setResponse("/nested", 200, nestedPage(), Html);
    pages.setResponse("/one", 200, page("ONE", "nothing scrolls here"), Html);
    QVERIFY(PlatformHosts::listen(m_services));
    // The split view's copies under addresses of their own.
    for (const QByteArray suffix : {"", "?split"}) {
        // The body is the same with and without "?split"; only the address differs, so the two
        // views can show the same post under different URLs.
        m_services.setResponse("/modal" + suffix, 200, modalPage(true), Html);
        m_services.setResponse("/post" + suffix, 200, modalPage(false), Html);
    }
    m_driver = std::make_unique<DesktopDriver>(qgetenv("DISPLAY"));
    QVERIFY(loadMain("/one"));
}

void TestAutoscrollFlows::init()
{
    // Both settings belong to the shared session and would carry over from an earlier case. With
    // the comment question on, an extra dialog would stand between options and capture; the cases
    // that want it switch it on themselves.
    QVERIFY(m_content->capture().waitUntilIdle());
    m_content->capture().fixture().configuration()->setAsk4Comment(false);
    m_quillon->setAutoclose(false);
}

// Every case ends with the window as an investigator finds it between captures.
void TestAutoscrollFlows::cleanup()
{
    // A case that forgets to free the guard or to close its options dialog fails here, and not as
    // a puzzling error in the next case.
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
    if (m_quillon->isDualShown())
        m_content->call("toggleDual");
    // The Capture menu opens on hover, so the pointer is parked near the far corner of the 1920 by
    // 1080 screen.
    QVERIFY(m_driver->moveTo(QPoint(1900, 1000)));
}

void TestAutoscrollFlows::cleanupTestCase()
{
    m_content.reset();
}

// Loaded, and the controller's copy of the loaded page taken.
bool TestAutoscrollFlows::load(QObject *view, const QUrl &url)
{
    return loadInView(view, qobject_cast<QQuickItem *>(view), url)
           && m_content->capture().waitUntilIdle();
}

// Hovers Capture and clicks the menu's row with the real pointer.
void TestAutoscrollFlows::clickMenuRow(const QString &text)
{
    // A failed check leaves only this function, not the case that called it, so callers look at
    // QTest::currentTestFailed() before going on.
    QVERIFY(m_driver->moveTo(centreOf(m_content->part<QQuickItem>("captureButton"))));
    QTRY_VERIFY(menu()->property("visible").toBool());
    // The auto-scroll rows answer once the menu's own look at the page is done.
    QTRY_VERIFY_WITH_TIMEOUT(!menu()->property("discoveryPending").toBool(), 30000);
    QQuickItem *row = nullptr;
    // The label alone knows its text; the entry that carries the selected state is two parents up
    // from it.
    for (QQuickItem *label : menu()->findChildren<QQuickItem *>()) {
        if (label->objectName().startsWith(QLatin1String("captureLabel"))
            && label->property("text").toString() == text)
            row = label;
    }
    QVERIFY2(row, qPrintable(text));
    QVERIFY(m_driver->moveTo(centreOf(row)));
    QQuickItem *entry = row->parentItem()->parentItem();
    // The row must be highlighted before the click, which shows that the pointer has arrived on
    // this entry and not on a neighbour.
    QTRY_VERIFY(entry->property("selected").toBool());
    QVERIFY2(m_driver->click(centreOf(row)), qPrintable(m_driver->error()));
    QTRY_VERIFY(!menu()->property("visible").toBool());
}

// The operator's rows since then: the pages' own loads are left out.
QStringList TestAutoscrollFlows::custodySince(qsizetype from) const
{
    // from is the length of the chain noted before the action, so the slice holds what was added
    // after it.
    QStringList rows;
    for (const QString &row : m_content->capture().custodyDescriptions().mid(from)) {
        if (row.startsWith(QLatin1String("User ")) || row.startsWith(QLatin1String("Autoscroll")))
            rows << row;
    }
    return rows;
}

QStringList TestAutoscrollFlows::evidenceIds() const
{
    // An evidence can have several rows, hence the grouping. Ordering by the first row keeps new
    // ids at the end, so mid() from the earlier count gives just the added ones. The database is
    // read from its file, apart from the controller under test.
    return runSqlite3(m_content->capture().fixture().databasePath(),
                      QStringLiteral("SELECT Evidence_ID FROM Evidence GROUP BY Evidence_ID "
                                     "ORDER BY min(ID);"));
}

// Idle, navigable, nothing held, no progress shown and no evidence id left behind.
bool TestAutoscrollFlows::idle() const
{
    // Callers poll this with QTRY_VERIFY: the parts may settle one after another, but they must
    // all hold in the same look.
    return !m_quillon->isBusy() && !m_quillon->isScreenshot() && m_quillon->canNavigate()
           && !inAction() && m_content->root()->property("modalProgressPopupCount").toInt() == 0
           && !m_content->root()->property("mainFormBlocked").toBool()
           && m_content->root()->findChild<QObject *>(QStringLiteral("pageShotOptions"))
                  == nullptr;
}

QList<QQuickItem *> TestAutoscrollFlows::pickerOutlines() const
{
    QList<QQuickItem *> outlines;
    for (QQuickItem *item : m_content->part<QQuickItem>("frameSelect")->childItems()) {
        // The prefix keeps the picker's other child items out of the list.
        if (item->objectName().startsWith(QLatin1String("frameSelectRect")))
            outlines << item;
    }
    return outlines;
}

QQuickItem *TestAutoscrollFlows::outlineOf(const QString &className) const
{
    for (QQuickItem *outline : pickerOutlines()) {
        if (outline->property("className").toString() == className)
            return outline;
    }
    return nullptr;
}

// Entry 1 from the menu, 2 by its shortcut, 3 from the page's context menu; the options
// accepted as they come, up to the picker.
void TestAutoscrollFlows::runElementToPicker(int entry)
{
    // Failed checks return from here only, so the callers test QTest::currentTestFailed()
    // afterwards. On success the picker is visible and the element not yet chosen.
    auto *view = qobject_cast<QQuickItem *>(m_content->mainView());
    if (entry == 1) {
        clickMenuRow(QStringLiteral("Autoscroll Element"));
    } else if (entry == 2) {
        // The shortcut belongs to the window, which has to be active before the key is sent.
        m_content->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_content->window()));
        QTest::keyClick(m_content->window(), Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
    } else {
        // The point lies to the right of the chat pane, which ends at x 460, so the context menu
        // is opened on the page itself.
        QVERIFY(m_driver->click(view->mapToScene(QPointF(700, 600)).toPoint(), Qt::RightButton));
        QObject *item = m_content->openItem("contextScrollElement");
        QVERIFY(item);
        QVERIFY2(m_driver->click(centreOf(qobject_cast<QQuickItem *>(item))),
                 qPrintable(m_driver->error()));
    }
    QVERIFY(m_content->openItem("pageShotOptions"));
    m_content->grabScreen(QStringLiteral("element-entry%1-options").arg(entry));
    QVERIFY(m_content->click("pageShotOptionsOk"));
    // The picker comes some time after OK, so it is waited for; clicking before it is visible
    // would hit the page.
    QTRY_VERIFY_WITH_TIMEOUT(m_content->part("frameSelect")->property("visible").toBool(), 30000);
}

QObject *TestAutoscrollFlows::newTab(const QString &url)
{
    // The QML function takes and returns a QVariant, so the result is unwrapped here; it is null
    // when no object came back.
    QVariant tab;
    const QVariant properties = QVariantMap{{"url", url}};
    QMetaObject::invokeMethod(m_content->part("browser"), "createNewTab",
                              Q_RETURN_ARG(QVariant, tab), Q_ARG(QVariant, properties));
    return qvariant_cast<QObject *>(tab);
}

void TestAutoscrollFlows::closeLastTab()
{
    QObject *browser = m_content->part("browser");
    // closeTab takes an index: with two tabs open it is given 1.
    const int last = browser->property("tabStack").value<QObject *>()->property("count").toInt()
                     - 1;
    QMetaObject::invokeMethod(browser, "closeTab", Q_ARG(QVariant, last));
}

void TestAutoscrollFlows::elementCaptureShowsEveryMessage_data()
{
    // The number is the entry runElementToPicker() takes. Entry 3 scrolls without recording, so
    // the test expects no evidence from it.
    QTest::addColumn<int>("entry");
    QTest::newRow("capture menu") << 1;
    QTest::newRow("shortcut") << 2;
    QTest::newRow("context menu scrolls only") << 3;
}

// The chat pane picked with the real pointer: its images show its 500 messages in order,
// and the steps reach the capture log in the flow's order; the context entry only scrolls.
void TestAutoscrollFlows::elementCaptureShowsEveryMessage()
{
    QFETCH(int, entry);
    QVERIFY(loadMain("/chat"));
    // Counts taken before the run; what lies beyond them afterwards belongs to this run. The log
    // capture also has to exist before the request, or the first stage would be missed.
    const QStringList evidenceBefore = evidenceIds();
    const qsizetype custody = m_content->capture().custodyDescriptions().size();
    LogCapture log;
    runElementToPicker(entry);
    if (QTest::currentTestFailed())
        return;
    const QString tag = QStringLiteral("element-entry%1").arg(entry);
    m_content->grabScreen(tag + QStringLiteral("-picker"));
    QQuickItem *chat = outlineOf(QStringLiteral("chat-pane"));
    QVERIFY(chat);
    QVERIFY2(m_driver->click(centreOf(chat)), qPrintable(m_driver->error()));
    // Exactly one progress popup may be open. Waiting for it first keeps the idle wait below from
    // succeeding before the capture has begun.
    QTRY_VERIFY_WITH_TIMEOUT(m_content->root()->property("modalProgressPopupCount").toInt() == 1,
                             30000);
    m_content->grabScreen(tag + QStringLiteral("-progress"));
    QVERIFY(m_content->capture().waitUntilIdle(240000));
    QTRY_VERIFY(idle());
    m_content->grabScreen(tag + QStringLiteral("-result"));

    const QStringList added = evidenceIds().mid(evidenceBefore.size());
    const QStringList rows = custodySince(custody);
    QVERIFY2(!rows.filter(QStringLiteral("Autoscroll options selected: Mode: Element")).isEmpty(),
             qPrintable(rows.join(u'\n')));
    // The context entry records its options in the chain of custody like the others, but adds no
    // evidence and no row for a pressed Frame Auto-scroll, and there are no images to check.
    if (entry == 3) {
        QVERIFY2(added.isEmpty(), qPrintable(added.join(u' ')));
        QVERIFY(rows.filter(QStringLiteral("User pressed Frame Auto-scroll")).isEmpty());
        return;
    }
    QCOMPARE(rows.count(QStringLiteral("User pressed Frame Auto-scroll")), 1);
    QCOMPARE(added.size(), 1);
    const QString unpacked = m_content->capture().unpackEvidence(added.constFirst());
    QVERIFY(!unpacked.isEmpty());
    const QList<QImage> images = pageshotsOf(unpacked);
    QVERIFY(!images.isEmpty());
    // Saved before the check, so a failing run leaves an image to look at.
    images.constFirst().save(QStringLiteral(TEST_ARTIFACTS "/") + tag + "-first-image.png");
    // An empty text means that the images together show messages 0 to 499 without a fault in their
    // sequence.
    const QString fault = sequenceFault(itemsShown(images, messageOf), Messages);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));

    // The flow's steps in order, each once, under the run's attempt.
    const QString attempt =
        QString::number(m_content->root()->property("elementAutoscrollCounter").toLongLong());
    const QStringList expected{"frame-requested", "comment-skipped", "scroll-entry",
                               "scroll-prepared", "scan-started", "scan-raw", "scan-summary",
                               "scan-filtered", "scan-summary", "options-opened",
                               "options-accepted", "options-closed", "picker-shown",
                               "picker-selection", "capture-dispatch", "picker-prepared",
                               "progress-closed"};
    // Stages of other attempts and stages outside the expected list are passed over, so an added
    // log stage does no harm. A listed stage that is missing, repeated or out of order does fail.
    // scan-summary stands twice in the list because it follows both the raw and the filtered scan.
    QStringList flowStages;
    for (const QString &stage : stagesOf(log.messages())) {
        const QString name = stage.section(u' ', 0, 0);
        if (stage.section(u' ', 1) == attempt && expected.contains(name))
            flowStages << name;
    }
    QCOMPARE(flowStages, expected);
}

void TestAutoscrollFlows::pageCaptureShowsEveryBand_data()
{
    QTest::addColumn<bool>("fromMenu"); // else Ctrl+Alt+A, stopped once the engine has it
    QTest::newRow("capture menu") << true;
    QTest::newRow("shortcut, stopped") << false;
}

// Options, comment, progress and the page shots of a 20,000 pixel page: every band in
// order. No probe on an ordinary site; the progress is open and the guard free when the
// engine is handed the capture; boxes the site does not allow stay off.
void TestAutoscrollFlows::pageCaptureShowsEveryBand()
{
    QFETCH(bool, fromMenu);
    QVERIFY(loadMain("/bands"));
    // init() has switched the comment question off; this case needs the dialog.
    m_content->capture().fixture().configuration()->setAsk4Comment(true);
    const QStringList evidenceBefore = evidenceIds();
    const qsizetype custody = m_content->capture().custodyDescriptions().size();
    Vevovovir *engine = m_quillon->vevovovir();
    LogCapture log;
    // The moment the engine is handed the capture: it clears the cancel flag set as the
    // progress opened.
    bool progressOpenAtHandOver = false;
    // Both flags start at the value that fails, so a hand-over that does not take place cannot
    // pass.
    bool inActionAtHandOver = true;
    // The cancel flag serves as a marker. Setting it as the progress opens means the engine's own
    // clearing of it at the start of a capture is a real change and raises the signal watched
    // below.
    Hook opened(m_content->root(), "pageShotProgress", [&] {
        if (m_content->root()->property("pageShotProgress").value<QObject *>())
            engine->setPageShotCancelled(true);
    });
    const QMetaObject::Connection handOver =
        connect(engine, &Vevovovir::pageShotCancelledChanged, this, [&] {
            // The signal also comes from the marker being set above, when the flag is true; that
            // one is not the hand-over.
            if (engine->pageShotCancelled())
                return;
            progressOpenAtHandOver =
                m_content->root()->property("pageShotProgress").value<QObject *>();
            inActionAtHandOver = inAction();
        });
    // The engine outlives this case while the lambda refers to its local variables, so the
    // connection must go on every way out, a failed check included.
    const auto disconnect = qScopeGuard([&] { QObject::disconnect(handOver); });

    if (fromMenu) {
        clickMenuRow(QStringLiteral("Autoscroll Page"));
        if (QTest::currentTestFailed())
            return;
    } else {
        m_content->window()->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_content->window()));
        QTest::keyClick(m_content->window(), Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
    }
    QVERIFY(m_content->openItem("pageShotOptions"));
    // Neither box may be used on this site, so they have to be both disabled and unchecked: a
    // disabled box left checked would still pass its option on.
    for (const char *box : {"pageShotOptionsExpand", "pageShotOptionsDownload"}) {
        QObject *item = m_content->openItem(box);
        QVERIFY(item);
        QVERIFY2(!item->property("enabled").toBool() && !item->property("checked").toBool(), box);
    }
    QVERIFY(!m_content->openItem("pageShotOptionsSmart")->property("enabled").toBool());
    m_content->grabScreen(QStringLiteral("page-autoscroll-options"));
    QVERIFY(m_content->click("pageShotOptionsOk"));
    // With the question on, the comment dialog comes between the accepted options and the
    // progress.
    QObject *field = m_content->openItem("evidenceCommentField");
    QVERIFY(field);
    field->setProperty("text", QStringLiteral("whole page"));
    m_content->grabScreen(QStringLiteral("page-autoscroll-comment"));
    QVERIFY(m_content->click("evidenceCommentOkButton"));
    QTRY_VERIFY_WITH_TIMEOUT(m_content->root()->property("modalProgressPopupCount").toInt() == 1,
                             60000);
    // Waited for on its own: the progress popup can be seen before the engine has been handed the
    // capture.
    QTRY_VERIFY_WITH_TIMEOUT(progressOpenAtHandOver, 30000);
    // The guard is already free at the hand-over, before the long capture runs.
    QVERIFY(!inActionAtHandOver);
    if (fromMenu)
        m_content->grabScreen(QStringLiteral("page-autoscroll-progress"));
    else
        QTRY_VERIFY(QMetaObject::invokeMethod(
            m_content->root()
                ->property("pageShotProgress")
                .value<QObject *>()
                ->findChild<QObject *>(QStringLiteral("acquisitionProgressStopButton")),
            "clicked"));
    QVERIFY(m_content->capture().waitUntilIdle(600000));
    QTRY_VERIFY(idle());
    // The stopped run ends here with one interruption row; its images would not cover the whole
    // page.
    if (!fromMenu) {
        QCOMPARE(custodySince(custody).count(QStringLiteral("Autoscroll interrupted by the user")),
                 1);
        return;
    }
    m_content->grabScreen(QStringLiteral("page-autoscroll-result"));

    QVERIFY(!engine->doExpand());
    // The page comes from the local server under no service's name, so no look for an open dialog
    // may have been made.
    QVERIFY(log.messagesContaining(QStringLiteral("Page auto-scroll modal probe")).isEmpty());
    const QStringList rows = custodySince(custody);
    QCOMPARE(rows.count(QStringLiteral("User pressed Page Auto-scroll")), 1);
    QVERIFY2(!rows.filter(QStringLiteral("Mode: Page; Scroll only: No; Page shots: Yes; Source "
                                         "code: Yes; Expand comments/replies: No; Download "
                                         "documents: No; Scroll direction: Smart"))
                  .isEmpty(),
             qPrintable(rows.join(u'\n')));
    const QStringList added = evidenceIds().mid(evidenceBefore.size());
    QCOMPARE(added.size(), 1);
    // The text typed into the dialog must have reached the stored evidence.
    QCOMPARE(m_content->capture().evidenceComment(added.constFirst()),
             QStringLiteral("whole page"));
    const QString unpacked = m_content->capture().unpackEvidence(added.constFirst());
    QVERIFY(!unpacked.isEmpty());
    QStringList names;
    const QList<QImage> images = pageshotsOf(unpacked, &names);
    QVERIFY(!images.isEmpty());
    // All images are written out before the sequence is judged, so they are at hand when the check
    // below fails.
    for (qsizetype n = 0; n < images.size(); ++n)
        images.at(n).save(QStringLiteral(TEST_ARTIFACTS "/page-autoscroll-image-%1.png").arg(n));
    const QString fault = sequenceFault(itemsShown(images, bandOf), Bands);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + u' ' + names.join(u' ')));
}

// While the post's dialog is open the run ends after its first entry; closed, the options
// come.
void TestAutoscrollFlows::modalPageRefusedUntilClosed()
{
    QObject *view = m_content->mainView();
    QVERIFY(load(view, PlatformHosts::url(QStringLiteral("www.facebook.com"), "/modal")));
    const qsizetype custody = m_content->capture().custodyDescriptions().size();
    LogCapture log;
    // Raised on the menu object directly; the way through the pointer is covered by the capture
    // cases.
    QMetaObject::invokeMethod(menu(), "page");
    // The log names the view by index and then whether a dialog is open: "answer 0 true" is the
    // main view with its dialog showing.
    QTRY_VERIFY_WITH_TIMEOUT(
        !log.messagesContaining(QStringLiteral("Page auto-scroll modal answer 0 true")).isEmpty(),
        30000);
    QTRY_VERIFY(!inAction());
    // The request itself is recorded, but no options row follows, as the run ended before the
    // dialog could open.
    QCOMPARE(custodySince(custody), QStringList{QStringLiteral("User pressed Page Auto-scroll")});
    QVERIFY(m_content->root()->findChild<QObject *>(QStringLiteral("pageShotOptions")) == nullptr);

    // The title is changed in the same script after the removal, so once the new title is seen the
    // dialog is known to be gone.
    QMetaObject::invokeMethod(view, "runJavaScript",
                              Q_ARG(QString, "document.getElementById('dialog').remove();"
                                             " document.title = 'CLOSED'"));
    QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(), QStringLiteral("CLOSED"), 30000);
    QMetaObject::invokeMethod(menu(), "page");
    QVERIFY(m_content->openItem("pageShotOptions"));
    QVERIFY(!log.messagesContaining(QStringLiteral("Page auto-scroll modal answer 0 false")).isEmpty());
    m_content->grabScreen(QStringLiteral("page-autoscroll-modal-closed-options"));
    // Cancelled, because the opening of the options is all this case has to show.
    QVERIFY(m_content->click("pageShotOptionsCancel"));
}

void TestAutoscrollFlows::dualViewProbesLeftThenRight_data()
{
    QTest::addColumn<QString>("left"); // the services' page paths
    QTest::addColumn<QString>("right");
    QTest::addColumn<QStringList>("probes"); // "probe i" and "answer i active", in order
    QTest::addColumn<bool>("allowed");
    // One open dialog is enough to refuse the run, so with the left one open the right view is not
    // asked at all.
    QTest::newRow("left open") << "/modal" << "/post"
                               << QStringList{"probe 0", "answer 0 true"} << false;
    QTest::newRow("right open") << "/post" << "/modal"
                                << QStringList{"probe 0", "answer 0 false", "probe 1",
                                               "answer 1 true"}
                                << false;
    QTest::newRow("both closed") << "/post" << "/post"
                                 << QStringList{"probe 0", "answer 0 false", "probe 1",
                                                "answer 1 false"}
                                 << true;
}

void TestAutoscrollFlows::dualViewProbesLeftThenRight()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QStringList, probes);
    QFETCH(bool, allowed);
    const QString host = QStringLiteral("www.instagram.com");
    QVERIFY(load(m_content->mainView(), PlatformHosts::url(host, left)));
    m_content->call("toggleDual");
    // A blank split view first takes the main view's page.
    QTRY_VERIFY_WITH_TIMEOUT(m_content->splitView()
                                 && m_content->splitView()->property("url").toString()
                                        != QLatin1String("about:blank")
                                 && !m_content->splitView()->property("loading").toBool(),
                             30000);
    // Loaded after the split view has finished taking over the main page, as that load could
    // otherwise replace this one.
    QVERIFY(load(m_content->splitView(), PlatformHosts::url(host, right + "?split")));
    LogCapture log;
    QMetaObject::invokeMethod(menu(), "page");
    // When allowed, the run stops at the options and holds the guard until they are cancelled;
    // when refused, it frees the guard by itself.
    if (allowed) {
        QVERIFY(m_content->openItem("pageShotOptions"));
        QVERIFY(m_content->click("pageShotOptionsCancel"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!inAction(), 30000);
    QStringList seen;
    static const QRegularExpression probe(QStringLiteral("Page auto-scroll modal probe (\\d+)"));
    static const QRegularExpression answer(QStringLiteral("Page auto-scroll modal answer (.*)"));
    // Probes and answers go into one list in log order, so the comparison also proves that the
    // left view's answer came before the right view was asked. "Page auto-scroll modal answer 1
    // true" becomes "answer 1 true".
    for (const QString &message : log.messages()) {
        if (const QRegularExpressionMatch match = probe.match(message); match.hasMatch())
            seen << QStringLiteral("probe ") + match.captured(1);
        if (const QRegularExpressionMatch match = answer.match(message); match.hasMatch())
            seen << QStringLiteral("answer ") + match.captured(1);
    }
    QCOMPARE(seen, probes);
}

void TestAutoscrollFlows::changedViewsEndThePageRun_data()
{
    // The test reads meaning from these strings: the digit after "check " picks the check, and
    // every step starting with "comment" turns the comment dialog on.
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("optionsRecorded");
    QTest::addColumn<int>("requestsRaised"); // how far pageAutoscrollRequest moved on
    QTest::newRow("first check") << "check 1" << false << 1;
    QTest::newRow("options dialog, cancelled") << "cancel" << false << 2;
    QTest::newRow("options dialog, OK after the change") << "options" << false << 2;
    QTest::newRow("after the options dialog") << "after options" << true << 1;
    QTest::newRow("comment dialog, cancelled") << "comment cancel" << true << 1;
    QTest::newRow("after the comment") << "comment" << true << 1;
    QTest::newRow("second check") << "check 2" << true << 2;
    QTest::newRow("preparation") << "preparation" << true << 2;
    QTest::newRow("third check") << "check 3" << true << 3;
}

// The views change (the dual view is switched on) at one step of the run: the run ends
// there, the window idle, the chain of custody holding only what came before, the choice
// of closing the acquisition as it was, and no capture.
void TestAutoscrollFlows::changedViewsEndThePageRun()
{
    QFETCH(QString, step);
    QFETCH(bool, optionsRecorded);
    QFETCH(int, requestsRaised);
    QVERIFY(loadMain("/bands"));
    m_content->capture().fixture().configuration()->setAsk4Comment(
        step.startsWith(QLatin1String("comment")));
    const QStringList evidenceBefore = evidenceIds();
    const qsizetype custody = m_content->capture().custodyDescriptions().size();
    // The number goes on counting across the cases, so the steps are measured from here and not
    // from zero.
    const qint64 request = m_content->root()->property("pageAutoscrollRequest").toLongLong();
    const auto changeViews = [this] { m_quillon->setIsDualShown(true); };
    // The checks start by raising the request number: the views change within the check.
    const int check = step.startsWith(QLatin1String("check ")) ? step.back().digitValue() : 0;
    Hook checks(m_content->root(), "pageAutoscrollRequest", [&] {
        if (check
            && m_content->root()->property("pageAutoscrollRequest").toLongLong()
                   == request + check)
            changeViews();
    });
    // The controller may signal busy more than once; the views are to change the first time only.
    bool preparing = false;
    const QMetaObject::Connection busy = connect(m_quillon, &Quillon::isBusyChanged, this, [&] {
        if (step == QLatin1String("preparation") && m_quillon->isBusy() && !preparing) {
            preparing = true;
            changeViews();
        }
    });
    const auto disconnect = qScopeGuard([&] { QObject::disconnect(busy); });

    QMetaObject::invokeMethod(menu(), "page");
    // At the first check the run ends before any options appear, so there is no dialog to wait
    // for.
    if (check != 1) {
        QObject *dialog = m_content->openItem("pageShotOptions");
        QVERIFY(dialog);
        // The investigator asks for the acquisition to close when done.
        m_content->openItem("pageShotOptionsAutoclose")->setProperty("checked", true);
        if (step == QLatin1String("cancel")) {
            QVERIFY(m_content->click("pageShotOptionsCancel"));
        } else {
            // Here the views have already changed when OK is pressed, so the flow must find its
            // options out of date.
            if (step == QLatin1String("options"))
                changeViews();
            // After the flow has taken the options, before the dialog has closed.
            Hook afterOptions(changeViews);
            // Slots run in the order they were connected. The flow connected its handler when it
            // made the dialog, so it has taken the options by the time this one changes the views.
            // The hook lives until the end of this block, which is why the click is made inside
            // it.
            if (step == QLatin1String("after options"))
                connect(dialog, SIGNAL(ok(bool, bool, bool, bool, int)), &afterOptions,
                        SLOT(fire()));
            QVERIFY(m_content->click("pageShotOptionsOk"));
        }
    }
    if (step.startsWith(QLatin1String("comment"))) {
        QVERIFY(m_content->openItem("evidenceCommentField"));
        if (step == QLatin1String("comment cancel")) {
            QVERIFY(m_content->click("evidenceCommentCancelButton"));
        } else {
            // The change comes before OK, so the comment is given for views that are no longer the
            // ones asked about.
            changeViews();
            QVERIFY(m_content->click("evidenceCommentOkButton"));
        }
    }
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 60000);
    QVERIFY(m_content->capture().waitUntilIdle());
    // The close box was ticked in the dialog of every step but the first check, and an ended run
    // must not leave that choice or a comment behind.
    QVERIFY(!m_quillon->autoclose());
    QVERIFY(m_quillon->evidenceComment().isEmpty());
    // A prepared capture let go leaves no evidence id behind.
    if (step == QLatin1String("preparation") || check == 3)
        QVERIFY(m_content->capture().fixture().session()->evidenceId().isEmpty());
    // No evidence sealed.
    for (const QString &id : evidenceIds().mid(evidenceBefore.size()))
        QVERIFY2(!QFileInfo::exists(m_content->capture().evidenceDirectory() + u'/' + id + ".zip"),
                 qPrintable(id));
    QCOMPARE(m_content->root()->property("pageAutoscrollRequest").toLongLong() - request,
             requestsRaised);
    QStringList expected{QStringLiteral("User pressed Page Auto-scroll")};
    const QStringList rows = custodySince(custody);
    // With recorded options there are exactly two rows, the request and the options; a third would
    // mean the run went on past the change.
    if (optionsRecorded)
        QVERIFY2(rows.size() == 2 && rows.at(1).startsWith("Autoscroll options selected: Mode: Page"),
                 qPrintable(rows.join(u'\n')));
    else
        QCOMPARE(rows, expected);
    QCOMPARE(rows.constFirst(), expected.constFirst());
}

// A page request made while the element options are open makes their OK and close do
// nothing: the guard stays with the newer request.
void TestAutoscrollFlows::newerPageRequestDropsTheElementOptions()
{
    QVERIFY(loadMain("/chat"));
    const qsizetype custody = m_content->capture().custodyDescriptions().size();
    LogCapture log;
    QMetaObject::invokeMethod(menu(), "frame", Q_ARG(QVariant, 1));
    QObject *dialog = m_content->openItem("pageShotOptions");
    QVERIFY(dialog);
    // Records each answer the callback is given, so the comparison shows both the answer and that
    // it came once.
    CallbackProbe probe;
    const QJSValue callback = probe.callback(m_content->capture().fixture().engine());
    // The entry a page run uses, called directly with the main view, no second view and a
    // callback. It answers at once for an ordinary page, so no wait is needed.
    QMetaObject::invokeMethod(m_content->root(), "ensurePageAutoscrollAllowed",
                              Q_ARG(QVariant, QVariant::fromValue(m_content->mainView())),
                              Q_ARG(QVariant, QVariant::fromValue<QObject *>(nullptr)),
                              Q_ARG(QVariant, QVariant::fromValue(callback)));
    QCOMPARE(probe.answers, QList<bool>{true});
    QVERIFY(m_content->click("pageShotOptionsOk"));
    QTRY_VERIFY(m_content->root()->findChild<QObject *>(QStringLiteral("pageShotOptions"))
                == nullptr);
    QVERIFY(!log.messagesContaining(QStringLiteral("stage options-closed")).isEmpty());
    // The old dialog's OK and close must leave the guard alone, as it now belongs to the page
    // request.
    QVERIFY(inAction());
    QVERIFY(!m_content->part("frameSelect")->property("visible").toBool());
    QVERIFY(custodySince(custody).filter(QStringLiteral("Autoscroll options selected")).isEmpty());
    // The page request was a bare check with no run behind it, so nothing else will free the
    // guard, and cleanup() would wait for it in vain.
    menu()->setProperty("inAction", false);
}

// The picker over a pane holding another and two reaching past the view's edges: largest
// first, cut at the edges, and the engine given the element's own position with the cut
// size.
void TestAutoscrollFlows::pickerOrdersAndClipsTheElements()
{
    QVERIFY(loadMain("/nested"));
    auto *view = qobject_cast<QQuickItem *>(m_content->mainView());
    runElementToPicker(1);
    if (QTest::currentTestFailed())
        return;
    m_content->grabScreen(QStringLiteral("element-picker-nested"));
    const QList<QQuickItem *> outlines = pickerOutlines();
    QStringList classes;
    // Starts above any possible area so that the first outline passes. The cut sizes give 240,000
    // for outer-pane, 38,400 for inner-pane, 30,000 for right-pane and 24,000 for bottom-pane.
    qreal previous = 1e12;
    for (QQuickItem *outline : outlines) {
        classes << outline->property("className").toString();
        const qreal area = outline->width() * outline->height();
        QVERIFY2(area <= previous, qPrintable(classes.join(u' ')));
        previous = area;
    }
    QCOMPARE(classes.first(), QStringLiteral("outer-pane"));
    for (const char *name : {"inner-pane", "right-pane", "bottom-pane"})
        QVERIFY2(classes.contains(QLatin1String(name)), qPrintable(classes.join(u' ')));
    // The outlines are placed in the root item's coordinates, so the view's offset has to be added
    // before edges are compared.
    const QPointF origin = view->mapToItem(m_content->root(), QPointF(0, 0));
    QQuickItem *right = outlineOf(QStringLiteral("right-pane"));
    QCOMPARE(right->x() + right->width(), origin.x() + view->width());
    // rawx is the element's own position within the page view, without that offset.
    QCOMPARE(right->property("rawx").toReal(), view->width() - 150);
    QQuickItem *bottom = outlineOf(QStringLiteral("bottom-pane"));
    QCOMPARE(bottom->y() + bottom->height(), origin.y() + view->height());
    QCOMPARE(bottom->height(), 120.0);

    // The centre is that of the cut outline. The element's own centre would be 200 pixels in, 50
    // past the view's edge, where a click could not reach it.
    QVERIFY2(m_driver->click(centreOf(right)), qPrintable(m_driver->error()));
    // The click is handled some time later. Once the width has arrived, the position and size can
    // be read together: 150 by 200 at the element's own position.
    QTRY_COMPARE(m_content->root()->property("divW").toReal(), 150.0);
    QCOMPARE(m_content->root()->property("divX").toReal(), view->width() - 150);
    QCOMPARE(m_content->root()->property("divY").toReal(), 60.0);
    QCOMPARE(m_content->root()->property("divW").toReal(), 150.0);
    QCOMPARE(m_content->root()->property("divH").toReal(), 200.0);
    // The click has started a real capture, which may take longer than the 30 seconds cleanup()
    // allows.
    QVERIFY(m_content->capture().waitUntilIdle(240000));
}

// Elements above or left of the view never reach the picker; the picker dismissed frees
// the guard.
void TestAutoscrollFlows::pickerSkipsNegativePositions()
{
    QVERIFY(loadMain("/one"));
    QObject *view = m_content->mainView();
    // Takes the place of the menu and the scan: an attempt number is drawn, made the current one
    // and the guard set, as the flow expects before it is handed elements.
    const QVariant attempt = m_content->call("beginElementAutoscroll", {1});
    m_content->root()->setProperty("elementAutoscrollAttempt", attempt);
    menu()->setProperty("inAction", true);
    // The shape of one entry as the scan reports it.
    const auto element = [](int index, int x, int y, const QString &name) {
        return QVariantMap{{"index", index}, {"className", name}, {"x", x}, {"y", y},
                           {"width", 100}, {"height", 80}};
    };
    const QVariantList elements{element(0, -10, 40, "left-of-view"),
                                element(1, 30, -5, "above-view"),
                                element(2, 30, 40, "inside")};
    // Emptied as a scan starts.
    QMetaObject::invokeMethod(m_content->part("frameSelect"), "clearModel");
    m_content->call("proceed", {elements, false, QVariant::fromValue(view), attempt});
    QVERIFY(m_content->click("pageShotOptionsOk"));
    QTRY_VERIFY(m_content->part("frameSelect")->property("visible").toBool());
    QTRY_COMPARE(pickerOutlines().size(), 1);
    const QList<QQuickItem *> outlines = pickerOutlines();
    QCOMPARE(outlines.constFirst()->property("className").toString(), QStringLiteral("inside"));
    // The outline keeps the index 2 from the scan although it is the only one left, because that
    // index has to find the element in the page again.
    QCOMPARE(outlines.constFirst()->property("i").toInt(), 2);
    // A click beside the outline dismisses the picker.
    auto *veil = m_content->part<QQuickItem>("frameSelectVeil");
    // 20 pixels in from the veil's lower right corner, far from the outline, which covers 100 by
    // 80 near the view's upper left.
    QVERIFY(m_driver->click(veil->mapToScene(QPointF(veil->width() - 20, veil->height() - 20))
                                .toPoint()));
    QTRY_VERIFY(!m_content->part("frameSelect")->property("visible").toBool());
    QVERIFY(!inAction());
}

void TestAutoscrollFlows::zoomAtSelection_data()
{
    QTest::addColumn<double>("zoom");
    QTest::addColumn<bool>("scannedAgain");
    // The first two rows lie on either side of the tolerance: half a millionth off is still the
    // same zoom, ten millionths off is not.
    QTest::newRow("within a millionth") << 1.0000005 << false;
    QTest::newRow("a hundred thousandth off") << 1.00001 << true;
    QTest::newRow("zoomed out") << 0.9 << true;
}

void TestAutoscrollFlows::zoomAtSelection()
{
    QFETCH(double, zoom);
    QFETCH(bool, scannedAgain);
    QVERIFY(loadMain("/nested"));
    QObject *view = m_content->mainView();
    LogCapture log;
    runElementToPicker(1);
    if (QTest::currentTestFailed())
        return;
    const QString attempt =
        QString::number(m_content->root()->property("elementAutoscrollAttempt").toLongLong());
    // Changed after the scan and with the picker open, so the positions it shows were measured at
    // another zoom.
    view->setProperty("zoomFactor", zoom);
    QTRY_COMPARE(view->property("zoomFactor").toDouble(), zoom);
    QVERIFY(m_driver->click(centreOf(outlineOf(QStringLiteral("inner-pane")))));
    if (scannedAgain) {
        // The options come again, for the same attempt, after a new scan.
        QVERIFY(m_content->openItem("pageShotOptions"));
        // The new scan keeps the old attempt number, so scan-started is found twice under it, and
        // no capture may have been sent off with the outdated positions.
        const QStringList stages = stagesOf(log.messages());
        QVERIFY(stages.contains(QStringLiteral("picker-reselection ") + attempt));
        QCOMPARE(stages.count(QStringLiteral("scan-started ") + attempt), 2);
        QCOMPARE(stages.count(QStringLiteral("capture-dispatch ") + attempt), 0);
        QVERIFY(m_content->click("pageShotOptionsCancel"));
    } else {
        // The zoom counts as unchanged and the click goes straight on to the capture, which has to
        // end before the next case.
        QTRY_VERIFY_WITH_TIMEOUT(
            stagesOf(log.messages()).contains(QStringLiteral("capture-dispatch ") + attempt), 30000);
        QVERIFY(m_content->capture().waitUntilIdle(240000));
    }
    // The view is shared, and later cases count on pixels at zoom 1.
    view->setProperty("zoomFactor", 1.0);
}

// A tab opened while the scan runs: its answer is dropped and the guard freed.
void TestAutoscrollFlows::tabSwitchDuringTheScan()
{
    QVERIFY(loadMain("/chat"));
    LogCapture log;
    bool opened = false;
    // The number rises as the scan begins, so the tab is opened while its answer is still due. The
    // flag keeps a further change of the number from opening another tab.
    Hook scan(m_content->root(), "scrollDiscoveryRequest", [&] {
        if (!opened) {
            opened = true;
            newTab(QStringLiteral("about:blank"));
        }
    });
    QMetaObject::invokeMethod(menu(), "frame", Q_ARG(QVariant, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!log.messagesContaining(QStringLiteral("stage scan-tab-rejected")).isEmpty(),
                             30000);
    // The rejection has to be for the changed tab and not for some other reason.
    QVERIFY(log.messagesContaining(QStringLiteral("stage scan-tab-rejected")).constFirst().contains(
        QStringLiteral("\"tabMatch\":false")));
    QTRY_VERIFY(!inAction());
    QVERIFY(m_content->root()->findChild<QObject *>(QStringLiteral("pageShotOptions")) == nullptr);
    // Removes the extra tab, so the next case finds the main view in front again.
    closeLastTab();
}

void TestAutoscrollFlows::noScrollableElement()
{
    QVERIFY(loadMain("/one"));
    LogCapture log;
    QMetaObject::invokeMethod(menu(), "frame", Q_ARG(QVariant, 2));
    const QString text = QStringLiteral("No Scrollable elements found on this page.");
    QObject *message = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The message is recognised by its text and by being open. The search runs again on
            // each poll until it appears.
            for (QObject *popup : m_content->root()->findChildren<QObject *>()) {
                if (popup->property("message").toString() == text
                    && popup->property("opened").toBool())
                    message = popup;
            }
            return message != nullptr;
        }(),
        30000);
    // The guard is held as long as the message is open; closing the message is what frees it.
    QVERIFY(inAction());
    m_content->grabScreen(QStringLiteral("element-no-scrollable"));
    QMetaObject::invokeMethod(message, "close");
    QTRY_VERIFY(!inAction());
    QVERIFY(!log.messagesContaining(QStringLiteral("stage no-elements-closed")).isEmpty());
}

// A second request while the first holds the guard is refused under a number of its own;
// the context entry runs all the same and makes the first one's options stale.
void TestAutoscrollFlows::secondRequestRefusedAndContextEntryTakesOver()
{
    QVERIFY(loadMain("/chat"));
    const qsizetype custody = m_content->capture().custodyDescriptions().size();
    LogCapture log;
    QMetaObject::invokeMethod(menu(), "frame", Q_ARG(QVariant, 1));
    QObject *first = m_content->openItem("pageShotOptions");
    QVERIFY(first);
    // Two numbers are at work: the counter gives each request its own number, while the attempt
    // names the one in charge. If the first request is 5, the refused one gets 6 and the attempt
    // stays 5.
    const qint64 attempt = m_content->root()->property("elementAutoscrollAttempt").toLongLong();
    QMetaObject::invokeMethod(menu(), "frame", Q_ARG(QVariant, 2));
    QCOMPARE(m_content->root()->property("elementAutoscrollCounter").toLongLong(), attempt + 1);
    QCOMPARE(m_content->root()->property("elementAutoscrollAttempt").toLongLong(), attempt);
    QVERIFY(!log.messagesContaining(QStringLiteral("stage guard-rejected attempt %1").arg(attempt + 1))
                 .isEmpty());

    // The context entry, as the page's context menu starts it.
    const QVariant context = m_content->call("beginElementAutoscroll", {3});
    m_content->root()->setProperty("elementAutoscrollAttempt", context);
    m_content->call("doElementScroll", {true, context});
    // Both dialogs carry the same object name, so the earlier one is addressed through first and
    // not by a search.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_content->root()->findChildren<QObject *>(QStringLiteral("pageShotOptions")).size() == 2,
        30000);
    // The first dialog's OK is stale now.
    QMetaObject::invokeMethod(first->findChild<QObject *>(QStringLiteral("pageShotOptionsOk")),
                              "clicked");
    QTRY_COMPARE(
        m_content->root()->findChildren<QObject *>(QStringLiteral("pageShotOptions")).size(), 1);
    // The stale OK closed its own dialog and nothing more: the guard now belongs to the context
    // entry's run.
    QVERIFY(inAction());
    QVERIFY(custodySince(custody).filter(QStringLiteral("Autoscroll options selected")).isEmpty());
    QVERIFY(m_content->click("pageShotOptionsCancel"));
    QTRY_VERIFY(!inAction());
}

// The capture's preparation refuses after the content made the window busy and opened the
// progress: the controller lets it go, idle and navigable, with no evidence id left.
void TestAutoscrollFlows::refusedElementPreparationLeavesTheWindowIdle()
{
    QVERIFY(loadMain("/nested"));
    QObject *view = m_content->mainView();
    runElementToPicker(1);
    if (QTest::currentTestFailed())
        return;
    m_quillon->setAutoclose(false);
    LogCapture log;
    // The page moves on once the capture's preparation has noted it: its baseline no longer
    // holds.
    bool moved = false;
    // canNavigate turning false shows that the preparation is under way. The page change is
    // queued, so it happens after the controller's signal has returned and not in the middle of
    // its work.
    const QMetaObject::Connection busy = connect(m_quillon, &Quillon::canNavigateChanged, this, [&] {
        if (!m_quillon->canNavigate() && !moved) {
            moved = true;
            const QUrl other = m_content->capture().pageUrl("/one");
            QMetaObject::invokeMethod(
                view, [view, other] { view->setProperty("url", other); }, Qt::QueuedConnection);
        }
    });
    const auto disconnect = qScopeGuard([&] { QObject::disconnect(busy); });
    QVERIFY(m_driver->click(centreOf(outlineOf(QStringLiteral("outer-pane")))));
    QTRY_VERIFY_WITH_TIMEOUT(!log.messagesContaining(QStringLiteral("stage picker-prepared")).isEmpty(),
                             60000);
    // The log must show a refusal; a capture that had been prepared would also reach this stage.
    QVERIFY(log.messagesContaining(QStringLiteral("stage picker-prepared")).constFirst().contains(
        QStringLiteral("\"ready\":false")));
    QTRY_VERIFY(idle());
    QVERIFY(m_content->capture().fixture().session()->evidenceId().isEmpty());
    QVERIFY(m_content->root()->property("pageShotProgress").value<QObject *>() == nullptr);
    // Zero means that no attempt is in charge any more.
    QCOMPARE(m_content->root()->property("elementAutoscrollAttempt").toLongLong(), 0);
    m_content->grabScreen(QStringLiteral("element-refused-idle"));
    QVERIFY(loadMain("/one"));
}

// Refused because another preparation runs: that one keeps the window until it ends, the
// refused attempt's progress goes at once.
void TestAutoscrollFlows::refusalWhileAnotherPreparationRuns()
{
    QVERIFY(loadMain("/nested"));
    QObject *view = m_content->mainView();
    // The controller is called directly, without the options dialog, so the engine's flag is set
    // here and not left at what an earlier case chose.
    m_quillon->vevovovir()->setJustScroll(false);
    CallbackProbe other;
    // Starts the first preparation and goes on without waiting, so the element capture requested
    // below meets it while it is still running.
    m_quillon->prepareAutoscrollCapture(QVariant::fromValue(view), QVariant(),
                                        QVariant::fromValue(m_content->part("grid")),
                                        other.callback(m_content->capture().fixture().engine()));
    const QVariant attempt = m_content->call("beginElementAutoscroll", {1});
    m_content->root()->setProperty("elementAutoscrollAttempt", attempt);
    m_content->call("startElementCapture", {QVariant::fromValue(view), QVariant(), 20, 20, 600,
                                            400, 0, QStringLiteral("outer-pane"), attempt});
    // The refused attempt takes down its own progress and guard, while the window stays busy for
    // the preparation that still runs.
    QTRY_COMPARE(m_content->root()->property("modalProgressPopupCount").toInt(), 0);
    QVERIFY(!inAction());
    QVERIFY(m_quillon->isBusy());
    // The refusal did not disturb the first preparation, which ends with its single answer, true.
    QTRY_COMPARE_WITH_TIMEOUT(other.answers, QList<bool>{true}, 60000);
    // The other capture's owner gives it up in turn.
    QVERIFY(m_quillon->releaseUnstartedCapture());
    QTRY_VERIFY(idle());
    QVERIFY(m_content->capture().fixture().session()->evidenceId().isEmpty());
}

// The order matters: the display has to exist before the application, the engine's preparation
// comes before the application too, and the QML types are registered before the test loads the
// window. The server is declared first and so is destroyed last.
int main(int argc, char **argv)
{
    XvfbServer server;
    if (!startOwnXvfb(server, QSize(1920, 1080)))
        return 1;
    EngineTestSupport::prepare();
    // The engine gets an argument list of its own, while the test runner further down receives the
    // original one and does not see the engine's switches.
    std::vector<char *> arguments =
        EngineTestSupport::engineArguments(argc, argv, PlatformHosts::prepare());
    // The application keeps a reference to the count and the pointers to the arguments, so both
    // are named variables declared before it and outlive it.
    int count = int(arguments.size());
    const auto app = EngineTestSupport::createWidgetsApplication(count, arguments.data());
    Video::registerQmlType();
    SortFilterProxyModel::registerQmlTypes();
    // Declared after the application, so the test and what it still holds are destroyed while the
    // application exists.
    TestAutoscrollFlows test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_autoscrollflows.moc"
