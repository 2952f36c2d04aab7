#include "capture/scroller.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "noisepage.h"
#include "pdfpages.h"
#include "rowpage.h"
#include "testfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include <sys/stat.h>

namespace {

constexpr int ViewWidth = 400;
constexpr int ViewHeight = 300;
constexpr int HeaderHeight = 30; // the stamp above every image
const QString EvidenceId = QStringLiteral("E-20261217-182100000UTC");

// A4 portrait: page height over page width.
constexpr qreal PageRatio = 842.0 / 595.0;

const QList<QColor> BandColours{QColor(220, 30, 30),  QColor(30, 160, 30),
                                QColor(30, 30, 220),  QColor(230, 200, 20),
                                QColor(200, 30, 200), QColor(20, 200, 200),
                                QColor(240, 120, 20), QColor(110, 40, 160)};

// A page of solid bands, one per screen of the view, in BandColours order,
// below the given top of the page.
QByteArray bandsPage(int bands, const QByteArray &top = QByteArray())
{
    QByteArray page = "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0}"
                      ".band{height:" + QByteArray::number(ViewHeight) + "px}"
                      "</style></head><body>" + top;
    for (int i = 0; i < bands; ++i)
        page += "<div class=\"band\" style=\"background:" + BandColours.at(i % BandColours.size()).name().toUtf8()
            + "\"></div>";
    return page + "</body></html>";
}

// A band at the top of the page whose colour changes with every frame, for
// the given time (milliseconds) after the page loaded.
QByteArray tickingBand(int forMs)
{
    return "<div id=\"tick\" style=\"height:50px;background:#000\"></div>"
           "<script>var n = 0, start = Date.now(); function step() {"
           " if (Date.now() - start > " + QByteArray::number(forMs) + ") return;"
           " document.getElementById('tick').style.background ="
           " 'rgb(' + (n++ % 256) + ',0,0)'; requestAnimationFrame(step); }"
           " step();</script>";
}

// A square over the view's top left corner whose colour changes with every frame its
// window renders: no two grabs are alike, however seldom a loaded machine renders the page.
std::unique_ptr<QQuickItem> everChangingPatch(QQuickItem *view)
{
    QQmlComponent component(qmlEngine(view));
    component.setData("import QtQuick\nRectangle { width: 40; height: 40; property int frame: 0;"
                      " color: Qt.rgba((frame % 256) / 255, 0, (frame >> 8 & 255) / 255, 1) }",
                      QUrl());
    std::unique_ptr<QQuickItem> patch(qobject_cast<QQuickItem *>(component.create()));
    if (!patch)
        return patch;
    patch->setParentItem(view);
    QObject::connect(view->window(), &QQuickWindow::afterAnimating, patch.get(),
                     [item = patch.get()] {
                         item->setProperty("frame", item->property("frame").toInt() + 1);
                     });
    return patch;
}

// Where a rendered PDF page shows what: the images laid one below the other
// at the page width, worked out here from their sizes alone.
QString compareWithImages(const PdfPages &pdf, const QList<QImage> &images)
{
    const qreal pageRows = ViewWidth * PageRatio; // image rows on one PDF page
    const QSize renderSize(200, qRound(200 * PageRatio));
    qreal tape = 0;
    QList<qreal> tops;
    for (const QImage &image : images) {
        tops.append(tape);
        tape += image.height();
    }
    const int pages = pdf.pageCount();
    for (int page = 0; page < pages; ++page) {
        const QImage rendered = pdf.render(page, renderSize);
        for (int line = 2; line < renderSize.height() - 2; line += 3) {
            const qreal row = (page + qreal(line) / renderSize.height()) * pageRows;
            const QColor shown = rendered.pixelColor(renderSize.width() / 2, line);
            int k = images.size() - 1;
            while (k > 0 && tops.at(k) > row)
                --k;
            const qreal inImage = row - tops.at(k);
            if (row >= tape) {
                if (!PdfPages::blank(shown))
                    return QStringLiteral("page %1 line %2: %3 after the last image")
                        .arg(page).arg(line).arg(shown.name());
                continue;
            }
            // Away from the stamp and the edges of an image, where rendering blends.
            const qreal margin = pageRows * 3 / renderSize.height();
            if (inImage < HeaderHeight + margin || inImage > images.at(k).height() - margin)
                continue;
            const QColor expected = images.at(k).pixelColor(ViewWidth / 2, int(inImage));
            if (!PdfPages::near(shown, expected))
                return QStringLiteral("page %1 line %2: %3 where image %4 shows %5")
                    .arg(page).arg(line).arg(shown.name()).arg(k).arg(expected.name());
        }
    }
    const int expectedPages = int(std::ceil(tape / pageRows - 0.0001));
    if (pages != expectedPages)
        return QStringLiteral("%1 pages for %2 rows of images, expected %3")
            .arg(pages).arg(tape).arg(expectedPages);
    return QString();
}

// The colour in the middle of an image's content, below the stamp.
QColor contentColour(const QImage &image)
{
    return image.pixelColor(ViewWidth / 2, HeaderHeight + (image.height() - HeaderHeight) / 2);
}

qint64 elapsedOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.elapsed();
}

} // namespace

class TestScroller : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void measuresTheContentHeight();
    void pageWithoutDocumentElementKeepsMeasuredHeight();
    void setHeightResizesAndScrollsToTop();
    void coverIsWhatBarsHideOfTheTopAndBottom_data();
    void coverIsWhatBarsHideOfTheTopAndBottom();
    void viewDestroyedWhileMeasuringTheCover();
    void pageShotWritesScreensInOrder();
    void cancelledScrollerKeepsPartialPdf();
    void remainder_data();
    void remainder();
    void stableGrab_data();
    void stableGrab();
    void scrollToCurrentPositionReturnsAtOnce();
    void scrollThatCannotMoveEndsAtOnce_data();
    void scrollThatCannotMoveEndsAtOnce();
    void smoothScrollingPageReachesTheExactPosition();
    void viewDestroyedDuringTake_data();
    void viewDestroyedDuringTake();
    void viewDestroyedWhileMeasuring();
    void withoutViewNothingStarts();
    void queueStaysBounded();

private:
    // Loads the page in a fresh view of the given size; false when it did not load.
    bool open(const QByteArray &html, const QSize &size = QSize(ViewWidth, ViewHeight));
    bool waitForFirstFrame();
    // A Scroller on the view writing below m_dir.
    std::unique_ptr<Scroller> makeScroller();
    QString pdfPath() const;
    // Scrolls screen by screen and takes every screen; the images taken.
    QList<QImage> takeScreens(Scroller &scroller, int screens);

    LocalHttpServer m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SessionInfo> m_session;
    std::unique_ptr<EngineTestSupport::View> m_view;
    int m_pageNumber = 0;
};

void TestScroller::initTestCase()
{
    QVERIFY(m_server.listen());
}

void TestScroller::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_session = std::make_unique<SessionInfo>(QStringLiteral("6.4"), QStringLiteral("2026.11.21"));
    m_session->setEvidenceId(EvidenceId);
}

void TestScroller::cleanup()
{
    m_view.reset();
    m_session.reset();
    m_dir.reset();
}

bool TestScroller::open(const QByteArray &html, const QSize &size)
{
    const QByteArray path = "/page" + QByteArray::number(++m_pageNumber);
    m_server.setResponse(path, 200, html, {{"Content-Type", "text/html"}});
    m_view = std::make_unique<EngineTestSupport::View>(nullptr, size);
    QQuickWebEngineView *view = m_view->item();
    if (!view)
        return false;
    // Free of the window's size, as the browser's views are, so that setHeight() holds.
    QQmlProperty(view, QStringLiteral("anchors.fill")).reset();
    view->setSize(size);
    return m_view->load(QUrl(m_server.url(QString::fromLatin1(path)))) && waitForFirstFrame();
}

// The engine shows a loaded page only with a later compositor frame; until
// then a grab shows an empty or white view. Every page here paints its top
// left corner.
bool TestScroller::waitForFirstFrame()
{
    return EngineTestSupport::waitForPaint(m_view->item(), [](const QImage &image) {
        return !PdfPages::blank(image.pixelColor(10, 10));
    });
}

std::unique_ptr<Scroller> TestScroller::makeScroller()
{
    return std::make_unique<Scroller>(nullptr, m_session.get(), m_view->item(), nullptr,
                                      m_dir->path(), true);
}

QString TestScroller::pdfPath() const
{
    return m_dir->filePath(QStringLiteral("PDF/%1-Pageshots-A4.pdf").arg(EvidenceId));
}

QList<QImage> TestScroller::takeScreens(Scroller &scroller, int screens)
{
    QList<QImage> images;
    for (int i = 0; i < screens; ++i) {
        scroller.scroll(i * ViewHeight);
        images.append(scroller.take(i, false, QStringLiteral("http://bands.test/"),
                                    i == screens - 1, -1));
    }
    return images;
}

void TestScroller::measuresTheContentHeight()
{
    QVERIFY(open(bandsPage(8)));
    const auto scroller = makeScroller();
    QCOMPARE(scroller->contentHeight(), 8 * ViewHeight);
    QVERIFY(!scroller->waitTimedOut());
    QCOMPARE(scroller->pdfPath(), pdfPath());
    // The page grows: initialize() measures it again.
    m_view->item()->runJavaScript(QStringLiteral(
        "var band = document.createElement('div'); band.className = 'band';"
        " document.body.appendChild(band)"));
    scroller->initialize();
    QCOMPARE(scroller->contentHeight(), 9 * ViewHeight);
}

// The probe's answer "zkqundefined" ends the wait without a height.
void TestScroller::pageWithoutDocumentElementKeepsMeasuredHeight()
{
    QVERIFY(open(bandsPage(8)));
    const auto scroller = makeScroller();
    QCOMPARE(scroller->contentHeight(), 8 * ViewHeight);
    m_view->item()->runJavaScript(QStringLiteral("document.documentElement.remove()"));
    QVERIFY(QTest::qWaitFor([&] { return m_view->item()->contentsSize().height() <= ViewHeight; },
                            10000));
    LogCapture log;
    const qint64 elapsed = elapsedOf([&] { scroller->initialize(); });
    QVERIFY2(elapsed < 20000, qPrintable(QString::number(elapsed)));
    QVERIFY(!log.messagesContaining(QStringLiteral("zkqundefined")).isEmpty());
    QCOMPARE(scroller->contentHeight(), ViewHeight);
    QVERIFY(!scroller->waitTimedOut());
}

void TestScroller::setHeightResizesAndScrollsToTop()
{
    QVERIFY(open(bandsPage(8)));
    const auto scroller = makeScroller();
    scroller->scroll(3 * ViewHeight);
    QCOMPARE(int(m_view->item()->scrollPosition().y()), 3 * ViewHeight);
    scroller->setHeight(2 * ViewHeight);
    QCOMPARE(int(m_view->item()->height()), 2 * ViewHeight);
    QCOMPARE(int(m_view->item()->scrollPosition().y()), 0);
    const QImage image = scroller->take(0, true, QStringLiteral("http://bands.test/"), true, -1);
    QCOMPARE(image.height(), 2 * ViewHeight + HeaderHeight);
    QVERIFY(PdfPages::near(image.pixelColor(ViewWidth / 2, HeaderHeight + 10), BandColours.at(0)));
    QVERIFY(PdfPages::near(image.pixelColor(ViewWidth / 2, image.height() - 10),
                           BandColours.at(1)));
}

void TestScroller::coverIsWhatBarsHideOfTheTopAndBottom_data()
{
    QTest::addColumn<QByteArray>("bars");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    const QByteArray header =
        "<div style=\"position:fixed;top:0;left:0;right:0;height:40px;background:#888\"></div>";
    // Below the top of the page: it covers the view only once stuck.
    const QByteArray sticky =
        "<div style=\"height:100px;background:#444\"></div>"
        "<div style=\"position:sticky;top:40px;height:20px;background:#000\"></div>";
    QTest::newRow("none") << QByteArray() << 0 << 0;
    QTest::newRow("fixed header") << header << 40 << 0;
    QTest::newRow("sticky bar stuck below the header") << header + sticky << 60 << 0;
    QTest::newRow("sticky bar alone") << sticky << 60 << 0;
    QTest::newRow("header partly above the view")
        << QByteArray("<div style=\"position:fixed;top:-10px;width:100%;height:50px;"
                      "background:#888\"></div>")
        << 40 << 0;
    QTest::newRow("bar below the top")
        << QByteArray("<div style=\"position:fixed;top:100px;width:100%;height:20px;"
                      "background:#888\"></div>")
        << 120 << 0;
    QTest::newRow("sticky without an offset")
        << header + "<div style=\"position:sticky;height:20px;background:#000\"></div>" << 40
        << 0;
    QTest::newRow("hidden header")
        << QByteArray("<div style=\"position:fixed;top:0;width:100%;height:40px;"
                      "visibility:hidden\"></div>")
        << 0 << 0;
    QTest::newRow("header beside the view")
        << QByteArray("<div style=\"position:fixed;top:0;left:-9999px;width:100px;"
                      "height:40px;background:#888\"></div>")
        << 0 << 0;
    // What reaches past the middle of the view is no bar: no overlap shows
    // what it hides.
    QTest::newRow("side column")
        << QByteArray("<div style=\"position:fixed;top:0;left:0;width:50px;height:100%;"
                      "background:#888\"></div>")
        << 0 << 0;
    const QByteArray footer = "<div style=\"position:fixed;bottom:0;left:0;right:0;height:30px;"
                              "background:#888\"></div>";
    QTest::newRow("footer bar") << footer << 0 << 30;
    QTest::newRow("header and footer bar") << header + footer << 40 << 30;
    // Counted where it sticks, above the view's bottom by its offset.
    QTest::newRow("sticky bar at the bottom")
        << QByteArray("<div style=\"position:sticky;bottom:20px;height:10px;"
                      "background:#000\"></div>")
        << 0 << 30;
    QTest::newRow("footer partly below the view")
        << QByteArray("<div style=\"position:fixed;bottom:-10px;width:100%;height:50px;"
                      "background:#888\"></div>")
        << 0 << 40;
    QTest::newRow("bar above the bottom")
        << QByteArray("<div style=\"position:fixed;bottom:100px;width:100%;height:20px;"
                      "background:#888\"></div>")
        << 0 << 120;
}

// Fixed boxes where they are, sticky ones where they stick.
void TestScroller::coverIsWhatBarsHideOfTheTopAndBottom()
{
    QFETCH(QByteArray, bars);
    QFETCH(int, top);
    QFETCH(int, bottom);
    QVERIFY(open(bandsPage(4, bars)));
    const auto scroller = makeScroller();
    const BarCover cover = scroller->measureCover();
    QCOMPARE(cover.top, top);
    QCOMPARE(cover.bottom, bottom);
    QVERIFY(!scroller->waitTimedOut());
}

void TestScroller::viewDestroyedWhileMeasuringTheCover()
{
    QVERIFY(open(bandsPage(4)));
    const auto scroller = makeScroller();
    // Busy for 5 s: the page answers only after that.
    m_view->item()->runJavaScript(
        QStringLiteral("var end = Date.now() + 5000; while (Date.now() < end);"));
    QTimer::singleShot(300, this, [this] { m_view->destroyView(); });
    BarCover cover{-1, -1};
    const qint64 elapsed = elapsedOf([&] { cover = scroller->measureCover(); });
    QVERIFY2(elapsed < 4000, qPrintable(QString::number(elapsed)));
    QCOMPARE(cover.top, 0);
    QCOMPARE(cover.bottom, 0);
    QVERIFY(scroller->waitTimedOut());
}

// The page is scrolled and grabbed screen by screen; the PDF read back shows
// every screen in order at the page width, continued across A4 pages.
void TestScroller::pageShotWritesScreensInOrder()
{
    constexpr int Screens = 8;
    QVERIFY(open(bandsPage(Screens)));
    auto scroller = makeScroller();
    const QList<QImage> images = takeScreens(*scroller, Screens);
    for (int i = 0; i < Screens; ++i) {
        QCOMPARE(images.at(i).size(), QSize(ViewWidth, ViewHeight + HeaderHeight));
        QVERIFY2(PdfPages::near(contentColour(images.at(i)), BandColours.at(i)),
                 qPrintable(QStringLiteral("screen %1").arg(i)));
    }
    scroller->waitForFinished();
    QVERIFY(scroller->pdfSucceeded());
    const PdfPages pdf(pdfPath());
    QVERIFY(pdf.loaded());
    // 8 images of 330 rows at 400 wide: about 4.7 A4 pages.
    QCOMPARE(pdf.pageCount(), 5);
    const QString fault = compareWithImages(pdf, images);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

// Cancelling (the capture stopped) keeps a valid PDF of what was taken before.
void TestScroller::cancelledScrollerKeepsPartialPdf()
{
    QVERIFY(open(bandsPage(8)));
    auto scroller = makeScroller();
    const QList<QImage> images = takeScreens(*scroller, 3);
    scroller->cancel();
    QVERIFY(scroller->waitTimedOut());
    QVERIFY(scroller->take(3, false, QString(), false, -1).isNull());
    scroller->scroll(4 * ViewHeight);
    QCOMPARE(int(m_view->item()->scrollPosition().y()), 2 * ViewHeight);
    scroller->waitForFinished();
    QVERIFY(scroller->pdfSucceeded());
    const PdfPages pdf(pdfPath());
    QCOMPARE(pdf.pageCount(), 2);
    const QString fault = compareWithImages(pdf, images);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
}

void TestScroller::remainder_data()
{
    QTest::addColumn<int>("remainder");
    QTest::addColumn<int>("keptRows");
    QTest::addColumn<bool>("invalid");
    QTest::newRow("whole image") << -1 << ViewHeight << false;
    QTest::newRow("bottom rows") << 100 << 100 << false;
    QTest::newRow("one row") << 1 << 1 << false;
    QTest::newRow("exactly the image") << ViewHeight << ViewHeight << false;
    QTest::newRow("zero") << 0 << ViewHeight << true;
    QTest::newRow("larger than the image") << ViewHeight + 1 << ViewHeight << true;
    QTest::newRow("other negative") << -5 << ViewHeight << true;
}

// The last screen of a page shot keeps only its bottom rows; a remainder that
// makes no sense keeps the whole screen rather than losing it.
void TestScroller::remainder()
{
    QFETCH(int, remainder);
    QFETCH(int, keptRows);
    QFETCH(bool, invalid);
    // Two bands per screen, so that the kept part shows which half it is.
    QByteArray page = "<!DOCTYPE html><html><body style=\"margin:0\">"
                      "<div style=\"height:200px;background:#dc1e1e\"></div>"
                      "<div style=\"height:100px;background:#1e1edc\"></div></body></html>";
    QVERIFY(open(page));
    auto scroller = makeScroller();
    if (invalid)
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("Scroller::take(): invalid remainder = %1 "
                                                       "for image height = %2")
                                            .arg(remainder).arg(ViewHeight)));
    const QImage image = scroller->take(0, false, QStringLiteral("http://x.test/"), true,
                                        remainder);
    QCOMPARE(image.size(), QSize(ViewWidth, keptRows + HeaderHeight));
    QVERIFY(PdfPages::near(image.pixelColor(ViewWidth / 2, image.height() - 1),
                           QColor(0x1e, 0x1e, 0xdc)));
    if (keptRows > 100)
        QVERIFY(PdfPages::near(image.pixelColor(ViewWidth / 2, HeaderHeight),
                               QColor(0xdc, 0x1e, 0x1e)));
    scroller->waitForFinished();
    QVERIFY(scroller->pdfSucceeded());
    QCOMPARE(PdfPages(pdfPath()).pageCount(), 1);
}

void TestScroller::stableGrab_data()
{
    QTest::addColumn<bool>("changing");
    QTest::addColumn<int>("minMs");
    // Two equal grabs in a row end the wait.
    QTest::newRow("still page") << false << 0;
    // A picture that never settles gives its last grab once the wait has lasted 3 s,
    // before the 5 s bound of take(). A page's own animation would not do: a starved
    // engine shows a frame twice, which ends the wait as stable.
    QTest::newRow("picture changing with every frame") << true << 3000;
}

// How the wait ended is read from the log, not from the clock.
void TestScroller::stableGrab()
{
    QFETCH(bool, changing);
    QFETCH(int, minMs);
    QVERIFY(open(bandsPage(1)));
    std::unique_ptr<QQuickItem> patch;
    if (changing) {
        patch = everChangingPatch(m_view->item());
        QVERIFY(patch);
    }
    auto scroller = makeScroller();
    LogCapture log;
    QImage image;
    const qint64 elapsed = elapsedOf([&] {
        image = scroller->take(0, true, QStringLiteral("http://x.test/"), false, -1);
    });
    QVERIFY(!image.isNull());
    QVERIFY2(elapsed >= minMs, qPrintable(QString::number(elapsed)));
    QCOMPARE(log.messagesContaining(QStringLiteral("picture not stable")).isEmpty(), !changing);
    QVERIFY(log.messagesContaining(QStringLiteral("outer timeout")).isEmpty());
}

// No script runs and nothing is measured: the view is there already.
void TestScroller::scrollToCurrentPositionReturnsAtOnce()
{
    QVERIFY(open(bandsPage(8)));
    auto scroller = makeScroller();
    scroller->scroll(2 * ViewHeight);
    QCOMPARE(int(m_view->item()->scrollPosition().y()), 2 * ViewHeight);
    LogCapture log;
    QSignalSpy scrolled(scroller.get(), &Scroller::scrolled);
    QSignalSpy probed(scroller.get(), &Scroller::javaScriptConsoleMessage);
    const qint64 elapsed = elapsedOf([&] { scroller->scroll(2 * ViewHeight); });
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
    QVERIFY(log.messagesContaining(QStringLiteral("Scroller scroll to")).isEmpty());
    QCOMPARE(scrolled.count(), 0);
    QCOMPARE(probed.count(), 0);
}

void TestScroller::scrollThatCannotMoveEndsAtOnce_data()
{
    QTest::addColumn<int>("bands");
    QTest::addColumn<int>("firstY");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("finalY");
    // The page ends at 2100: the first scroll stops there, the second cannot move.
    QTest::newRow("past the page's end") << 8 << 5000 << 6000 << 7 * ViewHeight;
    QTest::newRow("page as short as the view") << 1 << -1 << 3 * ViewHeight << 0;
}

// The page answers that it stayed where it was: no waiting out the deadline.
void TestScroller::scrollThatCannotMoveEndsAtOnce()
{
    QFETCH(int, bands);
    QFETCH(int, firstY);
    QFETCH(int, y);
    QFETCH(int, finalY);
    QVERIFY(open(bandsPage(bands)));
    auto scroller = makeScroller();
    if (firstY >= 0)
        scroller->scroll(firstY);
    QVERIFY(int(m_view->item()->scrollPosition().y()) != y);
    LogCapture log;
    const qint64 elapsed = elapsedOf([&] { scroller->scroll(y); });
    QVERIFY2(elapsed < 20000, qPrintable(QString::number(elapsed)));
    QVERIFY(!log.messagesContaining(QStringLiteral("Scroller scroll cannot move")).isEmpty());
    QVERIFY(!scroller->waitTimedOut());
    QCOMPARE(int(m_view->item()->scrollPosition().y()), finalY);
    // Still usable: it scrolls and takes as before.
    const QImage image = scroller->take(0, false, QString(), true, -1);
    QVERIFY(PdfPages::near(contentColour(image), BandColours.at(finalY / ViewHeight)));
}

// A page asking for smooth scrolling still gets the exact position at once.
void TestScroller::smoothScrollingPageReachesTheExactPosition()
{
    RowPage::Options options;
    options.height = 6000;
    options.smoothScrolling = true;
    QVERIFY(open(RowPage::html(options)));
    auto scroller = makeScroller();
    for (const int y : {1234, 4321, 17}) {
        scroller->scroll(y);
        QCOMPARE(int(m_view->item()->scrollPosition().y()), y);
        const QImage image = scroller->take(0, false, QString(), false, -1);
        QCOMPARE(RowPage::rowOf(image.pixel(RowPage::RowsWidth / 2, HeaderHeight)), y);
    }
}

void TestScroller::viewDestroyedDuringTake_data()
{
    QTest::addColumn<bool>("viewIsParent");
    QTest::newRow("own parent") << false;
    // The Scroller goes with the view, inside its own take().
    QTest::newRow("view as parent") << true;
}

void TestScroller::viewDestroyedDuringTake()
{
    QFETCH(bool, viewIsParent);
    // Never stable: the take would wait its full 3 s.
    QVERIFY(open(bandsPage(2, tickingBand(600000))));
    std::unique_ptr<Scroller> owned;
    QPointer<Scroller> scroller;
    std::unique_ptr<Storage> storage;
    if (viewIsParent) {
        storage = std::make_unique<Storage>(m_session.get(), m_dir->path(), true);
        QVERIFY(QDir().mkpath(storage->EvidenceDirectory()));
        scroller = new Scroller(storage.get(), m_session.get(), m_view->item());
        QCOMPARE(scroller->parent(), m_view->item());
        QCOMPARE(scroller->pdfPath(), storage->EvidenceDirectory() + "/PDF/" + EvidenceId
                                          + "-Pageshots-A4.pdf");
    } else {
        owned = makeScroller();
        scroller = owned.get();
    }
    QVERIFY(!scroller->take(0, false, QString(), false, -1).isNull());
    QTimer destroyer;
    destroyer.setSingleShot(true);
    connect(&destroyer, &QTimer::timeout, this, [this] { m_view->destroyView(); });
    // At the take's first turn of its loop, before a second grab: on a loaded machine
    // a starved page can give two equal grabs, which would end the take as stable.
    destroyer.start(0);
    QImage image;
    const qint64 elapsed = elapsedOf([&] {
        image = scroller->take(1, true, QString(), false, -1);
    });
    QVERIFY(image.isNull());
    QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
    QVERIFY(!m_view->item());
    if (viewIsParent) {
        // Gone with the view, its PDF finished with the first screen.
        QVERIFY(!scroller);
        QCOMPARE(PdfPages(storage->EvidenceDirectory() + "/PDF/" + EvidenceId
                          + "-Pageshots-A4.pdf")
                     .pageCount(),
                 1);
        return;
    }
    QVERIFY(scroller->waitTimedOut());
    const qint64 later = elapsedOf([&] {
        QVERIFY(scroller->take(2, true, QString(), true, -1).isNull());
        scroller->scroll(500);
        scroller->setHeight(900);
        scroller->initialize();
    });
    QVERIFY2(later < 1000, qPrintable(QString::number(later)));
    scroller->waitForFinished();
    QVERIFY(scroller->pdfSucceeded());
    QCOMPARE(PdfPages(pdfPath()).pageCount(), 1);
}

// The view goes while the Scroller measures on construction: it is not taken
// along half made, though the view was to be its parent.
void TestScroller::viewDestroyedWhileMeasuring()
{
    QVERIFY(open(bandsPage(8)));
    Storage storage(m_session.get(), m_dir->path(), true);
    QVERIFY(QDir().mkpath(storage.EvidenceDirectory()));
    // Busy for 5 s: the page answers the probe only after that.
    m_view->item()->runJavaScript(
        QStringLiteral("var end = Date.now() + 5000; while (Date.now() < end);"));
    QTimer destroyer;
    destroyer.setSingleShot(true);
    connect(&destroyer, &QTimer::timeout, this, [this] { m_view->destroyView(); });
    destroyer.start(300);
    std::unique_ptr<Scroller> scroller;
    const qint64 elapsed = elapsedOf([&] {
        scroller = std::make_unique<Scroller>(&storage, m_session.get(), m_view->item());
    });
    QVERIFY2(elapsed < 4000, qPrintable(QString::number(elapsed)));
    QVERIFY(!m_view->item());
    QVERIFY(!scroller->parent());
    QVERIFY(scroller->waitTimedOut());
    QVERIFY(scroller->take(0, false, QString(), true, -1).isNull());
    scroller->waitForFinished();
}

void TestScroller::withoutViewNothingStarts()
{
    Scroller scroller(nullptr, m_session.get(), nullptr, nullptr, m_dir->path(), true);
    QVERIFY(scroller.waitTimedOut());
    QVERIFY(scroller.take(0, false, QString(), true, -1).isNull());
    scroller.waitForFinished();
    QVERIFY(!scroller.pdfSucceeded());
    QVERIFY(!QFileInfo::exists(pdfPath()));
}

// The PDF goes into a pipe that is read only once the queue has filled: the
// writer is stuck, take() must wait for it instead of queueing every screen.
void TestScroller::queueStaysBounded()
{
    constexpr int Screens = 10;
    constexpr int StuckMs = 1000;
    // Noise, so that the writer has a lot to write.
    const QByteArray page = NoisePage::html(500, Screens * 500);
    QVERIFY(open(page, QSize(500, 500)));
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("PDF"))));
    QVERIFY(::mkfifo(QFile::encodeName(pdfPath()).constData(), 0600) == 0);
    auto scroller = makeScroller();
    QByteArray pdf;
    // The reader holds the writer until the take after the one that filled the queue
    // has begun, so that take has to wait for room, however slow the machine is.
    std::atomic<int> filledAt{-1};
    std::atomic<int> takesBegun{0};
    std::thread reader([&pdf, &filledAt, &takesBegun, path = pdfPath()] {
        QFile fifo(path);
        if (!fifo.open(QIODevice::ReadOnly))
            return;
        const QDeadlineTimer bound(60000);
        while ((filledAt < 0 || takesBegun < filledAt + 2) && !bound.hasExpired())
            QThread::msleep(20);
        QThread::msleep(StuckMs);
        pdf = fifo.readAll();
    });
    qint64 longestTake = 0;
    for (int i = 0; i < Screens; ++i) {
        scroller->scroll(i * 500);
        QImage image;
        ++takesBegun;
        longestTake = qMax(longestTake, elapsedOf([&] {
            image = scroller->take(i, false, QString(), i == Screens - 1, -1);
        }));
        if (filledAt < 0 && scroller->peakQueued() == Scroller::MaxQueued)
            filledAt = i;
        QVERIFY(!image.isNull());
    }
    QCOMPARE(scroller->peakQueued(), Scroller::MaxQueued);
    scroller->waitForFinished();
    reader.join();
    QVERIFY2(longestTake >= StuckMs / 2, qPrintable(QString::number(longestTake)));
    QVERIFY(scroller->pdfSucceeded());
    const QString copy = m_dir->filePath(QStringLiteral("read.pdf"));
    QVERIFY(writeFile(copy, pdf));
    // 10 images of 530 rows at 500 wide: about 7.5 pages.
    QCOMPARE(PdfPages(copy).pageCount(), 8);
}

ENGINE_TEST_MAIN(TestScroller)
#include "tst_scroller.moc"
