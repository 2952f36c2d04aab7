#include "alerts/alert.h"
#include "alerts/alerts.h"
#include "alerts/notification.h"
#include "workspace/notificationbase.h"

#include "metaobjecttables.h"

#include <QMetaMethod>
#include <QSequentialIterable>
#include <QtTest>

#include <memory>

// What QML and name-based connections see of the alert classes and of the
// notification count of the workspace objects: members in index order, their
// types and flags, and the same objects driven by name through a QML engine.
class TestAlertInterfaces : public QObject
{
    Q_OBJECT

private slots:
    void classShape_data();
    void classShape();
    void methods_data();
    void methods();
    void properties_data();
    void properties();
    void notificationBaseFollowsObjectBase();
    void alertListIsSequence();
    void signalIndexOfOtherClass();

    void qmlReadsProperties_data();
    void qmlReadsProperties();
    void qmlWritesNotifyOnChange_data();
    void qmlWritesNotifyOnChange();
    void qmlCallsSlots();
    void qmlSeesAlertsAsArray();
};

namespace {

const TestedClasses testedClasses{&Alert::staticMetaObject, &Alerts::staticMetaObject,
                                  &Notification::staticMetaObject,
                                  &NotificationBase::staticMetaObject};

// The objects a host hands to QML, published under their class names in
// lower case.
struct QmlScene : QmlExpressionScene
{
    QmlScene()
    {
        alert = new Alert(QStringLiteral("2026-01-02 10:00"), QStringLiteral("Blocked"),
                          QStringLiteral("request"), QStringLiteral("by rule 7"),
                          QStringLiteral("icon.png"));
        alerts.add(alert, QStringLiteral("Title"), QStringLiteral("Text"));
        publish(QStringLiteral("alert"), alert);
        publish(QStringLiteral("alerts"), &alerts);
        publish(QStringLiteral("notification"), &notification);
        publish(QStringLiteral("notificationBase"), &notificationBase);
    }
    ~QmlScene()
    {
        alerts.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    Alerts alerts;
    Alert *alert = nullptr;
    Notification notification;
    NotificationBase notificationBase;
};

} // namespace

void TestAlertInterfaces::classShape_data()
{
    addClassShapeColumns();
    addClassShapeRow("Alert", "QObject", 0, 5, false);
    addClassShapeRow("Alerts", "QObject", 2, 2, true);
    addClassShapeRow("Notification", "QObject", 4, 3, true);
    addClassShapeRow("NotificationBase", "ObjectBase", 1, 1, true);
}

void TestAlertInterfaces::classShape()
{
    checkClassShape(testedClasses, "RRLive");
}

void TestAlertInterfaces::methods_data()
{
    addMethodColumns();
    const int signal = QMetaMethod::Signal;
    const int slot = QMetaMethod::Slot;
    addMethodRow("Alerts", 0, "alertsChanged()", signal);
    addMethodRow("Alerts", 1, "clear()", slot);
    addMethodRow("Notification", 0, "existChanged()", signal);
    addMethodRow("Notification", 1, "textChanged()", signal);
    addMethodRow("Notification", 2, "titleChanged()", signal);
    addMethodRow("Notification", 3, "dismiss()", slot);
    addMethodRow("NotificationBase", 0, "notificationCountChanged()", signal);
}

void TestAlertInterfaces::methods()
{
    checkMethod(testedClasses);
}

void TestAlertInterfaces::properties_data()
{
    addPropertyColumns();
    const auto row = addPropertyRow;
    row("Alert", 0, "timeStamp", "QString", false, "", "unchanged");
    row("Alert", 1, "type", "QString", false, "", "unchanged");
    row("Alert", 2, "details", "QString", false, "", "unchanged");
    row("Alert", 3, "action", "QString", false, "", "unchanged");
    row("Alert", 4, "image", "QString", false, "", "unchanged");
    row("Alerts", 0, "alerts", "QList<Alert*>", true, "alertsChanged", "QList<Alert*>");
    row("Alerts", 1, "notification", "Notification*", false, "", "Notification*");
    row("Notification", 0, "exist", "bool", true, "existChanged", "unchanged");
    row("Notification", 1, "text", "QString", true, "textChanged", "unchanged");
    row("Notification", 2, "title", "QString", true, "titleChanged", "unchanged");
    row("NotificationBase", 0, "notificationCount", "int", true, "notificationCountChanged",
        "unchanged");
}

void TestAlertInterfaces::properties()
{
    checkProperty(testedClasses);
}

void TestAlertInterfaces::notificationBaseFollowsObjectBase()
{
    const QMetaObject &meta = NotificationBase::staticMetaObject;
    const QMetaObject &object = QObject::staticMetaObject;
    QCOMPARE(meta.methodOffset(), object.methodCount() + 9);
    QCOMPARE(meta.propertyOffset(), object.propertyCount() + 10);
    QCOMPARE(meta.method(object.methodCount() + 8).name(), QByteArray("imageBase64Changed"));
    QCOMPARE(meta.method(object.methodCount() + 9).name(), QByteArray("notificationCountChanged"));
    QCOMPARE(QByteArray(meta.property(object.propertyCount() + 10).name()),
             QByteArray("notificationCount"));

    // An ObjectBase signal reached through the derived class's dispatch.
    NotificationBase base;
    QSignalSpy names(&base, SIGNAL(nameChanged()));
    QVERIFY(base.setProperty("name", QStringLiteral("renamed")));
    QCOMPARE(names.count(), 1);
    QVERIFY(base.qt_metacast("ObjectBase") == &base);
}

void TestAlertInterfaces::alertListIsSequence()
{
    const QMetaType list = QMetaType::fromType<QList<Alert *>>();
    QVERIFY(QMetaType::canConvert(list, QMetaType::fromType<QSequentialIterable>()));
    QVERIFY(QMetaType::canView(list, QMetaType::fromType<QSequentialIterable>()));

    Alerts alerts;
    alerts.add(new Alert(QStringLiteral("t"), QStringLiteral("first"), QString(), QString()),
               QString(), QString());
    const QVariant value = alerts.property("alerts");
    QCOMPARE(value.metaType(), list);
    const QSequentialIterable iterable = value.value<QSequentialIterable>();
    QCOMPARE(iterable.size(), 1);
    QCOMPARE(iterable.at(0).value<Alert *>()->type(), QStringLiteral("first"));
    alerts.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestAlertInterfaces::signalIndexOfOtherClass()
{
    QCOMPARE(ownSignalIndex(Alerts::staticMetaObject, &Alerts::alertsChanged), 0);
    QCOMPARE(ownSignalIndex(Notification::staticMetaObject, &Notification::titleChanged), 2);
    QCOMPARE(ownSignalIndex(NotificationBase::staticMetaObject,
                            &NotificationBase::notificationCountChanged),
             0);
    QCOMPARE(ownSignalIndex(Alerts::staticMetaObject, &Notification::existChanged), notAnswered);
    QCOMPARE(ownSignalIndex(Notification::staticMetaObject, &Alerts::alertsChanged), notAnswered);
}

void TestAlertInterfaces::qmlReadsProperties_data()
{
    addExpressionColumns();

    QTest::newRow("alert time stamp") << "alert.timeStamp" << QVariant("2026-01-02 10:00");
    QTest::newRow("alert type") << "alert.type" << QVariant("Blocked");
    QTest::newRow("alert details") << "alert.details" << QVariant("by rule 7");
    QTest::newRow("alert action") << "alert.action" << QVariant("request");
    QTest::newRow("alert image") << "alert.image" << QVariant("icon.png");
    QTest::newRow("alerts notification title") << "alerts.notification.title" << QVariant("Title");
    QTest::newRow("alerts notification text") << "alerts.notification.text" << QVariant("Text");
    QTest::newRow("alerts notification shown") << "alerts.notification.exist" << QVariant(true);
    QTest::newRow("notification exist") << "notification.exist" << QVariant(false);
    QTest::newRow("notification text") << "notification.text" << QVariant(QString());
    QTest::newRow("notification title") << "notification.title" << QVariant(QString());
    QTest::newRow("notification count") << "notificationBase.notificationCount" << QVariant(0);
    QTest::newRow("object base checked") << "notificationBase.checked" << QVariant(false);
}

void TestAlertInterfaces::qmlReadsProperties()
{
    QFETCH(QString, expression);
    QFETCH(QVariant, expected);

    QmlScene scene;
    const std::optional<QVariant> value = scene.valueOf(expression);
    QVERIFY(value);
    QCOMPARE(*value, expected);
}

void TestAlertInterfaces::qmlWritesNotifyOnChange_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<QString>("assignment");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QStringList>("fired");

    const auto row = [](const char *name, const char *object, const char *assignment,
                        const char *property, const QVariant &stored, const QStringList &fired) {
        QTest::newRow(name) << QByteArray(object) << QString::fromLatin1(assignment)
                            << QByteArray(property) << stored << fired;
    };
    row("exist set", "notification", "notification.exist = true", "exist", true, {"existChanged"});
    row("exist same", "notification", "notification.exist = false", "exist", false, {});
    row("text set", "notification", "notification.text = 'new'", "text", "new", {"textChanged"});
    row("text same", "notification", "notification.text = ''", "text", QString(), {});
    row("title set", "notification", "notification.title = 'head'", "title", "head",
        {"titleChanged"});
    row("title same", "notification", "notification.title = ''", "title", QString(), {});
    row("count set", "notificationBase", "notificationBase.notificationCount = 3",
        "notificationCount", 3, {"notificationCountChanged"});
    row("count same", "notificationBase", "notificationBase.notificationCount = 0",
        "notificationCount", 0, {});
    // Declared writable, yet the list changes only by adding and clearing.
    row("alerts written", "alerts", "alerts.alerts = []", "alerts", QVariant(), {});
    row("alerts notification read-only", "alerts", "alerts.notification = null", "notification",
        QVariant(), {});
    row("alert text read-only", "alert", "alert.type = 'other'", "type", "Blocked", {});
}

void TestAlertInterfaces::qmlWritesNotifyOnChange()
{
    QFETCH(QByteArray, object);
    QFETCH(QString, assignment);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, stored);
    QFETCH(QStringList, fired);

    QmlScene scene;
    QObject *target = scene.object(object);
    const QVariant before = target->property(property.constData());
    QCOMPARE(scene.firedBy(object, assignment), fired);
    QCOMPARE(target->property(property.constData()), stored.isValid() ? stored : before);
}

void TestAlertInterfaces::qmlCallsSlots()
{
    QmlScene scene;
    QSignalSpy existChanged(&scene.notification, &Notification::existChanged);
    scene.evaluate(QStringLiteral("notification.dismiss()"));
    QCOMPARE(existChanged.count(), 0);
    scene.notification.setExist(true);
    existChanged.clear();
    scene.evaluate(QStringLiteral("notification.dismiss()"));
    QCOMPARE(existChanged.count(), 1);
    QVERIFY(!scene.notification.exist());

    QSignalSpy alertsChanged(&scene.alerts, &Alerts::alertsChanged);
    const QPointer<Alert> listed(scene.alert);
    scene.evaluate(QStringLiteral("alerts.clear()"));
    QCOMPARE(alertsChanged.count(), 1);
    QVERIFY(scene.alerts.alerts().isEmpty());
    // Deferred: a binding that still holds the alert may read it until then.
    QVERIFY(listed);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!listed);

    // Clearing an empty list still tells its views.
    scene.evaluate(QStringLiteral("alerts.clear()"));
    QCOMPARE(alertsChanged.count(), 2);
}

void TestAlertInterfaces::qmlSeesAlertsAsArray()
{
    QmlScene scene;
    scene.alerts.add(new Alert(QStringLiteral("t2"), QStringLiteral("Second"), QString(),
                               QString()),
                     QString(), QString());
    bool failed = true;
    QCOMPARE(scene.evaluate(QStringLiteral("Array.isArray(alerts.alerts)"), &failed),
             QVariant(true));
    QCOMPARE(scene.evaluate(QStringLiteral("alerts.alerts.length"), &failed), QVariant(2));
    QVERIFY(!failed);
    QCOMPARE(scene.evaluate(QStringLiteral("alerts.alerts.map(a => a.type).join(',')")),
             QVariant(QStringLiteral("Blocked,Second")));
    scene.alerts.clear();
    QCOMPARE(scene.evaluate(QStringLiteral("alerts.alerts.length")), QVariant(0));
}

QTEST_GUILESS_MAIN(TestAlertInterfaces)
#include "tst_alertinterfaces.moc"
