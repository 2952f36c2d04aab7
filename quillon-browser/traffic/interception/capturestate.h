#pragma once

#include "traffic/interception/activebodycapture.h"
#include "traffic/interception/capturedsocialresponse.h"
#include "traffic/interception/weburlrequestinterceptor.h"

#include "database/bodystore/requestresponsebodystore.h"
#include "enginebridge/bodycaptureinfo.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class AcquisitionDatabase;
class HarRecorder;
class ImageStore;

// What the interceptor, its body sinks and the social metadata readers share; it
// lives as long as its last holder. Lock order: the interceptor's binding lock
// before this lock; this lock before the body store's and the HAR recorder's.
struct WebUrlRequestInterceptor::CaptureState
{
    // Social API responses kept; the oldest goes first.
    static constexpr int MaxSocialResponses = 96;
    // The largest social API response kept and read back.
    static constexpr qint64 MaxSocialResponseBytes = 2097152;

    QMutex lock; // guards every other member
    QSharedPointer<AcquisitionDatabase> database;
    std::shared_ptr<HarRecorder> harRecorder;
    QHash<QString, ActiveBodyCapture> activeCaptures; // by bodyCaptureKey
    QList<CapturedSocialResponse> socialResponses;    // arrival order
    bool accepting = true; // false for good once capture stopped
    bool deepCollection = false;
    // Set while "dumpImages" is on: complete image bodies are offered to it.
    std::shared_ptr<ImageStore> images;
    // Whether a new body would be taken (accepting, a database, and deep
    // collection or a HAR), kept by noteTakesBodies and read without the lock:
    // the body sinks hold the lock across a store call that may wait for a
    // commit, and making a sink on the GUI thread must not wait for that.
    std::atomic<bool> takesBodies{false};
    // Bodies that arrive whole in one chunk are held and stored together by
    // commitGroup, their ends reported only after that commit. Set once, before
    // the first sink, by an owner whose sinks' worker calls settle after each
    // burst; without it each body is stored as its calls come.
    bool groupsWholeBodies = false;
    // The most bodies held for one commit.
    static constexpr int MaxGroupBodies = 128;
    // A complete whole body whose end waits for the group commit.
    struct GroupedEnd
    {
        ActiveBodyCapture record;
        BodyCaptureEndReason reason;
        qint64 totalSize;
        QString message;
    };
    QList<GroupedEnd> group; // arrival order

    // After a change of what takesBodies sums up. The caller holds the lock.
    void noteTakesBodies();

    // Ends one active capture: closes it in the store, reports it to the HAR
    // recorder and offers it to the social responses and the image store.
    // The caller holds the lock. A total of -1 is unknown.
    void finishCapture(const QString &captureKey, BodyCaptureEndReason reason, qint64 netError,
                       qint64 totalSize, bool finished, const QString &message);
    // Stores the held whole bodies in one commit, then reports each one's end
    // as finishCapture would. The caller holds the lock.
    void commitGroup();
    // commitGroup under the lock: the sinks' worker, after a burst.
    void settle();
    // Begins a held body in the store with its held chunk, after the group
    // before it: it goes on chunk by chunk. False when the store refused it.
    // The caller holds the lock.
    bool openDeferred(ActiveBodyCapture &record);
    // Ends every active capture as "capture stopped", refuses new ones from now
    // on and flushes the body store. Takes the lock.
    void stopAllCaptures();
    // The caller holds the lock.
    void admitSocialResponse(const ActiveBodyCapture &record,
                             const RequestResponseBodyStore::BodyInfo &stored);

private:
    // Stores the end of a body that is not held for the group, then reports it.
    // The caller holds the lock.
    void storeEnd(ActiveBodyCapture record, BodyCaptureEndReason reason,
                  RequestResponseBodyStore::State state, qint64 totalSize, QString text);
    // The end's reports: the HAR recorder, the social responses and the image
    // store. The caller holds the lock.
    void reportEnd(const ActiveBodyCapture &record, BodyCaptureEndReason reason,
                   RequestResponseBodyStore::State state, qint64 totalSize,
                   const QString &message,
                   const std::optional<RequestResponseBodyStore::BodyInfo> &stored);
};
