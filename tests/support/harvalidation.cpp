/*
 * Runs a Node.js script on a HAR file in a child process and turns the outcome into a string:
 * empty when the script exits with 0, otherwise text about the failure.
 */
#include "harvalidation.h"

#include <QProcess>
#include <QProcessEnvironment>

QString HarValidation::errors(const QString &scriptPath, const QString &harPath)
{
    const QString modules = qEnvironmentVariable("HAR_VALIDATOR_NODE_MODULES");
    if (modules.isEmpty())
        return QStringLiteral("HAR_VALIDATOR_NODE_MODULES is not set; run the test through ctest");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE_PATH"), modules);
    QProcess node;
    node.setProcessEnvironment(environment);
    // Joins standard error to standard output, so that the single readAll() below returns both.
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start(QStringLiteral("node"), {scriptPath, harPath});
    // Also false when node could not be started; errorString() tells the cases apart.
    if (!node.waitForFinished(60000))
        return QStringLiteral("node did not finish: %1").arg(node.errorString());
    if (node.exitStatus() == QProcess::NormalExit && node.exitCode() == 0)
        return {};
    return QString::fromUtf8(node.readAll()).trimmed();
}
