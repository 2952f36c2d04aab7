/*
 * Exercises Resource on its own, without a database: first what its meta-object publishes, then
 * how its setters, pointers, checksum and header list behave. Each test builds its own Resource on
 * the stack, so no state passes from one to the next. The two _data methods fill tables whose rows
 * QtTest feeds one at a time to the method of the same name. Signal spies are created just before
 * the step under test, so their counts cover that step and what follows it, not the setup.
 */
#include "foundation/proxy.h"
#include "workspace/resource.h"
#include "workspace/target.h"
#include "workspace/workspacebase.h"

#include "metaobjectlisting.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

class TestResource : public QObject
{
    Q_OBJECT

private slots:
    void publishedInterface();
    void newResourceIsEmpty();
    void settersNotifyOnlyOnChange_data();
    void settersNotifyOnlyOnChange();
    void proxyReadsNoneOnceDestroyed();
    void targetAndWorkspaceAreNotOwned();
    void crcTagsTheIdentifier_data();
    void crcTagsTheIdentifier();
    void freeHeadersDeletesThemSilently();
    void locationSlotsChangeNothing();
};

// A user interface binds to these names and the host calls the slots by index.
void TestResource::publishedInterface()
{
    // Both lists are compared with their order, not as sets. A slot inserted between two others
    // fails here even if every old name is still present, because it shifts the index of those
    // behind it.
    const QMetaObject &meta = Resource::staticMetaObject;
    QCOMPARE(ownMethodSignatures(meta), (QStringList{"connectionChanged()",
                                                     "isHibernatedChanged()",
                                                     "isPoppedOutChanged()",
                                                     "tabCountChanged()",
                                                     "tabCountEchoChanged()",
                                                     "typeChanged()",
                                                     "targetChanged()",
                                                     "isGroupChanged()",
                                                     "headersChanged()",
                                                     "workspaceChanged()",
                                                     "initialScriptChanged()",
                                                     "executeInitialScriptChanged()",
                                                     "initialScriptExecutedChanged()",
                                                     "userAgentChanged()",
                                                     "addLocatioHeadersChanged()",
                                                     "bulkWebUrlsChanged()",
                                                     "bulkWebUrlsListChanged()",
                                                     "addLocationHeaders(QString,QObject*)",
                                                     "removeLocationHeaders(QObject*)",
                                                     "addHeader()",
                                                     "removeHeader(QVariant,QObject*,bool)"}));
    QCOMPARE(ownPropertyNames(meta),
             (QStringList{"target", "workspace", "initialScript", "userAgent", "bulkWebUrls",
                          "bulkWebUrlsList", "tabCount", "type", "tabCountEcho", "isGroup",
                          "initialScriptExecuted", "executeInitialScript", "addLocatioHeaders",
                          "isHibernated", "isPoppedOut", "headers", "proxyEnabled", "proxy",
                          "i2pOutproxy"}));
    // Starting at propertyOffset leaves out the properties inherited from the base classes, so
    // only the ones Resource declares itself have to follow the rule below.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        QVERIFY2(property.isWritable(), property.name());
        // The choice goes by position: proxyEnabled and whatever is declared after it (proxy,
        // i2pOutproxy) share connectionChanged, while a property before it needs a signal of its
        // own name, as userAgent needs userAgentChanged. A new property placed behind proxyEnabled
        // would be expected to use connectionChanged too.
        const QByteArray expected = i >= meta.indexOfProperty("proxyEnabled")
                                        ? QByteArray("connectionChanged")
                                        : QByteArray(property.name()) + "Changed";
        QCOMPARE(property.notifySignal().name(), expected);
    }
}

// These defaults matter to settersNotifyOnlyOnChange_data as well: its values have to differ from
// them. A row that set type to 0, for example, would change nothing and prove nothing.
void TestResource::newResourceIsEmpty()
{
    Resource resource;
    QVERIFY(resource.headers().isEmpty());
    QCOMPARE(resource.proxy(), nullptr);
    QCOMPARE(resource.target(), nullptr);
    QCOMPARE(resource.workspace(), nullptr);
    QCOMPARE(resource.proxyEnabled(), 0);
    QVERIFY(resource.i2pOutproxy().isEmpty());
    QCOMPARE(resource.type(), 0);
    QCOMPARE(resource.tabCount(), 0);
    QCOMPARE(resource.tabCountEcho(), 0);
    QVERIFY(!resource.isGroup());
    QVERIFY(!resource.isHibernated());
    QVERIFY(!resource.isPoppedOut());
    QVERIFY(!resource.executeInitialScript());
    QVERIFY(resource.initialScript().isEmpty());
}

void TestResource::settersNotifyOnlyOnChange_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    // Whether the class announces the change at all.
    QTest::addColumn<bool>("notifies");

    QTest::newRow("initialScript") << QByteArray("initialScript") << QVariant("alert(1)") << true;
    QTest::newRow("userAgent") << QByteArray("userAgent") << QVariant("Agent/1") << true;
    QTest::newRow("bulkWebUrls") << QByteArray("bulkWebUrls") << QVariant("a\nb") << true;
    QTest::newRow("bulkWebUrlsList") << QByteArray("bulkWebUrlsList") << QVariant("a") << true;
    QTest::newRow("isGroup") << QByteArray("isGroup") << QVariant(true) << true;
    QTest::newRow("initialScriptExecuted")
        << QByteArray("initialScriptExecuted") << QVariant(true) << true;
    QTest::newRow("executeInitialScript")
        << QByteArray("executeInitialScript") << QVariant(true) << true;
    QTest::newRow("addLocatioHeaders")
        << QByteArray("addLocatioHeaders") << QVariant(true) << true;
    QTest::newRow("isHibernated") << QByteArray("isHibernated") << QVariant(true) << true;
    QTest::newRow("isPoppedOut") << QByteArray("isPoppedOut") << QVariant(true) << true;
    QTest::newRow("proxyEnabled") << QByteArray("proxyEnabled") << QVariant(1) << true;
    QTest::newRow("i2pOutproxy") << QByteArray("i2pOutproxy") << QVariant("exit.i2p") << true;
    // These three properties name a notify signal in the meta-object, yet their setters store the
    // new value without emitting it. The rows hold that silence in place, so an emit added to one
    // of the setters shows up here.
    QTest::newRow("tabCount silent") << QByteArray("tabCount") << QVariant(3) << false;
    QTest::newRow("type silent") << QByteArray("type") << QVariant(2) << false;
    QTest::newRow("tabCountEcho silent") << QByteArray("tabCountEcho") << QVariant(4) << false;
}

// Writes three times through the property system: the value already there, a new value, and the
// new value again. For a notifying property the spy's running total goes 0, 1, 1; for a silent one
// it stays 0.
void TestResource::settersNotifyOnlyOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(bool, notifies);

    Resource resource;
    const QVariant initial = resource.property(property);
    const std::unique_ptr<QSignalSpy> spy = notifySpy(&resource, property);
    // QVERIFY leaves the method on failure, so a property without a usable spy never reaches the
    // dereferences below.
    QVERIFY(spy);
    // QObject::setProperty returns false for a name that is not a declared property, even though
    // it then creates a dynamic one. A misspelt row therefore fails here instead of passing by
    // accident.
    QVERIFY(resource.setProperty(property, initial));
    QCOMPARE(spy->count(), 0);
    QVERIFY(resource.setProperty(property, value));
    // Reading the value back matters most for the silent rows, where it is the only sign that the
    // setter did anything.
    QCOMPARE(resource.property(property), value);
    QCOMPARE(spy->count(), notifies ? 1 : 0);
    QVERIFY(resource.setProperty(property, value));
    QCOMPARE(spy->count(), notifies ? 1 : 0);
}

void TestResource::proxyReadsNoneOnceDestroyed()
{
    Resource resource;
    QSignalSpy spy(&resource, &Resource::connectionChanged);
    // The proxy has no parent and the resource does not take it over, so the test deletes it
    // itself further down.
    auto *proxy = new Proxy(QStringLiteral("127.0.0.1"), QStringLiteral("8080"));
    resource.setProxy(proxy);
    QCOMPARE(spy.count(), 1);
    resource.setProxy(proxy);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(resource.property("proxy").value<Proxy *>(), proxy);

    // The resource has to notice the destruction by itself and read null instead of a dangling
    // pointer. It does so without a signal: the count is still 1 at the end.
    delete proxy;
    QCOMPARE(resource.proxy(), nullptr);
    // Null is already the current value once the proxy is gone, so this counts as no change.
    resource.setProxy(nullptr);
    QCOMPARE(spy.count(), 1);
}

// Neither is owned: the resource outlives both and then reads none.
void TestResource::targetAndWorkspaceAreNotOwned()
{
    Resource resource;
    QSignalSpy targetSpy(&resource, &Resource::targetChanged);
    QSignalSpy workspaceSpy(&resource, &Resource::workspaceChanged);
    auto target = std::make_unique<Target>();
    auto workspace = std::make_unique<WorkspaceBase>();
    // The first write goes through the property system and the next through the C++ setter with
    // the same pointer. One signal for both shows that they reach the same stored value.
    QVERIFY(resource.setProperty("target", QVariant::fromValue(target.get())));
    resource.setTarget(target.get());
    resource.setWorkspace(workspace.get());
    resource.setWorkspace(workspace.get());
    QCOMPARE(targetSpy.count(), 1);
    QCOMPARE(workspaceSpy.count(), 1);
    QCOMPARE(resource.property("workspace").value<WorkspaceBase *>(), workspace.get());
    QCOMPARE(resource.target(), target.get());

    // The unique_ptrs are the owners. Releasing them while the resource is still alive is what
    // makes the two null reads below meaningful.
    target.reset();
    workspace.reset();
    QCOMPARE(resource.target(), nullptr);
    QCOMPARE(resource.workspace(), nullptr);
}

void TestResource::crcTagsTheIdentifier_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("crc");
    // The expected text is the letter R followed by the CRC-32 of the identifier in lower-case
    // hexadecimal. It is not padded to eight digits: a checksum of zero gives R0.
    QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("R352441c2");
    QTest::newRow("empty") << QString() << QStringLiteral("R0");
}

void TestResource::crcTagsTheIdentifier()
{
    QFETCH(QString, id);
    QFETCH(QString, crc);
    Resource resource;
    resource.setId(id);
    QCOMPARE(resource.crc(), crc);
    // Calling through the base type must give the same tagged text, since code may hold a resource
    // only as an ObjectBase.
    const ObjectBase &base = resource;
    QCOMPARE(base.crc(), crc);
}

void TestResource::freeHeadersDeletesThemSilently()
{
    Resource resource;
    QObject elsewhere;
    auto *own = new ObjectBase(&resource);
    // This header's parent is another object, so it shows that freeHeaders deletes whatever is in
    // the list, not just the resource's own children.
    auto *foreign = new ObjectBase(&elsewhere);
    resource.addHeader(own);
    resource.addHeader(foreign);
    QSignalSpy spy(&resource, &Resource::headersChanged);
    const QPointer<ObjectBase> ownWatch(own);
    const QPointer<ObjectBase> foreignWatch(foreign);

    resource.freeHeaders();
    QVERIFY(resource.headers().isEmpty());
    // Objects released with deleteLater go only when their deferred-delete event is handled. No
    // event loop runs in this test, so the events are delivered by hand before the two watchers
    // are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(ownWatch.isNull());
    QVERIFY(foreignWatch.isNull());
    QCOMPARE(spy.count(), 0);
}

void TestResource::locationSlotsChangeNothing()
{
    Resource resource;
    auto *header = new ObjectBase(&resource);
    resource.addHeader(header);
    QSignalSpy spy(&resource, &Resource::headersChanged);
    QObject database;
    // invokeMethod looks the slot up by name and argument types and returns false if none fits, so
    // QVERIFY also proves that the slot can be called this way. Both objects live in this thread,
    // so the call has finished when it returns.
    QVERIFY(QMetaObject::invokeMethod(&resource, "addLocationHeaders",
                                      Q_ARG(QString, QStringLiteral("{\"lat\":1}")),
                                      Q_ARG(QObject *, &database)));
    QVERIFY(QMetaObject::invokeMethod(&resource, "removeLocationHeaders",
                                      Q_ARG(QObject *, &database)));
    // The list must still hold exactly the one header added above: the first slot adds no entry
    // and the second takes none away.
    QCOMPARE(resource.headers(), QList<QVariant>{QVariant::fromValue<ObjectBase *>(header)});
    QCOMPARE(spy.count(), 0);
}

// The test class is declared in a .cpp file, so its generated meta-object code has to be included
// below, after the class definition.
QTEST_GUILESS_MAIN(TestResource)
#include "tst_resource.moc"
