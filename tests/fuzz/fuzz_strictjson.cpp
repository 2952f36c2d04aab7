// A rule package's JSON document as the strict reader takes it, without a
// bound and with the input's own size as one. What it accepts, Qt's own
// writing of the same object must pass too.
#include "fuzzinput.h"

#include "rulepackage/strictjson.h"

#include <QJsonDocument>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzInput::bytes(data, size);
    const StrictJsonResult unbounded = parseStrictJsonObject(input);
    const StrictJsonResult bounded = parseStrictJsonObject(input, input.size());
    if (bounded.ok != (unbounded.ok && !input.isEmpty())
        || parseStrictJsonObject(input, input.size() - 1).ok)
        std::abort();
    if (!unbounded.ok)
        return 0;
    if (unbounded.object != bounded.object
        || unbounded.object != QJsonDocument::fromJson(input).object())
        std::abort();
    for (const auto format : {QJsonDocument::Compact, QJsonDocument::Indented}) {
        if (!parseStrictJsonObject(QJsonDocument(unbounded.object).toJson(format)).ok)
            std::abort();
    }
    return 0;
}
