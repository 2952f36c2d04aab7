#include "securitytoolshost.h"

#include "security/securitytools.h"
#include "xselections.h"

#include <QJsonObject>
#include <QQmlEngine>

SecurityToolsHost::SecurityToolsHost(QObject *parent) : QObject(parent) {}

SecurityTools *SecurityToolsHost::createTools(const QVariantMap &configuration)
{
    auto *tools = new SecurityTools(this);
    QQmlEngine::setObjectOwnership(tools, QQmlEngine::CppOwnership);
    tools->configureLimits(QJsonObject::fromVariantMap(
        configuration.value(QStringLiteral("limits")).toMap()));
    tools->setCyberChefUrl(configuration.value(QStringLiteral("cyberChefUrl")).toString());
    tools->setCanCopy(configuration.value(QStringLiteral("canCopy"), true).toBool());
    tools->setCanPaste(configuration.value(QStringLiteral("canPaste"), true).toBool());
    tools->setDownloadPath(configuration.value(QStringLiteral("downloadPath")).toString());
    return tools;
}

QString SecurityToolsHost::readSelection(const QString &selection) const
{
    return XSelections::read(selection);
}

bool SecurityToolsHost::writeSelection(const QString &selection, const QString &value) const
{
    return XSelections::write(selection, value);
}
