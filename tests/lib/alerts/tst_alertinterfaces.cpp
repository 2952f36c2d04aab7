#include "alerts/alert.h"
#include "alerts/alerts.h"
#include "alerts/notification.h"
#include "workspace/notificationbase.h"

#include "metaobjectlisting.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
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
    void propertyTypeRegistration_data();
    void propertyTypeRegistration();
    void signalIndexOfOtherClass();

    void qmlReadsProperties_data();
    void qmlReadsProperties();
    void qmlWritesNotifyOnChange_data();
    void qmlWritesNotifyOnChange();
    void qmlCallsSlots();
    void qmlSeesAlertsAsArray();
};

namespace {

const QMetaObject *metaOf(const QByteArray &name)
{
    if (name == "Alert")
        return &Alert::staticMetaObject;
    if (name == "Alerts")
        return &Alerts::staticMetaObject;
    if (name == "Notification")
        return &Notification::staticMetaObject;
    return &NotificationBase::staticMetaObject;
}

// The objects a host hands to QML, published under their class names in
// lower case.
struct QmlScene
{
    QmlScene()
    {
        alert = new Alert(QStringLiteral("2026-01-02 10:00"), QStringLiteral("Blocked"),
                          QStringLiteral("request"), QStringLiteral("by rule 7"),
                          QStringLiteral("icon.png"));
        alerts.add(alert, QStringLiteral("Title"), QStringLiteral("Text"));
        QQmlContext *context = engine.rootContext();
        context->setContextProperty(QStringLiteral("alert"), alert);
        context->setContextProperty(QStringLiteral("alerts"), &alerts);
        context->setContextProperty(QStringLiteral("notification"), &notification);
        context->setContextProperty(QStringLiteral("notificationBase"), &notificationBase);
    }
    ~QmlScene()
    {
        alerts.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QObject *object(const QByteArray &name)
    {
        if (name == "alert")
            return alert;
        if (name == "alerts")
            return &alerts;
        if (name == "notification")
            return &notification;
        return &notificationBase;
    }

    // The value of a QML expression; an error fails the caller's QVERIFY.
    QVariant evaluate(const QString &source, bool *failed = nullptr)
    {
        QQmlExpression expression(engine.rootContext(), nullptr, source);
        const QVariant value = expression.evaluate();
        if (failed)
            *failed = expression.hasError();
        if (expression.hasError())
            qWarning() << source << expression.error().toString();
        return value;
    }

    QQmlEngine engine;
    Alerts alerts;
    Alert *alert = nullptr;
    Notification notification;
    NotificationBase notificationBase;
};

} // namespace

void TestAlertInterfaces::classShape_data()
{
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<int>("methods");
    QTest::addColumn<int>("properties");
    QTest::addColumn<bool>("defaultConstructible");

    QTest::newRow("Alert") << QByteArray("QObject") << 0 << 5 << false;
    QTest::newRow("Alerts") << QByteArray("QObject") << 2 << 2 << true;
    QTest::newRow("Notification") << QByteArray("QObject") << 4 << 3 << true;
    QTest::newRow("NotificationBase") << QByteArray("ObjectBase") << 1 << 1 << true;
}

void TestAlertInterfaces::classShape()
{
    QFETCH(QByteArray, base);
    QFETCH(int, methods);
    QFETCH(int, properties);
    QFETCH(bool, defaultConstructible);

    const QMetaObject *meta = metaOf(QTest::currentDataTag());
    QCOMPARE(QByteArray(meta->className()), QByteArray(QTest::currentDataTag()));
    QCOMPARE(QByteArray(meta->superClass()->className()), base);
    QCOMPARE(meta->methodCount() - meta->methodOffset(), methods);
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), properties);
    QCOMPARE(meta->enumeratorCount(), meta->enumeratorOffset());
    QCOMPARE(meta->classInfoCount(), meta->classInfoOffset());
    QCOMPARE(meta->constructorCount(), 0);

    // Qt 6.4 has no QMetaType::isDefaultConstructible: create() answers it.
    const QMetaType type = meta->metaType();
    QVERIFY(type.isValid());
    QObject *made = static_cast<QObject *>(type.create());
    QCOMPARE(made != nullptr, defaultConstructible);
    if (made) {
        QCOMPARE(made->metaObject(), meta);
        QVERIFY(made->qt_metacast(meta->className()) == made);
        QVERIFY(made->qt_metacast(meta->superClass()->className()) == made);
        QVERIFY(!made->qt_metacast("RRLive"));
        QVERIFY(!made->parent());
        type.destroy(made);
    }
}

void TestAlertInterfaces::methods_data()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("kind");

    const auto row = [](const char *className, int index, const char *signature, int kind) {
        QTest::addRow("%s %s", className, signature)
            << QByteArray(className) << index << QByteArray(signature) << kind;
    };
    const int signal = QMetaMethod::Signal;
    const int slot = QMetaMethod::Slot;
    row("Alerts", 0, "alertsChanged()", signal);
    row("Alerts", 1, "clear()", slot);
    row("Notification", 0, "existChanged()", signal);
    row("Notification", 1, "textChanged()", signal);
    row("Notification", 2, "titleChanged()", signal);
    row("Notification", 3, "dismiss()", slot);
    row("NotificationBase", 0, "notificationCountChanged()", signal);
}

void TestAlertInterfaces::methods()
{
    QFETCH(QByteArray, className);
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    QFETCH(int, kind);

    const QMetaObject *meta = metaOf(className);
    const QMetaMethod method = meta->method(meta->methodOffset() + index);
    QCOMPARE(method.methodSignature(), signature);
    QCOMPARE(meta->indexOfMethod(signature.constData()), meta->methodOffset() + index);
    QCOMPARE(int(method.methodType()), kind);
    QCOMPARE(method.access(), QMetaMethod::Public);
    QCOMPARE(method.returnMetaType(), QMetaType::fromType<void>());
    QCOMPARE(method.parameterCount(), 0);
    QCOMPARE(method.revision(), 0);
}

void TestAlertInterfaces::properties_data()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QByteArray>("notify");

    const auto row = [](const char *className, int index, const char *name, const char *type,
                        bool writable, const char *notify) {
        QTest::addRow("%s %s", className, name)
            << QByteArray(className) << index << QByteArray(type) << writable
            << QByteArray(notify);
    };
    row("Alert", 0, "timeStamp", "QString", false, "");
    row("Alert", 1, "type", "QString", false, "");
    row("Alert", 2, "details", "QString", false, "");
    row("Alert", 3, "action", "QString", false, "");
    row("Alert", 4, "image", "QString", false, "");
    row("Alerts", 0, "alerts", "QList<Alert*>", true, "alertsChanged");
    row("Alerts", 1, "notification", "Notification*", false, "");
    row("Notification", 0, "exist", "bool", true, "existChanged");
    row("Notification", 1, "text", "QString", true, "textChanged");
    row("Notification", 2, "title", "QString", true, "titleChanged");
    row("NotificationBase", 0, "notificationCount", "int", true, "notificationCountChanged");
}

void TestAlertInterfaces::properties()
{
    QFETCH(QByteArray, className);
    QFETCH(int, index);
    QFETCH(QByteArray, type);
    QFETCH(bool, writable);
    QFETCH(QByteArray, notify);

    const QMetaObject *meta = metaOf(className);
    const QByteArray name = QByteArray(QTest::currentDataTag()).mid(className.size() + 1);
    const QMetaProperty property = meta->property(meta->propertyOffset() + index);
    QCOMPARE(QByteArray(property.name()), name);
    QCOMPARE(QByteArray(property.typeName()), type);
    QVERIFY(property.metaType().isValid());
    QCOMPARE(QByteArray(property.metaType().name()), type);
    QVERIFY(property.isReadable());
    QCOMPARE(property.isWritable(), writable);
    // Nothing without a change signal ever changes.
    QCOMPARE(property.isConstant(), notify.isEmpty());
    QCOMPARE(property.notifySignal().name(), notify);
    QVERIFY(property.isDesignable());
    QVERIFY(property.isScriptable());
    QVERIFY(property.isStored());
    QVERIFY(!property.isFinal());
    QVERIFY(!property.isRequired());
    QVERIFY(!property.isResettable());
    QVERIFY(!property.isBindable());
    QVERIFY(!property.isUser());
    QCOMPARE(property.revision(), 0);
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

void TestAlertInterfaces::propertyTypeRegistration_data()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("registered");

    // Empty: the class leaves the answer as it was.
    QTest::newRow("Alerts alerts") << QByteArray("Alerts") << 0 << QByteArray("QList<Alert*>");
    QTest::newRow("Alerts notification")
        << QByteArray("Alerts") << 1 << QByteArray("Notification*");
    QTest::newRow("Alert timeStamp") << QByteArray("Alert") << 0 << QByteArray();
    QTest::newRow("Notification exist") << QByteArray("Notification") << 0 << QByteArray();
    QTest::newRow("NotificationBase notificationCount")
        << QByteArray("NotificationBase") << 0 << QByteArray();
}

void TestAlertInterfaces::propertyTypeRegistration()
{
    QFETCH(QByteArray, className);
    QFETCH(int, index);
    QFETCH(QByteArray, registered);

    const int untouched = -7;
    int answer = untouched;
    void *arguments[] = {&answer};
    metaOf(className)->static_metacall(QMetaObject::RegisterPropertyMetaType, index, arguments);
    if (registered.isEmpty())
        QCOMPARE(answer, untouched);
    else
        QCOMPARE(QByteArray(QMetaType(answer).name()), registered);
}

void TestAlertInterfaces::signalIndexOfOtherClass()
{
    const auto indexOf = [](const QMetaObject &meta, auto signal) {
        int answer = -7;
        void *arguments[] = {&answer, &signal};
        meta.static_metacall(QMetaObject::IndexOfMethod, 0, arguments);
        return answer;
    };
    QCOMPARE(indexOf(Alerts::staticMetaObject, &Alerts::alertsChanged), 0);
    QCOMPARE(indexOf(Notification::staticMetaObject, &Notification::titleChanged), 2);
    QCOMPARE(indexOf(NotificationBase::staticMetaObject,
                     &NotificationBase::notificationCountChanged),
             0);
    QCOMPARE(indexOf(Alerts::staticMetaObject, &Notification::existChanged), -7);
    QCOMPARE(indexOf(Notification::staticMetaObject, &Alerts::alertsChanged), -7);
}

void TestAlertInterfaces::qmlReadsProperties_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");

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
    bool failed = true;
    const QVariant value = scene.evaluate(expression, &failed);
    QVERIFY(!failed);
    QCOMPARE(value, expected);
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
    OwnSignalLog log(target, *target->metaObject());
    scene.evaluate(assignment);
    QCOMPARE(log.fired(), fired);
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
