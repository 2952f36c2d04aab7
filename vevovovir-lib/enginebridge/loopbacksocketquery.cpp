/*
 * Asks the kernel over a netlink socket for the TCP sockets with a given remote port.
 * connectionsTo() asks once per address family; each time ask() opens a socket, sends the message
 * built by dumpRequest() and lets readAnswer() collect entries until the kernel marks the end. No
 * state is kept between calls.
 */
#include "loopbacksocketquery.h"

#include <QByteArray>
#include <QHostAddress>
#include <QtEndian>

#include <cerrno>
#include <cstring>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Entry = LoopbackSocketTable::Entry;

// Has to hold a whole datagram of the answer, since the part that does not fit would be lost.
constexpr int ReceiveBytes = 32 * 1024;

// The kernel's filter program: the remote port at least port and at most port.
// A false test jumps past the end (4 bytes beyond it), which drops the socket.
QByteArray portFilter(quint16 port)
{
    // Each element has 4 bytes, 16 in all, and the jumps count from the current comparison. An
    // equal port goes 0, 8, 16 and is accepted at the end; a lower one jumps from 0 to 20, a
    // higher one from 8 to 20. The port is in host byte order here.
    const inet_diag_bc_op ops[] = {{INET_DIAG_BC_D_GE, 8, 20}, {0, 0, port},
                                   {INET_DIAG_BC_D_LE, 8, 12}, {0, 0, port}};
    return QByteArray(reinterpret_cast<const char *>(ops), sizeof ops);
}

QByteArray dumpRequest(int family, quint16 port)
{
    const QByteArray filter = portFilter(port);
    nlattr attribute{};
    attribute.nla_type = INET_DIAG_REQ_BYTECODE;
    // The length includes the attribute's own header: 4 + 16 = 20 bytes.
    attribute.nla_len = quint16(NLA_HDRLEN + filter.size());
    inet_diag_req_v2 request{};
    request.sdiag_family = quint8(family);
    request.sdiag_protocol = IPPROTO_TCP;
    // One bit per state number: states 1 and 2 give the mask 6.
    request.idiag_states = (1u << LoopbackSocketTable::Established)
                           | (1u << LoopbackSocketTable::SynSent);
    nlmsghdr header{};
    header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    // Must equal the bytes appended below: 16 + 56 + 4 + 16 = 92. Each part is a multiple of 4, so
    // no padding is needed.
    header.nlmsg_len = quint32(NLMSG_LENGTH(sizeof request) + attribute.nla_len);
    QByteArray message;
    message.append(reinterpret_cast<const char *>(&header), sizeof header);
    message.append(reinterpret_cast<const char *>(&request), sizeof request);
    message.append(reinterpret_cast<const char *>(&attribute), sizeof attribute);
    return message + filter;
}

QString addressOf(int family, const __be32 *words)
{
    // An IPv4 address fills only the first of the four words. QHostAddress takes it in host byte
    // order, but IPv6 as plain bytes.
    if (family == AF_INET)
        return QHostAddress(qFromBigEndian<quint32>(words[0])).toString();
    return QHostAddress(reinterpret_cast<const quint8 *>(words)).toString();
}

Entry entryOf(const inet_diag_msg &socket)
{
    Entry entry;
    entry.localAddress = addressOf(socket.idiag_family, socket.id.idiag_src);
    entry.localPort = qFromBigEndian(socket.id.idiag_sport);
    entry.remoteAddress = addressOf(socket.idiag_family, socket.id.idiag_dst);
    entry.remotePort = qFromBigEndian(socket.id.idiag_dport);
    entry.state = socket.idiag_state;
    entry.uid = socket.idiag_uid;
    entry.inode = socket.idiag_inode;
    return entry;
}

// False when the kernel answered with an error or the answer was cut short.
bool readAnswer(int fd, QList<Entry> *entries)
{
    alignas(nlmsghdr) char buffer[ReceiveBytes];
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        int left = int(got);
        for (auto *header = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(header, left);
             header = NLMSG_NEXT(header, left)) {
            // A dump may span several datagrams; only this message ends it successfully.
            if (header->nlmsg_type == NLMSG_DONE)
                return true;
            if (header->nlmsg_type == NLMSG_ERROR
                || header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                return false;
            entries->append(entryOf(*static_cast<const inet_diag_msg *>(NLMSG_DATA(header))));
        }
    }
}

bool ask(int family, quint16 port, QList<Entry> *entries)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return false;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    const QByteArray request = dumpRequest(family, port);
    const bool sent = ::sendto(fd, request.constData(), size_t(request.size()), 0,
                               reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel)
                      == request.size();
    // Without a sent request nothing would answer, and recv() would block.
    const bool answered = sent && readAnswer(fd, entries);
    ::close(fd);
    return answered;
}

} // namespace

std::optional<QList<Entry>> LoopbackSocketQuery::connectionsTo(quint16 port)
{
    QList<Entry> entries;
    if (!ask(AF_INET, port, &entries))
        return std::nullopt;
    // A kernel without IPv6 refuses that family: its sockets are none.
    QList<Entry> ipv6;
    // Read into a list of its own, so that entries from an answer that failed halfway are not
    // returned.
    if (ask(AF_INET6, port, &ipv6))
        entries += ipv6;
    return entries;
}
