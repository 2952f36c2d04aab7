#include "rules/xaptrulebodypreview.h"

#include <algorithm>

namespace {

constexpr qint64 DefaultPreviewBytes = 65536;
constexpr qint64 MaximumPreviewBytes = 16 * 1024 * 1024;

std::optional<QString> environmentText(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

qint64 ruleBodyPreviewBytesFrom(const std::optional<QString> &previewText,
                                const std::optional<QString> &maxBodyText)
{
    const QString text =
        previewText.value_or(maxBodyText.value_or(QString::number(DefaultPreviewBytes)));
    bool ok = false;
    const qint64 bytes = text.toLongLong(&ok, 10);
    if (!ok || bytes <= 0)
        return DefaultPreviewBytes;
    return std::min(bytes, MaximumPreviewBytes);
}

qint64 ruleBodyPreviewBytes()
{
    // A function-local static: computed once, safely when threads race to it.
    static const qint64 bytes =
        ruleBodyPreviewBytesFrom(environmentText("XAPT_RULE_BODY_PREVIEW_BYTES"),
                                 environmentText("XAPT_RULE_MAX_BODY_BYTES"));
    return bytes;
}
