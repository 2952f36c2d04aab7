#pragma once

#include "norvalib_global.h"

#include <QByteArrayView>
#include <QString>

// Bytes at the end of a UTF-8 text that start a character they do not
// finish, as a cut at a byte limit leaves them; 0 when the text ends on a whole
// character or on bytes that form none.
NORVALIB_EXPORT qsizetype utf8IncompleteTailBytes(QByteArrayView text);
// The first maxBytes bytes of a UTF-8 text, decoded. A character that the cut
// splits becomes one replacement character; Qt's decoder would give one for
// each of its bytes that remain.
NORVALIB_EXPORT QString utf8Head(QByteArrayView text, qsizetype maxBytes);
