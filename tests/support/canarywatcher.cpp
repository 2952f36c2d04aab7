/*
 * Collects the watched files that any process opened or read, out of one non-blocking inotify
 * descriptor. Its queue is drained by the socket notifier while the event loop runs, and directly
 * by touched() and reset(), so their result needs no event loop turn. Events carry a watch number,
 * which m_paths turns back into the path given to watch().
 */
#include "canarywatcher.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

CanaryWatcher::CanaryWatcher()
    : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &CanaryWatcher::readEvents);
}

CanaryWatcher::~CanaryWatcher()
{
    // The notifier goes before the descriptor is closed, so that it does not poll a closed or
    // reused number.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
}

bool CanaryWatcher::isValid() const
{
    return m_fd >= 0;
}

bool CanaryWatcher::watch(const QString &path)
{
    if (m_fd < 0)
        return false;
    const int watch =
        ::inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    if (watch < 0)
        return false;
    m_paths.insert(watch, path);
    return true;
}

QStringList CanaryWatcher::touched()
{
    readEvents();
    return m_touched;
}

void CanaryWatcher::reset()
{
    readEvents();
    m_touched.clear();
}

void CanaryWatcher::readEvents()
{
    alignas(struct inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        // An empty queue ends the loop here with -1 (EAGAIN), as does a descriptor that could not
        // be opened.
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset < length;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            const QString path = m_paths.value(event->wd);
            if (!path.isEmpty() && !m_touched.contains(path))
                m_touched.append(path);
            // Records vary in size: the header is followed by len bytes of name.
            offset += ssize_t(sizeof(struct inotify_event)) + event->len;
        }
    }
}
