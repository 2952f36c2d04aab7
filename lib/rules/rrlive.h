#pragma once

#include "norvalib_global.h"

#include "alerts/alerts.h"
#include "database/requestresponse.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QStandardItemModel>

#include <cstdint>

class Logger;

// The captured exchanges of a capture as a live view shows them: flat lists
// (all, passed, blocked; newest first), a one-column tree in which sub-resources
// hang under the page that loaded them, the selected exchange and each
// renderer's main-frame exchange. Records handed to addRequest belong to the
// tree; flush deletes them. A record deleted otherwise is forgotten at once.
// Threads: addRequest, markRequestBlocked, blockRequest, the getters and the
// renderer map may be used from any thread. The model, the alerts and
// requestsChanged belong to the thread that owns the tree; work for them is
// queued there. Signals and the records' setters run after the lock is
// released, so their handlers may read the tree.
class NORVALIB_EXPORT RRLive : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        QStandardItemModel *treeModel READ treeModel WRITE setTreeModel NOTIFY treeModelChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool showPassed READ showPassed WRITE setShowPassed NOTIFY showPassedChanged)
    Q_PROPERTY(bool showBlocked READ showBlocked WRITE setShowBlocked NOTIFY showBlockedChanged)
    Q_PROPERTY(
        QList<RequestResponse *> requests READ requests WRITE setRequests NOTIFY requestsChanged)
    Q_PROPERTY(RequestResponse *currentRequest READ currentRequest WRITE setCurrentRequest NOTIFY
                   currentRequestChanged)

public:
    // alerts may be null: blocks then raise no alert. The access logger is a
    // child of parent, so it outlives the tree; without a parent it is the tree's.
    RRLive(Alerts *alerts, QObject *parent = nullptr);
    ~RRLive() override;

    QStandardItemModel *treeModel() const;
    // Ignores its argument: the model is the tree's own.
    void setTreeModel(const QStandardItemModel *model);
    bool enabled() const;
    void setEnabled(const bool &enabled);
    bool showPassed() const;
    void setShowPassed(const bool &show);
    bool showBlocked() const;
    void setShowBlocked(const bool &show);
    // A snapshot, newest first: everything, only the blocked or only the passed
    // exchanges as the two flags say; empty when both are off.
    QList<RequestResponse *> requests() const;
    // Ignores its argument: the lists change only through the tree's operations.
    void setRequests(QList<RequestResponse *> &requests);
    RequestResponse *currentRequest() const;
    void setCurrentRequest(RequestResponse *request);

    // Takes the record over and lists it; its row is made on the owning thread.
    // alert: whether a record that arrives blocked raises the blocked alert.
    void addRequest(RequestResponse *request, bool alert = true);
    // Marks the record blocked with its own current reason and raises the alert.
    void blockRequest(RequestResponse *request);
    // Sets the reason and the blocked flag and moves the record to the blocked
    // list; rows are left as they are.
    void markRequestBlocked(RequestResponse *request, const QString &reason);
    // The newest listed record with that browser request id, synthetic blocked
    // navigations skipped; null when none.
    RequestResponse *getRequest(uint64_t id) const;
    RequestResponse *getRenderersMainFrame(uint64_t renderer) const;
    // With reparent, a previous main frame of the renderer and the main frames
    // that hung under it get the new record as their parent.
    void setRenderersMainFrame(uint64_t renderer, RequestResponse *request, bool reparent);
    // Hands the record to the access log.
    void log(RequestResponse *request);
    Logger *getLogger() const;

public slots:
    void resetResourceForRenderer(const qint64 &renderer);
    // The main frames of renderer id get the main frame of renderer parentId as
    // their parent; a shown row moves, with its sub-rows, under the parent's row.
    void renderProcessIdAchieved(const uint64_t &id, const uint64_t &parentId);
    // Empties the lists, the map, the selection and the model and deletes the
    // tree's records once control returns to the event loop.
    void flush();
    // Renderer id takes over lastId's main frame; lastId keeps it too.
    void renderProcessIdChanged(const uint64_t &lastId, const uint64_t &id);

signals:
    void showBlockedChanged();
    void showPassedChanged();
    // Always emitted on the owning thread.
    void requestsChanged();
    void currentRequestChanged();
    void enabledChanged();
    void treeModelChanged();

private:
    void forget(const QObject *gone);
    bool onOwnerThread() const;
    void addRequestToUi(RequestResponse *request, bool alert);
    void addBlockedAlertOnOwnerThread();
    void emitRequestsChangedOnOwnerThread();
    bool moveRowUnder(RequestResponse *request, const RequestResponse *parent);
    QStandardItem *shownRowOf(const RequestResponse *request) const;
    bool setFlag(bool &flag, bool value);

    QPointer<Alerts> m_alerts;
    Logger *m_accessLogger;
    QStandardItemModel *m_treeModel;
    bool m_enabled = false;
    bool m_showPassed = true;
    bool m_showBlocked = true;
    mutable QReadWriteLock m_stateLock;
    QList<RequestResponse *> m_allRequests;
    QList<RequestResponse *> m_passedRequests;
    QList<RequestResponse *> m_blockedRequests;
    QList<RequestResponse *> m_mainFrameRequests;
    RequestResponse *m_currentRequest = nullptr;
    QMap<uint64_t, RequestResponse *> m_mainFrameByRenderer;
    // Counts the flushes: a display queued before one is dropped.
    quint64 m_generation = 0;
};
