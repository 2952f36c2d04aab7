#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRgb>
#include <QString>

// A tall test page whose every row of pixels names its own index in colour
// (red = low byte, green = high byte, blue = a check byte), and the check that
// a series of captured images, each placed a fixed step below the previous one,
// shows every row of the page at its place: no gap, no row out of order.
// Optional parts: images beside the rows that load late, a script of the page.
class RowPage
{
public:
    struct Options
    {
        int height = 40000;
        // Images at these document rows that load once they enter the viewport,
        // named "<prefix><n>.png", LazySize pixels square, left edge at LazyLeft.
        QList<int> lazyImageRows;
        QByteArray lazyPrefix = "/lazy/";
        // The engine's own lazy loading (loading="lazy", address in src) in place
        // of the page's script.
        bool nativeLazy = false;
        bool smoothScrolling = false;
        // Extra script run by the page itself (main world).
        QByteArray pageScript;
    };

    static constexpr int RowsWidth = 64;
    static constexpr int LazySize = 200;
    static constexpr int LazyLeft = 100;
    static constexpr QRgb LazyColour = 0xffff00ff;

    static QByteArray html(const Options &options);
    // A LazySize square PNG filled with LazyColour.
    static QByteArray lazyImagePng();

    // The row a pixel names; -1 when it names none.
    static int rowOf(QRgb pixel);

    // Outcome of putting images together, image n at document row n * step
    // (after skipping headerHeight rows of each image).
    struct Assembly
    {
        QString fault;      // empty when every row is shown at its place
        int rowsCovered = 0; // rows of the page the images show, from the top
    };
    static Assembly assemble(const QList<QImage> &images, int step, int headerHeight,
                             int pageHeight);
    // Every image placed the same way that shows the middle of a lazy image
    // shows it loaded; the fault otherwise, empty when all are.
    static QString checkLazyImages(const QList<QImage> &images, int step, int headerHeight,
                                   const QList<int> &lazyImageRows);
};
