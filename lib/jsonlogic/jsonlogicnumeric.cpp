// The numeric operations: comparisons, "min", "max" and the arithmetic.

#include "jsonlogic.h"

#include "argumentcount.h"
#include "integerbits.h"
#include "casttonumber.h"
#include "jsonlogicexception.h"
#include "valuecomparison.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace json_logic {

namespace {

using json = nlohmann::json;
using Comparison = bool (*)(const json &, const json &);

const char *const LtName = "json_logic::JsonLogic::operation_numeric_lt";
const char *const LteName = "json_logic::JsonLogic::operation_numeric_lte";
const char *const GtName = "json_logic::JsonLogic::operation_numeric_gt";
const char *const GteName = "json_logic::JsonLogic::operation_numeric_gte";
const char *const MaxName = "json_logic::JsonLogic::operation_numeric_max";
const char *const MinName = "json_logic::JsonLogic::operation_numeric_min";
const char *const AdditionName = "json_logic::JsonLogic::operation_numeric_addition";
const char *const SubtractionName = "json_logic::JsonLogic::operation_numeric_subtraction";
const char *const MultiplicationName = "json_logic::JsonLogic::operation_numeric_multiplication";
const char *const DivisionName = "json_logic::JsonLogic::operation_numeric_division";
const char *const ModuloName = "json_logic::JsonLogic::operation_numeric_modulo";

const char *const NotNumbers = "All arguments must be numbers";

// The type is tested first because get<double>() throws on a value that is not numeric; an integer
// is never NaN.
bool isNaN(const json &value)
{
    return value.is_number_float() && std::isnan(value.get<double>());
}

// Builds "a <= b" as "not b < a". NaN has to be ruled out beforehand: numberLess is false beside
// it, so the negation alone would make 1 <= NaN true.
bool numberLessOrEqual(const json &a, const json &b)
{
    return !isNaN(a) && !isNaN(b) && !numberLess(b, a);
}

// Passes a number through unchanged, so a call can wrap an evaluation directly; anything else
// raises an error under the calling operation's name.
json requireNumber(json value, const char *name)
{
    if (!value.is_number())
        throw JsonLogicException(name, NotNumbers);
    return value;
}

// "<" and "<=": two operands, or three for "strictly (or inclusively) between".
json compareChain(IJsonLogic &logic, const json &arguments, const json &data, const char *name,
                  Comparison compare)
{
    // Has to precede the indexing below, because operator[] on a const array does not check its
    // range.
    if (arguments.size() != 2 && arguments.size() != 3)
        raiseCountError(name, "Expected 2 or 3 arguments, but received ", arguments.size());
    // Both operands are evaluated before either type is checked, so an error from evaluating the
    // second comes ahead of the complaint about a first that is no number.
    const json first = logic.apply(arguments[0], data);
    const json second = logic.apply(arguments[1], data);
    if (!first.is_number() || !second.is_number())
        throw JsonLogicException(name, NotNumbers);
    const bool firstHolds = compare(first, second);
    if (arguments.size() == 2)
        return firstHolds;
    // The third operand is evaluated and checked even when the first comparison has failed, so a
    // value that is no number raises an error in either case. For 1, 5, 3 with "<", 1 < 5 holds
    // and 5 < 3 does not, which gives false.
    const json third = requireNumber(logic.apply(arguments[2], data), name);
    return firstHolds && compare(second, third);
}

// Serves ">" and ">=", which take exactly two operands and have no "between" form.
json comparePair(IJsonLogic &logic, const json &arguments, const json &data, const char *name,
                 Comparison compare)
{
    if (arguments.size() != 2)
        raiseCountError(name, "Expected 2 arguments, but received ", arguments.size());
    const json first = logic.apply(arguments[0], data);
    const json second = logic.apply(arguments[1], data);
    if (!first.is_number() || !second.is_number())
        throw JsonLogicException(name, NotNumbers);
    // The operands are swapped so that the "less" comparisons can be reused: 5 > 3 is answered as
    // 3 < 5.
    return compare(second, first);
}

// "min" and "max": the first value whatever it is, then numbers only; a tie
// keeps the earlier value.
json extreme(IJsonLogic &logic, const json &arguments, const json &data, const char *name,
             Comparison replaces)
{
    if (arguments.empty())
        throw JsonLogicException(name, "Expected at least 1 argument");
    // The starting value is not checked, so a single argument is returned as it is, whatever its
    // type.
    json result = logic.apply(arguments[0], data);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // Each argument is evaluated, even one that is then skipped for not being a number. For
        // "max" of 3, "9", 7 the string is passed over and 7 replaces 3.
        json candidate = logic.apply(arguments[i], data);
        if (candidate.is_number() && replaces(candidate, result))
            result = std::move(candidate);
    }
    return result;
}

// The candidate is a number; a result of another type keeps the library's order.
bool isBelow(const json &candidate, const json &result)
{
    // The library orders a number before a string and after null, so for "min" a 5 replaces a
    // leading "a" but not a leading null. Among numbers, a leading NaN stays, because numberLess
    // is false beside it.
    return result.is_number() ? numberLess(candidate, result) : candidate < result;
}

// The same test as isBelow with the sides exchanged: for "max", a leading "a" stays in front of 5,
// while a leading null gives way to it.
bool isAbove(const json &candidate, const json &result)
{
    return result.is_number() ? numberLess(result, candidate) : result < candidate;
}


}

nlohmann::json JsonLogic::operation_numeric_gt(const json &arguments, const json &data)
{
    return comparePair(*this, arguments, data, GtName, numberLess);
}

nlohmann::json JsonLogic::operation_numeric_gte(const json &arguments, const json &data)
{
    return comparePair(*this, arguments, data, GteName, numberLessOrEqual);
}

nlohmann::json JsonLogic::operation_numeric_lt(const json &arguments, const json &data)
{
    return compareChain(*this, arguments, data, LtName, numberLess);
}

nlohmann::json JsonLogic::operation_numeric_lte(const json &arguments, const json &data)
{
    return compareChain(*this, arguments, data, LteName, numberLessOrEqual);
}

nlohmann::json JsonLogic::operation_numeric_max(const json &arguments, const json &data)
{
    return extreme(*this, arguments, data, MaxName, isAbove);
}

nlohmann::json JsonLogic::operation_numeric_min(const json &arguments, const json &data)
{
    return extreme(*this, arguments, data, MinName, isBelow);
}

// With one argument this is a cast to a number; with more it is a sum in which every value must
// already be a number.
nlohmann::json JsonLogic::operation_numeric_addition(const json &arguments, const json &data)
{
    if (arguments.empty())
        raiseCountError(AdditionName, "Expected 1 or more arguments, but received ", 0);
    // The only path that goes through cast_to_number, so a value that is not a number is not
    // refused by requireNumber here.
    if (arguments.size() == 1)
        return cast_to_number(apply(arguments[0], data));
    // The sum is kept as a double, so 1 and 2 give 3.0, and integers beyond 2^53 can lose their
    // last digits.
    double sum = 0.0;
    // The first value that is not a number throws, and the arguments after it are not evaluated.
    for (const json &argument : arguments)
        sum += requireNumber(apply(argument, data), AdditionName).get<double>();
    return sum;
}

// One argument is negated and two are subtracted; the result is a double either way, so 5 alone
// gives -5.0.
nlohmann::json JsonLogic::operation_numeric_subtraction(const json &arguments, const json &data)
{
    if (arguments.empty() || arguments.size() > 2)
        raiseCountError(SubtractionName, "Expected 1 or 2 arguments, but received ",
                        arguments.size());
    const json first = apply(arguments[0], data);
    if (arguments.size() == 1)
        return -requireNumber(first, SubtractionName).get<double>();
    const json second = apply(arguments[1], data);
    if (!first.is_number() || !second.is_number())
        throw JsonLogicException(SubtractionName, NotNumbers);
    return first.get<double>() - second.get<double>();
}

nlohmann::json JsonLogic::operation_numeric_multiplication(const json &arguments, const json &data)
{
    // Unlike addition, there is no form with a single argument.
    if (arguments.size() < 2)
        raiseCountError(MultiplicationName, "Expected 2 or more arguments, but received ",
                        arguments.size());
    // Starts at 1, the neutral factor, so the first argument enters unchanged: 2, 3, 4 give 24.0.
    double product = 1.0;
    for (const json &argument : arguments)
        product *= requireNumber(apply(argument, data), MultiplicationName).get<double>();
    return product;
}

nlohmann::json JsonLogic::operation_numeric_division(const json &arguments, const json &data)
{
    if (arguments.size() != 2)
        raiseCountError(DivisionName, "Expected 2 arguments, but received ", arguments.size());
    const json first = apply(arguments[0], data);
    const json second = apply(arguments[1], data);
    if (!first.is_number() || !second.is_number())
        throw JsonLogicException(DivisionName, NotNumbers);
    // Both sides are converted to double before dividing, so 7 and 2 give 3.5 and not 3.
    return first.get<double>() / second.get<double>();
}

// Works on integers only, narrowed to 32 signed bits before the remainder is taken.
nlohmann::json JsonLogic::operation_numeric_modulo(const json &arguments, const json &data)
{
    if (arguments.size() != 2)
        raiseCountError(ModuloName, "Expected 2 arguments, but received ", arguments.size());
    const json first = apply(arguments[0], data);
    const json second = apply(arguments[1], data);
    // is_number_integer() also accepts unsigned values but no floating-point ones, so 4.0 is
    // refused although it is whole.
    if (!first.is_number_integer() || !second.is_number_integer())
        throw JsonLogicException(ModuloName, "All arguments must be integers");
    const std::int32_t dividend = low32Bits(first);
    const std::int32_t divisor = low32Bits(second);
    // Both would end the process with SIGFPE.
    if (divisor == 0)
        throw JsonLogicException(ModuloName, "Division by zero");
    // The quotient 2147483648 would not fit in 32 signed bits, which leaves the remainder
    // undefined as well.
    if (dividend == INT32_MIN && divisor == -1)
        throw JsonLogicException(ModuloName, "Result out of range");
    // The remainder takes the sign of the dividend: -7 and 3 give -1.
    return std::int64_t{dividend % divisor};
}

}
