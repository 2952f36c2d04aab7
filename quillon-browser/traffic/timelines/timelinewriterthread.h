#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QThread>

// A timeline's evidence writer on a thread of its own: made on the recorder's thread, then
// reached only through its event queue; the errors it reports come back, queued, to the
// recorder's thread. Writer is made from (path, error callback) and has isFinalized and
// setFinalized. Used on the recorder's thread only; stop before destruction. The writer's
// calls run in the order they were queued, blocking ones after those queued before them.
template <typename Writer>
class TimelineWriterThread
{
public:
    explicit TimelineWriterThread(const QString &threadName)
    {
        m_thread.setObjectName(threadName);
    }

    // onError runs on the recorder's thread unless the recorder is gone by then.
    template <typename Recorder>
    void start(const QString &path, Recorder *recorder, void (Recorder::*onError)(const QString &))
    {
        const QPointer<Recorder> guarded(recorder);
        m_writer = new Writer(path, [guarded, onError](const QString &message) {
            if (!guarded)
                return;
            QMetaObject::invokeMethod(
                guarded.data(),
                [guarded, onError, message] {
                    if (guarded)
                        (guarded.data()->*onError)(message);
                },
                Qt::QueuedConnection);
        });
        m_writer->moveToThread(&m_thread);
        m_thread.start(QThread::InheritPriority);
    }

    bool hasWriter() const { return m_writer != nullptr; }
    // A writer whose thread runs.
    bool isRunning() const { return m_writer && m_thread.isRunning(); }

    // Runs call(writer) on the writer's thread, waits for it and gives its answer.
    template <typename Answer, typename Call>
    Answer blocking(Call call) const
    {
        Writer *writer = m_writer;
        Answer answer{};
        QMetaObject::invokeMethod(
            writer, [writer, call] { return call(writer); }, Qt::BlockingQueuedConnection,
            &answer);
        return answer;
    }

    // Queues call(writer) on the writer's thread; answered(recorder, answer) runs, queued, on
    // the recorder's thread. stop() waits for the call, so the answer is posted while the
    // recorder lives; a recorder that goes before it runs drops it.
    template <typename Call, typename Recorder, typename Answered>
    void ask(Call call, Recorder *recorder, Answered answered) const
    {
        post([call, recorder, answered](Writer *writer) {
            auto answer = call(writer);
            QMetaObject::invokeMethod(
                recorder, [recorder, answered, answer] { answered(recorder, answer); },
                Qt::QueuedConnection);
        });
    }

    // Queues call(writer) on the writer's thread.
    template <typename Call>
    void post(Call call) const
    {
        Writer *writer = m_writer;
        QMetaObject::invokeMethod(
            writer, [writer, call] { call(writer); }, Qt::QueuedConnection);
    }

    // Seals with seal unless the writer is finalised already: on its thread while that
    // runs, here otherwise.
    void sealOnce(void (Writer::*seal)()) const
    {
        if (!m_writer)
            return;
        Writer *writer = m_writer;
        const auto sealNow = [writer, seal] {
            if (writer->isFinalized())
                return;
            writer->setFinalized();
            (writer->*seal)();
        };
        if (m_thread.isRunning())
            QMetaObject::invokeMethod(writer, sealNow, Qt::BlockingQueuedConnection);
        else
            sealNow();
    }

    // Hands the writer back to home, ends the thread and deletes the writer.
    void stop(QThread *home)
    {
        if (!m_writer)
            return;
        if (m_thread.isRunning()) {
            Writer *writer = m_writer;
            QMetaObject::invokeMethod(
                writer, [writer, home] { writer->moveToThread(home); },
                Qt::BlockingQueuedConnection);
            m_thread.quit();
            m_thread.wait();
        }
        delete m_writer;
        m_writer = nullptr;
    }

private:
    QThread m_thread;
    Writer *m_writer = nullptr;
};
