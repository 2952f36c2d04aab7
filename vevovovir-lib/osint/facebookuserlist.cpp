#include "osint/facebookuserlist.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <numeric>

namespace {

const QString LinkMarker = QStringLiteral("href=\"");
// Runs per thread, so that a thread slowed by others leaves little to wait for.
constexpr int RunsPerThread = 4;
// Shorter pages are searched for their items on the calling thread.
constexpr qsizetype ParallelSearchFrom = 256 * 1024;

// Kept between lists: starting the threads anew for each list cost about as
// much as parsing it. Private, so the global pool's tasks neither wait for us
// nor slow us.
struct ListPool : QThreadPool
{
    ListPool() { setMaxThreadCount(FacebookUserList::MaxThreads); }
};
Q_GLOBAL_STATIC(ListPool, listPool)

// Runs run(0) ... run(runs - 1) on the calling thread and threads - 1 threads
// of the pool, each run once, and returns when all are done. A helper that
// starts only after the last run was taken touches nothing but the shared
// counters, which it keeps alive itself.
void spread(int runs, int threads, const std::function<void(int)> &run)
{
    struct Progress
    {
        std::atomic<int> next{0};
        QSemaphore done;
    };
    const auto progress = std::make_shared<Progress>();
    const std::function<void(int)> *const work = &run;
    const auto takeRuns = [progress, work, runs] {
        for (int index = progress->next++; index < runs; index = progress->next++) {
            (*work)(index);
            progress->done.release();
        }
    };
    const int workers = std::min({threads, FacebookUserList::MaxThreads, runs});
    for (int helper = 1; helper < workers; ++helper)
        listPool()->start(takeRuns);
    takeRuns();
    progress->done.acquire(runs);
}

// The positions of every closing marker that begins in [from, to), overlapping
// ones included, in page order.
QList<qsizetype> markerPositions(QStringView html, QStringView marker, qsizetype from,
                                 qsizetype to)
{
    // A marker that begins before to may end past it.
    const QStringView window = html.first(std::min(to + marker.size() - 1, html.size()));
    QList<qsizetype> positions;
    for (qsizetype position = window.indexOf(marker, from); position >= 0;
         position = window.indexOf(marker, position + 1))
        positions.append(position);
    return positions;
}

// The items whose closing markers begin in one run of the page, and the rows of
// all but the first: where that one begins is known only once the run before
// it is done.
struct PageRun
{
    QList<qsizetype> positions;
    QList<FacebookUserList::Row> rows;
};

PageRun parsePageRun(QStringView html, QStringView marker, qsizetype from, qsizetype to)
{
    PageRun run;
    run.positions = markerPositions(html, marker, from, to);
    run.rows.resize(run.positions.size());
    for (qsizetype i = 1; i < run.positions.size(); ++i) {
        const qsizetype itemStart = run.positions.at(i - 1) + 1;
        run.rows[i] =
            FacebookUserList::parse({html.sliced(itemStart), run.positions.at(i) - itemStart});
    }
    return run;
}

} // namespace

QList<FacebookUserList::Slice> FacebookUserList::slices(QStringView html,
                                                        const QString &closingMarker)
{
    QList<Slice> result;
    if (closingMarker.isEmpty())
        return result;
    qsizetype itemStart = 0;
    for (const qsizetype position : markerPositions(html, closingMarker, 0, html.size())) {
        result.append({html.sliced(itemStart), position - itemStart});
        itemStart = position + 1;
    }
    return result;
}

QList<FacebookUserList::Row> FacebookUserList::rows(QStringView html, const QString &closingMarker,
                                                    int threads)
{
    if (html.size() < ParallelSearchFrom || threads <= 1 || closingMarker.isEmpty())
        return parse(slices(html, closingMarker), threads);
    // One pass over the pool both finds and parses: a second one would wait
    // again for the helpers to wake and for the slowest run.
    const int runs = std::min(threads, MaxThreads) * RunsPerThread;
    const qsizetype runLength = (html.size() + runs - 1) / runs;
    QList<PageRun> pageRuns(runs);
    // Each run writes only its own element.
    PageRun *const out = pageRuns.data();
    spread(runs, threads, [html, &closingMarker, out, runLength](int run) {
        const qsizetype from = std::min(run * runLength, html.size());
        out[run] =
            parsePageRun(html, closingMarker, from, std::min(from + runLength, html.size()));
    });
    // Reserved at once: growing it run by run cost 1-3 ms here, more than a
    // fifth of the whole list's time on the pool.
    QList<Row> result;
    result.reserve(std::accumulate(pageRuns.cbegin(), pageRuns.cend(), qsizetype(0),
                                   [](qsizetype sum, const PageRun &run) {
                                       return sum + run.rows.size();
                                   }));
    qsizetype itemStart = 0;
    for (PageRun &run : pageRuns) {
        if (run.positions.isEmpty())
            continue;
        run.rows.first() = parse({html.sliced(itemStart), run.positions.first() - itemStart});
        itemStart = run.positions.last() + 1;
        result.append(std::move(run.rows));
    }
    return result;
}

int FacebookUserList::threadCount()
{
    return std::clamp(QThread::idealThreadCount(), 1, MaxThreads);
}

QList<FacebookUserList::Row> FacebookUserList::parse(const QList<Slice> &slices, int threads)
{
    QList<Row> rows(slices.size());
    if (slices.size() < ParallelFrom || threads <= 1) {
        std::transform(slices.cbegin(), slices.cend(), rows.begin(),
                       [](const Slice &slice) { return parse(slice); });
        return rows;
    }
    // Runs of items rather than single ones: an item takes too little time to
    // pay for a task of its own. Each run writes only its own rows.
    const int runs = std::min(threads, MaxThreads) * RunsPerThread;
    const qsizetype runLength = (slices.size() + runs - 1) / runs;
    Row *const out = rows.data();
    spread(runs, threads, [&slices, out, runLength](int run) {
        const qsizetype end = std::min((run + 1) * runLength, slices.size());
        for (qsizetype i = run * runLength; i < end; ++i)
            out[i] = parse(slices.at(i));
    });
    return rows;
}

FacebookUserList::Row FacebookUserList::parse(const Slice &slice)
{
    Row row;
    // A backward search from a negative position would start at the end.
    if (slice.position <= 0)
        return row;
    const QStringView before = slice.view.first(slice.position);
    const qsizetype link = before.lastIndexOf(LinkMarker);
    if (link < 0)
        return row;
    const qsizetype linkStart = link + LinkMarker.size();
    const qsizetype linkEnd = before.indexOf(QLatin1Char('"'), linkStart + 1);
    // An address still open at the marker is cut off: no whole row.
    if (linkEnd < 0)
        return row;
    const qsizetype nameStart = before.lastIndexOf(QLatin1Char('>')) + 1;
    row.link = before.sliced(linkStart, linkEnd - linkStart).toString();
    row.name = before.sliced(nameStart).toString();
    row.whole = true;
    return row;
}
