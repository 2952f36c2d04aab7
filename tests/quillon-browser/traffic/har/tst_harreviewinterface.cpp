/*
 * Checks the interface of HarReviewModel on two levels. Most tests read the static meta-object
 * without creating a model and compare signals, invokable methods, properties and enumerations
 * with literal tables in index order. The last two use a live model: one compares its role names
 * with the shared name list, the other loads a one-entry file, lets a real QML delegate bind to
 * every name in that list and compares what it sees with the same row read through get(). Any
 * reordering, renaming or insertion in the class has to be matched here.
 */
#include "traffic/har/harreviewmodel.h"

#include "hardocument.h"
#include "signalwait.h"

#include <QMetaEnum>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What QML sees of the HAR review model: the screen binds by meta-object index
// and by role name, so the order and the names are the interface.
namespace {

// Order counts: the name at position n belongs to the role MethodRole + n, so "method" is 257 and
// "failed" 272.
const QStringList RoleNames = {
    "method",          "url",
    "host",            "status",
    "statusText",      "mimeType",
    "transferSize",    "durationMs",
    "startedDateTime", "startedOffsetMs",
    "waterfallStartRatio", "waterfallWidthRatio",
    "requestHeaders",  "responseHeaders",
    "timings",         "failed"};

// The members a class declares itself, from the offset of its own part.
QMetaMethod ownMethod(int index)
{
    const QMetaObject &meta = HarReviewModel::staticMetaObject;
    // The offset skips what the base classes declare, so these indices stay the same when a base
    // class gains members. An index past the end gives an invalid method with an empty signature,
    // which fails the comparison instead of crashing.
    return meta.method(meta.methodOffset() + index);
}

QMetaProperty ownProperty(int index)
{
    const QMetaObject &meta = HarReviewModel::staticMetaObject;
    return meta.property(meta.propertyOffset() + index);
}

} // namespace

class tst_HarReviewInterface : public QObject
{
    Q_OBJECT

private slots:
    void declaresItsMembersInOrder();
    void signalsInIndexOrder_data();
    void signalsInIndexOrder();
    void invokablesInIndexOrder_data();
    void invokablesInIndexOrder();
    void propertiesInIndexOrder_data();
    void propertiesInIndexOrder();
    void enumerationsAreRegistered();
    void roleNamesAreExactlyTheSixteen();
    void qmlDelegateBindsEveryRole();
};

void tst_HarReviewInterface::declaresItsMembersInOrder()
{
    const QMetaObject &meta = HarReviewModel::staticMetaObject;
    // Eleven signals and four invokable methods. The rows further down look up fixed indices and
    // would not notice a member appended at the end; these totals do.
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 15);
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 23);
    QCOMPARE(meta.enumeratorCount() - meta.enumeratorOffset(), 2);
}

void tst_HarReviewInterface::signalsInIndexOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("signature");
    // The position in the list is the expected index, 0 to 10. A signal inserted in the middle
    // shifts all later ones, so every row after it fails, not just one.
    const QList<QByteArray> names = {
        "loadedChanged",      "loadingChanged",           "errorStringChanged",
        "sourceChanged",      "summaryChanged",           "countChanged",
        "filterChanged",      "rawResponseChanged",       "rawResponseLoadingChanged",
        "rawResponseErrorChanged", "sortChanged"};
    // The parentheses are part of a method signature, and with nothing between them they also
    // state that the signals carry no arguments.
    for (int index = 0; index < names.size(); ++index)
        QTest::newRow(names.at(index).constData()) << index << names.at(index) + "()";
}

void tst_HarReviewInterface::signalsInIndexOrder()
{
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    const QMetaMethod method = ownMethod(index);
    QCOMPARE(method.methodSignature(), signature);
    QCOMPARE(method.methodType(), QMetaMethod::Signal);
}

// The indices go on at 11 because the meta-object lists signals before other methods. A new signal
// therefore moves all four of these rows as well.
void tst_HarReviewInterface::invokablesInIndexOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("signature");
    QTest::addColumn<QByteArray>("returnType");
    QTest::addColumn<QByteArray>("parameterName");
    QTest::newRow("get") << 11 << QByteArray("get(int)") << QByteArray("QVariantMap")
                         << QByteArray("row");
    QTest::newRow("loadRawResponse") << 12 << QByteArray("loadRawResponse(int)")
                                     << QByteArray("void") << QByteArray("row");
    QTest::newRow("clearRawResponse") << 13 << QByteArray("clearRawResponse()")
                                      << QByteArray("void") << QByteArray();
    QTest::newRow("sortByColumn") << 14 << QByteArray("sortByColumn(int)") << QByteArray("void")
                                  << QByteArray("column");
}

void tst_HarReviewInterface::invokablesInIndexOrder()
{
    QFETCH(int, index);
    QFETCH(QByteArray, signature);
    QFETCH(QByteArray, returnType);
    QFETCH(QByteArray, parameterName);
    const QMetaMethod method = ownMethod(index);
    QCOMPARE(method.methodSignature(), signature);
    // Method is the type of a Q_INVOKABLE function; a slot would be reported as Slot even though
    // QML could call it just the same.
    QCOMPARE(method.methodType(), QMetaMethod::Method);
    QCOMPARE(method.access(), QMetaMethod::Public);
    QCOMPARE(QByteArray(method.typeName()), returnType);
    // value(0) gives an empty array when there are no parameters, so clearRawResponse needs no
    // case of its own. The names are compared because they, too, are stored in the meta-object.
    QCOMPARE(method.parameterNames().value(0), parameterName);
}

void tst_HarReviewInterface::propertiesInIndexOrder_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("notify");
    // Name, type and notify signal. Several properties share a signal: summaryChanged announces
    // the totals together, and rawResponseChanged everything about a loaded body, so one emission
    // makes QML read the whole group again.
    const QList<QList<QByteArray>> properties = {
        {"loaded", "bool", "loadedChanged"},
        {"loading", "bool", "loadingChanged"},
        {"errorString", "QString", "errorStringChanged"},
        {"fileName", "QString", "sourceChanged"},
        {"sourcePath", "QString", "sourceChanged"},
        {"totalRequestCount", "int", "summaryChanged"},
        {"visibleRequestCount", "int", "countChanged"},
        {"errorCount", "int", "summaryChanged"},
        {"totalDurationMs", "double", "summaryChanged"},
        {"totalTransferredBytes", "qlonglong", "summaryChanged"},
        {"truncated", "bool", "summaryChanged"},
        {"filter", "QString", "filterChanged"},
        {"rawResponseLoaded", "bool", "rawResponseChanged"},
        {"rawResponseLoading", "bool", "rawResponseLoadingChanged"},
        {"rawResponseError", "QString", "rawResponseErrorChanged"},
        {"rawResponseText", "QString", "rawResponseChanged"},
        {"rawResponseTruncated", "bool", "rawResponseChanged"},
        {"rawResponseBinary", "bool", "rawResponseChanged"},
        {"rawResponseDownloadAvailable", "bool", "rawResponseChanged"},
        {"rawResponseSuggestedFileName", "QString", "rawResponseChanged"},
        {"rawResponseCaptureTruncated", "bool", "rawResponseChanged"},
        {"sortColumn", "int", "sortChanged"},
        {"sortOrder", "Qt::SortOrder", "sortChanged"}};
    for (int index = 0; index < properties.size(); ++index) {
        const QList<QByteArray> &property = properties.at(index);
        QTest::newRow(property.at(0).constData())
            << index << property.at(0) << property.at(1) << property.at(2);
    }
}

void tst_HarReviewInterface::propertiesInIndexOrder()
{
    QFETCH(int, index);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, notify);
    const QMetaProperty property = ownProperty(index);
    QCOMPARE(QByteArray(property.name()), name);
    QCOMPARE(QByteArray(property.typeName()), type);
    // name() is the bare signal name, unlike methodSignature(), so the table has no parentheses
    // here. A property without a notify signal would give an empty name and fail.
    QCOMPARE(property.notifySignal().name(), notify);
    QVERIFY(property.isReadable());
    // Compares both ways: filter must be writable and every other property must not be. Sorting,
    // for instance, is changed through sortByColumn() and merely reported by sortColumn and
    // sortOrder.
    QCOMPARE(property.isWritable(), name == "filter");
    QVERIFY(property.isDesignable());
    QVERIFY(property.isScriptable());
    QVERIFY(property.isStored());
    QVERIFY(!property.isConstant());
}

// The two enumerations are looked up by position as well, so the order in which the class
// registers them is fixed too.
void tst_HarReviewInterface::enumerationsAreRegistered()
{
    const QMetaObject &meta = HarReviewModel::staticMetaObject;
    const QMetaEnum role = meta.enumerator(meta.enumeratorOffset());
    const QMetaEnum column = meta.enumerator(meta.enumeratorOffset() + 1);
    QCOMPARE(QByteArray(role.name()), QByteArray("Role"));
    QCOMPARE(QByteArray(column.name()), QByteArray("SortColumn"));
    QVERIFY(!role.isFlag());
    QVERIFY(!column.isFlag());
    QCOMPARE(role.keyCount(), 16);
    // Qt::UserRole is 256 and the roles start one above it, clear of Qt's own. Sixteen keys from
    // 257 run to 272, so the two end values and the count together rule out a gap.
    QCOMPARE(role.keyToValue("MethodRole"), 257);
    QCOMPARE(role.keyToValue("FailedRole"), 272);
    // The columns count from 0, so the last one is 7 and SortColumnCount, as 8, is their number
    // and not a column itself.
    QCOMPARE(column.keyToValue("WaterfallColumn"), 7);
    QCOMPARE(column.keyToValue("SortColumnCount"), 8);
    QCOMPARE(QByteArray(QMetaType::fromType<HarReviewModel::Role>().name()),
             QByteArray("HarReviewModel::Role"));
    QCOMPARE(QByteArray(QMetaType::fromType<HarReviewModel::SortColumn>().name()),
             QByteArray("HarReviewModel::SortColumn"));
    // Streaming to debug goes through the registered enumeration.
    QString streamed;
    // The temporary QDebug is destroyed at the end of this statement, which flushes it, so the
    // string is complete when the next line reads it.
    QDebug(&streamed) << HarReviewModel::StatusColumn;
    QVERIFY2(streamed.contains(QLatin1String("StatusColumn")), qPrintable(streamed));
    // Index 22 is sortOrder, the last row of the property table, whose type is Qt's enumeration
    // and not one of the model's.
    QVERIFY(ownProperty(22).isEnumType());
}

void tst_HarReviewInterface::roleNamesAreExactlyTheSixteen()
{
    HarReviewModel model;
    const QHash<int, QByteArray> roles = model.roleNames();
    // Equal size plus every expected name at its own number leaves no room for extra roles. The
    // names a Qt model offers by default, such as "display", must therefore be replaced and not
    // extended.
    QCOMPARE(roles.size(), RoleNames.size());
    for (int index = 0; index < RoleNames.size(); ++index)
        QCOMPARE(QString::fromLatin1(roles.value(HarReviewModel::MethodRole + index)),
                 RoleNames.at(index));
    QVERIFY(!roles.contains(Qt::DisplayRole));
}

// A delegate reads every role of a real row by name, and "display" is no role.
void tst_HarReviewInterface::qmlDelegateBindsEveryRole()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    HarReviewModel model;
    model.load(HarDocument::write(dir, QStringLiteral("one.har"),
                                  {HarDocument::entry(QStringLiteral("https://one.example/a"))}));
    // Loading finishes later, through the event loop, so the row exists only after loading has
    // gone back to false; the wait gives up after ten seconds.
    QVERIFY(SignalWait::until(
        &model, &HarReviewModel::loadingChanged, [&model] { return !model.loading(); }, 10000));
    QCOMPARE(model.rowCount(), 1);

    QQmlEngine engine;
    // Set before the component is created, because the bindings are evaluated during creation. The
    // model is declared before the engine and so outlives it, as the engine keeps just a pointer
    // to it.
    engine.rootContext()->setContextProperty(QStringLiteral("harReviewModel"), &model);
    // Builds one line per role, for example "property var urlValue: url". The suffix matters: a
    // property named like the role would hide it, and the binding would refer to itself.
    QString bindings;
    for (const QString &name : RoleNames)
        bindings += QStringLiteral("property var %1Value: %1\n").arg(name);
    QQmlComponent component(&engine);
    // Instantiator creates delegates from a model without any visual item or window. Using typeof
    // on the undeclared name gives 'undefined', whereas reading it directly would raise a
    // reference error.
    component.setData(QStringLiteral("import QtQml\nimport QtQml.Models\n"
                                     "Instantiator { model: harReviewModel\n"
                                     "delegate: QtObject {\n%1"
                                     "property bool hasDisplay: typeof display !== 'undefined'\n"
                                     "} }")
                          .arg(bindings)
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> root(component.create());
    QVERIFY2(root, qPrintable(component.errorString()));
    QObject *delegate = nullptr;
    // objectAt is called by name since the root is known here just as a QObject. If the call
    // fails, the pointer stays null and the next check reports it. The delegate belongs to the
    // instantiator and must not be deleted here.
    QMetaObject::invokeMethod(root.get(), "objectAt", Q_RETURN_ARG(QObject *, delegate),
                              Q_ARG(int, 0));
    QVERIFY(delegate);
    // The row from get() uses the role names as keys, so the same values are compared over two
    // routes: role lookup in the delegate and the invokable method.
    const QVariantMap row = model.get(0);
    for (const QString &name : RoleNames) {
        QVERIFY2(row.contains(name), qPrintable(name));
        QCOMPARE(delegate->property(qPrintable(name + QStringLiteral("Value"))), row.value(name));
    }
    // Two missing values would also compare equal above, so one known value is checked against the
    // loaded file.
    QCOMPARE(delegate->property("urlValue").toString(), QStringLiteral("https://one.example/a"));
    QVERIFY(!delegate->property("hasDisplay").toBool());
}

QTEST_MAIN(tst_HarReviewInterface)
#include "tst_harreviewinterface.moc"
