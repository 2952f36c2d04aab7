/*
 * Gives the process a private network and resolver file, then plays the DNS server that lookups in
 * it reach, answering from a script. The add functions and setFailure() fill m_scripts under
 * normalised names. A datagram goes from readDatagrams() through answer(), which records it and
 * then drops it, holds it in m_held or sends what reply() builds. releaseHeld() later sends the
 * held ones through the same reply(), so the script as it stands at that moment decides their
 * content. enterNetworkWithOwnResolver() comes first, then listen(), and the event loop must run
 * for anything to be answered.
 */
#include "dnsresponder.h"

#include "loopbacknetwork.h"

#include <QDir>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr quint16 DnsPort = 53;
constexpr int HeaderSize = 12;
constexpr int MaxNameSize = 255;
constexpr quint32 AnswerTtl = 300;
QByteArray resolverText(int timeoutSeconds)
{
    // One server and one attempt mean that with timeoutSeconds 5 a question left unanswered is
    // given up after about 5 seconds, with no second copy of it in the records.
    return "nameserver 127.0.0.1\noptions timeout:" + QByteArray::number(timeoutSeconds)
           + " attempts:1\n";
}

enum ResponseCode { NoErrorCode = 0, ServerFailureCode = 2, NameErrorCode = 3, RefusedCode = 5 };

QString systemError(const char *step)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// One write, as the kernel takes the id maps only whole.
bool writeFile(const QByteArray &path, const QByteArray &content)
{
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0)
        return false;
    // A short write counts as a failure, and the file is closed in either case.
    const bool written = ::write(file, content.constData(), size_t(content.size()))
                         == ssize_t(content.size());
    return ::close(file) == 0 && written;
}

// The equivalent of `unshare --user --map-root-user`: the user is root in a
// user namespace of the process's own, with the rights to make namespaces.
bool enterUserNamespace(QString *error)
{
    // Both ids are read before unshare(), because inside the new namespace they show as the
    // overflow id until the maps are written. For user 1000 the map line becomes "0 1000 1": id 0
    // inside is id 1000 outside, for a range of one id.
    const QByteArray uid = QByteArray::number(::geteuid());
    const QByteArray gid = QByteArray::number(::getegid());
    if (::unshare(CLONE_NEWUSER) != 0) {
        *error = systemError("unshare(CLONE_NEWUSER)");
        return false;
    }
    // Without "deny" an unprivileged process may not write its group map.
    if (!writeFile("/proc/self/setgroups", "deny")
        || !writeFile("/proc/self/uid_map", "0 " + uid + " 1\n")
        || !writeFile("/proc/self/gid_map", "0 " + gid + " 1\n")) {
        *error = systemError("mapping the user to root");
        return false;
    }
    return true;
}

// Tries without a user namespace first, which works for root, and makes one only when that fails.
// On failure the message carries both reasons, the second from whichever of the two later steps
// went wrong.
bool enterOwnNetwork(QString *error)
{
    QString direct;
    if (enterLoopbackOnlyNetwork(&direct))
        return true;
    QString user;
    if (enterUserNamespace(&user) && enterLoopbackOnlyNetwork(&user))
        return true;
    *error = QStringLiteral("directly: %1; in a user namespace: %2").arg(direct, user);
    return false;
}

bool mountResolverFile(const QByteArray &file, int timeoutSeconds, QString *error)
{
    if (!writeFile(file, resolverText(timeoutSeconds))) {
        *error = systemError("writing the resolver file");
        return false;
    }
    if (::mount(file.constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0) {
        *error = systemError("mounting the resolver file");
        return false;
    }
    return true;
}

// The mount goes only into this process's own view of the file system, and the
// file it shows is its own, so that tests running side by side never share it.
bool mountOwnResolverFile(int timeoutSeconds, QString *error)
{
    // mkdtemp() replaces the X's in this buffer, so afterwards folder holds the real name and the
    // paths below can be built from it.
    QByteArray folder = QDir::tempPath().toLocal8Bit() + "/dns-responder-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        *error = systemError("making the resolver folder");
        return false;
    }
    const QByteArray file = folder + "/resolv.conf";
    // The result and any error text are settled before the clean-up, whose own calls may change
    // errno. The clean-up runs whether or not the mount succeeded.
    const bool mounted = mountResolverFile(file, timeoutSeconds, error);
    // The mount holds the file; nothing of it stays behind in the folder.
    ::unlink(file.constData());
    ::rmdir(folder.constData());
    return mounted;
}

// The key of m_scripts: "Example.Test." and "example.test" both become "example.test". Every
// access to the script has to go through here, or a name scripted in one spelling would not be
// found when asked in another.
QString normalName(const QString &name)
{
    QString normal = name.toLower();
    if (normal.endsWith(QLatin1Char('.')))
        normal.chop(1);
    return normal;
}

// Length-prefixed labels without compression; empty labels are left out.
QByteArray wireName(const QString &name)
{
    // "mail.test" becomes 4 "mail" 4 "test" 0, which is 11 bytes; an empty name or "." becomes the
    // single zero byte of the root.
    QByteArray wire;
    const QStringList labels = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (const QString &label : labels) {
        // A label holds at most 63 bytes, since the top two bits of the length byte are reserved
        // for marking a compression pointer.
        const QByteArray bytes = label.toUtf8().left(63);
        wire += char(bytes.size());
        wire += bytes;
    }
    return wire + '\0';
}

QByteArray bigEndian16(int value)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToBigEndian(quint16(value), bytes.data());
    return bytes;
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Does no bounds check: the caller makes sure that two bytes exist at the offset.
int readBigEndian16(const QByteArray &bytes, int at)
{
    return qFromBigEndian<quint16>(bytes.constData() + at);
}

// The question's name from its labels, and the offset past its end; -1 for a
// name that is cut short, compressed or too long.
int readName(const QByteArray &query, QString *name)
{
    QStringList labels;
    // For "a.example" the offset goes from 12 to 14 past the first label and to 22 past the
    // second, where the zero byte ends the name, so 23 is returned. The type is then at 23 and the
    // class at 25. The root name is a zero byte at once and gives an empty name and 13.
    int at = HeaderSize;
    while (at < query.size()) {
        const int length = quint8(query.at(at));
        if (length == 0) {
            *name = labels.join(QLatin1Char('.'));
            return at + 1;
        }
        // A question's name is never compressed: the top bits mark a pointer.
        if (length > 63 || at + 1 + length >= query.size()
            || at + 1 + length - HeaderSize > MaxNameSize)
            return -1;
        // The check above requires a byte after the label too, so the read stays inside the
        // datagram and the loop finds either another length or the end.
        labels << QString::fromUtf8(query.constData() + at + 1, length);
        at += 1 + length;
    }
    return -1;
}

// An answer record whose name points at the question's, right after the header.
QByteArray answerRecord(int type, const QByteArray &data)
{
    // The pointer is 0xc00c: the two marker bits plus offset 12, where reply() leaves the
    // question's name. With type, class 1 (IN), lifetime and data length, 12 bytes come before the
    // data, so an A record takes 16.
    return bigEndian16(0xc000 | HeaderSize) + bigEndian16(type) + bigEndian16(1)
           + bigEndian32(AnswerTtl) + bigEndian16(int(data.size())) + data;
}

} // namespace

bool enterNetworkWithOwnResolver(QString *error, int timeoutSeconds)
{
    // The network step comes first because it may enter a user namespace, and that is what gives
    // an ordinary user the right to the mount namespace and the mounts that follow.
    if (!enterOwnNetwork(error))
        return false;
    if (::unshare(CLONE_NEWNS) != 0) {
        *error = systemError("unshare(CLONE_NEWNS)");
        return false;
    }
    // Propagation is switched off before the resolver file is mounted, so that the mount cannot
    // reach other programs through a shared root.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *error = systemError("making the mounts private");
        return false;
    }
    return mountOwnResolverFile(timeoutSeconds, error);
}

DnsResponder::DnsResponder(Unscripted unscripted)
    : m_unscripted(unscripted)
{
    connect(&m_udp, &QUdpSocket::readyRead, this, &DnsResponder::readDatagrams);
    connect(&m_tcp, &QTcpServer::newConnection, this, &DnsResponder::recordConnections);
}

bool DnsResponder::listen()
{
    if (!m_udp.bind(QHostAddress::LocalHost, DnsPort)) {
        m_error = m_udp.errorString();
        return false;
    }
    if (!m_tcp.listen(QHostAddress::LocalHost, DnsPort)) {
        m_error = m_tcp.errorString();
        return false;
    }
    return true;
}

void DnsResponder::addAddress(const QString &name, const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        addRecord(name, A, bigEndian32(address.toIPv4Address()));
        return;
    }
    // The 16 bytes are already in network order, so unlike the IPv4 number they are copied as they
    // are.
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    addRecord(name, AAAA, QByteArray(reinterpret_cast<const char *>(bytes.c), 16));
}

void DnsResponder::addMailExchange(const QString &name, quint16 preference,
                                   const QString &exchange)
{
    // Preference 10 and "mx.test" give the bytes 0 10, then 2 "mx" 4 "test" 0.
    addRecord(name, MX, bigEndian16(preference) + wireName(exchange));
}

void DnsResponder::addNameServer(const QString &name, const QString &host)
{
    addRecord(name, NS, wireName(host));
}

void DnsResponder::addPointer(const QHostAddress &address, const QString &host)
{
    addRecord(reverseName(address), PTR, wireName(host));
}

void DnsResponder::setFailure(const QString &name, int type, Failure failure)
{
    // Looking the name up creates its script if there is none, so from here on it counts as
    // scripted for every type. A second failure for the same type replaces the first.
    m_scripts[normalName(name)].failures.insert(type, failure);
}

void DnsResponder::releaseHeld()
{
    // The list is emptied before anything is sent. Calling reply() and not answer() keeps a
    // question from being held again or recorded twice.
    const QList<Held> held = std::exchange(m_held, {});
    for (const Held &question : held)
        send(reply(question.question), question.sender, question.port);
}

void DnsResponder::clear()
{
    m_names.clear();
    m_questions.clear();
}

bool DnsResponder::hearsStartedPrograms()
{
    const QString name = QStringLiteral("resolver-check.test");
    QProcess lookUp;
    // The lookup needs an answer from this same thread, so an event loop runs while getent does;
    // blocking in waitForFinished() here would leave the question unread.
    QEventLoop loop;
    connect(&lookUp, &QProcess::finished, &loop, &QEventLoop::quit);
    connect(&lookUp, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // Only a bound: an unanswered lookup ends with the resolver's time-out.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    lookUp.start(QStringLiteral("getent"), {QStringLiteral("hosts"), name});
    loop.exec();
    // Matters when the time limit ended the loop: the program must be gone before its QProcess is
    // destroyed.
    lookUp.kill();
    lookUp.waitForFinished();
    // The exit code says nothing here, as the name is normally unscripted and the lookup fails.
    // That the question arrived is the proof.
    const bool heard = m_names.contains(name);
    clear();
    return heard;
}

QString DnsResponder::reverseName(const QHostAddress &address)
{
    QStringList parts;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 value = address.toIPv4Address();
        for (int shift = 0; shift < 32; shift += 8)
            parts << QString::number((value >> shift) & 0xff);
        return parts.join(QLatin1Char('.')) + QStringLiteral(".in-addr.arpa");
    }
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    // From the last byte to the first, low half before high half: a final byte 0x1a gives "a.1.",
    // and the whole address gives 32 single digits.
    for (int at = 15; at >= 0; --at)
        parts << QString::number(bytes.c[at] & 0x0f, 16) << QString::number(bytes.c[at] >> 4, 16);
    return parts.join(QLatin1Char('.')) + QStringLiteral(".ip6.arpa");
}

void DnsResponder::addRecord(const QString &name, int type, const QByteArray &data)
{
    // Records are kept in the order added, duplicates included, and are answered in that order.
    m_scripts[normalName(name)].records.append({type, data});
}

void DnsResponder::readDatagrams()
{
    while (m_udp.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_udp.receiveDatagram();
        const QByteArray query = datagram.data();
        // Only queries with a question: never a reply, nothing cut short.
        if (query.size() < HeaderSize || (query.at(2) & 0x80) || readBigEndian16(query, 4) < 1)
            continue;
        Question question;
        const int end = readName(query, &question.name);
        // Type and class need four bytes after the name; a query without them is skipped and not
        // recorded.
        if (end < 0 || end + 4 > query.size())
            continue;
        question.type = readBigEndian16(query, end);
        // Whatever follows the first question, such as an EDNS record, is cut off here, which lets
        // reply() append its answers directly and write fixed counts.
        question.query = query.left(end + 4);
        answer(question, datagram.senderAddress(), quint16(datagram.senderPort()));
    }
}

void DnsResponder::recordConnections()
{
    while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
        m_names << QStringLiteral("<tcp>");
        socket->abort();
        socket->deleteLater();
    }
}

void DnsResponder::answer(const Question &question, const QHostAddress &sender, quint16 port)
{
    // Recorded before the script is consulted, so dropped, held and ignored questions appear in
    // the lists as well.
    m_names << question.name;
    m_questions.append({question.name, question.type});
    const auto script = m_scripts.constFind(normalName(question.name));
    if (script == m_scripts.constEnd()) {
        if (m_unscripted == Unscripted::Refuse)
            send(reply(question), sender, port);
        return;
    }
    // Only the two failures that delay or suppress the reply are handled here; the others shape
    // its content in responseCode() and answerRecords().
    const auto failure = script->failures.constFind(question.type);
    if (failure != script->failures.constEnd() && *failure == Failure::Dropped)
        return;
    if (failure != script->failures.constEnd() && *failure == Failure::Held) {
        m_held.append({question, sender, port});
        return;
    }
    send(reply(question), sender, port);
}

void DnsResponder::send(const QByteArray &reply, const QHostAddress &sender, quint16 port)
{
    m_udp.writeDatagram(reply, sender, port);
}

// The response code of a question as scripted, past any hold.
int DnsResponder::responseCode(const Question &question) const
{
    const auto script = m_scripts.constFind(normalName(question.name));
    if (script == m_scripts.constEnd())
        return RefusedCode;
    // Held doubles as the default for "no failure set". Both end in NoErrorCode, which is why a
    // held question gets its normal records once it is released.
    switch (script->failures.value(question.type, Failure::Held)) {
    case Failure::NameError:
        return NameErrorCode;
    case Failure::ServerFailure:
        return ServerFailureCode;
    default:
        return NoErrorCode;
    }
}

// The records of the question's type, unless the name answers empty for it.
QList<QByteArray> DnsResponder::answerRecords(const Question &question) const
{
    QList<QByteArray> answers;
    const Script script = m_scripts.value(normalName(question.name));
    if (script.failures.value(question.type, Failure::Held) == Failure::NoRecords)
        return answers;
    // No match is a valid outcome: a name with only an MX record, asked for A, gets NOERROR and no
    // answers.
    for (const Record &record : script.records) {
        if (record.type == question.type)
            answers << answerRecord(record.type, record.data);
    }
    return answers;
}

// The header with the query's id, the question echoed and the records.
QByteArray DnsResponder::reply(const Question &question) const
{
    const int code = responseCode(question);
    const QList<QByteArray> answers = code == NoErrorCode ? answerRecords(question)
                                                          : QList<QByteArray>();
    // The mask 0x79 keeps the opcode and RD and clears AA and TC. A query with RD set has 0x01 in
    // byte 2, so a scripted name gets 0x85 and a refused one 0x81.
    QByteArray reply = question.query;
    // QR and RA always, AA for what is scripted; the opcode and RD as asked.
    reply[2] = char(0x80 | (question.query.at(2) & 0x79) | (code == RefusedCode ? 0 : 0x04));
    // RA and the code share this byte: NXDOMAIN gives 0x83.
    reply[3] = char(0x80 | code);
    reply.replace(
        4, 8, bigEndian16(1) + bigEndian16(int(answers.size())) + bigEndian16(0) + bigEndian16(0));
    return reply + answers.join();
}
