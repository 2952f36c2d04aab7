#include "foundation/childprocessenvironment.h"

#include "foundation/systemvars.h"

QStringList ChildProcessEnvironment::secretVariables()
{
    const SystemVars *vars = SystemVars::GetInstance();
    // The TLS key log decrypts the acquisition's traffic; a tool that honours
    // the variable would add its own keys to it.
    return {vars->tokenEnv, vars->mailPasswordEnv, QStringLiteral("SSLKEYLOGFILE")};
}

QProcessEnvironment ChildProcessEnvironment::sanitized()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : secretVariables())
        environment.remove(name);
    return environment;
}
