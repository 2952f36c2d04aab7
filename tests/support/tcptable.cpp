#include "tcptable.h"

#include <QFile>

namespace {

// "0100007F:1F90" gives 8080.
quint16 portOf(const QByteArray &address)
{
    return quint16(address.mid(address.indexOf(':') + 1).toUInt(nullptr, 16));
}

} // namespace

TcpTable TcpTable::read()
{
    QFile file(QStringLiteral("/proc/net/tcp"));
    return parse(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

TcpTable TcpTable::parse(const QByteArray &text)
{
    TcpTable table;
    const QList<QByteArray> lines = text.split('\n');
    // The first line names the columns: sl local_address rem_address st tx_queue:rx_queue ...
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> queues = fields.at(4).split(':');
        if (queues.size() != 2)
            continue;
        table.m_entries << Entry{portOf(fields.at(1)), portOf(fields.at(2)),
                                 fields.at(3).toInt(nullptr, 16),
                                 queues.at(0).toLongLong(nullptr, 16),
                                 queues.at(1).toLongLong(nullptr, 16)};
    }
    return table;
}

std::optional<TcpTable::Entry> TcpTable::find(quint16 localPort, quint16 remotePort) const
{
    for (const Entry &entry : m_entries)
        if (entry.localPort == localPort && entry.remotePort == remotePort)
            return entry;
    return std::nullopt;
}
