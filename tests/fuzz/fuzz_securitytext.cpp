// Selected text as the security tools read it: the time conversions under
// three locales and every date order, and the decoders. Every answer keeps
// its keys and says either a result or an error; a date read back from its
// own UTC display is the same instant; each encoding decodes to the text.
#include "fuzzinput.h"

#include "security/securitytimeparser.h"
#include "security/securitytools.h"

#include <QRegularExpression>

#include <cstdlib>

namespace {

const QStringList Locales = {QStringLiteral("en_US"), QStringLiteral("de_DE"),
                             QStringLiteral("ja_JP")};

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkAnswer(const QVariantMap &answer)
{
    check(answer.size() >= 21);
    const bool valid = answer.value(QStringLiteral("valid")).toBool();
    check(valid == answer.value(QStringLiteral("error")).toString().isEmpty());
    check(valid != answer.value(QStringLiteral("result")).toString().isEmpty());
}

// The UTC display of four-digit years reads back as the instant it shows.
void checkUtcReadBack(const QString &text, const QString &locale, int order)
{
    const QVariantMap utc = SecurityTimeParser::transform(text, 6, locale, order);
    if (!utc.value(QStringLiteral("valid")).toBool())
        return;
    static const QRegularExpression fourDigitYear(QStringLiteral("^[1-9]\\d{3}-"));
    const QString shown = utc.value(QStringLiteral("result")).toString();
    if (!fourDigitYear.match(shown).hasMatch())
        return;
    const QString milliseconds = QStringLiteral("result");
    check(SecurityTimeParser::transform(shown, 5, locale, 0).value(milliseconds)
          == SecurityTimeParser::transform(text, 5, locale, order).value(milliseconds));
}

void checkTimes(const QString &text)
{
    for (const QString &locale : Locales) {
        for (int operation = 0; operation < 8; ++operation)
            checkAnswer(SecurityTimeParser::transform(text, operation, locale, 0));
        for (int order = 0; order < 3; ++order)
            checkUtcReadBack(text, locale, order);
    }
}

void checkCodecs(const SecurityTools &tools, const QString &text)
{
    for (int operation = 0; operation < 6; ++operation) {
        const QVariantMap answer = tools.securityDecodeEncodeTransform(text, operation);
        check(answer.value(QStringLiteral("valid")).toBool()
              == answer.value(QStringLiteral("error")).toString().isEmpty());
    }
    // Encode (1, 3, 5) then decode (0, 2, 4).
    for (int encode = 1; encode < 6; encode += 2) {
        const QString encoded =
            tools.securityDecodeEncodeTransform(text, encode).value(QStringLiteral("result"))
                .toString();
        const QVariantMap decoded = tools.securityDecodeEncodeTransform(encoded, encode - 1);
        check(decoded.value(QStringLiteral("valid")).toBool());
        check(decoded.value(QStringLiteral("result")).toString() == text);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    // A zone with gaps and folds.
    qputenv("TZ", "Europe/Rome");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SecurityTools tools;
    const QString text = QString::fromUtf8(FuzzInput::bytes(data, size));
    checkTimes(text);
    checkCodecs(tools, text);
    return 0;
}
