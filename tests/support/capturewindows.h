#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QSize>

// One X11 window of another process, what it is made with before it is
// mapped, and whether the screen capture offers it.
struct WindowCase
{
    WindowCase(const char *key, const QByteArray &title, bool offered)
        : key(key)
        , title(title)
        , offered(offered)
    {
    }
    WindowCase typed(const char *windowType) const { return with(&WindowCase::type, windowType); }
    WindowCase inState(const char *windowState) const
    {
        return with(&WindowCase::state, windowState);
    }
    WindowCase onDesktop(qint64 number) const { return with(&WindowCase::desktop, number); }
    WindowCase sized(const QSize &windowSize) const { return with(&WindowCase::size, windowSize); }
    WindowCase minimised() const { return with(&WindowCase::iconic, true); }
    WindowCase claimingTheTestsPid() const { return with(&WindowCase::forgedPid, true); }
    // Never mapped nor managed, WM_STATE Iconic: minimised for good.
    WindowCase stuckMinimised() const { return with(&WindowCase::unmanagedIconic, true); }
    WindowCase latin1Named(const QByteArray &name) const
    {
        return with(&WindowCase::latin1, name);
    }

    const char *key;
    QByteArray title; // _NET_WM_NAME; null for none
    bool offered;
    QByteArray latin1;           // WM_NAME; null for none
    const char *type = nullptr;  // _NET_WM_WINDOW_TYPE; null for none
    const char *state = nullptr; // _NET_WM_STATE; null for none
    qint64 desktop = -1;         // _NET_WM_DESKTOP; -1 for none
    QSize size{200, 150};
    bool iconic = false;          // WM_HINTS initial state
    bool forgedPid = false;       // _NET_WM_PID naming the test's own process
    bool unmanagedIconic = false; // override-redirect, unmapped, WM_STATE Iconic

private:
    template <typename T, typename V>
    WindowCase with(T WindowCase::*field, const V &value) const
    {
        WindowCase changed = *this;
        changed.*field = value;
        return changed;
    }
};

// The windows of the cases, made by the test program started again with
// windowsSwitch: the other process makes them, prints their ids and lives
// until it is ended, or the test ends.
class CaptureWindows
{
public:
    static constexpr const char *windowsSwitch = "--make-windows";

    // In the other process, when its arguments hold the switch: makes the
    // windows on $DISPLAY and serves them; the exit code of the program.
    static int serve(const QList<WindowCase> &cases, quint32 testPid);

    ~CaptureWindows();
    // Starts the other process and reads the ids of the windows of the cases;
    // false, with a QTest failure, when they were not made.
    bool start(int caseCount);
    quint64 window(const QByteArray &key) const { return m_windows.value(key); }
    QList<quint64> windows() const { return m_windows.values(); }
    // Every window of the cases is among the window manager's clients, but
    // the one of the key left out (a window never managed).
    bool allAmong(const QList<quint64> &clients, const QByteArray &leftOut = QByteArray()) const;
    quint32 processId() const { return quint32(m_process.processId()); }

private:
    QProcess m_process;
    QHash<QByteArray, quint64> m_windows;
};
