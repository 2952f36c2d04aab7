#include "rules/rrlive.h"

#include "alerts/alert.h"
#include "foundation/timestamp.h"
#include "logging/logger.h"

#include <QDateTime>
#include <QDebug>
#include <QMetaObject>
#include <QReadLocker>
#include <QSet>
#include <QThread>
#include <QWriteLocker>

namespace {

// Set by the host on records that stand for a navigation blocked before it was sent.
const char *const SyntheticBlockedNavigation = "xapt_synthetic_blocked_navigation";

bool isSyntheticBlockedNavigation(const RequestResponse *request)
{
    return request->property(SyntheticBlockedNavigation).toBool();
}

// Whether hanging child under parent would close a loop of parents.
bool isAncestorOrSelf(const RequestResponse *child, const RequestResponse *parent)
{
    QSet<const RequestResponse *> seen;
    for (const RequestResponse *at = parent; at && !seen.contains(at); at = at->parent()) {
        if (at == child)
            return true;
        seen.insert(at);
    }
    return false;
}

} // namespace

RRLive::RRLive(Alerts *alerts, QObject *parent)
    : QObject(parent)
    , m_alerts(alerts)
    , m_accessLogger(new Logger(parent ? parent : this))
    , m_treeModel(new QStandardItemModel(this))
{
}

RRLive::~RRLive() = default;

QStandardItemModel *RRLive::treeModel() const
{
    return m_treeModel;
}

void RRLive::setTreeModel(const QStandardItemModel *) {}

bool RRLive::enabled() const
{
    const QReadLocker locker(&m_stateLock);
    return m_enabled;
}

void RRLive::setEnabled(const bool &enabled)
{
    if (setFlag(m_enabled, enabled))
        emit enabledChanged();
}

bool RRLive::showPassed() const
{
    const QReadLocker locker(&m_stateLock);
    return m_showPassed;
}

void RRLive::setShowPassed(const bool &show)
{
    if (!setFlag(m_showPassed, show))
        return;
    emitRequestsChangedOnOwnerThread();
    emit showPassedChanged();
}

bool RRLive::showBlocked() const
{
    const QReadLocker locker(&m_stateLock);
    return m_showBlocked;
}

void RRLive::setShowBlocked(const bool &show)
{
    if (!setFlag(m_showBlocked, show))
        return;
    emitRequestsChangedOnOwnerThread();
    emit showBlockedChanged();
}

QList<RequestResponse *> RRLive::requests() const
{
    const QReadLocker locker(&m_stateLock);
    if (m_showPassed && m_showBlocked)
        return m_allRequests;
    if (m_showBlocked)
        return m_blockedRequests;
    if (m_showPassed)
        return m_passedRequests;
    return {};
}

void RRLive::setRequests(QList<RequestResponse *> &) {}

RequestResponse *RRLive::currentRequest() const
{
    const QReadLocker locker(&m_stateLock);
    return m_currentRequest;
}

void RRLive::setCurrentRequest(RequestResponse *request)
{
    {
        const QWriteLocker locker(&m_stateLock);
        if (m_currentRequest == request)
            return;
        m_currentRequest = request;
    }
    emit currentRequestChanged();
}

void RRLive::addRequest(RequestResponse *request, bool alert)
{
    if (!request) {
        qWarning() << "RRLive::addRequest ignored a null record";
        return;
    }
    quint64 generation = 0;
    {
        const QWriteLocker locker(&m_stateLock);
        if (request->requestResourceTypeId() == 0 && !isSyntheticBlockedNavigation(request))
            m_mainFrameRequests.prepend(request);
        m_allRequests.prepend(request);
        (request->blocked() ? m_blockedRequests : m_passedRequests).prepend(request);
        generation = m_generation;
    }
    // Direct: the lists must not keep the record a moment after it is gone,
    // whichever thread deletes it.
    connect(
        request, &QObject::destroyed, this, [this](QObject *gone) { forget(gone); },
        Qt::DirectConnection);
    if (onOwnerThread()) {
        addRequestToUi(request, alert);
        return;
    }
    // Weak: the record may be deleted before the display runs, and a flush in
    // between takes it out of the tree for good.
    const QPointer<RequestResponse> weak(request);
    QMetaObject::invokeMethod(
        this,
        [this, weak, alert, generation] {
            if (weak && generation == m_generation)
                addRequestToUi(weak.data(), alert);
        },
        Qt::QueuedConnection);
}

void RRLive::blockRequest(RequestResponse *request)
{
    if (!request)
        return;
    markRequestBlocked(request, request->blockedReason());
    addBlockedAlertOnOwnerThread();
}

void RRLive::markRequestBlocked(RequestResponse *request, const QString &reason)
{
    if (!request)
        return;
    {
        const QWriteLocker locker(&m_stateLock);
        m_passedRequests.removeOne(request);
        if (!m_blockedRequests.contains(request))
            m_blockedRequests.prepend(request);
    }
    // Outside the lock: handlers of the record's signals may read the tree.
    request->setBlockedReason(reason);
    request->setBlocked(true);
    emitRequestsChangedOnOwnerThread();
}

RequestResponse *RRLive::getRequest(uint64_t id) const
{
    const QReadLocker locker(&m_stateLock);
    for (RequestResponse *request : m_allRequests) {
        if (static_cast<uint64_t>(request->id()) == id && !isSyntheticBlockedNavigation(request))
            return request;
    }
    return nullptr;
}

RequestResponse *RRLive::getRenderersMainFrame(uint64_t renderer) const
{
    const QReadLocker locker(&m_stateLock);
    return m_mainFrameByRenderer.value(renderer, nullptr);
}

void RRLive::setRenderersMainFrame(uint64_t renderer, RequestResponse *request, bool reparent)
{
    RequestResponse *previous = nullptr;
    QList<RequestResponse *> children;
    {
        const QWriteLocker locker(&m_stateLock);
        previous = m_mainFrameByRenderer.value(renderer, nullptr);
        m_mainFrameByRenderer.insert(renderer, request);
        if (!reparent || !previous || previous == request)
            return;
        for (RequestResponse *frame : std::as_const(m_mainFrameRequests)) {
            if (frame->parent() == previous)
                children.append(frame);
        }
    }
    children.prepend(previous);
    for (RequestResponse *child : std::as_const(children)) {
        if (!isAncestorOrSelf(child, request))
            child->setParent(request);
    }
}

void RRLive::log(RequestResponse *request)
{
    m_accessLogger->log(request);
}

Logger *RRLive::getLogger() const
{
    return m_accessLogger;
}

void RRLive::resetResourceForRenderer(const qint64 &renderer)
{
    const QWriteLocker locker(&m_stateLock);
    m_mainFrameByRenderer.insert(static_cast<uint64_t>(renderer), nullptr);
}

void RRLive::renderProcessIdAchieved(const uint64_t &id, const uint64_t &parentId)
{
    if (!onOwnerThread()) {
        QMetaObject::invokeMethod(
            this, [this, id, parentId] { renderProcessIdAchieved(id, parentId); },
            Qt::QueuedConnection);
        return;
    }
    RequestResponse *parent = nullptr;
    QList<RequestResponse *> frames;
    {
        const QReadLocker locker(&m_stateLock);
        parent = m_mainFrameByRenderer.value(parentId, nullptr);
        for (RequestResponse *frame : m_mainFrameRequests) {
            if (static_cast<uint64_t>(frame->renderId()) == id)
                frames.append(frame);
        }
    }
    bool moved = false;
    for (RequestResponse *frame : std::as_const(frames)) {
        if (isAncestorOrSelf(frame, parent))
            continue;
        frame->setParent(parent);
        if (frame->parent())
            moved = moveRowUnder(frame, frame->parent()) || moved;
    }
    if (moved)
        emit treeModelChanged();
}

void RRLive::flush()
{
    if (!onOwnerThread()) {
        QMetaObject::invokeMethod(this, &RRLive::flush, Qt::QueuedConnection);
        return;
    }
    QList<RequestResponse *> records;
    {
        const QWriteLocker locker(&m_stateLock);
        m_currentRequest = nullptr;
        records.swap(m_allRequests);
        m_passedRequests.clear();
        m_blockedRequests.clear();
        m_mainFrameRequests.clear();
        m_mainFrameByRenderer.clear();
        ++m_generation;
    }
    emit currentRequestChanged();
    for (RequestResponse *record : std::as_const(records)) {
        // Their rows go with the model; a display still queued must not find them.
        record->treeItem = nullptr;
        record->treeParentItem = nullptr;
        record->deleteLater();
    }
    m_treeModel->clear();
    emit requestsChanged();
    emit treeModelChanged();
}

void RRLive::renderProcessIdChanged(const uint64_t &lastId, const uint64_t &id)
{
    const QWriteLocker locker(&m_stateLock);
    m_mainFrameByRenderer.insert(id, m_mainFrameByRenderer.value(lastId, nullptr));
}

// Runs on the thread deleting the record, whose own members are gone by now:
// it is only compared.
void RRLive::forget(const QObject *gone)
{
    const auto isGone = [gone](const RequestResponse *request) {
        return static_cast<const QObject *>(request) == gone;
    };
    bool wasCurrent = false;
    qsizetype removed = 0;
    {
        const QWriteLocker locker(&m_stateLock);
        removed += m_allRequests.removeIf(isGone);
        removed += m_passedRequests.removeIf(isGone);
        removed += m_blockedRequests.removeIf(isGone);
        m_mainFrameRequests.removeIf(isGone);
        for (auto entry = m_mainFrameByRenderer.begin(); entry != m_mainFrameByRenderer.end();
             ++entry) {
            if (isGone(entry.value()))
                entry.value() = nullptr;
        }
        wasCurrent = isGone(m_currentRequest);
        if (wasCurrent)
            m_currentRequest = nullptr;
    }
    // A flush has emptied the lists already: nothing to tell then.
    if (removed)
        emitRequestsChangedOnOwnerThread();
    if (wasCurrent)
        emit currentRequestChanged();
}

bool RRLive::onOwnerThread() const
{
    return QThread::currentThread() == thread();
}

void RRLive::addRequestToUi(RequestResponse *request, bool alert)
{
    if (!request)
        return;
    const RequestResponse *parent = request->parent();
    QStandardItem *parentRow = parent ? shownRowOf(parent) : nullptr;
    QStandardItem *under = parentRow ? parentRow : m_treeModel->invisibleRootItem();
    auto *row = new QStandardItem(request->requestUrl().toString());
    request->treeItem = row;
    request->treeParentItem = under;
    under->appendRow(row);
    emit treeModelChanged();
    if (request->blocked() && alert)
        addBlockedAlertOnOwnerThread();
    emit requestsChanged();
}

void RRLive::addBlockedAlertOnOwnerThread()
{
    if (!onOwnerThread()) {
        QMetaObject::invokeMethod(
            this, [this] { addBlockedAlertOnOwnerThread(); }, Qt::QueuedConnection);
        return;
    }
    if (!m_alerts)
        return;
    auto *alert = new Alert(TimeStamp::ForGUI(QDateTime::currentDateTimeUtc()),
                            tr("request/response"), tr("blocked"), tr("rule"), parent());
    m_alerts->add(alert, tr("NOTIFICATION"), tr("You have new alerts!"));
}

void RRLive::emitRequestsChangedOnOwnerThread()
{
    if (onOwnerThread()) {
        emit requestsChanged();
        return;
    }
    QMetaObject::invokeMethod(
        this, [this] { emit requestsChanged(); }, Qt::QueuedConnection);
}

// Moves the record's row, with the rows of its sub-resources, under the
// parent's row. A row not shown yet hangs under its parent when it is; rows
// never move under themselves or their own sub-rows.
bool RRLive::moveRowUnder(RequestResponse *request, const RequestResponse *parent)
{
    QStandardItem *row = shownRowOf(request);
    QStandardItem *parentRow = shownRowOf(parent);
    if (!row || !parentRow)
        return false;
    for (const QStandardItem *at = parentRow; at; at = at->parent()) {
        if (at == row)
            return false;
    }
    QStandardItem *from = row->parent() ? row->parent() : m_treeModel->invisibleRootItem();
    if (from == parentRow)
        return false;
    const QList<QStandardItem *> taken = from->takeRow(row->row());
    parentRow->appendRow(taken);
    request->treeParentItem = parentRow;
    return true;
}

// The record's row when it is one of this model's; a record of another
// tree or one flushed away has none here.
QStandardItem *RRLive::shownRowOf(const RequestResponse *request) const
{
    QStandardItem *row = request->treeItem;
    return row && row->model() == m_treeModel ? row : nullptr;
}

bool RRLive::setFlag(bool &flag, bool value)
{
    const QWriteLocker locker(&m_stateLock);
    if (flag == value)
        return false;
    flag = value;
    return true;
}
