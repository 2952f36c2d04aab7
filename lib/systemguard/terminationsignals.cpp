#include "systemguard/terminationsignals.h"

#include "firebird/firebirdruntime.h"

#include <QSocketNotifier>
#include <QtDebug>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>

namespace {

constexpr int watchedSignals[] = {SIGTERM, SIGINT};

// Set while a watcher lives; only read by the handler.
int pipeFds[2] = {-1, -1};
std::atomic<int> received{0};
struct sigaction previous[std::size(watchedSignals)];

// Async-signal-safe calls only.
void handleTermination(int signalNumber)
{
    if (received.fetch_add(1) > 0) {
        static const char line[] = "Second termination signal: ending at once\n";
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line, sizeof(line) - 1);
        ::_exit(128 + signalNumber);
    }
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

static_assert(std::atomic<int>::is_always_lock_free, "the handler needs a lock-free counter");

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    m_watching = install();
}

TerminationSignals::~TerminationSignals()
{
    restore();
}

bool TerminationSignals::isWatching() const
{
    return m_watching;
}

void TerminationSignals::startDelivery()
{
    if (m_notifier)
        m_notifier->setEnabled(true);
}

void TerminationSignals::holdDelivery()
{
    if (m_notifier)
        m_notifier->setEnabled(false);
}

QString TerminationSignals::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    default:
        return QString::number(signalNumber);
    }
}

bool TerminationSignals::install()
{
    if (pipeFds[0] >= 0) {
        qWarning() << "Termination signals are watched already";
        return false;
    }
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "Termination signals are not watched: no pipe for them:" << strerror(errno);
        return false;
    }
    received.store(0);
    m_notifier = std::make_unique<QSocketNotifier>(pipeFds[0], QSocketNotifier::Read);
    m_notifier->setEnabled(false);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
    struct sigaction action{};
    action.sa_handler = handleTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (; m_installed < std::size(watchedSignals); ++m_installed) {
        const int signalNumber = watchedSignals[m_installed];
        if (::sigaction(signalNumber, &action, &previous[m_installed]) != 0) {
            qWarning() << "Termination signal" << signalName(signalNumber)
                       << "is not watched:" << strerror(errno);
            return false;
        }
    }
    FirebirdRuntime::setTerminationSignalsOwned(true);
    return true;
}

void TerminationSignals::restore()
{
    if (!m_notifier)
        return;
    FirebirdRuntime::setTerminationSignalsOwned(false);
    while (m_installed > 0) {
        --m_installed;
        ::sigaction(watchedSignals[m_installed], &previous[m_installed], nullptr);
    }
    m_notifier.reset();
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    pipeFds[0] = pipeFds[1] = -1;
}

void TerminationSignals::readPipe()
{
    char byte = 0;
    while (::read(pipeFds[0], &byte, 1) == 1)
        emit requested(int(static_cast<unsigned char>(byte)));
}
