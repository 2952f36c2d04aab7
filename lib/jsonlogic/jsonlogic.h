/*
 * Declares the evaluator as a table from operator names to callables, with the built-ins as
 * private member functions of one signature that the constructor enters there. The private
 * constructor and deleted copying leave GetInstance as the way to reach the one object. apply
 * chooses the entry, and the built-ins call back into apply for the arguments they want evaluated.
 * The table is read without a lock, so operations should be added before evaluations start.
 */
#pragma once

#include "ijsonlogic.h"
#include "norvalib_global.h"
#include "operation.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>

namespace json_logic {

// The process-wide JsonLogic evaluator with its 34 built-in operations.
// Evaluations may run on several threads at once; add_operation must not run
// beside an evaluation or another add_operation.
class NORVALIB_EXPORT JsonLogic : public IJsonLogic
{
public:
    // Created by the first call (also when several threads make it at once),
    // never destroyed.
    static JsonLogic *GetInstance();

    // Rules nested deeper than 256 levels raise RuleNestingException.
    nlohmann::json apply(const nlohmann::json &logic, const nlohmann::json &data) override;

    // A name already in the table keeps its first operation.
    void add_operation(const std::string &name, const Operation &operation);

    // The built-in entries in the table point back to the object that made them; a copy would hold
    // entries that still call the original.
    JsonLogic(const JsonLogic &) = delete;
    JsonLogic &operator=(const JsonLogic &) = delete;

private:
    using Member = nlohmann::json (JsonLogic::*)(const nlohmann::json &, const nlohmann::json &);

    JsonLogic();
    // Wraps a member function as an Operation bound to this object, so that built-in and added
    // operations are called alike.
    void addBuiltIn(const char *name, Member member);
    // Passes the arguments on unevaluated; a name missing from the table raises std::out_of_range.
    nlohmann::json callOperation(const char *name, const nlohmann::json &arguments,
                                 const nlohmann::json &data) const;
    // Says whether the path can be read. It evaluates a real "var" rule through apply, so it uses
    // nesting levels of its own.
    bool probe(const std::string &path, const nlohmann::json &data);

    // The first argument is a literal path. The optional second one is a default, evaluated only
    // when the path cannot be followed.
    nlohmann::json operation_data_var(const nlohmann::json &arguments, const nlohmann::json &data);
    // Takes the paths as its arguments, skips those that are not strings, and returns the
    // unreadable ones sorted and without duplicates.
    nlohmann::json operation_data_missing(const nlohmann::json &arguments,
                                          const nlohmann::json &data);
    // Takes the number of paths needed and an array of paths. Returns an empty array once enough
    // are readable, otherwise the unreadable ones.
    nlohmann::json operation_data_missing_some(const nlohmann::json &arguments,
                                               const nlohmann::json &data);

    nlohmann::json operation_logic_if(const nlohmann::json &arguments, const nlohmann::json &data);
    nlohmann::json operation_logic_abstract_equal(const nlohmann::json &arguments,
                                                  const nlohmann::json &data);
    nlohmann::json operation_logic_strict_equal(const nlohmann::json &arguments,
                                                const nlohmann::json &data);
    nlohmann::json operation_logic_abstract_different(const nlohmann::json &arguments,
                                                      const nlohmann::json &data);
    nlohmann::json operation_logic_strict_different(const nlohmann::json &arguments,
                                                    const nlohmann::json &data);
    nlohmann::json operation_logic_not(const nlohmann::json &arguments,
                                       const nlohmann::json &data);
    nlohmann::json operation_logic_truthy(const nlohmann::json &arguments,
                                          const nlohmann::json &data);
    nlohmann::json operation_logic_or(const nlohmann::json &arguments, const nlohmann::json &data);
    nlohmann::json operation_logic_and(const nlohmann::json &arguments,
                                       const nlohmann::json &data);

    nlohmann::json operation_numeric_gt(const nlohmann::json &arguments,
                                        const nlohmann::json &data);
    nlohmann::json operation_numeric_gte(const nlohmann::json &arguments,
                                         const nlohmann::json &data);
    nlohmann::json operation_numeric_lt(const nlohmann::json &arguments,
                                        const nlohmann::json &data);
    nlohmann::json operation_numeric_lte(const nlohmann::json &arguments,
                                         const nlohmann::json &data);
    nlohmann::json operation_numeric_max(const nlohmann::json &arguments,
                                         const nlohmann::json &data);
    nlohmann::json operation_numeric_min(const nlohmann::json &arguments,
                                         const nlohmann::json &data);
    nlohmann::json operation_numeric_addition(const nlohmann::json &arguments,
                                              const nlohmann::json &data);
    nlohmann::json operation_numeric_subtraction(const nlohmann::json &arguments,
                                                 const nlohmann::json &data);
    nlohmann::json operation_numeric_multiplication(const nlohmann::json &arguments,
                                                    const nlohmann::json &data);
    nlohmann::json operation_numeric_division(const nlohmann::json &arguments,
                                              const nlohmann::json &data);
    nlohmann::json operation_numeric_modulo(const nlohmann::json &arguments,
                                            const nlohmann::json &data);

    // In the operations that iterate, the second argument is a rule run with the item as its whole
    // data; the outer data is out of its reach.
    nlohmann::json operation_array_map(const nlohmann::json &arguments,
                                       const nlohmann::json &data);
    // Here the rule's data is an object with the members "accumulator" and "current"; the third
    // argument gives the starting value.
    nlohmann::json operation_array_reduce(const nlohmann::json &arguments,
                                          const nlohmann::json &data);
    // Returns the items themselves, not what the rule made of them.
    nlohmann::json operation_array_filter(const nlohmann::json &arguments,
                                          const nlohmann::json &data);
    // True for an empty array, since no item fails.
    nlohmann::json operation_array_all(const nlohmann::json &arguments,
                                       const nlohmann::json &data);
    // The negation of "some", and so true for an empty array.
    nlohmann::json operation_array_none(const nlohmann::json &arguments,
                                        const nlohmann::json &data);
    // False for an empty array, since no item passes.
    nlohmann::json operation_array_some(const nlohmann::json &arguments,
                                        const nlohmann::json &data);
    // Joins the evaluated arguments into one array, opening arrays by one level only.
    nlohmann::json operation_array_merge(const nlohmann::json &arguments,
                                         const nlohmann::json &data);
    // Looks for an equal element in an array, or for a substring in a string.
    nlohmann::json operation_array_string_in(const nlohmann::json &arguments,
                                             const nlohmann::json &data);
    // Needs at least two arguments and converts nothing: a number among them is an error.
    nlohmann::json operation_string_cat(const nlohmann::json &arguments,
                                        const nlohmann::json &data);
    nlohmann::json operation_string_substr(const nlohmann::json &arguments,
                                           const nlohmann::json &data);
    // Prints the evaluated argument and returns it, so it can be put around a part of a rule
    // without changing the result.
    nlohmann::json operation_misc_log(const nlohmann::json &arguments, const nlohmann::json &data);

    // Entries are only ever added, never replaced or removed.
    std::unordered_map<std::string, Operation> operations;
};

}
