/*
 * Holds the process-wide session state: the chosen language with its locale, and the cloud session
 * read once from the environment on construction. Everyone shares the one object that GetInstance
 * builds on first use.
 */
#include "session/systemvars.h"

#include <QHash>

SystemVars *SystemVars::GetInstance()
{
    // Created once and never destroyed: other deliverables keep the pointer.
    static SystemVars *const systemVars = new SystemVars();
    return systemVars;
}

SystemVars::SystemVars()
{
    readEnvironment();
}

SystemVars::~SystemVars() = default;

void SystemVars::setLocale(const QString &languageCode)
{
    static const QHash<QString, QLocale::Language> known = {
        {QStringLiteral("es"), QLocale::Spanish},    {QStringLiteral("ar"), QLocale::Arabic},
        {QStringLiteral("hi"), QLocale::Hindi},      {QStringLiteral("it"), QLocale::Italian},
        {QStringLiteral("de"), QLocale::German},     {QStringLiteral("ro"), QLocale::Romanian},
        {QStringLiteral("fr"), QLocale::French},     {QStringLiteral("pt"), QLocale::Portuguese},
        {QStringLiteral("zh"), QLocale::Chinese},    {QStringLiteral("lt"), QLocale::Lithuanian},
    };
    language = languageCode;
    // The match is exact and case-sensitive. A code outside the table, such as "de_DE", still
    // changes language but leaves locale as it was.
    const auto found = known.constFind(languageCode);
    if (found != known.constEnd())
        locale = QLocale(found.value(), QLocale::AnyScript, QLocale::AnyTerritory);
}

void SystemVars::readEnvironment()
{
    static const char cloudSessionVariable[] = "ZK_CLOUD_SESSION_ID";
    cloudSession = qEnvironmentVariableIsSet(cloudSessionVariable);
    // A variable that is set but empty still counts as a cloud session, with an empty id.
    if (cloudSession)
        cloudSessionId = qEnvironmentVariable(cloudSessionVariable);
}
