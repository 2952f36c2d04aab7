#pragma once

#include "review/models/reviewartifactconnection.h"
#include "review/models/timelineevent.h"
#include "review/models/timelinereadcontext.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The timeline model's side of inspecting one event, as the tests stand in for it: the
// acquisition database and, when given, the cookie and certificate artifacts opened
// read-only and checked as the timeline opens them, their events read by the timeline's
// readers, and the desktop recording placed as the timeline places it. Main thread.
class TimelineInspection
{
public:
    TimelineInspection();
    ~TimelineInspection();
    TimelineInspection(const TimelineInspection &) = delete;
    TimelineInspection &operator=(const TimelineInspection &) = delete;

    // An empty artifact path leaves that source unread, its handle invalid. False with the
    // first failure in error, everything closed again.
    bool open(const QString &evidenceDbPath, const QString &cookieDbPath,
              const QString &certificateDbPath, QString *error);
    // Afterwards no event is found, as after the model's close.
    void close();

    // Runs the statements on the open acquisition database with the sqlite3 program: the
    // inspection reads its row again at each call and meets the change.
    bool change(const QString &statements) const;

    // The event of that identity; null when there is none.
    const TimelineEvent *event(const QString &stableId) const;
    QList<TimelineEvent> events() const;
    TimelineReadContext context() const;

private:
    bool openEvidence(const QString &path, QString *error);
    bool openArtifact(const QString &path, bool cookies, QString *error);

    ReviewArtifactConnection m_evidence;
    ReviewArtifactConnection m_cookie;
    ReviewArtifactConnection m_certificate;
    QString m_evidenceDbPath;
    QList<TimelineEvent> m_events;
    RecordingMapping m_recording;
};

// A copy of the acquisition database beside it for the current row of a data table, named
// "inspection-<test function>-<row>.sqlite"; empty when it could not be made.
QString inspectionCopy(const QString &database);
// The files below the folder whose digests differ from those taken before (sha256sum, as
// folderDigests gives them), that are gone, or that are new and no inspection copy.
QStringList changedBesideInspectionCopies(const QString &folder,
                                          const QHash<QString, QString> &before);
// Each key of expected whose value the answer does not hold, with both values; empty when
// the answer holds them all.
QString unmetExpectations(const QVariantMap &answer, const QVariantMap &expected);
// The identity the timeline gives the Evidence row of that evidence id ("evidence:<ID>"),
// read with the sqlite3 program; empty when there is no such row.
QString evidenceStableId(const QString &database, const QString &evidenceId);
// The identity of the chain-of-custody row of that description ("video:coc:<ID>").
QString custodyStableId(const QString &database, const QString &description);
