// The array, string and log operations.

#include "jsonlogic.h"

#include "argumentcount.h"
#include "integerbits.h"
#include "jsonlogicexception.h"
#include "truthy.h"
#include "valuecomparison.h"

#include <cstdint>
#include <cstdio>

namespace json_logic {

namespace {

using json = nlohmann::json;

// These names tell the reader of an error which operation raised it. "none" has no name here
// because its errors come from "some".
const char *const MapName = "json_logic::JsonLogic::operation_array_map";
const char *const ReduceName = "json_logic::JsonLogic::operation_array_reduce";
const char *const FilterName = "json_logic::JsonLogic::operation_array_filter";
const char *const AllName = "json_logic::JsonLogic::operation_array_all";
const char *const SomeName = "json_logic::JsonLogic::operation_array_some";
const char *const InName = "json_logic::JsonLogic::operation_array_string_in";
const char *const CatName = "json_logic::JsonLogic::operation_string_cat";
const char *const SubstrName = "json_logic::JsonLogic::operation_string_substr";
const char *const LogName = "json_logic::JsonLogic::operation_misc_log";

// Ends in a space because the count is appended: "Expected 2 arguments, but received 3".
const char *const TwoArguments = "Expected 2 arguments, but received ";
// The misspelt text is the one rule authors have been shown for these three.
const char *const SecongLogic = "Secong argument must be a logic object";
const char *const SecondLogic = "Second argument must be a logic object";


// The items are evaluated and the logic taken literally before either is checked.
void checkIteration(const json &items, const json &logic, const char *name,
                    const char *logicMessage)
{
    if (!items.is_array())
        throw JsonLogicException(name, "First argument must be an array");
    // This is the shape apply takes for a rule. A literal such as true is refused here, even when
    // there are no items to run it on.
    if (!logic.is_object() || logic.size() != 1)
        throw JsonLogicException(name, logicMessage);
}

// Evaluates the logic for each item until one result's truthiness is the
// one looked for; says whether it was found.
bool findTruthiness(IJsonLogic &evaluator, const json &arguments, const json &data,
                    const char *name, bool wanted)
{
    // The count is checked before any indexing, since reading past the end of a const array is
    // undefined in the JSON library.
    expectArgumentCount(arguments, 2, name, TwoArguments);
    const json items = evaluator.apply(arguments[0], data);
    const json &logic = arguments[1];
    checkIteration(items, logic, name, SecongLogic);
    for (const json &item : items) {
        // Stops at the first match, so later items are not evaluated and errors they would raise
        // do not appear.
        if (truthy(evaluator.apply(logic, item)) == wanted)
            return true;
    }
    return false;
}


}

nlohmann::json JsonLogic::operation_array_map(const json &arguments, const json &data)
{
    expectArgumentCount(arguments, 2, MapName, TwoArguments);
    const json items = apply(arguments[0], data);
    const json &logic = arguments[1];
    checkIteration(items, logic, MapName, SecongLogic);
    json results = json::array();
    // push_back adds each result as one element, even when it is an array, so the output has the
    // length and order of the items.
    for (const json &item : items)
        results.push_back(apply(logic, item));
    return results;
}

nlohmann::json JsonLogic::operation_array_reduce(const json &arguments, const json &data)
{
    expectArgumentCount(arguments, 3, ReduceName, "Expected 3 arguments, but received ");
    const json items = apply(arguments[0], data);
    const json &logic = arguments[1];
    // The starting value is evaluated against the outer data, and before the checks, so its own
    // errors come first. With no items it is the result.
    json accumulator = apply(arguments[2], data);
    checkIteration(items, logic, ReduceName, SecondLogic);
    for (const json &item : items) {
        json step = json::object();
        // Moved rather than copied, so a growing accumulator is not duplicated at each item. The
        // variable is not read again until the rule's result has been assigned to it.
        step["accumulator"] = std::move(accumulator);
        step["current"] = item;
        accumulator = apply(logic, step);
    }
    return accumulator;
}

nlohmann::json JsonLogic::operation_array_filter(const json &arguments, const json &data)
{
    expectArgumentCount(arguments, 2, FilterName, TwoArguments);
    const json items = apply(arguments[0], data);
    const json &logic = arguments[1];
    checkIteration(items, logic, FilterName, SecondLogic);
    json kept = json::array();
    for (const json &item : items) {
        // The rule only decides; its result is dropped and the untouched item is kept.
        if (truthy(apply(logic, item)))
            kept.push_back(item);
    }
    return kept;
}

nlohmann::json JsonLogic::operation_array_all(const json &arguments, const json &data)
{
    // Searches for a failing item and negates the answer: results of true, false, true stop at the
    // second item and give false.
    return !findTruthiness(*this, arguments, data, AllName, false);
}

nlohmann::json JsonLogic::operation_array_none(const json &arguments, const json &data)
{
    // get<bool> raises a type error on anything but a boolean. The built-in "some" returns one,
    // and its entry cannot be replaced.
    return !callOperation("some", arguments, data).get<bool>();
}

nlohmann::json JsonLogic::operation_array_some(const json &arguments, const json &data)
{
    return findTruthiness(*this, arguments, data, SomeName, true);
}

nlohmann::json JsonLogic::operation_array_merge(const json &arguments, const json &data)
{
    // The arguments 1 and [2, [3]] give [1, 2, [3]], and no arguments at all give an empty array.
    json merged = json::array();
    for (const json &argument : arguments) {
        json value = apply(argument, data);
        if (!value.is_array()) {
            merged.push_back(std::move(value));
            continue;
        }
        // The value is a local result of apply, so its elements can be moved out without touching
        // the rule or the data.
        for (json &element : value)
            merged.push_back(std::move(element));
    }
    return merged;
}

nlohmann::json JsonLogic::operation_array_string_in(const json &arguments, const json &data)
{
    expectArgumentCount(arguments, 2, InName, TwoArguments);
    // Both sides are evaluated before either type is checked, so an error inside a rule comes
    // ahead of "Invalid arguments".
    const json needle = apply(arguments[0], data);
    const json haystack = apply(arguments[1], data);
    if (haystack.is_array()) {
        for (const json &element : haystack) {
            // Equality is left to valuesEqual, and the needle may be of any type here; only a
            // string haystack restricts it.
            if (valuesEqual(element, needle))
                return true;
        }
        return false;
    }
    if (!haystack.is_string())
        throw JsonLogicException(InName, "Invalid arguments");
    if (!needle.is_string())
        throw JsonLogicException(
            InName, "When the second argument is a string, the first one must also be a string");
    return haystack.get_ref<const std::string &>().find(needle.get_ref<const std::string &>())
           != std::string::npos;
}

nlohmann::json JsonLogic::operation_string_cat(const json &arguments, const json &data)
{
    if (arguments.size() < 2)
        raiseCountError(CatName, "Expected 2 or more arguments, but received ", arguments.size());
    std::string text;
    for (const json &argument : arguments) {
        const json value = apply(argument, data);
        // Checked argument by argument, so those after the first value that is not a string are
        // not evaluated.
        if (!value.is_string())
            throw JsonLogicException(CatName, "All arguments must be strings");
        text += value.get_ref<const std::string &>();
    }
    return text;
}

// Positions and counts in bytes; a negative start counts from the end and a
// negative length leaves that many bytes off the end.
nlohmann::json JsonLogic::operation_string_substr(const json &arguments, const json &data)
{
    if (arguments.size() != 2 && arguments.size() != 3)
        raiseCountError(SubstrName, "Expected 2 or 3 arguments, but received ", arguments.size());
    const json text = apply(arguments[0], data);
    const json start = apply(arguments[1], data);
    if (!text.is_string())
        throw JsonLogicException(SubstrName, "First argument must be a string");
    if (!start.is_number_integer())
        throw JsonLogicException(SubstrName, "Second argument (start index) must be an integer");
    const std::string &bytes = text.get_ref<const std::string &>();
    const auto size = static_cast<std::int64_t>(bytes.size());
    // Only the low 32 bits count, so a start of 4294967297 acts as 1. They are widened to 64 bits
    // so that adding the size cannot overflow.
    const std::int64_t offset = low32Bits(start);
    const std::int64_t position = offset >= 0 ? offset : size + offset;
    // For "hello", a start of -3 becomes 5 - 3 = 2 and gives "llo"; -6 becomes -1 and raises. An
    // empty text has no valid start.
    if (position < 0 || position >= size)
        throw JsonLogicException(
            SubstrName, "Start index must be a positive integer less than the string's length");
    if (arguments.size() == 2)
        return bytes.substr(static_cast<std::size_t>(position));

    // Evaluated only once the start is known to be valid, so an error in the start is the one
    // reported.
    const json length = apply(arguments[2], data);
    if (!length.is_number_integer())
        throw JsonLogicException(SubstrName, "Third argument (substr length) must be an integer");
    const std::int64_t rest = size - position;
    const std::int64_t wanted = low32Bits(length);
    const std::int64_t count = wanted >= 0 ? wanted : rest + wanted;
    // For "hello" from 1 the rest is 4 bytes: a length of 3 gives "ell", and -1 becomes 4 - 1 = 3
    // and gives the same. A length of 4 raises; the whole rest is had by leaving the argument out.
    if (count < 0 || count >= rest)
        throw JsonLogicException(SubstrName, "Substr length must be a positive integer less "
                                             "than the string's length minus the start index");
    return bytes.substr(static_cast<std::size_t>(position), static_cast<std::size_t>(count));
}

nlohmann::json JsonLogic::operation_misc_log(const json &arguments, const json &data)
{
    expectArgumentCount(arguments, 1, LogName, "Expected 1 argument, but received ");
    json value = apply(arguments[0], data);
    // One write, so that lines of evaluations on other threads do not interleave.
    const std::string line = value.dump() + '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
    // Flushed at once, so the line is visible even if the evaluation fails later or stdout is a
    // buffered pipe.
    std::fflush(stdout);
    return value;
}

}
