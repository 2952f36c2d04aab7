#pragma once

#include <QString>

// The page scripts of the capture zoom preparation. They keep their state in the window
// property named by the key, in the isolated world they are run in.
namespace CaptureZoomScripts {

// Samples the layout on every animation frame until three consecutive frames show the same
// valid metrics at the target device pixel ratio (within the tolerance); answers true.
// A probe already running under the key is replaced.
QString probe(const QString &key, double targetDevicePixelRatio, double tolerance);

// Answers {exists: false}, or {exists: true, ready, frames, stable, dpr} of the probe.
QString status(const QString &key);

// Stops the probe and removes its state.
QString cleanup(const QString &key);

} // namespace CaptureZoomScripts
