#pragma once

#include <QString>

// Checks a HAR file with the npm package har-validator under Node.js. Its
// modules come from HAR_VALIDATOR_NODE_MODULES, which ctest's install fixture
// sets; the script is the test's own validatehar.js.
class HarValidation
{
public:
    // Empty when valid, otherwise the validator's errors (or why it did not run).
    static QString errors(const QString &scriptPath, const QString &harPath);
};
