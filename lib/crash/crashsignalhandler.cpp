/*
 * Prepares a crash note while the process is healthy and writes it from a signal handler when the
 * process dies. install() copies the paths and the core statement into static buffers and sets up
 * the alternate stack before it registers the handler, because the handler reads those buffers and
 * must not allocate. A fatal signal then leads through fatalSignalHandler() to writeCrashNote(),
 * and raising the signal again ends the process.
 */
#include "crash/crashsignalhandler.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr size_t pathCapacity = 4096;
constexpr size_t statementCapacity = 8192;

// Fixed at installation and only read on the crash path.
char notePath[pathCapacity];
char coreFolder[pathCapacity];
char coreStatement[statementCapacity];
// The first thread to change this from 0 to 1 writes the note; it is never set back.
std::atomic<int> claimed{0};
std::atomic<int> terminateCalled{0};
bool installed = false;

// A small async-signal-safe text builder over a stack buffer.
struct NoteText
{
    char data[512];
    size_t size = 0;

    void add(const char *text)
    {
        // Text beyond the 512 bytes is dropped, so a long note is cut short rather than written
        // past the buffer. No terminating zero is stored; size marks the end.
        while (*text && size < sizeof(data))
            data[size++] = *text++;
    }
    void addNumber(unsigned long long value, unsigned base, int width)
    {
        char digits[32];
        int count = 0;
        // Digits come out lowest first and are copied in reverse below. The value 7 in base 10
        // with width 2 is stored as '7', '0' and added as "07"; the do loop makes zero give one
        // digit.
        do {
            digits[count++] = "0123456789ABCDEF"[value % base];
            value /= base;
        } while (value && count < 32);
        while (count < width && count < 32)
            digits[count++] = '0';
        while (count > 0 && size < sizeof(data))
            data[size++] = digits[--count];
    }
};

// Civil date of a day count since 1970-01-01 (H. Hinnant's algorithm): no
// gmtime(), which may lock or allocate.
void addUtcTime(NoteText &text, time_t seconds)
{
    const long long days = seconds / 86400;
    const long long rest = seconds % 86400;
    // The shift starts the count at 0000-03-01, so a leap day falls at the end of a counted year.
    // Day 11016 gives z 730484, era 4, doe 146096, yoe 399, doy 365 and mp 11, hence day 29, month
    // 2 and, with the January and February correction, year 2000.
    const long long z = days + 719468;
    const long long era = z / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    text.addNumber(static_cast<unsigned long long>(year), 10, 4);
    text.add("-");
    text.addNumber(static_cast<unsigned long long>(month), 10, 2);
    text.add("-");
    text.addNumber(static_cast<unsigned long long>(day), 10, 2);
    text.add("T");
    text.addNumber(static_cast<unsigned long long>(rest / 3600), 10, 2);
    text.add(":");
    text.addNumber(static_cast<unsigned long long>(rest / 60 % 60), 10, 2);
    text.add(":");
    text.addNumber(static_cast<unsigned long long>(rest % 60), 10, 2);
    text.add("Z");
}

void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // A write interrupted before any byte was written is tried again; any other failure gives
        // up the rest of the note.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= static_cast<size_t>(written);
    }
}

void writeCrashNote(int signalNumber, const siginfo_t *info)
{
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link. Without a
    // file the note is skipped, but the handler still goes on to end the process.
    const int fd = ::open(notePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    NoteText text;
    text.add("The process ended with fatal signal ");
    text.addNumber(static_cast<unsigned>(signalNumber), 10, 1);
    text.add(" (");
    text.add(CrashSignalHandler::signalName(signalNumber));
    text.add(").\n");
    if (terminateCalled.load())
        text.add("std::terminate was called.\n");
    if (info && (signalNumber == SIGSEGV || signalNumber == SIGBUS)) {
        text.add("Fault address: 0x");
        text.addNumber(reinterpret_cast<unsigned long long>(info->si_addr), 16, 1);
        text.add("\n");
    }
    text.add("Process id: ");
    text.addNumber(static_cast<unsigned>(::getpid()), 10, 1);
    text.add("\nTime (UTC): ");
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    addUtcTime(text, now.tv_sec);
    text.add("\n");
    writeAll(fd, text.data, text.size);
    // Written straight from its own buffer, since it may hold up to 8191 bytes and would not fit
    // in NoteText.
    writeAll(fd, coreStatement, ::strlen(coreStatement));
    ::fsync(fd);
    ::close(fd);
}

void fatalSignalHandler(int signalNumber, siginfo_t *info, void *)
{
    int expected = 0;
    if (!claimed.compare_exchange_strong(expected, 1)) {
        // A second crashing thread waits for the first one to end the process.
        for (;;)
            ::pause();
    }
    if (coreFolder[0] != '\0' && ::chdir(coreFolder) != 0)
        coreFolder[0] = '\0';
    writeCrashNote(signalNumber, info);
    // SA_RESETHAND restored the default action; the raised signal is delivered
    // when the handler returns and ends the process with a core where enabled.
    ::raise(signalNumber);
}

void terminateHandler()
{
    // Set before abort(), whose SIGABRT runs the handler that reads the flag for the note.
    terminateCalled.store(1);
    std::abort();
}

bool copyInto(char *buffer, size_t capacity, const QByteArray &text)
{
    // One byte is kept for the terminating zero: with a capacity of 4096, a text of 4095 bytes
    // fits and one of 4096 is refused.
    if (static_cast<size_t>(text.size()) >= capacity)
        return false;
    std::memcpy(buffer, text.constData(), static_cast<size_t>(text.size()));
    buffer[text.size()] = '\0';
    return true;
}

bool installAlternateStack()
{
    // Large enough for the handler on a stack overflow of the main thread.
    static char stack[65536];
    // sigaltstack() applies to the calling thread only, so install() has to run on the main thread
    // to cover it. The buffer is static because it stays in use after this function returns.
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = sizeof(stack);
    return ::sigaltstack(&alternate, nullptr) == 0;
}

} // namespace

bool CrashSignalHandler::install(const QString &note, const QString &folder,
                                 const QByteArray &statement)
{
    // A later call succeeds without replacing the paths or the statement of the first.
    if (installed)
        return true;
    if (!copyInto(notePath, pathCapacity, QFile::encodeName(note))
        || !copyInto(coreFolder, pathCapacity, QFile::encodeName(folder))
        || !copyInto(coreStatement, statementCapacity, statement) || !installAlternateStack())
        return false;
    struct sigaction action{};
    action.sa_sigaction = fatalSignalHandler;
    // SA_ONSTACK selects the alternate stack, SA_SIGINFO supplies the fault address, and
    // SA_RESETHAND is what lets the raise() in the handler end the process instead of entering the
    // handler again.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : fatalSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            return false;
    }
    std::set_terminate(terminateHandler);
    installed = true;
    return true;
}

bool CrashSignalHandler::isFatalSignal(int signalNumber)
{
    for (const int fatal : fatalSignals) {
        if (fatal == signalNumber)
            return true;
    }
    return false;
}

const char *CrashSignalHandler::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    case SIGTRAP: return "SIGTRAP";
    case SIGSYS: return "SIGSYS";
    default: return "unknown";
    }
}
