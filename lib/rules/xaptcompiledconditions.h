#pragma once

#include <QByteArray>

#include <nlohmann/json.hpp>

// A rule's conditions, parsed once per load into the evaluator's value model
// so that an event only looks them up.
struct XAPTCompiledConditions
{
    nlohmann::json logic;
    // The conditions as compact UTF-8 JSON, the text that logic was parsed from.
    QByteArray conditionsJson;
};
