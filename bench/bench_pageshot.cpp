// Page shot of a tall page through the Scroller, screen by screen as the
// second-generation page shot takes it (3000-pixel screens, 2950 apart, stable
// grabs, the last one cut to what is not yet covered), once with the A4 PDF
// writer and once with the writer off (no PDF folder), in the same run and on
// the same view. Prints each run's time, its peak resident growth and the PDF,
// then the ratio of the two times (target: within 1.2x) and the peak growth of
// the shorter and the longer page (target: flat in the page's length). Two
// pages: text between coloured blocks, and noise, which the writer compresses
// slowest of all.
// Usage: bench_pageshot [height ...] (default 15000 30000)

#include "capture/scroller.h"
#include "captureharness.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "noisepage.h"
#include "peakresident.h"
#include "session/sessioninfo.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QPdfDocument>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <utility>

#include <malloc.h>

namespace {

constexpr int Screen = 3000;
constexpr int Step = 2950;
constexpr int Overlap = 100;

// Paragraphs of text between coloured blocks, cut to exactly the height:
// pictures that cost the writer what ordinary pages cost it.
QByteArray textPage(int height)
{
    const QList<QByteArray> words{"evidence", "page", "capture", "scroll", "grab",
                                  "strip", "writer", "queue", "memory", "view"};
    QByteArray page = "<!DOCTYPE html><html><head><style>html,body{margin:0}"
                      "#page{height:" + QByteArray::number(height) + "px;overflow:hidden;"
                      "font:15px sans-serif;padding:0 12px}.block{height:120px}"
                      "</style></head><body><div id=\"page\">";
    // More than fills the height (a paragraph is about 90 pixels tall).
    for (int n = 0; n < height / 40; ++n) {
        page += "<p>" + QByteArray::number(n);
        for (int w = 0; w < 60; ++w)
            page += ' ' + words.at((n * 7 + w * 3) % words.size());
        page += "</p>";
        if (n % 4 == 0)
            page += "<div class=\"block\" style=\"background:hsl("
                + QByteArray::number(n * 37 % 360) + ",60%,55%)\"></div>";
    }
    return page + "</div></body></html>";
}

struct Run
{
    qint64 ms = 0;
    qint64 growthKiB = 0;
    int images = 0;
    int pdfPages = 0;
    qint64 pdfBytes = 0;
    bool succeeded = false;
};

// The screens of the page shot: the top of each, then the rows of the last
// screen that are not covered yet (its remainder).
void takeScreens(Scroller &scroller, Run &run)
{
    const int contentHeight = scroller.contentHeight();
    const QString url = QStringLiteral("http://bench.test/");
    int index = 0;
    for (; index * Step + Screen < contentHeight && !scroller.waitTimedOut(); ++index) {
        scroller.scroll(index * Step);
        run.images += !scroller.take(index, true, url, false, -1).isNull();
    }
    // The page stops at its end: the last screen shows its bottom rows.
    scroller.scroll(index * Step);
    const int covered = index > 0 ? (index - 1) * Step + Screen : 0;
    const int remainder = qMin(Screen, contentHeight - covered + Overlap);
    run.images += !scroller.take(index, true, url, true, remainder).isNull();
}

Run pageShot(QQuickWebEngineView *view, SessionInfo *session, const QString &pdfFolder)
{
    Run run;
    resetPeakResident();
    const qint64 before = peakResidentKiB();
    QElapsedTimer timer;
    timer.start();
    {
        Scroller scroller(nullptr, session, view, nullptr, pdfFolder, true);
        scroller.setHeight(Screen);
        takeScreens(scroller, run);
        scroller.waitForFinished();
        run.succeeded = scroller.pdfSucceeded();
        if (!pdfFolder.isEmpty()) {
            QPdfDocument pdf;
            pdf.load(scroller.pdfPath());
            run.pdfPages = pdf.pageCount();
            run.pdfBytes = QFileInfo(scroller.pdfPath()).size();
            QFile::remove(scroller.pdfPath());
        }
    }
    run.ms = timer.elapsed();
    run.growthKiB = peakResidentKiB() - before;
    return run;
}

void print(const char *label, int height, const Run &run)
{
    std::printf("%-10s %6d px: %3d images in %6lld ms, peak growth %7lld KiB", label, height,
                run.images, run.ms, run.growthKiB);
    if (run.pdfPages > 0)
        std::printf(", PDF %d pages %lld KiB%s", run.pdfPages, run.pdfBytes / 1024,
                    run.succeeded ? "" : " (FAILED)");
    std::printf("\n");
    std::fflush(stdout);
}

QByteArray noisePage(int height)
{
    return NoisePage::html(1024, height);
}

struct Bench
{
    LocalHttpServer server;
    QTemporaryDir folder;
    CaptureHarness harness{CaptureHarness::Files{}, QSize(1024, 768)};

    bool load(const QByteArray &path, const QByteArray &html)
    {
        server.setResponse(path, 200, html, {{"Content-Type", "text/html"}});
        QQuickWebEngineView *view = harness.left();
        view->setHeight(768);
        if (!harness.load(view, QUrl(server.url(QString::fromLatin1(path)))))
            return false;
        EngineTestSupport::runEventLoop(1000);
        return true;
    }
    Run shoot(bool writer)
    {
        return pageShot(harness.left(), harness.session(), writer ? folder.path() : QString());
    }
};

// Both runs on one page; the run with the writer.
Run compare(Bench &bench, const char *kind, int height)
{
    std::printf("%s page\n", kind);
    // Writer off first, so that the run with the writer gains nothing from it.
    const Run off = bench.shoot(false);
    print("writer off", height, off);
    const Run on = bench.shoot(true);
    print("writer on", height, on);
    std::printf("with writer / without: %.2f (target <= 1.20)\n",
                double(on.ms) / double(qMax<qint64>(off.ms, 1)));
    return on;
}

} // namespace

int main(int argc, char *argv[])
{
    // Pictures are mapped and unmapped on their own, so that the resident size
    // follows the pictures alive rather than the heap's high-water mark.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    QList<int> heights;
    for (int i = 1; i < argc; ++i)
        heights.append(QByteArray(argv[i]).toInt());
    if (heights.isEmpty())
        heights = {15000, 30000};

    Bench bench;
    if (!bench.server.listen() || !bench.folder.isValid())
        return 1;
    // A first page shot warms the engine and the process up.
    if (!bench.load("/warm", textPage(heights.first())))
        return 1;
    bench.shoot(true);
    for (const auto &[kind, make] :
         {std::pair{"text", &textPage}, std::pair{"noise", &noisePage}}) {
        QList<Run> withWriter;
        for (const int height : heights) {
            const QByteArray path = "/" + QByteArray(kind) + QByteArray::number(height);
            if (!bench.load(path, make(height)))
                return 1;
            withWriter.append(compare(bench, kind, height));
        }
        if (withWriter.size() >= 2)
            std::printf("%s: peak growth with writer, %d px vs %d px: %lld KiB vs %lld KiB\n\n",
                        kind, heights.first(), heights.last(), withWriter.first().growthKiB,
                        withWriter.last().growthKiB);
    }
    return 0;
}
