/*
 * Copies configured strings over members of the SystemVars singleton through a table of key and
 * target address, so a further setting needs one more row. Trimming precedes the emptiness test,
 * so spaces alone change nothing.
 */
#include "foundation/webarchivesettings.h"

#include "foundation/systemvars.h"

#include <QSettings>

#include <utility>

void readWebArchiveSettings(const QSettings &settings)
{
    SystemVars *vars = SystemVars::GetInstance();
    const std::pair<const char *, QString *> keys[] = {
        {"WebArchive/waybackHost", &vars->waybackHost},
        {"WebArchive/portugueseArchiveHost", &vars->portugueseArchiveHost},
        {"WebArchive/portugueseArchiveDisplayName", &vars->portugueseArchiveDisplayName}};
    for (const auto &[key, value] : keys) {
        const QString configured = settings.value(QLatin1String(key)).toString().trimmed();
        if (!configured.isEmpty())
            *value = configured;
    }
}
