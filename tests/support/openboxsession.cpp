#include "openboxsession.h"

#include "xvfbserver.h"

#include <QRect>

namespace {

constexpr int startTimeoutMs = 20000;

} // namespace

bool OpenboxSession::start(XvfbServer &server, QString *error)
{
    // openbox announces itself before it takes the windows already shown and enters its
    // event loop, and a window shown in between is never managed. A window shown before it
    // starts is taken at the end of its start: once that window is managed, openbox runs.
    const quint32 probe = server.showWindow(QRect(0, 0, 10, 10));
    if (!m_process.start({"openbox", "--sm-disable", "--config-file", OPENBOX_CONFIG_FILE}, -1,
                         {"DISPLAY=" + server.displayName()})) {
        *error = QStringLiteral("openbox could not be started");
        return false;
    }
    const bool managed = probe && server.waitForProperty(probe, "WM_STATE", startTimeoutMs);
    if (probe)
        server.destroyWindow(probe);
    if (managed)
        return true;
    *error = m_process.running()
        ? QStringLiteral("openbox did not manage %1 within %2 ms")
              .arg(QString::fromLatin1(server.displayName()))
              .arg(startTimeoutMs)
        : QStringLiteral("openbox ended before it managed the display (is it installed?)");
    m_process.stop();
    return false;
}
