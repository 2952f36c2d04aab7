#include "process/startup/startupswitches.h"

#include "process/startup/configuration.h"

#include "foundation/systemvars.h"

#include <QDebug>

namespace {

// The value of the first of the variables that is set.
QString firstSet(const QProcessEnvironment &environment, const QStringList &names,
                 const QString &fallback)
{
    for (const QString &name : names) {
        if (environment.contains(name))
            return environment.value(name);
    }
    return fallback;
}

// Outside input: a port that is not a usable number is the protocol's own.
int portOrDefault(const QString &text, int fallback)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok, 10);
    return ok && port > 0 && port <= 65535 ? port : fallback;
}

} // namespace

const QString StartupSwitches::DefaultMobileSerial = QStringLiteral("emulator-5554");

void StartupSwitches::apply(const QStringList &arguments, const QProcessEnvironment &environment,
                            Configuration &config)
{
    static const QStringList mailSwitches = {QStringLiteral("MAIL=1"), QStringLiteral("MAIL=IMAP"),
                                             QStringLiteral("MAIL=POP"), QStringLiteral("MAIL=POP3")};
    for (const QString &argument : arguments) {
        const QString trimmed = argument.trimmed();
        const QString upper = trimmed.toUpper();
        if (mailSwitches.contains(upper))
            applyMail(upper.startsWith(QLatin1String("MAIL=POP")), environment, config);
        else if (upper == QLatin1String("MOBILE") || upper.startsWith(QLatin1String("MOBILE=")))
            applyMobile(trimmed, environment, config);
    }
}

void StartupSwitches::applyMail(bool pop3, const QProcessEnvironment &environment,
                                Configuration &config)
{
    config.isMobile = false;
    config.isMail = true;
    config.mailServer = firstSet(environment, {QStringLiteral("MAIL_SERVER"),
                                               QStringLiteral("NORVA_MAIL_SERVER")},
                                 pop3 ? config.mailDefaultPop3Server
                                      : config.mailDefaultImapServer);
    if (config.mailServer.trimmed().isEmpty())
        qWarning().noquote() << "The mail switch names no server: set MAIL_SERVER, or"
                             << (pop3 ? "Mail/defaultPop3Server" : "Mail/defaultImapServer")
                             << "in the browser's settings file";
    const int defaultPort = pop3 ? 995 : 993;
    config.mailPort = portOrDefault(
        firstSet(environment, {QStringLiteral("MAIL_PORT"), QStringLiteral("NORVA_MAIL_PORT")},
                 QString::number(defaultPort)),
        defaultPort);
    config.mailUser = firstSet(
        environment, {QStringLiteral("MAIL_USER"), QStringLiteral("NORVA_MAIL_USER")}, QString());
    const QString overrideName = QString::fromLatin1(Configuration::MailPasswordOverrideVariable);
    config.mailPassword = firstSet(config.mailSecrets(),
                                   {overrideName, SystemVars::GetInstance()->mailPasswordEnv},
                                   QString());
    config.mailType = firstSet(environment, {QStringLiteral("MAIL_TYPE")},
                               pop3 ? QStringLiteral("POP3") : QStringLiteral("IMAP"));
    // The password's value stays out of the log: only whether there is one.
    qDebug().noquote() << "Mail switch:" << config.mailType << "server" << config.mailServer
                       << "port" << config.mailPort << "user" << config.mailUser
                       << (config.mailPassword.isEmpty() ? "without a password" : "with a password");
}

void StartupSwitches::applyMobile(const QString &argument, const QProcessEnvironment &environment,
                                  Configuration &config)
{
    QString serial = DefaultMobileSerial;
    const qsizetype equals = argument.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        const QString remainder = argument.mid(equals + 1).trimmed();
        if (!remainder.isEmpty() && remainder != QLatin1String("1"))
            serial = remainder;
    }
    config.isMail = false;
    config.isMobile = true;
    config.mobileDevice = firstSet(environment, {QStringLiteral("NORVA_MOBILE")}, serial);
}
