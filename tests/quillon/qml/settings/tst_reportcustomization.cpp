/*
 * Drives the report customisation page and its PDF viewer in small QML windows and checks the
 * previews, the stored branding and the requests to save, print and open. PageHost holds the page
 * with switches for open state and tab, ViewerHost the viewer alone; makeWindow turns either into
 * m_window, which cleanup destroys before it clears the previews. One harness supplies engine,
 * controller and configuration to the cases, so init sets both report kinds back first. Loading
 * and painting happen later than the call that starts them, so page cases wait for shown() before
 * they rely on the viewer.
 */
#include "casemanagerharness.h"
#include "enginexvfbtestmain.h"
#include "filedialoganswer.h"
#include "localhttpserver.h"
#include "pdftext.h"
#include "quickitemsearch.h"
#include "recordingxdgopen.h"
#include "windowgrab.h"

#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineDownloadRequest>

#include <memory>

namespace {

// The settings window as far as the page sees it: open or not, on the Report
// tab (1) or another.
const char *const PageHost = R"(
import QtQuick
import QtQuick.Window
import "qrc:/" as QuillonUi
Window {
    id: host
    property bool open: false
    property int tab: 1
    property url viewerDocument: "qrc:/ReportPdfPreview.qml"
    property alias page: page
    width: 900
    height: 640
    visible: true
    color: "#10233C"
    QuillonUi.ReportCustomization {
        id: page
        x: 12
        y: 12
        width: host.width - 24
        height: host.height - 24
        settings: configuration
        previewController: controller
        sessionOpen: host.open
        active: host.open && host.tab === 1
        viewerSource: host.viewerDocument
    }
})";

// The download list is replaced through concat rather than extended in place, because QML signals
// a change of a var property on assignment, not on a push into the array. The state is written as
// its number, which the cases compare with QWebEngineDownloadRequest values.
const char *const ViewerHost = R"(
import QtQuick
import QtQuick.Window
import "qrc:/" as QuillonUi
Window {
    id: host
    property alias viewer: viewer
    // Each download the profile raised, as "<state> <url>" once the view
    // has handled it.
    property var downloads: []
    width: 640
    height: 520
    visible: true
    color: "#10233C"
    QuillonUi.ReportPdfPreview {
        id: viewer
        anchors.fill: parent
        anchors.margins: 1
    }
    Connections {
        target: viewer.profile
        function onDownloadRequested(download) {
            host.downloads = host.downloads.concat([download.state + " " + download.url])
        }
    }
})";

// Runs the script in the page shown, as the page's own script would.
void runScript(QObject *view, const QString &script)
{
    // The script becomes a quoted literal by way of JSON: put in an array, printed compactly and
    // stripped of the two brackets, so that a"b turns into "a\"b". Quotes and line breaks in the
    // script therefore cannot end the literal early. The array is needed because a JSON document
    // holds an array or an object, not a bare string.
    QQmlExpression run(qmlContext(view), view, QStringLiteral("runJavaScript(%1)")
                                                   .arg(QString::fromUtf8(QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)));
    // The page runs the script in its own time, so callers wait for the effect; no result comes
    // back.
    run.evaluate();
}

// The engine's PDF viewer has drawn a page inside the item: a white run
// wider than any text of its toolbar. It paints a while after the load ended.
bool pagePainted(QQuickWindow *window, QQuickItem *item)
{
    const QImage shot = window->grabWindow();
    // Clipped to the picture, so that pixelColor is not asked for points outside it when the item
    // reaches past the window.
    const QRect area = item->mapRectToScene(item->boundingRect()).toRect() & shot.rect();
    // Every fourth row is enough, since a page is far taller than that, and it keeps the repeated
    // polling cheap.
    for (int y = area.top(); y < area.bottom(); y += 4) {
        int run = 0;
        // The run counts neighbouring light pixels and falls back to 0 at a darker one: 59 light
        // pixels, a dark one and 59 more do not count, 60 in a row do. Reaching 60 also ends the
        // row's loop.
        for (int x = area.left(); x < area.right() && run < 60; ++x)
            run = shot.pixelColor(x, y).lightness() > 240 ? run + 1 : 0;
        if (run >= 60)
            return true;
    }
    return false;
}

bool saveGrab(QQuickWindow *window, const QString &name)
{
    return saveDrawnWindowGrab(window, QStringLiteral(TEST_ARTIFACTS), name);
}

// Keeps the dialog as it shows, before it is answered.
std::function<void(QFileDialog *)> grabDialog(const QString &name)
{
    // The name is captured by value because the dialog appears after this function has returned.
    // The folder is made first, since saving a picture does not create it; a picture that cannot
    // be saved does not fail the case.
    return [name](QFileDialog *dialog) {
        QDir().mkpath(QStringLiteral(TEST_ARTIFACTS));
        dialog->grab().save(QDir(QStringLiteral(TEST_ARTIFACTS)).filePath(name + ".png"));
    };
}

// An address that is not a local file gives an empty path.
QString previewPath(const QString &url)
{
    return QUrl(url).toLocalFile();
}

} // namespace

// Asks the viewer to save and print the moment its load has started, before the file is
// shown. A poll of the loading state can miss a load that starts and ends between two looks.
class RequestsWhileLoading : public QObject
{
    Q_OBJECT

public:
    explicit RequestsWhileLoading(QObject *view)
        : m_view(view)
    {
        // The view is known here as a plain QObject, so its signal is named by text. The slot
        // takes no argument, which Qt allows for a signal that has one. The object must exist
        // before the source is set, or the start of the load would pass unseen.
        connect(view, SIGNAL(loadingChanged(QWebEngineLoadingInfo)), this, SLOT(request()));
    }
    bool made() const { return m_made; }

private slots:
    void request()
    {
        // The signal also comes when a load ends, with loading false then; that call is ignored,
        // and so are later loads once the requests are made.
        if (m_made || !m_view->property("loading").toBool())
            return;
        // Set before the two calls, so that a signal raised during them cannot make the requests
        // twice.
        m_made = true;
        QMetaObject::invokeMethod(m_view, "requestDownload");
        QMetaObject::invokeMethod(m_view, "requestPrint");
    }

private:
    // Borrowed: the view belongs to the window the case made.
    QObject *m_view;
    bool m_made = false;
};

// The report page over the real configuration and controller, in a window of
// the test's own on a display of its own: previews rendered by the controller,
// shown by the engine's PDF viewer and read back; the viewer alone over files
// and a server of the test's own.
class TestReportCustomization : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void previewsAreMadeLazily();
    void draftsAreStoredOnClose();
    void pageMadeInAnOpenWindow();
    void destroyedPageStoresItsDrafts();
    void previewLetGoMidNavigation_data();
    void previewLetGoMidNavigation();
    void disabledBrandingKeepsItsLogo();
    void failedRefreshKeepsTheEarlierPreview();
    void savePreview();
    void openPreview();
    void logo();
    void failedViewerLoad();
    void missingViewerDocument();
    void layout_data();
    void layout();
    void viewerRefusesWhatItDoesNotShow_data();
    void viewerRefusesWhatItDoesNotShow();
    void viewerIgnoresALateReport();
    void viewerCancelsOtherDownloads();
    void viewerStaysOnItsFile();

private:
    QQuickWindow *makeWindow(const char *document, const QVariantMap &properties = {});
    // Valid while the PageHost window exists and its page has not been destroyed; ViewerHost has
    // no such property.
    QQuickItem *page() const { return m_window->property("page").value<QQuickItem *>(); }
    QQuickItem *item(const QString &name) const { return findQuickItem(m_window->contentItem(), name); }
    QObject *viewer() const { return page()->property("viewer").value<QObject *>(); }
    QStringList previewUrls() const { return page()->property("previewUrls").toStringList(); }
    // Empty when the kind shown has no preview yet: value() gives an empty string for an index
    // outside the list too.
    QString current() const { return previewUrls().value(page()->property("category").toInt()); }
    QString error() const { return page()->property("error").toString(); }
    void setOpen(bool open) { m_window->setProperty("open", open); }
    bool click(const QString &name) const;
    bool typeInto(const QString &name, const QString &text) const;
    // The viewer shows the current preview, loaded.
    bool shown() const;
    // Calls a QML function by name. An invalid argument, the default, means a call without
    // arguments.
    QVariant call(QObject *object, const char *function, const QVariant &argument = {}) const;
    // Reads config.json from disk, not the configuration object, so a match proves that the values
    // were written out.
    QJsonObject storedGeneral() const;

    // Declared first and thus destroyed last, after the harness and the window that may still ask
    // for a file to be opened.
    std::unique_ptr<RecordingXdgOpen> m_opener;
    std::unique_ptr<CaseManagerHarness> m_harness;
    // Declared after the harness because the window's content was made by the harness's engine and
    // has to go before it.
    std::unique_ptr<QQuickWindow> m_window;
    // Shared by the cases and removed at the end, so files made here need names that do not
    // collide.
    QTemporaryDir m_files;
};

void TestReportCustomization::initTestCase()
{
    // Before anything opens a file: Qt keeps the opener it found first.
    m_opener = std::make_unique<RecordingXdgOpen>();
    QVERIFY(m_opener->isValid());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    QVERIFY(m_files.isValid());
}

void TestReportCustomization::init()
{
    // Kind 0 is the acquisition report and kind 1 the evidence report. Both are set, since a page
    // from the case before may have stored its drafts for either.
    for (int kind = 0; kind < 2; ++kind) {
        m_harness->configuration()->setReportCustomization(
            kind, {{"enabled", true}, {"logo", QString()}, {"title", QString()},
                   {"subtitle", QString()}});
    }
}

void TestReportCustomization::cleanup()
{
    // The window goes first: its page stores drafts and lets go of its previews while it is
    // destroyed. The call after it clears what is left, such as previews the viewer cases asked
    // the controller for directly.
    m_window.reset();
    m_harness->controller()->clearReportPreviews();
}

void TestReportCustomization::cleanupTestCase()
{
    m_harness->stop();
}

QQuickWindow *TestReportCustomization::makeWindow(const char *document, const QVariantMap &properties)
{
    QQmlComponent component(m_harness->engine());
    // The document comes from a string, so it is given an address of its own: relative names
    // resolve against it and error messages carry it.
    component.setData(document, QUrl(QStringLiteral("qrc:/tests/ReportHost.qml")));
    // Initial properties are in place before the document's creation completes. A page made with
    // open set thus starts in an open window, whereas setOpen() opens the window around a finished
    // page.
    QObject *made = component.createWithInitialProperties(properties);
    if (!made)
        qWarning() << component.errorString();
    // Replaces the window of an earlier call. The member becomes null if creation failed or the
    // root is no window, and also below if the window is not exposed in time, so callers test the
    // result.
    m_window.reset(qobject_cast<QQuickWindow *>(made));
    if (m_window && !QTest::qWaitForWindowExposed(m_window.get()))
        m_window.reset();
    return m_window.get();
}

bool TestReportCustomization::click(const QString &name) const
{
    QQuickItem *target = item(name);
    // A hidden or disabled control is refused rather than clicked without effect, so a case learns
    // of it at this line.
    if (!target || !target->isVisible() || !target->isEnabled())
        return false;
    const QPoint centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    // The pointer is moved first, so that controls reacting to hovering see it arrive before the
    // press.
    QTest::mouseMove(m_window.get(), centre);
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre);
    // True says that the click was sent, not that it had an effect; the cases check that
    // themselves.
    return true;
}

bool TestReportCustomization::typeInto(const QString &name, const QString &text) const
{
    if (!click(name))
        return false;
    QQuickItem *field = item(name);
    // Keys go to whatever has the focus, so typing waits until the click has given it to this
    // field.
    if (!QTest::qWaitFor([field] { return field->hasActiveFocus(); }))
        return false;
    // Selects the present text, so the first key replaces it. An empty text would send no key and
    // leave the old one in place.
    QTest::keySequence(m_window.get(), QKeySequence::SelectAll);
    // Characters are sent as Latin-1, so the text has to stay within that range; the comparison at
    // the end catches one that did not arrive.
    for (const QChar character : text)
        QTest::keyClick(m_window.get(), character.toLatin1());
    return field->property("text").toString() == text;
}

bool TestReportCustomization::shown() const
{
    QObject *view = viewer();
    // The address is compared before the pixels are looked at: after a refresh the earlier page
    // can still be on the screen, and it alone would pass as painted. Since the terms are tried in
    // order, the window is not grabbed until the viewer has reported success.
    return view && !current().isEmpty() && view->property("successfulPreviewUrl").toString() == current()
           && pagePainted(m_window.get(), qobject_cast<QQuickItem *>(view));
}

QVariant TestReportCustomization::call(QObject *object, const char *function, const QVariant &argument) const
{
    QVariant result;
    // QML functions are reached with QVariant for argument and result. If the call fails, the
    // result stays invalid.
    if (argument.isValid())
        QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result), Q_ARG(QVariant, argument));
    else
        QMetaObject::invokeMethod(object, function, Q_RETURN_ARG(QVariant, result));
    return result;
}

QJsonObject TestReportCustomization::storedGeneral() const
{
    // An unreadable file gives an empty object, which fails the comparisons with the titles
    // expected.
    QFile file(QDir(m_harness->appDataDir()).filePath("config/config.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll())
        .object().value("configuration").toObject().value("general").toObject();
}

void TestReportCustomization::previewsAreMadeLazily()
{
    QVERIFY(makeWindow(PageHost));
    // The host starts on the Report tab, so another tab is chosen before opening; the page then
    // has neither previews nor a viewer.
    m_window->setProperty("tab", 0);
    setOpen(true);
    QCOMPARE(previewUrls(), QStringList({"", ""}));
    QVERIFY(!viewer());

    m_window->setProperty("tab", 1);
    // Entering the tab renders the kind shown and no other: the evidence entry is still empty.
    QCOMPARE(previewUrls().at(1), QString());
    const QString acquisition = previewUrls().at(0);
    QVERIFY(!acquisition.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    // The number of PDF files in the preview's folder counts the renderings, so a superfluous one
    // shows up even if no address changes.
    const QDir workspace = QFileInfo(previewPath(acquisition)).dir();
    QCOMPARE(workspace.entryList({"*.pdf"}, QDir::Files).size(), 1);
    QVERIFY(saveGrab(m_window.get(), "report-acquisition"));

    QVERIFY(click("reportCategory1"));
    const QString evidence = previewUrls().at(1);
    QVERIFY(!evidence.isEmpty());
    QCOMPARE(previewUrls().at(0), acquisition);
    QCOMPARE(workspace.entryList({"*.pdf"}, QDir::Files).size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QVERIFY(PdfText(previewPath(evidence)).loaded());
    QVERIFY(saveGrab(m_window.get(), "report-evidence"));

    // Put there by hand to show that choosing a kind clears the message.
    page()->setProperty("error", "earlier message");
    QVERIFY(click("reportCategory0"));
    // Going back uses the earlier files again: both addresses and the number of files are
    // unchanged.
    QCOMPARE(previewUrls(), QStringList({acquisition, evidence}));
    QCOMPARE(workspace.entryList({"*.pdf"}, QDir::Files).size(), 2);
    QCOMPARE(error(), QString());
    QTRY_COMPARE(viewer()->property("sourceUrl").toUrl().toString(), acquisition);
}

void TestReportCustomization::draftsAreStoredOnClose()
{
    QVERIFY(makeWindow(PageHost));
    setOpen(true);
    const QString first = current();
    QVERIFY(!first.isEmpty());
    QVERIFY(typeInto("reportBrandingTitle", "Harbour Unit 7"));
    QVERIFY(typeInto("reportBrandingSubtitle", "Night shift"));
    // Typing neither renders a new preview nor reaches the configuration; the text is a draft held
    // by the page until the window closes.
    QCOMPARE(current(), first);
    QCOMPARE(m_harness->configuration()->reportCustomization(0).value("title").toString(), QString());
    // The text is searched without spaces, so "Harbour Unit 7" is looked for as "HarbourUnit7".
    QVERIFY(!PdfText(previewPath(first)).compactAll().contains("HarbourUnit7"));

    QVERIFY(click("reportPreviewRefresh"));
    const QString refreshed = current();
    // A refresh gives a new address, so shown() cannot take the earlier load for the new one.
    QVERIFY(refreshed != first);
    // The drafts are in the refreshed preview although they have not been stored yet.
    QVERIFY(PdfText(previewPath(refreshed)).compactAll().contains("HarbourUnit7"));
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QVERIFY(saveGrab(m_window.get(), "report-title-refreshed"));

    // The fields follow the kind shown, after the typing too.
    QVERIFY(click("reportCategory1"));
    // Empty because the evidence kind has no title yet; the typed acquisition title must not stay
    // in the shared field.
    QCOMPARE(item("reportBrandingTitle")->property("text").toString(), QString());
    QVERIFY(typeInto("reportBrandingTitle", "Evidence desk"));
    const QString workspace = QFileInfo(previewPath(refreshed)).absolutePath();
    setOpen(false);
    // Closing removes the previews' folder, and this may happen after the call returns, so it is
    // waited for.
    QTRY_VERIFY(!QFileInfo::exists(workspace));
    QVERIFY(!viewer());
    const QJsonObject general = storedGeneral();
    // The two kinds are stored differently: the acquisition texts under keys of their own, the
    // evidence texts in a nested object.
    QCOMPARE(general.value("customReportTitle").toString(), QString("Harbour Unit 7"));
    QCOMPARE(general.value("customReportSubtitle").toString(), QString("Night shift"));
    QCOMPARE(general.value("evidenceReportCustomization").toObject().value("title").toString(),
             QString("Evidence desk"));

    setOpen(true);
    // The page kept the evidence kind selected while closed, so the field shows its stored title
    // and the one new preview is of that kind.
    QCOMPARE(item("reportBrandingTitle")->property("text").toString(), QString("Evidence desk"));
    const QString reopened = current();
    QVERIFY(!reopened.isEmpty());
    QCOMPARE(QFileInfo(previewPath(reopened)).dir().entryList({"*.pdf"}, QDir::Files).size(), 1);
    QVERIFY(PdfText(previewPath(reopened)).compactAll().contains("Evidencedesk"));
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QVERIFY(saveGrab(m_window.get(), "report-reopened"));
}

// A window that is open on the Report tab when the page is made: one preview.
void TestReportCustomization::pageMadeInAnOpenWindow()
{
    m_harness->configuration()->setReportCustomization(
        1, {{"enabled", true}, {"title", "Made open"}});
    // Passed as an initial property so that the window is already open while the page is being
    // created, which setOpen() afterwards could not bring about.
    QVERIFY(makeWindow(PageHost, {{"open", true}}));
    const QString acquisition = current();
    QVERIFY(!acquisition.isEmpty());
    // One file shows that being created and being active did not each render a preview.
    QCOMPARE(QFileInfo(previewPath(acquisition)).dir().entryList({"*.pdf"}, QDir::Files).size(), 1);
    QVERIFY(click("reportCategory1"));
    QCOMPARE(item("reportBrandingTitle")->property("text").toString(), QString("Made open"));
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
}

// The page lets go of its view (another tab is chosen, at once chosen back,
// or the page is destroyed) in the same turn as the view was given its file:
// the navigation the engine had begun reaches the view after that, while it
// waits to be deleted, and the page shows its preview again.
void TestReportCustomization::previewLetGoMidNavigation_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("tab left") << "tab left";
    QTest::newRow("tab left and back") << "tab back";
    QTest::newRow("page destroyed") << "destroy";
}

void TestReportCustomization::previewLetGoMidNavigation()
{
    QFETCH(QString, change);
    QVERIFY(makeWindow(PageHost));
    setOpen(true);
    // A guarded pointer, since the case watches this view being deleted.
    QPointer<QObject> view = viewer();
    QVERIFY(view);
    // Created in the same turn in which the view got its file, before events run, so the first
    // navigation request cannot be missed.
    QSignalSpy asked(view, SIGNAL(navigationRequested(QWebEngineNavigationRequest*)));
    QVERIFY(asked.isValid());
    // No events have run since setOpen(true): the page lets go of the view while the navigation is
    // still under way.
    m_window->setProperty("tab", 0);
    if (change == "tab back")
        m_window->setProperty("tab", 1);
    if (change == "destroy")
        QQmlExpression(qmlContext(m_window.get()), m_window.get(), "page.destroy()").evaluate();
    // Events turned without deleting what was let go, as a busy event loop
    // does: the view outlives the page's hold while its file is asked for.
    const QDeadlineTimer bound(20000);
    // Ends when the request has arrived, the view has gone or twenty seconds have passed; the
    // check below then tells the first outcome from the other two.
    while (view && asked.isEmpty() && !bound.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QVERIFY(!asked.isEmpty());
    // Unlike the loop above, this wait also carries out deferred deletions, so the view can go
    // now.
    QTRY_VERIFY(!view);
    // Without a page there is nothing left to show; getting here without a crash is the result.
    if (change == "destroy")
        return;
    // Brings the row that stayed away back to the Report tab; for the row already back on it, this
    // changes nothing.
    m_window->setProperty("tab", 1);
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
}

void TestReportCustomization::destroyedPageStoresItsDrafts()
{
    QVERIFY(makeWindow(PageHost));
    setOpen(true);
    QVERIFY(typeInto("reportBrandingSubtitle", "Kept at the end"));
    const QString workspace = QFileInfo(previewPath(current())).absolutePath();
    m_window.reset();
    // Read without waiting, because destroying the window destroys the page within the same call,
    // and the drafts must be stored by then.
    QCOMPARE(m_harness->configuration()->reportCustomization(0).value("subtitle").toString(),
             QString("Kept at the end"));
    QTRY_VERIFY(!QFileInfo::exists(workspace));
}

void TestReportCustomization::disabledBrandingKeepsItsLogo()
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString logoFile = m_files.filePath("red.png");
    QVERIFY(image.save(logoFile));
    // The configuration holds the logo as a string made by the controller, not as a path, so the
    // case compares that string throughout.
    const QString logo = m_harness->controller()->reportLogoFromFile(QUrl::fromLocalFile(logoFile));
    QVERIFY(!logo.isEmpty());
    m_harness->configuration()->setReportCustomization(
        0, {{"enabled", true}, {"logo", logo}, {"title", "T"}, {"subtitle", "S"}});

    QVERIFY(makeWindow(PageHost));
    setOpen(true);
    // The box starts ticked, so one click turns the branding off.
    QVERIFY(click("reportBrandingEnabled"));
    QCOMPARE(page()->property("profile").toMap().value("enabled").toBool(), false);
    for (const char *name : {"reportBrandingChange", "reportBrandingTitle", "reportBrandingSubtitle"})
        QVERIFY2(!item(name)->isEnabled(), name);
    // The box itself has to stay usable, or the branding could not be turned on again.
    QVERIFY(item("reportBrandingEnabled")->isEnabled());
    QQuickItem *shownLogo = item("reportBrandingLogo");
    // Status 1 is Image.Ready: the logo is still loaded and shown while the branding is off.
    QTRY_COMPARE(shownLogo->property("status").toInt(), 1);
    QCOMPARE(page()->property("profile").toMap().value("logo").toString(), logo);
    QVERIFY(click("reportPreviewRefresh"));
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QVERIFY(saveGrab(m_window.get(), "report-disabled"));
    // The box follows the kind shown, after the click too.
    QVERIFY(click("reportCategory1"));
    // The evidence kind still has its branding on, so the box and the fields must change with the
    // kind.
    QVERIFY(item("reportBrandingEnabled")->property("checked").toBool());
    QVERIFY(item("reportBrandingTitle")->isEnabled());
    QVERIFY(click("reportCategory0"));
    QVERIFY(!item("reportBrandingEnabled")->property("checked").toBool());
    setOpen(false);
    // Closing stores the switched-off state together with the logo, so turning it on later does
    // not need the picture again.
    QCOMPARE(m_harness->configuration()->reportCustomization(0).value("logo").toString(), logo);
    QCOMPARE(m_harness->configuration()->reportCustomization(0).value("enabled").toBool(), false);
}

void TestReportCustomization::failedRefreshKeepsTheEarlierPreview()
{
    QVERIFY(makeWindow(PageHost));
    setOpen(true);
    const QString earlier = current();
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    const QString workspace = QFileInfo(previewPath(earlier)).absolutePath();
    // With its folder gone, the next rendering has nowhere to write and fails.
    QVERIFY(QDir(workspace).removeRecursively());

    QVERIFY(click("reportPreviewRefresh"));
    // The address stays that of the earlier preview, though its file was deleted with the folder;
    // the failure shows in the message alone.
    QCOMPARE(current(), earlier);
    QCOMPARE(error(), QString("Could not create the report preview."));
    QVERIFY(item("reportBrandingError")->isVisible());
    QVERIFY(saveGrab(m_window.get(), "report-refresh-failed"));

    // A new opening makes a new workspace.
    setOpen(false);
    // Opening again has to recover: a preview is made although the earlier folder was lost, and
    // the message is cleared.
    setOpen(true);
    QVERIFY(!current().isEmpty());
    QCOMPARE(error(), QString());
}

void TestReportCustomization::savePreview()
{
    QVERIFY(makeWindow(PageHost));
    setOpen(true);
    // Checked right after opening, before events run: a preview exists by now, but the viewer has
    // not loaded it, so both buttons are refused.
    QVERIFY(!item("reportPreviewSave")->isEnabled());
    QVERIFY(!item("reportPreviewOpen")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QTRY_VERIFY(item("reportPreviewSave")->isEnabled());
    const QString preview = current();

    // The dialog opens where it proposes only in a folder that exists (in the
    // test's own home).
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Makes sure that the folder created next lies in the test's own home and not in that of the
    // person running it.
    QVERIFY(documents.startsWith(qEnvironmentVariable("HOME") + "/"));
    QVERIFY(QDir().mkpath(documents));
    const QString destination = m_files.filePath("saved-preview.pdf");
    {
        // The answer has to be in place before the click that opens the dialog, and the block ends
        // it before the next dialog is expected.
        FileDialogAnswer answer(destination, grabDialog("report-save-dialog"));
        QVERIFY(click("reportPreviewSave"));
        QTRY_VERIFY(answer.answered());
        QCOMPARE(answer.title(), QString("Save Report Preview"));
        QCOMPARE(answer.proposedName(), QString("Acquisition-Report-Preview.pdf"));
        // Canonical paths are compared so that a temporary folder reached through a symbolic link
        // still matches.
        QCOMPARE(QDir(answer.directory()).canonicalPath(), QDir(documents).canonicalPath());
    }
    // Waits for the file to appear at the destination; its bytes are then compared with the
    // preview's own file.
    QTRY_VERIFY(QFileInfo::exists(destination));
    QFile saved(destination), original(previewPath(preview));
    QVERIFY(saved.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), original.readAll());
    QCOMPARE(error(), QString());

    // After a refresh the earlier file's request is dropped: no dialog.
    QVERIFY(click("reportPreviewRefresh"));
    // A marker: a save request that was accepted would clear it, as the cancelled dialog at the
    // end of this case shows.
    page()->setProperty("error", "kept");
    // Called directly with the earlier address, as a late request from the viewer would arrive.
    // The page compares it with the current preview and drops it.
    call(page(), "savePreview", preview);
    call(page(), "openPreview", preview);
    QCOMPARE(error(), QString("kept"));
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);

    page()->setProperty("error", "earlier");
    {
        // An empty answer dismisses the dialog. The earlier message is cleared even so, and no new
        // one appears.
        FileDialogAnswer cancel(QString{});
        QVERIFY(click("reportPreviewSave"));
        QTRY_VERIFY(cancel.answered());
    }
    QTRY_COMPARE(error(), QString());
}

void TestReportCustomization::openPreview()
{
    QVERIFY(makeWindow(PageHost));
    setOpen(true);
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QTRY_VERIFY(item("reportPreviewOpen")->isEnabled());
    QQuickItem *open = item("reportPreviewOpen");
    // Moved without a click, because the tip belongs to hovering and the click comes later.
    QTest::mouseMove(m_window.get(), open->mapToScene(QPointF(open->width() / 2, open->height() / 2)).toPoint());
    QTRY_VERIFY(open->property("visualHovered").toBool());
    const auto tipShown = [open] {
        // A tip is a popup and not an item in the button's visual tree, so it is looked for among
        // the button's QObject children by its "opened" property. Without an open one the text is
        // empty.
        for (QObject *child : open->findChildren<QObject *>()) {
            if (child->property("opened").toBool())
                return child->property("text").toString();
        }
        return QString();
    };
    QTRY_COMPARE(tipShown(), QString("Open Preview"));
    QVERIFY(saveGrab(m_window.get(), "report-open-hovered"));
    // The opener records calls across the cases, so the new one is counted from here.
    const int before = m_opener->calls().size();
    QVERIFY(click("reportPreviewOpen"));
    QVERIFY(m_opener->waitForCalls(before + 1));
    // One argument is expected, the preview's address; no copy of the file is opened.
    QCOMPARE(m_opener->calls().last(), QStringList({current()}));
    QCOMPARE(error(), QString());
}

void TestReportCustomization::logo()
{
    QImage wide(2000, 1000, QImage::Format_RGB32);
    wide.fill(QColor("#2E8B57"));
    const QString wideFile = m_files.filePath("wide.png");
    QVERIFY(wide.save(wideFile));
    const QString broken = m_files.filePath("broken.png");
    QFile brokenFile(broken);
    // Text under a .png name passes the dialog's filter, so the refusal must come from reading the
    // picture.
    QVERIFY(brokenFile.open(QIODevice::WriteOnly) && brokenFile.write("not an image") > 0);
    brokenFile.close();

    QVERIFY(makeWindow(PageHost));
    setOpen(true);
    {
        FileDialogAnswer answer(broken, grabDialog("report-logo-dialog"));
        QVERIFY(click("reportBrandingChange"));
        QTRY_VERIFY(answer.answered());
        QCOMPARE(answer.title(), QString("Open File"));
        QCOMPARE(answer.nameFilters(), QStringList({"Image files (*.jpg *.png)"}));
    }
    QTRY_COMPARE(error(), QString("The selected image could not be loaded."));
    // The refused file leaves the logo as it was, which is empty here.
    QCOMPARE(page()->property("profile").toMap().value("logo").toString(), QString());

    {
        FileDialogAnswer answer(wideFile);
        QVERIFY(click("reportBrandingChange"));
        QTRY_VERIFY(answer.answered());
    }
    QTRY_VERIFY(!page()->property("profile").toMap().value("logo").toString().isEmpty());
    // A logo that loads does not clear the earlier message; choosing another kind at the end of
    // the case does.
    QCOMPARE(error(), QString("The selected image could not be loaded."));
    QQuickItem *shownLogo = item("reportBrandingLogo");
    QTRY_COMPARE(shownLogo->property("status").toInt(), 1);
    QCOMPARE(shownLogo->size(), QSizeF(110, 110));
    QCOMPARE(shownLogo->property("paintedWidth").toReal(), 110.0);
    // The picture keeps its shape within the square box: 2000 by 1000 scaled to a width of 110 is
    // 55 high.
    QCOMPARE(shownLogo->property("paintedHeight").toReal(), 55.0);
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QVERIFY(saveGrab(m_window.get(), "report-logo"));
    QVERIFY(click("reportCategory1"));
    QCOMPARE(error(), QString());
}

// The viewer's failure reaches the message area, and save and open stay
// refused until a load succeeds.
void TestReportCustomization::failedViewerLoad()
{
    QVERIFY(makeWindow(PageHost));
    setOpen(true);
    const QString acquisition = current();
    // Choosing the other kind makes the viewer leave the acquisition file, which can then be
    // removed while its address is still kept by the page.
    QVERIFY(click("reportCategory1"));
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QVERIFY(QFile::remove(previewPath(acquisition)));

    QVERIFY(click("reportCategory0"));
    QTRY_COMPARE(error(), QString("The PDF preview could not be loaded."));
    // The page keeps the address and does not render again by itself; that is left to the refresh
    // button.
    QCOMPARE(current(), acquisition);
    // Empty again, although the evidence preview had loaded before: an earlier success must not
    // count for another file.
    QCOMPARE(viewer()->property("successfulPreviewUrl").toString(), QString());
    QVERIFY(!item("reportPreviewSave")->isEnabled());
    QVERIFY(!item("reportPreviewOpen")->isEnabled());
    QVERIFY(saveGrab(m_window.get(), "report-viewer-failed"));
    page()->setProperty("error", "kept");
    // The buttons are disabled, so the page's functions are called directly; they too must refuse,
    // leaving the marker in place.
    call(page(), "savePreview", acquisition);
    call(page(), "openPreview", acquisition);
    QCOMPARE(error(), QString("kept"));

    QVERIFY(click("reportPreviewRefresh"));
    QCOMPARE(error(), QString());
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QTRY_VERIFY(item("reportPreviewSave")->isEnabled());
}

void TestReportCustomization::missingViewerDocument()
{
    QVERIFY(makeWindow(PageHost));
    // Set before the window opens, because that is when the page makes its viewer.
    m_window->setProperty("viewerDocument", QUrl("qrc:/NoSuchViewer.qml"));
    setOpen(true);
    // Rendering does not depend on the viewer: the preview exists even though nothing can show it.
    QVERIFY(!current().isEmpty());
    QQuickItem *message = item("reportInlinePreviewUnavailable");
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->property("text").toString(), QString("The PDF preview could not be loaded."));
    QVERIFY(item("reportBrandingTitle")->isEnabled());
    QVERIFY(typeInto("reportBrandingTitle", "Still editable"));
    QVERIFY(!item("reportPreviewSave")->isEnabled());
    QVERIFY(saveGrab(m_window.get(), "report-viewer-document-missing"));
}

void TestReportCustomization::layout_data()
{
    QTest::addColumn<int>("pageWidth");
    QTest::addColumn<bool>("sideBySide");
    // The two rows sit on either side of the threshold: at 760 the controls and the preview share
    // a row, one pixel less stacks them.
    QTest::newRow("759 stacked") << 759 << false;
    QTest::newRow("760 side by side") << 760 << true;
}

void TestReportCustomization::layout()
{
    QFETCH(int, pageWidth);
    QFETCH(bool, sideBySide);
    QVERIFY(makeWindow(PageHost));
    // The host leaves 12 pixels on both sides of the page, so a page of 759 needs a window of 783.
    m_window->resize(pageWidth + 24, 640);
    setOpen(true);
    QTRY_COMPARE(page()->width(), qreal(pageWidth));
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QCOMPARE(page()->property("sideBySide").toBool(), sideBySide);
    QQuickItem *controls = item("reportBrandingControls");
    QQuickItem *frame = item("reportInlinePreview");
    // Both boxes are taken in scene coordinates, since the two items may have different parents.
    const QRectF controlsBox = controls->mapRectToScene(controls->boundingRect());
    const QRectF frameBox = frame->mapRectToScene(frame->boundingRect());
    QVERIFY(!controlsBox.intersects(frameBox));
    if (sideBySide) {
        QCOMPARE(frameBox.top(), controlsBox.top());
        // A gap of 18 pixels is expected, less one for rounding; the stacked layout below asks for
        // 16 in the same way.
        QVERIFY(frameBox.left() >= controlsBox.right() + 18 - 1);
        QVERIFY(frameBox.height() >= 380);
    } else {
        QVERIFY(frameBox.top() >= controlsBox.bottom() + 16 - 1);
        QCOMPARE(frameBox.height(), 480.0);
        QCOMPARE(frameBox.width(), qreal(pageWidth));
    }
    QVERIFY(frameBox.right() <= page()->mapRectToScene(page()->boundingRect()).right() + 0.5);
    QVERIFY(saveGrab(m_window.get(), "report-width-" + QString::number(pageWidth)));
    QQuickItem *scroll = item("reportCustomizationScroll");
    // The furthest scroll position: content height less visible height. A positive value means
    // that the content does not fit, which at this window height is expected of the stacked layout
    // alone.
    const qreal bottom = scroll->property("contentHeight").toReal() - scroll->height();
    QCOMPARE(bottom > 0, !sideBySide);
    if (!sideBySide) {
        scroll->setProperty("contentY", bottom);
        QVERIFY(saveGrab(m_window.get(), "report-width-" + QString::number(pageWidth) + "-scrolled"));
    }
}

// What the viewer refuses, through the buttons' requests and its signals.
void TestReportCustomization::viewerRefusesWhatItDoesNotShow_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("whileLoading");
    QTest::addColumn<QString>("shownUrl");
    QTest::addColumn<int>("failures");
    // The first two rows end on a blank page without a failure message: an empty source or a web
    // address is not taken up at all, whereas the absent file is tried and reported.
    QTest::newRow("empty") << QString() << false << "about:blank" << 0;
    QTest::newRow("web address") << "http://127.0.0.1:9/report.pdf" << false << "about:blank" << 0;
    QTest::newRow("missing file") << "missing" << false << "missing" << 1;
    QTest::newRow("a preview still loading") << "preview" << true << "preview" << 0;
}

void TestReportCustomization::viewerRefusesWhatItDoesNotShow()
{
    QFETCH(QString, source);
    QFETCH(bool, whileLoading);
    QFETCH(QString, shownUrl);
    QFETCH(int, failures);
    // The data rows were written before paths existed, so "missing" and "preview" are keys filled
    // in here. A value that is no key, such as the web address, is returned unchanged by value().
    const QHash<QString, QString> files{
        {"missing", QUrl::fromLocalFile(m_files.filePath("gone.pdf")).toString()},
        {"preview", m_harness->controller()->reportPreview(0, {}).toString()}};
    source = files.value(source, source);
    shownUrl = files.value(shownUrl, shownUrl);
    QVERIFY(makeWindow(ViewerHost));
    QObject *view = m_window->property("viewer").value<QObject *>();
    // The spies are created before the source is set, so that they see the load from its start.
    QSignalSpy failed(view, SIGNAL(previewFailed(QString)));
    QSignalSpy downloads(view, SIGNAL(downloadRequested(QString)));
    QSignalSpy prints(view, SIGNAL(openPdfRequested(QString)));
    QSignalSpy loading(view, SIGNAL(loadingChanged(QWebEngineLoadingInfo)));
    std::unique_ptr<RequestsWhileLoading> requests;
    if (whileLoading)
        requests = std::make_unique<RequestsWhileLoading>(view);
    view->setProperty("sourceUrl", QUrl(source));
    // Passes at once for the rows that send their requests later.
    QTRY_VERIFY(!requests || requests->made());
    QTRY_COMPARE(view->property("url").toUrl().toString(), shownUrl);
    // Loading is false before the load begins as well, so two signals, a start and an end, are
    // also asked for.
    QTRY_VERIFY(!view->property("loading").toBool() && loading.size() >= 2);
    QTRY_COMPARE(failed.size(), failures);
    if (failures)
        QCOMPARE(failed.first().first().toString(), QString("The PDF preview could not be loaded."));
    // These rows ask after the load has ended; the remaining one has asked already, while it ran.
    if (!whileLoading) {
        call(view, "requestDownload");
        call(view, "requestPrint");
    }
    // Absence cannot be awaited, so the case gives both requests a second in which to appear and
    // expects none.
    QVERIFY(!QTest::qWaitFor([&] { return !downloads.isEmpty() || !prints.isEmpty(); }, 1000));
    const QString cancelled = QString::number(int(QWebEngineDownloadRequest::DownloadCancelled));
    // The profile may still have raised a download of its own; if it did, it must have been
    // cancelled.
    for (const QString &download : m_window->property("downloads").toStringList())
        QVERIFY2(download.startsWith(cancelled + " "), qPrintable(download));
    // The early requests did not disturb the load: that row ends with its preview shown, the
    // others with no success.
    QCOMPARE(view->property("successfulPreviewUrl").toString(),
             whileLoading ? source : QString());
    QCOMPARE(failed.size(), failures);
}

void TestReportCustomization::viewerIgnoresALateReport()
{
    const QUrl first = m_harness->controller()->reportPreview(0, {});
    const QUrl second = m_harness->controller()->reportPreview(1, {});
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(makeWindow(ViewerHost));
    QObject *view = m_window->property("viewer").value<QObject *>();
    QSignalSpy downloads(view, SIGNAL(downloadRequested(QString)));
    QSignalSpy prints(view, SIGNAL(openPdfRequested(QString)));
    view->setProperty("sourceUrl", first);
    // Set in the same turn as the first, so the first load is overtaken before it can finish.
    view->setProperty("sourceUrl", second);
    QCOMPARE(view->property("successfulPreviewUrl").toString(), QString());
    // The report of the first load must not be taken for the second; success is expected under the
    // second address.
    QTRY_COMPARE(view->property("successfulPreviewUrl").toString(), second.toString());
    QTRY_VERIFY_WITH_TIMEOUT(pagePainted(m_window.get(), qobject_cast<QQuickItem *>(view)), 20000);
    QVERIFY(saveGrab(m_window.get(), "report-viewer-loaded"));
    call(view, "requestDownload");
    QVERIFY(downloads.wait());
    QCOMPARE(downloads.first().first().toString(), second.toString());
    // Printing hands out the address of the file shown, just as the download request does.
    call(view, "requestPrint");
    QTRY_COMPARE(prints.size(), 1);
    QCOMPARE(prints.first().first().toString(), second.toString());
}

// A download the page starts itself, of another address, is cancelled and
// reaches no one.
void TestReportCustomization::viewerCancelsOtherDownloads()
{
    const QUrl preview = m_harness->controller()->reportPreview(0, {});
    QVERIFY(makeWindow(ViewerHost));
    QObject *view = m_window->property("viewer").value<QObject *>();
    QSignalSpy downloads(view, SIGNAL(downloadRequested(QString)));
    view->setProperty("sourceUrl", preview);
    QTRY_COMPARE(view->property("successfulPreviewUrl").toString(), preview.toString());
    // Clicking a link with a download attribute makes the engine raise a download that the viewer
    // did not ask for. The data address keeps it free of files and servers.
    runScript(view, "const link = document.createElement('a');"
                    "link.href = 'data:application/pdf;base64,JVBERi0xLjQK';"
                    "link.download = 'other.pdf';"
                    "document.body.appendChild(link);"
                    "link.click()");
    QTRY_COMPARE(m_window->property("downloads").toStringList().size(), 1);
    QVERIFY(m_window->property("downloads").toStringList().first().startsWith(
        QString::number(int(QWebEngineDownloadRequest::DownloadCancelled)) + " data:"));
    // The profile saw the download, but the viewer's own signal stayed silent, so a host would not
    // offer to save it.
    QCOMPARE(downloads.size(), 0);

    call(view, "requestDownload");
    QVERIFY(downloads.wait());
    // Even the requested download is cancelled in the engine: the viewer passes the address on by
    // its signal, and the saving is left to the host.
    QCOMPARE(m_window->property("downloads").toStringList().last(),
             QString::number(int(QWebEngineDownloadRequest::DownloadCancelled)) + " " + preview.toString());
}

void TestReportCustomization::viewerStaysOnItsFile()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/elsewhere", 200, "<p>elsewhere</p>");
    const QUrl preview = m_harness->controller()->reportPreview(0, {});
    QVERIFY(makeWindow(ViewerHost));
    QObject *view = m_window->property("viewer").value<QObject *>();
    view->setProperty("sourceUrl", preview);
    QTRY_COMPARE(view->property("successfulPreviewUrl").toString(), preview.toString());
    // The page must be drawn before the scripts run, so that they act on the finished document.
    QTRY_VERIFY_WITH_TIMEOUT(pagePainted(m_window.get(), qobject_cast<QQuickItem *>(view)), 20000);
    QSignalSpy menus(view, SIGNAL(contextMenuRequested(QWebEngineContextMenuRequest*)));
    // Counted beforehand, so that a new window or a menu shown as one is noticed as a difference.
    const int windows = QGuiApplication::topLevelWindows().size();
    // Tries both ways out of the document: a new window and a navigation of the view itself.
    for (const QString &script : {QString("window.open('%1')"), QString("location.href = '%1'")})
        runScript(view, script.arg(server.url("/elsewhere")));
    // The server would record a visit from either script; a second and a half passes without one.
    QVERIFY(!QTest::qWaitFor([&] { return !server.requests().isEmpty(); }, 1500));
    QCOMPARE(view->property("url").toUrl(), preview);
    QCOMPARE(QGuiApplication::topLevelWindows().size(), windows);
    const QPoint centre(m_window->width() / 2, m_window->height() / 2);
    QTest::mouseClick(m_window.get(), Qt::RightButton, {}, centre);
    // The request for a menu proves that the right click arrived; the unchanged number of windows
    // below then means that no menu was opened for it.
    QVERIFY(menus.wait());
    QVERIFY(saveGrab(m_window.get(), "report-viewer-no-menu"));
    QCOMPARE(QGuiApplication::topLevelWindows().size(), windows);
}

int main(int argc, char *argv[])
{
    // A home of the test's own: the save dialog opens in its documents folder,
    // which the test makes.
    QTemporaryDir home;
    // HOME is set before the runner starts, so that paths worked out from it later lie in this
    // folder. The folder is a local of main and is removed after the run; if it cannot be made, no
    // case runs.
    if (!home.isValid() || !qputenv("HOME", home.path().toLocal8Bit()))
        return 1;
    return runEngineTestOnOwnXvfb<TestReportCustomization>(argc, argv, {}, QSize(1280, 900));
}

#include "tst_reportcustomization.moc"
