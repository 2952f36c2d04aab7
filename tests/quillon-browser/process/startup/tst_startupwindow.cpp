/*
 * Runs the startup check with a real window and a local HTTP server in place of the configuration
 * service. Opening a window ties it to a Cancellation: hiding it cancels, which must end the check
 * both during a request and at the retry prompt. The engine owns the window and hands out the same
 * one again, so each test gets a new engine. Checks block in their own event loop, so timers that
 * close the window are started first.
 */
#include "process/startup/startupattempt.h"
#include "process/startup/startupendpointcheck.h"
#include "process/startup/startupfailurehandler.h"
#include "process/startup/startupwindow.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"

#include "localhttpserver.h"
#include "logcapture.h"

#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <optional>

using StartupEndpointCheck::Cancellation;

namespace {

const QString Domain = QStringLiteral("sablonet.test");
// The path that the URL template set in initTestCase gives for Domain; the two must stay in step
// or the responses set here are never served.
const QByteArray DocumentTarget = "/sablonet.test/domain_info.json";

// TESTDATA_DIR comes from the build as a string literal and is joined to the slash at compile
// time.
QUrl dataDocument(const QString &name)
{
    return QUrl::fromLocalFile(QStringLiteral(TESTDATA_DIR "/") + name);
}

} // namespace

class TestStartupWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void createsWindowWithStartProperties();
    void reusesTheEngineWindow();
    void documentsThatGiveNoWindow_data();
    void documentsThatGiveNoWindow();
    void screenIndexFromHandOff_data();
    void screenIndexFromHandOff();
    void hidingCancelsOnce();
    void closingDuringRequestGivesCancelledResult();
    void closingAtRetryPromptGivesCancelledResult();

private:
    // Puts attempt and failure handler together on the same window and cancellation. An empty
    // optional means that the check was cancelled.
    std::optional<StartupEndpointCheck::Result> runCheck(QWindow *window,
                                                         Cancellation *cancellation) const;
    void closeSoon(QWindow *window, int delayMs);

    LocalHttpServer m_document;
    QTemporaryDir m_userData;
    std::unique_ptr<QQmlEngine> m_engine;
};

void TestStartupWindow::initTestCase()
{
    QVERIFY(m_document.listen());
    QVERIFY(m_userData.isValid());
    FileSystemUtil::UserDataDir = m_userData.path();
    // %1 takes the domain: sablonet.test is requested as /sablonet.test/domain_info.json.
    SystemVars::GetInstance()->domainInfoUrlTemplate =
        m_document.url(QStringLiteral("/%1/domain_info.json"));
}

void TestStartupWindow::init()
{
    m_engine = std::make_unique<QQmlEngine>();
    // The server is shared by all tests, and some of them count its requests.
    m_document.clearRequests();
}

void TestStartupWindow::cleanup()
{
    // Destroys the window as well, since it is a child of the engine.
    m_engine.reset();
}

std::optional<StartupEndpointCheck::Result>
TestStartupWindow::runCheck(QWindow *window, Cancellation *cancellation) const
{
    return StartupEndpointCheck::runWithRetry(
        StartupAttempt(window, cancellation, Domain, Enums::AppTypes::Sablonet),
        StartupFailureHandler(window, cancellation));
}

void TestStartupWindow::closeSoon(QWindow *window, int delayMs)
{
    // With the window as context, the timer does nothing if the window is destroyed first.
    QTimer::singleShot(delayMs, window, &QWindow::close);
}

void TestStartupWindow::createsWindowWithStartProperties()
{
    QWindow *window = StartupWindow::findOrCreateWebAcquisitionWindow(
        m_engine.get(), 1, QStringLiteral("Tor"), dataDocument("WebAcquisitionWindow.qml"));
    QVERIFY(window);
    QCOMPARE(window->objectName(), StartupWindow::ObjectName);
    QCOMPARE(window->property("route").toString(), QStringLiteral("Tor"));
    QCOMPARE(window->property("screenIndex").toInt(), 1);
    QVERIFY(window->property("canCancel").toBool());
    // QWindow::parent() returns a parent window and hides QObject's function, so the cast is
    // needed to reach the owner.
    QCOMPARE(static_cast<QObject *>(window)->parent(), m_engine.get());
}

void TestStartupWindow::reusesTheEngineWindow()
{
    const QUrl document = dataDocument("WebAcquisitionWindow.qml");
    QWindow *first = StartupWindow::findOrCreateWebAcquisitionWindow(m_engine.get(), 0,
                                                                     "HTTP", document);
    // Screen and route differ on purpose: an existing window is returned as it is, so the route
    // stays HTTP.
    QWindow *second = StartupWindow::findOrCreateWebAcquisitionWindow(m_engine.get(), 2,
                                                                      "SOCKS5", document);
    QVERIFY(first);
    QCOMPARE(second, first);
    QCOMPARE(second->property("route").toString(), QStringLiteral("HTTP"));
}

void TestStartupWindow::documentsThatGiveNoWindow_data()
{
    QTest::addColumn<QUrl>("document");
    // This document exists but its root is no window, while the next one cannot be loaded at all.
    // Both must end in the same way.
    QTest::newRow("not a window") << dataDocument("NotAWindow.qml");
    QTest::newRow("missing") << dataDocument("Missing.qml");
}

void TestStartupWindow::documentsThatGiveNoWindow()
{
    QFETCH(QUrl, document);
    LogCapture log;
    Cancellation cancellation;

    QVERIFY(!StartupWindow::open(m_engine.get(), 0, "I2P", &cancellation, document));

    QCOMPARE(log.messagesContaining("Cannot create the web acquisition window:").size(), 1);
    QCOMPARE(log.messagesContaining("Cannot load the proxy startup window.").size(), 1);
    // An object that turned out not to be a window must not stay behind as a child of the engine.
    QVERIFY(m_engine->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
}

void TestStartupWindow::screenIndexFromHandOff_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("index");
    QTest::newRow("second screen") << "1" << 1;
    // Whatever is not a usable index, be it empty, text or negative, falls back to screen 0.
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("not a number") << "left" << 0;
    QTest::newRow("negative") << "-2" << 0;
}

void TestStartupWindow::screenIndexFromHandOff()
{
    QFETCH(QString, value);
    QFETCH(int, index);
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("NORVA_SCREEN"), value);
    QCOMPARE(StartupWindow::screenIndex(environment), index);
}

void TestStartupWindow::hidingCancelsOnce()
{
    Cancellation cancellation;
    QSignalSpy cancelled(&cancellation, &Cancellation::cancelled);
    QWindow *window = StartupWindow::open(m_engine.get(), 0, "HTTP", &cancellation,
                                          dataDocument("WebAcquisitionWindow.qml"));
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QVERIFY(!cancellation.isCancelled());

    // The first close cancels. Showing and hiding the window again must not emit the signal a
    // second time.
    window->close();
    window->show();
    window->hide();

    QVERIFY(cancellation.isCancelled());
    QCOMPARE(cancelled.size(), 1);
}

// The investigator closes the window while the document request hangs: the
// request is aborted at once and no retry prompt follows.
void TestStartupWindow::closingDuringRequestGivesCancelledResult()
{
    LocalHttpServer::Response never;
    // A negative delay makes the server hold back its answer, so that only the cancellation or the
    // timeout can end the request.
    never.delayMs = -1;
    m_document.setResponse(DocumentTarget, never);
    Cancellation cancellation;
    QWindow *window = StartupWindow::open(m_engine.get(), 0, "SOCKS5", &cancellation,
                                          dataDocument("WebAcquisitionWindow.qml"));
    QVERIFY(window);
    closeSoon(window, 300);
    QElapsedTimer clock;
    clock.start();

    QVERIFY(!runCheck(window, &cancellation));

    // Ending at least a second before the request timeout proves that the close at 300 ms ended
    // the request, not the timeout.
    QVERIFY2(clock.elapsed() < StartupEndpointCheck::RequestTimeoutMs - 1000,
             "the request was not aborted when the window closed");
    QCOMPARE(m_document.requests().size(), 1);
    // A cancelled check leaves no domain document in the user data directory.
    QVERIFY(!QFileInfo::exists(m_userData.filePath(FileSystemUtil::DomainInfoFileName)));
}

void TestStartupWindow::closingAtRetryPromptGivesCancelledResult()
{
    // An error answer makes the attempt fail, which leads to the retry prompt.
    m_document.setResponse(DocumentTarget, 503, "busy");
    Cancellation cancellation;
    QWindow *window = StartupWindow::open(m_engine.get(), 0, "HTTP", &cancellation,
                                          dataDocument("WebAcquisitionWindow.qml"));
    QVERIFY(window);
    // The investigator reads the prompt, then closes the window.
    QString shown;
    QTimer reader;
    // An empty errorMessage means that the prompt is not up yet; the window is closed only once
    // there is a text to keep.
    connect(&reader, &QTimer::timeout, window, [&shown, window] {
        shown = window->property("errorMessage").toString();
        if (!shown.isEmpty())
            window->close();
    });
    reader.start(50);

    QVERIFY(!runCheck(window, &cancellation));

    // Closing at the prompt counts as giving up, so the document is not requested again.
    QCOMPARE(m_document.requests().size(), 1);
    QCOMPARE(shown, QStringLiteral("Could not load startup configuration from 127.0.0.1: "
                                   "HTTP error 503."));
}

QTEST_MAIN(TestStartupWindow)
#include "tst_startupwindow.moc"
