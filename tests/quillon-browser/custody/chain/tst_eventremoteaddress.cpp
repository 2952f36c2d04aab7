#include "custody/chain/eventremoteaddress.h"

#include "database/event.h"
#include "signalwait.h"

#include <QHostInfo>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTest>

namespace {

std::unique_ptr<Event> pageEvent(const QString &url)
{
    return std::make_unique<Event>(Enums::EventType::Browser, QStringLiteral("page"), url,
                                   QString(), QString(), QString(), QString(), QString(),
                                   Enums::EvidenceType::Unknown);
}

} // namespace

// The remote address an event's page gets: never looked up on a proxied
// route, looked up once per host off the caller's thread on the direct one.
class TestEventRemoteAddress : public QObject
{
    Q_OBJECT

private slots:
    void namedAddressAfterTheLookup_data();
    void namedAddressAfterTheLookup();
    void pageAddressIsKept_data();
    void pageAddressIsKept();
};

void TestEventRemoteAddress::namedAddressAfterTheLookup_data()
{
    QTest::addColumn<bool>("proxied");
    QTest::newRow("direct") << false;
    QTest::newRow("through a proxy") << true;
}

// The first event of a host is stored before any answer; later ones take it.
void TestEventRemoteAddress::namedAddressAfterTheLookup()
{
    QFETCH(bool, proxied);
    EventRemoteAddress addresses(proxied);
    QSignalSpy answered(&addresses, &EventRemoteAddress::answered);
    const std::unique_ptr<Event> first = pageEvent(QStringLiteral("http://localhost:9/a"));
    addresses.fill(first.get());
    QVERIFY(first->remoteIP.isNull());

    // The test's own lookup of the host, started later, answers after any the
    // filler started; then the filler has had its answer, if it asked.
    QString expected;
    QObject context; // a late answer after a time-out finds no test
    QVERIFY(SignalWait::forCallback(
        [&](const std::function<void()> &done) {
            QHostInfo::lookupHost(QStringLiteral("localhost"), &context,
                                  [&expected, done](const QHostInfo &own) {
                                      if (!own.addresses().isEmpty())
                                          expected = own.addresses().first().toString();
                                      done();
                                  });
        },
        30000));
    QVERIFY(!expected.isEmpty());
    if (!proxied)
        QVERIFY(answered.size() == 1 || answered.wait(30000));
    else
        expected.clear();
    QCOMPARE(answered.size(), proxied ? 0 : 1);
    const std::unique_ptr<Event> second = pageEvent(QStringLiteral("http://localhost:9/b"));
    addresses.fill(second.get());
    QCOMPARE(second->remoteIP, expected);
    QCOMPARE(second->remoteIP.isNull(), proxied);
}

void TestEventRemoteAddress::pageAddressIsKept_data()
{
    QTest::addColumn<bool>("proxied");
    QTest::newRow("direct") << false;
    QTest::newRow("through a proxy") << true;
}

// A page that names an address needs no lookup on either route.
void TestEventRemoteAddress::pageAddressIsKept()
{
    QFETCH(bool, proxied);
    EventRemoteAddress addresses(proxied);
    QSignalSpy answered(&addresses, &EventRemoteAddress::answered);
    const std::unique_ptr<Event> event = pageEvent(QStringLiteral("http://[2001:db8::5]:8080/"));
    addresses.fill(event.get());
    QCOMPARE(event->remoteIP, QStringLiteral("2001:db8::5"));
    QCOMPARE(answered.size(), 0);
}

QTEST_GUILESS_MAIN(TestEventRemoteAddress)
#include "tst_eventremoteaddress.moc"
