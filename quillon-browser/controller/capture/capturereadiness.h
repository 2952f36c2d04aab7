#pragma once

#include <QCoreApplication>
#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>

class CaptureReadinessContext;
class EvidenceController;
class QQuickWebEngineView;

// The readiness run before a capture: the cookie consent of the pages settled
// and every view at 100% zoom. One wait runs at a time; a run asked for while
// one waits, or while the session ends, ends at once as not ready. GUI thread.
class CaptureReadiness
{
    // Its texts are the controller's.
    Q_DECLARE_TR_FUNCTIONS(Quillon)

public:
    // controller: the session's services; context: what the readiness asks of it.
    CaptureReadiness(EvidenceController &controller, CaptureReadinessContext &context);
    Q_DISABLE_COPY_MOVE(CaptureReadiness)

    // Runs done once with whether the views are ready; preparationId 0 numbers
    // a new run.
    void whenReady(const QVariant &left, const QVariant &right, std::function<void(bool)> done,
                   qint64 preparationId, qint64 attempt);
    // The QML request: calls back the callable with whether the views are ready.
    void prepare(const QVariant &left, const QVariant &right, const QJSValue &callback,
                 qlonglong attempt);
    // The scroll-only run of the engine once the view is ready.
    void justScroll(const QVariant &web, bool expand);

    bool zoomPending() const;
    bool consentWaiting() const;

private:
    struct Run;
    struct Wait;
    bool refused(const Run &run);
    void trace(const QString &stage, const Run &run, QVariantMap state = {});
    bool consentWaitNeeded(const QList<QQuickWebEngineView *> &views);
    void startConsentWait(std::shared_ptr<Run> run, const QList<QQuickWebEngineView *> &views);
    void consentSettled(const std::shared_ptr<Run> &run, const Wait &wait, bool success);
    void startZoomWait(std::shared_ptr<Run> run, const QList<QQuickWebEngineView *> &views);
    void zoomPrepared(const std::shared_ptr<Run> &run, const Wait &wait, bool success,
                      const QString &reason);
    Wait beginWait(const QString &busyText);
    void restoreUi(const Wait &wait);
    bool cancelled(const Wait &wait) const;
    void setCaptureBusy();
    void abort();

    EvidenceController &m_controller;
    CaptureReadinessContext &m_context;
    qint64 m_counter = 0;
    bool m_consentWaitPending = false;
    QPointer<QObject> m_zoomPreparation;
    // The context of the waits' reports: none reaches a readiness that has gone.
    QObject m_reports;
};
