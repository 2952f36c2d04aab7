#pragma once

#include <QList>
#include <QString>

// What is wrong with a scrolled capture's images, each given as the numbered
// items (bands, messages) it shows from top to bottom: empty when together
// they show 0 to count - 1 in order, each image continuing where the ones
// before reached (an image may show again what the previous one showed, as a
// pane's last view does) without a gap or a step back within it.
QString sequenceFault(const QList<QList<int>> &shown, int count);
