#pragma once

#include "norvalib_global.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

// The size limits that guard every security operation on selected text. Stateless;
// callable from any thread.
namespace SecurityLimits {

// Byte limits are UTF-8 sizes (utf8Size); character limits count UTF-16 code units.
struct NORVALIB_EXPORT Policy
{
    Policy() = default;
    Policy(const Policy &) = default;
    Policy(Policy &&) = default;
    Policy &operator=(const Policy &);
    Policy &operator=(Policy &&);

    qint64 transformHashBytes = 4194304;
    qint64 analyzeBytes = 1048576;
    qint64 externalSearchBytes = 2048;
    int dnsHostnameCharacters = 253;
    int reverseDnsAddressCharacters = 45;
    // Published with the others; no check reads it.
    int whoisHostnameCharacters = 253;
};

NORVALIB_EXPORT Policy defaults();
// The defaults, each field replaced by the value of its flat key
// ("security.limit.<field>") when that is a whole number in (0, largest]; every
// other value falls back to the default, never to an earlier setting.
NORVALIB_EXPORT Policy fromStartupConfig(const QJsonObject &config);
// The refusal of a text of actual size over limit: "valid" false, "error",
// "errorCode" "selection_too_large", "actual" and "limit".
NORVALIB_EXPORT QVariantMap limitError(const QString &label, qint64 actual, qint64 limit);
// Bytes of the text's UTF-8 encoding.
NORVALIB_EXPORT qint64 utf8Size(const QString &text);

} // namespace SecurityLimits
