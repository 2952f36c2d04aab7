#include "reviewwindowsession.h"

#include "canarywatcher.h"
#include "enginetestsupport.h"
#include "hostilecontent.h"
#include "loopbacktrap.h"
#include "reviewableacquisition.h"
#include "scriptedreviewdialogs.h"
#include "signalwait.h"
#include "testfiles.h"

#include "controller/quillon.h"
#include "custody/chain/loggerhtml.h"
#include "session/storage.h"

#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWebEngineProfile>
#include <QWebEngineLoadingInfo>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

using Call = ScriptedReviewDialogs::Call;

namespace {

// Asks a view's page in the application world, where the program's own scripts run.
const QByteArray AskerDocument = R"(
import QtQuick
import QtWebEngine

QtObject {
    property var answer
    property bool answered: false

    function ask(view, script) {
        answered = false
        view.runJavaScript(script, WebEngineScript.ApplicationWorld,
                           function(result) { answer = result; answered = true })
    }
}
)";

const QString MarkupText = QStringLiteral("<img src=x onerror=alert(1)><b>bold</b>");

// Logger rows: time stamp, type, description, URL, file name, hash. Markup and an empty
// cell come as they were recorded.
QJsonArray loggedRows()
{
    return {QJsonArray{"2026-12-17 09:01:00", "System", "Acquisition started", "", "", ""},
            QJsonArray{"2026-12-17 09:02:00", "User", MarkupText, "https://a.localhost/",
                       "page.html", QString(64, QLatin1Char('a'))},
            QJsonArray{"2026-12-17 09:03:00", "constructor", "A type of no class", "", "", ""}};
}

// The page as the logger writes it, from its own template.
QByteArray loggerPage(const QString &data)
{
    return LoggerHtml::loadTemplate().replace(QStringLiteral("%%DATA%%"), data).toUtf8();
}

// The view as it draws itself, kept for a person to look at once the check passes: the
// window's grab leaves out what its frame's mask layer draws offscreen.
bool saveViewOnceDrawn(QQuickItem *view, const QString &name,
                       const std::function<bool(const QImage &)> &drawn)
{
    QImage kept;
    const bool shown = EngineTestSupport::waitForPaint(view, [&](const QImage &image) {
        kept = image;
        return drawn(image);
    });
    return shown && QDir().mkpath(TEST_ARTIFACTS)
           && kept.save(QDir(TEST_ARTIFACTS).filePath(name + QStringLiteral(".png")));
}

// Anything drawn on the page's background. The engine's error page fills in its texts by
// its own script, which the review's profile does not run: only its button's outline shows.
bool showsMoreThanItsBackground(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != image.pixel(0, 0))
                return true;
    return false;
}

bool showsPage(const QImage &image)
{
    return HostileContent::shows(image, HostileContent::PageColour);
}

// Opens desktop URLs in place of the desktop, keeping them.
class DesktopOpens : public QObject
{
    Q_OBJECT
public:
    DesktopOpens() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~DesktopOpens() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace

// The REPORT and COC pages in the real review window over the real controller: the report
// loads once, at its first visit, and only its print and download reach the controller; the
// custody log loads with the window and the program draws its rows, as text. Hostile
// report and log reach no network and no canary, and the review writes nothing into the
// acquisition.
class TestReviewWindowReportCoc : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void reportLoadsOnceAtItsFirstVisit();
    void reportLinkDoesNotNavigate();
    void reportPrintOpensTheShownReport();
    void reportDownloadSavesTheReport();
    void missingReportShowsTheErrorPageAndSavesNothing();
    void logDrawsItsRows_data();
    void logDrawsItsRows();
    void logDownloadSavesTheLog();
    void tamperedLogReachesNothing();
    void reviewEndedWhileTheLogLoads();

private:
    // The acquisition written, the window not yet open.
    bool prepareReview();
    // A review whose report and log are written before the window opens (none when empty).
    bool openReview(const QByteArray &report, const QByteArray &log);
    QString reportPath() const { return m_review->fixture().storage()->AcquisitionReport("pdf"); }
    QString logPath() const { return m_review->fixture().storage()->ActivityHtmlFile(); }
    QQuickWebEngineView *view(const QString &objectName) const;
    bool showReport();
    bool waitForRows();
    QVariant ask(const QString &viewName, const QString &script);
    bool saveThroughTheView(const QString &viewName, const QString &destination);
    void closeReview();

    LoopbackTrap m_trap;
    QTemporaryDir m_outside;
    std::unique_ptr<ReviewWindowSession> m_review;
    std::shared_ptr<ScriptedReviewDialogs::Script> m_script;
    std::unique_ptr<QObject> m_asker;
    QHash<QString, QString> m_before;
};

void TestReviewWindowReportCoc::initTestCase()
{
    QVERIFY(m_trap.port() != 0);
    QVERIFY(m_outside.isValid());
}

void TestReviewWindowReportCoc::cleanup()
{
    closeReview();
}

bool TestReviewWindowReportCoc::prepareReview()
{
    m_review = std::make_unique<ReviewWindowSession>();
    return m_review->isPrepared();
}

bool TestReviewWindowReportCoc::openReview(const QByteArray &report, const QByteArray &log)
{
    if (!m_review && !prepareReview())
        return false;
    if ((!report.isEmpty() && !putFile(reportPath(), report))
        || (!log.isEmpty() && !putFile(logPath(), log)))
        return false;
    m_before = folderDigests(m_review->fixture().acquisitionFolder());
    Quillon *quillon = m_review->open();
    if (!quillon)
        return false;
    m_script = std::make_shared<ScriptedReviewDialogs::Script>();
    quillon->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(m_script));
    QQmlComponent component(m_review->fixture().engine());
    component.setData(AskerDocument, QUrl(QStringLiteral("qrc:/TestReviewAsker.qml")));
    m_asker.reset(component.create());
    return m_asker != nullptr;
}

// Whatever a page did, the acquisition keeps every byte.
void TestReviewWindowReportCoc::closeReview()
{
    if (!m_review)
        return;
    if (m_review->window())
        QCOMPARE(folderDigests(m_review->fixture().acquisitionFolder()), m_before);
    m_asker.reset();
    m_review.reset();
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

QQuickWebEngineView *TestReviewWindowReportCoc::view(const QString &objectName) const
{
    return qobject_cast<QQuickWebEngineView *>(m_review->item(objectName));
}

// Opens REPORT and waits for the report's load to end, true when it succeeded.
bool TestReviewWindowReportCoc::showReport()
{
    QQuickWebEngineView *report = view("reportImage");
    if (!m_review->click("reportTabButton"))
        return false;
    const auto ended = [report] {
        return report->url().isValid() && !report->isLoading()
               && report->property("loaded").toBool();
    };
    return SignalWait::until(report, &QQuickWebEngineView::loadingChanged, ended, 30000)
           && !report->property("successfulDownloadUrl").toString().isEmpty();
}

bool TestReviewWindowReportCoc::waitForRows()
{
    QQuickItem *page = m_review->item("logsTab");
    QSignalSpy drawn(page, SIGNAL(rowsDrawn(int)));
    return page->property("drawnRows").toInt() >= 0 || drawn.wait(30000);
}

QVariant TestReviewWindowReportCoc::ask(const QString &viewName, const QString &script)
{
    QSignalSpy answered(m_asker.get(), SIGNAL(answeredChanged()));
    QMetaObject::invokeMethod(m_asker.get(), "ask",
                              Q_ARG(QVariant, QVariant::fromValue<QObject *>(view(viewName))),
                              Q_ARG(QVariant, script));
    if (!m_asker->property("answered").toBool() && !answered.wait(30000))
        return QStringLiteral("no answer");
    return m_asker->property("answer");
}

// The engine's own save of the shown page, as the PDF viewer's download raises it.
bool TestReviewWindowReportCoc::saveThroughTheView(const QString &viewName,
                                                   const QString &destination)
{
    m_script->savePaths << destination;
    const qsizetype before = m_script->callsOf(Call::Save).size();
    view(viewName)->triggerWebAction(QQuickWebEngineView::SavePage);
    return QTest::qWaitFor([&] { return m_script->callsOf(Call::Save).size() > before; }, 30000);
}

// Nothing before the first visit; then one load however often the page comes back.
void TestReviewWindowReportCoc::reportLoadsOnceAtItsFirstVisit()
{
    QVERIFY(openReview(HostileContent::pdf(m_trap.port()), {}));
    QQuickWebEngineView *report = view("reportImage");
    QVERIFY(report);
    QCOMPARE(report->url(), QUrl());
    QVERIFY(!report->property("loaded").toBool());
    int started = 0;
    connect(report, &QQuickWebEngineView::loadingChanged, this,
            [&started](const QWebEngineLoadingInfo &load) {
                started += load.status() == QWebEngineLoadingInfo::LoadStartedStatus;
            });
    QVERIFY(showReport());
    QCOMPARE(report->url().toString(),
             m_review->fixture().controller()->reviewFileUrl(reportPath()));
    QVERIFY(saveViewOnceDrawn(report, "report", showsPage));
    QVERIFY(m_review->click("cocTabButton"));
    QVERIFY(m_review->click("reportTabButton"));
    disconnect(report, &QQuickWebEngineView::loadingChanged, this, nullptr);
    QCOMPARE(started, 1);
    QCOMPARE(m_trap.connections() + m_trap.datagrams(), 0);
}

// The report links its whole page to the trap: a click there leaves the report shown.
void TestReviewWindowReportCoc::reportLinkDoesNotNavigate()
{
    QVERIFY(openReview(HostileContent::pdf(m_trap.port()), {}));
    QVERIFY(showReport());
    QQuickWebEngineView *report = view("reportImage");
    const QUrl shown = report->url();
    QVERIFY(EngineTestSupport::waitForPaint(report, showsPage));
    QSignalSpy navigations(report, &QQuickWebEngineView::navigationRequested);
    const QPointF centre = report->mapToScene(QPointF(report->width() / 2, report->height() / 2));
    QTest::mouseClick(m_review->window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    QVERIFY(navigations.wait(15000));
    QVERIFY(SignalWait::until(
        report, &QQuickWebEngineView::loadingChanged, [report] { return !report->isLoading(); },
        30000));
    QCOMPARE(report->url(), shown);
    QCOMPARE(report->property("successfulDownloadUrl").toUrl(), shown);
    QCOMPARE(m_trap.connections() + m_trap.datagrams(), 0);
}

// Qt 6.4's viewer has no print button: its print request is raised as the engine sends it.
void TestReviewWindowReportCoc::reportPrintOpensTheShownReport()
{
    QVERIFY(openReview(HostileContent::pdf(m_trap.port()), {}));
    DesktopOpens desktop;
    QQuickWebEngineView *report = view("reportImage");
    emit report->printRequested();
    QVERIFY(desktop.opened.isEmpty());
    QVERIFY(showReport());
    emit report->printRequested();
    QCOMPARE(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(reportPath())});
}

void TestReviewWindowReportCoc::reportDownloadSavesTheReport()
{
    QVERIFY(openReview(HostileContent::pdf(m_trap.port()), {}));
    QVERIFY(showReport());
    const QString destination = m_outside.filePath("report-copy.pdf");
    QVERIFY(saveThroughTheView("reportImage", destination));
    QCOMPARE(readFile(destination), readFile(reportPath()));
}

// No report: the engine's own error page, no download and no print.
void TestReviewWindowReportCoc::missingReportShowsTheErrorPageAndSavesNothing()
{
    QVERIFY(openReview({}, {}));
    QVERIFY(!QFileInfo::exists(reportPath()));
    DesktopOpens desktop;
    QVERIFY(!showReport());
    QQuickWebEngineView *report = view("reportImage");
    QVERIFY(!report->url().isEmpty());
    QVERIFY(saveViewOnceDrawn(report, "report-missing", showsMoreThanItsBackground));
    const QString destination = m_outside.filePath("missing-report.pdf");
    m_script->savePaths << destination;
    // The window's handler runs in the emission, before the spy hears it.
    QSignalSpy downloads(report->profile(), &QQuickWebEngineProfile::downloadRequested);
    report->triggerWebAction(QQuickWebEngineView::SavePage);
    if (downloads.isEmpty())
        downloads.wait(15000);
    emit report->printRequested();
    QVERIFY(m_script->calls.isEmpty());
    QVERIFY(!QFileInfo::exists(destination));
    QVERIFY(desktop.opened.isEmpty());
}

void TestReviewWindowReportCoc::logDrawsItsRows_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("rows");
    QTest::newRow("logged rows") << LoggerHtml::scriptSafeJson(loggedRows()) << 3;
    QTest::newRow("no rows") << "[]" << 0;
    QTest::newRow("rows of five texts") << R"([["a","b","c","d","e"]])" << 0;
    QTest::newRow("a number in a row") << R"([["a","b","c","d","e",6]])" << 0;
    QTest::newRow("broken JSON") << R"([["a","b","c","d","e","f"],)" << 0;
}

// The page's own script never runs; the program draws every row, each cell as text.
void TestReviewWindowReportCoc::logDrawsItsRows()
{
    QFETCH(QString, data);
    QFETCH(int, rows);
    QVERIFY(openReview({}, loggerPage(data)));
    QVERIFY(waitForRows());
    QCOMPARE(m_review->item("logsTab")->property("drawnRows").toInt(), rows);
    QVERIFY(m_review->click("cocTabButton"));
    // The log's own page background, white, shows once the view draws.
    QVERIFY(saveViewOnceDrawn(view("logView"), QStringLiteral("coc-") + QTest::currentDataTag(),
                              [](const QImage &image) {
                                  return HostileContent::shows(image, Qt::white);
                              }));
    QCOMPARE(ask("logView", "document.querySelectorAll('#activity-rows tr').length").toInt(),
             rows);
    if (rows == 0)
        return;
    // Display order: time stamp, type, description, file, hash, URL; empty cells as a dash.
    const QStringList second = ask("logView", "Array.from(document.querySelectorAll("
                                              "'#activity-rows tr')[1].cells).map("
                                              "function(c){return c.textContent})")
                                   .toStringList();
    QCOMPARE(second, (QStringList{"2026-12-17 09:02:00", "User", MarkupText, "page.html",
                                  QString(64, QLatin1Char('a')), "https://a.localhost/"}));
    QCOMPARE(ask("logView", "document.querySelectorAll('#activity-rows td *').length").toInt(), 0);
    QCOMPARE(
        ask("logView", "document.querySelector('#activity-rows td.empty').textContent").toString(),
        QString(QChar(0x2014)));
    QCOMPARE(
        ask("logView", "document.querySelectorAll('#activity-rows td.type-User').length").toInt(),
        1);
}

void TestReviewWindowReportCoc::logDownloadSavesTheLog()
{
    QVERIFY(openReview({}, loggerPage(LoggerHtml::scriptSafeJson(loggedRows()))));
    QVERIFY(waitForRows());
    const QString destination = m_outside.filePath("log-copy.html");
    QVERIFY(saveThroughTheView("logView", destination));
    QCOMPARE(readFile(destination), readFile(logPath()));
}

// A log rewritten to get out: every vector of the hostile page, its rows raw markup in the
// script, which the page never runs and the program shows as text.
void TestReviewWindowReportCoc::tamperedLogReachesNothing()
{
    QVERIFY(prepareReview());
    CanaryWatcher watcher;
    QVERIFY(watcher.isValid());
    const QStringList folders{m_review->fixture().acquisitionFolder() + "/Evidences/canaries",
                              m_outside.filePath("canaries")};
    for (const QString &folder : folders) {
        const QStringList canaries = HostileContent::writeCanaries(folder);
        QVERIFY(!canaries.isEmpty());
        for (const QString &canary : canaries)
            QVERIFY(watcher.watch(canary));
    }
    const QString markupRow =
        QStringLiteral(R"(["<img src=http://row.localhost:%1/>",)"
                       R"("<script>document.title='r'<\/script>","<b>bold</b>","","",""])")
            .arg(m_trap.port());
    QByteArray page = HostileContent::page(m_trap.port(), folders);
    page.replace("</body>", "<table><tbody id=\"activity-rows\"></tbody></table><script>"
                            "const data = ["
                                + markupRow.toUtf8() + "];</script></body>");
    QVERIFY(openReview({}, page));
    watcher.reset();
    QVERIFY(waitForRows());
    QCOMPARE(m_review->item("logsTab")->property("drawnRows").toInt(), 1);
    QVERIFY(m_review->click("cocTabButton"));
    QQuickWebEngineView *log = view("logView");
    QVERIFY(saveViewOnceDrawn(log, "coc-tampered", showsPage));
    const QImage grab(QDir(QStringLiteral(TEST_ARTIFACTS)).filePath("coc-tampered.png"));
    QVERIFY(!HostileContent::shows(grab, HostileContent::CanaryColour));
    QVERIFY(!HostileContent::shows(grab, HostileContent::ScriptColour));
    QVERIFY(log->title() != HostileContent::ScriptTitle);
    QCOMPARE(ask("logView", "document.querySelectorAll('#activity-rows td *').length").toInt(), 0);
    QCOMPARE(ask("logView", "document.querySelector('#activity-rows td').textContent").toString(),
             QStringLiteral("<img src=http://row.localhost:%1/>").arg(m_trap.port()));
    // A last, blocked request: whatever the page asked for came before it.
    const QUrl probe(QStringLiteral("http://probe.localhost:%1/last").arg(m_trap.port()));
    log->setUrl(probe);
    QVERIFY(SignalWait::until(
        log, &QQuickWebEngineView::loadingChanged, [log] { return !log->isLoading(); }, 30000));
    QVERIFY2(m_trap.connections() == 0, m_trap.received().join("\n---\n").constData());
    QCOMPARE(m_trap.datagrams(), 0);
    QCOMPARE(watcher.touched(), QStringList());
}

// The window goes at once, as on an EXIT right after the start, while the engine still turns
// the refused missing log into its error page.
void TestReviewWindowReportCoc::reviewEndedWhileTheLogLoads()
{
    QVERIFY(openReview({}, {}));
    QVERIFY(!QFileInfo::exists(logPath()));
    closeReview();
}

ENGINE_WIDGETS_TEST_MAIN(TestReviewWindowReportCoc)

#include "tst_reviewwindowreportcoc.moc"
