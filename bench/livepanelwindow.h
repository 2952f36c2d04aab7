#pragma once

#include <QString>

#include <memory>

class QObject;
class QQmlEngine;
class QQuickWindow;

// A live timeline panel of the browser's resources ("CookieTimeline", "TlsCertificateTimeline")
// filling a window of its own, over the recorder and narrowed by a search, as the panel
// benchmarks show it: the window shown, or made and left hidden. Null, with the reason
// written to standard output, when the panel could not be made or shown.
std::unique_ptr<QQuickWindow> showLivePanel(QQmlEngine &engine, const char *panelType,
                                            int width, QObject *timeline,
                                            const QString &search, bool shown);
// The panel a window of showLivePanel holds.
QObject *livePanelOf(const QQuickWindow &window);
