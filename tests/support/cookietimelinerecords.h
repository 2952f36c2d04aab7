#pragma once

#include "traffic/timelines/cookietimelinerecorder.h"

#include "cookieartifactcheck.h"
#include "signalwait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The records of a cookie timeline recorder as its two readers see them: the semantic
// events of its live list and every record of its artifact. For tests that link the
// recorder's library. Thread: the recorder's.
namespace CookieTimelineRecords {

// The records of the list's rows, oldest first.
inline QList<QJsonObject> listed(const CookieTimelineRecorder &recorder)
{
    QList<QJsonObject> records;
    for (int row = 0; row < recorder.rowCount(); ++row) {
        const QString json = recorder.data(recorder.index(row),
                                           CookieTimelineRecorder::EvidenceRecordJsonRole)
                                 .toString();
        records.append(QJsonDocument::fromJson(json.toUtf8()).object());
    }
    return records;
}

// Every record of the artifact in the order it was written (read with the sqlite3 program).
inline QList<QJsonObject> stored(const QString &path)
{
    return CookieArtifactCheck::records(CookieArtifactCheck::rows(path));
}

// The records of one recordType ("SEMANTIC_COOKIE_EVENT", say), in order.
inline QList<QJsonObject> ofType(const QList<QJsonObject> &records, const QString &recordType)
{
    QList<QJsonObject> found;
    for (const QJsonObject &record : records) {
        if (record.value(QLatin1String("recordType")).toString() == recordType)
            found.append(record);
    }
    return found;
}

// Each record as one short line: its type (the controlType or eventType for those records)
// and profile, for comparing the order of a whole artifact.
inline QStringList outline(const QList<QJsonObject> &records)
{
    QStringList lines;
    for (const QJsonObject &record : records) {
        QString type = record.value(QLatin1String("recordType")).toString();
        if (record.contains(QLatin1String("controlType")))
            type = record.value(QLatin1String("controlType")).toString();
        else if (record.contains(QLatin1String("eventType")))
            type = record.value(QLatin1String("eventType")).toString();
        const QString profile = record.value(QLatin1String("profileId")).toString();
        lines.append(profile.isEmpty() ? type : profile + QLatin1Char(' ') + type);
    }
    return lines;
}

// Until snapshotStatus reads the text; false on time-out.
inline bool waitForSnapshotStatus(const CookieTimelineRecorder &recorder, const QString &status,
                                  int timeoutMs = 40000)
{
    return SignalWait::until(&recorder, &CookieTimelineRecorder::snapshotStatusChanged,
                             [&] { return recorder.snapshotStatus() == status; }, timeoutMs);
}

} // namespace CookieTimelineRecords
