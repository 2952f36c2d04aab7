#include "startupdnsmode.h"

#include "process/startup/startuplog.h"

#include "foundation/systemvars.h"

#include <QDebug>

std::optional<DnsMode> StartupDnsMode::fromEnvironment(const QProcessEnvironment &environment,
                                                       bool i2pEnabled)
{
    const SystemVars *vars = SystemVars::GetInstance();
    if (i2pEnabled || !environment.contains(vars->dohTypeEnv))
        return std::nullopt;
    // A value outside the engine's three modes is not a mode at all.
    const int value = environment.value(vars->dohTypeEnv).toInt();
    if (value != int(DnsMode::SecureDnsMode::SecureWithFallback)
        && value != int(DnsMode::SecureDnsMode::SecureOnly))
        return std::nullopt;
    DnsMode mode;
    mode.secureMode = DnsMode::SecureDnsMode(value);
    mode.serverTemplates = environment.value(vars->dohServersEnv).split(QLatin1Char('\n'));
    return mode;
}

DnsMode StartupDnsMode::apply(const QProcessEnvironment &environment, bool i2pEnabled)
{
    const std::optional<DnsMode> mode = fromEnvironment(environment, i2pEnabled);
    if (!mode)
        return {};
    const bool applied = DnsMode::setDnsMode(*mode);
    qCDebug(lcStartup).noquote() << "setDohMode" << int(mode->secureMode)
                                 << mode->serverTemplates.join(QLatin1Char('\n')) << applied;
    // What the engine does not apply is not claimed: the system resolver stays.
    return applied ? *mode : DnsMode();
}
