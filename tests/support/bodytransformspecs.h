#pragma once

#include "rules/xaptbodytransformspec.h"

#include <QList>
#include <QString>

// Body transform specifications as a matched translate action would give them.
XAPTBodyTransformSpec exactSpec(const QString &pattern, const QString &replacement,
                                bool caseSensitive = true);
XAPTBodyTransformSpec regexSpec(const QString &pattern, const QString &replacement,
                                bool caseSensitive = true);

using BodyTransformSpecs = QList<XAPTBodyTransformSpec>;
