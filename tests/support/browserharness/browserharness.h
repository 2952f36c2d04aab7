#pragma once

#include "recordingdevicemirror.h"
#include "recordingrecorderclient.h"

#include "capture/preparation/evidencebaseline.h"
#include "capture/social/socialmetadatarules.h"
#include "traffic/timelines/tlscertificateobservation.h"

#include "foundation/enums.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

class MailController;

// What the browser session asked of the recording doubles of its neighbours
// (TestNeighbours), in one process-wide place: tests set the switches, run the
// controller, read the lists and call reset() between cases. GUI thread only.
struct BrowserHarness
{
    struct ProfileAttachment
    {
        QPointer<QObject> profile;
        QString profileId;
    };

    // One finalize of a timeline recorder ("cookie" or "tls").
    struct RecorderFinalize
    {
        QString recorder;
        QString path;
        bool finalized = false;
    };

    struct EvidenceFinalize
    {
        QString urlLeft;
        QString urlRight;
        QString userAgentLeft;
        QString userAgentRight;
        QString titleLeft;
        QString titleRight;
        Enums::EvidenceType type = Enums::EvidenceType::Unknown;
    };

    // Timeline recorders. A succeeding finalize writes a small real SQLite
    // file at the recorder's path.
    QList<TlsCertificateObservation> observations;
    QList<ProfileAttachment> attachedProfiles;
    QList<RecorderFinalize> recorderFinalizes;
    bool recorderFinalizeSucceeds = true;
    QString recorderFinalizeError = QStringLiteral("the harness refused the finalisation");
    // Run once from the event loop between a requested sealing and its
    // report, as what the user or a timer does while a writer seals.
    std::function<void()> whileSealing;

    // Page preparation.
    // The social-metadata rules every evidence recorder hands out.
    SocialMetadataRules socialMetadataRules;

    // The evidence recorder: a real in-memory baseline store.
    QHash<QString, QSharedPointer<const EvidenceBaseline>> baselines;
    QList<EvidenceFinalize> evidenceFinalizes;
    bool finalizeEvidenceResult = true;

    // Mail, mobile and screen acquisition.
    QList<QPointer<RecordingDeviceMirror>> mobileControllers;
    int mobileDisconnects = 0;
    // What the device's front end writes at the screenshot's path: nothing
    // when unset, else these bytes (an empty file when empty).
    std::optional<QByteArray> deviceScreenshot;
    QList<QPointer<MailController>> mailControllers;
    QList<QPointer<RecordingRecorderClient>> screenRecorders;
    int recorderStops = 0;
    int recorderStopAndWaits = 0;
    int recordedDuration = 0;
    // How each recorder reports its start, from the event loop after its
    // construction: its first frame, a failure, or nothing at all.
    enum class RecorderStart { FirstFrame, Failure, Silent };
    RecorderStart recorderStart = RecorderStart::FirstFrame;
    // A snapshot answers from the event loop with a new file in the
    // temporary folder holding these bytes, or with no path when they are
    // empty, the recorder was stopped or another snapshot is pending. A stop
    // fails the pending snapshot at once.
    QByteArray snapshotBytes;
    QStringList snapshotFiles;

    // Every other call, as "Class::method" followed by its text arguments
    // (the review models, screenshots, logins).
    QList<QStringList> calls;

    static BrowserHarness &instance();
    void reset();

    void record(const QString &call, const QStringList &arguments = {});
    // The calls of that name, with their arguments.
    QList<QStringList> callsOf(const QString &call) const;
    // Records the finalize of a timeline recorder and, when it is to succeed,
    // writes its SQLite file; false with error set otherwise.
    bool finishRecorder(const QString &recorder, const QString &path, QString *error);
    // Queues whileSealing, if set, on a recorder whose sealing was requested,
    // before the recorder queues its report.
    void queueWhileSealing(QObject *recorder);
};
