#include "xselections.h"

#include "foundation/childprocessenvironment.h"

#include <QProcess>
#include <QTest>
#include <QUuid>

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

namespace {

// Hands the value to a new xclip and waits until the selection reads so.
bool claim(const QString &selection, const QString &value)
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
    if (!xclip.waitForFinished(-1) || xclip.exitCode() != 0)
        return false;
    return QTest::qWaitFor([&] { return read(selection) == value; }, 60000);
}

} // namespace

// xclip's child claims the selection after the parent has exited, and a claim
// that came later than the caller's next one would undo it. A claim shows only
// once the content changes: a value of its own first, then the one asked for.
bool write(const QString &selection, const QString &value)
{
    const QString unique = QUuid::createUuid().toString();
    return claim(selection, unique) && claim(selection, value);
}

} // namespace XSelections
