#pragma once

#include "norvalib_global.h"

#include <QProcessEnvironment>
#include <QStringList>

// The environment handed to outside tools (7-Zip, openssl, exiftool, scripts):
// the program's own environment without the session's secrets, which the case
// manager hands to the browser through variables and no child tool needs.
class NORVALIB_EXPORT ChildProcessEnvironment
{
public:
    // Names of the variables that carry a password, a token or the TLS key log.
    static QStringList secretVariables();
    // The system environment with the secret variables removed.
    static QProcessEnvironment sanitized();
};
