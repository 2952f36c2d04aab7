#pragma once

#include "norvalib_global.h"

#include <QString>

class QFont;
class QPaintDevice;

// Line breaks of a report cell's text: between words, and inside a word only
// when the word alone is wider than the line (a URL, a hash). The report
// measures and draws the wrapped text, so a row is as tall as what it shows.
class NORVALIB_EXPORT ReportTextWrap
{
public:
    // The text with a line feed at each line end that fits width (device units).
    static QString wrap(const QString &text, const QFont &font, QPaintDevice *device,
                        const int &width);
    // Whether flags ask for wrapping at all.
    static bool wraps(const int &flags);
};
