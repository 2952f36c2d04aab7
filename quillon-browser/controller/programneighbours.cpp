/*
 * Builds the concrete recorders, controllers, timelines and review models of a session and returns
 * each as the type that the factory interface names. The class has no state: every call makes a
 * new object and keeps no pointer to it, so its lifetime rests with the parent passed in or with
 * the caller. The concrete headers are needed here because a pointer converts to its base only
 * when the class is complete, and this keeps them out of the code that sees the interface alone.
 */
#include "controller/programneighbours.h"

#include "acquisitionkinds/gstrecorder.h"
#include "acquisitionkinds/mailcontroller.h"
#include "acquisitionkinds/mobilecontroller.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "review/models/acquisitiontimelinemodel.h"
#include "review/models/cookiereviewmodel.h"
#include "review/models/evidencereviewmodel.h"
#include "review/models/summarytextpreviewmodel.h"
#include "review/models/tlscertificatereviewmodel.h"
#include "traffic/timelines/cookietimelinerecorder.h"
#include "traffic/timelines/tlscertificatetimelinerecorder.h"

AcquisitionEvidence *ProgramNeighbours::evidenceRecorder(EvidenceController *controller) const
{
    return new AcquisitionEvidence(controller);
}

// x and y are plain ints side by side, so a swapped pair would compile and go unnoticed.
RecorderClient *ProgramNeighbours::startRecorder(Storage *storage, Configuration *configuration,
                                                 const QString &target, int x, int y,
                                                 QScreen *screen, QWindow *window,
                                                 QObject *parent) const
{
    return new GstRecorder(storage, configuration, target, x, y, screen, window, parent);
}

// controller and parent are both QObject pointers; the compiler can't catch an exchange of the
// two.
MailController *ProgramNeighbours::mailController(
    QQmlApplicationEngine *engine, Configuration *configuration, SessionInfo *session,
    QObject *controller, Storage *storage, AcquisitionEvidence *evidence, QObject *parent) const
{
    return new MailController(engine, configuration, session, controller, storage, evidence,
                              parent);
}

// Two strings of the same type: the serial comes first, then the video device path.
DeviceMirror *ProgramNeighbours::mirrorDevice(QQmlEngine *engine, const QString &deviceSerial,
                                              const QString &videoDevicePath,
                                              QObject *parent) const
{
    return new MobileController(engine, deviceSerial, videoDevicePath, parent);
}

// The capacity is handed on as given, with no lower bound applied here.
CookieTimeline *ProgramNeighbours::cookieTimeline(const QString &sqlitePath, QObject *parent,
                                                  int rowCapacity) const
{
    return new CookieTimelineRecorder(sqlitePath, parent, rowCapacity);
}

TlsCertificateTimeline *ProgramNeighbours::tlsCertificateTimeline(const QString &sqlitePath,
                                                                  QObject *parent,
                                                                  int viewLimit) const
{
    return new TlsCertificateTimelineRecorder(sqlitePath, parent, viewLimit);
}

AcquisitionTimelineModel *ProgramNeighbours::acquisitionTimelineModel(QObject *parent) const
{
    return new AcquisitionTimelineModel(parent);
}

CookieReviewModel *ProgramNeighbours::cookieReviewModel(const QString &path, QObject *parent) const
{
    return new CookieReviewModel(path, parent);
}

TlsCertificateReviewModel *ProgramNeighbours::tlsCertificateReviewModel(const QString &path,
                                                                        QObject *parent) const
{
    return new TlsCertificateReviewModel(path, parent);
}

EvidenceReviewModel *ProgramNeighbours::evidenceReviewModel(QObject *parent) const
{
    return new EvidenceReviewModel(parent);
}

SummaryTextPreviewModel *ProgramNeighbours::summaryTextPreviewModel(QObject *parent) const
{
    return new SummaryTextPreviewModel(parent);
}
