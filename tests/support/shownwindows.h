#pragma once

#include <QList>
#include <QStringList>

class XvfbServer;

// The windows shown (mapped) on the server's display that xdotool's search finds with the
// options ("--pid", "42"; "--name", "^SABLONET$"), in its order; none when it found none.
QList<quint32> shownWindows(const XvfbServer &server, const QStringList &searchOptions);
