#pragma once

#include <QImage>
#include <QString>

// The first screen of the display the test's own application is a client of, as the X server
// shows it (every window, whoever drew it), kept as "<folder>/<name>.png" for a person to look
// at. A null image when the folder cannot be made or the file not written.
QImage grabScreenTo(const QString &folder, const QString &name);
