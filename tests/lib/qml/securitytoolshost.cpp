/*
 * Gives QML cases native access to the security facade, the X11 selections and written files.
 * Selections and files go through helpers outside the component under test, so a case sees what
 * another program would.
 */
#include "securitytoolshost.h"

#include "security/securitytools.h"
#include "xselections.h"

#include <QJsonObject>
#include <QProcess>
#include <QStringDecoder>
#include <QQmlEngine>

SecurityToolsHost::SecurityToolsHost(QObject *parent) : QObject(parent) {}

SecurityTools *SecurityToolsHost::createTools(const QVariantMap &configuration)
{
    auto *tools = new SecurityTools(this);
    // Ownership is stated outright so that the QML garbage collector leaves the facade alone; its
    // parent, this host, deletes it.
    QQmlEngine::setObjectOwnership(tools, QQmlEngine::CppOwnership);
    tools->configureLimits(QJsonObject::fromVariantMap(
        configuration.value(QStringLiteral("limits")).toMap()));
    tools->setCyberChefUrl(configuration.value(QStringLiteral("cyberChefUrl")).toString());
    // An absent key means true here, whereas an absent URL or path is set as an empty string.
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

QString SecurityToolsHost::readFile(const QUrl &file) const
{
    const QString script = QStringLiteral(
        "import sys; sys.stdout.buffer.write(open(sys.argv[1], 'rb').read())");
    QProcess python;
    // The path travels as an argument of its own, so blanks or quotes in it need no escaping.
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), script, file.toLocalFile()});
    if (!python.waitForFinished() || python.exitStatus() != QProcess::NormalExit
        || python.exitCode() != 0)
        return {};
    // By default the decoder would swallow a leading byte order mark; this flag keeps it as U+FEFF
    // for the case to see.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(python.readAllStandardOutput());
}
