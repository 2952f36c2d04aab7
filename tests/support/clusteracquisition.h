#pragma once

#include "reviewacquisition.h"

#include <QString>
#include <QVariantMap>

// A finished acquisition whose evidence falls into groups on the timeline, written by the
// real parts: from the base time on, one screenshot with its file at +1 s, then groups 4 ms
// apart of 2 (+2 s), 6 (+3 s), 7 (+4 s) and 30 (+5 s) evidences, two evidences and the
// desktop recording's start at one time (+6 s), the recording's end at +8 s. The first of
// the pair names markup in its URL. Main thread.
class ClusterAcquisition : public ReviewAcquisition
{
public:
    ClusterAcquisition(const QString &dataFolder, qint64 baseUtcMs);

    // The database "<id>-DB.sqlite"; false when it could not be written.
    bool write();
    // The base and the first time of every group, by name ("single", "pair", "six", "seven",
    // "thirty", "same", "recordingEnd").
    QVariantMap times() const;

private:
    void addGroup(qint64 startUtcMs, int count);

    qint64 m_base = 0;
    int m_nextId = 1;
};
