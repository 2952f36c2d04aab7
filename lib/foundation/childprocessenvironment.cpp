#include "foundation/childprocessenvironment.h"

#include "foundation/systemvars.h"

QStringList ChildProcessEnvironment::secretVariables()
{
    const SystemVars *vars = SystemVars::GetInstance();
    return {vars->tokenEnv, vars->mailPasswordEnv};
}

QProcessEnvironment ChildProcessEnvironment::sanitized()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString &name : secretVariables())
        environment.remove(name);
    return environment;
}
