#include "xselections.h"

#include "foundation/childprocessenvironment.h"

#include <QProcess>
#include <QTest>

namespace XSelections {

QString failed()
{
    return QStringLiteral("(xclip did not finish)");
}

QString read(const QString &selection)
{
    QProcess xclip;
    xclip.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    xclip.start(QStringLiteral("xclip"),
                {QStringLiteral("-o"), QStringLiteral("-selection"), selection});
    if (!xclip.waitForStarted(-1)
        || !QTest::qWaitFor([&xclip] { return xclip.state() == QProcess::NotRunning; }, 60000))
        return failed();
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

bool write(const QString &selection, const QString &value)
{
    QProcess xclip;
    xclip.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection,
                                           QStringLiteral("-i")});
    if (!xclip.waitForStarted(-1))
        return false;
    xclip.write(value.toUtf8());
    xclip.closeWriteChannel();
    return xclip.waitForFinished(-1) && xclip.exitCode() == 0;
}

} // namespace XSelections
