#include "loopbacksockettable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

// Only plain digits of the base: Qt's number reading stops at a NUL byte and
// takes a sign or a "0x" prefix, none of which the kernel writes.
bool isDigits(const QByteArray &text, int base)
{
    if (text.isEmpty())
        return false;
    return std::all_of(text.cbegin(), text.cend(), [base](char c) {
        return base == 16 ? std::isxdigit(uchar(c)) : std::isdigit(uchar(c));
    });
}

// The kernel prints each 32-bit word of the address as a number in host byte
// order: "0100007F" is 127.0.0.1 on a little-endian machine; IPv6 has four words.
bool wordBytes(const QByteArray &hex, uchar *bytes)
{
    bool ok = false;
    const quint32 value = hex.toUInt(&ok, 16);
    std::memcpy(bytes, &value, sizeof(value));
    return ok && isDigits(hex, 16);
}

QString addressFromHex(const QByteArray &hex)
{
    if (hex.size() != 8 && hex.size() != 32)
        return {};
    Q_IPV6ADDR address;
    for (int word = 0; word < hex.size() / 8; ++word) {
        if (!wordBytes(hex.mid(word * 8, 8), &address[word * 4]))
            return {};
    }
    if (hex.size() == 8)
        return QHostAddress(qFromBigEndian<quint32>(&address[0])).toString();
    return QHostAddress(address).toString();
}

bool parseEndpoint(const QByteArray &text, QString &address, quint16 &port)
{
    const int colon = text.indexOf(':');
    if (colon < 0)
        return false;
    bool ok = false;
    const QByteArray portText = text.mid(colon + 1);
    const uint value = portText.toUInt(&ok, 16);
    port = quint16(value);
    address = addressFromHex(text.left(colon));
    return ok && isDigits(portText, 16) && value <= 0xFFFF && !address.isEmpty();
}

QByteArray readProcFile(const QString &path)
{
    QFile file(path);
    // /proc files report a size of 0: read to the end.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QList<LoopbackSocketTable::Entry> LoopbackSocketTable::read()
{
    return parse(readProcFile(QStringLiteral("/proc/net/tcp")))
         + parse(readProcFile(QStringLiteral("/proc/net/tcp6")));
}

bool LoopbackSocketTable::isReadable()
{
    // tcp6 is absent from a kernel without IPv6; the endpoint is IPv4 anyway.
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    return tcp.open(QIODevice::ReadOnly);
}

QList<LoopbackSocketTable::Entry> LoopbackSocketTable::parse(const QByteArray &table)
{
    QList<Entry> entries;
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 10)
            continue;
        Entry entry;
        bool stateOk = false, uidOk = false, inodeOk = false;
        if (!parseEndpoint(fields.at(1), entry.localAddress, entry.localPort)
            || !parseEndpoint(fields.at(2), entry.remoteAddress, entry.remotePort))
            continue;
        entry.state = fields.at(3).toInt(&stateOk, 16);
        entry.uid = fields.at(7).toUInt(&uidOk);
        entry.inode = fields.at(9).toULongLong(&inodeOk);
        if (stateOk && uidOk && inodeOk && isDigits(fields.at(3), 16)
            && isDigits(fields.at(7), 10) && isDigits(fields.at(9), 10))
            entries.append(entry);
    }
    return entries;
}

QHash<quint64, qint64> LoopbackSocketTable::owners(const QSet<quint64> &inodes)
{
    QHash<quint64, qint64> found;
    if (inodes.isEmpty())
        return found;
    // A child process inherits the sockets its parent did not mark close-on-exec:
    // a socket this process holds is its own, whoever else holds it too.
    const qint64 self = QCoreApplication::applicationPid();
    addOwner(found, inodes, self);
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &name : pids) {
        if (found.size() == inodes.size())
            break;
        bool numeric = false;
        const qint64 pid = name.toLongLong(&numeric);
        if (numeric && pid != self)
            addOwner(found, inodes, pid);
    }
    return found;
}

void LoopbackSocketTable::addOwner(QHash<quint64, qint64> &found, const QSet<quint64> &inodes,
                                   qint64 pid)
{
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fdDir).entryList(QDir::Files | QDir::System)) {
        const QString target = QFile::symLinkTarget(fdDir + QLatin1Char('/') + fd);
        const QString link = target.mid(target.lastIndexOf(QLatin1Char('/')) + 1);
        if (!link.startsWith(QLatin1String("socket:[")))
            continue;
        const quint64 inode = link.mid(8, link.size() - 9).toULongLong();
        if (inodes.contains(inode) && !found.contains(inode))
            found.insert(inode, pid);
    }
}

QString LoopbackSocketTable::commandLine(qint64 pid)
{
    QByteArray text = readProcFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
    while (text.endsWith('\0'))
        text.chop(1);
    text.replace('\0', ' ');
    return QString::fromLocal8Bit(text);
}

bool LoopbackSocketTable::isLoopback(const QString &address)
{
    const QHostAddress host(address);
    if (host.isLoopback())
        return true;
    // An IPv4 address mapped into IPv6 (::ffff:127.0.0.1).
    bool ok = false;
    const QHostAddress v4(host.toIPv4Address(&ok));
    return ok && v4.isLoopback();
}
