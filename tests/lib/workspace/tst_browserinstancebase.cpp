#include "workspace/browserinstancebase.h"

#include "metaobjectlisting.h"

#include <QSignalSpy>
#include <QTest>

#include <limits>

// The state every browser instance shares: its published names in order, setters
// that notify only on change, and the rating's rules.
class TestBrowserInstanceBase : public QObject
{
    Q_OBJECT

private slots:
    void publishedInterface();
    void newInstanceDefaults();
    void settersNotifyOnlyOnChange_data();
    void settersNotifyOnlyOnChange();
    void rating_data();
    void rating();
    void hasRatingCannotBeSet();
};

// A user interface binds to these names.
void TestBrowserInstanceBase::publishedInterface()
{
    const QMetaObject &meta = BrowserInstanceBase::staticMetaObject;
    QCOMPARE(ownMethodSignatures(meta),
             (QStringList{"isAcquiringChanged()", "isRunningChanged()", "memoryUsageChanged()",
                          "hasSavedStateChanged()", "storageUsageChanged()", "hasRatingChanged()",
                          "isEditingChanged()"}));
    QCOMPARE(ownPropertyNames(meta),
             (QStringList{"memoryUsage", "storageUsage", "isRunning", "isAcquiring", "isEditing",
                          "hasSavedState", "hasRating"}));
    // The count of unread notifications comes just before, from the base.
    QCOMPARE(QString::fromLatin1(meta.property(meta.propertyOffset() - 1).name()),
             QStringLiteral("notificationCount"));
}

void TestBrowserInstanceBase::newInstanceDefaults()
{
    const BrowserInstanceBase instance;
    QVERIFY(!instance.isRunning());
    QVERIFY(!instance.hasSavedState());
    QVERIFY(!instance.isAcquiring());
    QVERIFY(!instance.isEditing());
    QCOMPARE(instance.rating(), 0);
    QVERIFY(!instance.hasRating());
    QVERIFY(instance.memoryUsage().isEmpty());
    QVERIFY(instance.storageUsage().isEmpty());
}

void TestBrowserInstanceBase::settersNotifyOnlyOnChange_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("memoryUsage") << "memoryUsage" << QVariant(QStringLiteral("120 MB"));
    QTest::newRow("storageUsage") << "storageUsage" << QVariant(QStringLiteral("2 GB"));
    QTest::newRow("isRunning") << "isRunning" << QVariant(true);
    QTest::newRow("isAcquiring") << "isAcquiring" << QVariant(true);
    QTest::newRow("isEditing") << "isEditing" << QVariant(true);
    QTest::newRow("hasSavedState") << "hasSavedState" << QVariant(true);
}

// Each property's own signal once for a new value, none for the same value again, and
// no other signal of the class.
void TestBrowserInstanceBase::settersNotifyOnlyOnChange()
{
    QFETCH(QString, property);
    QFETCH(QVariant, value);
    BrowserInstanceBase instance;
    OwnSignalLog log(&instance, BrowserInstanceBase::staticMetaObject);
    QVERIFY(instance.setProperty(property.toLatin1(), value));
    QCOMPARE(instance.property(property.toLatin1()), value);
    QCOMPARE(log.fired(), QStringList{property + QStringLiteral("Changed")});
    log.clear();
    QVERIFY(instance.setProperty(property.toLatin1(), value));
    QCOMPARE(log.fired(), QStringList());
}

void TestBrowserInstanceBase::rating_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("rating");
    QTest::addColumn<bool>("hasRating");
    QTest::addColumn<int>("notified");
    QTest::newRow("first rating of 1") << 0 << 1 << true << 1;
    QTest::newRow("1 again") << 1 << 1 << true << 1;
    QTest::newRow("1 to 2") << 1 << 2 << true << 0;
    QTest::newRow("2 to 3") << 2 << 3 << true << 0;
    QTest::newRow("none to 2") << 0 << 2 << true << 1;
    QTest::newRow("2 to none") << 2 << 0 << false << 1;
    QTest::newRow("negative") << 0 << -1 << false << 0;
    QTest::newRow("largest int") << 0 << std::numeric_limits<int>::max() << false << 0;
}

// Always stored; a rating counts from 1 to below the largest int; a rating of 1
// notifies, and so does any rating that changes whether there is one.
void TestBrowserInstanceBase::rating()
{
    QFETCH(int, before);
    QFETCH(int, rating);
    QFETCH(bool, hasRating);
    QFETCH(int, notified);
    BrowserInstanceBase instance;
    instance.setRating(before);
    QSignalSpy changed(&instance, &BrowserInstanceBase::hasRatingChanged);
    instance.setRating(rating);
    QCOMPARE(instance.rating(), rating);
    QCOMPARE(instance.hasRating(), hasRating);
    QCOMPARE(changed.count(), notified);
}

void TestBrowserInstanceBase::hasRatingCannotBeSet()
{
    BrowserInstanceBase instance;
    QSignalSpy changed(&instance, &BrowserInstanceBase::hasRatingChanged);
    QVERIFY(instance.setProperty("hasRating", true));
    QVERIFY(!instance.hasRating());
    QCOMPARE(changed.count(), 0);
}

QTEST_GUILESS_MAIN(TestBrowserInstanceBase)
#include "tst_browserinstancebase.moc"
