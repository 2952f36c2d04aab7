/*
 * Runs FrameEncoderThread with a recording function in place of a real encoder and checks order,
 * back-pressure and what is left over after a stop. hand() queues a frame, the encoder's own
 * thread passes it to the function, and finish() returns the frames that were not encoded. Seen
 * collects the results across threads, and a semaphore lets a test hold the encoder inside a frame
 * for as long as it needs.
 */
#include "session/frameencoderthread.h"

#include <QSemaphore>
#include <QTest>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// The time identifies a frame in the checks; the pixels are left unfilled, but the image is not
// null, which the last test looks for.
CapturedFrame frameAt(qint64 ptsMs)
{
    CapturedFrame frame;
    frame.image = QImage(4, 4, QImage::Format_ARGB32);
    frame.ptsMs = ptsMs;
    return frame;
}

QList<qint64> timesOf(const QList<CapturedFrame> &frames)
{
    QList<qint64> times;
    for (const CapturedFrame &frame : frames)
        times << frame.ptsMs;
    return times;
}

// What the encoder thread saw, guarded for the test's thread.
struct Seen
{
    std::mutex mutex;
    QList<qint64> times;
    QList<std::thread::id> threads;
    std::atomic<int> taken{0};

    void record(const CapturedFrame &frame)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        times << frame.ptsMs;
        threads << std::this_thread::get_id();
    }
    QList<qint64> timesNow()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return times;
    }
    // Counts a frame as taken, then holds it until the gate lets it through.
    FrameEncoderThread::Encode gatedBy(QSemaphore &gate)
    {
        return [this, &gate](CapturedFrame &&frame) {
            ++taken;
            gate.acquire();
            record(frame);
        };
    }
};

} // namespace

class TestFrameEncoderThread : public QObject
{
    Q_OBJECT

private slots:
    void framesAreEncodedInOrderOnItsThread();
    void aFullBacklogHoldsTheCapture();
    void afterTheStopFramesAreLeftInOrder();
};

void TestFrameEncoderThread::framesAreEncodedInOrderOnItsThread()
{
    Seen seen;
    // A backlog of 100 is far above the five frames, so hand() does not have to wait here.
    FrameEncoderThread encoder([&](CapturedFrame &&frame) { seen.record(frame); },
                               [] { return false; }, 100);
    encoder.start();
    const QList<qint64> times{0, 41, 82, 200, 241};
    for (qint64 time : times)
        encoder.hand(frameAt(time));
    QTRY_COMPARE_WITH_TIMEOUT(seen.timesNow(), times, 10000);
    QVERIFY(encoder.finish().isEmpty());
    // Read without the mutex, which relies on the encoder no longer recording once finish() has
    // returned.
    QVERIFY(!seen.threads.contains(std::this_thread::get_id()));
}

// The capture hands over at most the backlog more than the encoder took, and
// one more that the encoder has taken out but not yet counted.
void TestFrameEncoderThread::aFullBacklogHoldsTheCapture()
{
    constexpr int backlog = 2;
    constexpr int frames = 6;
    Seen seen;
    QSemaphore gate;
    FrameEncoderThread encoder(seen.gatedBy(gate), [] { return false; }, backlog);
    encoder.start();
    std::atomic<int> handed{0};
    QList<int> aheadAfterHand;
    // hand() blocks while the backlog is full. On the test's own thread it would wait for ever, as
    // the gate is opened further down by that same thread.
    std::thread capture([&] {
        for (int i = 0; i < frames; ++i) {
            encoder.hand(frameAt(i * 41));
            aheadAfterHand << ++handed - seen.taken.load();
        }
    });
    // With the gate shut three calls can still complete: one frame is held in the encoder and two
    // fill the backlog. The fourth has to wait for the release.
    QTRY_VERIFY_WITH_TIMEOUT(handed.load() >= backlog + 1, 10000);
    gate.release(frames);
    capture.join();
    QTRY_COMPARE_WITH_TIMEOUT(seen.timesNow().size(), frames, 10000);
    // The list is filled by the capture thread alone and read only after join(), so it needs no
    // lock.
    for (int ahead : aheadAfterHand)
        QVERIFY2(ahead <= backlog + 1, qPrintable(QString::number(ahead)));
    QCOMPARE(seen.timesNow(), QList<qint64>({0, 41, 82, 123, 164, 205}));
    QVERIFY(encoder.finish().isEmpty());
}

void TestFrameEncoderThread::afterTheStopFramesAreLeftInOrder()
{
    std::atomic<bool> stopped{false};
    Seen seen;
    QSemaphore gate;
    FrameEncoderThread encoder(seen.gatedBy(gate), [&] { return stopped.load(); }, 10);
    encoder.start();
    for (qint64 time : {0, 41, 82, 123})
        encoder.hand(frameAt(time));
    // Makes sure that frame 0 is already inside the encoder when the stop comes; otherwise it
    // could end up among the frames left over.
    QTRY_COMPARE_WITH_TIMEOUT(seen.taken.load(), 1, 10000);
    stopped = true;
    // Handed after the stop: kept, never encoded.
    encoder.hand(frameAt(164));
    // Frame 0 is still held at the gate, and without this permit the encoder function would not
    // return.
    gate.release();
    const QList<CapturedFrame> left = encoder.finish();
    QCOMPARE(seen.timesNow(), QList<qint64>({0}));
    QCOMPARE(timesOf(left), QList<qint64>({41, 82, 123, 164}));
    // Frames left over keep their pictures, not just their times.
    QVERIFY(!left.constFirst().image.isNull());
}

QTEST_GUILESS_MAIN(TestFrameEncoderThread)
#include "tst_frameencoderthread.moc"
