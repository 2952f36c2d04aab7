#pragma once

#include <QList>
#include <QImage>
#include <QString>

class CaptureHarness;
class QUrl;

// Full-page captures as the browser's QML starts them, and the checks of their
// images, shared by the full-page tests. Thread: the main thread.
namespace FullPageCapture {

constexpr int Step = 3000;   // document rows between the tops of two images
constexpr int Header = 30;   // rows of the stamp above each image
constexpr int ShotHeight = 3200;

// Loads the URL in the harness's left view and runs a page shot of it (with the
// expander when asked), with the controller's download handler beside it; true
// when the finishing callback came.
bool run(CaptureHarness &harness, const QUrl &url, int timeoutMs, bool expand = false);

// The images put together show every row of a page of that height once, in
// order, each with its stamp, and the capture completed (QtTest checks).
void verifyImages(const CaptureHarness &harness, int pageHeight);

QList<QImage> imagesOf(const CaptureHarness &harness);

// CAPTURE_KEEP_OUTPUT=folder keeps the images to look at.
void keepImages(const CaptureHarness &harness, const QString &name);

} // namespace FullPageCapture
