#pragma once

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QMetaType>
#include <QString>

// Values built in code (NaN, binary) go into the tests' tables as they are.
Q_DECLARE_METATYPE(nlohmann::json)

// Parses a JSON text as a rules file's conditions are parsed (exceptions on,
// no comments).
nlohmann::json parseJson(const QByteArray &text);

// Evaluates the rule against the data with the process-wide evaluator and
// describes what came out: the result's compact JSON (3.0 stays "3.0", a
// string keeps its quotes), or the exception as "<type>: <what()>", the type
// being JsonLogicException, RuleNestingException, json::exception (the
// library's own), std::invalid_argument, std::out_of_range,
// std::bad_function_call or std::exception.
QString jsonLogicOutcome(const nlohmann::json &rule, const nlohmann::json &data);
QString jsonLogicOutcome(const QByteArray &rule, const QByteArray &data);

// A table of outcomes: columns rule and data (JSON texts) and the expected
// outcome as jsonLogicOutcome writes it; one row; the check of the current row.
void addJsonLogicColumns();
void addJsonLogicRow(const char *name, const char *rule, const char *data, const char *expected);
void compareJsonLogicRow();
