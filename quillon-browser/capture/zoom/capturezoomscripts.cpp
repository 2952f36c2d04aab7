/*
 * Builds the JavaScript that watches a page settle after a zoom reset. The three scripts share one
 * state object, stored on window under the caller's key, so probe, status and cleanup must be
 * given the same key and run in the same world. The probe only starts the sampling and returns at
 * once; readiness is learnt by running the status script afterwards.
 */
#include "capture/zoom/capturezoomscripts.h"

#include "capture/zoom/capturezoompreparation.h"

namespace {

// %1 key literal, %2 target device pixel ratio, %3 tolerance.
const char *const ProbeScript = R"((function () {
    var key = %1, target = %2, tolerance = %3;
    var previous = window[key];
    if (previous && previous.raf)
        window.cancelAnimationFrame(previous.raf);
    var state = { ready: false, frames: 0, stable: 0, last: null, raf: 0 };
    window[key] = state;
    function sample() {
        var root = document.documentElement;
        return [window.innerWidth, window.innerHeight, root ? root.clientWidth : 0,
                root ? root.clientHeight : 0, window.devicePixelRatio];
    }
    function tick() {
        if (window[key] !== state)
            return;
        state.frames += 1;
        var current = sample();
        var valid = current[0] > 0 && current[1] > 0 && current[2] > 0 && current[3] > 0
            && isFinite(current[4]) && Math.abs(current[4] - target) <= tolerance;
        var unchanged = state.last !== null && current.every(function (value, index) {
            return value === state.last[index];
        });
        state.stable = valid ? (unchanged ? state.stable + 1 : 1) : 0;
        state.last = current;
        if (state.stable >= 3) {
            state.ready = true;
            state.raf = 0;
            return;
        }
        state.raf = window.requestAnimationFrame(tick);
    }
    state.raf = window.requestAnimationFrame(tick);
    return true;
})())";

// The ratio is read when the query runs, not taken from the probe's last sample.
const char *const StatusScript = R"((function () {
    var state = window[%1];
    if (!state)
        return { exists: false };
    return { exists: true, ready: state.ready, frames: state.frames, stable: state.stable,
             dpr: window.devicePixelRatio };
})())";

// Deleting the property also ends a tick that still fires, since it finds another value than its
// own state there.
const char *const CleanupScript = R"((function () {
    var key = %1;
    var state = window[key];
    if (state && state.raf)
        window.cancelAnimationFrame(state.raf);
    delete window[key];
})())";

// General notation, 17 significant digits, no trailing zeros: 1.5 stays "1.5".
QString number(double value)
{
    // Seventeen digits let the script read back exactly the same double.
    return QString::number(value, 'g', 17);
}

} // namespace

// A valid frame that differs from the one before restarts the count at 1, an invalid one sets it
// to 0: valid widths 800, 800, 790, 790, 790 count 1, 2, 1, 2, 3, ready on the fifth frame.
QString CaptureZoomScripts::probe(const QString &key, double targetDevicePixelRatio,
                                  double tolerance)
{
    // One call with three arguments replaces all markers in a single pass, so a "%2" inside the
    // key stays as it is.
    return QString::fromLatin1(ProbeScript)
        .arg(jsStringLiteral(key), number(targetDevicePixelRatio), number(tolerance));
}

QString CaptureZoomScripts::status(const QString &key)
{
    return QString::fromLatin1(StatusScript).arg(jsStringLiteral(key));
}

QString CaptureZoomScripts::cleanup(const QString &key)
{
    return QString::fromLatin1(CleanupScript).arg(jsStringLiteral(key));
}
