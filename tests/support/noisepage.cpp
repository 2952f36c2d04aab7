/*
 * Writes a page whose inline script fills a column of canvases with numbers from a fixed-seed
 * xorshift generator.
 */
#include "noisepage.h"

QByteArray NoisePage::html(int width, int height)
{
    const QByteArray w = QByteArray::number(width);
    const QByteArray h = QByteArray::number(height);
    // A height of 2500 gives canvases of 1000, 1000 and 500 rows. The seed carries over from one
    // to the next, so the noise does not repeat per canvas. Block display avoids the gaps of
    // inline canvases, and the top byte set to ff makes each pixel opaque.
    return "<!DOCTYPE html><html><body style=\"margin:0\"><script>var seed = 7;"
           "for (var from = 0; from < " + h + "; from += 1000) {"
           " var canvas = document.createElement('canvas'), rows = Math.min(1000, " + h
        + " - from);"
          " canvas.width = " + w + "; canvas.height = rows; canvas.style.display = 'block';"
          " var context = canvas.getContext('2d'), data = context.createImageData(" + w
        + ", rows);"
          " var pixels = new Uint32Array(data.data.buffer);"
          " for (var i = 0; i < pixels.length; ++i) {"
          "  seed ^= seed << 13; seed ^= seed >>> 17; seed ^= seed << 5;"
          "  pixels[i] = (seed & 0xffffff) | 0xff000000; }"
          " context.putImageData(data, 0, 0); document.body.appendChild(canvas); }"
          "</script></body></html>";
}
