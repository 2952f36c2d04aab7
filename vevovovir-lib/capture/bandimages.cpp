/*
 * Polls the page with one script until the images in the viewport are loaded and drawn or a bound
 * is reached, and returns the sources still missing. settle() drives the rounds: runCheck() waits
 * for the page's answer in a nested event loop, and pause() spaces the rounds out. The script
 * keeps its memory in window.__bandImages, so the retries per image and the two-frame wait carry
 * over from one round to the next.
 */
#include "capture/bandimages.h"

#include "capture/capturelog.h"
#include "enginebridge/webviewadapter.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace {

constexpr int PollMs = 100;
// Bounds a single answer. BoundMs is tested only between checks, so a check begun at 14900 ms can
// hold settle() until about 19900 ms.
constexpr int AnswerBoundMs = 5000;
// Once nothing loads any more, the longest wait for the page's frames.
constexpr int DrawnBoundMs = 1000;
// Has to be the same for each check, as window.__bandImages is visible only within its own world.
constexpr quint32 ScriptWorld = 42;

// Images with a box in the viewport; an unloaded lazy one is loaded now, a
// failed one asked for again (by setting its sources anew) up to the limit.
// ready: nothing loads, and two frames were drawn since.
const QString Script = QStringLiteral(R"(((band, retries) => {
  const state = window.__bandImages || (window.__bandImages = {tries: new WeakMap()});
  if (state.band !== band) {
    state.band = band;
    state.armed = false;
    state.drawn = false;
  }
  const pending = [], failed = [];
  let retried = 0;
  for (const image of document.images) {
    const rect = image.getBoundingClientRect();
    if (rect.width <= 0 || rect.height <= 0 || rect.bottom <= 0 || rect.top >= innerHeight
        || rect.right <= 0 || rect.left >= innerWidth
        || getComputedStyle(image).visibility === 'hidden')
      continue;
    const source = image.currentSrc || image.src;
    if (!source)
      continue;
    if (image.loading === 'lazy')
      image.loading = 'eager';
    if (!image.complete) {
      pending.push(source);
      continue;
    }
    if (image.naturalWidth > 0)
      continue;
    const tries = state.tries.get(image) || 0;
    if (tries >= retries) {
      failed.push(source);
      continue;
    }
    state.tries.set(image, tries + 1);
    for (const name of ['srcset', 'src']) {
      const value = image.getAttribute(name);
      if (value === null)
        continue;
      image.removeAttribute(name);
      image.setAttribute(name, value);
    }
    ++retried;
  }
  const quiet = pending.length === 0 && retried === 0;
  if (!quiet) {
    state.armed = false;
    state.drawn = false;
  } else if (!state.armed) {
    state.armed = true;
    requestAnimationFrame(() => requestAnimationFrame(() => {
      if (state.band === band)
        state.drawn = true;
    }));
  }
  return {pending: pending, failed: failed, quiet: quiet, ready: quiet && state.drawn};
})('%1', %2))");

// One answer of the script. quiet means that nothing is pending and no retry was begun in this
// round; images that used up their retries do not prevent it. ready adds that the two frames were
// drawn.
struct Check
{
    QStringList pending;
    QStringList failed;
    bool quiet = false;
    bool ready = false;
};

std::optional<Check> runCheck(QQuickWebEngineView *view, const QString &band)
{
    QEventLoop loop;
    // The loop is the timer's context object, so a loop that ends early takes its timeout with it.
    QTimer::singleShot(AnswerBoundMs, &loop, &QEventLoop::quit);
    QObject::connect(view, &QObject::destroyed, &loop, &QEventLoop::quit);
    // Shared with the callback, which may run after the timeout has ended this function and its
    // locals are gone.
    const auto answer = std::make_shared<std::optional<Check>>();
    const QPointer<QEventLoop> waiting(&loop);
    WebViewAdapter::forView(view)->runJavaScript(
        Script.arg(band).arg(BandImages::RetriesPerImage), ScriptWorld,
        [answer, waiting](const QVariant &result) {
            const QVariantMap map = result.toMap();
            // An empty or non-map result leaves the answer unset, which settle() treats like a
            // timeout.
            if (!map.isEmpty())
                *answer = Check{map.value(QStringLiteral("pending")).toStringList(),
                                map.value(QStringLiteral("failed")).toStringList(),
                                map.value(QStringLiteral("quiet")).toBool(),
                                map.value(QStringLiteral("ready")).toBool()};
            if (waiting)
                waiting->quit();
        });
    loop.exec();
    return *answer;
}

void pause(QQuickWebEngineView *view)
{
    // An event loop rather than a sleep, so loading goes on meanwhile; the view's destruction ends
    // the pause early.
    QEventLoop loop;
    QTimer::singleShot(PollMs, &loop, &QEventLoop::quit);
    QObject::connect(view, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

QStringList BandImages::settle(QQuickWebEngineView *view,
                               const std::function<bool()> &stillCurrent)
{
    // A new number makes the script forget the frames drawn for the previous band. The retry
    // counts are kept per image element instead, so an image that used up both retries in one band
    // is listed as failed at once in the next.
    static quint64 bands = 0;
    const QString band = QString::number(++bands);
    // Both waits run event loops in which the view may be destroyed, so it is tested again before
    // use.
    const QPointer<QQuickWebEngineView> target(view);
    QElapsedTimer elapsed;
    elapsed.start();
    QElapsedTimer quietFor;
    while (target && stillCurrent()) {
        const std::optional<Check> check = runCheck(target, band);
        if (!check) {
            qCWarning(lcBrowserCapture) << "Band images: the page did not tell which of its"
                                           " images are shown";
            return {};
        }
        // Measures an unbroken quiet stretch: a new pending image or retry starts it over.
        if (!check->quiet)
            quietFor.invalidate();
        else if (!quietFor.isValid())
            quietFor.start();
        // A page that is not being rendered may not run its animation frames, so ready might not
        // come; after 1000 ms of quiet the images are taken as drawn.
        const bool drawnOrLate = check->ready || (quietFor.isValid()
                                                  && quietFor.elapsed() >= DrawnBoundMs);
        if (drawnOrLate || elapsed.elapsed() >= BoundMs) {
            // When the page is ready, pending is empty and only failed images are named; at the
            // BoundMs limit those still loading are added.
            const QStringList missing = check->pending + check->failed;
            if (!missing.isEmpty())
                qCWarning(lcBrowserCapture).noquote()
                    << "Band images not shown:" << missing.join(QStringLiteral(", "));
            return missing;
        }
        if (target)
            pause(target);
    }
    return {};
}

void BandImages::merge(QStringList &into, const QStringList &addresses)
{
    // The check looks at the growing list, so repeats within addresses are dropped too.
    for (const QString &address : addresses) {
        if (!into.contains(address))
            into.append(address);
    }
}
