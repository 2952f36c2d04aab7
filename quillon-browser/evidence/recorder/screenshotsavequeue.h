#pragma once

#include "evidence/recorder/encodedscreenshot.h"
#include "foundation/enums.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>

#include <deque>
#include <functional>
#include <memory>

class QEventLoop;

// Screenshots handed over in order, each encoded on the pool at once, and saved
// (their files and chain-of-custody records) on the owner thread in the order
// handed over, each once it and every one before it is encoded: the thread that
// hands them over never waits for an encoding.
// Thread: the owner thread (the one that made it) only.
class ScreenshotSaveQueue : public QObject
{
public:
    using Save = std::function<void(const EncodedScreenshot &encoded)>;

    // At most maxPending images wait to be saved at once.
    explicit ScreenshotSaveQueue(int maxPending = 4);
    // Waits for the encodings still running; runs no save.
    ~ScreenshotSaveQueue() override;

    // Returns at once, unless maxPending images are waiting: then serves events
    // until one of them is saved.
    void add(const QImage &image, Enums::EvidenceType type, Save save);
    // Serves events until every save handed over has run. Called from inside a
    // save, it returns at once: what waits behind that save runs after it.
    void waitForSaves();
    bool isEmpty() const;

private:
    struct Pending
    {
        std::unique_ptr<QFutureWatcher<EncodedScreenshot>> encoding;
        Save save;
    };

    void saveEncoded();
    void waitUntil(const std::function<bool()> &done);

    const int m_maxPending;
    std::deque<Pending> m_pending;
    bool m_saving = false;
    QEventLoop *m_wait = nullptr;
};
