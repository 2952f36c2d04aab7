#include "foundation/uniquestamp.h"

#include "foundation/timestamp.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace {

// The last millisecond given out under each prefix.
struct GivenOut
{
    QMutex lock;
    QHash<QString, qint64> last;
};

// Built on first use, as the display zone of the time stamps.
GivenOut &givenOut()
{
    static GivenOut given;
    return given;
}

qint64 takeMillisecond(const QString &prefix)
{
    GivenOut &given = givenOut();
    QMutexLocker locker(&given.lock);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const auto found = given.last.constFind(prefix);
    // A clock set back never brings an earlier stamp round again either.
    const qint64 taken = found == given.last.cend() ? now : std::max(now, *found + 1);
    given.last.insert(prefix, taken);
    return taken;
}

} // namespace

QString UniqueStamp::ForFileName(const QString &prefix)
{
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(takeMillisecond(prefix), Qt::UTC);
    return TimeStamp::ForFileName(prefix, TimeStamp::RawUTC(instant));
}
