/*
 * Exercises the window that hosts the acquisition content, using a small QML document in place of
 * the real content and its controller. init() builds a new engine and content, createWindow() gets
 * the window from StartupWindow, and attach() hands the content over. The controller appends each
 * call it receives to its log property, and the tests compare that list, so the order of calls is
 * checked as well as their presence. A test has to call createWindow() before attach(), because
 * m_window is null until then.
 */
#include "process/startup/startupwindow.h"

#include "quickitemsearch.h"

#include <QColor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>

// The acquisition window as the host of the acquisition content: the content
// attaches, the window pins itself full screen and starts recording once.
class TestAcquisitionWindowHost : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hiddenUntilAttachedThenStartsOnce_data();
    void hiddenUntilAttachedThenStartsOnce();
    void controllerScreenOutOfRangeUsesTheFirst();
    void movedOrResizedComesBackOnTheNextTurn();
    void screenshotModeIsWhiteWithoutGlow();
    void closeAfterAttachEndsTheSession();
    void startupPanelLeavesWhenContentAttaches();

private:
    void createWindow(const QString &route);
    void attach(bool withVideo);
    QStringList log() const;

    // Declared before m_content, so that implicit destruction too takes the content down before
    // the engine that created it.
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QObject> m_content;
    // Borrowed: cleanup() never deletes the window, it only clears the pointer.
    QQuickWindow *m_window = nullptr;
};

namespace {

// A content and a controller that write what the window asks of them in one
// log, in order.
const QByteArray ContentDocument = R"(
import QtQuick
Item {
    property QtObject backend: QtObject {
        property int screen: 0
        property bool isScreenshot: false
        property var log: []
        function add(entry) { log = log.concat([entry]) }
        function setWindow(window) { add("setWindow") }
        function hideWindowFromTaskbar() { add("hideWindowFromTaskbar") }
        function startRecording(window, left, top) { add("startRecording " + left + " " + top) }
        function endSession(reason) { add("endSession " + reason) }
    }
    function openVideoProgress() { backend.add("openVideoProgress") }
    function startAcquisition() { backend.add("startAcquisition") }
}
)";

// Finds the controller by the name of the content's QML property. A missing property or one of
// another type gives a null pointer, not an error.
QObject *backendOf(QObject *content)
{
    return qvariant_cast<QObject *>(content->property("backend"));
}

} // namespace

void TestAcquisitionWindowHost::init()
{
    // A new engine and content for each test also mean an empty log, so entries from one test
    // cannot show up in the comparisons of the next.
    m_engine = std::make_unique<QQmlEngine>();
    QQmlComponent component(m_engine.get());
    component.setData(ContentDocument, QUrl(QStringLiteral("qrc:/TestContent.qml")));
    m_content.reset(component.create());
    QVERIFY2(m_content, qPrintable(component.errorString()));
}

void TestAcquisitionWindowHost::cleanup()
{
    // The content goes first, because a QML object must not outlive the engine it belongs to.
    m_content.reset();
    m_engine.reset();
    m_window = nullptr;
}

void TestAcquisitionWindowHost::createWindow(const QString &route)
{
    // The cast gives null for a missing object as well as for one that is not a window, so the
    // check below covers both.
    m_window = qobject_cast<QQuickWindow *>(
        StartupWindow::findOrCreateWebAcquisitionWindow(m_engine.get(), 0, route));
    QVERIFY(m_window);
}

void TestAcquisitionWindowHost::attach(bool withVideo)
{
    // attachSession is reached by name, and its arguments travel as QVariant because untyped QML
    // parameters have that type. Both sides live in one thread, so the call runs directly and its
    // effects can be checked as soon as attach() returns.
    QMetaObject::invokeMethod(m_window, "attachSession",
                              Q_ARG(QVariant, QVariant::fromValue(m_content.get())),
                              Q_ARG(QVariant, QVariant::fromValue(backendOf(m_content.get()))),
                              Q_ARG(QVariant, withVideo));
}

// The log without the taskbar calls, which every placement repeats.
QStringList TestAcquisitionWindowHost::log() const
{
    // This is a copy of the QML list, so dropping entries from it leaves the controller's own log
    // as it was.
    QStringList entries = backendOf(m_content.get())->property("log").toStringList();
    entries.removeAll(QStringLiteral("hideWindowFromTaskbar"));
    return entries;
}

void TestAcquisitionWindowHost::hiddenUntilAttachedThenStartsOnce_data()
{
    QTest::addColumn<bool>("withVideo");
    QTest::addColumn<QString>("start");
    // The second column names the content function that must be called last on the first attach:
    // with video the progress view opens, without it the acquisition starts directly.
    QTest::newRow("video") << true << "openVideoProgress";
    QTest::newRow("no video") << false << "startAcquisition";
}

void TestAcquisitionWindowHost::hiddenUntilAttachedThenStartsOnce()
{
    QFETCH(bool, withVideo);
    QFETCH(QString, start);
    createWindow(QString());
    QVERIFY(!m_window->isVisible());
    QCOMPARE(m_window->title(), QStringLiteral("SABLONET"));

    attach(withVideo);
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->visibility(), QWindow::FullScreen);
    QCOMPARE(m_window->geometry(), m_window->screen()->geometry());
    // The order counts: the controller gets its window before recording starts at left 0 and top
    // 0, and the content's own start comes after both.
    const QStringList once{QStringLiteral("setWindow"), QStringLiteral("startRecording 0 0"),
                           start};
    QCOMPARE(log(), once);
    QVERIFY(backendOf(m_content.get())
                ->property("log")
                .toStringList()
                .contains(QStringLiteral("hideWindowFromTaskbar")));

    // Attaching again and hiding and showing the window must not record or start twice. Only
    // setWindow is repeated, so the log grows from three entries to four.
    attach(withVideo);
    m_window->hide();
    m_window->show();
    QCOMPARE(log(), once + QStringList{QStringLiteral("setWindow")});
    QVERIFY(m_window->property("videoStarted").toBool());
}

void TestAcquisitionWindowHost::controllerScreenOutOfRangeUsesTheFirst()
{
    createWindow(QString());
    // Set before attaching, so that the index is in place when the window is presented. Index 7 is
    // out of range only with fewer than eight screens; the first screen is then expected.
    backendOf(m_content.get())->setProperty("screen", 7);
    attach(false);
    QCOMPARE(m_window->screen(), QGuiApplication::screens().constFirst());
    QCOMPARE(m_window->geometry(), QGuiApplication::screens().constFirst()->geometry());
}

void TestAcquisitionWindowHost::movedOrResizedComesBackOnTheNextTurn()
{
    createWindow(QString());
    // Before the window is presented nothing corrects it.
    m_window->setGeometry(30, 40, 1100, 800);
    // Gives a correction that might have been queued the chance to run, so the unchanged geometry
    // below shows that there was none.
    QCoreApplication::processEvents();
    QCOMPARE(m_window->geometry(), QRect(30, 40, 1100, 800));

    attach(false);
    const QRect full = m_window->screen()->geometry();
    m_window->setGeometry(30, 40, 1100, 800);
    // The correction does not happen inside setGeometry() but in a later turn of the event loop,
    // so the comparison has to wait for it.
    QTRY_COMPARE(m_window->geometry(), full);
    m_window->showNormal();
    QTRY_COMPARE(m_window->visibility(), QWindow::FullScreen);
    QCOMPARE(m_window->geometry(), full);
}

void TestAcquisitionWindowHost::screenshotModeIsWhiteWithoutGlow()
{
    createWindow(QString());
    QQuickItem *glow = findQuickItem(m_window->contentItem(), QStringLiteral("windowGlow"));
    QVERIFY(glow);
    // Before a controller is attached no screenshot mode applies.
    QCOMPARE(m_window->color(), QColor(QStringLiteral("#06111F")));
    attach(false);
    // Changed on the attached controller without attaching again: colour and glow must follow the
    // property in both directions.
    backendOf(m_content.get())->setProperty("isScreenshot", true);
    QCOMPARE(m_window->color(), QColor(Qt::white));
    QVERIFY(!glow->isVisible());
    backendOf(m_content.get())->setProperty("isScreenshot", false);
    QCOMPARE(m_window->color(), QColor(QStringLiteral("#06111F")));
    QVERIFY(glow->isVisible());
}

// The window stays up: the session's end closes the program once its files
// are finalised.
void TestAcquisitionWindowHost::closeAfterAttachEndsTheSession()
{
    createWindow(QString());
    attach(false);
    // close() returns false because the window refuses the request. What remains of it is the last
    // log entry, the request to end the session with reason 0.
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QCOMPARE(log().constLast(), QStringLiteral("endSession 0"));
}

void TestAcquisitionWindowHost::startupPanelLeavesWhenContentAttaches()
{
    createWindow(QStringLiteral("HTTP"));
    QQuickItem *paper = findQuickItem(m_window->contentItem(), QStringLiteral("startupPaper"));
    QVERIFY(paper && paper->isVisible());
    QQuickItem *panel =
        findQuickItem(m_window->contentItem(), QStringLiteral("acquisitionProgressTitle"));
    QVERIFY(panel && panel->isVisible());
    // Refused before any content is attached. The full log comparison at the end holds no
    // endSession entry, so this attempt must not reach the controller later either.
    m_window->setProperty("canCancel", false);
    QVERIFY(!m_window->close());

    attach(false);
    QVERIFY(!paper->isVisible());
    QVERIFY(!panel->isVisible());
    QCOMPARE(log(), (QStringList{QStringLiteral("setWindow"), QStringLiteral("startRecording 0 0"),
                                 QStringLiteral("startAcquisition")}));
}

QTEST_MAIN(TestAcquisitionWindowHost)
#include "tst_acquisitionwindowhost.moc"
