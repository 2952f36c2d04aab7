#include "acquisitions/screencapture/capturewindowcommands.h"

namespace {

constexpr quint32 iconicState = 3;     // ICCCM IconicState
constexpr quint32 fromPager = 2;       // EWMH source indication: a pager, not the application
constexpr quint32 addState = 1;        // _NET_WM_STATE_ADD

} // namespace

bool CaptureWindowCommands::minimize(quint64 window)
{
    return m_desktop.sendClientMessage(window, "WM_CHANGE_STATE", {iconicState, 0, 0, 0, 0});
}

bool CaptureWindowCommands::restore(quint64 window)
{
    return activate(window);
}

bool CaptureWindowCommands::activate(quint64 window)
{
    // Time 0: the pager's request is not weighed against the user's last input.
    return m_desktop.sendClientMessage(window, "_NET_ACTIVE_WINDOW", {fromPager, 0, 0, 0, 0});
}

bool CaptureWindowCommands::maximize(quint64 window)
{
    const quint32 vertical = m_desktop.atom("_NET_WM_STATE_MAXIMIZED_VERT");
    const quint32 horizontal = m_desktop.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    if (vertical == 0 || horizontal == 0)
        return false;
    return m_desktop.sendClientMessage(window, "_NET_WM_STATE",
                                       {addState, vertical, horizontal, fromPager, 0});
}
