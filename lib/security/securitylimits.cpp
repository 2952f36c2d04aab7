#include "security/securitylimits.h"

#include <QCoreApplication>
#include <QJsonValue>

#include <cmath>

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
    qint64 size = 0;
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit < 0x80) {
            size += 1;
        } else if (unit < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(unit) && i + 1 < length
                   && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            size += 4;
            ++i;
        } else {
            size += QChar::isSurrogate(unit) ? 1 : 3;
        }
    }
    return size;
}

} // namespace SecurityLimits
