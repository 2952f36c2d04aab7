#include "acquisitions/networkdump/captureinterfaces.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// IFF_UP of the interface flags.
constexpr unsigned InterfaceUp = 0x1;

} // namespace

const QString CaptureInterfaces::KernelInterfaceFolder = QStringLiteral("/sys/class/net");

CaptureInterfaces::CaptureInterfaces(const QByteArray &listing,
                                     const QString &kernelInterfaceFolder)
    : m_kernelInterfaceFolder(kernelInterfaceFolder)
{
    // Linux ends the lines with LF alone: splitting at CR LF only would read the
    // whole list as one interface.
    static const QRegularExpression lineEnd(QStringLiteral("[\r\n]+"));
    m_lines = QString::fromUtf8(listing).split(lineEnd, Qt::SkipEmptyParts);
    for (const QString &line : std::as_const(m_lines))
        take(line);
}

QStringList CaptureInterfaces::captureArguments() const
{
    QStringList arguments;
    for (const Interface &interface : m_kept)
        arguments << QStringLiteral("-ni") << interface.number;
    return arguments;
}

bool CaptureInterfaces::isUp(const QString &name) const
{
    // The name comes from another program's output: one path component only.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return false;
    QFile flags(m_kernelInterfaceFolder + QLatin1Char('/') + name + QStringLiteral("/flags"));
    if (!flags.open(QIODevice::ReadOnly))
        return false;
    bool read = false;
    const unsigned value = flags.readAll().trimmed().toUInt(&read, 0);
    return read && (value & InterfaceUp);
}

void CaptureInterfaces::take(const QString &line)
{
    static const QRegularExpression entry(QStringLiteral("^\\s*(\\d+)\\.\\s+(\\S+)"));
    const QRegularExpressionMatch match = entry.match(line);
    if (!match.hasMatch()) {
        m_skipped << line;
        return;
    }
    const QString name = match.captured(2);
    if (isUp(name))
        m_kept.append({match.captured(1), name});
    else
        m_skipped << name;
}
