#pragma once

class QImage;
class QIODevice;

// Writes the A4 landscape rendering of a screenshot to device: one page
// without margins, the image stretched over all of it (its aspect ratio is
// not kept, so the whole capture stays on the page). False when the PDF could
// not be painted.
bool writeScreenshotPdf(const QImage &image, QIODevice *device);
