/*
 * Exercises TableViewModel over a small in-memory source, checking which rows it shows, what it
 * returns and the exact order of its signals. Each test gets fresh rows, a LabelTable that points
 * at the list of rows and a view that points at the table. Tests change the list directly and then
 * tell the view through beginSourceReset, endSourceReset or insertRows. Where notifications
 * matter, a SignalLog is attached after the set-up steps, so it holds what the steps under test
 * caused.
 */
#include "traffic/interception/tablemodel.h"
#include "traffic/interception/tableviewmodel.h"

#include "tablemodeltester.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// A two-column table of labelled rows: "name" (a check box) and "kind" (an
// image), neither with a width. Cells read the object's name and its "kind"
// property; edits write the name, and sorting orders by name.
class LabelTable : public TableModel
{
public:
    // The table works on the caller's list through a pointer, so rows added to or removed from
    // that list later show here without a copy. The three column lists need one entry per column.
    explicit LabelTable(QList<QObject *> *rows) : TableModel(rows)
    {
        m_columnTitles = {QStringLiteral("name"), QStringLiteral("kind")};
        m_columnTypes = {Bool, Image};
        m_sortFlags = {0, 0};
    }

    QString cellText(const int &column, QObject *row) const override
    {
        return column == 0 ? row->objectName()
               : column == 1 ? row->property("kind").toString()
                             : QString();
    }

    bool setCell(const QModelIndex &index, const QVariant &value) override
    {
        // The one value that is turned down, so a test can see how the view handles an edit its
        // source refuses.
        if (value.toString() == QLatin1String("refuse"))
            return false;
        m_rows->at(index.row())->setObjectName(value.toString());
        return true;
    }

    void sortByColumn(int column) override
    {
        // absentSourceOrListIsEmpty sorts a table built on a null list; it leaves here before the
        // sort flag is touched.
        if (!m_rows)
            return;
        // A null entry counts as neither less nor greater than another row, so no name is read
        // through a null pointer.
        std::stable_sort(m_rows->begin(), m_rows->end(), [](QObject *a, QObject *b) {
            return a && b && a->objectName() < b->objectName();
        });
        // The flag alternates 0, 1, 0 from call to call, while the rows are put in ascending order
        // of name each time, whatever the column.
        m_sortFlags[column] = 1 - m_sortFlags.at(column);
    }
};

// Every notification of the view in the order it came.
class SignalLog
{
public:
    // The lambdas hold this without a context object, so the connections last as long as the view.
    // The view must not signal after the log has gone out of scope.
    explicit SignalLog(TableViewModel *view)
    {
        QObject::connect(view, &TableViewModel::filterChanged, [this] { names << "filter"; });
        QObject::connect(view, &TableViewModel::sourceRowCountChanged,
                         [this] { names << "sourceRowCount"; });
        QObject::connect(view, &TableViewModel::rowCountRealChanged,
                         [this] { names << "rowCountReal"; });
        QObject::connect(view, &QAbstractItemModel::modelReset, [this] { names << "reset"; });
        QObject::connect(view, &QAbstractItemModel::headerDataChanged,
                         [this] { names << "header"; });
        QObject::connect(view, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                             // The entry carries the number of roles: a change announced for
                             // DisplayRole and EditRole is logged as "data2".
                             names << QStringLiteral("data%1").arg(roles.size());
                         });
    }
    QStringList names;
};

} // namespace

// Qt Test calls init and cleanup around each data row as well as each plain test, so no row sees
// the edits, filter or widths of another.
class tst_TableViewModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void blankFilterShowsNullRows_data();
    void blankFilterShowsNullRows();
    void filterIsCappedAndSignalsInOrder();
    void rolesAndHeaders_data();
    void rolesAndHeaders();
    void sizeHintCreatesMissingWidth();
    void setColumnWidth_data();
    void setColumnWidth();
    void editUpdatesOrResets_data();
    void editUpdatesOrResets();
    void outOfRangeReadsAreEmpty();
    void sourceResetDefersTheRebuild();
    void endWithoutBeginResetsFully();
    void absentSourceOrListIsEmpty();
    void previewCut_data();
    void previewCut();
    void passesTheModelTester();

private:
    void addRow(const QString &name, const QString &kind);

    QList<QObject *> m_rows;
    std::unique_ptr<LabelTable> m_table;
    std::unique_ptr<TableViewModel> m_view;
};

void tst_TableViewModel::init()
{
    // The expected numbers in the tests rest on this order: source row 0 is beta/stone, row 1 is
    // null, row 2 is Alpha/leaf.
    addRow("beta", "stone");
    m_rows.append(nullptr);
    addRow("Alpha", "leaf");
    m_table = std::make_unique<LabelTable>(&m_rows);
    m_view = std::make_unique<TableViewModel>(m_table.get());
}

void tst_TableViewModel::cleanup()
{
    // The view refers to the table and the table to the list, so they go in that order, before the
    // rows themselves. Deleting the null entry does nothing.
    m_view.reset();
    m_table.reset();
    qDeleteAll(m_rows);
    // The list is a member that outlives the test; without this the next init would append to
    // dangling pointers.
    m_rows.clear();
}

void tst_TableViewModel::addRow(const QString &name, const QString &kind)
{
    auto *row = new QObject;
    row->setObjectName(name);
    row->setProperty("kind", kind);
    m_rows.append(row);
}

void tst_TableViewModel::blankFilterShowsNullRows_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QList<int>>("sourceRows");

    // A blank filter lets everything through, the null row included; any other filter drops the
    // null row, which has no text to match.
    QTest::newRow("empty") << QString() << QList<int>{0, 1, 2};
    QTest::newRow("white space") << QStringLiteral("  \n") << QList<int>{0, 1, 2};
    QTest::newRow("any case") << QStringLiteral("ALPHA") << QList<int>{2};
    QTest::newRow("second column") << QStringLiteral("ston") << QList<int>{0};
    // Row 0 matches by its name, "beta", and row 2 by its kind, "leaf", since "Alpha" has no "e".
    QTest::newRow("both columns") << QStringLiteral("e") << QList<int>{0, 2};
    QTest::newRow("nothing") << QStringLiteral("zzz") << QList<int>{};
}

void tst_TableViewModel::blankFilterShowsNullRows()
{
    QFETCH(QString, filter);
    QFETCH(QList<int>, sourceRows);

    m_view->setFilter(filter);
    QList<int> shown;
    for (int r = 0; r < m_view->rowCount(); ++r)
        shown << m_view->sourceRow(r);
    QCOMPARE(shown, sourceRows);
    QCOMPARE(m_view->rowCountReal(), sourceRows.size());
}

void tst_TableViewModel::filterIsCappedAndSignalsInOrder()
{
    SignalLog log(m_view.get());
    const QString long1500(1500, QLatin1Char('q'));
    m_view->setFilter(long1500);
    QCOMPARE(m_view->filter(), long1500.left(1024));
    // The source is unchanged, so sourceRowCount is missing; the visible rows fall from 3 to 0,
    // hence rowCountReal at the end.
    QCOMPARE(log.names, QStringList({"reset", "filter", "rowCountReal"}));

    log.names.clear();
    // The filter is cut to 1024 characters before it is compared with the current one, so the long
    // text and its first 1024 characters both count as no change.
    m_view->setFilter(long1500);
    m_view->setFilter(long1500.left(1024));
    QCOMPARE(log.names, QStringList());

    // A different filter, so the view resets, but it too matches nothing: the count stays at 0 and
    // rowCountReal is not signalled.
    m_view->setFilter(QStringLiteral("q "));
    QCOMPARE(log.names, QStringList({"reset", "filter"}));
}

void tst_TableViewModel::rolesAndHeaders_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("cell");
    QTest::addColumn<QVariant>("header");

    const QVariant invalid;
    // LabelTable starts with both sort flags at 0, which the view shows as the ascending icon.
    const QString ascending = QStringLiteral("qrc:/svg/order_ascending");
    QTest::newRow("display") << 0 << int(Qt::DisplayRole) << QVariant("beta") << QVariant("name");
    // A cell outside the columns still reads as an empty string, while its header is an invalid
    // variant; QCOMPARE tells the two apart.
    QTest::newRow("display outside") << 2 << int(Qt::DisplayRole) << QVariant(QString())
                                     << invalid;
    QTest::newRow("icon") << 1 << int(Qt::DecorationRole) << QVariant(ascending)
                          << QVariant(ascending);
    QTest::newRow("icon outside") << -1 << int(Qt::DecorationRole) << invalid << invalid;
    QTest::newRow("bool type") << 0 << int(Qt::WhatsThisRole) << QVariant("bool") << invalid;
    QTest::newRow("image type") << 1 << int(Qt::WhatsThisRole) << QVariant("image") << invalid;
    QTest::newRow("type outside") << 2 << int(Qt::WhatsThisRole) << invalid << invalid;
    QTest::newRow("other role") << 0 << int(Qt::ToolTipRole) << invalid << invalid;
}

void tst_TableViewModel::rolesAndHeaders()
{
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, cell);
    QFETCH(QVariant, header);

    QCOMPARE(m_view->data(m_view->index(0, 0).siblingAtColumn(column), role), cell);
    QCOMPARE(m_view->headerData(column, Qt::Horizontal, role), header);
    // Vertical headers give nothing, whatever the role and number.
    QCOMPARE(m_view->headerData(column, Qt::Vertical, role), QVariant());
}

void tst_TableViewModel::sizeHintCreatesMissingWidth()
{
    // The order of these reads matters. The header reports -1 while no width is stored; asking a
    // cell for its size hint stores 0, and from then on the header reports 0.
    QCOMPARE(m_view->headerData(1, Qt::Horizontal, Qt::SizeHintRole), QVariant(-1));
    QCOMPARE(m_view->data(m_view->index(0, 1), Qt::SizeHintRole), QVariant(0));
    QCOMPARE(m_view->headerData(1, Qt::Horizontal, Qt::SizeHintRole), QVariant(0));
    QVERIFY(m_view->setData(m_view->index(0, 1), 45, Qt::SizeHintRole));
    QCOMPARE(m_view->headerData(1, Qt::Horizontal, Qt::SizeHintRole), QVariant(45));
    // The keys are the values of DisplayRole, SizeHintRole and WhatsThisRole; QML delegates reach
    // the roles by these names.
    QCOMPARE(m_view->roleNames(),
             (QHash<int, QByteArray>{{0, "display"}, {13, "colSize"}, {5, "type"}}));
}

void tst_TableViewModel::setColumnWidth_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("notices");

    QTest::newRow("new width") << 0 << 80 << true << QStringList{"header"};
    // A column without a stored width already reads as -1, so setting -1 succeeds without a
    // signal.
    QTest::newRow("automatic equals absent") << 0 << -1 << true << QStringList{};
    // The table has columns 0 and 1, so 2 is the first one past the end.
    QTest::newRow("after the columns") << 2 << 80 << false << QStringList{};
    QTest::newRow("negative column") << -1 << 80 << false << QStringList{};
}

void tst_TableViewModel::setColumnWidth()
{
    QFETCH(int, column);
    QFETCH(int, width);
    QFETCH(bool, accepted);
    QFETCH(QStringList, notices);

    SignalLog log(m_view.get());
    QCOMPARE(m_view->setColumnWidth(column, width), accepted);
    QCOMPARE(log.names, notices);
    if (accepted)
        QCOMPARE(m_view->headerData(column, Qt::Horizontal, Qt::SizeHintRole), QVariant(width));
    // The same width again is no change.
    log.names.clear();
    // This holds for refused columns too: a second refusal is as silent as the first.
    m_view->setColumnWidth(column, width);
    QCOMPARE(log.names, QStringList());
}

void tst_TableViewModel::editUpdatesOrResets_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("notices");
    QTest::addColumn<int>("visibleAfter");

    // Without a filter an edit cannot change which rows are visible, so one dataChanged is enough.
    // With a filter the view resets, and rowCountReal follows only if the row no longer matches,
    // as when "beta" becomes "gamma" and the count goes from 1 to 0.
    QTest::newRow("no filter") << QString() << "gamma" << true << QStringList{"data2"} << 3;
    QTest::newRow("filter, row leaves")
        << "beta" << "gamma" << true << QStringList{"reset", "rowCountReal"} << 0;
    QTest::newRow("filter, row stays") << "beta" << "betamax" << true << QStringList{"reset"}
                                       << 1;
    QTest::newRow("refused") << QString() << "refuse" << false << QStringList{} << 3;
}

void tst_TableViewModel::editUpdatesOrResets()
{
    QFETCH(QString, filter);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    QFETCH(QStringList, notices);
    QFETCH(int, visibleAfter);

    // Set before the log is attached, so the signals of the filter itself are not counted.
    m_view->setFilter(filter);
    SignalLog log(m_view.get());
    QSignalSpy changed(m_view.get(), &QAbstractItemModel::dataChanged);
    QCOMPARE(m_view->setData(m_view->index(0, 0), value), accepted);
    QCOMPARE(log.names, notices);
    QCOMPARE(m_view->rowCountReal(), visibleAfter);
    // Only the unfiltered, accepted edit emits dataChanged; in the other cases the spy stays empty
    // and there is nothing to check.
    if (!changed.isEmpty()) {
        QCOMPARE(changed.first().at(0).toModelIndex(), m_view->index(0, 0));
        QCOMPARE(changed.first().at(2).value<QList<int>>(),
                 QList<int>({Qt::DisplayRole, Qt::EditRole}));
    }
}

void tst_TableViewModel::outOfRangeReadsAreEmpty()
{
    const QVariantMap empty{{"text", QString()}, {"truncated", false}};
    // One row before the first and one after the last: -1 and 3.
    for (int row : {-1, m_view->rowCountReal()}) {
        QCOMPARE(m_view->sourceRow(row), -1);
        QCOMPARE(m_view->getProperty(row, 0), QString());
        QCOMPARE(m_view->getPropertyPreview(row, 0, 10), empty);
        QVERIFY(!m_view->setData(m_view->index(0, 0).siblingAtRow(row), "x"));
    }
    // The null row reads as empty text.
    QCOMPARE(m_view->data(m_view->index(1, 0)).toString(), QString());
    QCOMPARE(m_view->getProperty(1, 0), QString());
    QCOMPARE(m_view->getPropertyPreview(1, 0, 10), empty);
    // An edit under a role the view does not use is answered with true but leaves the text as it
    // was.
    QVERIFY(m_view->setData(m_view->index(0, 0), "x", Qt::ToolTipRole));
    QCOMPARE(m_view->data(m_view->index(0, 0)).toString(), QStringLiteral("beta"));
}

void tst_TableViewModel::sourceResetDefersTheRebuild()
{
    SignalLog log(m_view.get());
    m_view->beginSourceReset();
    // Begin calls are not counted: two of them are ended by the single endSourceReset below.
    m_view->beginSourceReset();
    m_view->setFilter(QStringLiteral("a"));
    QCOMPARE(log.names, QStringList({"filter"}));
    QCOMPARE(m_view->rowCountReal(), 3);

    addRow("delta", "sand");
    // Sorting reaches the source at once, even though the view holds back its own reset. Alpha is
    // now source row 0.
    m_view->sort(0);
    QCOMPARE(m_rows.first()->objectName(), QStringLiteral("Alpha"));
    QVERIFY(m_view->insertRows(0, 1));
    // View row 0 maps to source row 0, so it is Alpha that becomes "beta2".
    QVERIFY(m_view->setData(m_view->index(0, 0), "beta2"));
    QCOMPARE(log.names, QStringList({"filter"}));
    QCOMPARE(m_view->rowCountReal(), 3);
    QCOMPARE(m_view->sourceRowCount(), 4);

    m_view->endSourceReset();
    // The source grew from 3 to 4 rows. The filter "a" now shows beta2, beta and delta but not the
    // null row, so the visible count is 3 as before and rowCountReal stays silent.
    QCOMPARE(log.names, QStringList({"filter", "reset", "sourceRowCount"}));
    QCOMPARE(m_view->rowCountReal(), 3);
    QCOMPARE(m_view->data(m_view->index(0, 0)).toString(), QStringLiteral("beta2"));
}

void tst_TableViewModel::endWithoutBeginResetsFully()
{
    SignalLog log(m_view.get());
    // The row leaves the list before the view is told, so nothing may read through the view until
    // the next line.
    delete m_rows.takeLast();
    m_view->endSourceReset();
    QCOMPARE(log.names, QStringList({"reset", "sourceRowCount", "rowCountReal"}));
    QCOMPARE(m_view->rowCountReal(), 2);

    log.names.clear();
    addRow("omega", "ice");
    // The arguments are ignored: the row is already in the list, and the call just makes the view
    // read it again.
    QVERIFY(m_view->insertRows(-7, 0));
    QCOMPARE(log.names, QStringList({"reset", "sourceRowCount", "rowCountReal"}));
    QCOMPARE(m_view->rowCountReal(), 3);
}

void tst_TableViewModel::absentSourceOrListIsEmpty()
{
    LabelTable withoutList(nullptr);
    TableViewModel overNoList(&withoutList);
    TableViewModel overNothing(nullptr);
    // Both views must answer alike, apart from the columns: a table without a list still has its
    // two, a missing table has none.
    for (TableViewModel *view : {&overNoList, &overNothing}) {
        QCOMPARE(view->rowCount(), 0);
        QCOMPARE(view->sourceRowCount(), 0);
        QCOMPARE(view->sourceRow(0), -1);
        QCOMPARE(view->data(view->index(0, 0)), QVariant(QString()));
        QCOMPARE(view->getPropertyPreview(0, 0, 5),
                 (QVariantMap{{"text", QString()}, {"truncated", false}}));
        view->sort(0);
        view->setFilter(QStringLiteral("x"));
        QCOMPARE(view->rowCountReal(), 0);
    }
    QCOMPARE(overNothing.columnCount(), 0);
    QCOMPARE(overNothing.headerData(0, Qt::Horizontal), QVariant());
    QVERIFY(!overNothing.setColumnWidth(0, 10));
    QCOMPARE(overNoList.columnCount(), 2);
}

void tst_TableViewModel::previewCut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("truncated");

    // One character that takes two UTF-16 units, a surrogate pair. Limits count units, so "ab",
    // this and "c" make 5.
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("fits") << "abc" << 3 << "abc" << false;
    QTest::newRow("cut") << "abcdef" << 2 << "ab" << true;
    QTest::newRow("limit 0") << "abc" << 0 << QString() << true;
    QTest::newRow("negative limit") << "abc" << -1 << QString() << true;
    QTest::newRow("empty") << QString() << 0 << QString() << false;
    // A cut after 3 units would leave half of the pair, so the preview stops at 2; a limit of 4
    // keeps the pair whole and drops only "c".
    QTest::newRow("pair would split") << "ab" + smile + "c" << 3 << "ab" << true;
    QTest::newRow("pair whole") << "ab" + smile + "c" << 4 << "ab" + smile << true;
    QTest::newRow("pair at the start") << smile << 1 << QString() << true;
    QTest::newRow("pair fits") << smile << 2 << smile << false;
}

void tst_TableViewModel::previewCut()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(QString, shown);
    QFETCH(bool, truncated);

    // Written to the row behind the view's back: the preview reads the source when asked, so no
    // reset is needed.
    m_rows.first()->setObjectName(text);
    const QVariantMap preview = m_view->getPropertyPreview(0, 0, limit);
    QCOMPARE(preview, (QVariantMap{{"text", shown}, {"truncated", truncated}}));
}

void tst_TableViewModel::passesTheModelTester()
{
    // The tester has to stay alive through the steps below, which take the view through filtered
    // and plain edits, a sort, a width change and both kinds of reset.
    const auto tester = testTableModel(m_view.get());
    m_view->setFilter(QStringLiteral("a"));
    m_view->sort(0);
    m_view->setData(m_view->index(0, 0), "alpha");
    m_view->setFilter(QString());
    m_view->setData(m_view->index(0, 0), "alpha2");
    m_view->setColumnWidth(1, 30);
    m_view->beginSourceReset();
    addRow("zeta", "mud");
    m_view->endSourceReset();
    m_view->insertRows(0, 1);
    // Three rows from init and "zeta"; insertRows added none of its own.
    QCOMPARE(m_view->rowCountReal(), 4);
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_GUILESS_MAIN(tst_TableViewModel)
#include "tst_tableviewmodel.moc"
