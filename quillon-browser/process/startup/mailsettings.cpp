#include "process/startup/mailsettings.h"

#include "process/startup/configuration.h"

#include <QDebug>
#include <QSettings>

namespace {

const QString caFileVariable = QStringLiteral("NORVA_MAIL_CA_FILE");

QString trimmedValue(const QSettings &settings, const char *key)
{
    return settings.value(QLatin1String(key)).toString().trimmed();
}

} // namespace

void readMailSettings(const QSettings &settings, const QProcessEnvironment &environment,
                      Configuration &config)
{
    config.mailCaFile = environment.contains(caFileVariable)
                            ? environment.value(caFileVariable).trimmed()
                            : trimmedValue(settings, "Mail/caFile");
    config.mailDefaultImapServer = trimmedValue(settings, "Mail/defaultImapServer");
    config.mailDefaultPop3Server = trimmedValue(settings, "Mail/defaultPop3Server");
    if (!config.mailCaFile.isEmpty())
        qDebug().noquote() << "Mail CA file" << config.mailCaFile;
}
