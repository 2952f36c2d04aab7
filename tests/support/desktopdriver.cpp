/*
 * Turns each pointer or key action into xdotool processes that run() waits for, one after another.
 * Compound actions are chained so that the first failure stops the rest and its message stays in
 * m_error. Success does not clear that message, so error() counts only after a call returned
 * false. A pressed button stays down in the X server between calls until release().
 */
#include "desktopdriver.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <cstdlib>

namespace {

constexpr int xdotoolTimeoutMs = 10000;

// X counts the middle button as 2 and the right one as 3; every other button is sent as the left,
// 1.
QString buttonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::MiddleButton:
        return QStringLiteral("2");
    case Qt::RightButton:
        return QStringLiteral("3");
    default:
        return QStringLiteral("1");
    }
}

} // namespace

bool DesktopDriver::moveTo(const QPoint &point)
{
    // xdotool's --sync waits for the pointer to leave where it was, for ever when it is
    // already there: it comes from the pixel beside the point.
    const int besideX = point.x() > 0 ? point.x() - 1 : point.x() + 1;
    // Both moves go in one xdotool call: for x 300 the pointer passes 299 first, and for x 0,
    // which has no pixel to its left, it passes 1.
    return run({QStringLiteral("mousemove"), QString::number(besideX), QString::number(point.y()),
                QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(point.x()),
                QString::number(point.y())});
}

bool DesktopDriver::press(Qt::MouseButton button)
{
    return run({QStringLiteral("mousedown"), buttonNumber(button)});
}

bool DesktopDriver::release(Qt::MouseButton button)
{
    return run({QStringLiteral("mouseup"), buttonNumber(button)});
}

bool DesktopDriver::click(const QPoint &point, Qt::MouseButton button)
{
    return moveTo(point) && press(button) && release(button);
}

bool DesktopDriver::doubleClick(const QPoint &point, Qt::MouseButton button)
{
    return moveTo(point)
           && run({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                   QStringLiteral("--delay"), QStringLiteral("40"), buttonNumber(button)});
}

// The sign picks the button and the size the number of clicks: 3 clicks button 4 three times, -2
// clicks button 5 twice.
bool DesktopDriver::wheel(const QPoint &point, int steps)
{
    // X reports the wheel as buttons 4 (up) and 5 (down).
    return moveTo(point)
           && run({QStringLiteral("click"), QStringLiteral("--repeat"),
                   QString::number(std::abs(steps)), QStringLiteral("--delay"),
                   QStringLiteral("20"), steps > 0 ? QStringLiteral("4") : QStringLiteral("5")});
}

bool DesktopDriver::drag(const QPoint &from, const QPoint &to, Qt::MouseButton button)
{
    return moveTo(from) && press(button) && moveTo(to) && release(button);
}

// The two waits each have the whole timeoutMs, so a call can last about twice that, besides the
// xdotool runs.
bool DesktopDriver::dragHandedOver(const QPoint &from, const QPoint &to,
                                   const std::function<bool()> &taken,
                                   const std::function<bool()> &arrived, int timeoutMs)
{
    if (!moveTo(from) || !press(Qt::LeftButton))
        return false;
    const QPoint beside = to + QPoint(1, 0);
    bool moving = true;
    // qWaitFor() runs the event loop between its checks, so a window of this program can handle
    // the press meanwhile.
    const bool handed = QTest::qWaitFor(taken, timeoutMs);
    // The condition also does the moving, one step aside and back per check. It ends the wait when
    // a move fails too, and `moving` then tells that failure from an arrival.
    const bool ended = handed && QTest::qWaitFor(
        [&] {
            if (arrived())
                return true;
            moving = moveTo(beside) && moveTo(to);
            return !moving;
        },
        timeoutMs);
    // Released in every case, so that no later step finds the button down.
    const QString moveError = m_error;
    if (!release(Qt::LeftButton))
        return false;
    if (!handed)
        m_error = QStringLiteral("the window did not take the press within %1 ms").arg(timeoutMs);
    else if (!moving)
        m_error = moveError;
    else if (!ended)
        m_error = QStringLiteral("the drag to (%1, %2) did not arrive within %3 ms")
                      .arg(to.x())
                      .arg(to.y())
                      .arg(timeoutMs);
    // Ended alone is not enough, since a failed move ends the wait as well.
    return ended && moving;
}

bool DesktopDriver::keys(const QStringList &sequence)
{
    return run(QStringList{QStringLiteral("key")} + sequence);
}

bool DesktopDriver::type(const QString &text)
{
    // The "--" ends xdotool's options, so a text that begins with a dash is typed and not parsed.
    return run({QStringLiteral("type"), QStringLiteral("--"), text});
}

bool DesktopDriver::run(const QStringList &arguments)
{
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set in the child's environment only; the test program keeps its own DISPLAY.
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_displayName));
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    // waitForFinished() is false both when xdotool could not start and when the time ran out; the
    // other two conditions catch a crash and a non-zero exit code.
    if (!xdotool.waitForFinished(xdotoolTimeoutMs) || xdotool.exitStatus() != QProcess::NormalExit
        || xdotool.exitCode() != 0) {
        m_error = QStringLiteral("xdotool %1: %2 %3")
                      .arg(arguments.join(QLatin1Char(' ')), xdotool.errorString(),
                           QString::fromLocal8Bit(xdotool.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}
