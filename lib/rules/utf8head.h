#pragma once

#include "norvalib_global.h"

#include <QByteArrayView>
#include <QString>

// The first maxBytes bytes of a UTF-8 text, decoded. A character that the cut
// splits becomes one replacement character; Qt's decoder would give one for
// each of its bytes that remain.
NORVALIB_EXPORT QString utf8Head(QByteArrayView text, qsizetype maxBytes);
