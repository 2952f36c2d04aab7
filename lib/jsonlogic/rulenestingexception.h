#pragma once

#include "jsonlogicexception.h"

namespace json_logic {

// A rule nested deeper than the evaluator allows. Its own type, so that the
// operations that turn a failed probe into a result ("missing") pass it on.
class NORVALIB_EXPORT RuleNestingException : public JsonLogicException
{
public:
    using JsonLogicException::JsonLogicException;
};

}
