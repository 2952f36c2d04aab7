#include "rules/xaptextraoperators.h"

#include "jsonlogic/jsonlogic.h"
#include "foundation/utf8head.h"
#include "rules/xaptevaluatorlock.h"
#include "rules/xaptregexguard.h"

#include <QMutexLocker>
#include <QString>

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>

namespace {

const std::size_t MaxPatternBytes = 1024;
const qsizetype MaxSubjectBytes = 65536;

std::atomic<int> registrations{0};

nlohmann::json evaluated(const nlohmann::json &operand, const nlohmann::json &data)
{
    // Taken again: the evaluation that called the operator holds it on this thread.
    const QMutexLocker locker(&evaluatorLock());
    return json_logic::JsonLogic::GetInstance()->apply(operand, data);
}

// Both operands evaluated, when there are exactly two and both give strings;
// the second is not evaluated when the first is no string.
std::optional<std::pair<std::string, std::string>> stringOperands(const nlohmann::json &arguments,
                                                                  const nlohmann::json &data)
{
    if (arguments.size() != 2)
        return std::nullopt;
    nlohmann::json first = evaluated(arguments[0], data);
    if (!first.is_string())
        return std::nullopt;
    nlohmann::json second = evaluated(arguments[1], data);
    if (!second.is_string())
        return std::nullopt;
    // Moved out: a subject may be a whole body text.
    return std::make_pair(std::move(first.get_ref<std::string &>()),
                          std::move(second.get_ref<std::string &>()));
}

bool regexFinds(const std::string &subject, const std::string &pattern)
{
    if (pattern.size() > MaxPatternBytes)
        return false;
    const QString patternText = QString::fromStdString(pattern);
    if (XAPTRegexGuard::hasNestedRepetition(patternText))
        return false;
    const QRegularExpression expression = XAPTRegexGuard::compiled(patternText);
    return expression.isValid()
           && expression
                  .match(utf8Head(QByteArrayView(subject.data(), qsizetype(subject.size())),
                                  MaxSubjectBytes))
                  .hasMatch();
}

nlohmann::json startsWith(const nlohmann::json &arguments, const nlohmann::json &data)
{
    const auto operands = stringOperands(arguments, data);
    if (!operands)
        return false;
    const auto &[text, prefix] = *operands;
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

nlohmann::json endsWith(const nlohmann::json &arguments, const nlohmann::json &data)
{
    const auto operands = stringOperands(arguments, data);
    if (!operands)
        return false;
    const auto &[text, suffix] = *operands;
    return text.size() >= suffix.size()
           && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

nlohmann::json regex(const nlohmann::json &arguments, const nlohmann::json &data)
{
    const auto operands = stringOperands(arguments, data);
    return operands && regexFinds(operands->first, operands->second);
}

} // namespace

namespace XAPTExtraOperators {

void registerAll()
{
    ++registrations;
    json_logic::JsonLogic *evaluator = json_logic::JsonLogic::GetInstance();
    evaluator->add_operation("starts_with", startsWith);
    evaluator->add_operation("ends_with", endsWith);
    evaluator->add_operation("regex", regex);
}

int registrationCount()
{
    return registrations.load();
}

} // namespace XAPTExtraOperators
