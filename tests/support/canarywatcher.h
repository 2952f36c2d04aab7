#pragma once

#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

#include <memory>

// Sees, through inotify, every open and read of the files it watches, by
// any process: the web engine reads files in the test's own process, its
// helpers in theirs. The watcher itself never opens them. Linux only; GUI
// thread.
class CanaryWatcher : public QObject
{
    Q_OBJECT
public:
    CanaryWatcher();
    ~CanaryWatcher() override;

    bool isValid() const;
    // False when the file cannot be watched (it must exist).
    bool watch(const QString &path);
    // The watched files opened or read so far, once each, in order; the
    // events the kernel has queued are read first.
    QStringList touched();
    // Forgets what was touched so far, the queued events included.
    void reset();

private:
    void readEvents();

    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<int, QString> m_paths;
    QStringList m_touched;
};
