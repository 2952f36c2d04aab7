#include "osint/facebookuserlist.h"

#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

namespace {

const QString LinkMarker = QStringLiteral("href=\"");
// Runs per thread, so that a thread slowed by others leaves little to wait for.
constexpr int RunsPerThread = 4;

} // namespace

QList<FacebookUserList::Slice> FacebookUserList::slices(QStringView html,
                                                        const QString &closingMarker)
{
    QList<Slice> result;
    if (closingMarker.isEmpty())
        return result;
    QStringView view = html;
    for (qsizetype position = view.indexOf(closingMarker); position >= 0;
         position = view.indexOf(closingMarker)) {
        result.append({view, position});
        view = view.sliced(position + 1);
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
    QList<qsizetype> runStarts;
    for (qsizetype start = 0; start < slices.size(); start += runLength)
        runStarts.append(start);
    Row *const out = rows.data();
    const auto parseRun = [&slices, out, runLength](qsizetype start) {
        const qsizetype end = std::min(start + runLength, slices.size());
        for (qsizetype i = start; i < end; ++i)
            out[i] = parse(slices.at(i));
    };
    // A pool of our own, so the global one's tasks neither wait for us nor slow us.
    QThreadPool pool;
    pool.setMaxThreadCount(std::min(threads, MaxThreads));
    QtConcurrent::blockingMap(&pool, runStarts, parseRun);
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
