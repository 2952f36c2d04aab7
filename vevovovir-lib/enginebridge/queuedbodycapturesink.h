#pragma once

#include "enginebridge/bodycapturesink.h"
#include "vevovovirlib_global.h"

#include <atomic>
#include <memory>

class BodyHandOff;

// Puts a sink's work on a hand-off worker: each call is queued in order and
// answered at once, so that the caller never waits for the store. A refusal by
// the sink shows in the next answer; the end it causes is still reported to the
// sink exactly once, as "consumer closed" with the refusal's text, and nothing
// the sink refused is passed on after it.
// Threads: the calls come from one thread at a time (the GUI thread); the wrapped
// sink is called on the worker only.
class VEVOVOVIRLIB_EXPORT QueuedBodyCaptureSink : public BodyCaptureSink
{
public:
    QueuedBodyCaptureSink(std::shared_ptr<BodyCaptureSink> sink,
                          std::shared_ptr<BodyHandOff> handOff);
    ~QueuedBodyCaptureSink() override;

    bool captureStarted(const BodyCaptureInfo &info) override;
    bool chunkCaptured(const BodyCaptureInfo &info, const QByteArray &bytes) override;
    void captureFinished(const BodyCaptureInfo &info, BodyCaptureEndReason reason,
                         qint64 netError, quint64 totalBytes, bool finished,
                         const QString &errorText) override;

private:
    // What the worker knows of the body; shared with the queued tasks.
    struct Delivery
    {
        std::shared_ptr<BodyCaptureSink> sink;
        std::atomic<bool> refused{false}; // set on the worker, read by the caller
        // Worker only:
        QString refusal;
        bool ended = false;
    };

    static void refuse(Delivery &delivery, const QString &text);

    std::shared_ptr<Delivery> m_delivery;
    std::shared_ptr<BodyHandOff> m_handOff;
};
