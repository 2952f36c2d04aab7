#pragma once

#include "vevovovirlib_global.h"

#include <QList>
#include <QString>
#include <QStringView>

// The people of a Facebook user list (friends, likes): every occurrence of the
// list's closing marker ends one person's link and name. Long pages are
// searched and long lists parsed on the calling thread and a few threads of a
// private pool kept between calls, in page order all the same. Any thread may
// call it, several at once; the pool threads only read the page and write
// rows that the call hands back once they are all done.
class VEVOVOVIRLIB_EXPORT FacebookUserList
{
public:
    // One item: a view of the page and the position of its closing marker in it.
    struct Slice
    {
        QStringView view;
        qsizetype position = 0;
    };
    // One listed person. Not whole when the item holds no closed link before
    // its marker: such an item gives no row.
    struct Row
    {
        QString link;
        QString name;
        bool whole = false;
    };

    // Fewer items than this are parsed on the calling thread.
    static constexpr int ParallelFrom = 256;
    static constexpr int MaxThreads = 4;

    FacebookUserList() = delete;

    // The items of html; each view begins just after the previous marker's first
    // character, so the first one is the whole page.
    static QList<Slice> slices(QStringView html, const QString &closingMarker);
    // The ideal thread count, within 1 and MaxThreads.
    static int threadCount();
    // The rows of slices in their order, on a pool of threads when there are
    // ParallelFrom items or more and threads is above 1. The views must stay
    // valid and unchanged until it returns.
    static QList<Row> parse(const QList<Slice> &slices, int threads);
    static Row parse(const Slice &slice);
    // The rows of the items of html, as parse(slices(html, closingMarker),
    // threads) gives them; a long page is searched on the threads as well.
    static QList<Row> rows(QStringView html, const QString &closingMarker, int threads);
};
