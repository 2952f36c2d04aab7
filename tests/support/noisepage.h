#pragma once

#include <QByteArray>

// A page of pseudo-random pixels (the same on every load), the picture that
// costs an image encoder the most: canvases of 1000 rows (a canvas has a size
// limit) one below the other, exactly width by height pixels in all.
class NoisePage
{
public:
    static QByteArray html(int width, int height);
};
