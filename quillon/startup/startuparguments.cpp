#include "startuparguments.h"

#include <QDebug>

StartupArguments StartupArguments::parse(const QStringList &arguments)
{
    const QString automatePrefix = QStringLiteral("AUTOMATE=");
    StartupArguments parsed;
    for (const QString &argument : arguments) {
        qDebug() << argument;
        if (argument.startsWith(QLatin1String("SKIP_HDD_CHECK")))
            parsed.skipHardwareCheck = true;
        else if (argument.startsWith(automatePrefix))
            parsed.automate = argument.mid(automatePrefix.size());
    }
    return parsed;
}
