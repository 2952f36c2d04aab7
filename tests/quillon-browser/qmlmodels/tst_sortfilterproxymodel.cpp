/*
 * Compiles small QML snippets into proxies with JavaScript filters, sets each over a four-row
 * source model and compares the names that stay visible, in order. Tests get their proxy from
 * makeProxy, which refills the shared source and hands back an object the caller owns, and read it
 * through names. initTestCase has to run before that, as it registers the QML types and names the
 * roles the filters ask for. The tests then change the source, or an input of the filter function,
 * and look at the same proxy again.
 */
#include "qmlmodels/sortfilterproxymodel.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

// The stand-in for the newer Qt's QML proxy: QML filter functions over a source model's rows,
// given the roles they name, in the source's order, refiltered as rows come and as asked.
class tst_SortFilterProxyModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filters_data();
    void filters();
    void insertedAndChangedRowsAreFiltered();
    void invalidateRunsTheFunctionAgain();
    void roleNamesLimitWhatTheFunctionSees();
    void functionErrorHidesTheRow();

private:
    // A proxy made in QML over m_source, with the filters' QML text.
    std::unique_ptr<SortFilterProxyModel> makeProxy(const QByteArray &filters);
    QStringList names(const QAbstractItemModel &model) const;

    // Engine and source outlive the proxies, which are locals of the test functions.
    QQmlEngine m_engine;
    QStandardItemModel m_source;
};

namespace {

constexpr int NameRole = Qt::UserRole + 1;
constexpr int KindRole = Qt::UserRole + 2;

// The item comes back without an owner; appendRow or insertRow hands it to the model, which
// deletes it.
QStandardItem *item(const QString &name, const QString &kind)
{
    auto *row = new QStandardItem;
    row->setData(name, NameRole);
    row->setData(kind, KindRole);
    return row;
}

} // namespace

void tst_SortFilterProxyModel::initTestCase()
{
    // The import in makeProxy's QML text resolves only once the types are registered.
    SortFilterProxyModel::registerQmlTypes();
    // Set once for all tests: the clear() in makeProxy drops the items but keeps the role names.
    m_source.setItemRoleNames({{NameRole, "name"}, {KindRole, "kind"}});
}

// Gives null, with the component's errors logged, if the text does not compile or its root is not
// the proxy; callers check for that before use.
std::unique_ptr<SortFilterProxyModel> tst_SortFilterProxyModel::makeProxy(const QByteArray &filters)
{
    // Drops rows that an earlier test added or changed.
    m_source.clear();
    // Out of order on purpose: the proxy keeps the source's order.
    for (const auto &[name, kind] : {std::pair{"delta", "b"}, std::pair{"alpha", "a"},
                                     std::pair{"charlie", "a"}, std::pair{"bravo", "b"}})
        m_source.appendRow(item(QString::fromLatin1(name), QString::fromLatin1(kind)));
    QQmlComponent component(&m_engine);
    // The filters' text becomes the body of the proxy object, so an empty text makes a proxy
    // without filters.
    component.setData("import QtQml\nimport Sablonet.QmlModels 1.0\nSortFilterProxyModel {\n"
                          + filters + "\n}",
                      QUrl());
    // The caller owns what create() returns. Held as a plain QObject until the cast has proved its
    // type, a root of another type is deleted on the early return.
    std::unique_ptr<QObject> made(component.create());
    auto *proxy = qobject_cast<SortFilterProxyModel *>(made.get());
    if (!proxy) {
        qWarning() << component.errorString();
        return {};
    }
    // Without the release, both made and the returned pointer would delete the proxy.
    made.release();
    proxy->setModel(&m_source);
    return std::unique_ptr<SortFilterProxyModel>(proxy);
}

QStringList tst_SortFilterProxyModel::names(const QAbstractItemModel &model) const
{
    QStringList shown;
    for (int row = 0; row < model.rowCount(); ++row)
        shown << model.index(row, 0).data(NameRole).toString();
    return shown;
}

void tst_SortFilterProxyModel::filters_data()
{
    QTest::addColumn<QByteArray>("filters");
    QTest::addColumn<QStringList>("shown");

    const QStringList all{"delta", "alpha", "charlie", "bravo"};
    QTest::newRow("no filter") << QByteArray() << all;
    // A filter that defines no function accepts the rows instead of hiding them.
    QTest::newRow("filter without function")
        << QByteArray("FunctionFilter { roleNames: ['kind'] }") << all;
    QTest::newRow("one filter")
        << QByteArray("FunctionFilter { roleNames: ['kind']\n"
                      "function filter(data) { return data.kind === 'a' } }")
        << QStringList{"alpha", "charlie"};
    QTest::newRow("every filter must accept")
        << QByteArray("FunctionFilter { roleNames: ['kind']\n"
                      "function filter(data) { return data.kind === 'a' } }\n"
                      "FunctionFilter { roleNames: ['name']\n"
                      "function filter(data) { return data.name.startsWith('c') } }")
        << QStringList{"charlie"};
    // The function answers with a number: indexOf gives -1 for bravo, so the sum is 0 and the row
    // is hidden, while delta gives 3, alpha 2 and charlie 5.
    QTest::newRow("truthy answers")
        << QByteArray("FunctionFilter { roleNames: ['name']\n"
                      "function filter(data) { return data.name.indexOf('l') + 1 } }")
        << QStringList{"delta", "alpha", "charlie"};
}

void tst_SortFilterProxyModel::filters()
{
    QFETCH(QByteArray, filters);
    QFETCH(QStringList, shown);

    const auto proxy = makeProxy(filters);
    QVERIFY(proxy);
    QAbstractItemModelTester tester(proxy.get());
    QCOMPARE(names(*proxy), shown);
}

void tst_SortFilterProxyModel::insertedAndChangedRowsAreFiltered()
{
    const auto proxy = makeProxy("FunctionFilter { roleNames: ['kind']\n"
                                 "function filter(data) { return data.kind === 'a' } }");
    QVERIFY(proxy);
    // Attached before the source changes, so the tester also checks the signals the proxy emits
    // for the inserts, data changes and removal below.
    QAbstractItemModelTester tester(proxy.get());
    m_source.appendRow(item(QStringLiteral("echo"), QStringLiteral("a")));
    m_source.appendRow(item(QStringLiteral("foxtrot"), QStringLiteral("b")));
    m_source.insertRow(0, item(QStringLiteral("golf"), QStringLiteral("a")));
    QCOMPARE(names(*proxy), (QStringList{"golf", "alpha", "charlie", "echo"}));
    // With golf inserted at row 0, item 1 is delta and item 2 is alpha. No invalidate() follows:
    // the data change alone must show the one and hide the other.
    m_source.item(1)->setData(QStringLiteral("a"), KindRole); // delta
    m_source.item(2)->setData(QStringLiteral("b"), KindRole); // alpha
    QCOMPARE(names(*proxy), (QStringList{"golf", "delta", "charlie", "echo"}));
    m_source.removeRow(0);
    QCOMPARE(names(*proxy), (QStringList{"delta", "charlie", "echo"}));
}

// The predicate's inputs live in QML; changing them filters nothing until invalidate().
void tst_SortFilterProxyModel::invalidateRunsTheFunctionAgain()
{
    // Inside the function, data.kind is the row's value and the bare kind is the filter's own
    // property.
    const auto proxy = makeProxy("FunctionFilter { objectName: 'byKind'; property string kind: 'a'\n"
                                 "roleNames: ['kind']\n"
                                 "function filter(data) { return data.kind === kind } }");
    QVERIFY(proxy);
    // Found by its objectName, which works only while the filter is a QObject child of the proxy.
    auto *filter = proxy->findChild<FunctionFilter *>(QStringLiteral("byKind"));
    QVERIFY(filter);
    QCOMPARE(names(*proxy), (QStringList{"alpha", "charlie"}));
    filter->setProperty("kind", QStringLiteral("b"));
    QCOMPARE(names(*proxy), (QStringList{"alpha", "charlie"}));
    filter->invalidate();
    QCOMPARE(names(*proxy), (QStringList{"delta", "bravo"}));
    filter->setProperty("kind", QStringLiteral("a"));
    // Called by name, as QML would: invokeMethod returns false if the proxy does not expose
    // invalidate() to the meta-object system.
    QVERIFY(QMetaObject::invokeMethod(proxy.get(), "invalidate"));
    QCOMPARE(names(*proxy), (QStringList{"alpha", "charlie"}));
}

void tst_SortFilterProxyModel::roleNamesLimitWhatTheFunctionSees()
{
    // The kind role exists in the source but was not asked for, so it is absent. The unknown
    // 'missing' still gets a key, with the value undefined, which makes two keys. The length test
    // hides charlie, with seven letters, and so proves that the function ran.
    const auto proxy = makeProxy(
        "FunctionFilter { roleNames: ['name', 'missing']\n"
        "function filter(data) { return data.kind === undefined && data.missing === undefined"
        " && Object.keys(data).length === 2 && data.name.length === 5 } }");
    QVERIFY(proxy);
    QCOMPARE(names(*proxy), (QStringList{"delta", "alpha", "bravo"}));
}

void tst_SortFilterProxyModel::functionErrorHidesTheRow()
{
    // The error costs alpha its row and no more: charlie and bravo, which come after it, are still
    // judged by the function.
    const auto proxy = makeProxy("FunctionFilter { roleNames: ['name']\n"
                                 "function filter(data) { if (data.name === 'alpha') "
                                 "throw new Error('no'); return true } }");
    QVERIFY(proxy);
    QCOMPARE(names(*proxy), (QStringList{"delta", "charlie", "bravo"}));
}

QTEST_GUILESS_MAIN(tst_SortFilterProxyModel)

#include "tst_sortfilterproxymodel.moc"
