#include "barspage.h"
#include "captureharness.h"
#include "controllerdownloads.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "pdftext.h"
#include "rowpage.h"
#include "scrapperprobe.h"
#include "testfiles.h"
#include "videotestsupport.h"

#include "capture/image.h"
#include "enginebridge/webviewadapter.h"
#include "foundation/systemvars.h"
#include "osint/scrapper.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "video/cookieexporter.h"
#include "video/video.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QQuickWebEngineProfile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <memory>

#include <signal.h>

// The second-generation page shot on real pages served locally, with the
// controller's download handler and a real Scrapper beside the engine.
class tst_PageShot : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void tallPageComesInScreensWithTheLastCropped_data();
    void tallPageComesInScreensWithTheLastCropped();
    void barsHideNoRow_data();
    void barsHideNoRow();
    void stampNamesThePageOfTheCurrentSide_data();
    void stampNamesThePageOfTheCurrentSide();
    void pageWithinOneScreenIsOneImage_data();
    void pageWithinOneScreenIsOneImage();
    void preparationLandsInTheShotsFolder_data();
    void preparationLandsInTheShotsFolder();
    void settleTimeOnlyWhenAsked_data();
    void settleTimeOnlyWhenAsked();
    void pageChangeStopsTheCheckedShot_data();
    void pageChangeStopsTheCheckedShot();
    void stopDuringSettleTimeSkipsEveryStep();
    void plainShotNeverDeliversANullImage();
    void shotWithoutAViewCancelsBeforeAnything_data();
    void shotWithoutAViewCancelsBeforeAnything();
    void videoDownloadEndsWithinTheShot();
    void stoppedShotDoesNotWaitForTheDownload();
    void eventsRunWhileTheShotWaitsForTheDownload_data();
    void eventsRunWhileTheShotWaitsForTheDownload();

private:
    enum class Form { Plain, Checked };

    QUrl serveRows(int height);
    QUrl serveBarsPage(int height, const BarsPage::Bars &bars);
    bool open(const QUrl &url);
    // The page opened and painted, row 0 at that line of the view.
    bool openPainted(const QUrl &url, int rowZeroLine);
    // A row page of that height opened and painted.
    bool openRows(int height);
    void shoot(Form form, const QString &folder = QString(), double ratio = 1,
               bool wait = false);
    QString evidenceFolder() const;
    QString pdfPath(const QString &folder) const;

    LocalHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<CaptureHarness> m_harness;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<ControllerDownloads> m_downloads;
    std::unique_ptr<Scrapper> m_scrapper;
};

namespace {

constexpr int ViewWidth = 400;
constexpr int ViewHeight = 900;
constexpr int Header = 30; // the stamp band above every image
const QString Host = QStringLiteral("pageshot.localhost");
const QString BeforeShotTitle = QStringLiteral("before shot");

const QString PushState = QStringLiteral("history.pushState({}, '', '/pushed');");

// The domain's before-page-shot script marks the page's title.
const QByteArray DomainSettingsFile = R"({"domains":[{"pageshot.localhost":
    {"screenshot":{"script.before":"document.title = 'before shot';"}}}]})";

const LocalHttpServer::Headers Html = {{"Content-Type", "text/html; charset=utf-8"}};

constexpr int BarRows = 9000;
constexpr int ScreenOverlap = 50; // rows a screen repeats of the one before

// The page row shown at image row y below the stamp; -1 when none.
int rowAt(const QImage &image, int y)
{
    return RowPage::rowOf(image.pixel(RowPage::RowsWidth / 2, Header + y));
}

// Whether the image's stamp band is the one the engine draws for that page.
bool stampedAs(const QImage &image, bool last, int page, SessionInfo *session, const QString &url)
{
    QImage blank(image.width(), 1, image.format());
    blank.fill(Qt::white);
    const QImage expected = Image::addImageMeta(blank, last, page, session, url);
    return image.copy(0, 0, image.width(), Header) == expected.copy(0, 0, image.width(), Header);
}

// A4 pages needed for the images drawn at the full page width, one below the other.
int a4PagesFor(const QList<CaptureHarness::Image> &images)
{
    const QSizeF page = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    double pages = 0;
    for (const CaptureHarness::Image &shot : images)
        pages += shot.image.height() * page.width() / shot.image.width() / page.height();
    return int(std::ceil(pages));
}

// A server on a thread of its own: it answers yt-dlp whatever the engine's
// thread is doing.
class ServerThread
{
public:
    ServerThread()
    {
        m_thread.start();
        m_server->moveToThread(&m_thread);
    }
    ~ServerThread()
    {
        m_server->deleteLater();
        m_thread.quit();
        m_thread.wait();
    }
    LocalHttpServer *server() const { return m_server; }
    bool listen()
    {
        bool listening = false;
        QMetaObject::invokeMethod(
            m_server, [this, &listening] { listening = m_server->listen(); },
            Qt::BlockingQueuedConnection);
        return listening;
    }

private:
    QThread m_thread;
    LocalHttpServer *m_server = new LocalHttpServer;
};

// The A4 PDF's writer ends the file only once the shot waits for it, right
// before the shot waits for yt-dlp.
bool pdfFinished(const QString &path)
{
    return readFile(path).trimmed().endsWith("%%EOF");
}

// The attempts of the folder's one yt-dlp status record; empty without one.
QJsonArray statusAttempts(const QString &folder)
{
    const QStringList records = fileNames(folder).filter(QStringLiteral(".yt-dlp-status.json"));
    if (records.size() != 1)
        return {};
    const QJsonDocument status =
        QJsonDocument::fromJson(readFile(QDir(folder).filePath(records.constFirst())));
    return status.object().value(QStringLiteral("Attempts")).toArray();
}

} // namespace

void tst_PageShot::init()
{
    if (!m_server.port())
        QVERIFY(m_server.listen());
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_harness = std::make_unique<CaptureHarness>(CaptureHarness::Files{DomainSettingsFile, "{}"},
                                                 QSize(ViewWidth, ViewHeight));
    m_storage = std::make_unique<Storage>(m_harness->session(), m_root->path(), false);
    // The controller makes the evidence folder before any capture into it.
    QVERIFY(QDir().mkpath(evidenceFolder()));
    const QString downloads = m_root->filePath(QStringLiteral("downloads"));
    QVERIFY(QDir().mkpath(downloads));
    m_downloads = std::make_unique<ControllerDownloads>(
        m_harness->engine(), m_harness->left()->profile(), downloads,
        m_harness->session()->evidenceId());
    m_scrapper = std::make_unique<Scrapper>();
}

void tst_PageShot::cleanup()
{
    m_scrapper.reset();
    m_downloads.reset();
    m_storage.reset();
    m_harness.reset();
    m_root.reset();
}

QUrl tst_PageShot::serveRows(int height)
{
    RowPage::Options options;
    options.height = height;
    const QByteArray target = "/rows-" + QByteArray::number(height) + ".html";
    m_server.setResponse(target, 200, RowPage::html(options), Html);
    return QUrl(m_server.url(QString::fromLatin1(target), Host));
}

QUrl tst_PageShot::serveBarsPage(int height, const BarsPage::Bars &bars)
{
    const QByteArray target = "/bars-" + QByteArray::number(bars.header) + "-"
                              + QByteArray::number(bars.stickyTop) + "-"
                              + QByteArray::number(bars.footer) + "-"
                              + QByteArray::number(bars.stickyBottom) + ".html";
    m_server.setResponse(target, 200, BarsPage::html(height, bars), Html);
    return QUrl(m_server.url(QString::fromLatin1(target), Host));
}

// The page in the left view, the view current, a fresh capture context.
bool tst_PageShot::open(const QUrl &url)
{
    if (!m_harness->load(m_harness->left(), url))
        return false;
    Vevovovir *engine = m_harness->engine();
    engine->setWebViews(QVariant::fromValue<QObject *>(m_harness->left()), QVariant());
    engine->_currentSide = Enums::SideTypes::Left;
    engine->resetCaptureContext();
    return true;
}

bool tst_PageShot::openPainted(const QUrl &url, int rowZeroLine)
{
    // A shot of a view not painted yet would take a blank picture.
    const auto painted = [rowZeroLine](const QImage &image) {
        return RowPage::rowOf(image.pixel(RowPage::RowsWidth / 2, rowZeroLine)) == 0;
    };
    return open(url) && EngineTestSupport::waitForPaint(m_harness->left(), painted);
}

bool tst_PageShot::openRows(int height)
{
    return openPainted(serveRows(height), 0);
}

void tst_PageShot::shoot(Form form, const QString &folder, double ratio, bool wait)
{
    Vevovovir *engine = m_harness->engine();
    if (form == Form::Plain)
        engine->pageshot_v2(m_storage.get(), nullptr, m_scrapper.get(), ratio, false, wait);
    else
        engine->pageshot_v2(m_storage.get(), nullptr, m_scrapper.get(), ratio, false, wait,
                            folder);
}

QString tst_PageShot::evidenceFolder() const
{
    return m_storage->EvidenceDirectory();
}

QString tst_PageShot::pdfPath(const QString &folder) const
{
    return folder + QStringLiteral("/PDF/") + m_harness->session()->evidenceId()
        + QStringLiteral("-Pageshots-A4.pdf");
}

void tst_PageShot::tallPageComesInScreensWithTheLastCropped_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("pageRows");
    QTest::addColumn<int>("finalRows");
    // Screens at 0 and 2950; the scroll to 5900 stops at 4000 (7000 - 3000).
    // Not yet covered: 7000 - 2950 - 3000 = 1050 rows.
    QTest::newRow("plain") << int(Form::Plain) << 1.0 << 7000 << 1050;
    // The crop counts image rows: ratio image pixels per page pixel.
    QTest::newRow("plain, ratio 2") << int(Form::Plain) << 2.0 << 7000 << 2100;
    QTest::newRow("checked") << int(Form::Checked) << 1.0 << 7000 << 1050;
    // The second screen ends with the page: the last image, which ends the
    // shot, repeats only the bottom row.
    QTest::newRow("page ending with a screen") << int(Form::Checked) << 1.0 << 5950 << 1;
}

void tst_PageShot::tallPageComesInScreensWithTheLastCropped()
{
    QFETCH(int, form);
    QFETCH(double, ratio);
    QFETCH(int, pageRows);
    QFETCH(int, finalRows);
    QVERIFY(openRows(pageRows));
    shoot(Form(form), QString(), ratio);

    const QList<CaptureHarness::Image> &images = m_harness->images;
    QCOMPARE(images.size(), 3);
    const int firstRows[] = {0, 2950, pageRows - finalRows};
    const int heights[] = {3000, 3000, finalRows};
    for (int n = 0; n < images.size(); ++n) {
        const CaptureHarness::Image &shot = images.at(n);
        QCOMPARE(shot.type, Enums::EvidenceType::Pageshot);
        QCOMPARE(shot.index, n);
        QCOMPARE(shot.last, n == 2);
        QCOMPARE(shot.image.width(), ViewWidth);
        QCOMPARE(shot.image.height(), Header + heights[n]);
        QVERIFY(stampedAs(shot.image, n == 2, n, m_harness->session(),
                          m_harness->left()->url().toString()));
        QCOMPARE(rowAt(shot.image, 0), firstRows[n]);
        QCOMPARE(rowAt(shot.image, heights[n] - 1), firstRows[n] + heights[n] - 1);
    }
    QCOMPARE(rowAt(images.last().image, finalRows - 1), pageRows - 1);
    QCOMPARE(m_harness->left()->height(), double(ViewHeight));
    QCOMPARE(m_harness->engine()->endStatus(), Vevovovir::CompletedScroll);
    QVERIFY(!m_harness->engine()->pageShotCancelled());
    // Every screen, the cropped one too, is on the A4 pages.
    const PdfText pdf(pdfPath(evidenceFolder()));
    QVERIFY(pdf.loaded());
    QCOMPARE(pdf.pageCount(), a4PagesFor(images));
}

void tst_PageShot::barsHideNoRow_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("header");
    QTest::addColumn<int>("stickyTop");
    QTest::addColumn<int>("footer");
    QTest::addColumn<int>("stickyBottom");
    const int checked = int(Form::Checked);
    QTest::newRow("fixed header") << checked << 80 << 0 << 0 << 0;
    // The bar starts below the first screen's top and sticks once scrolled to.
    QTest::newRow("fixed header and sticky bar") << checked << 80 << 40 << 0 << 0;
    QTest::newRow("fixed header and sticky bar, plain") << int(Form::Plain) << 80 << 40 << 0 << 0;
    QTest::newRow("fixed footer") << checked << 0 << 0 << 120 << 0;
    // The sticky bar sticks above the footer until the page's end.
    QTest::newRow("fixed footer and sticky bar") << checked << 0 << 0 << 120 << 40;
    QTest::newRow("bars at the top and the bottom") << checked << 80 << 40 << 120 << 40;
    QTest::newRow("bars at the top and the bottom, plain")
        << int(Form::Plain) << 80 << 40 << 120 << 40;
}

// The bars are drawn over the top of every screen after the first and over
// the bottom of every screen: the screens overlap by their height beyond the
// usual overlap, so every row of the page is shown, and the last screen adds
// only rows no screen has shown.
void tst_PageShot::barsHideNoRow()
{
    QFETCH(int, form);
    QFETCH(int, header);
    QFETCH(int, stickyTop);
    QFETCH(int, footer);
    QFETCH(int, stickyBottom);
    const BarsPage::Bars bars{header, stickyTop, footer, stickyBottom};
    QVERIFY(openPainted(serveBarsPage(BarRows, bars), header));
    shoot(Form(form));

    const QList<CaptureHarness::Image> &images = m_harness->images;
    QVERIFY(images.size() >= 3);
    int next = 0; // the first row no image has shown yet
    for (int n = 0; n < images.size(); ++n) {
        const QImage &image = images.at(n).image;
        const QString name = QString::number(n);
        const bool last = n == images.size() - 1;
        QCOMPARE(images.at(n).last, last);
        if (n > 0 && !last)
            QVERIFY2(BarsPage::barsOnTop(image, Header, bars), qPrintable(name));
        if (!last)
            QVERIFY2(BarsPage::barsAtBottom(image, bars), qPrintable(name));
        const QList<int> rows = BarsPage::rowsShown(image, Header);
        const QString fault = BarsPage::seamFault(rows, n, next);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (last)
            QCOMPARE(rows.first(), next);
        else if (n > 0)
            QVERIFY2(next - rows.first() >= ScreenOverlap, qPrintable(name));
        next = rows.last() + 1;
    }
    QCOMPARE(next, BarRows);
    QCOMPARE(m_harness->engine()->endStatus(), Vevovovir::CompletedScroll);
}

void tst_PageShot::stampNamesThePageOfTheCurrentSide_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("right");
    QTest::newRow("left") << int(Form::Plain) << false;
    QTest::newRow("right") << int(Form::Plain) << true;
    QTest::newRow("right, checked") << int(Form::Checked) << true;
}

// The left view is shot; the stamp names the page of the side the controller set.
void tst_PageShot::stampNamesThePageOfTheCurrentSide()
{
    QFETCH(int, form);
    QFETCH(bool, right);
    QVERIFY(openRows(500));
    const QUrl rightPage = serveRows(400);
    QVERIFY(m_harness->load(m_harness->right(), rightPage));
    Vevovovir *engine = m_harness->engine();
    engine->setWebViews(QVariant::fromValue<QObject *>(m_harness->left()),
                        QVariant::fromValue<QObject *>(m_harness->right()));
    engine->_currentSide = right ? Enums::SideTypes::Right : Enums::SideTypes::Left;
    shoot(Form(form));

    QCOMPARE(m_harness->images.size(), 1);
    const QString url = (right ? rightPage : m_harness->left()->url()).toString();
    QVERIFY(stampedAs(m_harness->images.constFirst().image, true, 0, m_harness->session(), url));
}

void tst_PageShot::pageWithinOneScreenIsOneImage_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("pageRows");
    QTest::addColumn<int>("imageRows");
    // The view grows to the content height for one stable grab.
    QTest::newRow("short page") << int(Form::Plain) << 2500 << 2500;
    QTest::newRow("short page, checked") << int(Form::Checked) << 2500 << 2500;
    // The view shows it all: one grab at the view's size.
    QTest::newRow("page within the view") << int(Form::Plain) << 500 << ViewHeight;
    QTest::newRow("page within the view, checked") << int(Form::Checked) << 500 << ViewHeight;
}

void tst_PageShot::pageWithinOneScreenIsOneImage()
{
    QFETCH(int, form);
    QFETCH(int, pageRows);
    QFETCH(int, imageRows);
    QVERIFY(openRows(pageRows));
    shoot(Form(form));

    QCOMPARE(m_harness->images.size(), 1);
    const CaptureHarness::Image &shot = m_harness->images.constFirst();
    QCOMPARE(shot.type, Enums::EvidenceType::Pageshot);
    QCOMPARE(shot.index, 0);
    QVERIFY(shot.last);
    QCOMPARE(shot.image.height(), Header + imageRows);
    QCOMPARE(rowAt(shot.image, 0), 0);
    QCOMPARE(rowAt(shot.image, pageRows - 1), pageRows - 1);
    if (imageRows > pageRows)
        QCOMPARE(rowAt(shot.image, pageRows), -1);
    QCOMPARE(m_harness->left()->height(), double(ViewHeight));
    QCOMPARE(m_harness->engine()->endStatus(), Vevovovir::CompletedScroll);
}

void tst_PageShot::preparationLandsInTheShotsFolder_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("ownFolder");
    QTest::newRow("plain") << int(Form::Plain) << false;
    QTest::newRow("checked, evidence folder") << int(Form::Checked) << false;
    QTest::newRow("checked, own folder") << int(Form::Checked) << true;
}

// The MHTML, the page's source, the collector and the PDF of one shot.
void tst_PageShot::preparationLandsInTheShotsFolder()
{
    QFETCH(int, form);
    QFETCH(bool, ownFolder);
    const QString folder = ownFolder ? m_root->filePath(QStringLiteral("shots")) : QString();
    const QString expected = ownFolder ? folder : evidenceFolder();
    const QString evidenceId = m_harness->session()->evidenceId();
    QVERIFY(openRows(600));
    shoot(Form(form), folder);

    QCOMPARE(m_downloads->mhtmlFiles.size(), 1);
    QVERIFY(QFileInfo(m_downloads->mhtmlFiles.constFirst()).size() > 0);
    QCOMPARE(m_harness->sources.size(), 1);
    const CaptureHarness::Source source = m_harness->sources.constFirst();
    QVERIFY(source.html.contains(QStringLiteral("id=\"rows\"")));
    QVERIFY(!source.isPageShot);
    QVERIFY(source.isEvidence);
    QVERIFY(!source.isFullSource);
    QCOMPARE(m_harness->sourceUpdates, QStringList{source.html});
    QCOMPARE(ScrapperProbe::outputBase(*m_scrapper), expected + QLatin1Char('/') + evidenceId);

    QCOMPARE(m_harness->images.size(), 1);
    const PdfText pdf(pdfPath(expected));
    QVERIFY(pdf.loaded());
    QCOMPARE(pdf.pageCount(), a4PagesFor(m_harness->images));
    if (ownFolder)
        QVERIFY(!QFile::exists(pdfPath(evidenceFolder())));
    // No video was asked for.
    QVERIFY(!QFileInfo::exists(expected + QStringLiteral("/video")));
    QCOMPARE(m_harness->engine()->endStatus(), Vevovovir::CompletedScroll);
}

void tst_PageShot::settleTimeOnlyWhenAsked_data()
{
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("wait");
    QTest::newRow("plain, settles") << int(Form::Plain) << true;
    QTest::newRow("plain, no settle time") << int(Form::Plain) << false;
    QTest::newRow("checked, settles") << int(Form::Checked) << true;
}

// The domain's before-page-shot script runs after the settle time, if any.
void tst_PageShot::settleTimeOnlyWhenAsked()
{
    QFETCH(int, form);
    QFETCH(bool, wait);
    QVERIFY(openRows(600));
    QQuickWebEngineView *view = m_harness->left();
    QElapsedTimer clock;
    qint64 scriptRanAt = -1;
    connect(view, &QQuickWebEngineView::titleChanged, this, [&] {
        if (scriptRanAt < 0 && view->title() == BeforeShotTitle)
            scriptRanAt = clock.elapsed();
    });
    clock.start();
    shoot(Form(form), QString(), 1, wait);

    QVERIFY(scriptRanAt >= 0);
    if (wait)
        QVERIFY2(scriptRanAt >= 3000, qPrintable(QString::number(scriptRanAt)));
    else
        QVERIFY2(scriptRanAt < 3000, qPrintable(QString::number(scriptRanAt)));
    QCOMPARE(m_harness->images.size(), 1);
}

void tst_PageShot::pageChangeStopsTheCheckedShot_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("page navigates") << "navigate";
    QTest::newRow("history entry pushed") << "push";
    QTest::newRow("view reloads") << "reload";
    QTest::newRow("renderer killed") << "kill";
    QTest::newRow("view destroyed") << "destroy";
}

// After the first screen the page changes: the shot stops at once with what it
// had delivered, the view given back at its size.
void tst_PageShot::pageChangeStopsTheCheckedShot()
{
    QFETCH(QString, change);
    QVERIFY(openRows(12000));
    const QPointer<QQuickWebEngineView> view = m_harness->left();
    const QUrl start = view->url();
    bool changed = false;
    m_harness->afterImage = [&] {
        if (changed)
            return;
        changed = true;
        if (change == QLatin1String("navigate"))
            m_harness->run(view, QStringLiteral("location.href = '/elsewhere'; 1"), 0);
        else if (change == QLatin1String("push"))
            m_harness->run(view, QStringLiteral("history.pushState({}, '', '/pushed'); 1"), 0);
        else if (change == QLatin1String("reload"))
            view->reload();
        else if (change == QLatin1String("kill"))
            ::kill(pid_t(WebViewAdapter::forView(view)->renderProcessPid()), SIGKILL);
        else
            QTimer::singleShot(0, view, [view] { delete view.data(); });
    };
    QElapsedTimer clock;
    clock.start();
    shoot(Form::Checked);

    QVERIFY(changed);
    QVERIFY2(clock.elapsed() < 60000, qPrintable(QString::number(clock.elapsed())));
    Vevovovir *engine = m_harness->engine();
    QCOMPARE(engine->endStatus(), Vevovovir::CaptureStopped);
    QVERIFY(engine->pageShotCancelled());
    // 12000 rows take five screens: the shot ended well before its last.
    QVERIFY(m_harness->images.size() <= 2);
    for (const CaptureHarness::Image &shot : std::as_const(m_harness->images))
        QVERIFY(!shot.last);
    if (change == QLatin1String("destroy")) {
        QVERIFY(!view);
        return;
    }
    QCOMPARE(view->height(), double(ViewHeight));
    // The page's own navigation was refused: the view still shows the page.
    if (change == QLatin1String("navigate"))
        QCOMPARE(view->url(), start);
}

void tst_PageShot::stopDuringSettleTimeSkipsEveryStep()
{
    QVERIFY(openRows(600));
    QQuickWebEngineView *view = m_harness->left();
    QTimer::singleShot(300, view, [view] {
        view->runJavaScript(PushState);
    });
    QElapsedTimer clock;
    clock.start();
    shoot(Form::Checked, QString(), 1, true);

    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_harness->engine()->endStatus(), Vevovovir::CaptureStopped);
    QVERIFY(m_harness->images.isEmpty());
    QVERIFY(m_harness->sources.isEmpty());
    QCOMPARE(m_downloads->savePageOffers, 0);
    QVERIFY(ScrapperProbe::outputBase(*m_scrapper).isEmpty());
    QVERIFY(view->title() != BeforeShotTitle);
    QVERIFY(!QFileInfo::exists(pdfPath(evidenceFolder())));
}

// The plain shot goes on whatever the page does, but a view that is gone gives
// no grab: that ends the shot as unresponsive instead of an empty last image.
void tst_PageShot::plainShotNeverDeliversANullImage()
{
    QVERIFY(openRows(12000));
    const QPointer<QQuickWebEngineView> view = m_harness->left();
    m_harness->afterImage = [view] {
        if (view)
            QTimer::singleShot(0, view, [view] { delete view.data(); });
    };
    shoot(Form::Plain);

    QVERIFY(!view);
    QVERIFY(!m_harness->images.isEmpty());
    for (const CaptureHarness::Image &shot : std::as_const(m_harness->images)) {
        QVERIFY(!shot.image.isNull());
        QVERIFY(!shot.last);
    }
    QVERIFY(m_harness->engine()->pageShotCancelled());
    QCOMPARE(m_harness->engine()->endStatus(), Vevovovir::JavaScriptUnresponsive);
}

void tst_PageShot::shotWithoutAViewCancelsBeforeAnything_data()
{
    QTest::addColumn<int>("form");
    QTest::newRow("plain") << int(Form::Plain);
    QTest::newRow("checked") << int(Form::Checked);
}

void tst_PageShot::shotWithoutAViewCancelsBeforeAnything()
{
    QFETCH(int, form);
    Vevovovir *engine = m_harness->engine();
    engine->setWebViews(QVariant(), QVariant());
    engine->resetCaptureContext();
    LogCapture log;
    shoot(Form(form));

    QVERIFY(engine->pageShotCancelled());
    QCOMPARE(engine->endStatus(), Vevovovir::UserCancellation);
    QCOMPARE(log.messagesContaining(QStringLiteral("Page shot not started: no current view"))
                 .size(),
             1);
    QVERIFY(m_harness->images.isEmpty());
    QVERIFY(m_harness->sources.isEmpty());
    QVERIFY(ScrapperProbe::outputBase(*m_scrapper).isEmpty());
    QVERIFY(!QFileInfo::exists(evidenceFolder() + QStringLiteral("/PDF")));
}

// yt-dlp fetches the page's clip while the screens are taken; the shot returns
// once the download has finished and its records are written.
void tst_PageShot::videoDownloadEndsWithinTheShot()
{
    if (VideoTestWorld::systemYtDlp().isEmpty())
        QSKIP("Debian's yt-dlp is not installed");
    VideoTestWorld world;
    QVERIFY2(world.isValid(), qPrintable(world.error()));
    SystemVars::GetInstance()->appType = Enums::AppTypes::Sablonet;
    ServerThread served;
    serveVideoPage(*served.server());
    QVERIFY(served.listen());
    const std::unique_ptr<CookieExporter> exporter(
        newTestExporter(world.path(QStringLiteral("profile"))));
    QVERIFY(open(QUrl(served.server()->url(QStringLiteral("/page.html")))));

    m_harness->engine()->pageshot_v2(m_storage.get(), exporter.get(), m_scrapper.get(), 1, true,
                                     false);

    QCOMPARE(m_harness->images.size(), 1);
    QVERIFY(m_harness->images.constFirst().last);
    const QString videoFolder = m_storage->VideoDirectory();
    const QStringList files = fileNames(videoFolder);
    QVERIFY2(files.filter(QStringLiteral(".mp4")).size() == 1, qPrintable(files.join(' ')));
    QVERIFY2(files.filter(QStringLiteral(".yt-dlp-status.json")).size() == 1,
             qPrintable(files.join(' ')));
    QVERIFY(files.contains(QStringLiteral("url.txt")));
    // Nothing of the download outlives the shot: no process, no cookie file.
    QVERIFY(processesMentioning(videoFolder).isEmpty());
    QVERIFY(fileNames(Video::cookieFileFolder()).isEmpty());
}

// yt-dlp's stand-in never ends for a page at ".../sleep": a shot that stopped
// ends it rather than wait for it, and leaves neither process nor cookie file.
void tst_PageShot::stoppedShotDoesNotWaitForTheDownload()
{
    VideoTestWorld world(readFile(QStringLiteral(VIDEO_TESTDATA_DIR "/yt-dlp-standin.sh")));
    QVERIFY2(world.isValid(), qPrintable(world.error()));
    RowPage::Options options;
    options.height = 600;
    m_server.setResponse("/sleep", 200, RowPage::html(options), Html);
    QVERIFY(open(QUrl(m_server.url(QStringLiteral("/sleep"), Host))));
    const std::unique_ptr<CookieExporter> exporter(
        newTestExporter(world.path(QStringLiteral("profile"))));
    QQuickWebEngineView *view = m_harness->left();
    QList<qint64> runningBeforeStop;
    QTimer::singleShot(1000, view, [&world, &runningBeforeStop, view] {
        runningBeforeStop = processesMentioning(world.root());
        view->runJavaScript(PushState);
    });
    QElapsedTimer clock;
    clock.start();
    m_harness->engine()->pageshot_v2(m_storage.get(), exporter.get(), m_scrapper.get(), 1, true,
                                     true, QString());

    QVERIFY(!runningBeforeStop.isEmpty());
    QVERIFY2(clock.elapsed() < 20000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_harness->engine()->endStatus(), Vevovovir::CaptureStopped);
    QVERIFY(m_harness->images.isEmpty());
    QVERIFY(processesMentioning(world.root()).isEmpty());
    QVERIFY(fileNames(Video::cookieFileFolder()).isEmpty());
}

// yt-dlp's stand-in holds its download at ".../gate" until a file beside it
// lets it go. A timer of the GUI thread does that, or navigates the page, once
// the screens' PDF is finished, that is while the shot waits for yt-dlp: the
// final image comes only after the download and its records, and a page that
// navigated meanwhile ends the download and delivers nothing.
void tst_PageShot::eventsRunWhileTheShotWaitsForTheDownload_data()
{
    QTest::addColumn<bool>("navigate");

    QTest::newRow("download let go") << false;
    QTest::newRow("page navigates") << true;
}

void tst_PageShot::eventsRunWhileTheShotWaitsForTheDownload()
{
    QFETCH(bool, navigate);
    VideoTestWorld world(readFile(QStringLiteral(VIDEO_TESTDATA_DIR "/yt-dlp-standin.sh")));
    QVERIFY2(world.isValid(), qPrintable(world.error()));
    RowPage::Options options;
    options.height = 600;
    m_server.setResponse("/gate", 200, RowPage::html(options), Html);
    QVERIFY(open(QUrl(m_server.url(QStringLiteral("/gate"), Host))));
    const std::unique_ptr<CookieExporter> exporter(
        newTestExporter(world.path(QStringLiteral("profile"))));
    const QString release =
        QFileInfo(Video::ytDlpProgramPath()).dir().filePath(QStringLiteral("release"));
    const QString pdf = pdfPath(evidenceFolder());
    const QString videoFolder = m_storage->VideoDirectory();
    QQuickWebEngineView *view = m_harness->left();
    bool ranDuringDownload = false;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&] {
        if (ranDuringDownload || !pdfFinished(pdf))
            return;
        ranDuringDownload = !processesMentioning(world.root()).isEmpty();
        if (navigate)
            view->runJavaScript(PushState);
        else
            QFile(release).open(QIODevice::WriteOnly);
    });
    bool downloadEndedFirst = false;
    QJsonArray attemptsAtFinal;
    m_harness->afterImage = [&] {
        downloadEndedFirst = processesMentioning(world.root()).isEmpty();
        attemptsAtFinal = statusAttempts(videoFolder);
    };
    timer.start(10);
    m_harness->engine()->pageshot_v2(m_storage.get(), exporter.get(), m_scrapper.get(), 1, true,
                                     false, QString());
    timer.stop();

    QVERIFY(ranDuringDownload);
    QVERIFY(processesMentioning(world.root()).isEmpty());
    QVERIFY(fileNames(Video::cookieFileFolder()).isEmpty());
    if (navigate) {
        QCOMPARE(m_harness->engine()->endStatus(), Vevovovir::CaptureStopped);
        QVERIFY(m_harness->images.isEmpty());
        QVERIFY(fileNames(videoFolder).filter(QStringLiteral(".mp4")).isEmpty());
        return;
    }
    QCOMPARE(m_harness->images.size(), 1);
    QVERIFY(m_harness->images.constFirst().last);
    QVERIFY(downloadEndedFirst);
    // The video stage and the five metadata stages, in their order, before the image.
    QCOMPARE(attemptsAtFinal.size(), 6);
    const QJsonObject video = attemptsAtFinal.first().toObject();
    QCOMPARE(video.value(QStringLiteral("Stage")).toString(), QStringLiteral("video"));
    QVERIFY(video.value(QStringLiteral("Completed successfully")).toBool());
    QCOMPARE(attemptsAtFinal.at(1).toObject().value(QStringLiteral("Stage")).toString(),
             QStringLiteral("--dump-json"));
    const QStringList clips = fileNames(videoFolder).filter(QStringLiteral(".mp4"));
    QCOMPARE(clips.size(), 1);
    QCOMPARE(QFileInfo(QDir(videoFolder).filePath(clips.constFirst())).size(), 65536);
}

ENGINE_TEST_MAIN(tst_PageShot)

#include "tst_pageshot.moc"
