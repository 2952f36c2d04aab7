/*
 * Runs real captures of a scrollable element on pages from a local server and checks the images,
 * the end status and the number of finishes. Each row of the element carries its index as a
 * colour, so an image can be read back as a range of rows and the ranges compared for gaps. A test
 * makes its own harness, loads a page, starts an ElementCapture and waits for the first finish;
 * several then wait on for a second one that must not come. The pages are set up once, before the
 * first test.
 */
#include "capture/vevovovir.h"

#include "captureharness.h"
#include "elementcapture.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "rowpage.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

// The image has this many lines above the element's content, and rowSpan() skips them.
constexpr int HeaderHeight = 30;
constexpr int RowX = 10; // inside the rows' canvas, left in the element
// A step is 290 px, the client height less 10. Scrolling down 800 rows thus shows 0-299, 290-589
// and, held back by the end of the content, 500-799.
constexpr int ChatHeight = 300;
// A row is one pixel high, so this is also the content height in px.
constexpr int Rows = 800;
// Each load of the growing element: more than one step, so that every load
// shows in a step of its own.
constexpr int GrowthRows = 400;

// A page whose scrollable element #chat (200 x 300 at 30, 40) holds rows that
// name their own index in colour; style is added to the element's own.
QByteArray chatPage(const QByteArray &style, bool startAtBottom, int rows = Rows,
                    int rowsWidth = 0)
{
    // The script moves the rows into a new #chat element. The flex value "none" keeps a flex
    // container such as that of /reverse from stretching or shrinking them, which would break the
    // rule of one row per image line. The scroll to the bottom comes last because an element
    // without content cannot scroll; the browser limits scrollHeight to the largest offset, 800 -
    // 300 = 500. A rowsWidth of 0 leaves the rows at their own width.
    RowPage::Options options;
    options.height = rows;
    options.pageScript =
        "var rows = document.getElementById('rows');\n"
        "var chat = document.createElement('div');\n"
        "chat.id = 'chat'; chat.className = 'chat list';\n"
        "chat.style.cssText = 'position:absolute;top:40px;left:30px;width:200px;height:"
        + QByteArray::number(ChatHeight) + "px;overflow-y:auto;overflow-x:hidden;" + style
        + "';\n"
          "rows.style.flex = 'none';\n"
        + (rowsWidth > 0 ? "rows.style.width = '" + QByteArray::number(rowsWidth) + "px';\n"
                         : QByteArray())
        + "document.body.insertBefore(chat, rows);\nchat.appendChild(rows);\n"
        + (startAtBottom ? "chat.scrollTop = chat.scrollHeight;\n" : "");
    return RowPage::html(options);
}

// Both ends are inclusive and -1 stands for no row yet. With a fault set, the range covers just
// the lines above the faulty one and must not be used.
struct Span
{
    int first = -1;
    int last = -1;
    QString fault;
};

// The rows an element image shows below its header, top to bottom: each line
// must name the row after the one above it.
Span rowSpan(const QImage &image)
{
    Span span;
    for (int y = HeaderHeight; y < image.height(); ++y) {
        // A negative result means that the colour belongs to no row, for example where the page's
        // background shows through.
        const int row = RowPage::rowOf(image.pixel(RowX, y));
        if (row < 0) {
            span.fault = QStringLiteral("line %1 names no row").arg(y);
            return span;
        }
        // A repeated row fails here just as a skipped one does: after row 299 only 300 is
        // accepted.
        if (span.first >= 0 && row != span.last + 1) {
            span.fault =
                QStringLiteral("line %1 shows row %2 after %3").arg(y).arg(row).arg(span.last);
            return span;
        }
        if (span.first < 0)
            span.first = row;
        span.last = row;
    }
    // Reached when the image is no taller than the header, since the loop then never runs.
    if (span.first < 0)
        span.fault = QStringLiteral("no line below the header");
    return span;
}

// Empty when the images, in order, show every row of the element from the
// start of the direction to its end: each image overlapping or touching the one
// before, none going back.
QString checkSteps(const QList<CaptureHarness::Image> &images, bool upwards)
{
    // An empty list would otherwise reach the end check with no range to look at.
    if (images.isEmpty())
        return QStringLiteral("no image");
    Span previous;
    for (int i = 0; i < images.size(); ++i) {
        const Span span = rowSpan(images.at(i).image);
        if (!span.fault.isEmpty())
            return QStringLiteral("image %1: %2").arg(i).arg(span.fault);
        // Going down, 290-589 after 0-299 passes: 290 is above 0 and at most 300. A start at 301
        // would lose row 300, and a start at 0 would be the same picture again. Going up the last
        // rows are compared instead: 210-509 after 500-799 passes, as 509 is below 799 and at
        // least 499.
        const bool follows = i == 0
            ? (upwards ? span.last == Rows - 1 : span.first == 0)
            : (upwards ? span.last < previous.last && span.last >= previous.first - 1
                       : span.first > previous.first && span.first <= previous.last + 1);
        if (!follows)
            return QStringLiteral("image %1 shows rows %2-%3 after %4-%5")
                .arg(i).arg(span.first).arg(span.last).arg(previous.first).arg(previous.last);
        previous = span;
    }
    // The range left in previous is that of the final image. The end is tied to Rows, so this
    // check suits only pages whose element holds exactly that many rows.
    if (upwards ? previous.first != 0 : previous.last != Rows - 1)
        return QStringLiteral("the last image ends at rows %1-%2")
            .arg(previous.first)
            .arg(previous.last);
    return QString();
}

} // namespace

class TestElementCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void capturedStepByStep_data();
    void capturedStepByStep();
    void elementAtItsEndEndsAfterSixUnmovedSteps();
    void wideElementWidensTheViewForTheCapture();
    void growingContentEarnsMorePatience();
    void classNameReachesThePageAsText();
    void missingElementEndsAtOnce();
    void stopBeforeTheFirstReportHolds();
    void failingStepEndsWithoutWaitingItsBound();
    void viewClosedDuringTheCapture_data();
    void viewClosedDuringTheCapture();

private:
    // Filled in initTestCase() and only read from afterwards. What a capture changes lives in the
    // page its harness has loaded, so the tests do not affect each other.
    LocalHttpServer m_server;
};

void TestElementCapture::initTestCase()
{
    // Qt Test runs no test function when initTestCase() fails, so a server that cannot listen ends
    // the whole run here.
    QVERIFY(m_server.listen());
    const LocalHttpServer::Headers html{{"Content-Type", "text/html"}};
    m_server.setResponse("/top", 200, chatPage("", false), html);
    m_server.setResponse("/bottom", 200, chatPage("", true), html);
    m_server.setResponse("/reverse", 200,
                         chatPage("display:flex;flex-direction:column-reverse", false), html);
    // The extra style is appended to the element's own, and in CSS the later declaration wins;
    // this is how /wide below replaces overflow-x:hidden.
    m_server.setResponse("/smooth", 200, chatPage("scroll-behavior:smooth", false), html);
    // Rows of 520 px in an element of 200 px leave at least 320 px to the side, which the test of
    // the wide element relies on.
    m_server.setResponse("/wide", 200, chatPage("overflow-x:auto", false, Rows, 520), html);
    // A class name that would end a string and run code if pasted into one.
    m_server.setResponse("/quoted", 200,
                         chatPage("", false).replace(
                             "</script>",
                             "chat.setAttribute('class', atob("
                             "'eCIpOyB3aW5kb3cubm9ydmFJbmplY3RlZCA9IHRydWU7ICgiICcgXCB5'));\n"
                             "</script>"),
                         html);
    // Three times, reaching the end of the element loads more of its content.
    m_server.setResponse("/growing", 200,
                         chatPage("", false).replace(
                             "</script>",
                             "var loads = 0;\n"
                             "chat.addEventListener('scroll', function () {\n"
                             "  if (loads >= 3 || chat.scrollTop + chat.clientHeight"
                             " < chat.scrollHeight - 5) return;\n"
                             "  ++loads;\n"
                             "  var more = document.createElement('div');\n"
                             "  more.style.height = '"
                                 + QByteArray::number(GrowthRows) + "px';\n"
                             "  chat.appendChild(more);\n"
                             "});\n</script>"),
                         html);
}

void TestElementCapture::capturedStepByStep_data()
{
    // A direction of 0 leaves the choice to the engine, -1 asks for up and 1 for down. The last
    // column is the direction the images must actually show.
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("direction");
    QTest::addColumn<bool>("upwards");
    QTest::newRow("from the top, direction chosen") << "/top" << 0 << false;
    QTest::newRow("from the bottom, direction chosen") << "/bottom" << 0 << true;
    // Newest at the bottom at scroll offset 0, older ones at negative offsets.
    QTest::newRow("column-reverse chat") << "/reverse" << 0 << true;
    QTest::newRow("from the bottom, upwards asked") << "/bottom" << -1 << true;
    // An intermediate position of a smooth scroll is no step's end.
    QTest::newRow("smooth scrolling") << "/smooth" << 0 << false;
}

void TestElementCapture::capturedStepByStep()
{
    QFETCH(QString, path);
    QFETCH(int, direction);
    QFETCH(bool, upwards);
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url(path))));
    // Kept to check after the finish that the capture leaves the view as wide as it was.
    const qreal width = harness.left()->width();
    ElementCapture capture;
    capture.direction = direction;
    QVERIFY(capture.start(harness));
    QVERIFY(harness.waitForFinishes(1, 90000));

    Vevovovir *engine = harness.engine();
    // Once per capture, not once per image: three images are taken below.
    QCOMPARE(harness.gateCalls, 1);
    QCOMPARE(harness.preCaptures, 1);
    // Rows 0-299, then steps of the client height less 10, the last one short.
    QCOMPARE(harness.images.size(), 3);
    // Comparing with an empty string instead of testing for one puts the text of the fault into
    // the failure message.
    QCOMPARE(checkSteps(harness.images, upwards), QString());
    for (int i = 0; i < harness.images.size(); ++i) {
        QCOMPARE(harness.images.at(i).index, i);
        QCOMPARE(harness.images.at(i).type, Enums::EvidenceType::Pageshot);
        // Not even the final image is marked as last; the end is told by the finish.
        QVERIFY(!harness.images.at(i).last);
        // The short last step still gives a full image. It overlaps the one before by 90 rows,
        // 500-589, instead of being cropped to the new ones.
        QCOMPARE(harness.images.at(i).image.height(), ChatHeight + HeaderHeight);
    }
    QCOMPARE(engine->imagesTaken(), 3);
    QCOMPARE(engine->endStatus(), Vevovovir::CompletedScroll);
    QVERIFY(engine->captureStopReason().isEmpty());
    // The finish carries the element's markup; the message is cut to 200 characters to stay
    // readable.
    QVERIFY2(harness.finishes.first().contains(QStringLiteral("id=\"chat\"")),
             qPrintable(harness.finishes.first().left(200)));
    QCOMPARE(harness.left()->width(), width);
    // Exactly once.
    QVERIFY(!harness.waitForFinishes(2, 2000));
}

void TestElementCapture::elementAtItsEndEndsAfterSixUnmovedSteps()
{
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url(QStringLiteral("/bottom")))));
    Vevovovir *engine = harness.engine();
    QList<int> retries;
    // The signal brings no value, so the slot asks the engine. It is connected before the start so
    // that the first change is not missed.
    connect(engine, &Vevovovir::pageShotRetriesChanged, this,
            [&retries, engine] { retries.append(engine->pageShotRetries()); });
    ElementCapture capture;
    capture.direction = 1; // down, where there is nothing more
    QVERIFY(capture.start(harness));
    QVERIFY(harness.waitForFinishes(1, 60000));
    // The steps that do not move the element add no image; the only one shows the position it
    // started from.
    QCOMPARE(harness.images.size(), 1);
    const Span span = rowSpan(harness.images.first().image);
    QCOMPARE(span.fault, QString());
    QCOMPARE(span.last, Rows - 1);
    QCOMPARE(engine->pageShotRetriesMax(), 5);
    QVERIFY(!retries.isEmpty());
    // The capture ends when the count exceeds the limit: five unmoved steps are allowed, the sixth
    // ends it. The maximum below shows that the count never ran past that.
    QCOMPARE(retries.last(), 6);
    QCOMPARE(*std::max_element(retries.cbegin(), retries.cend()), 6);
    // Running out of content is a normal end, not an error.
    QCOMPARE(engine->endStatus(), Vevovovir::CompletedScroll);
}

void TestElementCapture::wideElementWidensTheViewForTheCapture()
{
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url(QStringLiteral("/wide")))));
    const qreal width = harness.left()->width();
    // Measured before the start, because the view and perhaps the element have another width while
    // the capture runs.
    const int extra = harness.run(harness.left(),
                                  QStringLiteral("var c = document.getElementById('chat');"
                                                 " c.scrollWidth - c.clientWidth"),
                                  0)
                          .toInt();
    QVERIFY(extra > 300);
    // Sampled whenever the image count changes, since the original width is back by the time of
    // the finish.
    qreal widest = 0;
    connect(harness.engine(), &Vevovovir::imagesTakenChanged, this,
            [&widest, &harness] { widest = qMax(widest, harness.left()->width()); });
    ElementCapture capture;
    QVERIFY(capture.start(harness));
    QVERIFY(harness.waitForFinishes(1, 60000));
    QVERIFY(!harness.images.isEmpty());
    QCOMPARE(widest, width + extra);
    QCOMPARE(harness.left()->width(), width);
}

void TestElementCapture::growingContentEarnsMorePatience()
{
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url(QStringLiteral("/growing")))));
    Vevovovir *engine = harness.engine();
    ElementCapture capture;
    QVERIFY(capture.start(harness));
    QVERIFY(harness.waitForFinishes(1, 150000));
    // One more unmoved step allowed for every step that found the content grown.
    QCOMPARE(engine->pageShotRetriesMax(), 8);
    QCOMPARE(engine->pageShotRetries(), 9);
    // 800 px of rows plus three blocks of 400 px, 2000 px in all.
    QCOMPARE(engine->pageShotContentLength(), Rows + 3 * GrowthRows);
    QCOMPARE(engine->endStatus(), Vevovovir::CompletedScroll);
    // checkSteps() cannot be used here: the added blocks carry no row colours, so later images
    // would be reported as faulty.
    QCOMPARE(rowSpan(harness.images.first().image).first, 0);
}

void TestElementCapture::classNameReachesThePageAsText()
{
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url(QStringLiteral("/quoted")))));
    ElementCapture capture;
    QVERIFY(capture.start(harness));
    // The first image shows that the capture works with this class name; only then is it worth
    // looking for traces of it in the page.
    QTRY_VERIFY_WITH_TIMEOUT(!harness.images.isEmpty(), 30000);
    QCOMPARE(harness.run(harness.left(), QStringLiteral("typeof window.norvaInjected")),
             QVariant(QStringLiteral("undefined")));
    // This reads a global variable of the page, not an element's property. It must hold the class
    // name character for character, with both kinds of quote and the backslash.
    QCOMPARE(harness.run(harness.left(), QStringLiteral("className")),
             QVariant(QStringLiteral("x\"); window.norvaInjected = true; (\" ' \\ y")));
    // The rest of the element is of no interest, so the capture is cancelled, and its finish
    // awaited before the harness goes away.
    harness.engine()->setPageShotCancelled(true);
    QVERIFY(harness.waitForFinishes(1, 20000));
}

void TestElementCapture::missingElementEndsAtOnce()
{
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url(QStringLiteral("/top")))));
    ElementCapture capture;
    capture.index = 5; // the page offers one
    QElapsedTimer elapsed;
    elapsed.start();
    // Starting succeeds even so; that the element is missing is learned later and told by the
    // finish.
    QVERIFY(capture.start(harness));
    QVERIFY(harness.waitForFinishes(1, 20000));
    QVERIFY(elapsed.elapsed() < 20000);
    Vevovovir *engine = harness.engine();
    QCOMPARE(engine->captureStopReason(), QStringLiteral("selected-region-detached"));
    // Distinct from a cancellation by the user: the status says stopped, and the reason says why.
    QCOMPARE(engine->endStatus(), Vevovovir::CaptureStopped);
    QVERIFY(harness.images.isEmpty());
    QVERIFY(!harness.waitForFinishes(2, 2000));
}

void TestElementCapture::stopBeforeTheFirstReportHolds()
{
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url(QStringLiteral("/top")))));
    ElementCapture capture;
    QVERIFY(capture.start(harness));
    // The element's first report is still on its way.
    harness.engine()->setPageShotCancelled(true);
    QVERIFY(harness.waitForFinishes(1, 20000));
    QVERIFY(harness.images.isEmpty());
    QCOMPARE(harness.engine()->endStatus(), Vevovovir::UserCancellation);
    // Leaves time for the report to arrive after the cancellation. The images are checked again
    // afterwards, as a late report must not bring the capture back to life.
    QVERIFY(!harness.waitForFinishes(2, 3000));
    QVERIFY(harness.images.isEmpty());
}

void TestElementCapture::failingStepEndsWithoutWaitingItsBound()
{
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url(QStringLiteral("/top")))));
    ElementCapture capture;
    QVERIFY(capture.start(harness));
    // The function is replaced only after an image exists, so the failure hits a capture that is
    // under way.
    QTRY_VERIFY_WITH_TIMEOUT(!harness.images.isEmpty(), 30000);
    // The next steps of the element fail in the page before they report.
    QVERIFY(harness.run(harness.left(),
                        QStringLiteral("doScrollDiv = function () { throw new Error('gone'); };"
                                       " true"))
                .toBool());
    QElapsedTimer elapsed;
    elapsed.start();
    QVERIFY(harness.waitForFinishes(1, 30000));
    QVERIFY(elapsed.elapsed() < 30000);
    QCOMPARE(harness.engine()->endStatus(), Vevovovir::JavaScriptUnresponsive);
    // Images taken before the failure are kept.
    QVERIFY(!harness.images.isEmpty());
}

void TestElementCapture::viewClosedDuringTheCapture_data()
{
    QTest::addColumn<bool>("beforeFirstReport");
    QTest::newRow("after the first image") << false;
    QTest::newRow("before the element's first report") << true;
}

void TestElementCapture::viewClosedDuringTheCapture()
{
    QFETCH(bool, beforeFirstReport);
    CaptureHarness harness;
    QVERIFY(harness.load(harness.left(), QUrl(m_server.url(QStringLiteral("/top")))));
    ElementCapture capture;
    QVERIFY(capture.start(harness));
    if (!beforeFirstReport)
        QTRY_VERIFY_WITH_TIMEOUT(!harness.images.isEmpty(), 30000);
    // Zero in the row before the first report, at least one in the other; closing the view must
    // not add to it.
    const int images = harness.images.size();
    QElapsedTimer elapsed;
    elapsed.start();
    // Destroys the view while the engine still uses it. From here on the test asks only the engine
    // and the harness's records, never harness.left().
    delete harness.left();
    QVERIFY(harness.waitForFinishes(1, 15000));
    QVERIFY(elapsed.elapsed() < 15000);
    Vevovovir *engine = harness.engine();
    QCOMPARE(engine->captureStopReason(), QStringLiteral("view-destroyed"));
    QCOMPARE(engine->endStatus(), Vevovovir::CaptureStopped);
    QCOMPARE(harness.images.size(), images);
    QVERIFY(!harness.waitForFinishes(2, 5000));
}

ENGINE_TEST_MAIN(TestElementCapture)
#include "tst_elementcapture.moc"
