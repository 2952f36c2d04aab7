// The operations that decide between values: "if", the equalities and their
// negations, "!", "!!", "and", "or".

#include "jsonlogic.h"

#include "argumentcount.h"
#include "looseequals.h"
#include "truthy.h"
#include "valuecomparison.h"

#include <cstring>

namespace json_logic {

namespace {

// Each name labels the argument count error of its own operation, so "!=" reports itself and not
// the "==" it calls.
const char *const IfName = "json_logic::JsonLogic::operation_logic_if";
const char *const EqualName = "json_logic::JsonLogic::operation_logic_abstract_equal";
const char *const StrictEqualName = "json_logic::JsonLogic::operation_logic_strict_equal";
const char *const DifferentName = "json_logic::JsonLogic::operation_logic_abstract_different";
const char *const StrictDifferentName = "json_logic::JsonLogic::operation_logic_strict_different";
const char *const NotName = "json_logic::JsonLogic::operation_logic_not";
const char *const TruthyName = "json_logic::JsonLogic::operation_logic_truthy";

const char *const TwoArguments = "Expected 2 arguments, but received ";
const char *const OneArgument = "Expected 1 argument, but received ";


}

// Takes pairs of condition and result followed by one else value, and evaluates only the
// conditions up to the first truthy one plus the chosen result.
nlohmann::json JsonLogic::operation_logic_if(const nlohmann::json &arguments,
                                             const nlohmann::json &data)
{
    // Pairs plus an else value make an odd count; the check also guarantees that back() below has
    // an element.
    if (arguments.size() < 3 || arguments.size() % 2 == 0)
        raiseCountError(IfName, "Expected 3 or more odd number of arguments, but received ",
                        arguments.size());
    // With 5 arguments the conditions are at 0 and 2 and their results at 1 and 3; at 4 the test 5
    // < 5 fails, which leaves the else value.
    for (std::size_t condition = 0; condition + 1 < arguments.size(); condition += 2) {
        if (truthy(apply(arguments[condition], data)))
            return apply(arguments[condition + 1], data);
    }
    return apply(arguments.back(), data);
}

// Evaluates each operand once, then tries loose_equals both ways because it converts only for a
// number on its left: "1" and 1 fail the first way and match the second.
nlohmann::json JsonLogic::operation_logic_abstract_equal(const nlohmann::json &arguments,
                                                         const nlohmann::json &data)
{
    expectArgumentCount(arguments, 2, EqualName, TwoArguments);
    const nlohmann::json a = apply(arguments[0], data);
    const nlohmann::json b = apply(arguments[1], data);
    return loose_equals(a, b) || loose_equals(b, a);
}

// Converts nothing between types. type_name() is "number" for every numeric kind, so 1 and 1.0 are
// equal here, while 1 and true differ.
nlohmann::json JsonLogic::operation_logic_strict_equal(const nlohmann::json &arguments,
                                                       const nlohmann::json &data)
{
    expectArgumentCount(arguments, 2, StrictEqualName, TwoArguments);
    const nlohmann::json a = apply(arguments[0], data);
    const nlohmann::json b = apply(arguments[1], data);
    return std::strcmp(a.type_name(), b.type_name()) == 0 && valuesEqual(a, b);
}

nlohmann::json JsonLogic::operation_logic_abstract_different(const nlohmann::json &arguments,
                                                             const nlohmann::json &data)
{
    // Checked here first, so that a wrong count is reported under this operation's name.
    expectArgumentCount(arguments, 2, DifferentName, TwoArguments);
    // The arguments are passed on unevaluated, and "==" evaluates them. Its result must be a JSON
    // boolean, or get<bool>() throws.
    return !callOperation("==", arguments, data).get<bool>();
}

nlohmann::json JsonLogic::operation_logic_strict_different(const nlohmann::json &arguments,
                                                           const nlohmann::json &data)
{
    expectArgumentCount(arguments, 2, StrictDifferentName, TwoArguments);
    return !callOperation("===", arguments, data).get<bool>();
}

nlohmann::json JsonLogic::operation_logic_not(const nlohmann::json &arguments,
                                              const nlohmann::json &data)
{
    expectArgumentCount(arguments, 1, NotName, OneArgument);
    return !callOperation("!!", arguments, data).get<bool>();
}

nlohmann::json JsonLogic::operation_logic_truthy(const nlohmann::json &arguments,
                                                 const nlohmann::json &data)
{
    expectArgumentCount(arguments, 1, TruthyName, OneArgument);
    return truthy(apply(arguments[0], data));
}

// Stops at the first truthy argument and leaves the later ones unevaluated. The result is a
// boolean, not the deciding value; an empty list gives false.
nlohmann::json JsonLogic::operation_logic_or(const nlohmann::json &arguments,
                                             const nlohmann::json &data)
{
    for (const nlohmann::json &argument : arguments) {
        if (truthy(apply(argument, data)))
            return true;
    }
    return false;
}

// The first falsy argument ends the evaluation; an empty list gives true, since nothing in it
// fails.
nlohmann::json JsonLogic::operation_logic_and(const nlohmann::json &arguments,
                                              const nlohmann::json &data)
{
    for (const nlohmann::json &argument : arguments) {
        if (!truthy(apply(argument, data)))
            return false;
    }
    return true;
}

}
