#include "security/securitylimits.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <cmath>
#include <cstring>

namespace SecurityLimits {

namespace {

const qint64 LargestTransformHashBytes = 134217728;
const qint64 LargestAnalyzeBytes = 134217728;
const qint64 LargestExternalSearchBytes = 1048576;

// The whole number at key when it lies in (0, largest]; fallback otherwise.
qint64 configuredLimit(const QJsonObject &config, const char *key, qint64 fallback, qint64 largest)
{
    const QJsonValue value = config.value(QLatin1String(key));
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number <= 0 || number > double(largest))
        return fallback;
    if (std::floor(number) != number)
        return fallback;
    return qint64(number);
}

// Character limits take at most their default: configuration can only lower them.
int configuredCharacters(const QJsonObject &config, const char *key, int fallback)
{
    return int(configuredLimit(config, key, fallback, fallback));
}

// True when the four UTF-16 units from there are all ASCII.
bool isAsciiGroup(const char16_t *unit)
{
    quint64 group = 0;
    std::memcpy(&group, unit, sizeof group);
    return (group & 0xFF80FF80FF80FF80ULL) == 0;
}

} // namespace

Policy &Policy::operator=(const Policy &) = default;
Policy &Policy::operator=(Policy &&) = default;

Policy defaults()
{
    return Policy();
}

Policy fromStartupConfig(const QJsonObject &config)
{
    const Policy base;
    Policy policy;
    policy.transformHashBytes = configuredLimit(config, "security.limit.transformHashBytes",
                                                base.transformHashBytes,
                                                LargestTransformHashBytes);
    policy.analyzeBytes = configuredLimit(config, "security.limit.analyzeBytes", base.analyzeBytes,
                                          LargestAnalyzeBytes);
    policy.externalSearchBytes = configuredLimit(config, "security.limit.externalSearchBytes",
                                                 base.externalSearchBytes,
                                                 LargestExternalSearchBytes);
    policy.dnsHostnameCharacters = configuredCharacters(config,
                                                        "security.limit.dnsHostnameCharacters",
                                                        base.dnsHostnameCharacters);
    policy.reverseDnsAddressCharacters = configuredCharacters(
        config, "security.limit.reverseDnsAddressCharacters", base.reverseDnsAddressCharacters);
    policy.whoisHostnameCharacters = configuredCharacters(config,
                                                          "security.limit.whoisHostnameCharacters",
                                                          base.whoisHostnameCharacters);
    return policy;
}

QVariantMap limitError(const QString &label, qint64 actual, qint64 limit)
{
    const QString trimmed = label.trimmed();
    const QString subject =
        trimmed.isEmpty()
            ? QCoreApplication::translate("SecurityLimits", "Selected text is too large")
            : trimmed;
    // One pass of arg: a label holding "%2" stays as written.
    const QString error =
        QCoreApplication::translate("SecurityLimits", "%1 (actual: %2; limit: %3).")
            .arg(subject, QString::number(actual), QString::number(limit));
    return {
        {QStringLiteral("valid"), false},
        {QStringLiteral("result"), QString()},
        {QStringLiteral("error"), error},
        {QStringLiteral("errorCode"), QStringLiteral("selection_too_large")},
        {QStringLiteral("actual"), actual},
        {QStringLiteral("limit"), limit},
    };
}

// Counted, not converted: the gate runs on every selection change, where
// converting a large selection would cost more than the rest of a refusal.
// The conversion writes a lone surrogate as one byte ("?"); so does the count.
qint64 utf8Size(const QString &text)
{
    const char16_t *unit = QStringView(text).utf16();
    const char16_t *const end = unit + text.size();
    qint64 size = 0;
    while (unit < end) {
        // Every facade call measures the whole selection: runs of ASCII go
        // four units at a time.
        while (end - unit >= 4 && isAsciiGroup(unit)) {
            size += 4;
            unit += 4;
        }
        if (unit == end)
            break;
        const char16_t first = *unit++;
        if (first < 0x80) {
            size += 1;
        } else if (first < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(first) && unit < end && QChar::isLowSurrogate(*unit)) {
            size += 4;
            ++unit;
        } else {
            size += QChar::isSurrogate(first) ? 1 : 3;
        }
    }
    return size;
}

} // namespace SecurityLimits
