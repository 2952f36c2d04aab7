/*
 * Evaluates a rule by looking up the name of its single member in a table of operations and
 * calling the entry found there. Arguments are handed over unevaluated; the built-ins call apply
 * again for those they need, so evaluation is a recursion through the table. A counter per thread
 * bounds the depth of that recursion.
 */
#include "jsonlogic.h"

#include "rulenestingexception.h"

#include <utility>

namespace json_logic {

namespace {

// Rules come from files the investigator does not control: a bound on the
// nesting keeps a deep rule from exhausting the stack of the evaluating thread.
const int MaxNesting = 256;
// Thread-local, so that evaluations on different threads neither add to each other's depth nor
// need a lock.
thread_local int nesting = 0;

// Holds one level for the duration of an apply call. The destructor gives it back on return and on
// an exception alike, so a failed rule leaves the count as it found it.
class NestingLevel
{
public:
    NestingLevel()
    {
        // Checked before the increment, because a constructor that throws gets no destructor call
        // and the level would stay counted. The 256th level still passes; the 257th raises.
        if (nesting >= MaxNesting)
            throw RuleNestingException("json_logic::JsonLogic::apply", "Rule nested too deeply");
        ++nesting;
    }
    ~NestingLevel() { --nesting; }
    NestingLevel(const NestingLevel &) = delete;
    NestingLevel &operator=(const NestingLevel &) = delete;
};

}

JsonLogic *JsonLogic::GetInstance()
{
    // The language makes this initialisation thread-safe, and a pointer that is never deleted
    // stays usable while other statics are destroyed at exit.
    static JsonLogic *const instance = new JsonLogic;
    return instance;
}

JsonLogic::JsonLogic()
{
    const std::pair<const char *, Member> builtIns[] = {
        {"var", &JsonLogic::operation_data_var},
        {"missing", &JsonLogic::operation_data_missing},
        {"missing_some", &JsonLogic::operation_data_missing_some},
        {"if", &JsonLogic::operation_logic_if},
        {"==", &JsonLogic::operation_logic_abstract_equal},
        {"===", &JsonLogic::operation_logic_strict_equal},
        {"!=", &JsonLogic::operation_logic_abstract_different},
        {"!==", &JsonLogic::operation_logic_strict_different},
        {"!", &JsonLogic::operation_logic_not},
        {"!!", &JsonLogic::operation_logic_truthy},
        {"or", &JsonLogic::operation_logic_or},
        {"and", &JsonLogic::operation_logic_and},
        {">", &JsonLogic::operation_numeric_gt},
        {">=", &JsonLogic::operation_numeric_gte},
        {"<", &JsonLogic::operation_numeric_lt},
        {"<=", &JsonLogic::operation_numeric_lte},
        {"max", &JsonLogic::operation_numeric_max},
        {"min", &JsonLogic::operation_numeric_min},
        {"+", &JsonLogic::operation_numeric_addition},
        {"-", &JsonLogic::operation_numeric_subtraction},
        {"*", &JsonLogic::operation_numeric_multiplication},
        {"/", &JsonLogic::operation_numeric_division},
        {"%", &JsonLogic::operation_numeric_modulo},
        {"map", &JsonLogic::operation_array_map},
        {"reduce", &JsonLogic::operation_array_reduce},
        {"filter", &JsonLogic::operation_array_filter},
        {"all", &JsonLogic::operation_array_all},
        {"none", &JsonLogic::operation_array_none},
        {"some", &JsonLogic::operation_array_some},
        {"merge", &JsonLogic::operation_array_merge},
        {"in", &JsonLogic::operation_array_string_in},
        {"cat", &JsonLogic::operation_string_cat},
        {"substr", &JsonLogic::operation_string_substr},
        {"log", &JsonLogic::operation_misc_log},
    };
    for (const auto &[name, member] : builtIns)
        addBuiltIn(name, member);
}

void JsonLogic::addBuiltIn(const char *name, Member member)
{
    // The entry keeps this object's address, so it must not outlive the object or be carried to
    // another one.
    operations.emplace(name, [this, member](const nlohmann::json &arguments,
                                            const nlohmann::json &data) {
        return (this->*member)(arguments, data);
    });
}

nlohmann::json JsonLogic::apply(const nlohmann::json &logic, const nlohmann::json &data)
{
    // Array elements and plain literals take a level too: [[1]] uses three.
    const NestingLevel level;
    if (logic.is_array()) {
        nlohmann::json results = nlohmann::json::array();
        for (const nlohmann::json &element : logic)
            results.push_back(apply(element, data));
        return results;
    }
    // Anything that is not a one-member object is data and evaluates to itself, as does an object
    // whose member names no operation.
    if (!logic.is_object() || logic.size() != 1)
        return logic;
    const auto member = logic.begin();
    const auto found = operations.find(member.key());
    if (found == operations.end())
        return logic;
    // An argument array is passed as it stands; a single argument is wrapped.
    if (member->is_array())
        return found->second(*member, data);
    // The wrapped argument is still a rule: {"!": {"var": "a"}} passes [{"var": "a"}].
    nlohmann::json arguments = nlohmann::json::array();
    arguments.push_back(*member);
    return found->second(arguments, data);
}

void JsonLogic::add_operation(const std::string &name, const Operation &operation)
{
    // The constructor has already entered the built-ins, so using one of their names here has no
    // effect.
    operations.emplace(name, operation);
}

// The operations defined through others ("!=", "none") use the table's entry
// at the time of the call.
nlohmann::json JsonLogic::callOperation(const char *name, const nlohmann::json &arguments,
                                        const nlohmann::json &data) const
{
    // Unlike operator[], at() never inserts, which keeps the lookup const and harmless to
    // evaluations on other threads.
    return operations.at(name)(arguments, data);
}

}
