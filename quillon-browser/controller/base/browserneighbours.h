#pragma once

class AcquisitionEvidence;
class AcquisitionTimelineModel;
class Configuration;
class CookieReviewModel;
class CookieTimeline;
class DeviceMirror;
class EvidenceController;
class EvidenceReviewModel;
class MailController;
class QObject;
class QQmlApplicationEngine;
class QQmlEngine;
class QScreen;
class QString;
class QWindow;
class RecorderClient;
class SessionInfo;
class Storage;
class SummaryTextPreviewModel;
class TlsCertificateReviewModel;
class TlsCertificateTimeline;

// The objects a browser session drives beside it, made by the session when it
// needs them: the program's own (ProgramNeighbours) or stand-ins that record
// what they are asked. Each is made with the arguments of the program's class
// and, where it takes one, the parent given, which owns it. GUI thread.
class BrowserNeighbours
{
public:
    virtual ~BrowserNeighbours() = default;

    // The evidence recorder of the acquisition; the caller owns it.
    virtual AcquisitionEvidence *evidenceRecorder(EvidenceController *controller) const = 0;
    // The client of a screen recorder that starts recording target at once.
    virtual RecorderClient *startRecorder(Storage *storage, Configuration *configuration,
                                          const QString &target, int x, int y, QScreen *screen,
                                          QWindow *window, QObject *parent) const = 0;
    virtual MailController *mailController(QQmlApplicationEngine *engine,
                                           Configuration *configuration, SessionInfo *session,
                                           QObject *controller, Storage *storage,
                                           AcquisitionEvidence *evidence,
                                           QObject *parent) const = 0;
    virtual DeviceMirror *mirrorDevice(QQmlEngine *engine, const QString &deviceSerial,
                                       const QString &videoDevicePath, QObject *parent) const = 0;
    // The live timelines, writing their artifact at sqlitePath.
    virtual CookieTimeline *cookieTimeline(const QString &sqlitePath, QObject *parent,
                                           int rowCapacity) const = 0;
    virtual TlsCertificateTimeline *tlsCertificateTimeline(const QString &sqlitePath,
                                                           QObject *parent,
                                                           int viewLimit) const = 0;
    // The review's models over a finished acquisition's artifacts.
    virtual AcquisitionTimelineModel *acquisitionTimelineModel(QObject *parent) const = 0;
    virtual CookieReviewModel *cookieReviewModel(const QString &path, QObject *parent) const = 0;
    virtual TlsCertificateReviewModel *tlsCertificateReviewModel(const QString &path,
                                                                 QObject *parent) const = 0;
    // The review's models over the unpacked acquisition folder.
    virtual EvidenceReviewModel *evidenceReviewModel(QObject *parent) const = 0;
    virtual SummaryTextPreviewModel *summaryTextPreviewModel(QObject *parent) const = 0;
};
