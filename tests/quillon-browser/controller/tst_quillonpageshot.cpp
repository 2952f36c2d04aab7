#include "controller/quillon.h"

#include "capturesession.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "mhtmlreader.h"
#include "pdftext.h"
#include "rowpage.h"
#include "testfiles.h"
#include "videotestsupport.h"

#include "archive/bit7zwrapper.h"
#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "enginebridge/webviewadapter.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "video/video.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPdfDocument>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

#include <functional>

namespace {

constexpr int EnginePageshot = 2;
constexpr int PrintedPageshot = 1;
constexpr int TallPageHeight = 20000;
const QString CookieFileName = QStringLiteral("cks.txt");
const QString FailedFinalisationNotice =
    QStringLiteral("The page renderer crashed. Evidence finalization failed.");

QVariant variantOf(QObject *object)
{
    return object ? QVariant::fromValue(object) : QVariant();
}

// Counts the times the controller leaves its busy state.
class BusyReleases
{
public:
    explicit BusyReleases(Quillon *quillon)
    {
        QObject::connect(quillon, &Quillon::isBusyChanged, &m_context, [this, quillon] {
            if (!quillon->isBusy())
                ++count;
        });
    }
    int count = 0;

private:
    QObject m_context;
};

// Runs action once, from the event loop of whatever waits, as soon as
// condition holds (checked every 20 ms).
class WhenReady : public QObject
{
public:
    WhenReady(std::function<bool()> condition, std::function<void()> action)
        : m_condition(std::move(condition)), m_action(std::move(action))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (fired || !m_condition())
                return;
            fired = true;
            m_timer.stop();
            m_action();
        });
        m_timer.start(20);
    }
    bool fired = false;

private:
    std::function<bool()> m_condition;
    std::function<void()> m_action;
    QTimer m_timer;
};

class PageshotScene
{
public:
    explicit PageshotScene(int views) : PageshotScene(optionsFor(views)) {}
    explicit PageshotScene(const CaptureSession::Options &options) : session(options) {}

    static CaptureSession::Options optionsFor(int views)
    {
        CaptureSession::Options options;
        options.views = views;
        return options;
    }

    Quillon *quillon() const { return session.quillon(); }
    QString evidenceId() { return session.fixture().session()->evidenceId(); }
    QString videoCookieFile()
    {
        return QDir(session.fixture().storage()->VideoDirectory()).filePath(CookieFileName);
    }
    bool plantVideoCookieFile()
    {
        QDir().mkpath(session.fixture().storage()->VideoDirectory());
        QFile file(videoCookieFile());
        return file.open(QIODevice::WriteOnly) && file.write("# Netscape HTTP Cookie File\n") > 0;
    }

    // The numbers of the evidence's page-shot images of one side, in order.
    QList<int> imageNumbers(const QString &evidenceId, const QString &side)
    {
        const QRegularExpression name(QRegularExpression::escape(evidenceId + "-Pageshot" + side)
                                      + QStringLiteral("-(\\d{4})\\.png"));
        QList<int> numbers;
        const QStringList files = QDir(evidenceFolder(evidenceId)).entryList(QDir::Files);
        for (const QString &file : files) {
            const QRegularExpressionMatch match = name.match(file);
            if (match.hasMatch() && match.capturedLength() == file.size())
                numbers.append(match.captured(1).toInt());
        }
        std::sort(numbers.begin(), numbers.end());
        return numbers;
    }

    // The files of an evidence: its own folder while it is open; once
    // finalised, the folder's archive unpacked.
    QString evidenceFolder(const QString &evidenceId)
    {
        const QString folder = openEvidenceFolder(evidenceId);
        if (QFileInfo(folder).isDir())
            return folder;
        const QString unpacked = m_unpacked.filePath(evidenceId);
        if (!QFileInfo(unpacked).isDir())
            Bit7zWrapper(QString(), nullptr)
                .extractDirectory(folder + QStringLiteral("-archive.zip"), unpacked, QString(), {});
        const QString nested = QDir(unpacked).filePath(evidenceId);
        return QFileInfo(nested).isDir() ? nested : unpacked;
    }
    QString openEvidenceFolder(const QString &evidenceId)
    {
        return QDir(session.evidenceDirectory()).filePath(evidenceId);
    }
    QString evidenceFile(const QString &evidenceId, const QString &suffix)
    {
        return QDir(evidenceFolder(evidenceId)).filePath(evidenceId + suffix);
    }

    bool loadTallPages()
    {
        RowPage::Options options;
        options.height = TallPageHeight;
        const QUrl url = session.servePage(QStringLiteral("/tall"), RowPage::html(options));
        return loadEach(url, url);
    }

    bool loadMarkedPages()
    {
        const QUrl left = session.servePage(QStringLiteral("/left"), markedPage("LEFTMARKER"));
        const QUrl right = session.servePage(QStringLiteral("/right"), markedPage("RIGHTMARKER"));
        return loadEach(left, right);
    }

    void pageshot(int type, bool sameViewTwice = false)
    {
        QQuickWebEngineView *right = sameViewTwice ? session.left() : session.right();
        quillon()->pageshot(variantOf(session.left()), variantOf(right), variantOf(session.grid()),
                            type, false);
    }

    CaptureSession session;

private:
    QTemporaryDir m_unpacked;
    static QByteArray markedPage(const QByteArray &marker)
    {
        return "<!doctype html><html><head><title>" + marker + "</title></head><body>"
               "<h1>" + marker + "</h1><p>Printed page shot</p></body></html>";
    }

    bool loadEach(const QUrl &left, const QUrl &right)
    {
        if (!session.isValid() || !session.load(session.left(), left))
            return false;
        return !session.right() || session.load(session.right(), right);
    }
};

void killRenderer(QQuickWebEngineView *view)
{
    const qint64 pid = WebViewAdapter::forView(view)->renderProcessPid();
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGKILL), 0);
}

QSizeF firstPagePoints(const QString &path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    return document.pagePointSize(0);
}

} // namespace

class TestQuillonPageshot : public QObject
{
    Q_OBJECT

private slots:
    void refusedRequestsChangeNothing_data();
    void refusedRequestsChangeNothing();
    void enginePageshotNumbersItsImagesAndReleasesOnce_data();
    void enginePageshotNumbersItsImagesAndReleasesOnce();
    void crawlStaysBusyFromPageToPage();
    void stoppedEnginePageshotRemovesTheCookieFile_data();
    void stoppedEnginePageshotRemovesTheCookieFile();
    void pageshotVideoGetsThePageCookieAndLeavesNoCookieFile();
    void requestsWhileYtDlpRunsLeaveTheEvidenceInOrder();
    void rendererKilledDuringPageshotFollowsTheEvidence();
    void printedPageshotWritesOneA4PdfPerView_data();
    void printedPageshotWritesOneA4PdfPerView();
    void failedFirstPrintFinalisesNothing();
    void pageChangedBeforeThePageshotLeavesNothing();
};

void TestQuillonPageshot::refusedRequestsChangeNothing_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("busy");

    QTest::newRow("type 0") << 0 << false;
    QTest::newRow("type 3") << 3 << false;
    QTest::newRow("busy outside a crawl") << EnginePageshot << true;
}

void TestQuillonPageshot::refusedRequestsChangeNothing()
{
    QFETCH(int, type);
    QFETCH(bool, busy);
    PageshotScene scene(1);
    QVERIFY(scene.loadMarkedPages());
    if (busy)
        scene.quillon()->setIsBusy(true);
    const QString evidenceBefore = scene.evidenceId();
    const QStringList rowsBefore = scene.session.custodyRows();
    QSignalSpy busyChanges(scene.quillon(), &Quillon::isBusyChanged);
    QSignalSpy screenshotChanges(scene.quillon(), &Quillon::isScreenshotChanged);

    scene.pageshot(type);
    QTest::qWait(200);

    QCOMPARE(scene.evidenceId(), evidenceBefore);
    QCOMPARE(busyChanges.size(), 0);
    QCOMPARE(screenshotChanges.size(), 0);
    QVERIFY(scene.quillon()->canNavigate());
    QCOMPARE(scene.session.custodyRows(), rowsBefore);
}

void TestQuillonPageshot::enginePageshotNumbersItsImagesAndReleasesOnce_data()
{
    QTest::addColumn<int>("views");
    QTest::addColumn<QStringList>("sides");

    QTest::newRow("one view") << 1 << QStringList{QString()};
    QTest::newRow("two views") << 2
                               << QStringList{QStringLiteral("-Left"), QStringLiteral("-Right")};
}

void TestQuillonPageshot::enginePageshotNumbersItsImagesAndReleasesOnce()
{
    QFETCH(int, views);
    QFETCH(QStringList, sides);
    PageshotScene scene(views);
    QVERIFY(scene.loadTallPages());
    QVERIFY(scene.plantVideoCookieFile());
    BusyReleases releases(scene.quillon());
    // A cookie file written during the last side must go as well.
    QString evidenceId;
    WhenReady plantDuringLastSide(
        [&] { return !scene.imageNumbers(scene.evidenceId(), sides.constLast()).isEmpty(); },
        [&] { QVERIFY(scene.plantVideoCookieFile()); });

    scene.pageshot(EnginePageshot);
    evidenceId = scene.evidenceId();
    QVERIFY(!evidenceId.isEmpty());
    QVERIFY(scene.quillon()->isBusy());
    QVERIFY(scene.session.waitUntilIdle());

    for (const QString &side : sides) {
        const QList<int> numbers = scene.imageNumbers(evidenceId, side);
        // 20,000 pixels do not fit in fewer than a handful of screens.
        QVERIFY2(numbers.size() >= 4, qPrintable(side + ": " + QString::number(numbers.size())));
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers.at(i), i + 1);
    }
    if (views == 1) {
        QVERIFY(scene.imageNumbers(evidenceId, QStringLiteral("-Left")).isEmpty());
        QVERIFY(scene.imageNumbers(evidenceId, QStringLiteral("-Right")).isEmpty());
    }
    QVERIFY(plantDuringLastSide.fired);
    QTest::qWait(300);
    QCOMPARE(releases.count, 1);
    QVERIFY(!scene.quillon()->isScreenshot());
    QVERIFY(scene.quillon()->canNavigate());
    QVERIFY(!QFile::exists(scene.videoCookieFile()));
}

// A crawl starts each page shot while the controller is busy, and the last
// image moves the crawl on: the controller stays busy for the next page.
void TestQuillonPageshot::crawlStaysBusyFromPageToPage()
{
    PageshotScene scene(1);
    QVERIFY(scene.loadTallPages());
    Crawler *crawler = scene.quillon()->crawler();
    const QString nextPage = scene.session.pageUrl(QStringLiteral("/next")).toString();
    crawler->addUrls({nextPage});
    crawler->crawl(scene.session.left()->url().toString());
    QVERIFY(scene.quillon()->isBusy());
    QSignalSpy nextPages(crawler, &Crawler::onNext);
    BusyReleases releases(scene.quillon());

    scene.pageshot(EnginePageshot);
    const QString evidenceId = scene.evidenceId();
    QVERIFY(!evidenceId.isEmpty());
    QVERIFY(nextPages.wait(120000) || !nextPages.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(scene.quillon()->canNavigate(), 30000);
    QTest::qWait(500);

    QCOMPARE(nextPages.first().first().toString(), nextPage);
    QVERIFY(!scene.imageNumbers(evidenceId, QString()).isEmpty());
    QCOMPARE(releases.count, 0);
    QVERIFY(scene.quillon()->isBusy());
    QVERIFY(crawler->isCrawling());
    crawler->setIsCrawling(false);
}

void TestQuillonPageshot::stoppedEnginePageshotRemovesTheCookieFile_data()
{
    QTest::addColumn<bool>("superseded");

    QTest::newRow("cancelled by the investigator") << false;
    QTest::newRow("superseded by a newer capture") << true;
}

void TestQuillonPageshot::stoppedEnginePageshotRemovesTheCookieFile()
{
    QFETCH(bool, superseded);
    PageshotScene scene(1);
    QVERIFY(scene.loadTallPages());
    BusyReleases releases(scene.quillon());
    const QString newerEvidenceId = QStringLiteral("E-20261218-101500000UTC");
    QString evidenceId;
    int imagesAtStop = 0;
    WhenReady stop(
        [&] { return !scene.imageNumbers(evidenceId, QString()).isEmpty(); },
        [&] {
            imagesAtStop = int(scene.imageNumbers(evidenceId, QString()).size());
            QVERIFY(scene.plantVideoCookieFile());
            if (superseded)
                scene.session.fixture().session()->setEvidenceId(newerEvidenceId);
            else
                scene.quillon()->vevovovir()->setPageShotCancelled(true);
        });

    scene.pageshot(EnginePageshot);
    evidenceId = scene.evidenceId();
    QVERIFY(CaptureSession::waitFor([&] { return stop.fired; }));
    if (superseded) {
        // The newer owner of the capture state releases it, not the old shot.
        QVERIFY(CaptureSession::waitFor([&] { return !QFile::exists(scene.videoCookieFile()); }));
        QTest::qWait(500);
        QCOMPARE(releases.count, 0);
        QVERIFY(scene.quillon()->isBusy());
        QCOMPARE(scene.evidenceId(), newerEvidenceId);
        scene.quillon()->releaseCapture();
    } else {
        QVERIFY(scene.session.waitUntilIdle());
        QTest::qWait(300);
        QCOMPARE(releases.count, 1);
    }
    QVERIFY(!QFile::exists(scene.videoCookieFile()));
    // The last image, with its final index, never came.
    QCOMPARE(scene.imageNumbers(evidenceId, QString()).size(), imagesAtStop);
}

// With the video download on, the page shot hands yt-dlp the cookie the page
// set, from the engine's own store, and no cookie file stays behind.
void TestQuillonPageshot::pageshotVideoGetsThePageCookieAndLeavesNoCookieFile()
{
    QTemporaryDir records;
    QVERIFY(records.isValid());
    const QByteArray seen = QDir(records.path()).filePath(QStringLiteral("cookies")).toUtf8();
    // A stand-in yt-dlp that keeps a copy of the cookie file it is handed.
    const QByteArray ytDlp = "#!/bin/sh\n"
                             "case \"$*\" in *--skip-download*) exit 0 ;; esac\n"
                             "out=\"\"; prev=\"\"\n"
                             "for a; do\n"
                             "  [ \"$prev\" = \"--cookies\" ] && cat \"$a\" >> '" + seen + "'\n"
                             "  [ \"$prev\" = \"-o\" ] && out=\"$a\"; prev=\"$a\"\n"
                             "done\n"
                             "printf 'stand-in clip' > \"${out%.%(ext)s}.mp4\"\n";
    // Its folders first: the session's take over the application data and home.
    VideoTestWorld world(ytDlp);
    QVERIFY2(world.isValid(), qPrintable(world.error()));
    CaptureSession::Options options;
    options.environment = {{QStringLiteral("NORVA_DUMP_VIDEO"), QStringLiteral("1")}};
    CaptureSession session(options);
    QVERIFY(session.isValid());
    session.pages().setResponse("/clip.html", 200,
                                "<html><body><video src=\"/clip.mp4\"></video></body></html>",
                                {{"Content-Type", "text/html; charset=utf-8"},
                                 {"Set-Cookie", "shot=PageshotCookie3; Path=/"}});
    QVERIFY(session.load(session.left(), session.pageUrl(QStringLiteral("/clip.html"))));
    QVERIFY(session.waitForCookie("shot", "PageshotCookie3"));

    session.quillon()->pageshot(variantOf(session.left()), variantOf(session.right()),
                                variantOf(session.grid()), EnginePageshot, false);
    QVERIFY(session.waitUntilIdle());
    QFile copy(QString::fromUtf8(seen));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(copy.readAll().contains("\tshot\tPageshotCookie3"));
    QVERIFY(QDir(Video::cookieFileFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// While the page shot waits for yt-dlp's stand-in, held at ".../gate" until a
// file beside it lets it go, the GUI thread serves the investigator: the page shots asked meanwhile
// are refused, and the evidence is finalised once, with the clip, after the
// download ended.
void TestQuillonPageshot::requestsWhileYtDlpRunsLeaveTheEvidenceInOrder()
{
    VideoTestWorld world(readFile(QStringLiteral(VIDEO_TESTDATA_DIR "/yt-dlp-standin.sh")));
    QVERIFY2(world.isValid(), qPrintable(world.error()));
    CaptureSession::Options options = PageshotScene::optionsFor(1);
    options.environment = {{QStringLiteral("NORVA_DUMP_VIDEO"), QStringLiteral("1")}};
    PageshotScene scene(options);
    QVERIFY(scene.session.isValid());
    RowPage::Options rows;
    rows.height = 600;
    const QUrl page = scene.session.servePage(QStringLiteral("/gate"), RowPage::html(rows));
    QVERIFY(scene.session.load(scene.session.left(), page));
    BusyReleases releases(scene.quillon());
    const QString release =
        QFileInfo(Video::ytDlpProgramPath()).dir().filePath(QStringLiteral("release"));
    QString pdf;
    QString evidenceDuringWait;
    WhenReady duringWait(
        [&] {
            return !pdf.isEmpty() && readFile(pdf).trimmed().endsWith("%%EOF")
                   && !processesMentioning(world.root()).isEmpty();
        },
        [&] {
            scene.pageshot(EnginePageshot);
            scene.pageshot(PrintedPageshot);
            evidenceDuringWait = scene.evidenceId();
            QVERIFY(scene.quillon()->isBusy());
            QFile(release).open(QIODevice::WriteOnly);
        });

    scene.pageshot(EnginePageshot);
    const QString evidenceId = scene.evidenceId();
    pdf = QDir(scene.openEvidenceFolder(evidenceId))
              .filePath(QStringLiteral("PDF/") + evidenceId + QStringLiteral("-Pageshots-A4.pdf"));
    QVERIFY(scene.session.waitUntilIdle());

    QVERIFY(duringWait.fired);
    QCOMPARE(evidenceDuringWait, evidenceId);
    QTest::qWait(300);
    QCOMPARE(releases.count, 1);
    QCOMPARE(scene.imageNumbers(evidenceId, QString()), QList<int>{1});
    QStringList clips;
    QDirIterator files(scene.evidenceFolder(evidenceId), {QStringLiteral("*.mp4")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext())
        clips.append(files.next());
    QCOMPARE(clips.size(), 1);
    QCOMPARE(readFile(clips.constFirst()), QByteArray(65536, '\0'));
    QVERIFY(processesMentioning(world.root()).isEmpty());
}

void TestQuillonPageshot::rendererKilledDuringPageshotFollowsTheEvidence()
{
    PageshotScene scene(1);
    QVERIFY(scene.loadTallPages());
    LogCapture log;
    BusyReleases releases(scene.quillon());
    QSignalSpy notices(scene.quillon(), &Quillon::rendererCrashMessageRequested);
    QString evidenceId;
    int noticesWhileBusy = -1;
    WhenReady kill([&] { return !scene.imageNumbers(evidenceId, QString()).isEmpty(); },
                   [&] { killRenderer(scene.session.left()); });
    QObject context;
    QObject::connect(scene.quillon(), &Quillon::isBusyChanged, &context, [&] {
        if (!scene.quillon()->isBusy() && noticesWhileBusy < 0)
            noticesWhileBusy = int(notices.size());
    });

    scene.pageshot(EnginePageshot);
    evidenceId = scene.evidenceId();
    QVERIFY(scene.session.waitUntilIdle());
    QVERIFY(kill.fired);
    QVERIFY(notices.wait(30000) || !notices.isEmpty());

    // No notice while the capture ran; once idle, one for an evidence that was not finalised.
    QCOMPARE(noticesWhileBusy, 0);
    QCOMPARE(notices.size(), 1);
    QVERIFY2(notices.first().first().toString().contains(FailedFinalisationNotice),
             qPrintable(notices.first().first().toString()));
    QCOMPARE(log.messagesContaining(QStringLiteral("Renderer crash notice outcome 4")).size(), 1);
    QCOMPARE(releases.count, 1);
}

void TestQuillonPageshot::printedPageshotWritesOneA4PdfPerView_data()
{
    QTest::addColumn<int>("views");
    QTest::addColumn<bool>("sameViewTwice");
    QTest::addColumn<QStringList>("sides");
    QTest::addColumn<QStringList>("markers");

    QTest::newRow("two views")
        << 2 << false << QStringList{QStringLiteral("-Left"), QStringLiteral("-Right")}
        << QStringList{QStringLiteral("LEFTMARKER"), QStringLiteral("RIGHTMARKER")};
    QTest::newRow("same view as left and right")
        << 1 << true << QStringList{QString()} << QStringList{QStringLiteral("LEFTMARKER")};
}

void TestQuillonPageshot::printedPageshotWritesOneA4PdfPerView()
{
    QFETCH(int, views);
    QFETCH(bool, sameViewTwice);
    QFETCH(QStringList, sides);
    QFETCH(QStringList, markers);
    PageshotScene scene(views);
    QVERIFY(scene.loadMarkedPages());
    QVERIFY(scene.plantVideoCookieFile());
    BusyReleases releases(scene.quillon());
    scene.quillon()->setEvidenceComment(QStringLiteral("printed for the file"));

    scene.pageshot(PrintedPageshot, sameViewTwice);
    const QString evidenceId = scene.evidenceId();
    QVERIFY(scene.session.waitUntilIdle());

    for (int i = 0; i < sides.size(); ++i) {
        const QString pdf = scene.evidenceFile(evidenceId, "-Pageshot" + sides.at(i) + "-0001.pdf");
        QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
        const QSizeF points = firstPagePoints(pdf);
        QVERIFY(points.height() > points.width());
        QCOMPARE(points.toSize(), QSize(595, 842));
        const PdfText text(pdf);
        QVERIFY(text.loaded());
        QVERIFY2(text.compactAll().contains(markers.at(i)), qPrintable(text.compactAll()));
        const QString source = scene.evidenceFile(evidenceId, "-PageSource" + sides.at(i) + ".txt");
        QVERIFY2(QFile::exists(source), qPrintable(source));
        // Each view's page is saved as MHTML before its print.
        const QString mhtml =
            scene.evidenceFile(evidenceId, "-PageSource" + sides.at(i) + "-MHTML.mhtml");
        QVERIFY2(QFile::exists(mhtml + QStringLiteral("-summary.json")), qPrintable(mhtml));
        const QString html = mhtmlHtmlPart(mhtml).value(QStringLiteral("html")).toString();
        QVERIFY2(html.contains(markers.at(i)), qPrintable(html.left(300)));
    }
    const QStringList pdfs = QDir(scene.evidenceFolder(evidenceId))
                                 .entryList({evidenceId + QStringLiteral("*.pdf")}, QDir::Files)
                                 .filter(QStringLiteral("-Pageshot"));
    QCOMPARE(pdfs.size(), sides.size());
    // Finalised: the operator's comment went with the evidence.
    QCOMPARE(scene.session.evidenceComment(evidenceId), QStringLiteral("printed for the file"));
    QVERIFY(scene.quillon()->evidenceComment().isEmpty());
    QTest::qWait(300);
    QCOMPARE(releases.count, 1);
    QVERIFY(scene.quillon()->canNavigate());
    QVERIFY(!QFile::exists(scene.videoCookieFile()));
}

void TestQuillonPageshot::failedFirstPrintFinalisesNothing()
{
    PageshotScene scene(2);
    QVERIFY(scene.loadMarkedPages());
    BusyReleases releases(scene.quillon());
    scene.quillon()->setEvidenceComment(QStringLiteral("never stored"));
    LogCapture log;

    scene.pageshot(PrintedPageshot);
    const QString evidenceId = scene.evidenceId();
    // A folder where the left PDF should go: the print cannot write it.
    const QString leftPdf = QDir(scene.openEvidenceFolder(evidenceId))
                                .filePath(evidenceId + "-Pageshot-Left-0001.pdf");
    QVERIFY(QDir().mkpath(leftPdf));
    QVERIFY(scene.session.waitUntilIdle());

    // The left view got as far as its print (its page source is taken
    // before it), the right one never started.
    QCOMPARE(scene.session.custodyDescriptions().count(QStringLiteral("Page source saved")), 1);
    QVERIFY(!QFile::exists(scene.evidenceFile(evidenceId, "-Pageshot-Right-0001.pdf")));
    QVERIFY(!QFile::exists(scene.evidenceFile(evidenceId, "-PageSource-Right.txt")));
    // Never sealed, the evidence leaves nothing behind.
    const QStringList left = scene.session.leftOfUnsealedEvidence(evidenceId, log.messages());
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    QCOMPARE(scene.session.unsealedEvidenceRows(), 0);
    QVERIFY(scene.session.evidenceComment(evidenceId).isEmpty());
    QCOMPARE(scene.quillon()->evidenceComment(), QStringLiteral("never stored"));
    QTest::qWait(300);
    QCOMPARE(releases.count, 1);
    QVERIFY(!scene.quillon()->isScreenshot());
    QVERIFY(scene.quillon()->canNavigate());
}

// The investigator follows a link while the page is readied for its shot,
// after its baseline was stored: no page shot is taken, and what the
// baseline stored goes, its files through the audited removal.
void TestQuillonPageshot::pageChangedBeforeThePageshotLeavesNothing()
{
    PageshotScene scene(1);
    QVERIFY(scene.loadMarkedPages());
    QQuickWebEngineView *view = scene.session.left();
    const QUrl other = scene.session.servePage(QStringLiteral("/other"), "<p>other</p>");
    // Only the readying resets the zoom, and only once the baseline is stored.
    view->setZoomFactor(1.25);
    QStringList baselineFiles;
    connect(view, &QQuickWebEngineView::zoomFactorChanged, this, [&] {
        if (!baselineFiles.isEmpty())
            return;
        baselineFiles = CaptureSession::filesBelow(scene.session.evidenceDirectory());
        view->setUrl(other);
    });
    LogCapture log;

    scene.pageshot(PrintedPageshot);
    const QString evidenceId = scene.evidenceId();
    QVERIFY(scene.session.waitUntilIdle());

    QVERIFY2(!baselineFiles.filter(evidenceId + QStringLiteral("-Screenshot")).isEmpty(),
             qPrintable(baselineFiles.join(u' ')));
    QVERIFY(!scene.session.custodyDescriptions().contains(
        QStringLiteral("Evidence archive saved")));
    const QStringList left = scene.session.leftOfUnsealedEvidence(evidenceId, log.messages());
    QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    QCOMPARE(scene.session.unsealedEvidenceRows(), 0);
    QVERIFY(scene.quillon()->canNavigate());
}

ENGINE_TEST_MAIN(TestQuillonPageshot)

#include "tst_quillonpageshot.moc"
