#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>

// The order of the timelines' host and domain lists: case-insensitive, texts equal but
// for case in case-sensitive order, so the list is the same on every read.
inline QStringList sortedCaseInsensitively(QStringList texts)
{
    std::sort(texts.begin(), texts.end(), [](const QString &left, const QString &right) {
        const int order = QString::compare(left, right, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : left < right;
    });
    return texts;
}
