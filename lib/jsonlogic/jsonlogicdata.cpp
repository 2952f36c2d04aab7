// The operations that read the data: "var", "missing", "missing_some".

#include "jsonlogic.h"

#include "argumentcount.h"
#include "jsonlogicexception.h"
#include "numberreading.h"
#include "rulenestingexception.h"

#include <set>
#include <stdexcept>

namespace json_logic {

namespace {

const char *const VarName = "json_logic::JsonLogic::operation_data_var";
const char *const MissingName = "json_logic::JsonLogic::operation_data_missing";
const char *const MissingSomeName = "json_logic::JsonLogic::operation_data_missing_some";

// One segment of a path: a number indexes an array (and never names a member),
// anything else names an object's member.
const nlohmann::json &step(const nlohmann::json &current, const std::string &segment)
{
    std::optional<int> index;
    try {
        // An index too large for an int becomes a JsonLogicException, the type that "var" answers
        // with its default.
        index = readLeadingInt(segment);
    } catch (const std::out_of_range &error) {
        throw JsonLogicException(std::string(error.what()));
    }
    if (index) {
        if (!current.is_array())
            throw JsonLogicException(VarName,
                                     "Data object is not an array, but index was provided");
        // The cast turns a negative index into a very large one, so a single comparison refuses
        // both ends: -1 becomes 4294967295.
        if (static_cast<unsigned>(*index) >= current.size())
            throw JsonLogicException(VarName, "Array index out of bounds");
        return current[static_cast<unsigned>(*index)];
    }
    // On a value that is not an object, find returns end(), so a path leading through a string or
    // an array by name gets the same error as an absent member.
    const auto member = current.find(segment);
    if (member == current.end())
        throw JsonLogicException(VarName,
                                 "Data object does not contain specified member " + segment);
    return *member;
}

// Follows a dotted path; an empty segment ends the walk where it is, and a
// trailing "." adds none.
const nlohmann::json &walk(const nlohmann::json &data, const std::string &path)
{
    // Moves a pointer through the data without copying; the reference returned is valid only as
    // long as the data is.
    const nlohmann::json *current = &data;
    std::size_t start = 0;
    while (start < path.size()) {
        const std::size_t dot = path.find('.', start);
        const std::size_t end = dot == std::string::npos ? path.size() : dot;
        // "a..b" therefore reads a and ignores b.
        if (end == start)
            break;
        current = &step(*current, path.substr(start, end - start));
        // Skips the dot. After the last segment this lies beyond the path's size, which ends the
        // loop.
        start = end + 1;
    }
    return *current;
}

nlohmann::json sortedPaths(const std::set<std::string> &paths)
{
    // The set supplies both the order and the uniqueness: b, a, b becomes ["a", "b"].
    return nlohmann::json(paths);
}

}

nlohmann::json JsonLogic::operation_data_var(const nlohmann::json &arguments,
                                             const nlohmann::json &data)
{
    if (arguments.empty() || arguments.size() > 2)
        raiseCountError(VarName, "Expected 1 or 2 arguments, but received ", arguments.size());
    // Read outside the try block, so the default stands in for a failed walk, not for a path that
    // is not a string.
    const std::string path = arguments[0].get<std::string>();
    try {
        return walk(data, path);
    } catch (const JsonLogicException &) {
        // Without a default the walk's own exception goes on to the caller, which is what probe
        // relies on to recognise an absent path.
        if (arguments.size() == 1)
            throw;
    }
    return apply(arguments[1], data);
}

// A path is present when "var" reads it; a rule nested too deeply is no answer.
bool JsonLogic::probe(const std::string &path, const nlohmann::json &data)
{
    // Builds {"var": [path]} with no default, since a default would make an absent path look
    // present.
    nlohmann::json rule = nlohmann::json::object();
    rule["var"] = nlohmann::json::array();
    rule["var"].push_back(path);
    try {
        apply(rule, data);
        return true;
    } catch (const RuleNestingException &) {
        throw;
    } catch (...) {
        return false;
    }
}

nlohmann::json JsonLogic::operation_data_missing(const nlohmann::json &arguments,
                                                 const nlohmann::json &data)
{
    if (arguments.empty())
        raiseCountError(MissingName, "Expected 1 or more arguments, but received ", 0);
    std::set<std::string> missing;
    for (const nlohmann::json &argument : arguments) {
        // The arguments are used as written, not evaluated, so a rule in their place is skipped
        // like a number.
        if (argument.is_string() && !probe(argument.get_ref<const std::string &>(), data))
            missing.insert(argument.get<std::string>());
    }
    return sortedPaths(missing);
}

nlohmann::json JsonLogic::operation_data_missing_some(const nlohmann::json &arguments,
                                                      const nlohmann::json &data)
{
    if (arguments.size() != 2)
        raiseCountError(MissingSomeName, "Expected 2 arguments, but received ", arguments.size());
    // Taken literally as well: a rule that would yield an array is an object here and is refused.
    const nlohmann::json &paths = arguments[1];
    if (!paths.is_array())
        throw JsonLogicException(MissingSomeName, "Second argument must be an array");
    // Sets, so that a path listed twice counts once towards the number needed.
    std::set<std::string> found;
    std::set<std::string> missing;
    for (const nlohmann::json &path : paths) {
        if (!path.is_string())
            continue;
        const std::string &text = path.get_ref<const std::string &>();
        (probe(text, data) ? found : missing).insert(text);
    }
    // The JSON library compares numbers across kinds: two paths found satisfy 2 and 1.5 but not
    // 2.5. With 2 needed and only a of a, b, c readable, the result is ["b", "c"].
    if (nlohmann::json(static_cast<std::uint64_t>(found.size())) >= arguments[0])
        return nlohmann::json::array();
    return sortedPaths(missing);
}

}
