#include "sequencefault.h"

#include <algorithm>

QString sequenceFault(const QList<QList<int>> &shown, int count)
{
    int reached = -1;
    for (qsizetype n = 0; n < shown.size(); ++n) {
        const QList<int> &items = shown.at(n);
        if (items.isEmpty())
            return QStringLiteral("image %1 shows nothing").arg(n);
        for (qsizetype i = 1; i < items.size(); ++i) {
            if (items.at(i) != items.at(i - 1) + 1)
                return QStringLiteral("image %1: %2 after %3")
                    .arg(n)
                    .arg(items.at(i))
                    .arg(items.at(i - 1));
        }
        if (items.constFirst() > reached + 1)
            return QStringLiteral("image %1 skips from %2 to %3")
                .arg(n)
                .arg(reached)
                .arg(items.constFirst());
        reached = std::max(reached, items.constLast());
    }
    return reached == count - 1
               ? QString()
               : QStringLiteral("the images end at %1 of %2").arg(reached).arg(count);
}
