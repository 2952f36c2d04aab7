/*
 * Opens the acquisition window from its default document and checks what the investigator sees at
 * each stage of the start-up. The start-up steers the window through the properties errorMessage
 * and canCancel, and the window answers through retryRequested and by being hidden, which cancels.
 * Items are looked up by object name and their signals emitted directly, so the tests depend on
 * those names and not on the layout.
 */
#include "process/startup/startupendpointcheckcancellation.h"
#include "process/startup/startupwindow.h"

#include "quickitemsearch.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

// The acquisition window in its start-up role, as the start-up drives it.
class TestWebAcquisitionWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void connectingThenErrorThenDone();
    void hasTheScreenGeometryWhenAskingForFullScreen();
    void secondCallReturnsTheSameWindow();
    void closeRefusedOnceStartupSucceeded();
    void hidingCancelsOnce();

private:
    QString text(const char *objectName) const;
    QQuickItem *item(const char *objectName) const;

    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<StartupEndpointCheck::Cancellation> m_cancellation;
    // Owned by the engine; valid from init() until cleanup() resets m_engine.
    QWindow *m_window = nullptr;
};

void TestWebAcquisitionWindow::init()
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    m_cancellation = std::make_unique<StartupEndpointCheck::Cancellation>();
    // Each test starts with the window already open, connecting via Tor on screen 0.
    m_window = StartupWindow::open(m_engine.get(), 0, QStringLiteral("Tor"), m_cancellation.get());
    QVERIFY(m_window);
}

void TestWebAcquisitionWindow::cleanup()
{
    m_cancellation.reset();
    m_engine.reset();
    // The window went with the engine, so the pointer must not be kept.
    m_window = nullptr;
}

QQuickItem *TestWebAcquisitionWindow::item(const char *objectName) const
{
    auto *window = qobject_cast<QQuickWindow *>(m_window);
    // Null if the window is no Qt Quick window or has no such item.
    return window ? findQuickItem(window->contentItem(), QLatin1String(objectName)) : nullptr;
}

QString TestWebAcquisitionWindow::text(const char *objectName) const
{
    QQuickItem *label = item(objectName);
    // The marker makes a missing item fail the comparison with a readable text, and keeps it apart
    // from an item whose text is empty.
    return label ? label->property("text").toString() : QStringLiteral("<missing>");
}

void TestWebAcquisitionWindow::connectingThenErrorThenDone()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("webAcquisitionWindow"));
    QVERIFY(m_window->isVisible());
    QCOMPARE(m_window->visibility(), QWindow::FullScreen);
    QCOMPARE(m_window->geometry(), m_window->screen()->geometry());
    QCOMPARE(text("acquisitionProgressTitle"), QStringLiteral("Connecting via Tor..."));
    QVERIFY(item("acquisitionProgressBusyIndicator")->isVisible());
    QVERIFY(!item("acquisitionProgressRetryButton")->isVisible());
    QVERIFY(item("acquisitionProgressStopButton")->isVisible());
    QVERIFY(item("acquisitionProgressStopButton")->isEnabled());
    QCOMPARE(text("acquisitionProgressStopButton"), QStringLiteral("Close"));

    // Setting this one property turns the window into the prompt: title, detail, busy indicator
    // and Retry button all follow from it.
    m_window->setProperty("errorMessage", QStringLiteral("The startup connection check timed out."));
    QCOMPARE(text("acquisitionProgressTitle"), QStringLiteral("Unable to start acquisition"));
    QCOMPARE(text("acquisitionProgressDetail"),
             QStringLiteral("The startup connection check timed out."));
    QVERIFY(!item("acquisitionProgressBusyIndicator")->isVisible());
    QVERIFY(item("acquisitionProgressRetryButton")->isVisible());
    QVERIFY(item("acquisitionProgressStopButton")->isEnabled());
    // The signal exists only in QML, so the spy needs the string form; QWindow has no such member
    // to point to.
    QSignalSpy retry(m_window, SIGNAL(retryRequested()));
    QMetaObject::invokeMethod(item("acquisitionProgressRetryButton"), "clicked");
    QCOMPARE(retry.count(), 1);

    // Clearing the error brings the connecting state back, as needed when the check runs again.
    m_window->setProperty("errorMessage", QString());
    QCOMPARE(text("acquisitionProgressTitle"), QStringLiteral("Connecting via Tor..."));
    QVERIFY(item("acquisitionProgressBusyIndicator")->isVisible());
    // The state after a successful start-up: the button stays in place but can no longer be used.
    m_window->setProperty("canCancel", false);
    QVERIFY(!item("acquisitionProgressRetryButton")->isVisible());
    QVERIFY(!item("acquisitionProgressStopButton")->isEnabled());
}

// Without a window manager nothing applies the full-screen state: the window
// must already have the screen's geometry when it asks for it, or it keeps an
// empty size and is never drawn.
void TestWebAcquisitionWindow::hasTheScreenGeometryWhenAskingForFullScreen()
{
    QQmlComponent component(m_engine.get(), StartupWindow::DocumentUrl);
    // Creation is split in two so that the handler below is connected before completeCreate()
    // finishes the window; with create() the state change would be over by then. The caller owns
    // the object.
    std::unique_ptr<QObject> created(component.beginCreate(m_engine->rootContext()));
    auto *window = qobject_cast<QWindow *>(created.get());
    QVERIFY(window);
    component.setInitialProperties(window, {{QStringLiteral("route"), QStringLiteral("Tor")}});
    QRect requested;
    // Takes the geometry at the moment of the change, not afterwards. If full screen is never
    // asked for, the rectangle stays empty and the comparison fails.
    connect(window, &QWindow::windowStateChanged, window, [&](Qt::WindowState state) {
        if (state == Qt::WindowFullScreen)
            requested = window->geometry();
    });
    component.completeCreate();
    QCOMPARE(requested, window->screen()->geometry());
}

void TestWebAcquisitionWindow::secondCallReturnsTheSameWindow()
{
    // The other screen and route are ignored, as the engine already has its window.
    QWindow *again = StartupWindow::findOrCreateWebAcquisitionWindow(m_engine.get(), 3,
                                                                      QStringLiteral("I2P"));
    QCOMPARE(again, m_window);
    QCOMPARE(m_window->property("route").toString(), QStringLiteral("Tor"));
}

void TestWebAcquisitionWindow::closeRefusedOnceStartupSucceeded()
{
    m_window->setProperty("canCancel", false);
    // close() returns false when the window refuses the close event. It then stays visible, so
    // nothing is cancelled either.
    QVERIFY(!m_window->close());
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_cancellation->isCancelled());
}

void TestWebAcquisitionWindow::hidingCancelsOnce()
{
    QSignalSpy cancelled(m_cancellation.get(), &StartupEndpointCheck::Cancellation::cancelled);
    // The button only hides the window; the cancellation follows from the hiding.
    QMetaObject::invokeMethod(item("acquisitionProgressStopButton"), "clicked");
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_cancellation->isCancelled());
    // A second hide after the cancellation must not be reported again.
    m_window->show();
    m_window->hide();
    QCOMPARE(cancelled.count(), 1);
}

QTEST_MAIN(TestWebAcquisitionWindow)
#include "tst_webacquisitionwindow.moc"
