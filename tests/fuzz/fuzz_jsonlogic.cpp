// A rule of a rules file and the data it is evaluated over. Input: the rule's
// JSON text, a NUL byte, then the data's (null without one). Refusing a rule
// with any std::exception is fine; crashing, hanging or growing without bound
// is not.
#include "fuzzinput.h"

#include "jsonlogic/jsonlogic.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace {

// A short rule can still build a long text or array (a cat or a merge of
// the data): past this the time goes to copying, not to the evaluator's logic.
constexpr size_t MaxInput = 4096;

nlohmann::json parsed(const QByteArray &text)
{
    return nlohmann::json::parse(text.constBegin(), text.constEnd(), nullptr, false);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    const QByteArray input = FuzzInput::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    const nlohmann::json rule = parsed(input.left(split < 0 ? input.size() : split));
    const nlohmann::json values = split < 0 ? nlohmann::json() : parsed(input.mid(split + 1));
    if (rule.is_discarded() || values.is_discarded())
        return 0;
    try {
        json_logic::JsonLogic::GetInstance()->apply(rule, values);
    } catch (const std::exception &) {
    }
    return 0;
}
