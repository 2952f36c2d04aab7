/*
 * Scripts a DNS responder, lets it listen on loopback port 53 and checks what dig, QDnsLookup,
 * QHostInfo and hand-built datagrams get from it. main() first moves the process into a network of
 * its own; a failure is kept in networkError, on which initTestCase() skips the run. Test
 * functions that ask questions build a fresh responder through listening(), so nothing recorded in
 * one row reaches the next. The expected values in the _data functions must stay in step with
 * script().
 */
#include "dnsresponder.h"

#include <QDnsLookup>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

// Why the process has no network and resolver of its own; empty when it has.
QString networkError;

using Failure = DnsResponder::Failure;

// Every kind of answer, one name or type each.
void script(DnsResponder &responder)
{
    // Two IPv4 addresses and an IPv6 one share a name: an A question must bring just the first
    // two, in this order, and an AAAA question just the third.
    responder.addAddress("a.responder.test", QHostAddress("192.0.2.10"));
    responder.addAddress("a.responder.test", QHostAddress("192.0.2.11"));
    responder.addAddress("a.responder.test", QHostAddress("2001:db8::10"));
    // Added with the higher preference first on purpose of order: dig must show 20 before 10 as
    // scripted, while the Qt lookup shows 10 before 20.
    responder.addMailExchange("mail.responder.test", 20, "mx2.responder.test");
    responder.addMailExchange("mail.responder.test", 10, "mx1.responder.test");
    responder.addNameServer("zone.responder.test", "ns1.responder.test");
    responder.addPointer(QHostAddress("192.0.2.10"), "host.responder.test");
    responder.addPointer(QHostAddress("2001:db8::10"), "host6.responder.test");
    // The record lies under the failure, so an empty answer proves that the failure wins over what
    // the name holds.
    responder.addAddress("empty.responder.test", QHostAddress("192.0.2.20"));
    responder.setFailure("empty.responder.test", DnsResponder::A, Failure::NoRecords);
    responder.setFailure("missing.responder.test", DnsResponder::A, Failure::NameError);
    // The failure below is set for type A alone; an MX question for the same name must still bring
    // this record.
    responder.addMailExchange("broken.responder.test", 5, "mx.responder.test");
    responder.setFailure("broken.responder.test", DnsResponder::A, Failure::ServerFailure);
    responder.setFailure("silent.responder.test", DnsResponder::A, Failure::Dropped);
    // A held question is answered once released, so it needs a record to answer with.
    responder.addAddress("late.responder.test", QHostAddress("192.0.2.30"));
    responder.setFailure("late.responder.test", DnsResponder::A, Failure::Held);
}

// What dig tells of one reply: empty status when none came.
struct DigReply
{
    QString status;
    // As dig prints them, for example "qr aa rd ra".
    QString flags;
    // One entry per line of the answer section, with single spaces between the fields.
    QStringList records;
};

// Takes the fields from dig's printed text. A pattern that does not match captures an empty
// string, so a run that timed out gives a reply with all fields empty, which is what the rows
// without an answer expect.
DigReply readDig(const QString &output)
{
    static const QRegularExpression status(QStringLiteral("status: ([A-Z]+)"));
    // The leading ";; " matters: dig prints a second "flags:" in its EDNS line, which must not be
    // taken for this one.
    static const QRegularExpression flags(QStringLiteral(";; flags: ([a-z ]*);"));
    DigReply reply;
    reply.status = status.match(output).captured(1);
    reply.flags = flags.match(output).captured(1).trimmed();
    const qsizetype answers = output.indexOf(QLatin1String(";; ANSWER SECTION:\n"));
    if (answers < 0)
        return reply;
    // mid(1) drops the heading itself; the records follow until the first empty line, after which
    // dig prints other sections or its statistics.
    const QStringList lines = output.mid(answers).split(QLatin1Char('\n')).mid(1);
    for (const QString &line : lines) {
        if (line.isEmpty())
            break;
        // dig lines its columns up with tabs, which simplified() turns into single spaces.
        reply.records << line.simplified();
    }
    return reply;
}

// A question for one name (an address: its reverse name) and type, one try.
void startDig(QProcess &dig, const QString &name, const QString &type, int seconds)
{
    // With more than one try a dropped question would be sent again, and the test that expects
    // exactly one recorded question would see several.
    QStringList arguments{QStringLiteral("@127.0.0.1"), QStringLiteral("+tries=1"),
                          QStringLiteral("+time=%1").arg(seconds)};
    if (QHostAddress(name).isNull())
        arguments << name << type;
    else
        arguments << QStringLiteral("-x") << name;
    dig.start(QStringLiteral("dig"), arguments);
}

// A query of the one question, as a stub resolver sends it.
QByteArray query(quint16 id, const QByteArray &name, quint16 type)
{
    // A DNS header is 12 bytes: the id at 0, flags at 2, the question count at 4 and three further
    // counts that stay zero. All numbers are big-endian, so a count of one sets byte 5.
    QByteArray bytes(12, '\0');
    qToBigEndian(id, bytes.data());
    bytes[2] = 0x01; // RD
    bytes[5] = 0x01;
    // Each label goes after its length: "a.responder.test" becomes 1 "a", 9 "responder", 4 "test",
    // and the zero byte below ends the name. That is 18 bytes, and 34 for the whole query.
    for (const QByteArray &label : name.split('.'))
        bytes += char(label.size()) + label;
    bytes += '\0';
    bytes += char(type >> 8);
    bytes += char(type & 0xff);
    // Class IN. The explicit length is needed because the literal starts with a zero byte, where a
    // plain C string would end.
    return bytes + QByteArray("\x00\x01", 2);
}

} // namespace

// The scripted resolver as programs meet it: dig reads its wire format, Qt's
// lookups reach it through the system resolver, and what it cannot read is
// left unanswered.
class TestDnsResponder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answersAsScripted_data();
    void answersAsScripted();
    void answersQtLookups_data();
    void answersQtLookups();
    void answersHostLookups_data();
    void answersHostLookups();
    void recordsQuestionsAndConnections();
    void ignoresMalformedQueries_data();
    void ignoresMalformedQueries();

private:
    // A responder listening on 127.0.0.1:53, scripted as above.
    std::unique_ptr<DnsResponder> listening(DnsResponder::Unscripted unscripted);
};

// A skip here skips every test function. A missing dig is a failure instead, since the machine can
// then be put right by installing it.
void TestDnsResponder::initTestCase()
{
    if (!networkError.isEmpty())
        QSKIP(qPrintable("no network of the test's own: " + networkError));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("dig")).isEmpty(),
             "dig (bind9-dnsutils) is needed");
}

// The script is loaded before listen(), so no question can meet a responder that does not know its
// names yet. When listen() fails, the reason is printed and the responder is returned all the
// same.
std::unique_ptr<DnsResponder> TestDnsResponder::listening(DnsResponder::Unscripted unscripted)
{
    auto responder = std::make_unique<DnsResponder>(unscripted);
    script(*responder);
    if (!responder->listen())
        qWarning("%s", qPrintable(responder->errorString()));
    return responder;
}

void TestDnsResponder::answersAsScripted_data()
{
    QTest::addColumn<DnsResponder::Unscripted>("unscripted");
    QTest::addColumn<QString>("question"); // name (an address for PTR) and type
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QString>("status"); // empty when no reply came
    QTest::addColumn<QStringList>("records");

    const auto refuse = DnsResponder::Unscripted::Refuse;
    // A reply (qr) with authority (aa), to a question that asked for recursion (rd, which dig sets
    // by default), from a server that offers it (ra).
    const QString answered = QStringLiteral("qr aa rd ra");
    const QString none;
    QTest::newRow("A") << refuse << "a.responder.test A" << answered << "NOERROR"
                       << QStringList{"a.responder.test. 300 IN A 192.0.2.10",
                                      "a.responder.test. 300 IN A 192.0.2.11"};
    QTest::newRow("AAAA") << refuse << "a.responder.test AAAA" << answered << "NOERROR"
                          << QStringList{"a.responder.test. 300 IN AAAA 2001:db8::10"};
    QTest::newRow("MX") << refuse << "mail.responder.test MX" << answered << "NOERROR"
                        << QStringList{"mail.responder.test. 300 IN MX 20 mx2.responder.test.",
                                       "mail.responder.test. 300 IN MX 10 mx1.responder.test."};
    QTest::newRow("NS") << refuse << "zone.responder.test NS" << answered << "NOERROR"
                        << QStringList{"zone.responder.test. 300 IN NS ns1.responder.test."};
    QTest::newRow("PTR of IPv4")
        << refuse << "192.0.2.10 PTR" << answered << "NOERROR"
        << QStringList{"10.2.0.192.in-addr.arpa. 300 IN PTR host.responder.test."};
    QTest::newRow("PTR of IPv6")
        << refuse << "2001:db8::10 PTR" << answered << "NOERROR"
        << QStringList{"0.1.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.0.8.b.d.0.1.0.0.2.ip6.arpa. "
                       "300 IN PTR host6.responder.test."};
    // Names match whatever their case, and the reply repeats the name as it was asked, not as it
    // was scripted.
    QTest::newRow("name in other case") << refuse << "A.Responder.TEST A" << answered << "NOERROR"
                                        << QStringList{"A.Responder.TEST. 300 IN A 192.0.2.10",
                                                       "A.Responder.TEST. 300 IN A 192.0.2.11"};
    // The name is known through its MX records, so a type it lacks is an empty success and neither
    // NXDOMAIN nor a refusal.
    QTest::newRow("type without records")
        << refuse << "mail.responder.test A" << answered << "NOERROR" << QStringList();
    QTest::newRow("empty answer over records")
        << refuse << "empty.responder.test A" << answered << "NOERROR" << QStringList();
    QTest::newRow("name error") << refuse << "missing.responder.test A" << answered << "NXDOMAIN"
                                << QStringList();
    QTest::newRow("server failure")
        << refuse << "broken.responder.test A" << answered << "SERVFAIL" << QStringList();
    QTest::newRow("other type of a failing name")
        << refuse << "broken.responder.test MX" << answered << "NOERROR"
        << QStringList{"broken.responder.test. 300 IN MX 5 mx.responder.test."};
    QTest::newRow("dropped") << refuse << "silent.responder.test A" << none << "" << QStringList();
    QTest::newRow("held, then released")
        << refuse << "late.responder.test A" << answered << "NOERROR"
        << QStringList{"late.responder.test. 300 IN A 192.0.2.30"};
    // A refusal comes without the aa flag, as the responder has no authority over a name it was
    // not given.
    QTest::newRow("unscripted, refused")
        << refuse << "unknown.responder.test A" << QStringLiteral("qr rd ra") << "REFUSED"
        << QStringList();
    QTest::newRow("unscripted, ignored")
        << DnsResponder::Unscripted::Ignore << "unknown.responder.test A" << none << ""
        << QStringList();
}

void TestDnsResponder::answersAsScripted()
{
    QFETCH(DnsResponder::Unscripted, unscripted);
    QFETCH(QString, question);
    const auto responder = listening(unscripted);
    // The separator is a single space; neither names nor addresses contain one.
    const QStringList nameAndType = question.split(QLatin1Char(' '));
    const bool held = question.startsWith(QLatin1String("late."));
    QProcess dig;
    // A held question waits for its release, however slow the machine.
    startDig(dig, nameAndType.first(), nameAndType.last(), held ? 60 : 1);
    QVERIFY(dig.waitForStarted());
    // Waits until the question has arrived before releasing it; dig was given 60 seconds so that
    // it is still listening then.
    if (held) {
        QTRY_COMPARE_WITH_TIMEOUT(responder->heldCount(), 1, 30000);
        responder->releaseHeld();
        QCOMPARE(responder->heldCount(), 0);
    }
    // Waits with the event loop turning, which QProcess::waitForFinished() would not do.
    QTRY_COMPARE_WITH_TIMEOUT(dig.state(), QProcess::NotRunning, 60000);
    const QString output = QString::fromUtf8(dig.readAllStandardOutput());
    const DigReply reply = readDig(output);
    // dig warns of a mismatch when a reply's id or question differs from what it sent. The fields
    // compared below would not show that.
    QVERIFY2(!output.contains(QLatin1String("mismatch")), qPrintable(output));
    QTEST(reply.flags, "flags");
    QTEST(reply.status, "status");
    QTEST(reply.records, "records");
}

void TestDnsResponder::answersQtLookups_data()
{
    QTest::addColumn<QDnsLookup::Type>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QDnsLookup::Error>("error");
    QTest::addColumn<QStringList>("values");

    QTest::newRow("A") << QDnsLookup::A << "a.responder.test" << QDnsLookup::NoError
                       << QStringList{"192.0.2.10", "192.0.2.11"};
    QTest::newRow("AAAA") << QDnsLookup::AAAA << "a.responder.test" << QDnsLookup::NoError
                          << QStringList{"2001:db8::10"};
    // Qt sorts the exchanges by preference.
    QTest::newRow("MX") << QDnsLookup::MX << "mail.responder.test" << QDnsLookup::NoError
                        << QStringList{"10 mx1.responder.test", "20 mx2.responder.test"};
    QTest::newRow("NS") << QDnsLookup::NS << "zone.responder.test" << QDnsLookup::NoError
                        << QStringList{"ns1.responder.test"};
    // QDnsLookup does not turn an address into its reverse name, so the row spells it out.
    QTest::newRow("PTR") << QDnsLookup::PTR << "10.2.0.192.in-addr.arpa" << QDnsLookup::NoError
                         << QStringList{"host.responder.test"};
    // The system resolver fails an empty answer as if none had come.
    QTest::newRow("empty answer") << QDnsLookup::A << "empty.responder.test"
                                  << QDnsLookup::InvalidReplyError << QStringList();
    QTest::newRow("name error") << QDnsLookup::A << "missing.responder.test"
                                << QDnsLookup::NotFoundError << QStringList();
    QTest::newRow("server failure") << QDnsLookup::A << "broken.responder.test"
                                    << QDnsLookup::ServerFailureError << QStringList();
    // The same error as for an empty answer: through this interface the two cannot be told apart.
    // The dig rows do tell them apart.
    QTest::newRow("dropped") << QDnsLookup::A << "silent.responder.test"
                             << QDnsLookup::InvalidReplyError << QStringList();
    QTest::newRow("refused") << QDnsLookup::A << "unknown.responder.test"
                             << QDnsLookup::ServerRefusedError << QStringList();
}

// QDnsLookup asks through the system resolver, on a thread of its own.
void TestDnsResponder::answersQtLookups()
{
    QFETCH(QDnsLookup::Type, type);
    QFETCH(QString, name);
    const auto responder = listening(DnsResponder::Unscripted::Refuse);
    QDnsLookup lookup(type, name);
    lookup.lookup();
    // The long limit leaves room for the system resolver to give up by itself on the dropped
    // question.
    QTRY_VERIFY_WITH_TIMEOUT(lookup.isFinished(), 30000);
    // All record kinds go into one list. A row asks for one type, so the loops for the other types
    // find nothing, and a record of the wrong type would show up as an extra value.
    QStringList values;
    for (const QDnsHostAddressRecord &record : lookup.hostAddressRecords())
        values << record.value().toString();
    for (const QDnsMailExchangeRecord &record : lookup.mailExchangeRecords())
        values << QStringLiteral("%1 %2").arg(record.preference()).arg(record.exchange());
    for (const QDnsDomainNameRecord &record : lookup.nameServerRecords())
        values << record.value();
    for (const QDnsDomainNameRecord &record : lookup.pointerRecords())
        values << record.value();
    QTEST(lookup.error(), "error");
    QTEST(values, "values");
}

void TestDnsResponder::answersHostLookups_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QHostInfo::HostInfoError>("error");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QStringList>("addresses");

    // One lookup asks for both families, so the IPv4 and IPv6 addresses arrive together.
    QTest::newRow("forward") << "a.responder.test" << QHostInfo::NoError << "a.responder.test"
                             << QStringList{"192.0.2.10", "192.0.2.11", "2001:db8::10"};
    QTest::newRow("forward, name error") << "missing.responder.test" << QHostInfo::HostNotFound
                                         << "missing.responder.test" << QStringList();
    QTest::newRow("reverse") << "192.0.2.10" << QHostInfo::NoError << "host.responder.test"
                             << QStringList{"192.0.2.10"};
    QTest::newRow("reverse of IPv6") << "2001:db8::10" << QHostInfo::NoError
                                     << "host6.responder.test" << QStringList{"2001:db8::10"};
    // Without a name the address comes back as the host's name.
    QTest::newRow("reverse, refused")
        << "192.0.2.99" << QHostInfo::NoError << "192.0.2.99" << QStringList{"192.0.2.99"};
}

// QHostInfo asks through getaddrinfo and getnameinfo, as programs do.
void TestDnsResponder::answersHostLookups()
{
    QFETCH(QString, name);
    const auto responder = listening(DnsResponder::Unscripted::Refuse);
    std::optional<QHostInfo> info;
    // With this object as the context the callback runs in this thread's event loop, so info needs
    // no lock.
    QHostInfo::lookupHost(name, this, [&info](const QHostInfo &answer) { info = answer; });
    QTRY_VERIFY_WITH_TIMEOUT(info.has_value(), 30000);
    QStringList addresses;
    for (const QHostAddress &address : info->addresses())
        addresses << address.toString();
    // getaddrinfo orders addresses by its own selection rules. Sorting as text gives the fixed
    // order of the rows, where "192..." comes before "2001...".
    addresses.sort();
    QTEST(info->error(), "error");
    QTEST(info->hostName(), "hostName");
    QTEST(addresses, "addresses");
    // Shows that the lookup did reach the responder. The refused reverse row would otherwise pass
    // with no question asked at all.
    QVERIFY(!responder->questions().isEmpty());
}

void TestDnsResponder::recordsQuestionsAndConnections()
{
    const auto responder = listening(DnsResponder::Unscripted::Ignore);
    QVERIFY(responder->hearsStartedPrograms());
    QCOMPARE(responder->names(), QStringList());
    QProcess dig;
    // The name is not scripted and the policy is to ignore it, so this shows that a question is
    // recorded even when it gets no answer, and with the spelling it was asked in.
    startDig(dig, QStringLiteral("Unknown.Responder.test"), QStringLiteral("MX"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(dig.state(), QProcess::NotRunning, 30000);
    QCOMPARE(responder->names(), QStringList{"Unknown.Responder.test"});
    const QList<QPair<QString, int>> questions{{"Unknown.Responder.test", DnsResponder::MX}};
    QCOMPARE(responder->questions(), questions);

    // Without this the names below would still hold the question of the first run.
    responder->clear();
    dig.start(QStringLiteral("dig"),
              {QStringLiteral("@127.0.0.1"), QStringLiteral("+tcp"), QStringLiteral("+tries=1"),
               QStringLiteral("+time=1"), QStringLiteral("a.responder.test")});
    QTRY_COMPARE_WITH_TIMEOUT(dig.state(), QProcess::NotRunning, 30000);
    // A TCP connection leaves this mark in place of a name, and no question is read from it,
    // although dig asked for a scripted name.
    QCOMPARE(responder->names(), QStringList{"<tcp>"});
    QCOMPARE(responder->questions(), (QList<QPair<QString, int>>()));
}

void TestDnsResponder::ignoresMalformedQueries_data()
{
    QTest::addColumn<QByteArray>("packet");

    // The id differs from the one ignoresMalformedQueries() gives its good query, so a reply to a
    // packet made from this one can be told by its first two bytes.
    const QByteArray valid = query(0x0101, "a.responder.test", DnsResponder::A);
    const QByteArray header = valid.left(12);
    QByteArray reply = valid;
    // The top bit of this byte tells a reply from a query.
    reply[2] = char(reply.at(2) | 0x80);
    QByteArray noQuestion = valid;
    // The count says zero while the question's bytes are still there, so the count has to be
    // believed.
    noQuestion[5] = 0;
    QTest::newRow("shorter than a header") << valid.left(11);
    QTest::newRow("a reply") << reply;
    QTest::newRow("no question") << noQuestion;
    // 20 bytes are the header, the label "a" and a label that promises 9 bytes but has only
    // "respo".
    QTest::newRow("name cut short") << valid.left(20);
    // The length is a legal one, but only three of the 63 bytes follow.
    QTest::newRow("label past the end") << header + char(63) + "abc";
    // A compression pointer to offset 12, which is where the pointer itself stands: following it
    // would never end.
    QTest::newRow("compressed name") << header + QByteArray("\xc0\x0c\x00\x01\x00\x01", 6);
    // The last four bytes are type and class, so the packet ends right after a complete name.
    QTest::newRow("no type") << valid.left(valid.size() - 4);
    QTest::newRow("label over 63 bytes")
        << header + char(64) + QByteArray(64, 'x') + QByteArray("\x00\x00\x01\x00\x01", 5);
    // Five labels of 61 bytes with their lengths make 305, and 306 with the closing zero. Each
    // label is legal by itself; only the sum is over the limit.
    QByteArray longName;
    for (int label = 0; label < 5; ++label)
        longName += char(60) + QByteArray(60, 'x');
    QTest::newRow("name over 255 bytes")
        << header + longName + QByteArray("\x00\x00\x01\x00\x01", 5);
}

// Nothing it cannot read is answered or recorded; the next query still is.
void TestDnsResponder::ignoresMalformedQueries()
{
    QFETCH(QByteArray, packet);
    const auto responder = listening(DnsResponder::Unscripted::Refuse);
    QUdpSocket client;
    QVERIFY(client.bind(QHostAddress::LocalHost, 0));
    const QHostAddress server(QHostAddress::LocalHost);
    // The malformed packet goes first, so once the good query is answered the responder has
    // already had it.
    QCOMPARE(client.writeDatagram(packet, server, 53), packet.size());
    const QByteArray valid = query(0x0202, "a.responder.test", DnsResponder::A);
    QCOMPARE(client.writeDatagram(valid, server, 53), valid.size());
    QTRY_VERIFY_WITH_TIMEOUT(client.hasPendingDatagrams(), 30000);
    const QByteArray answer = client.receiveDatagram().data();
    // The id 0x0202 proves that the first datagram to come back answers the good query, not the
    // malformed one.
    QCOMPARE(answer.left(2), valid.left(2));
    QVERIFY(!client.hasPendingDatagrams());
    const QList<QPair<QString, int>> questions{{"a.responder.test", DnsResponder::A}};
    QCOMPARE(responder->questions(), questions);
}

// A failure here does not end the program: the run goes on to initTestCase(), which reports the
// reason as a skip.
int main(int argc, char **argv)
{
    // Before any thread: the namespaces are the whole process's.
    if (!enterNetworkWithOwnResolver(&networkError))
        std::fprintf(stderr, "%s\n", qPrintable(networkError));
    QCoreApplication app(argc, argv);
    TestDnsResponder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dnsresponder.moc"
