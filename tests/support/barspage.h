#pragma once

#include "rowpage.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QString>

// A row page (RowPage) under bars that page shots must look past: a fixed
// header with a sticky bar that sticks below it, a fixed footer with a sticky
// bar that sticks above it; each absent at height 0. The body keeps the first
// and the last rows clear of the fixed bars, as pages do. The bars' colours
// name no row, so decoding an image gives the page rows it shows.
class BarsPage
{
public:
    struct Bars
    {
        int header = 0;
        int stickyTop = 0; // after the first canvas: it sticks once scrolled to
        int footer = 0;
        int stickyBottom = 0; // after the last canvas: it sticks until the end
    };

    static constexpr QRgb FixedColour = 0xff808080;
    static constexpr QRgb StickyColour = 0xff000000;

    static QByteArray html(int rows, const Bars &bars);

    // The page rows an image shows below its first `from` lines, top to
    // bottom; lines showing none (the bars) are left out.
    static QList<int> rowsShown(const QImage &image, int from);
    // What is wrong with the rows image n shows after images that showed every
    // row above `next`: none, rows out of order, rows skipped; empty when they
    // go on from there.
    static QString seamFault(const QList<int> &rows, int n, int next);
    // Whether the image shows the header, then the sticky top bar, from line
    // `from` down.
    static bool barsOnTop(const QImage &image, int from, const Bars &bars);
    // Whether the image ends with the sticky bottom bar, then the footer.
    static bool barsAtBottom(const QImage &image, const Bars &bars);
};
