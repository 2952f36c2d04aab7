#pragma once

#include "norvalib_global.h"

#include <QJsonObject>
#include <QString>

// The native side of the two body-rewriting actions. Without state: every
// member is static and may be called from any thread.
class NORVALIB_EXPORT XAPTBodyTransformer
{
public:
    XAPTBodyTransformer() = delete;

    // Whether a translate action's options ("mode", "pattern", "replacement",
    // "case_sensitive") describe a usable replacement; on false the first
    // failed check's message goes to error when given. Other keys are ignored.
    static bool validateOptions(const QJsonObject &options, QString *error);
    // The same checks with their messages translated, as the rule manager shows them.
    static bool validateOptionsTranslated(const QJsonObject &options, QString *error);
};
