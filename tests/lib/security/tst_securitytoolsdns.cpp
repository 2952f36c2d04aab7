/*
 * Runs the DNS side of SecurityTools against a DnsResponder inside the test process, so that
 * records and failures are scripted instead of coming from a real name server. main() first gives
 * the process a network with that resolver, and initTestCase then starts the responder or skips
 * the run. A case scripts records for a name, calls securityDnsLookup and picks its answer out of
 * a QSignalSpy on securityDnsLookupFinished by request id. The responder and its scripts are
 * shared by the cases, so a name or looked-up address must not be used by two of them.
 */
#include "security/securityinvestigator.h"
#include "security/securitytools.h"

#include "dnsresponder.h"

#include <QCoreApplication>
#include <QDnsLookup>
#include <QHostInfo>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Why the process has no resolver of its own; empty when it has.
QString resolverError;

// Long enough for a query the resolver drops: glibc waits one second for it.
constexpr int AnswerTimeoutMs = 20000;

// A name no earlier case asked: QHostInfo caches its answers.
QString freshName(const char *tag)
{
    // One counter serves every tag, so two calls differ even with the same tag:
    // "first-1.example.test", then "second-2.example.test". Tags have to be lower case, because
    // forwardRecords upper-cases the name and expects this spelling back.
    static int serial = 0;
    return QStringLiteral("%1-%2.example.test").arg(QLatin1String(tag)).arg(++serial);
}

// Takes the first signal argument of each emission, in order of arrival. Repeated ids stay in the
// list, so comparing it with the expected ids also catches a second answer or an answer to a
// cancelled request.
QList<int> answeredIds(const QSignalSpy &spy)
{
    QList<int> ids;
    for (const QList<QVariant> &arguments : spy)
        ids.append(arguments.at(0).toInt());
    return ids;
}

// The answer to id, waited for; empty when none came.
QVariantMap answerTo(QSignalSpy &spy, int id)
{
    // The condition is tested before any waiting, so an answer the spy already holds is returned
    // at once. Otherwise the event loop runs until the id turns up, and answers to other requests
    // are recorded meanwhile.
    if (!QTest::qWaitFor([&spy, id] { return answeredIds(spy).contains(id); }, AnswerTimeoutMs))
        return {};
    // The id list has one entry per emission, so the position of an id in it is also its row in
    // the spy.
    return spy.at(answeredIds(spy).indexOf(id)).at(1).toMap();
}

// Flattens the list of maps so that content and order can be checked with one list comparison:
// preference 10 and exchange "mx1.x" become "10 mx1.x".
QStringList mxLines(const QVariantMap &answer)
{
    QStringList lines;
    for (const QVariant &entry : answer.value(QStringLiteral("mxRecords")).toList()) {
        const QVariantMap record = entry.toMap();
        lines.append(record.value(QStringLiteral("preference")).toString() + u' '
                     + record.value(QStringLiteral("exchange")).toString());
    }
    return lines;
}

// What a forward answer says, in the form a row writes it.
struct ForwardOutcome
{
    // The rows in forwardRecords_data fill these members by position, so a member inserted or
    // moved here shifts the values in their brace lists.
    bool valid = false;
    // True where some types gave records and another one failed; such an answer is still valid.
    bool partial = false;
    QString error; // %1 is the name
    QStringList a;
    QStringList aaaa;
    QStringList mx; // "preference exchange", %1 is the name
    QStringList ns;
    // One line per failed type, led by the type's name, as in "NS: Server failure". A type that
    // merely has no records adds none.
    QStringList warnings;
};

// Scripts the responder for a fresh name.
using Script = std::function<void(DnsResponder &, const QString &name)>;

// Fills in the name a row could not know yet: "ns1.%1" with "forward-7.example.test" gives
// "ns1.forward-7.example.test".
QStringList withName(const QStringList &entries, const QString &name)
{
    QStringList named;
    for (const QString &entry : entries)
        named.append(entry.arg(name));
    return named;
}

// Covers the four types a forward request asks for. With Held, this is why one such request adds
// exactly four to heldCount().
void failAll(DnsResponder &resolver, const QString &name, DnsResponder::Failure failure)
{
    for (int type : {DnsResponder::A, DnsResponder::AAAA, DnsResponder::MX, DnsResponder::NS})
        resolver.setFailure(name, type, failure);
}

// Scripts records that need work before they match the merged row: the mail exchanges are added
// with preference 20 before 10, and the name server twice in different case. The expected answer
// lists 10 first and the name server once.
void scriptAllTypes(DnsResponder &resolver, const QString &name)
{
    resolver.addAddress(name, QHostAddress(QStringLiteral("192.0.2.10")));
    resolver.addAddress(name, QHostAddress(QStringLiteral("2001:db8::10")));
    resolver.addMailExchange(name, 20, QStringLiteral("mx2.") + name);
    resolver.addMailExchange(name, 10, QStringLiteral("mx1.") + name);
    resolver.addNameServer(name, QStringLiteral("ns1.") + name);
    resolver.addNameServer(name, QStringLiteral("NS1.") + name);
}

// The name exists for none of the types, which has to give one error for the whole request and no
// warning per type.
void scriptNotFound(DnsResponder &resolver, const QString &name)
{
    failAll(resolver, name, DnsResponder::Failure::NameError);
}

// Every type scripted, one of them failing.
template <int Type, DnsResponder::Failure Failure>
void scriptFailure(DnsResponder &resolver, const QString &name)
{
    // The records go in first so that the other three types still answer; only Type is then made
    // to fail. As a template without captured state, each instance is a plain function that
    // converts to Script.
    scriptAllTypes(resolver, name);
    resolver.setFailure(name, Type, Failure);
}

// The address's PTR record names host.
Script pointerTo(const QString &host)
{
    // host is captured by value, because the script is stored in the test table and called by
    // reverseLookup long after pointerTo returned. The second argument of a Script is an address
    // here, not a name.
    return [host](DnsResponder &resolver, const QString &address) {
        resolver.addPointer(QHostAddress(address), host);
    };
}

void scriptNoPointer(DnsResponder &resolver, const QString &address)
{
    // A PTR question asks for the reversed form of the address, so the failure has to be stored
    // under that name and not under the address text.
    resolver.setFailure(DnsResponder::reverseName(QHostAddress(address)), DnsResponder::PTR,
                        DnsResponder::Failure::NameError);
}

} // namespace

// Registers both types with Qt's meta type system, through which addColumn and QFETCH carry them.
// The macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(ForwardOutcome)
Q_DECLARE_METATYPE(Script)

// The facade's DNS requests against a resolver of the test's own: ids of the
// three kinds, forward records merged from four queries, reverse names, and
// cancellation, which never reaches a lookup the facade did not start.
class TestSecurityToolsDns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void refusedRequestsAnsweredLater();
    void forwardIdsInOrder();
    void pendingIdSkippedAfterWrap();
    void forwardRecords_data();
    void forwardRecords();
    void reverseLookup_data();
    void reverseLookup();
    void cancelledForwardSendsNothing();
    void cancelledReverseSendsNothing();
    void cancelledCachedReverseSendsNothing();
    void cancelOfNegativeIdKeepsAnswer();
    void cancelOfForeignIdAbortsNothing();
    void destroyedWithPendingRequests();

private:
    // Outlives the SecurityTools objects, which are local to their cases. A case that holds
    // questions has to release them, since later cases compare heldCount() with exact numbers.
    DnsResponder m_resolver;
};

void TestSecurityToolsDns::initTestCase()
{
    // QSKIP in initTestCase leaves out all the cases, so a system where the network could not be
    // set up reports a skip. A responder that cannot listen is a failure instead.
    if (!resolverError.isEmpty())
        QSKIP(qPrintable("no resolver of the test's own: " + resolverError));
    QVERIFY(m_resolver.listen());
}

void TestSecurityToolsDns::refusedRequestsAnsweredLater()
{
    SecurityTools tools;
    QSignalSpy spy(&tools, &SecurityTools::securityDnsLookupFinished);
    // Three different grounds for refusal: a forward request for an address, a reverse request for
    // something that is none, and a host name of 254 characters where DNS allows 253.
    const QList<QPair<QString, bool>> refused = {
        {QStringLiteral("192.0.2.1"), false},
        {QStringLiteral("not an address"), true},
        {QString(254, u'a'), false},
    };

    QList<int> ids;
    for (const auto &[text, reverse] : refused)
        ids.append(tools.securityDnsLookup(text, reverse));
    // Refused requests count down from -1. Reverse ids start at 0 and stay below 1000000000, where
    // forward ids begin, so the sign and size of an id tell its kind.
    QCOMPARE(ids, QList<int>({-1, -2, -3}));
    // Nothing before the calls returned.
    QCOMPARE(spy.count(), 0);

    for (int index = 0; index < refused.size(); ++index) {
        const auto &[text, reverse] = refused.at(index);
        // A refusal has to carry what preview() says about the same text, plus the two request
        // keys added below. Comparing whole maps means that a key too many fails as well.
        QVariantMap expected = SecurityInvestigator::preview(text, reverse ? 3 : 2);
        // Guards the expectation itself: if preview() accepted the text, the comparison below
        // would no longer be about a refusal.
        QVERIFY(!expected.value("error").toString().isEmpty());
        expected.insert("requestId", ids.at(index));
        expected.insert("reverse", reverse);
        QCOMPARE(answerTo(spy, ids.at(index)), expected);
    }
    // Each refusal is answered once, in the order of the calls.
    QCOMPARE(answeredIds(spy), ids);
}

void TestSecurityToolsDns::forwardIdsInOrder()
{
    SecurityTools tools;
    QSignalSpy spy(&tools, &SecurityTools::securityDnsLookupFinished);
    const QString first = freshName("first");
    const QString second = freshName("second");
    m_resolver.addAddress(first, QHostAddress(QStringLiteral("192.0.2.31")));
    m_resolver.addAddress(second, QHostAddress(QStringLiteral("192.0.2.32")));

    // Numbering belongs to the SecurityTools object, so a new one starts at 1000000000 again.
    // Other cases rely on this when they compare ids with fixed numbers.
    QCOMPARE(tools.securityDnsLookup(first, false), 1000000000);
    QCOMPARE(tools.securityDnsLookup(second, false), 1000000001);
    QCOMPARE(spy.count(), 0);
    // Waiting by id makes the order in which the two answers arrive irrelevant; the different
    // addresses show that each id got its own records.
    QCOMPARE(answerTo(spy, 1000000000).value("aRecords").toStringList(),
             QStringList{"192.0.2.31"});
    QCOMPARE(answerTo(spy, 1000000001).value("aRecords").toStringList(),
             QStringList{"192.0.2.32"});
    // An answered id is not given again.
    QCOMPARE(tools.securityDnsLookup(freshName("third"), false), 1000000002);
}

void TestSecurityToolsDns::pendingIdSkippedAfterWrap()
{
    SecurityTools tools;
    QSignalSpy spy(&tools, &SecurityTools::securityDnsLookupFinished);
    QStringList names;
    for (const char *tag : {"oldest", "largest", "wrapped"}) {
        names.append(freshName(tag));
        m_resolver.addAddress(names.last(), QHostAddress(QStringLiteral("192.0.2.40")));
    }
    // The last value an int id can have; counting past it must go back to the start of the forward
    // range and not overflow.
    constexpr int Largest = std::numeric_limits<int>::max();

    // No answer is taken in before the event loop runs: all three stay pending.
    const int oldest = tools.securityDnsLookup(names.at(0), false);
    // Set directly, as counting up from 1000000000 would take 1147483647 requests.
    tools.m_nextLookupId = Largest;
    const int largest = tools.securityDnsLookup(names.at(1), false);
    // Back at the first value, which the oldest request still holds.
    const int wrapped = tools.securityDnsLookup(names.at(2), false);

    const QList<int> ids = {oldest, largest, wrapped};
    // After Largest the counter is back at 1000000000. That id is still pending, so the third
    // request gets 1000000001.
    QCOMPARE(ids, QList<int>({1000000000, Largest, 1000000001}));
    // All three names have the same address, so the query text is what shows that no id was
    // attached to another request.
    for (int index = 0; index < ids.size(); ++index)
        QCOMPARE(answerTo(spy, ids.at(index)).value("query").toString(), names.at(index));
}

void TestSecurityToolsDns::forwardRecords_data()
{
    QTest::addColumn<Script>("script");
    QTest::addColumn<ForwardOutcome>("expected");

    // The members in order are valid, partial, error, A, AAAA, MX, NS and warnings. "%1" stays in
    // the text because forwardRecords makes the name only when the row runs.
    const ForwardOutcome merged{
        true,       false, {}, {"192.0.2.10"}, {"2001:db8::10"}, {"10 mx1.%1", "20 mx2.%1"},
        {"ns1.%1"}, {}};
    // The records of the other types beside the failed one's line.
    const auto without = [&merged](QStringList ForwardOutcome::*records, const QString &line) {
        // Works on a copy, so merged stays intact for the other rows. records is a pointer to the
        // member to empty: with &ForwardOutcome::ns the A, AAAA and MX lists stay and only the NS
        // list goes.
        ForwardOutcome outcome = merged;
        outcome.*records = QStringList();
        outcome.partial = true;
        outcome.warnings = QStringList{line};
        return outcome;
    };
    const ForwardOutcome notFound{
        false, false, "No A, AAAA, MX, or NS records were found for %1.", {}, {}, {}, {}, {}};

    const Script nsFailure = scriptFailure<DnsResponder::NS, DnsResponder::Failure::ServerFailure>;
    const Script mxDropped = scriptFailure<DnsResponder::MX, DnsResponder::Failure::Dropped>;

    // The function is wrapped in Script explicitly because QTest requires the value's type to be
    // that of the column.
    QTest::newRow("four types merged") << Script(scriptAllTypes) << merged;
    QTest::newRow("every type not found") << Script(scriptNotFound) << notFound;
    QTest::newRow("NS server failure")
        << nsFailure << without(&ForwardOutcome::ns, "NS: Server failure");
    // No reply comes for this type, so the request ends only after the resolver has given up on
    // it. The other three types must not be lost because of that.
    QTest::newRow("MX dropped") << mxDropped
                                << without(&ForwardOutcome::mx, "MX: Invalid reply received");
}

void TestSecurityToolsDns::forwardRecords()
{
    QFETCH(Script, script);
    QFETCH(ForwardOutcome, expected);
    // Made here and not in the data function, so each row asks for a name of its own; the script
    // has to be in place before the request.
    const QString name = freshName("forward");
    script(m_resolver, name);
    SecurityTools tools;
    QSignalSpy spy(&tools, &SecurityTools::securityDnsLookupFinished);

    // The text as an investigator may select it: defanged, in mixed case.
    const int id = tools.securityDnsLookup(QString(name).replace(".", "[.]").toUpper(), false);
    QCOMPARE(spy.count(), 0);
    const QVariantMap answer = answerTo(spy, id);

    QCOMPARE(answer.value("requestId"), QVariant(id));
    // The cleaned name comes back: "FORWARD-5[.]EXAMPLE[.]TEST" was asked,
    // "forward-5.example.test" is reported.
    QCOMPARE(answer.value("query").toString(), name);
    QCOMPARE(answer.value("valid").toBool(), expected.valid);
    QCOMPARE(answer.value("partial").toBool(), expected.partial);
    // arg() on a text without "%1" prints a warning, so the empty error is kept away from it.
    QCOMPARE(answer.value("error").toString(),
             expected.error.isEmpty() ? QString() : expected.error.arg(name));
    QCOMPARE(answer.value("aRecords").toStringList(), expected.a);
    QCOMPARE(answer.value("aaaaRecords").toStringList(), expected.aaaa);
    QCOMPARE(mxLines(answer), withName(expected.mx, name));
    QCOMPARE(answer.value("nsRecords").toStringList(), withName(expected.ns, name));
    QCOMPARE(answer.value("warnings").toStringList(), expected.warnings);
    // Checks both directions: a valid answer has a report that starts with the host name, and a
    // failed one must not.
    QCOMPARE(answer.value("result").toString().startsWith("Hostname: " + name), expected.valid);
    // Four queries ran, but their results are merged into a single signal.
    QCOMPARE(answeredIds(spy), QList<int>{id});
}

void TestSecurityToolsDns::reverseLookup_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<Script>("script");
    QTest::addColumn<QString>("hostName"); // empty: none found

    QTest::newRow("name found") << QStringLiteral("192.0.2.21")
                                << pointerTo(QStringLiteral("host21.example.test"))
                                << QStringLiteral("host21.example.test");
    QTest::newRow("no such name") << QStringLiteral("192.0.2.22") << Script(scriptNoPointer)
                                  << QString();
    // A PTR record that merely repeats the address tells nothing new, so it has to be reported
    // like a missing one.
    QTest::newRow("name is the address")
        << QStringLiteral("192.0.2.23") << pointerTo(QStringLiteral("192.0.2.23")) << QString();
    // glibc takes no colon in a host name and gives the address back: no name either way.
    QTest::newRow("name differs only in case")
        << QStringLiteral("2001:db8::abcd") << pointerTo(QStringLiteral("2001:DB8::ABCD"))
        << QString();
}

void TestSecurityToolsDns::reverseLookup()
{
    QFETCH(QString, address);
    QFETCH(Script, script);
    QFETCH(QString, hostName);
    script(m_resolver, address);
    SecurityTools tools;
    QSignalSpy spy(&tools, &SecurityTools::securityDnsLookupFinished);

    // Leading blanks and upper case must be cleaned away: "  2001:DB8::ABCD" is reported as
    // "2001:db8::abcd". For the IPv4 rows only the blanks matter.
    const int id = tools.securityDnsLookup(QStringLiteral("  ") + address.toUpper(), true);
    // Reverse ids must stay clear of both the negative refusals and the forward ids from
    // 1000000000 up, or a cancel could hit the wrong request.
    QVERIFY(id >= 0);
    QVERIFY(id < 1000000000);
    QCOMPARE(spy.count(), 0);
    const QVariantMap answer = answerTo(spy, id);

    QCOMPARE(answer.value("requestId"), QVariant(id));
    QCOMPARE(answer.value("reverse"), QVariant(true));
    QCOMPARE(answer.value("query").toString(), address);
    QCOMPARE(answer.value("valid").toBool(), !hostName.isEmpty());
    if (hostName.isEmpty()) {
        QCOMPARE(answer.value("error").toString(),
                 QStringLiteral("No reverse DNS name was found for %1.").arg(address));
        QCOMPARE(answer.value("result").toString(), QString());
        // When no name was found the key is absent altogether, not present with an empty value.
        QVERIFY(!answer.contains("hostName"));
    } else {
        QCOMPARE(answer.value("error").toString(), QString());
        QCOMPARE(answer.value("hostName").toString(), hostName);
        QCOMPARE(answer.value("result").toString(),
                 QStringLiteral("IP address: %1\n\nHost name: %2").arg(address, hostName));
    }
    QCOMPARE(answeredIds(spy), QList<int>{id});
}

void TestSecurityToolsDns::cancelledForwardSendsNothing()
{
    SecurityTools tools;
    QSignalSpy spy(&tools, &SecurityTools::securityDnsLookupFinished);
    const QString cancelledName = freshName("cancelled");
    const QString laterName = freshName("later");
    scriptAllTypes(m_resolver, cancelledName);
    // Set on top of the records, so the questions reach the responder but stay unanswered until
    // releaseHeld(). This keeps the request pending while it is cancelled.
    failAll(m_resolver, cancelledName, DnsResponder::Failure::Held);
    scriptAllTypes(m_resolver, laterName);

    const int cancelled = tools.securityDnsLookup(cancelledName, false);
    // One forward request runs four lookups, which are children of the facade; this makes their
    // later removal visible.
    QCOMPARE(tools.findChildren<QDnsLookup *>().size(), 4);
    tools.cancelSecurityDnsLookup(cancelled);
    // A second cancel finds nothing to drop.
    tools.cancelSecurityDnsLookup(cancelled);
    // Deleting the lookups may need the event loop, hence the retry.
    QTRY_VERIFY(tools.findChildren<QDnsLookup *>().isEmpty());

    // The resolver answers the cancelled questions before the later ones.
    QTRY_COMPARE(m_resolver.heldCount(), 4);
    // All four questions arrived in spite of the cancel, so answers nobody wants are really sent
    // from here on.
    m_resolver.releaseHeld();
    const int later = tools.securityDnsLookup(laterName, false);
    // The cancelled request used up 1000000000; its id is not handed out again.
    QCOMPARE(later, 1000000001);
    QVERIFY(answerTo(spy, later).value("valid").toBool());
    // The later answer marks the point by which an answer to the cancelled request would have
    // shown up.
    QCOMPARE(answeredIds(spy), QList<int>{later});
    // Lookups that ran to their end are removed too, so a long-lived facade does not collect them.
    QTRY_VERIFY(tools.findChildren<QDnsLookup *>().isEmpty());
}

void TestSecurityToolsDns::cancelledReverseSendsNothing()
{
    SecurityTools tools;
    QSignalSpy spy(&tools, &SecurityTools::securityDnsLookupFinished);
    const QHostAddress address(QStringLiteral("192.0.2.51"));
    m_resolver.addPointer(address, QStringLiteral("host51.example.test"));
    // The PTR question is held so that the cancel comes after the question and before the answer.
    m_resolver.setFailure(DnsResponder::reverseName(address), DnsResponder::PTR,
                          DnsResponder::Failure::Held);
    const QString laterName = freshName("after-reverse");
    m_resolver.addAddress(laterName, QHostAddress(QStringLiteral("192.0.2.52")));

    const int cancelled = tools.securityDnsLookup(address.toString(), true);
    // Asked, so the abort meets a running lookup whose answer is on its way.
    QTRY_COMPARE(m_resolver.heldCount(), 1);
    tools.cancelSecurityDnsLookup(cancelled);
    m_resolver.releaseHeld();

    // A forward request serves as the end marker: waiting for its answer runs the event loop, in
    // which a stray reverse answer would be delivered.
    const int later = tools.securityDnsLookup(laterName, false);
    QVERIFY(answerTo(spy, later).value("valid").toBool());
    QCOMPARE(answeredIds(spy), QList<int>{later});
}

void TestSecurityToolsDns::cancelledCachedReverseSendsNothing()
{
    SecurityTools tools;
    QSignalSpy spy(&tools, &SecurityTools::securityDnsLookupFinished);
    const QHostAddress address(QStringLiteral("192.0.2.81"));
    m_resolver.addPointer(address, QStringLiteral("host81.example.test"));
    const QString laterName = freshName("after-cached");
    m_resolver.addAddress(laterName, QHostAddress(QStringLiteral("192.0.2.82")));
    const int first = tools.securityDnsLookup(address.toString(), true);
    // The first lookup has to finish before the second starts, since its result is what fills the
    // cache.
    QVERIFY(answerTo(spy, first).value("valid").toBool());

    // From QHostInfo's cache the answer is queued at once, past any abort.
    const int cancelled = tools.securityDnsLookup(address.toString(), true);
    // Aborting the lookup cannot take back an answer already queued, so the facade itself has to
    // drop what arrives for a cancelled id.
    tools.cancelSecurityDnsLookup(cancelled);

    const int later = tools.securityDnsLookup(laterName, false);
    QVERIFY(answerTo(spy, later).value("valid").toBool());
    QCOMPARE(answeredIds(spy), QList<int>({first, later}));
}

void TestSecurityToolsDns::cancelOfNegativeIdKeepsAnswer()
{
    SecurityTools tools;
    QSignalSpy spy(&tools, &SecurityTools::securityDnsLookupFinished);

    const int refused = tools.securityDnsLookup(QString(), false);
    QCOMPARE(refused, -1);
    // Refusals have no lookup behind them, and cancelling one must leave its queued answer alone:
    // whoever made the request still hears why it was refused.
    tools.cancelSecurityDnsLookup(refused);

    QVERIFY(!answerTo(spy, refused).value("error").toString().isEmpty());
    QCOMPARE(answeredIds(spy), QList<int>{refused});
}

// QHostInfo::abortHostLookup() accepts the id of any lookup in the process. A facade that passed
// on ids it had not given out would therefore stop lookups of other code.
void TestSecurityToolsDns::cancelOfForeignIdAbortsNothing()
{
    const QString name = freshName("foreign");
    m_resolver.addAddress(name, QHostAddress(QStringLiteral("192.0.2.61")));
    m_resolver.setFailure(name, DnsResponder::A, DnsResponder::Failure::Held);
    SecurityTools tools;
    QObject receiver;
    // Stays null until the callback has run, which is what the wait below tests.
    std::shared_ptr<QHostInfo> answered;

    const int foreign = QHostInfo::lookupHost(name, &receiver, [&answered](const QHostInfo &info) {
        answered = std::make_shared<QHostInfo>(info);
    });
    // Asked and unanswered: an abort now would stop it.
    QTRY_VERIFY(m_resolver.heldCount() > 0);
    tools.cancelSecurityDnsLookup(foreign);
    m_resolver.releaseHeld();

    QTRY_VERIFY_WITH_TIMEOUT(answered, AnswerTimeoutMs);
    QCOMPARE(answered->lookupId(), foreign);
    // value(0) yields a default address for an empty list, so a lookup without result fails the
    // comparison instead of reading out of range.
    QCOMPARE(answered->addresses().value(0), QHostAddress(QStringLiteral("192.0.2.61")));
}

void TestSecurityToolsDns::destroyedWithPendingRequests()
{
    const QString forwardName = freshName("destroyed");
    const QHostAddress address(QStringLiteral("192.0.2.71"));
    const QString laterName = freshName("survivor");
    scriptAllTypes(m_resolver, forwardName);
    failAll(m_resolver, forwardName, DnsResponder::Failure::Held);
    m_resolver.addPointer(address, QStringLiteral("host71.example.test"));
    m_resolver.setFailure(DnsResponder::reverseName(address), DnsResponder::PTR,
                          DnsResponder::Failure::Held);
    m_resolver.addAddress(laterName, QHostAddress(QStringLiteral("192.0.2.72")));
    // Held by pointer so that the facade can be destroyed in the middle of the case, with its
    // requests still open.
    auto tools = std::make_unique<SecurityTools>();
    QSignalSpy spy(tools.get(), &SecurityTools::securityDnsLookupFinished);

    tools->securityDnsLookup(forwardName, false);
    tools->securityDnsLookup(address.toString(), true);
    // Four questions of the forward request and one PTR question.
    QTRY_COMPARE(m_resolver.heldCount(), 5);
    // Its answer waits for the event loop.
    tools->securityDnsLookup(QString(), true);
    // Three requests are open at this point: a forward one, a reverse one and a refusal still
    // queued. None may be answered or touch the destroyed object afterwards.
    tools.reset();
    m_resolver.releaseHeld();

    // The answers of the destroyed facade's questions come before this one's.
    SecurityTools survivor;
    QSignalSpy survivorSpy(&survivor, &SecurityTools::securityDnsLookupFinished);
    const int later = survivor.securityDnsLookup(laterName, false);
    QVERIFY(answerTo(survivorSpy, later).value("valid").toBool());
    // The spy outlives its sender and keeps its count, so it can still be read after the facade is
    // gone.
    QCOMPARE(spy.count(), 0);
}

int main(int argc, char **argv)
{
    // Before any thread: the mount namespace is the whole process's.
    if (!enterNetworkWithOwnResolver(&resolverError))
        std::fprintf(stderr, "%s\n", qPrintable(resolverError));
    // A failed setup is only printed above and the program goes on, so that initTestCase can
    // report the skip in the usual test output.
    QCoreApplication app(argc, argv);
    TestSecurityToolsDns test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_securitytoolsdns.moc"
