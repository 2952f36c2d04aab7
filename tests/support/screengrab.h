#pragma once

#include <QImage>
#include <QString>

// A screen of the display the test's own application is a client of (the first one unless
// told), as the X server shows it (every window, whoever drew it), kept as
// "<folder>/<name>.png" for a person to look at. A null image when there is no such screen,
// the folder cannot be made or the file not written.
QImage grabScreenTo(const QString &folder, const QString &name, int screen = 0);
