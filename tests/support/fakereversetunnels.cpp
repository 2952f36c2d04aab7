/*
 * Keeps a map from device socket to host port and answers one textual request at a time. answer
 * picks the operation by prefix, and a request that fails leaves the map as it was. Both specs are
 * checked before a tunnel is stored, so hostSpec gives either a well-formed host port or an empty
 * string.
 */
#include "fakereversetunnels.h"

#include <QRegularExpression>

namespace {

const QByteArray Okay("OKAY");

// "hello" becomes "0005hello". The length counts bytes, and four hex digits hold up to 65535.
QByteArray framed(const QByteArray &text)
{
    return QByteArray::number(text.size(), 16).rightJustified(4, '0') + text;
}

QByteArray failure(const QString &reason)
{
    return "FAIL" + framed(reason.toUtf8());
}

bool isDeviceSpec(const QString &spec)
{
    static const QRegularExpression form(QStringLiteral("^localabstract:[A-Za-z0-9_.-]{1,100}$"));
    return form.match(spec).hasMatch();
}

// "tcp:27183" passes, while ports 0 and 65536 do not.
bool isHostSpec(const QString &spec)
{
    if (!spec.startsWith(QLatin1String("tcp:")))
        return false;
    bool ok = false;
    const uint port = spec.mid(4).toUInt(&ok);
    return ok && port >= 1 && port <= 65535;
}

} // namespace

QByteArray FakeReverseTunnels::answer(const QString &request)
{
    // Tested before the shorter prefix, which would match too and take "norebind:localabstract:x"
    // for the device spec.
    if (request.startsWith(QLatin1String("forward:norebind:")))
        return forward(request.mid(int(qstrlen("forward:norebind:"))), false);
    if (request.startsWith(QLatin1String("forward:")))
        return forward(request.mid(int(qstrlen("forward:"))), true);
    if (request.startsWith(QLatin1String("killforward:")))
        return remove(request.mid(int(qstrlen("killforward:"))));
    if (request == QLatin1String("killforward-all")) {
        m_forwards.clear();
        return Okay;
    }
    if (request == QLatin1String("list-forward"))
        return list();
    return failure(QStringLiteral("unknown reverse request"));
}

QString FakeReverseTunnels::hostSpec(const QString &deviceSpec) const
{
    return m_forwards.value(deviceSpec);
}

QMap<QString, QString> FakeReverseTunnels::forwards() const
{
    return m_forwards;
}

QByteArray FakeReverseTunnels::forward(const QString &specs, bool rebind)
{
    const QString deviceSpec = specs.section(u';', 0, 0);
    // Everything after the first semicolon, so a second one makes the port unreadable and the
    // request fails.
    const QString hostSpec = specs.section(u';', 1);
    if (!isDeviceSpec(deviceSpec) || !isHostSpec(hostSpec))
        return failure(QStringLiteral("cannot bind listener: unsupported spec '%1'").arg(specs));
    if (!rebind && m_forwards.contains(deviceSpec))
        return failure(QStringLiteral("cannot rebind existing socket"));
    // With rebind this replaces the host of an existing tunnel.
    m_forwards.insert(deviceSpec, hostSpec);
    // One for "reverse:", one for "forward:", as adbd answers.
    return Okay + Okay;
}

QByteArray FakeReverseTunnels::remove(const QString &deviceSpec)
{
    if (m_forwards.remove(deviceSpec) == 0)
        return failure(QStringLiteral("listener '%1' not found").arg(deviceSpec));
    return Okay;
}

QByteArray FakeReverseTunnels::list() const
{
    // Lines come in key order, such as "(reverse) localabstract:x tcp:27183"; with no tunnels the
    // answer is "0000".
    QByteArray lines;
    for (auto it = m_forwards.cbegin(); it != m_forwards.cend(); ++it)
        lines += "(reverse) " + it.key().toUtf8() + ' ' + it.value().toUtf8() + '\n';
    // No status first: the host's adb server already gave the client one.
    return framed(lines);
}
