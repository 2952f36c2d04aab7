#include "platform/checks/updatecheck.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaEnum>
#include <QXmlStreamReader>

UpdateCheck::UpdateCheck(const QString &programFolder)
    : m_programFolder(programFolder)
{
}

QString UpdateCheck::toolPath() const
{
    return m_programFolder + QStringLiteral("/maintenancetool");
}

QString UpdateCheck::offeredVersion(int timeoutMs) const
{
    const QStringList arguments{QStringLiteral("--checkupdates"),
                                QStringLiteral("CheckUpdatesOnly=true")};
    qDebug().noquote() << "starting" << toolPath() + QLatin1Char(' ') + arguments.join(' ');
    if (!QFileInfo(toolPath()).isExecutable()) {
        qDebug().noquote() << "No maintenance tool at" << toolPath();
        return {};
    }
    ToolProcess tool;
    tool.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    tool.start(toolPath(), arguments);
    const bool finished = tool.waitForStarted(timeoutMs) && tool.waitForFinished(timeoutMs);
    if (!finished || tool.exitStatus() != QProcess::NormalExit) {
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished();
        }
        qWarning().noquote() << "Update check process failed; error="
                                    + QString::fromLatin1(
                                        QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(
                                            tool.error()))
                             << tool.errorString();
        qDebug().noquote() << tool.readAllStandardError();
        return {};
    }
    const QByteArray answer = tool.readAllStandardOutput();
    qDebug().noquote() << answer;
    if (answer.isEmpty()) {
        qDebug() << "data.isEmpty()";
        return {};
    }
    const QString version = versionInAnswer(answer);
    qDebug().noquote() << "Offered version" << version;
    return version;
}

QString UpdateCheck::versionInAnswer(const QByteArray &answer)
{
    QXmlStreamReader reader(answer);
    QString version;
    bool found = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (!found && reader.isStartElement() && reader.name() == QLatin1String("update")) {
            version = reader.attributes().value(QStringLiteral("version")).toString();
            found = true;
        }
    }
    // Text that is not XML offers nothing, even after an "update" element.
    return reader.hasError() ? QString() : version;
}

bool UpdateCheck::startUpdater() const
{
    const QStringList arguments{QStringLiteral("--updater"), QStringLiteral("--script"),
                                m_programFolder + QStringLiteral("/auto_updater.qs")};
    ToolProcess tool;
    tool.setProgram(toolPath());
    tool.setArguments(arguments);
    tool.setWorkingDirectory(m_programFolder);
    tool.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    return tool.startDetached();
}
