#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QJsonObject>

struct StrictJsonResult
{
    QJsonObject object;
    bool ok = false;
};

// Reads a package's JSON document: valid UTF-8 (a byte-order mark is refused),
// one object that Qt's parser accepts, no key twice in an object (also when
// written with different escapes), at most 128 levels and nothing after it.
// A maximum of -1 sets no bound; with one, empty bytes are refused too.
NORVALIB_EXPORT StrictJsonResult parseStrictJsonObject(const QByteArray &bytes,
                                                       qint64 maximum = -1);
