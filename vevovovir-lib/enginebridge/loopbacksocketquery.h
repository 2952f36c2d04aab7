#pragma once

#include "enginebridge/loopbacksockettable.h"
#include "vevovovirlib_global.h"

#include <QList>

#include <optional>

// The TCP sockets connected or connecting to one port, asked of the kernel
// through netlink (sock_diag): the kernel keeps only the sockets of those states
// and that remote port, so a look costs what the few sockets found cost, where
// /proc/net/tcp has every socket of the system printed and parsed.
// Thread: any; every call asks afresh.
class VEVOVOVIRLIB_EXPORT LoopbackSocketQuery
{
public:
    // Established or SynSent sockets whose remote port is port, IPv4 and IPv6, in
    // the form LoopbackSocketTable reads; nothing when the kernel cannot be asked
    // (no sock_diag, or netlink refused to this process).
    static std::optional<QList<LoopbackSocketTable::Entry>> connectionsTo(quint16 port);
};
