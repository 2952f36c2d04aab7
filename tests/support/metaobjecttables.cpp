/*
 * Fills QtTest data tables and compares each row with what a class's meta-object reports, and
 * evaluates QML expressions against published objects. The columns must be added before the rows,
 * and each row streams its values in the order of the columns. The check functions fetch those
 * columns by name and find the class through named(). QmlExpressionScene stands apart from the
 * tables: its other calls go through evaluate(), and firedBy() adds a signal log around it.
 */
#include "metaobjecttables.h"

#include "metaobjectlisting.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlContext>
#include <QQmlExpression>
#include <QScopeGuard>
#include <QtTest>

void addClassShapeColumns()
{
    QTest::addColumn<QByteArray>("base");
    QTest::addColumn<int>("methods");
    QTest::addColumn<int>("properties");
    QTest::addColumn<bool>("defaultConstructible");
}

void addClassShapeRow(const char *className, const char *base, int methods, int properties,
                      bool defaultConstructible)
{
    QTest::newRow(className) << QByteArray(base) << methods << properties << defaultConstructible;
}

namespace {

// QObject for a name not among them, which the first comparison then fails on.
const QMetaObject *named(const TestedClasses &classes, const QByteArray &className)
{
    for (const QMetaObject *meta : classes) {
        if (className == meta->className())
            return meta;
    }
    // A real meta-object instead of null, because the callers use the result before they compare
    // anything.
    return &QObject::staticMetaObject;
}

// Qt 6.4 has no QMetaType::isDefaultConstructible: create() answers it.
void checkDefaultConstruction(const QMetaObject *meta, bool expected, const char *foreignClass)
{
    const QMetaType type = meta->metaType();
    QVERIFY(type.isValid());
    QObject *made = static_cast<QObject *>(type.create());
    // A null result is a valid answer here: it means that the meta-type cannot make an instance,
    // which the row may expect.
    QCOMPARE(made != nullptr, expected);
    if (!made)
        return;
    // The comparisons below return from the function when they fail, so a guard destroys the
    // instance on each way out.
    const auto destroy = qScopeGuard([&] { type.destroy(made); });
    QCOMPARE(made->metaObject(), meta);
    // qt_metacast() must answer to the class's own name and its base's with the same address, and
    // to an unrelated name with null.
    QVERIFY(made->qt_metacast(meta->className()) == made);
    QVERIFY(made->qt_metacast(meta->superClass()->className()) == made);
    QVERIFY(!made->qt_metacast(foreignClass));
    QVERIFY(!made->parent());
}

} // namespace

void checkClassShape(const TestedClasses &testedClasses, const char *foreignClass)
{
    QFETCH(QByteArray, base);
    QFETCH(int, methods);
    QFETCH(int, properties);
    QFETCH(bool, defaultConstructible);

    // The row's tag doubles as the class name, so the table has no column for it.
    const QMetaObject *meta = named(testedClasses, QTest::currentDataTag());
    QCOMPARE(QByteArray(meta->className()), QByteArray(QTest::currentDataTag()));
    QCOMPARE(QByteArray(meta->superClass()->className()), base);
    // The count takes in the inherited methods and the offset is how many those are: a count of 8
    // with an offset of 5 means 3 methods of its own.
    QCOMPARE(meta->methodCount() - meta->methodOffset(), methods);
    QCOMPARE(meta->propertyCount() - meta->propertyOffset(), properties);
    // Count equal to offset means that the class adds no enumerators; the next line says the same
    // of class infos.
    QCOMPARE(meta->enumeratorCount(), meta->enumeratorOffset());
    QCOMPARE(meta->classInfoCount(), meta->classInfoOffset());
    QCOMPARE(meta->constructorCount(), 0);
    // A failed comparison in the helper returns from the helper alone, so it stands last, with
    // nothing after it to run on a failed row.
    checkDefaultConstruction(meta, defaultConstructible, foreignClass);
}

void addMethodColumns()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<QByteArrayList>("parameterNames");
    QTest::addColumn<bool>("isConst");
}

void addMethodRow(const char *className, int index, const char *signature, int kind,
                  const char *result, const QByteArrayList &parameterNames, bool isConst)
{
    // addRow() takes a printf-style format, which builds a tag that stays distinct for classes
    // sharing a signature.
    QTest::addRow("%s %s", className, signature)
        << QByteArray(className) << index << QByteArray(signature) << kind << QByteArray(result)
        << parameterNames << isConst;
}

void checkMethod(const TestedClasses &testedClasses)
{
    QFETCH(QByteArray, className);
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    QFETCH(int, kind);
    QFETCH(QByteArray, result);
    QFETCH(QByteArrayList, parameterNames);
    QFETCH(bool, isConst);

    const QMetaObject *meta = named(testedClasses, className);
    // The table counts from the class's own first method, so rows stay right when the base gains
    // methods: index 2 with an offset of 5 is method 7.
    const QMetaMethod method = meta->method(meta->methodOffset() + index);
    QCOMPARE(method.methodSignature(), signature);
    // Looking the signature up must lead back to the same method, as string-based connections
    // depend on that lookup.
    QCOMPARE(meta->indexOfMethod(signature.constData()), meta->methodOffset() + index);
    QCOMPARE(int(method.methodType()), kind);
    QCOMPARE(method.access(), QMetaMethod::Public);
    // The result type is compared twice: by the name recorded for the method and by the name of
    // its resolved meta-type.
    QCOMPARE(QByteArray(method.typeName()), result);
    QCOMPARE(QByteArray(method.returnMetaType().name()), result);
    QCOMPARE(method.parameterNames(), parameterNames);
    QCOMPARE(method.parameterCount(), parameterNames.size());
    for (int i = 0; i < method.parameterCount(); ++i)
        QVERIFY(method.parameterMetaType(i).isValid());
    QCOMPARE(method.isConst(), isConst);
    QCOMPARE(method.revision(), 0);
}

void addPropertyColumns()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QByteArray>("notify");
    QTest::addColumn<QByteArray>("registered");
}

void addPropertyRow(const char *className, int index, const char *name, const char *type,
                    bool writable, const char *notify, const char *registered)
{
    // The property's name goes into the tag only; checkProperty() cuts it out again, so the format
    // here and the cut there must change together.
    QTest::addRow("%s %s", className, name)
        << QByteArray(className) << index << QByteArray(type) << writable << QByteArray(notify)
        << QByteArray(registered);
}

namespace {

void checkPropertyTypeRegistration(const QMetaObject *meta, int index,
                                   const QByteArray &registered)
{
    // Starts at a value that is neither a type id nor -1, so that a call which writes nothing can
    // be told apart.
    int answer = notAnswered;
    void *arguments[] = {&answer};
    // By moc's convention the first argument slot is where the answer is written. The index is the
    // class's own, without the property offset.
    meta->static_metacall(QMetaObject::RegisterPropertyMetaType, index, arguments);
    if (registered == "unchanged")
        QCOMPARE(answer, notAnswered);
    else if (registered.isEmpty())
        QCOMPARE(answer, -1);
    else
        QCOMPARE(QByteArray(QMetaType(answer).name()), registered);
}

} // namespace

void checkProperty(const TestedClasses &testedClasses)
{
    QFETCH(QByteArray, className);
    QFETCH(int, index);
    QFETCH(QByteArray, type);
    QFETCH(bool, writable);
    QFETCH(QByteArray, notify);
    QFETCH(QByteArray, registered);

    const QMetaObject *meta = named(testedClasses, className);
    // Skips the class name and the space: for "Case title", mid(4 + 1) leaves "title".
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
    // Without a notify signal this is an invalid method with an empty name, which matches the
    // empty column.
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
    checkPropertyTypeRegistration(meta, index, registered);
}

void addExpressionColumns()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QVariant>("expected");
}

void QmlExpressionScene::publish(const QString &name, QObject *object)
{
    // Neither the context nor the map takes ownership, so the object must outlive its use in the
    // scene. Publishing a name again replaces the object in both.
    engine.rootContext()->setContextProperty(name, object);
    m_objects.insert(name.toUtf8(), object);
}

QObject *QmlExpressionScene::object(const QByteArray &name) const
{
    return m_objects.value(name);
}

QVariant QmlExpressionScene::evaluate(const QString &source, bool *failed)
{
    // With no scope object, names resolve through the root context, where publish() puts the
    // objects.
    QQmlExpression expression(engine.rootContext(), nullptr, source);
    const QVariant value = expression.evaluate();
    // The value alone cannot show a failure, since an expression that gives undefined also yields
    // an invalid QVariant.
    if (failed)
        *failed = expression.hasError();
    if (expression.hasError())
        qWarning() << source << expression.error().toString();
    return value;
}

QStringList QmlExpressionScene::firedBy(const QByteArray &name, const QString &assignment)
{
    // The name must have been published before, as an unknown one gives null.
    QObject *target = object(name);
    // The spies connect here, before the assignment runs. Only signals declared by the object's
    // most derived class are logged, not those of its bases.
    OwnSignalLog log(target, *target->metaObject());
    evaluate(assignment);
    return log.fired();
}

std::optional<QVariant> QmlExpressionScene::valueOf(const QString &source)
{
    bool failed = true;
    const QVariant value = evaluate(source, &failed);
    if (failed)
        return std::nullopt;
    return value;
}
