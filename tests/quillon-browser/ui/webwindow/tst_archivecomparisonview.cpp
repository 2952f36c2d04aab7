/*
 * Loads an archive comparison view from QML into a real browser window and checks its layout,
 * replay metadata, navigation reports, link handling and its busy and screenshot states. One
 * session, one shared view and a set of canned server pages are built once and serve the whole
 * run; before each test row the view and controller go back to a known state that ends on
 * about:blank. Tests set metadata first, then navigate and wait, then read child items by object
 * name or pixels from a window grab. Custody rows, cookies and server requests outlive a test, so
 * counts are compared with a value taken beforehand.
 */
#include "capturesession.h"
#include "xvfbtestmain.h"

#include "controller/quillon.h"

#include <QCursor>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QMouseEvent>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QApplication>
#include <QTest>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <algorithm>
#include <memory>

namespace {

const QString Provider = QStringLiteral("Test Archive");
// Never loaded by these tests; it is only the text expected in the strip when a page title does
// not apply.
const QString Original = QStringLiteral("http://archived.example/page");
const QString Stamp = QStringLiteral("2024-03-05T07:08:09Z");

// A null title leaves the title element out altogether, which the untitled page relies on. The
// margin-free green background gives colour checks a known colour to look for, and neither
// argument is escaped.
QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<!doctype html><html><head>" + (title.isNull() ? QByteArray() : "<title>" + title
           + "</title>") + "</head><body style=\"margin:0;background:#3A7D44\">" + body
           + "</body></html>";
}

// Where the window last saw the pointer. Qt folds moves that queue up into the last one, so a
// move away and straight back can reach the window as a single move that never left.
class PointerWatch : public QObject
{
public:
    // The window does not own the watch. Destroying the watch removes the filter, so it may live
    // on the stack of a single test.
    explicit PointerWatch(QWindow *window) { window->installEventFilter(this); }
    QPoint seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The position is relative to the window and rounded to whole pixels, the same form as the
        // rounded scene points it is compared with.
        if (event->type() == QEvent::MouseMove)
            m_seen = static_cast<QMouseEvent *>(event)->position().toPoint();
        // The base filter returns false, so the event still reaches the window and hovering works
        // as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    // Starts outside the window, so no target point can match before the first move has arrived.
    QPoint m_seen{-1, -1};
};

} // namespace

// The archive comparison view in a web acquisition, on the real controller and the main
// profile, replaying snapshots of an archive server of the test's own on 127.0.0.1.
class TestArchiveComparisonView : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order declared, with init before every data row. A slot
    // ending in _data fills the table for the slot of the same name without the suffix.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void header_data();
    void header();
    void captureDate_data();
    void captureDate();
    void titleFollowsTheReplay_data();
    void titleFollowsTheReplay();
    void stripShowsPageDataAsPlainText();
    void expandButton();
    void reportsAsTheMainSide();
    void newWindowStaysInTheView();
    void disabledWhileBusy();
    void whiteInScreenshotMode();

private:
    QQuickItem *createView() const;
    QQuickItem *part(const char *objectName) const;
    QQuickWebEngineView *webView() const;
    QString text(const char *objectName) const;
    bool showsTitle(const QString &title) const;
    bool load(const QString &url);
    void replay(const QString &path);
    QStringList pageRows() const;

    std::unique_ptr<CaptureSession> m_session;
    // The helpers reach the view through this pointer, so a test can turn them all to another view
    // by swapping it, as expandButton does.
    QQuickItem *m_view = nullptr;
};

// A check that fails here makes Qt Test skip the test functions, so they can rely on the session
// and the view being there.
void TestArchiveComparisonView::initTestCase()
{
    CaptureSession::Options options;
    options.viewSize = QSize(300, 440);
    m_session = std::make_unique<CaptureSession>(options);
    QVERIFY(m_session->isValid());
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    m_view = createView();
    QVERIFY(m_view);
    QQuickWindow *window = m_session->window();
    // The view starts at x 300 and is 480 wide, so the window needs at least 300 + 480 = 780
    // pixels. expandedTo takes the larger value for width and height separately and so never
    // shrinks the window.
    window->resize(window->size().expandedTo(QSize(780, 440)));

    LocalHttpServer &archive = m_session->pages();
    // The second link is placed absolutely, covering x 0 to 200 and y 200 to 300 of the page, so
    // newWindowStaysInTheView can click its centre at (100, 250) without asking the page. The
    // cookie is what reportsAsTheMainSide looks for in the main browser's store.
    archive.setResponse("/web/20240305070809/archived.example/page", 200,
                        page("Archived page", "<a id=\"inside\" href=\"/web/inside\">inside</a>"
                             "<a id=\"away\" target=\"_blank\" href=\"/web/popup\" style=\"position:absolute;"
                             "left:0;top:200px;width:200px;height:100px\">away</a>"),
                        {{"Content-Type", "text/html"},
                         {"Set-Cookie", "replayed=snapshot; Max-Age=3600; Path=/"}});
    archive.setResponse("/web/inside", 200, page("Inside", ""), {{"Content-Type", "text/html"}});
    archive.setResponse("/web/popup", 200, page("Popup", ""), {{"Content-Type", "text/html"}});
    archive.setResponse("/web/untitled", 200, page(QByteArray(), "no title"),
                        {{"Content-Type", "text/html"}});
    // Ends on a page that has a title of its own, so the redirected row can tell a changed address
    // from a missing title.
    archive.setRedirect("/web/moved", m_session->pageUrl("/web/inside").toString());
    // HTML treats tags inside a title element as text, so the page's title really contains the
    // bold tags and the ampersand.
    archive.setResponse("/web/markup", 200, page("<b>bold</b> & co", ""),
                        {{"Content-Type", "text/html"}});
}

void TestArchiveComparisonView::cleanupTestCase()
{
    // The view is a child of the window's content item, so it goes before the session. Deleting it
    // first detaches it from that parent; after the window has gone, this pointer would dangle.
    delete m_view;
    m_session.reset();
}

void TestArchiveComparisonView::init()
{
    Quillon *quillon = m_session->quillon();
    quillon->setIsBusy(false);
    quillon->setIsScreenshot(false);
    quillon->setIsURLShown(true);
    quillon->setIsUAShown(true);
    // With an inset of 90 and both rows shown, the header takes the top 90 pixels and the web view
    // the remaining 350. The fixed coordinates in later tests count on this.
    m_view->setProperty("contentTopInset", 90);
    m_view->setProperty("archivePanelCollapsed", true);
    m_view->setProperty("expandAccessibleName", "Expand Web Archive");
    QMetaObject::invokeMethod(m_view, "clearSnapshotMetadata");
    // The previous row may have left any page behind. titleFollowsTheReplay checks for this blank
    // address before it starts its own load.
    QVERIFY(load(QStringLiteral("about:blank")));
}

// A view beside the main browser's, bound to its profile as the content's is.
QQuickItem *TestArchiveComparisonView::createView() const
{
    QQmlEngine *engine = m_session->fixture().engine();
    // A qrc address is loaded synchronously, so the component can be used at once, without waiting
    // for its status to change.
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/ArchiveComparisonView.qml")));
    QObject *object = component.beginCreate(engine->rootContext());
    auto *view = qobject_cast<QQuickItem *>(object);
    // Covers both a component that failed to build, where the object is null and deleting it does
    // nothing, and a root object that is not an item.
    if (!view) {
        qWarning().noquote() << component.errorString();
        delete object;
        return nullptr;
    }
    QQuickItem *content = m_session->window()->contentItem();
    // The QObject parent decides lifetime and the parent item decides where the view is drawn;
    // setting one does not set the other.
    view->setParent(content);
    view->setParentItem(content);
    view->setPosition(QPointF(300, 0));
    view->setSize(QSizeF(480, 440));
    view->setZ(1001);
    // Component.onCompleted handlers run only from here, so they find the view already in the
    // window with its final place and size.
    component.completeCreate();
    return view;
}

QQuickItem *TestArchiveComparisonView::part(const char *objectName) const
{
    // Searches the whole object tree below the view and gives null when no item has that name.
    return m_view->findChild<QQuickItem *>(QString::fromLatin1(objectName));
}

QQuickWebEngineView *TestArchiveComparisonView::webView() const
{
    return m_view->property("webEngineView").value<QQuickWebEngineView *>();
}

QString TestArchiveComparisonView::text(const char *objectName) const
{
    QQuickItem *item = part(objectName);
    // The marker keeps a missing item apart from one whose text is empty, which is the expected
    // result after the metadata is cleared.
    return item ? item->property("text").toString() : QStringLiteral("(missing)");
}

// Sets the view's url and waits for the load to end, well or not.
bool TestArchiveComparisonView::load(const QString &url)
{
    QQuickWebEngineView *view = webView();
    // The spy is in place before the address changes, so a load that starts at once is still
    // counted. Testing isLoading alone would succeed too early, because it is also false before
    // the load begins.
    QSignalSpy loads(view, &QQuickWebEngineView::loadingChanged);
    m_view->setProperty("url", QUrl(url));
    // The start, then the end of the load.
    return CaptureSession::waitFor([&] { return loads.size() >= 2 && !view->isLoading(); },
                                   30000);
}

// The strip's title once the view has settled on it.
bool TestArchiveComparisonView::showsTitle(const QString &title) const
{
    // A page's title can arrive after its load has ended, so a single comparison could still see
    // the earlier text. Gives false after ten seconds.
    return CaptureSession::waitFor([&] { return text("replayTitle") == title; }, 10000);
}

// As the content does: the metadata first, then the replay address.
void TestArchiveComparisonView::replay(const QString &path)
{
    const QString url = m_session->pageUrl(path).toString();
    // The meta-object system sees untyped QML function parameters as QVariant, so the arguments
    // must be passed under that type for the call to find the function.
    QMetaObject::invokeMethod(m_view, "prepareSnapshot", Q_ARG(QVariant, Provider),
                              Q_ARG(QVariant, Original), Q_ARG(QVariant, Stamp),
                              Q_ARG(QVariant, url));
    // A failure here marks the test as failed but returns only from this helper, not from the test
    // that called it.
    QVERIFY(load(url));
}

// The chain-of-custody rows of the archive server's pages.
QStringList TestArchiveComparisonView::pageRows() const
{
    QStringList rows;
    const QString server = m_session->pageUrl("/").toString();
    for (const QString &row : m_session->custodyRows()) {
        // Drops everything up to the first bar, so a row "x|Page load succeeded|u" becomes "Page
        // load succeeded|u" and can be compared without its leading field.
        const QString kept = row.section(QLatin1Char('|'), 1);
        const bool pageRow = kept.startsWith(QStringLiteral("Browser Navigation Requested|"))
                             || kept.startsWith(QStringLiteral("Page load succeeded|"));
        // Rows for about:blank are kept so that a test can show that blank loads add none; rows
        // for other addresses would upset the counts.
        if (pageRow && (row.contains(server) || row.contains(QStringLiteral("about:blank"))))
            rows << kept;
    }
    return rows;
}

void TestArchiveComparisonView::header_data()
{
    QTest::addColumn<qreal>("inset");
    QTest::addColumn<bool>("urlShown");
    QTest::addColumn<bool>("uaShown");
    QTest::addColumn<qreal>("header");
    QTest::addColumn<qreal>("strip");

    // The header is the inset held between 0 and the view's height of 440. The strip is what
    // remains after 30 for each row shown, but not below 0: 90 - 60 = 30, 70 - 30 = 40, while 45 -
    // 60 gives 0.
    QTest::newRow("no inset") << 0.0 << true << true << 0.0 << 0.0;
    QTest::newRow("negative inset") << -20.0 << false << false << 0.0 << 0.0;
    QTest::newRow("both rows, 90") << 90.0 << true << true << 90.0 << 30.0;
    QTest::newRow("address row only") << 70.0 << true << false << 70.0 << 40.0;
    QTest::newRow("no rows") << 30.0 << false << false << 30.0 << 30.0;
    QTest::newRow("both rows, 45") << 45.0 << true << true << 45.0 << 0.0;
    QTest::newRow("taller than the view") << 900.0 << false << false << 440.0 << 440.0;
}

void TestArchiveComparisonView::header()
{
    QFETCH(qreal, inset);
    QFETCH(bool, urlShown);
    QFETCH(bool, uaShown);
    QFETCH(qreal, header);
    QFETCH(qreal, strip);
    m_session->quillon()->setIsURLShown(urlShown);
    m_session->quillon()->setIsUAShown(uaShown);
    m_view->setProperty("contentTopInset", inset);
    // A grab lays the rows out and keeps what it shows.
    m_session->window()->grabWindow().save(
        QStringLiteral(TEST_ARTIFACTS "/archive-header-%1.png").arg(QTest::currentDataTag())
            .replace(QLatin1Char(' '), QLatin1Char('-')).replace(QLatin1Char(','), QString()));
    QCOMPARE(part("comparisonHeader")->height(), header);
    QCOMPARE(part("comparisonHeader")->isVisible(), header > 0);
    QCOMPARE(m_view->property("metadataAreaHeight").toReal(), strip);
    QCOMPARE(webView()->y(), header);
    // The web view gets whatever the header leaves, down to a height of 0 when the inset of 900 is
    // cut to 440.
    QCOMPARE(webView()->height(), 440 - header);
    // isVisible also takes hidden ancestors into account, so a row that is switched on still
    // counts as hidden when the header has no height.
    QCOMPARE(part("replayUrlRow")->isVisible(), header > 0 && urlShown);
    QCOMPARE(part("replayUserAgentRow")->isVisible(), header > 0 && uaShown);
    if (urlShown && header > 0) {
        // The address row begins exactly where the strip ends.
        QCOMPARE(part("replayUrlRow")->mapToItem(m_view, QPointF()).y(), strip);
        QCOMPARE(part("replayUrlRow")->height(), 30.0);
    }
}

void TestArchiveComparisonView::captureDate_data()
{
    QTest::addColumn<QString>("stamp");
    QTest::addColumn<QString>("shown");

    // A full date and time is trimmed, loses its fraction and zone and is shown with a space and
    // "UTC". Text in another form, such as the fourteen digits or the stamp without seconds, is
    // shown as it came, and blanks count as empty.
    QTest::newRow("zone letter") << "2024-03-05T07:08:09Z" << "2024-03-05 07:08:09 UTC";
    QTest::newRow("fractions") << " 2024-03-05T07:08:09.123+00:00 " << "2024-03-05 07:08:09 UTC";
    QTest::newRow("fourteen digits") << "20240305070809" << "20240305070809";
    QTest::newRow("too short") << "2024-03-05T07:08" << "2024-03-05T07:08";
    QTest::newRow("blanks") << "   " << "";
    QTest::newRow("empty") << "" << "";
}

void TestArchiveComparisonView::captureDate()
{
    QFETCH(QString, stamp);
    QFETCH(QString, shown);
    // The replay address is empty and nothing is loaded, so the result depends on the stamp alone.
    QMetaObject::invokeMethod(m_view, "prepareSnapshot", Q_ARG(QVariant, Provider),
                              Q_ARG(QVariant, Original), Q_ARG(QVariant, stamp),
                              Q_ARG(QVariant, QString()));
    QCOMPARE(m_view->property("displayCaptureDate").toString(), shown);
    QCOMPARE(part("replayCaptureDate")->isVisible(), !shown.isEmpty());
    QCOMPARE(text("replayCaptureDate"), shown);
}

void TestArchiveComparisonView::titleFollowsTheReplay_data()
{
    QTest::addColumn<QString>("replayPath");
    QTest::addColumn<QString>("thenPath");
    QTest::addColumn<QString>("title");

    // The page's own title counts only while the view is at the replay address. After a followed
    // link or a redirect the view shows the page titled "Inside", yet the strip falls back to the
    // original address, as it does for a page without a title.
    QTest::newRow("loaded") << "/web/20240305070809/archived.example/page" << "" << "Archived page";
    QTest::newRow("link followed") << "/web/20240305070809/archived.example/page"
                                   << "/web/inside" << Original;
    QTest::newRow("no title") << "/web/untitled" << "" << Original;
    QTest::newRow("redirected") << "/web/moved" << "" << Original;
}

void TestArchiveComparisonView::titleFollowsTheReplay()
{
    QFETCH(QString, replayPath);
    QFETCH(QString, thenPath);
    QFETCH(QString, title);
    const QString url = m_session->pageUrl(replayPath).toString();
    QMetaObject::invokeMethod(m_view, "prepareSnapshot", Q_ARG(QVariant, Provider),
                              Q_ARG(QVariant, Original), Q_ARG(QVariant, Stamp),
                              Q_ARG(QVariant, url));
    // Metadata alone loads nothing. Only asks for the replay count: the previous row's page
    // may still be fetching what it asks for late (its icon, say).
    const auto asked = [this, &replayPath] {
        // The list is held in a local so that both iterators come from the same copy.
        const QList<LocalHttpServer::Request> requests = m_session->pages().requests();
        return std::count_if(requests.cbegin(), requests.cend(), [&](const auto &request) {
            return request.target.endsWith(replayPath.toUtf8());
        });
    };
    const auto before = asked();
    // Lets pending events run, so a load wrongly started by the metadata would have a chance to
    // show up in the checks below.
    QCoreApplication::processEvents();
    QCOMPARE(webView()->url(), QUrl("about:blank"));
    QCOMPARE(asked(), before);
    QCOMPARE(text("replayTitle"), Original);
    QVERIFY(load(url));
    if (!thenPath.isEmpty())
        QVERIFY(load(m_session->pageUrl(thenPath).toString()));
    QVERIFY2(showsTitle(title), qPrintable(text("replayTitle")));
    // The address row shows where the view ended up, not what was asked for: in the redirected row
    // that is the address of /web/inside.
    QCOMPARE(text("replayUrlRow"), webView()->url().toString());
    QMetaObject::invokeMethod(m_view, "clearSnapshotMetadata");
    QCOMPARE(text("replayTitle"), QString());
    QVERIFY(!part("providerBadge")->isVisible());
    QVERIFY(!part("replayCaptureDate")->isVisible());
}

void TestArchiveComparisonView::stripShowsPageDataAsPlainText()
{
    replay("/web/markup");
    const QString title = QStringLiteral("<b>bold</b> & co");
    QVERIFY2(showsTitle(title), qPrintable(text("replayTitle")));
    QQuickItem *shown = part("replayTitle");
    const QFont font = shown->property("font").value<QFont>();
    // The text property would read the same whether or not the tags were interpreted, so the width
    // decides. Interpreted tags would take no room and leave the item narrower than the literal
    // string.
    const qreal literalWidth = QFontMetricsF(font).horizontalAdvance(title);
    QVERIFY2(qAbs(shown->property("implicitWidth").toReal() - literalWidth) < 1,
             qPrintable(QString::number(literalWidth)));
    QMetaObject::invokeMethod(m_view, "prepareSnapshot", Q_ARG(QVariant, "<i>Arch</i>"),
                              Q_ARG(QVariant, Original), Q_ARG(QVariant, "<u>x</u>"),
                              Q_ARG(QVariant, QString()));
    QCOMPARE(text("replayCaptureDate"), QStringLiteral("<u>x</u>"));
    // Interpreted as markup, the badge would hold just the word "Arch"; with its tags shown as
    // text it must be wider than that word plus 14.
    QVERIFY(part("providerBadge")->width() > 14 + QFontMetricsF(font).horizontalAdvance("Arch"));
    m_session->window()->grabWindow().save(QStringLiteral(TEST_ARTIFACTS "/archive-markup.png"));
}

// On a view of its own, whose button has never been hidden after it was shown.
void TestArchiveComparisonView::expandButton()
{
    QQuickItem *shared = m_view;
    // Sits at the same place and the same z as the shared view. Among equals the later sibling is
    // on top, so this view is the one seen in grabs and hit by the pointer.
    const std::unique_ptr<QQuickItem> fresh(createView());
    QVERIFY(fresh);
    m_view = fresh.get();
    // Runs on every way out, including a failed check. Declared after the fresh view, it is
    // destroyed before it, so m_view never points at a deleted view.
    const auto restore = qScopeGuard([&] { m_view = shared; });
    m_view->setProperty("contentTopInset", 90);
    m_view->setProperty("expandAccessibleName", "Expand Web Archive");
    QQuickItem *button = part("expandArchiveButton");
    QVERIFY(!button->isVisible());
    m_view->setProperty("archivePanelCollapsed", true);
    // The signal is declared in QML and has no C++ member to point to, hence the signature as a
    // string.
    QSignalSpy expands(m_view, SIGNAL(expandArchiveRequested()));
    m_session->window()->grabWindow();
    QVERIFY(button->isVisible());
    QCOMPARE(button->size(), QSizeF(32, 32));
    // The button's right edge lies 4 pixels inside the view, at 476, so the button spans x 444 to
    // 476.
    QCOMPARE(button->mapToItem(m_view, QPointF(32, 0)).x(), 480 - 4.0);
    // Hovered: the lit face and, after its delay, the tip below the button. A tip waits
    // for an active window and a pointer that enters anew.
    m_session->window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_session->window()));
    QQuickWindow *window = m_session->window();
    const PointerWatch pointer(window);
    const auto pointTo = [window, &pointer](const QPointF &scene) {
        // Moves the real pointer, then waits until the window has seen it there, so that the next
        // move cannot be merged with this one.
        QCursor::setPos(window->screen(), window->mapToGlobal(scene.toPoint()));
        return CaptureSession::waitFor([&] { return pointer.seen() == scene.toPoint(); }, 5000);
    };
    // Starts 40 pixels left of the button, at x 404 of the view, so that the next move is a true
    // entry.
    QVERIFY(pointTo(button->mapToScene(QPointF(-40, 16))));
    QVERIFY(CaptureSession::waitFor([&] { return !button->property("hovered").toBool(); }, 5000));
    QVERIFY(pointTo(button->mapToScene(QPointF(16, 16))));
    QVERIFY(CaptureSession::waitFor([&] { return button->property("hovered").toBool(); }, 5000));
    const QImage lit = m_session->window()->grabWindow();
    // Three pixels down is the button's face and the top row is its border, each with its own
    // colour. Scene points serve as image pixels here, which holds at a device pixel ratio of 1.
    QCOMPARE(lit.pixelColor(button->mapToScene(QPointF(16, 3)).toPoint()), QColor("#284A79"));
    QCOMPARE(lit.pixelColor(button->mapToScene(QPointF(16, 0)).toPoint()), QColor("#F9C712"));
    QObject *tip = nullptr;
    // The tool tip is a popup and not an item, so part() cannot find it; it is recognised by its
    // class name instead.
    for (QObject *child : button->findChildren<QObject *>()) {
        if (child->inherits("QQuickToolTip"))
            tip = child;
    }
    QVERIFY(tip);
    // opened turns true only once the tip has fully appeared, so the wait covers both its delay
    // and any opening transition.
    QVERIFY(CaptureSession::waitFor([&] { return tip->property("opened").toBool(); }, 15000));
    QCOMPARE(tip->property("text").toString(), QStringLiteral("Expand Web Archive"));
    // The tip's y is relative to the button, which is 32 high, so 32 or more means below it.
    QVERIFY(tip->property("y").toReal() >= 32);
    m_session->window()->grabWindow().save(QStringLiteral(TEST_ARTIFACTS "/archive-expand.png"));
    QTest::mouseClick(m_session->window(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(16, 16)).toPoint());
    QCOMPARE(expands.size(), 1);
    m_view->setProperty("archivePanelCollapsed", false);
    QVERIFY(!button->isVisible());

    // Shown again, left and entered anew: the tip opens again. Hiding clears the button's
    // own hover, so only the window's sight of the pointer tells that it has left. The re-entry
    // lands beside the resting point: a return to that very pixel would look like a pointer
    // that rested there.
    m_view->setProperty("archivePanelCollapsed", true);
    QVERIFY(pointTo(button->mapToScene(QPointF(-40, 16))));
    QVERIFY(!button->property("hovered").toBool());
    QVERIFY(pointTo(button->mapToScene(QPointF(20, 18))));
    QVERIFY(CaptureSession::waitFor([&] { return button->property("hovered").toBool(); }, 5000));
    QVERIFY(CaptureSession::waitFor([&] { return tip->property("opened").toBool(); }, 15000));
}

void TestArchiveComparisonView::reportsAsTheMainSide()
{
    QVERIFY(load(QStringLiteral("about:blank")));
    const int before = int(pageRows().size());
    replay("/web/20240305070809/archived.example/page");
    const QString url = m_session->pageUrl("/web/20240305070809/archived.example/page").toString();
    // The rows may be written after the load has ended. The exact comparison that follows also
    // fails on a repeated row or on rows in the wrong order.
    QVERIFY(CaptureSession::waitFor([&] { return pageRows().size() >= before + 2; }, 10000));
    QCOMPARE(pageRows().mid(before), QStringList({"Browser Navigation Requested|" + url,
                                                  "Page load succeeded|" + url}));
    // The main side's profile: the replay's cookie is in the main browser's store.
    QCOMPARE(webView()->profile(), m_session->left()->profile());
    QVERIFY(m_session->waitForCookie("replayed", "snapshot"));
    QVERIFY(load(QStringLiteral("about:blank")));
    // Leaving for a blank page adds no row, so the next section can go on counting from before +
    // 2.
    QCOMPARE(pageRows().size(), before + 2);
    // Hidden, as behind the archive panel: the address change counts, the load does not.
    m_view->setVisible(false);
    const QString inside = m_session->pageUrl("/web/inside").toString();
    QVERIFY(load(inside));
    m_view->setVisible(true);
    // The blank load adds no row itself but gives a late success row for the hidden page time to
    // appear before the comparison.
    QVERIFY(load(QStringLiteral("about:blank")));
    QCOMPARE(pageRows().mid(before + 2), QStringList({"Browser Navigation Requested|" + inside}));
    m_session->window()->grabWindow().save(QStringLiteral(TEST_ARTIFACTS "/archive-replay.png"));
}

void TestArchiveComparisonView::newWindowStaysInTheView()
{
    replay("/web/20240305070809/archived.example/page");
    const int windows = int(QGuiApplication::allWindows().size());
    const int views = int(m_session->window()->findChildren<QQuickWebEngineView *>().size());
    // A person's click on the link, which opens a new window.
    QVERIFY(CaptureSession::showsColour(webView(), QColor("#3A7D44")));
    // The web view starts at (300, 90) in the window, so the link's centre at (100, 250) is
    // clicked at (400, 340).
    QTest::mouseClick(m_session->window(), Qt::LeftButton, {},
                      webView()->mapToScene(QPointF(100, 250)).toPoint());
    const QUrl popup = m_session->pageUrl("/web/popup");
    QVERIFY(CaptureSession::waitFor(
        [&] { return webView()->url() == popup && !webView()->isLoading(); }, 30000));
    // The popup's address has loaded in the same view, and neither another window nor another web
    // view was left behind.
    QCOMPARE(int(QGuiApplication::allWindows().size()), windows);
    QCOMPARE(int(m_session->window()->findChildren<QQuickWebEngineView *>().size()), views);
}

void TestArchiveComparisonView::disabledWhileBusy()
{
    replay("/web/20240305070809/archived.example/page");
    QSignalSpy urlRequests(m_view, SIGNAL(urlChangeRequested(QVariant)));
    QSignalSpy agentRequests(m_view, SIGNAL(userAgentChangeRequested()));
    m_session->quillon()->setIsBusy(true);
    QVERIFY(!webView()->isEnabled());
    for (const char *row : {"replayUrlRow", "replayUserAgentRow"}) {
        // The button is found by position, as the second child of the row's first child. value()
        // gives null past the end of a list, which the next check catches.
        QQuickItem *button = part(row)->childItems().value(0)->childItems().value(1);
        QVERIFY(button);
        QVERIFY(!button->isEnabled());
        const QPointF centre = button->mapToScene(QPointF(14, 14));
        QTest::mouseClick(m_session->window(), Qt::LeftButton, {}, centre.toPoint());
    }
    QCOMPARE(urlRequests.size(), 0);
    QCOMPARE(agentRequests.size(), 0);
    // The same click must work once the controller is idle; otherwise the zero counts above might
    // only mean that the clicks had missed the button.
    m_session->quillon()->setIsBusy(false);
    QQuickItem *button = part("replayUrlRow")->childItems().value(0)->childItems().value(1);
    QTest::mouseClick(m_session->window(), Qt::LeftButton, {},
                      button->mapToScene(QPointF(14, 14)).toPoint());
    QCOMPARE(urlRequests.size(), 1);
    QCOMPARE(urlRequests.at(0).at(0).value<QObject *>(), webView());
}

void TestArchiveComparisonView::whiteInScreenshotMode()
{
    replay("/web/20240305070809/archived.example/page");
    // The page itself keeps its colours: only what the view draws turns white.
    QVERIFY(CaptureSession::showsColour(webView(), QColor("#3A7D44")));
    m_session->quillon()->setIsScreenshot(true);
    const QImage image = m_session->window()->grabWindow();
    image.save(QStringLiteral(TEST_ARTIFACTS "/archive-screenshot-mode.png"));
    QQuickItem *header = part("comparisonHeader");
    // With a header of 90 these points fall in the strip, on the bottom line at y 89, in the
    // address row between 30 and 60 and in the user agent row between 60 and 90.
    for (const QPointF &point : {QPointF(2, 2), QPointF(240, 89), QPointF(470, 45),
                                 QPointF(470, 75)}) {
        const QPoint at = header->mapToScene(point).toPoint();
        QCOMPARE(image.pixelColor(at), QColor(Qt::white));
    }
    m_session->quillon()->setIsScreenshot(false);
    // The bottom line shows where no row covers it.
    m_session->quillon()->setIsURLShown(false);
    m_session->quillon()->setIsUAShown(false);
    const QImage dark = m_session->window()->grabWindow();
    dark.save(QStringLiteral(TEST_ARTIFACTS "/archive-normal.png"));
    // The same two points are dark in normal mode, which shows that the white above came from
    // screenshot mode.
    QCOMPARE(dark.pixelColor(header->mapToScene(QPointF(2, 2)).toPoint()), QColor("#0A182B"));
    QCOMPARE(dark.pixelColor(header->mapToScene(QPointF(240, 89)).toPoint()), QColor("#42699A"));
}

// The engine shares its graphics context with Qt Quick only when set up with the application.
static void startWebEngine()
{
    QtWebEngineQuick::initialize();
}
// Runs the function from the QCoreApplication constructor, so it takes effect wherever the
// application object is created; main itself never creates one directly.
Q_COREAPP_STARTUP_FUNCTION(startWebEngine)

int main(int argc, char **argv)
{
    return runOnOwnXvfb<TestArchiveComparisonView, QApplication>(argc, argv);
}

#include "tst_archivecomparisonview.moc"
