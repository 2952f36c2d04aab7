#pragma once

#include "vevovovirlib_global.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQuickWebEngineView;

// Watches the page during a guarded capture and answers, synchronously, whether
// it is still the page, post, video or element the capture started on. It puts a
// watcher object into the page (window.__zkqAutoscrollGuard, script world 42),
// evaluates it with a bounded wait, rejects main-frame navigations, watches the
// view for reloads, renderer death and destruction, and reports the first
// failure once through onStop. A child of the engine; GUI thread only.
class VEVOVOVIRLIB_EXPORT AutoscrollGuard : public QObject
{
public:
    // One script sent to the page. Shared by the guard, the reply handler and
    // every waiter, so a late reply never touches a freed request.
    struct GuardRequest
    {
        QString runId;
        QString operation; // "begin" or "status"
        quint64 epoch = 0;
        quint64 sequence = 0;
        QElapsedTimer elapsed;
        bool done = false;
        bool ok = false;
        QList<QPointer<QEventLoop>> waiting;

        // Once only: stores ok and releases every waiter.
        void complete(bool value);
    };

    explicit AutoscrollGuard(QObject *parent = nullptr);
    ~AutoscrollGuard() override;

    // Starts a new run; true when the page accepted the guard.
    bool begin(QQuickWebEngineView *view, bool elementMode,
               std::function<void(QString)> onStop);
    // Runs a guard script; true when the reply was a valid status of this run.
    bool evaluate(const QString &script, const QString &operation);
    // Records the first stop reason and calls onStop; the guard stays active
    // (and keeps blocking navigation) until disposed.
    void stop(const QString &reason);
    // Ends the run, also in the page.
    void dispose();

    bool isActive() const;
    QString stopReason() const;
    // The element geometry the page last reported (element mode).
    QVariantMap geometry() const;
    // Whether a request is waiting for its reply.
    bool hasPendingRequest() const;
    // The bound of one reply (300000 ms unless set).
    void setResponseDeadline(int ms);

    QString runId;

private:
    bool waitForReply(std::shared_ptr<GuardRequest> request);
    bool acceptStatus(const QVariant &status);
    void logEvents(const QVariantMap &status);
    void failPending();
    bool isCurrent(const std::shared_ptr<GuardRequest> &request) const;
    void onDeadline();
    void onReply(const std::shared_ptr<GuardRequest> &request, const QVariant &result);
    void watchView();
    QString guardScript(bool elementMode) const;

    QPointer<QQuickWebEngineView> m_view;
    QList<QMetaObject::Connection> m_connections;
    QTimer m_deadline;
    std::shared_ptr<GuardRequest> m_request;
    QString m_stopReason;
    QVariantMap m_geometry;
    std::function<void(QString)> onStop;
    quint64 m_epoch = 0;
    quint64 m_sequence = 0;
    bool m_active = false;
    int lastObservedClick = 0;
    int droppedReported = 0;
};
