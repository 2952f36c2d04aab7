#pragma once

#include <QString>
#include <QVariantMap>

// One call a page made on a bridge object of the test host, in the order it arrived.
struct RuleBridgeCall
{
    QString method;
    // The payload object as the page sent it; for the calls with separate arguments,
    // the arguments under their names (see RuleBridgeObject, RuleTestBridgeObject).
    QVariantMap payload;
    // What the object answered: a decision map, or empty for the calls without one.
    QVariantMap answer;
};
