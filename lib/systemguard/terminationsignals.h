#pragma once

#include <QObject>

#include <cstddef>
#include <memory>

class QSocketNotifier;

// SIGTERM and SIGINT as a request to end, for the one watcher of the process.
// The handler only writes the signal's number into a pipe; once delivery is
// on, the first signal, also one that came before, is reported through
// requested() on the watcher's event loop. A second signal ends the process
// at once from the handler (exit code 128 + its number) with a line on
// standard error, whatever the event loop is doing. Delivery can be held; a
// signal then waits in the pipe. Measured: the web engine sets no handler
// for either signal through its application object, default profile and
// profile paths. The handlers found before come back on destruction. While
// it watches, the Firebird client library may not end the process's
// attachments on these signals (its default), which the end of a session
// still reads. GUI thread.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    Q_DISABLE_COPY_MOVE(TerminationSignals)

    // False when the pipe or a handler could not be set up (logged).
    bool isWatching() const;
    // From now on requested() is emitted; connect first.
    void startDelivery();
    // Until the next startDelivery, a signal waits in the pipe.
    void holdDelivery();
    // "SIGTERM", "SIGINT"; the number for any other signal.
    static QString signalName(int signalNumber);

signals:
    void requested(int signalNumber);

private:
    bool install();
    void restore();
    void readPipe();

    // Owned while this watcher holds the process's pipe.
    std::unique_ptr<QSocketNotifier> m_notifier;
    size_t m_installed = 0; // handlers set, in the order of the watched signals
    bool m_watching = false;
};
