#include "capturesession.h"
#include "enginexvfbtestmain.h"
#include "logcapture.h"
#include "quickitemsearch.h"
#include "sqlite3program.h"

#include "controller/quillon.h"
#include "session/sessioninfo.h"
#include "process/startup/configuration.h"
#include "qmlmodels/sortfilterproxymodel.h"
#include "video/video.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

// The program's web acquisition content in its window on a 1920 x 1080 screen,
// with the real controller, engine and evidence recorder: what the
// investigator sees, and what the controller calls by name.
class TestContainer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void attachesFullScreenOnTheStartPage();
    void keepsAnA4Page_data();
    void keepsAnA4Page();
    void controllerCallsEveryFunctionByName();
    void progressPopupsBlockTheForm();
    void dualViewFillsABlankSplitTab();
    void browserRowKeepsOneCompanion_data();
    void browserRowKeepsOneCompanion();
    void navigationAddress_data();
    void navigationAddress();
    void goToUrlNavigatesTheView();
    void headerCountsTheRecording();
    void notificationsShowWelcomeThenBusy();
    void chainOfCustodyWidths();
    void chainOfCustodyColumnsFollowTheHandles();
    void rendererCrashNoticeDoesNotBlock();
    void screenshotsThroughShortcutAndMenu();
    void cancelledCommentMakesNothing();
    void commentKeptAndNotAskedAgain();
    void guardAndFailureMessage();
    void changedUserAgentReachesTheServer_data();
    void changedUserAgentReachesTheServer();
    void diagnosticsReportEachChange();
    void screenshotPaletteIsWhite();

private:
    template <typename T = QObject>
    T *part(const char *objectName) const
    {
        return m_root->findChild<T *>(QLatin1String(objectName));
    }
    QObject *mainView() const;
    QVariant call(const char *function, const QVariantList &arguments = {});
    QImage grabScreen(const QString &name) const;
    QObject *dialogWith(const char *objectName) const;
    QObject *openMessage(const QString &text) const;
    int custodyCount(const QString &description) const;

    std::unique_ptr<CaptureSession> m_session;
    Quillon *m_quillon = nullptr;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_root = nullptr;
};

namespace {

QByteArray page(const QByteArray &title, const QByteArray &body = "ok")
{
    return "<html><head><title>" + title + "</title></head><body style='margin:0'>" + body
           + "</body></html>";
}

} // namespace

void TestContainer::initTestCase()
{
    CaptureSession::Options options;
    options.configJson = QJsonDocument(QJsonObject{{"configuration", QJsonObject{}}}).toJson();
    m_session = std::make_unique<CaptureSession>(options);
    QVERIFY(m_session->isValid());
    m_quillon = m_session->quillon();
    // The capture session's own views stay out of sight: the content is looked at.
    m_session->grid()->setVisible(false);
    m_window = m_session->window();
    QVERIFY(m_window);
    m_root = qobject_cast<QQuickItem *>(m_session->fixture().engine()->rootObjects().value(0));
    QVERIFY(m_root);
    QCOMPARE(m_root->objectName(), QStringLiteral("webContainer"));

    LocalHttpServer &pages = m_session->pages();
    const QList<QPair<QByteArray, QByteArray>> html{{"Content-Type", "text/html"}};
    for (const QByteArray name : {"start", "one", "two"})
        pages.setResponse("/" + name, 200, page(name.toUpper()), html);
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // The first tab opened on the configured start page, none here.
    QTRY_VERIFY_WITH_TIMEOUT(mainView(), 30000);
    mainView()->setProperty("url", pages.url("/start"));
    QTRY_COMPARE_WITH_TIMEOUT(mainView()->property("title").toString(), QStringLiteral("START"),
                              30000);
}

void TestContainer::init()
{
    QVERIFY(m_session->waitUntilIdle());
    m_session->fixture().configuration()->setAsk4Comment(false);
}

void TestContainer::cleanupTestCase()
{
    m_session.reset();
}

QObject *TestContainer::mainView() const
{
    QVariant view;
    QMetaObject::invokeMethod(part("browser"), "currentTab", Q_RETURN_ARG(QVariant, view));
    return qvariant_cast<QObject *>(view);
}

QVariant TestContainer::call(const char *function, const QVariantList &arguments)
{
    QVariant result;
    QGenericArgument args[3];
    QList<QVariant> kept = arguments;
    for (int i = 0; i < kept.size() && i < 3; ++i)
        args[i] = Q_ARG(QVariant, kept[i]);
    const bool invoked = QMetaObject::invokeMethod(m_root, function,
                                                   Q_RETURN_ARG(QVariant, result), args[0],
                                                   args[1], args[2]);
    return invoked ? result : QVariant(QStringLiteral("<not invoked>"));
}

// What the screen shows once the window has drawn its latest state.
QImage TestContainer::grabScreen(const QString &name) const
{
    for (int frame = 0; frame < 2; ++frame) {
        QSignalSpy swapped(m_window, &QQuickWindow::frameSwapped);
        m_window->update();
        swapped.wait(5000);
    }
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    image.save(QStringLiteral(TEST_ARTIFACTS "/") + name + QStringLiteral(".png"));
    return image;
}

// The open dialog holding the item of that name.
QObject *TestContainer::dialogWith(const char *objectName) const
{
    QObject *item = nullptr;
    const auto found = [&] {
        item = m_root->findChild<QObject *>(QLatin1String(objectName));
        return item != nullptr && item->property("visible").toBool();
    };
    return CaptureSession::waitFor(found, 10000) ? item : nullptr;
}

// The message popup showing the text, once it is open.
QObject *TestContainer::openMessage(const QString &text) const
{
    QObject *found = nullptr;
    const auto showing = [&] {
        const QList<QObject *> popups = m_root->findChildren<QObject *>();
        for (QObject *popup : popups) {
            if (popup->property("message").toString() == text
                && popup->property("opened").toBool())
                found = popup;
        }
        return found != nullptr;
    };
    return CaptureSession::waitFor(showing, 10000) ? found : nullptr;
}

int TestContainer::custodyCount(const QString &description) const
{
    return static_cast<int>(m_session->custodyDescriptions().count(description));
}

void TestContainer::attachesFullScreenOnTheStartPage()
{
    QCOMPARE(m_window->geometry(), QRect(0, 0, 1920, 1080));
    QCOMPARE(m_window->visibility(), QWindow::FullScreen);
    QObject *container = part("container");
    QCOMPARE(container->property("widthMargin").toInt(), 199);
    QCOMPARE(container->property("heightMargin").toInt(), 0);
    // Recording started once: the session header is in the chain of custody.
    const QString header = QStringLiteral("Acquisition ID: ")
                           + m_session->fixture().session()->acquisitionId();
    QCOMPARE(custodyCount(header), 1);
    QCOMPARE(mainView()->property("title").toString(), QStringLiteral("START"));
    grabScreen(QStringLiteral("container-start"));
}

void TestContainer::keepsAnA4Page_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("widthMargin");
    QTest::addColumn<int>("heightMargin");
    QTest::newRow("wide") << QSize(1920, 1080) << 199 << 0;
    QTest::newRow("square") << QSize(1000, 1000) << 0 << 143;
}

void TestContainer::keepsAnA4Page()
{
    QFETCH(QSize, size);
    QFETCH(int, widthMargin);
    QFETCH(int, heightMargin);
    QQmlExpression unanchor(qmlContext(m_root), m_root,
                            QStringLiteral("anchors.fill = undefined; width = %1; height = %2")
                                .arg(size.width())
                                .arg(size.height()));
    unanchor.evaluate();
    QVERIFY(!unanchor.hasError());
    QObject *container = part("container");
    QCOMPARE(container->property("widthMargin").toInt(), widthMargin);
    QCOMPARE(container->property("heightMargin").toInt(), heightMargin);
    QQmlExpression(qmlContext(m_root), m_root, QStringLiteral("anchors.fill = parent")).evaluate();
    QTRY_COMPARE(m_root->size(), QSizeF(1920, 1080));
    QCOMPARE(container->property("widthMargin").toInt(), 199);
}

void TestContainer::controllerCallsEveryFunctionByName()
{
    const char *withoutArguments[] = {"closeVideoProgress",   "closeVideoProgressWithError",
                                      "openPageShotProgress", "closePageShotProgress",
                                      "openCrawlerProgress",  "closeCrawlerProgress"};
    for (const char *name : withoutArguments)
        QVERIFY2(call(name).toString() != QLatin1String("<not invoked>"), name);
    // The recorder's first frame starts the duration clock.
    QVERIFY(part("videoTimer")->property("running").toBool());

    QObject *view = mainView();
    QVERIFY(view);
    const QUrl one = m_session->pages().url("/one");
    call("go2Url", {one.toString()});
    QTRY_COMPARE_WITH_TIMEOUT(view->property("url").toUrl(), one, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(view->property("loading").toBool(), false, 30000);

    // The crawler's step is not built yet: it says so and records nothing.
    const QStringList before = m_session->custodyDescriptions();
    call("crawlClicker", {QStringLiteral("more"), QStringLiteral("Load more")});
    QObject *message = openMessage(QStringLiteral("This function is not built yet."));
    QVERIFY(message);
    QMetaObject::invokeMethod(message, "close");
    QCOMPARE(m_session->custodyDescriptions(), before);
}

void TestContainer::progressPopupsBlockTheForm()
{
    QQmlComponent component(m_session->fixture().engine());
    component.setData("import QtQuick.Controls\nPopup { modal: true; dim: false }",
                      QUrl(QStringLiteral("qrc:/TestPopup.qml")));
    QObject *first = component.create();
    QObject *second = component.create();
    QVERIFY(first && second);
    for (QObject *popup : {first, second}) {
        popup->setParent(m_root);
        popup->setProperty("parent", QVariant::fromValue<QObject *>(m_root));
    }
    LogCapture log;
    QObject *blocker = part("modalInputBlocker");
    auto *container = part<QQuickItem>("container");
    QMetaObject::invokeMethod(first, "open");
    QMetaObject::invokeMethod(second, "open");
    call("trackModalProgressPopup", {QVariant::fromValue(first)});
    QVERIFY(m_root->property("mainFormBlocked").toBool());
    QVERIFY(!container->isEnabled());
    QVERIFY(blocker->property("visible").toBool());
    call("trackModalProgressPopup", {QVariant::fromValue(second)});
    QCOMPARE(m_root->property("modalProgressPopupCount").toInt(), 2);

    // Hovering the Capture button opens nothing.
    auto *capture = part<QQuickItem>("captureButton");
    const QPoint centre = capture->mapToScene(QPointF(50, 17)).toPoint();
    QTest::mouseMove(m_window, centre);
    QVERIFY(!part("captureOptions")->property("visible").toBool());

    QMetaObject::invokeMethod(first, "close");
    QVERIFY(m_root->property("mainFormBlocked").toBool());
    QMetaObject::invokeMethod(second, "close");
    QTRY_VERIFY(!m_root->property("mainFormBlocked").toBool());
    QVERIFY(container->isEnabled());
    const QStringList counts = log.messagesContaining(QStringLiteral("modal-count-changed"));
    QCOMPARE(counts.size(), 4);
    delete first;
    delete second;
    QTest::mouseMove(m_window, QPoint(960, 1000));
}

void TestContainer::browserRowKeepsOneCompanion_data()
{
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("recorded");
    QTest::newRow("information") << QStringList{"toggleAcquisitionInformation"}
                                 << QStringList{"acquisitionInformationShown"}
                                 << "acquisitionInformationPanel" << 1;
    QTest::newRow("information, then closed")
        << QStringList{"toggleAcquisitionInformation", "toggleAcquisitionInformation"}
        << QStringList{} << "view" << 1;
    QTest::newRow("dual, then information")
        << QStringList{"toggleDual", "toggleAcquisitionInformation"}
        << QStringList{"acquisitionInformationShown"} << "acquisitionInformationPanel" << 1;
    QTest::newRow("information, then dual")
        << QStringList{"toggleAcquisitionInformation", "toggleDual"} << QStringList{"isDualShown"}
        << "view" << 1;
    QTest::newRow("cookies without deep collection")
        << QStringList{"toggleCookieTimeline"} << QStringList{} << "view" << 0;
    QTest::newRow("certificates without collection")
        << QStringList{"toggleAcquisitionInformation", "toggleTlsCertificateTimeline"}
        << QStringList{"acquisitionInformationShown"} << "acquisitionInformationPanel" << 1;
}

void TestContainer::browserRowKeepsOneCompanion()
{
    QFETCH(QStringList, operations);
    QFETCH(QStringList, open);
    QFETCH(QString, focus);
    QFETCH(int, recorded);
    const int before = custodyCount(QStringLiteral("User opened Acquisition Information"));
    for (const QString &operation : operations)
        call(operation.toLatin1().constData());
    const QStringList flags{"cookieTimelineShown", "tlsCertificateTimelineShown",
                            "webArchiveShown", "acquisitionInformationShown"};
    for (const QString &flag : flags)
        QCOMPARE(m_root->property(flag.toLatin1().constData()).toBool(), open.contains(flag));
    QCOMPARE(m_quillon->isDualShown(), open.contains(QStringLiteral("isDualShown")));
    QCOMPARE(custodyCount(QStringLiteral("User opened Acquisition Information")) - before,
             recorded);
    QQuickItem *expected = focus == QLatin1String("view")
                               ? qobject_cast<QQuickItem *>(mainView())
                               : part<QQuickItem>(focus.toLatin1().constData());
    const auto focused = [&] {
        for (QQuickItem *item = m_window->activeFocusItem(); item; item = item->parentItem()) {
            if (item == expected)
                return true;
        }
        return false;
    };
    QTRY_VERIFY(focused());
    // Back to the main browser alone.
    if (m_quillon->isDualShown())
        call("toggleDual");
    call("closeAcquisitionInformation");
}

void TestContainer::dualViewFillsABlankSplitTab()
{
    QObject *split = nullptr;
    QVariant splitTab;
    QTRY_VERIFY_WITH_TIMEOUT((QMetaObject::invokeMethod(part("splitBrowser"), "currentTab",
                                                        Q_RETURN_ARG(QVariant, splitTab)),
                              (split = qvariant_cast<QObject *>(splitTab)) != nullptr),
                             10000);
    QTRY_COMPARE_WITH_TIMEOUT(split->property("url").toString(), QStringLiteral("about:blank"),
                              10000);
    m_quillon->setIsURLShown(true);
    m_quillon->setIsUAShown(false);
    call("toggleDual");
    QVERIFY(m_quillon->isDualShown());
    QVERIFY(m_quillon->isURLShown() && m_quillon->isUAShown());
    QTRY_COMPARE_WITH_TIMEOUT(split->property("url").toUrl(), mainView()->property("url").toUrl(),
                              30000);
    QTRY_VERIFY_WITH_TIMEOUT(split->property("title").toString() == QLatin1String("ONE")
                                 && !split->property("loading").toBool(),
                             30000);
    grabScreen(QStringLiteral("container-dual"));
    call("toggleDual");
    QVERIFY(!m_quillon->isDualShown());
    QVERIFY(!m_quillon->isURLShown() && !m_quillon->isUAShown());

    // A split tab that shows a page keeps it.
    const QUrl shown = split->property("url").toUrl();
    call("go2Url", {m_session->pages().url("/two")});
    QTRY_COMPARE_WITH_TIMEOUT(mainView()->property("title").toString(), QStringLiteral("TWO"),
                              30000);
    call("toggleDual");
    QCOMPARE(split->property("url").toUrl(), shown);
    call("toggleDual");
}

void TestContainer::navigationAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("bare host") << "example.test"
                               << "http://example.test";
    QTest::newRow("host, port and path") << "example.test:8080/a"
                                         << "http://example.test:8080/a";
    QTest::newRow("about:blank") << "about:blank"
                                 << "http://about:blank";
    QTest::newRow("scheme") << "https://example.test/"
                            << "https://example.test/";
    QTest::newRow("file") << "file:///tmp/page.html"
                          << "file:///tmp/page.html";
    QTest::newRow("drive letter") << "C:\\pages\\a.html"
                                  << "C:\\pages\\a.html";
}

void TestContainer::navigationAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QCOMPARE(call("navigationAddress", {-1, typed}).toString(), address);
}

void TestContainer::goToUrlNavigatesTheView()
{
    QObject *view = mainView();
    const int pressed = custodyCount(QStringLiteral("User pressed Go To URL"));
    call("changeURL", {QVariant::fromValue(view), false});
    QCOMPARE(custodyCount(QStringLiteral("User pressed Go To URL")), pressed + 1);
    QObject *field = nullptr;
    QTRY_VERIFY((field = m_root->findChild<QObject *>(QStringLiteral("textUrl"))) != nullptr);
    const QUrl two = m_session->pages().url("/two");
    field->setProperty("text", two.toString().mid(QStringLiteral("http://").size()));
    QMetaObject::invokeMethod(m_root->findChild<QObject *>(QStringLiteral("okButton")), "clicked");
    QTRY_COMPARE_WITH_TIMEOUT(view->property("url").toUrl(), two, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(custodyCount(QStringLiteral("User navigated to page")) >= 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(view->property("loading").toBool(), false, 30000);
}

void TestContainer::headerCountsTheRecording()
{
    QObject *clock = part("systemTimeText");
    QTRY_VERIFY_WITH_TIMEOUT(!clock->property("text").toString().isEmpty(), 5000);
    QObject *duration = part("videoDurationText");
    QObject *timer = part("videoTimer");
    duration->setProperty("miliseconds", 3724000);
    QMetaObject::invokeMethod(timer, "triggered");
    QCOMPARE(duration->property("text").toString(),
             m_session->fixture().configuration()->isVideoEnabled ? QStringLiteral("01:02:05")
                                                                  : QStringLiteral("-"));
    for (const auto &[milliseconds, text] :
         {std::pair{3725000, "01:02:05"}, std::pair{360000000, "100:00:00"}}) {
        QVariant formatted;
        QMetaObject::invokeMethod(part("containerHeader"), "durationText",
                                  Q_RETURN_ARG(QVariant, formatted),
                                  Q_ARG(QVariant, milliseconds));
        QCOMPARE(formatted.toString(), QLatin1String(text));
    }
    QCOMPARE(part("identifierLabel")->property("text").toString(), QStringLiteral("ACQ ID: "));
    // The eight texts share the row; the identifier fits whole.
    const qreal share = (part<QQuickItem>("grid")->width() - 100) / 8;
    QCOMPARE(part<QQuickItem>("identifierValue")->width(), share);
    QVERIFY(!part("identifierValue")->property("truncated").toBool());
}

void TestContainer::notificationsShowWelcomeThenBusy()
{
    // The duration is set by hand here: the clock the recorder's start set going stops.
    part("videoTimer")->setProperty("running", false);
    QObject *duration = part("videoDurationText");
    QObject *welcome = part("welcometext");
    duration->setProperty("miliseconds", 10000);
    QTRY_VERIFY(welcome->property("visible").toBool());
    m_quillon->setBusyText(QStringLiteral("Closing Session"));
    m_quillon->setIsBusy(true);
    QVERIFY(!welcome->property("visible").toBool());
    QVERIFY(part("acquisitionNotificationBusyIndicator")->property("visible").toBool());
    QCOMPARE(part("busyText")->property("text").toString(), QStringLiteral("Closing Session"));
    for (const char *button : {"captureButton", "optionsButton", "stopButton"})
        QVERIFY2(!part<QQuickItem>(button)->isEnabled(), button);
    grabScreen(QStringLiteral("container-busy"));
    m_quillon->setIsBusy(false);
    // Once the controller's own work after the last load is done too.
    QVERIFY(m_session->waitUntilIdle());
    QTRY_VERIFY(welcome->property("visible").toBool());
    duration->setProperty("miliseconds", 11000);
    QVERIFY(!welcome->property("visible").toBool());
    duration->setProperty("miliseconds", 0);
}

void TestContainer::chainOfCustodyWidths()
{
    auto *table = part<QQuickItem>("tableView");
    const qreal w = table->width();
    auto width = [table](int column) {
        qreal value = 0;
        QMetaObject::invokeMethod(table, "columnWidth", Q_RETURN_ARG(qreal, value),
                                  Q_ARG(int, column));
        return value;
    };
    QCOMPARE(width(0), 150.0);
    QCOMPARE(width(1), 70.0);
    QCOMPARE(width(2), 70.0);
    QCOMPARE(width(3), w / 6);
    QCOMPARE(width(4), 350.0);
    QCOMPARE(width(5), std::max(50.0, w - (640 + w / 6)));
}

// The handles of the header's columns, left to right.
static QList<QQuickItem *> resizeHandles(QQuickItem *root)
{
    QList<QQuickItem *> handles = findQuickItems(root, QStringLiteral("headerResizeHandle"));
    std::sort(handles.begin(), handles.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
    });
    return handles;
}

void TestContainer::chainOfCustodyColumnsFollowTheHandles()
{
    const QList<QQuickItem *> handles = resizeHandles(m_root);
    QCOMPARE(handles.size(), 6);
    // The last column has no handle: no presses, the arrow cursor.
    QVERIFY(!handles.last()->property("enabled").toBool());
    QCOMPARE(handles.last()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(handles.first()->cursor().shape(), Qt::SplitHCursor);

    auto *table = part<QQuickItem>("tableView");
    auto width = [table](int column) {
        qreal value = 0;
        QMetaObject::invokeMethod(table, "columnWidth", Q_RETURN_ARG(qreal, value),
                                  Q_ARG(int, column));
        return value;
    };
    const auto drag = [&](int column, int dx) {
        const QPoint from = handles.at(column)->mapToScene(QPointF(2, 10)).toPoint();
        QTest::mousePress(m_window, Qt::LeftButton, {}, from);
        QTest::mouseMove(m_window, from + QPoint(dx, 0));
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    drag(0, 40);
    QTRY_COMPARE(width(0), 190.0);
    drag(0, -300);
    QTRY_COMPARE(width(0), 50.0);
    // The automatic column keeps its share, whatever its handle does.
    const qreal share = width(3);
    drag(3, 60);
    QCOMPARE(width(3), share);
    drag(0, 100);
    QTRY_COMPARE(width(0), 150.0);
}

void TestContainer::rendererCrashNoticeDoesNotBlock()
{
    const QString notice = QStringLiteral("The page renderer stopped; no capture was running.");
    emit m_quillon->rendererCrashMessageRequested(notice);
    QObject *message = openMessage(notice);
    QVERIFY(message);
    QCOMPARE(message->objectName(), QStringLiteral("rendererCrashMessage"));
    QVERIFY(!m_root->property("mainFormBlocked").toBool());
    QMetaObject::invokeMethod(message, "close");
}

void TestContainer::screenshotsThroughShortcutAndMenu()
{
    const int screenshots = custodyCount(QStringLiteral("User pressed Screenshot"));
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::keyClick(m_window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(custodyCount(QStringLiteral("User pressed Screenshot")),
                              screenshots + 1, 30000);
    QVERIFY(m_session->waitUntilIdle());
    // The same from the menu's signal.
    QMetaObject::invokeMethod(part("captureOptions"), "doScreenshot");
    QTRY_COMPARE_WITH_TIMEOUT(custodyCount(QStringLiteral("User pressed Screenshot")),
                              screenshots + 2, 30000);
    QVERIFY(m_session->waitUntilIdle());
}

void TestContainer::cancelledCommentMakesNothing()
{
    m_session->fixture().configuration()->setAsk4Comment(true);
    const QStringList before = m_session->custodyDescriptions();
    QMetaObject::invokeMethod(part("captureOptions"), "pageshot");
    QObject *field = nullptr;
    QTRY_VERIFY((field = m_root->findChild<QObject *>(QStringLiteral("evidenceCommentField")))
                != nullptr);
    grabScreen(QStringLiteral("container-comment"));
    QObject *cancel = m_root->findChild<QObject *>(QStringLiteral("evidenceCommentCancelButton"));
    QVERIFY(cancel);
    QMetaObject::invokeMethod(cancel, "clicked");
    QTRY_VERIFY(m_root->findChild<QObject *>(QStringLiteral("evidenceCommentField")) == nullptr);
    QCOMPARE(m_session->custodyDescriptions(), before);
    QVERIFY(!part("captureOptions")->property("inAction").toBool());
    QVERIFY(m_quillon->evidenceComment().isEmpty());
}

void TestContainer::commentKeptAndNotAskedAgain()
{
    Configuration *config = m_session->fixture().configuration().data();
    config->setAsk4Comment(true);
    const int screenshots = custodyCount(QStringLiteral("User pressed Screenshot"));
    QMetaObject::invokeMethod(part("captureOptions"), "screenshot");
    QObject *field = dialogWith("evidenceCommentField");
    QVERIFY(field);
    // Nothing is recorded while the investigator writes.
    QCOMPARE(custodyCount(QStringLiteral("User pressed Screenshot")), screenshots);
    field->setProperty("text", QStringLiteral("first line\r\n\nsecond line"));
    m_root->findChild<QObject *>(QStringLiteral("evidenceCommentDontAskAgain"))
        ->setProperty("checked", true);
    QMetaObject::invokeMethod(
        m_root->findChild<QObject *>(QStringLiteral("evidenceCommentOkButton")), "clicked");
    QTRY_COMPARE_WITH_TIMEOUT(custodyCount(QStringLiteral("User pressed Screenshot")),
                              screenshots + 1, 30000);
    QVERIFY(m_session->waitUntilIdle());
    QVERIFY(!config->ask4Comment());
    const QStringList comments = runSqlite3(m_session->fixture().databasePath(),
                                            QStringLiteral("SELECT Comment FROM EvidenceMeta"));
    QVERIFY2(comments.contains(QStringLiteral("first line second line")),
             qPrintable(comments.join('|')));
    // The next capture asks nothing.
    QMetaObject::invokeMethod(part("captureOptions"), "screenshot");
    QTRY_COMPARE_WITH_TIMEOUT(custodyCount(QStringLiteral("User pressed Screenshot")),
                              screenshots + 2, 30000);
    QVERIFY(m_session->waitUntilIdle());
}

void TestContainer::guardAndFailureMessage()
{
    QObject *menu = part("captureOptions");
    const QStringList before = m_session->custodyDescriptions();
    menu->setProperty("inAction", true);
    for (const char *capture : {"screenshot", "manualScreenshot", "pageshot"})
        QMetaObject::invokeMethod(menu, capture);
    QCOMPARE(m_session->custodyDescriptions(), before);

    const QString reason = QStringLiteral("The page could not be prepared for the capture.");
    emit m_quillon->pageCapturePreparationFailed(reason);
    QVERIFY(!menu->property("inAction").toBool());
    QObject *message = openMessage(reason);
    QVERIFY(message);
    grabScreen(QStringLiteral("container-failure-message"));
    QMetaObject::invokeMethod(message, "close");
}

void TestContainer::changedUserAgentReachesTheServer_data()
{
    QTest::addColumn<QString>("agent");
    QTest::newRow("changed") << "CaseAgent/7.1 (investigation)";
    QTest::newRow("empty") << "";
}

void TestContainer::changedUserAgentReachesTheServer()
{
    QFETCH(QString, agent);
    Configuration *config = m_session->fixture().configuration().data();
    const int pressed = custodyCount(QStringLiteral("User pressed Change UA"));
    call("changeUserAgent", {false});
    QCOMPARE(custodyCount(QStringLiteral("User pressed Change UA")), pressed + 1);
    QObject *field = dialogWith("userAgentField");
    QVERIFY(field);
    field->setProperty("text", agent);
    QMetaObject::invokeMethod(m_root->findChild<QObject *>(QStringLiteral("okButton")), "clicked");
    QTRY_COMPARE(config->defaultAgent(), agent);
    QCOMPARE(config->lastDefaultAgent(), agent);

    LocalHttpServer &pages = m_session->pages();
    const qsizetype seen = pages.requests().size();
    mainView()->setProperty("url", pages.url(QStringLiteral("/one?agent=%1").arg(seen)));
    QTRY_VERIFY_WITH_TIMEOUT(pages.requests().size() > seen, 30000);
    const QByteArray sent = pages.requests().constLast().header("User-Agent");
    if (agent.isEmpty()) {
        // The engine's own agent, without the engine's name in it.
        QVERIFY(!sent.isEmpty());
        QVERIFY2(!sent.contains("QtWebEngine"), sent.constData());
    } else {
        QCOMPARE(sent, agent.toUtf8());
    }
    QTRY_COMPARE_WITH_TIMEOUT(mainView()->property("loading").toBool(), false, 30000);
}

void TestContainer::diagnosticsReportEachChange()
{
    LogCapture log;
    m_quillon->setIsBusy(true);
    m_quillon->setIsBusy(true);
    m_quillon->setIsBusy(false);
    QCOMPARE(log.messagesContaining(QStringLiteral("busy-changed")).size(), 2);
}

void TestContainer::screenshotPaletteIsWhite()
{
    grabScreen(QStringLiteral("container-normal"));
    m_quillon->setIsScreenshot(true);
    QCOMPARE(part("identifierLabel")->property("text").toString(),
             QStringLiteral("EVIDENCE ID: "));
    QCOMPARE(part("grid")->property("color").value<QColor>(), QColor(Qt::white));
    // The chain of custody's box is white once drawn.
    auto *chain = part<QQuickItem>("controlChain");
    const QPoint inBox =
        chain->mapToScene(QPointF(chain->width() - 20, chain->height() - 3)).toPoint();
    QTRY_COMPARE(grabScreen(QStringLiteral("container-screenshot-palette")).pixelColor(inBox),
                 QColor(Qt::white));
    m_quillon->setIsScreenshot(false);
}

int main(int argc, char **argv)
{
    // As the program's start-up registers them.
    const auto types = [] {
        Video::registerQmlType();
        SortFilterProxyModel::registerQmlTypes();
    };
    return runEngineTestOnOwnXvfb<TestContainer>(argc, argv, types, QSize(1920, 1080));
}

#include "tst_container.moc"
