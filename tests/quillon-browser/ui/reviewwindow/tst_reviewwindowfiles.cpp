/*
 * Runs the review window's file functions against a live window, checking their results and the
 * files they save. One session is opened for the whole class on a folder holding a page, a picture
 * and an archive, and one web view placed in its window serves the tests that need a page. Tests
 * either call a function of the window by name or click through its menu and password prompt,
 * while a script, renewed before each data row, answers the save dialogs and records them. Waiting
 * helpers bridge the gaps where the web engine, a menu's layout or the controller finishes later
 * through the event loop. The folder's digests are taken before the window opens and compared by
 * the last test, so the order of the slots matters.
 */
#include "reviewwindowsession.h"

#include "enginetestsupport.h"
#include "quickitemsearch.h"
#include "reviewableacquisition.h"
#include "scriptedreviewdialogs.h"
#include "securedownloadarchive.h"
#include "testfiles.h"

#include "controller/quillon.h"

#include <QCryptographicHash>
#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

using Call = ScriptedReviewDialogs::Call;

namespace {

// Relative to the acquisition folder and without a leading separator, because inAcquisition() puts
// one in front.
const QString Page = QStringLiteral("Evidences/E-1/page.html");
const QString Shot = QStringLiteral("Evidences/E-1/shot.png");
const QString Archive = QStringLiteral("Evidences/20261217-090500000UTC-report.7z");
// Compared whole with the message the window shows, so a change of wording there has to be made
// here too.
const QString InsideFailure = QStringLiteral(
    "Choose a destination outside the acquisition folder. Original evidence must remain "
    "unchanged.");

// A web view as the pages declare theirs: its last completed load kept by the window, the
// downloads of its profile handed to the window with the file it shows. The stand-in
// download is an object with the request's url and cancel(), for the cases no page can
// raise.
const QByteArray ViewDocument = R"(
import QtQuick
import QtWebEngine

WebEngineView {
    id: view

    property var host
    property string sourcePath: ""
    property string successfulDownloadUrl: ""
    property var answer
    property bool answered: false

    function ask(script) {
        answered = false
        runJavaScript(script, function(result) { answer = result; answered = true })
    }
    function savePage() {
        triggerWebAction(WebEngineView.SavePage)
    }
    function standInDownload(address) {
        return standIn.createObject(view, { url: address })
    }

    // Away from where the tests open the file menu.
    x: 650
    y: 350
    width: 400
    height: 300
    onUrlChanged: successfulDownloadUrl = ""
    onLoadingChanged: (loadingInfo) => host.trackReviewWebLoad(this, loadingInfo)

    Component {
        id: standIn

        QtObject {
            property string url
            property bool cancelled: false

            function cancel() {
                cancelled = true
            }
        }
    }

    Connections {
        target: profile
        function onDownloadRequested(download) {
            view.host.handleReviewWebDownload(download, view, view.sourcePath)
        }
    }
}
)";

// Gives 64 hex characters whatever the input's size, so a mismatch prints two short digests
// instead of file contents. Empty input has a digest as well, which lets it be polled before a
// file is written.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

} // namespace

// What the review window gives its pages for files: the stored path rules, the web views'
// theme, unavailable page, load tracking and download guard, the file menu's download and the
// unencrypted download behind its password, over the real controller and its save seam.
class TestReviewWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void originalReviewFilePath_data();
    void originalReviewFilePath();
    void isReviewVideoPath_data();
    void isReviewVideoPath();
    void themeAppliedTwiceKeepsOneStyle();
    void unavailablePageShowsTheMessageAsText_data();
    void unavailablePageShowsTheMessageAsText();
    void loadTrackingFollowsOnlyTheShownUrl_data();
    void loadTrackingFollowsOnlyTheShownUrl();
    void downloadsSaveOnlyTheLoadedShownFile_data();
    void downloadsSaveOnlyTheLoadedShownFile();
    void savingTheShownPageSavesItsSource();
    void menuDownloadSavesACopy_data();
    void menuDownloadSavesACopy();
    void unencryptedDownload_data();
    void unencryptedDownload();
    // Qt Test runs the slots in the order of their declaration. This one stays last, since what a
    // test declared below it wrote into the acquisition would go unnoticed.
    void acquisitionIsUnchanged();

private:
    // Needs m_review, so it can be called from initTestCase() on, once the session is made.
    QString inAcquisition(const QString &relative) const
    {
        return m_review->fixture().acquisitionFolder() + QLatin1Char('/') + relative;
    }
    // Encoded in full, because tests compare this text with the URL the view reports: a space in
    // the folder's path has to read %20 on both sides.
    QString fileUrl(const QString &relative) const
    {
        return QUrl::fromLocalFile(inAcquisition(relative)).toString(QUrl::FullyEncoded);
    }
    // The test's view, showing the acquisition's file (or about:blank) once it has loaded.
    bool show(const QString &address);
    QVariant ask(const QString &script);
    QQuickItem *menuItem(const QString &objectName) const;
    bool clickItem(QQuickItem *item) const;
    bool openMenu(const QString &path, bool available, bool allowUnencrypted = false);

    // Owns the window and the engine that the view and the controller pointer depend on, so it
    // goes last in cleanupTestCase().
    std::unique_ptr<ReviewWindowSession> m_review;
    Quillon *m_quillon = nullptr;
    // Shared with the dialogs given to the controller: a test queues destinations in savePaths and
    // afterwards reads from the same object which dialogs were opened.
    std::shared_ptr<ScriptedReviewDialogs::Script> m_script;
    // Owned by this test: the component creates it without a QObject parent, and the parent item
    // it gets later is only its place in the scene.
    QQuickItem *m_view = nullptr;
    // One folder for the whole run, so files saved by earlier rows are still there. A row that
    // expects no file needs a destination that no other row writes.
    QTemporaryDir m_outside;
    QHash<QString, QString> m_before;
};

void TestReviewWindowFiles::initTestCase()
{
    m_review = std::make_unique<ReviewWindowSession>();
    QVERIFY(m_review->isPrepared());
    QVERIFY(putFile(inAcquisition(Page), "<html><head><title>p</title></head><body>"
                                         "<p>evidence</p></body></html>"));
    QVERIFY(putFile(inAcquisition(Shot), "png bytes of the shot"));
    QVERIFY(SecureDownloadArchive::write(inAcquisition(Archive)));
    // The order counts on both sides: the three files must exist by now or they would read as
    // changes, and the window must still be closed or what opening it wrote would pass as
    // original.
    m_before = folderDigests(m_review->fixture().acquisitionFolder());
    m_quillon = m_review->open();
    QVERIFY(m_quillon);

    QQmlComponent component(m_review->fixture().engine());
    component.setData(ViewDocument, QUrl(QStringLiteral("qrc:/TestReviewView.qml")));
    QObject *created = component.create();
    QVERIFY2(created, qPrintable(component.errorString()));
    m_view = qobject_cast<QQuickItem *>(created);
    // An item made by a component belongs to no scene until it has a parent item; without one the
    // view would not be part of the window.
    m_view->setParentItem(m_review->window()->contentItem());
    // Set before the first show(), because the view's load and download handlers call the window's
    // functions through host.
    m_view->setProperty("host", QVariant::fromValue<QObject *>(m_review->window()));
}

void TestReviewWindowFiles::cleanupTestCase()
{
    // Goes before the session, whose engine made it and whose window it sits in. It is still null
    // if initTestCase() stopped early, and deleting null does nothing.
    delete m_view;
    m_review.reset();
    // True is Qt's default, so the application is left with it whatever the session had set.
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

void TestReviewWindowFiles::init()
{
    // Runs before each data row, not just each test function. The new script starts without calls
    // or queued paths, which is why the tests can compare the number of saves with a plain 0 or 1.
    m_script = std::make_shared<ScriptedReviewDialogs::Script>();
    m_quillon->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(m_script));
}

// Loads the address and waits until the window has recorded its success. The view empties
// successfulDownloadUrl when its URL changes and trackReviewWebLoad fills it again, so the two
// being equal means that a load of the current address succeeded. Gives false after 30 seconds, as
// it does for a page that fails to load.
bool TestReviewWindowFiles::show(const QString &address)
{
    m_view->setProperty("url", QUrl(address));
    // The engine writes a data URL its own way.
    return QTest::qWaitFor(
        [this] {
            const QString loaded = m_view->property("successfulDownloadUrl").toString();
            return !loaded.isEmpty() && loaded == m_view->property("url").toUrl().toString();
        },
        30000);
}

QVariant TestReviewWindowFiles::ask(const QString &script)
{
    // The view's ask() sets answered to false before it hands the script to the engine, so the
    // wait below cannot end on the answer to an earlier question.
    QMetaObject::invokeMethod(m_view, "ask", Q_ARG(QVariant, script));
    // The text returned on a timeout matches no expected string, and toInt() makes it 0 where the
    // tests expect 1, so a missing answer fails the comparison.
    if (!QTest::qWaitFor([this] { return m_view->property("answered").toBool(); }, 30000))
        return QStringLiteral("no answer");
    return m_view->property("answer");
}

// Searches from the menu's contentItem, since a popup is not itself an item of the window. Hidden
// entries are found as well, so callers check visibility themselves.
QQuickItem *TestReviewWindowFiles::menuItem(const QString &objectName) const
{
    QObject *menu = m_review->object(QStringLiteral("reviewFileMenu"));
    auto *content = menu ? menu->property("contentItem").value<QQuickItem *>() : nullptr;
    return findQuickItem(content, objectName);
}

// True means that the click was sent, not that it had an effect; callers wait for the effect
// themselves. An entry that is missing, hidden or disabled gets no click.
bool TestReviewWindowFiles::clickItem(QQuickItem *item) const
{
    if (!item || !item->isVisible() || !item->isEnabled())
        return false;
    // A menu grows to an entry shown after it opened one layout later, clipping it till then.
    QQuickItem *frame = item->parentItem();
    // Climbs to the nearest ancestor that clips, or to the topmost one if none does.
    while (frame->parentItem() && !frame->clip())
        frame = frame->parentItem();
    // The entry is measured once and the frame again at each poll. An entry from 40 to 80 in a
    // frame that ends at 60 is not yet contained; the wait ends when the frame reaches 80.
    const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (!QTest::qWaitFor(
            [&] {
                return frame->mapRectToScene(QRectF(0, 0, frame->width(), frame->height()))
                    .contains(place);
            },
            5000))
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_review->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool TestReviewWindowFiles::openMenu(const QString &path, bool available, bool allowUnencrypted)
{
    QObject *menu = m_review->object(QStringLiteral("reviewFileMenu"));
    QQuickItem *anchor = m_review->window()->contentItem();
    // Each argument travels as a QVariant because that is the type of an untyped parameter of a
    // QML function; another type in Q_ARG would find no matching method. The two 200s are the
    // point in the anchor where the menu opens.
    QMetaObject::invokeMethod(menu, "openForFile", Q_ARG(QVariant, path),
                              Q_ARG(QVariant, available),
                              Q_ARG(QVariant, QVariant::fromValue<QObject *>(anchor)),
                              Q_ARG(QVariant, 200), Q_ARG(QVariant, 200),
                              Q_ARG(QVariant, allowUnencrypted));
    // The list lays its entries out after the menu has opened; till then it clips them.
    return QTest::qWaitFor(
        [menu] {
            // A height equal to the paddings is a menu without entries: with paddings of 4 and 4,
            // a height of 8 is still empty and 9 is not.
            return menu->property("opened").toBool()
                   && menu->property("height").toReal()
                          > menu->property("topPadding").toReal()
                                + menu->property("bottomPadding").toReal();
        },
        5000);
}

void TestReviewWindowFiles::originalReviewFilePath_data()
{
    // A QVariant rather than a string, so that the rows can also pass a number and a missing
    // value.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("relative");
    QTest::newRow("relative") << QVariant("Evidences/a.png") << "Evidences/a.png";
    QTest::newRow("kept root separator") << QVariant("/Evidences/a.png") << "Evidences/a.png";
    // Unescaped, the value is two backslashes and a slash before the path. These three go, while
    // the backslash between the folder and the file name stays.
    QTest::newRow("several separators, both kinds")
        << QVariant("\\\\/Evidences\\a.png") << "Evidences\\a.png";
    QTest::newRow("a number") << QVariant(12) << "12";
    QTest::newRow("only separators") << QVariant("/\\/") << "";
    QTest::newRow("empty") << QVariant("") << "";
    // An invalid QVariant, which QML sees as undefined.
    QTest::newRow("missing") << QVariant() << "";
}

void TestReviewWindowFiles::originalReviewFilePath()
{
    QFETCH(QVariant, value);
    QFETCH(QString, relative);
    const QString folder = m_quillon->reviewAcquisitionPath();
    // The expected value adds its own separator, so a folder that already ended in one would give
    // two. When nothing remains of the path, the result is empty and not the folder itself.
    QVERIFY(!folder.endsWith('/'));
    QCOMPARE(m_review->call("originalReviewFilePath", {value}).toString(),
             relative.isEmpty() ? QString() : folder + '/' + relative);
}

void TestReviewWindowFiles::isReviewVideoPath_data()
{
    QTest::addColumn<QVariant>("path");
    QTest::addColumn<bool>("video");
    QTest::newRow("mp4") << QVariant("/a/Video-A.mp4") << true;
    QTest::newRow("upper-case MP4") << QVariant("C:/A/CLIP.MP4") << true;
    QTest::newRow("webm URL") << QVariant("file:///a/b.webm") << true;
    QTest::newRow("mkv") << QVariant("b.Mkv") << true;
    // The suffix counts only at the very end: this name contains .mp4 but ends in .txt.
    QTest::newRow("mp4 before another suffix") << QVariant("b.mp4.txt") << false;
    QTest::newRow("longer suffix") << QVariant("b.mp4x") << false;
    QTest::newRow("picture") << QVariant("b.png") << false;
    QTest::newRow("empty") << QVariant("") << false;
    QTest::newRow("missing") << QVariant() << false;
}

void TestReviewWindowFiles::isReviewVideoPath()
{
    QFETCH(QVariant, path);
    QFETCH(bool, video);
    QCOMPARE(m_review->call("isReviewVideoPath", {path}).toBool(), video);
}

// The theme comes after each load: applied again, it replaces its text and adds no style.
void TestReviewWindowFiles::themeAppliedTwiceKeepsOneStyle()
{
    QVERIFY(show(fileUrl(Page)));
    const QVariant view = QVariant::fromValue<QObject *>(m_view);
    m_review->call("applyReviewWebContentTheme", {view});
    m_review->call("applyReviewWebContentTheme", {view});
    // The page has no style element of its own, so the one counted here is the theme's; a second
    // application that added another would make it 2.
    QCOMPARE(ask("document.querySelectorAll('style').length").toInt(), 1);
    QCOMPARE(ask("document.getElementById('sablonet-review-theme').parentNode.tagName").toString(),
             QStringLiteral("HEAD"));
    // Computed colours come back in the rgb() form however the style sheet writes them.
    QCOMPARE(ask("getComputedStyle(document.body).backgroundColor").toString(),
             QStringLiteral("rgb(7, 20, 38)"));
    QCOMPARE(ask("getComputedStyle(document.body).color").toString(),
             QStringLiteral("rgb(216, 229, 247)"));
}

void TestReviewWindowFiles::unavailablePageShowsTheMessageAsText_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("plain") << "Summary file not available";
    // Left unescaped, this name would add a bold element and a script to the page, and the element
    // count in the test would no longer be 1.
    QTest::newRow("markup in a file name") << "<b>x</b> & 'y' \"z\" <script>document.title='run'"
                                              "</script>";
}

// The message is the one heading of the page, as text: a name holding markup shows as typed.
void TestReviewWindowFiles::unavailablePageShowsTheMessageAsText()
{
    QFETCH(QString, message);
    const QString html = m_review->call("unavailableReviewHtml", {message}).toString();
    QVERIFY(html.startsWith("<!doctype html><html><head><style>"));
    QVERIFY(html.endsWith("</h1></body></html>"));
    // Percent-encoded because the page is carried inside a URL, where a bare # from a style colour
    // would start the fragment and cut the rest off. The encoded text is plain ASCII, so
    // fromLatin1() loses nothing.
    const QString address = "data:text/html;charset=utf-8,"
                            + QString::fromLatin1(QUrl::toPercentEncoding(html));
    QVERIFY(show(address));
    QCOMPARE(ask("document.querySelector('h1').textContent").toString(), message);
    // Counts the elements below body: the heading alone gives 1, and markup taken from the message
    // would raise it.
    QCOMPARE(ask("document.querySelectorAll('body *').length").toInt(), 1);
    QCOMPARE(ask("getComputedStyle(document.querySelector('h1')).color").toString(),
             QStringLiteral("rgb(138, 160, 191)"));
}

void TestReviewWindowFiles::loadTrackingFollowsOnlyTheShownUrl_data()
{
    QTest::addColumn<bool>("aboutShown");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("kept");
    // The engine's load statuses: started 0, stopped 1, succeeded 2, failed 3.
    QTest::newRow("another URL failed") << false << 3 << true;
    QTest::newRow("another URL started") << false << 0 << true;
    QTest::newRow("shown URL started") << true << 0 << false;
    QTest::newRow("shown URL stopped") << true << 1 << false;
    QTest::newRow("shown URL failed") << true << 3 << false;
    QTest::newRow("shown URL succeeded") << true << 2 << true;
}

// After a real load the view holds its URL; a report about another URL changes nothing,
// one about the shown URL clears it unless it succeeded.
void TestReviewWindowFiles::loadTrackingFollowsOnlyTheShownUrl()
{
    QFETCH(bool, aboutShown);
    QFETCH(int, status);
    QFETCH(bool, kept);
    const QString shown = fileUrl(Page);
    QVERIFY(show(shown));
    // Has the two fields of a load report that the tests vary. Calling the tracker directly gives
    // it one chosen report after the real load: status 3 for the picture's URL leaves the page's
    // URL in place, while status 3 for the page's own URL empties it.
    const QVariantMap info{{"url", aboutShown ? shown : fileUrl(Shot)}, {"status", status}};
    m_review->call("trackReviewWebLoad", {QVariant::fromValue<QObject *>(m_view), info});
    QCOMPARE(m_view->property("successfulDownloadUrl").toString(), kept ? shown : QString());
}

void TestReviewWindowFiles::downloadsSaveOnlyTheLoadedShownFile_data()
{
    // The first row meets the conditions for a save, and each of the next three takes one away:
    // the completed load, the shown URL or the source. The last row keeps all three, but what it
    // shows is not a file.
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("ofTheShownUrl");
    QTest::addColumn<bool>("withSource");
    QTest::addColumn<bool>("saved");
    QTest::newRow("the loaded shown file") << Page << true << true << true << true;
    QTest::newRow("before its load completed") << Page << false << true << true << false;
    QTest::newRow("another URL, a link") << Page << true << false << true << false;
    QTest::newRow("a view without a source") << Page << true << true << false << false;
    QTest::newRow("about:blank") << "about:blank" << true << true << true << false;
}

// Every download is cancelled; only one of the shown, loaded file saves, and then the
// source through the controller's dialog.
void TestReviewWindowFiles::downloadsSaveOnlyTheLoadedShownFile()
{
    QFETCH(QString, shown);
    QFETCH(bool, loaded);
    QFETCH(bool, ofTheShownUrl);
    QFETCH(bool, withSource);
    QFETCH(bool, saved);
    const QString address = shown.startsWith("about:") ? shown : fileUrl(shown);
    QVERIFY(show(address));
    // Puts the view back to how it is while a load is under way: the URL is set but not yet
    // recorded as loaded.
    if (!loaded)
        m_view->setProperty("successfulDownloadUrl", QString());
    QVariant made;
    QMetaObject::invokeMethod(m_view, "standInDownload", Q_RETURN_ARG(QVariant, made),
                              Q_ARG(QVariant, ofTheShownUrl ? address : fileUrl(Shot)));
    QObject *download = made.value<QObject *>();
    QVERIFY(download);
    // Named after the row, so that a row expecting no file does not find one saved by another.
    const QString destination =
        m_outside.filePath(QStringLiteral("saved-%1.html").arg(QTest::currentDataTag()));
    // Queued for the refused rows too: a dialog opened by mistake would then get a path and leave
    // both a recorded call and a file for the checks below.
    m_script->savePaths << destination;
    m_review->call("handleReviewWebDownload",
                   {QVariant::fromValue(download), QVariant::fromValue<QObject *>(m_view),
                    withSource ? inAcquisition(Page) : QString()});
    QVERIFY(download->property("cancelled").toBool());
    QCOMPARE(m_script->callsOf(Call::Save).size(), saved ? 1 : 0);
    QCOMPARE(readFile(destination), saved ? readFile(inAcquisition(Page)) : QByteArray());
    // createObject() made it a child of the view, where it would otherwise stay until the view is
    // deleted.
    delete download;
}

// The engine's own save of the shown page comes as a download of its profile: cancelled, and
// the source file saved instead.
void TestReviewWindowFiles::savingTheShownPageSavesItsSource()
{
    QVERIFY(show(fileUrl(Page)));
    m_view->setProperty("sourcePath", inAcquisition(Page));
    const QString destination = m_outside.filePath("page-copy.html");
    m_script->savePaths << destination;
    QMetaObject::invokeMethod(m_view, "savePage");
    QTRY_COMPARE_WITH_TIMEOUT(m_script->callsOf(Call::Save).size(), 1, 30000);
    QCOMPARE(readFile(destination), readFile(inAcquisition(Page)));
    // The view is shared, so it goes back to having no source.
    m_view->setProperty("sourcePath", QString());
}

void TestReviewWindowFiles::menuDownloadSavesACopy_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("available file") << Shot << true << true;
    QTest::newRow("marked unavailable") << Shot << false << false;
    // The caller says the file is available but it does not exist, so the flag alone must not
    // enable the entry.
    QTest::newRow("no longer there") << QStringLiteral("Evidences/E-1/gone.png") << true << false;
}

// "Download" saves through the controller's dialog; without the file it is not offered.
void TestReviewWindowFiles::menuDownloadSavesACopy()
{
    QFETCH(QString, relative);
    QFETCH(bool, available);
    QFETCH(bool, enabled);
    const QString destination = m_outside.filePath("menu-" + QFileInfo(relative).fileName());
    m_script->savePaths << destination;
    QVERIFY(openMenu(inAcquisition(relative), available));
    QQuickItem *download = menuItem("reviewFileDownload");
    QVERIFY(download);
    QCOMPARE(download->property("text").toString(), QStringLiteral("Download"));
    // openMenu() leaves allowUnencrypted false here, and the entry exists but stays hidden.
    QVERIFY(!menuItem("reviewFileDownloadUnencrypted")->isVisible());
    QCOMPARE(download->isEnabled(), enabled);
    if (!enabled) {
        // Nothing was clicked that would close the menu, so it is closed here before another row
        // opens it.
        QMetaObject::invokeMethod(m_review->object("reviewFileMenu"), "close");
        QVERIFY(m_script->calls.isEmpty());
        return;
    }
    QVERIFY(clickItem(download));
    QTRY_COMPARE(m_script->callsOf(Call::Save).size(), 1);
    QCOMPARE(m_script->callsOf(Call::Save).constFirst().caption, QStringLiteral("Select Path"));
    QCOMPARE(readFile(destination), readFile(inAcquisition(relative)));
}

void TestReviewWindowFiles::unencryptedDownload_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("inside");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password")
        << "wrong horse" << false << SecureDownloadArchive::DecryptFailure;
    // Uses the right password, so that the destination is the one thing left to refuse.
    QTest::newRow("destination in the acquisition")
        << SecureDownloadArchive::Password << true << InsideFailure;
    QTest::newRow("right password") << SecureDownloadArchive::Password << false << "";
}

// The protected file is offered unencrypted, the prompt takes the password, and the
// controller's outcome shows: its message and nothing written, or the original bytes.
void TestReviewWindowFiles::unencryptedDownload()
{
    QFETCH(QString, password);
    QFETCH(bool, inside);
    QFETCH(QString, message);
    const QString destination = inside ? inAcquisition("Evidences/Quarterly report.pdf")
                                       : m_outside.filePath(QTest::currentDataTag());
    m_script->savePaths << destination;
    QVERIFY(openMenu(inAcquisition(Archive), true, true));
    QQuickItem *unencrypted = menuItem("reviewFileDownloadUnencrypted");
    QVERIFY(unencrypted && unencrypted->isVisible());
    QCOMPARE(unencrypted->property("text").toString(), QStringLiteral("Download unencrypted"));
    QVERIFY(clickItem(unencrypted));

    QObject *prompt = m_review->object("secureDownloadPassword");
    QTRY_VERIFY(prompt->property("opened").toBool());
    auto *content = prompt->property("contentItem").value<QQuickItem *>();
    // Searched from the parent of the content, so that parts of the prompt beside its contentItem
    // are found too.
    QQuickItem *ok = findQuickItem(content->parentItem(), "secureDownloadPasswordOk");
    QVERIFY(ok && !ok->isEnabled());
    // Key events go to the item with the active focus, so typing has to wait until the field has
    // it.
    QTRY_VERIFY(
        findQuickItem(content->parentItem(), "secureDownloadPasswordField")->hasActiveFocus());
    // keyClick() takes a single char here, so the passwords in the table have to stay within
    // Latin-1.
    for (const QChar character : password)
        QTest::keyClick(m_review->window(), character.toLatin1());
    QVERIFY(ok->isEnabled());
    QVERIFY(clickItem(ok));
    QTRY_VERIFY(!prompt->property("visible").toBool());

    QObject *shown = m_review->object("secureDownloadExportMessage");
    if (!message.isEmpty()) {
        // The prompt has already closed while the controller is still working, hence the longer
        // wait for its message.
        QTRY_VERIFY_WITH_TIMEOUT(shown->property("opened").toBool(), 30000);
        QCOMPARE(shown->property("message").toString(), message);
        QMetaObject::invokeMethod(shown, "close");
        QVERIFY(!QFileInfo::exists(destination));
        return;
    }
    // Polls the contents and not the file's existence, because a file can exist before it is fully
    // written.
    QTRY_COMPARE_WITH_TIMEOUT(sha256(readFile(destination)),
                              sha256(SecureDownloadArchive::originalBytes()), 30000);
    // Matching bytes do not end the row: the controller must also offer the archive again, and
    // after that no message may be showing.
    QVERIFY(QTest::qWaitFor(
        [this] { return m_quillon->canDownloadUnencrypted(inAcquisition(Archive)); }, 30000));
    QVERIFY(!shown->property("visible").toBool());
}

// Nothing the window did wrote into the acquisition.
void TestReviewWindowFiles::acquisitionIsUnchanged()
{
    // A file added, removed or changed makes the two sets of digests differ, including one written
    // at the destination that unencryptedDownload() expects to be refused.
    QCOMPARE(folderDigests(m_review->fixture().acquisitionFolder()), m_before);
}

ENGINE_WIDGETS_TEST_MAIN(TestReviewWindowFiles)

#include "tst_reviewwindowfiles.moc"
