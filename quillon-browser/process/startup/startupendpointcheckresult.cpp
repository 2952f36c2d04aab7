#include "startupendpointcheckresult.h"

namespace StartupEndpointCheck {

bool Result::succeeded() const
{
    return error.isEmpty() && configuration.isObject() && ok;
}

} // namespace StartupEndpointCheck
