#include "process/startup/handedstartupdocument.h"

#include "process/startup/startupendpointcheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonParseError>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("StartupEndpointCheck", text);
}

} // namespace

HandedStartupDocument HandedStartupDocument::read(const QProcessEnvironment &environment)
{
    HandedStartupDocument handed;
    const QString path = environment.value(QString::fromLatin1(DocumentVariable));
    handed.handed = environment.contains(QString::fromLatin1(DocumentVariable));
    if (!handed.handed)
        return handed;
    handed.online = environment.value(QString::fromLatin1(OnlineVariable)) == QLatin1String("1");
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        handed.error = tr("The case manager's startup configuration cannot be read: %1")
                           .arg(path.isEmpty() ? tr("no file named") : file.errorString());
        return handed;
    }
    const QByteArray bytes = file.read(StartupEndpointCheck::ReadBufferSize);
    QJsonParseError parseError;
    handed.document = QJsonDocument::fromJson(bytes, &parseError);
    if (bytes.size() > StartupEndpointCheck::ResponseSizeLimit
        || parseError.error != QJsonParseError::NoError || !handed.document.isObject())
        handed.error = tr("The case manager's startup configuration is invalid JSON.");
    return handed;
}
