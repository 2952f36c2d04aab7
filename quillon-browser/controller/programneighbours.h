/*
 * Declares the factory that hands a browser session its collaborators, so that the session depends
 * on the BrowserNeighbours interface and not on the concrete classes. The methods are const
 * because the controller holds its neighbours by const reference; that reference owns nothing, so
 * the factory must outlive the controller. The created objects are returned as bare pointers.
 */
#pragma once

#include "controller/base/browserneighbours.h"

// The program's own neighbours of the browser session, as main gives them to it.
class ProgramNeighbours final : public BrowserNeighbours
{
public:
    // Alone among these factories it takes no parent, so its signature leaves open who deletes the
    // recorder; the caller has to settle that.
    AcquisitionEvidence *evidenceRecorder(EvidenceController *controller) const override;
    RecorderClient *startRecorder(Storage *storage, Configuration *configuration,
                                  const QString &target, int x, int y, QScreen *screen,
                                  QWindow *window, QObject *parent) const override;
    MailController *mailController(QQmlApplicationEngine *engine, Configuration *configuration,
                                   SessionInfo *session, QObject *controller, Storage *storage,
                                   AcquisitionEvidence *evidence, QObject *parent) const override;
    DeviceMirror *mirrorDevice(QQmlEngine *engine, const QString &deviceSerial,
                               const QString &videoDevicePath, QObject *parent) const override;
    CookieTimeline *cookieTimeline(const QString &sqlitePath, QObject *parent,
                                   int rowCapacity) const override;
    TlsCertificateTimeline *tlsCertificateTimeline(const QString &sqlitePath, QObject *parent,
                                                   int viewLimit) const override;
    AcquisitionTimelineModel *acquisitionTimelineModel(QObject *parent) const override;
    CookieReviewModel *cookieReviewModel(const QString &path, QObject *parent) const override;
    TlsCertificateReviewModel *tlsCertificateReviewModel(const QString &path,
                                                         QObject *parent) const override;
    EvidenceReviewModel *evidenceReviewModel(QObject *parent) const override;
    SummaryTextPreviewModel *summaryTextPreviewModel(QObject *parent) const override;
};
