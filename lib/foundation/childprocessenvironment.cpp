#include "foundation/childprocessenvironment.h"

#include "foundation/systemvars.h"

QStringList ChildProcessEnvironment::secretVariables()
{
    const SystemVars *vars = SystemVars::GetInstance();
    // MAIL_PASSWORD overrides the hand-off's mail password for the browser's
    // mail switches. The TLS key log decrypts the acquisition's traffic; a
    // tool that honours the variable would add its own keys to it.
    return {vars->tokenEnv, vars->mailPasswordEnv, QStringLiteral("MAIL_PASSWORD"),
            QStringLiteral("SSLKEYLOGFILE")};
}

QProcessEnvironment ChildProcessEnvironment::sanitized()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : secretVariables())
        environment.remove(name);
    return environment;
}
