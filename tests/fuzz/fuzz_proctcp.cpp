// A table of /proc/net/tcp or /proc/net/tcp6, read one line at a time. An
// accepted line's endpoints are hexadecimal words and a 16-bit port, and the
// address read back is the one written, in the kernel's byte order.
#include "fuzzinput.h"

#include "enginebridge/loopbacksockettable.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QtEndian>

#include <cstdlib>
#include <cstring>

namespace {

// The address as the kernel prints it: each 32-bit word in host byte order.
QByteArray kernelHex(const QString &address)
{
    const QHostAddress host(address);
    QByteArray bytes(16, '\0');
    qsizetype size = 16;
    if (host.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 network = qToBigEndian(host.toIPv4Address());
        std::memcpy(bytes.data(), &network, 4);
        size = 4;
    } else {
        const Q_IPV6ADDR v6 = host.toIPv6Address();
        std::memcpy(bytes.data(), &v6, 16);
    }
    QByteArray hex;
    for (qsizetype at = 0; at < size; at += 4) {
        quint32 word = 0;
        std::memcpy(&word, bytes.constData() + at, 4);
        hex += QByteArray::number(word, 16).rightJustified(8, '0');
    }
    return hex;
}

void checkEndpoint(const QByteArray &field, const QString &address, quint16 port)
{
    static const QRegularExpression shape(
        QStringLiteral("\\A([0-9A-Fa-f]{8}|[0-9A-Fa-f]{32}):0*([0-9A-Fa-f]{1,4})\\z"));
    const QRegularExpressionMatch match = shape.match(QString::fromLatin1(field));
    if (!match.hasMatch() || match.captured(1).toLower().toLatin1() != kernelHex(address)
        || match.captured(2).toUInt(nullptr, 16) != port)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray table = FuzzInput::bytes(data, size);
    const QList<QByteArray> lines = table.split('\n');
    qsizetype accepted = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<LoopbackSocketTable::Entry> entries =
            LoopbackSocketTable::parse("header\n" + lines.at(i));
        if (entries.size() > 1)
            std::abort();
        if (entries.isEmpty())
            continue;
        ++accepted;
        const LoopbackSocketTable::Entry &entry = entries.first();
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        checkEndpoint(fields.at(1), entry.localAddress, entry.localPort);
        checkEndpoint(fields.at(2), entry.remoteAddress, entry.remotePort);
        LoopbackSocketTable::isLoopback(entry.localAddress);
    }
    if (LoopbackSocketTable::parse(table).size() != accepted)
        std::abort();
    return 0;
}
