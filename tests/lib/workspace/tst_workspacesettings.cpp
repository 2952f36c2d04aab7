/*
 * Checks the behaviour of WorkspaceBase that a user interface or host relies on: its published
 * methods and properties, its defaults, and when its setters announce a change. Apart from the
 * check of the static meta-object, each test builds a new workspace, so no state passes from one
 * test to the next. Values go in through typed setters or through QObject's property system, and
 * signal spies and logs count what comes out. The import flag is the shared theme: values are
 * still stored while it is set, but most announcements are held back.
 */
#include "foundation/password.h"
#include "foundation/proxy.h"
#include "workspace/resource.h"
#include "workspace/workspacebase.h"

#include "metaobjectlisting.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

// Qt Test runs the private slots as tests in the order declared. A slot whose name ends in _data
// is not a test itself: it fills the table for the test of the same name, which then runs once per
// row.
class TestWorkspaceSettings : public QObject
{
    Q_OBJECT

private slots:
    void publishedInterface();
    void newWorkspaceDefaults();
    void settersNotifyOnlyOnChange_data();
    void settersNotifyOnlyOnChange();
    void notANumberAlwaysCountsAsChange();
    void endOfImportAnnouncesOnlyTheLists();
    void proxyAlwaysNotifies();
    void seedSetsItsDisplayText_data();
    void seedSetsItsDisplayText();
    void seedWhileImportingIsSilent();
    void resetSeedDrawsFromUnitInterval();
    void crcTagsTheIdentifier_data();
    void crcTagsTheIdentifier();
};

// A user interface binds to these names and the host calls the slots by index.
void TestWorkspaceSettings::publishedInterface()
{
    const QMetaObject &meta = WorkspaceBase::staticMetaObject;
    // The order counts, since the lists are compared element by element. moc places signals before
    // slots and invokable methods, so a signal added anywhere here moves the index of both methods
    // that follow.
    const QStringList signalNames = {"userAgent",
                                     "zipDownloadPassword",
                                     "zipDownloadEnabled",
                                     "avDownloadEnabled",
                                     "zipDownloadDomains",
                                     "downloadType",
                                     "canCopy",
                                     "canCapture",
                                     "canPaste",
                                     "dns",
                                     "dnsType",
                                     "caseId",
                                     "saveRR",
                                     "autoDumpResources",
                                     "overrideLocation",
                                     "overrideLat",
                                     "overrideLon",
                                     "autoRegex",
                                     "isLocalPasswordManager",
                                     "passwordManager",
                                     "blockedDomains",
                                     "resources",
                                     "resourceGroups",
                                     "singleProfile",
                                     "proxy",
                                     "proxyEnabled",
                                     "logoType",
                                     "addLocationFingerprint",
                                     "overrideFingerprint",
                                     "overrideFingerprintSeed",
                                     "overrideFingerprintSeedHashTruncated"};
    QStringList methods;
    for (const QString &name : signalNames)
        methods << name + QStringLiteral("Changed()");
    // With 31 signals ahead of them, these two stand at positions 31 and 32 after the class's
    // method offset.
    methods << QStringLiteral("getObjectIndex(QVariantList,QVariant)")
            << QStringLiteral("resetOverrideFingerprintSeed()");
    QCOMPARE(ownMethodSignatures(meta), methods);

    // The properties are declared in another order than their signals, so neither list can be
    // derived from the other. Property indexes follow this order too.
    QCOMPARE(ownPropertyNames(meta), (QStringList{"zipDownloadEnabled",
                                                  "avDownloadEnabled",
                                                  "zipDownloadDomains",
                                                  "zipDownloadPassword",
                                                  "downloadType",
                                                  "addLocationFingerprint",
                                                  "proxyEnabled",
                                                  "proxy",
                                                  "resources",
                                                  "resourceGroups",
                                                  "logoType",
                                                  "singleProfile",
                                                  "overrideFingerprint",
                                                  "autoRegex",
                                                  "overrideLocation",
                                                  "overrideFingerprintSeed",
                                                  "overrideLat",
                                                  "overrideLon",
                                                  "overrideFingerprintSeedHashTruncated",
                                                  "isLocalPasswordManager",
                                                  "autoDumpResources",
                                                  "saveRR",
                                                  "canCopy",
                                                  "canCapture",
                                                  "canPaste",
                                                  "userAgent",
                                                  "passwordManager",
                                                  "caseId",
                                                  "dns",
                                                  "blockedDomains",
                                                  "dnsType"}));
    // Starting at propertyOffset leaves out inherited properties such as objectName, which need
    // not follow the naming rule checked below.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        // The password object is handed out once and never replaced through the property, so the
        // property is constant even though a zipDownloadPasswordChanged signal exists. A constant
        // property has no notify signal to compare, hence the continue.
        if (QByteArray(property.name()) == "zipDownloadPassword") {
            QVERIFY(property.isConstant());
            QVERIFY(!property.isWritable());
            continue;
        }
        QVERIFY2(property.isWritable(), property.name());
        // A property without a notify signal yields an invalid method with an empty name, so this
        // also fails when the signal is missing, not only when it is misnamed.
        QCOMPARE(property.notifySignal().name(), QByteArray(property.name()) + "Changed");
    }
}

void TestWorkspaceSettings::newWorkspaceDefaults()
{
    WorkspaceBase workspace;
    // QCOMPARE on doubles allows a tiny relative difference, so this pins the coordinates without
    // asking for identical bits.
    QCOMPARE(workspace.overrideLat(), 51.1739726374);
    QCOMPARE(workspace.overrideLon(), -1.82237671048);
    QCOMPARE(workspace.downloadType(), 0);
    QCOMPARE(workspace.dnsType(), 0);
    QCOMPARE(workspace.proxy(), nullptr);
    QVERIFY(!workspace.isImporting());
    QVERIFY(workspace.caseId().isEmpty());
    QVERIFY(workspace.overrideFingerprintSeedHashTruncated().isEmpty());

    Password *password = workspace.zipDownloadPassword();
    QVERIFY(password);
    // The workspace is the QObject parent of the password and deletes it with itself, so callers
    // must neither delete the pointer nor keep it longer than the workspace.
    QCOMPARE(password->parent(), &workspace);
    QVERIFY(password->plainPassword().isEmpty());
    QCOMPARE(workspace.property("zipDownloadPassword").value<Password *>(), password);
}

void TestWorkspaceSettings::settersNotifyOnlyOnChange_data()
{
    // The value must differ from the property's default, or the first write would be no change and
    // the count of one would fail. The rows therefore pin defaults as well: every flag has to
    // start as false.
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("otherValue");

    const auto flag = [](const char *name) {
        QTest::newRow(name) << QByteArray(name) << QVariant(true) << QVariant(false);
    };
    for (const char *name :
         {"zipDownloadEnabled", "avDownloadEnabled", "addLocationFingerprint", "singleProfile",
          "overrideFingerprint", "autoRegex", "overrideLocation", "isLocalPasswordManager",
          "autoDumpResources", "saveRR", "canCopy", "canCapture", "canPaste"})
        flag(name);
    const auto number = [](const char *name) {
        QTest::newRow(name) << QByteArray(name) << QVariant(2) << QVariant(3);
    };
    for (const char *name : {"downloadType", "proxyEnabled", "logoType", "dnsType"})
        number(name);
    // The two texts differ only in case. A setter that compared without regard to case would drop
    // the second one, and the read-back during the import would fail.
    const auto text = [](const char *name) {
        QTest::newRow(name) << QByteArray(name) << QVariant("first") << QVariant("First");
    };
    for (const char *name : {"zipDownloadDomains", "userAgent", "passwordManager", "caseId", "dns",
                             "blockedDomains", "overrideFingerprintSeedHashTruncated"})
        text(name);
    QTest::newRow("overrideLat") << QByteArray("overrideLat") << QVariant(48.85)
                                 << QVariant(-33.9);
    QTest::newRow("overrideLon") << QByteArray("overrideLon") << QVariant(2.35) << QVariant(18.4);
    QTest::newRow("overrideFingerprintSeed")
        << QByteArray("overrideFingerprintSeed") << QVariant(0.25) << QVariant(0.75);
}

// Equal values stay silent; while importing a change is stored but not told.
void TestWorkspaceSettings::settersNotifyOnlyOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    QFETCH(QVariant, otherValue);

    WorkspaceBase workspace;
    const std::unique_ptr<QSignalSpy> spy = notifySpy(&workspace, property);
    QVERIFY(spy);
    // Writing back the current value must be silent even on a new workspace, whose setters have
    // not been called yet.
    QVERIFY(workspace.setProperty(property, workspace.property(property)));
    QCOMPARE(spy->count(), 0);
    // Two writes of the same value must give one signal: the first changes the default, the second
    // finds the value already stored.
    QVERIFY(workspace.setProperty(property, value));
    QVERIFY(workspace.setProperty(property, value));
    QCOMPARE(spy->count(), 1);
    QCOMPARE(workspace.property(property), value);

    workspace.setIsImporting(true);
    // The value does change here, as the read-back proves, so the count staying at one is due to
    // the import alone.
    QVERIFY(workspace.setProperty(property, otherValue));
    QCOMPARE(workspace.property(property), otherValue);
    QCOMPARE(spy->count(), 1);
}

void TestWorkspaceSettings::notANumberAlwaysCountsAsChange()
{
    WorkspaceBase workspace;
    QSignalSpy spy(&workspace, &WorkspaceBase::overrideLatChanged);
    // NaN is unequal even to itself, so a setter that asks whether the new value differs from the
    // stored one sees a change on both calls.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    workspace.setOverrideLat(nan);
    workspace.setOverrideLat(nan);
    QCOMPARE(spy.count(), 2);
}

void TestWorkspaceSettings::endOfImportAnnouncesOnlyTheLists()
{
    WorkspaceBase workspace;
    OwnSignalLog log(&workspace, WorkspaceBase::staticMetaObject);
    workspace.setCanCopy(true);
    workspace.setCanCopy(true);
    QCOMPARE(log.fired(), QStringList{"canCopyChanged"});

    log.clear();
    workspace.setIsImporting(true);
    // This is a real change, from true to false, yet its signal is not made up for when the import
    // ends. Whoever shows such a value has to read it again after an import.
    workspace.setCanCopy(false);
    auto *tab = new Resource(&workspace);
    workspace.addResource(tab);
    QVERIFY(!workspace.canCopy());
    QVERIFY(log.fired().isEmpty());
    workspace.setIsImporting(false);
    // The resources are announced before their groups, and the comparison holds that order fixed.
    QCOMPARE(log.fired(), (QStringList{"resourcesChanged", "resourceGroupsChanged"}));

    // Ending an import that never began announces the lists as well.
    log.clear();
    workspace.setIsImporting(false);
    QCOMPARE(log.fired(), (QStringList{"resourcesChanged", "resourceGroupsChanged"}));
}

void TestWorkspaceSettings::proxyAlwaysNotifies()
{
    WorkspaceBase workspace;
    QSignalSpy spy(&workspace, &WorkspaceBase::proxyChanged);
    // The proxy lives on the stack, so this test works only while setProxy leaves the object it
    // replaces undeleted.
    Proxy proxy(QStringLiteral("127.0.0.1"), QStringLiteral("8080"));
    workspace.setProxy(&proxy);
    workspace.setProxy(&proxy);
    workspace.setIsImporting(true);
    workspace.setProxy(nullptr);
    // The three signals come from the first set, the repeat of the same pointer and the null set
    // during an import. Unlike the other setters, this one neither compares nor heeds the import
    // flag.
    QCOMPARE(spy.count(), 3);
    workspace.setProxy(&proxy);
    QCOMPARE(workspace.property("proxy").value<Proxy *>(), &proxy);
}

void TestWorkspaceSettings::seedSetsItsDisplayText_data()
{
    QTest::addColumn<double>("seed");
    QTest::addColumn<QString>("display");
    // The digests are those of the texts 0.5, 0.123457 and 1e-07.
    QTest::newRow("short") << 0.5 << QStringLiteral("d31...72c");
    // The text keeps six significant digits, so 0.123456789 becomes 0.123457 before it is
    // digested. Seeds that agree to six digits therefore share one display text.
    QTest::newRow("six digits") << 0.123456789 << QStringLiteral("dd7...308");
    QTest::newRow("exponent") << 1e-7 << QStringLiteral("463...ce8");
}

void TestWorkspaceSettings::seedSetsItsDisplayText()
{
    QFETCH(double, seed);
    QFETCH(QString, display);
    WorkspaceBase workspace;
    OwnSignalLog log(&workspace, WorkspaceBase::staticMetaObject);
    workspace.setOverrideFingerprintSeed(seed);
    // The stored seed keeps its precision; only the text that is digested for display is rounded.
    QCOMPARE(workspace.overrideFingerprintSeed(), seed);
    QCOMPARE(workspace.overrideFingerprintSeedHashTruncated(), display);
    // One call sets two properties, and the seed's signal comes before that of its display text.
    QCOMPARE(log.fired(), (QStringList{"overrideFingerprintSeedChanged",
                                       "overrideFingerprintSeedHashTruncatedChanged"}));

    log.clear();
    workspace.setOverrideFingerprintSeed(seed);
    QVERIFY(log.fired().isEmpty());
}

void TestWorkspaceSettings::seedWhileImportingIsSilent()
{
    WorkspaceBase workspace;
    OwnSignalLog log(&workspace, WorkspaceBase::staticMetaObject);
    workspace.setIsImporting(true);
    workspace.setOverrideFingerprintSeed(0.5);
    // The display text is worked out even during an import, so seed and text never disagree in a
    // loaded workspace.
    QCOMPARE(workspace.overrideFingerprintSeedHashTruncated(), QStringLiteral("d31...72c"));
    QVERIFY(log.fired().isEmpty());
}

void TestWorkspaceSettings::resetSeedDrawsFromUnitInterval()
{
    WorkspaceBase workspace;
    QSignalSpy spy(&workspace, &WorkspaceBase::overrideFingerprintSeedChanged);
    // Calling by name takes the path of a caller that has only the meta-object, and it fails if
    // the method stops being invokable.
    QVERIFY(QMetaObject::invokeMethod(&workspace, "resetOverrideFingerprintSeed"));
    const double seed = workspace.overrideFingerprintSeed();
    QVERIFY(seed >= 0.0 && seed < 1.0);
    const QString display = workspace.overrideFingerprintSeedHashTruncated();
    // Nine characters are the first three of the digest, three dots and the last three, as in
    // d31...72c.
    QCOMPARE(display.size(), 9);
    QCOMPARE(display.mid(3, 3), QStringLiteral("..."));
    // A zero draw would leave the stored zero and stay silent.
    QCOMPARE(spy.count(), seed == 0.0 ? 0 : 1);
}

void TestWorkspaceSettings::crcTagsTheIdentifier_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("crc");
    // The tag is the letter W followed by the CRC-32 of the identifier in lower-case hexadecimal;
    // for abc that is 352441c2.
    QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("W352441c2");
    // The CRC-32 of no bytes is zero and the number is not padded, so the tag is W0 rather than W
    // with eight zeros.
    QTest::newRow("empty") << QString() << QStringLiteral("W0");
}

void TestWorkspaceSettings::crcTagsTheIdentifier()
{
    QFETCH(QString, id);
    QFETCH(QString, crc);
    WorkspaceBase workspace;
    workspace.setId(id);
    // Calling through the base type matters: a crc that WorkspaceBase merely hid, without
    // overriding a virtual one, would not be reached here.
    const ObjectBase &base = workspace;
    QCOMPARE(base.crc(), crc);
}

// The guiless main creates a QCoreApplication, so these tests need no display. The moc file is
// included after it because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestWorkspaceSettings)
#include "tst_workspacesettings.moc"
