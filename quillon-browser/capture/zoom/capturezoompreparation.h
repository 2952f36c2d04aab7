#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QQuickWebEngineView;

// Brings the views of a page capture back to zoom 1 and waits until each reset page has laid
// itself out again and its window has shown the result, so that the captured pixels follow
// the page's own layout at the display's device pixel ratio. GUI thread only.

// True when a non-null view's zoom factor is not 1 (within 1e-6; NaN and infinities are not).
bool captureZoomResetNeeded(const QList<QQuickWebEngineView *> &views);

// Starts the preparation of the distinct non-null views on the next event-loop turn and
// returns it; it is a child of the context and deletes itself after reporting. done gets
// (true, "") or (false, reason) once, from the event loop, and only while the context lives.
// A null context returns null and done is never called.
QObject *startCaptureZoomPreparation(QObject *context, const QList<QQuickWebEngineView *> &views,
                                     std::function<void(bool, const QString &)> done);

// The text as a JavaScript string literal: quotes included, escaped as JSON escapes it.
QString jsStringLiteral(const QString &text);
