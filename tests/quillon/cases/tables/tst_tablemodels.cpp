/*
 * Checks what the table view models for cases, acquisitions and evidence hand to a view: padded
 * row counts, cell texts, header titles, sort order, column widths and change signals. Each test
 * fills row objects, passes them to a TableViewModel wrapped around one concrete table model, and
 * reads the result back through data(), headerData() or signal spies. Some tests also reach
 * through tableModel() to read or set the rows, widths, kinds and sort flags that the view model
 * works from. Every test builds its own model, so no state passes from one to the next.
 */
#include "cases/tables/acquisitiontablemodel.h"
#include "cases/tables/casetablemodel.h"
#include "cases/tables/evidencetablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMetaClassInfo>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const int RoleDisplay = Qt::DisplayRole;
const int RoleDecoration = Qt::DecorationRole;
// The role is a bare number here, and roleNamesAndMetaObject() ties the same 5 to the name "type".
const int RoleType = 5;
const int RoleColSize = Qt::SizeHintRole;
// Qt::UserRole is 256, so this is the 257 that roleNamesAndMetaObject() expects under
// "integrityAltered".
const int RoleAltered = Qt::UserRole + 1;
const QString Descending = QStringLiteral("qrc:/svg/order_descending");
const QString Ascending = QStringLiteral("qrc:/svg/order_ascending");

// Builds a UTC time from ISO text that carries no zone. Text that is no date, such as the "9" or
// "apple" that sorting() passes in, gives an invalid QDateTime instead of an error.
QDateTime utc(const QString &text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    // Text without an offset is parsed as local time. Changing the spec keeps the clock reading
    // and only relabels it, so 10:00 stays 10:00 on every machine; a conversion would shift it by
    // the local offset.
    time.setTimeSpec(Qt::UTC);
    return time;
}

// Row objects of one test, deleted with it.
class Rows
{
public:
    // The tests that use this class declare it before the model. Locals are destroyed in reverse
    // order, so the model goes first and never outlives the rows it points to.
    ~Rows() { qDeleteAll(m_objects); }

    // The external id is derived from the internal one, so a test can tell the two columns apart:
    // "C-1" gives "EXT C-1".
    Case *addCase(const QString &id, const QString &description = QString())
    {
        auto *item = keep(new Case());
        item->setInternalId(id);
        item->setExternalId(QStringLiteral("EXT ") + id);
        item->setDescription(description);
        return item;
    }
    // The duration is not stored as such but set as the distance between start and end. 3723000 ms
    // from 10:00:00 gives an end of 11:02:03.
    Acquisition *addAcquisition(const QString &id, qint64 durationMs = 0)
    {
        auto *acquisition = keep(new Acquisition());
        acquisition->setUid(id);
        acquisition->setStartedAt(utc(QStringLiteral("2024-01-01T10:00:00")));
        acquisition->setEndedAt(acquisition->startedAt().addMSecs(durationMs));
        return acquisition;
    }
    Evidence *addEvidence(const QString &id)
    {
        auto *evidence = keep(new Evidence());
        evidence->setUid(id);
        return evidence;
    }
    // Hands back the pointer with its own type while the list holds it as a QObject. An object
    // passed in here must not be deleted elsewhere, or the destructor would delete it a second
    // time.
    template <typename T>
    T *keep(T *object)
    {
        m_objects.append(object);
        return object;
    }
    QList<QObject *> all() const { return m_objects; }

private:
    QList<QObject *> m_objects;
};

// Reads one column through data(), as a view would, but stops at the real row count. The filler
// rows are left out, so the expected lists hold just the rows a test put in.
QStringList column(const TableViewModel &model, int col)
{
    QStringList texts;
    for (int row = 0; row < model.rowCountReal(); ++row)
        texts << model.data(model.index(row, col), RoleDisplay).toString();
    return texts;
}

std::unique_ptr<TableViewModel> caseModel()
{
    return std::make_unique<TableViewModel>(
        QSharedPointer<CaseTableModel>::create());
}

std::unique_ptr<TableViewModel> acquisitionModel()
{
    return std::make_unique<TableViewModel>(QSharedPointer<AcquisitionTableModel>::create());
}

std::unique_ptr<TableViewModel> evidenceModel()
{
    return std::make_unique<TableViewModel>(QSharedPointer<EvidenceTableModel>::create());
}

// Returns a copy of the map, which is keyed by column index. A test can keep it as a snapshot from
// before a change; to alter a width it has to write to tableModel()->columnWidths itself.
QMap<int, int> columnWidths(const TableViewModel &model)
{
    return model.tableModel()->columnWidths;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table of the test with the same name, which then runs once per row, so both names must
// change together.
class TestTableModels : public QObject
{
    Q_OBJECT

private slots:
    void rowCounts_data();
    void rowCounts();
    void fillerRowsAndColumnRoles();
    void roleNamesAndMetaObject();
    void headersAndTitles_data();
    void headersAndTitles();
    void caseStates_data();
    void caseStates();
    void acquisitionCountPendingThenLoaded();
    void acquisitionCells_data();
    void acquisitionCells();
    void evidenceCells();
    void sorting_data();
    void sorting();
    void setItemsSortsDescendingByFirstColumn();
    void widths_data();
    void widths();
    void setDataOtherRoleChangesNothing();
    void refreshNotifications();
    void addItemPutsFirst();
    void clearDeletesRows();
};

// Up to ten rows the table is padded to ten. Above that it shows one row more than it holds: 11
// gives 12 and 20 gives 21. The case of exactly ten pins the border, where no extra row appears.
void TestTableModels::rowCounts_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("shown");
    QTest::newRow("empty") << 0 << 10;
    QTest::newRow("one") << 1 << 10;
    QTest::newRow("ten") << 10 << 10;
    QTest::newRow("eleven") << 11 << 12;
    QTest::newRow("twenty") << 20 << 21;
}

void TestTableModels::rowCounts()
{
    QFETCH(int, rows);
    QFETCH(int, shown);
    Rows objects;
    auto model = caseModel();
    QList<QObject *> items;
    // The index is written with two digits, so the ids differ from each other and all have the
    // same length.
    for (int i = 0; i < rows; ++i)
        items << objects.addCase(QStringLiteral("C-20240101-1200%1000UTC").arg(i, 2, 10, QChar('0')));
    model->setItems(items);
    QCOMPARE(model->rowCount(), shown);
    QCOMPARE(model->rowCountReal(), rows);
    // The property is read by name as well, because QML goes through the property system and not
    // through the C++ method.
    QCOMPARE(model->property("rowCountReal").toInt(), rows);
    QCOMPARE(model->columnCount(), 6);
    // A cell has no children. A flat table must answer 0 for a valid parent, or a view could take
    // it for a tree.
    QCOMPARE(model->rowCount(model->index(0, 0)), 0);
}

// Filler rows have empty cells and no altered mark; decoration, type and
// width depend on the column alone.
void TestTableModels::fillerRowsAndColumnRoles()
{
    Rows objects;
    auto model = caseModel();
    Case *altered = objects.addCase(QStringLiteral("C-20240101-120000000UTC"));
    altered->setProperty("integrityAltered", true);
    model->setItems({altered});
    QCOMPARE(model->data(model->index(0, 0), RoleDisplay).toString(), altered->internalId());
    QCOMPARE(model->data(model->index(0, 0), RoleAltered), QVariant(true));
    // One real row leaves rows 1 to 9 as filler. Their display value has to be an empty string and
    // not an invalid QVariant, and their altered mark a real false, so that a delegate gets a
    // value of the usual type.
    for (int row = 1; row < 10; ++row) {
        for (int col = 0; col < 6; ++col) {
            const QModelIndex cell = model->index(row, col);
            QCOMPARE(model->data(cell, RoleDisplay), QVariant(QString()));
            QCOMPARE(model->data(cell, RoleAltered), QVariant(false));
        }
    }
    // The -1 of the last column is not a pixel width but marks the column that takes the remaining
    // space.
    const QList<int> expectedWidths = {200, 200, 150, 150, 100, -1};
    for (int col = 0; col < 6; ++col) {
        for (int row = 0; row < 10; ++row) {
            const QModelIndex cell = model->index(row, col);
            // setItems() has sorted by column 0 in descending order, so that column alone shows
            // the descending arrow. The filler rows carry it too, since a header may ask any row.
            QCOMPARE(model->data(cell, RoleDecoration), QVariant(col == 0 ? Descending : Ascending));
            QCOMPARE(model->data(cell, RoleType), QVariant(QStringLiteral("text")));
            QCOMPARE(model->data(cell, RoleColSize), QVariant(expectedWidths.at(col)));
            QVERIFY(!model->data(cell, Qt::ToolTipRole).isValid());
        }
    }
    // An image column says so.
    model->tableModel()->columnKinds[1] = TableModel::Image;
    // Row 7 is filler, so the kind must come from the column. The change is visible at once
    // because data() looks the kind up on each call.
    QCOMPARE(model->data(model->index(7, 1), RoleType), QVariant(QStringLiteral("image")));
}

void TestTableModels::roleNamesAndMetaObject()
{
    auto model = evidenceModel();
    // QML delegates bind to these names, so renaming one breaks them without a compile error. The
    // whole hash is compared, so an added role fails here too; the decoration role is answered by
    // data() but has no name in this list.
    const QHash<int, QByteArray> expected = {
        {0, "display"}, {257, "integrityAltered"}, {13, "colSize"}, {5, "type"}};
    QCOMPARE(model->roleNames(), expected);
    const QMetaObject *meta = model->metaObject();
    const QMetaClassInfo element = meta->classInfo(meta->indexOfClassInfo("QML.Element"));
    QCOMPARE(QByteArray(element.value()), QByteArray("auto"));
    const QMetaClassInfo added = meta->classInfo(meta->indexOfClassInfo("QML.AddedInVersion"));
    QCOMPARE(QByteArray(added.value()), QByteArray("65281"));
    const QMetaProperty real = meta->property(meta->indexOfProperty("rowCountReal"));
    // A constant property without a notify signal is not read again by a QML binding when rows
    // come or go. Code that needs the current count has to ask for it anew.
    QVERIFY(real.isConstant());
    QVERIFY(!real.isWritable());
    QVERIFY(!real.hasNotifySignal());
    QVERIFY(!model->parent());
}

void TestTableModels::headersAndTitles_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("titles");
    QTest::newRow("cases") << "cases"
                           << QStringList{"Internal Case ID", "External Case ID", "Status",
                                          "Date", "No. Acq.", "Description"};
    QTest::newRow("acquisitions")
        << "acquisitions"
        << QStringList{"ID", "Type", "Name", "Date", "Duration", "Size", "Version",
                       "Description"};
    QTest::newRow("evidence") << "evidence"
                              << QStringList{"Evidence ID", "Type", "Time stamp",
                                             "Investigator", "Domain", "URL"};
}

void TestTableModels::headersAndTitles()
{
    QFETCH(QString, table);
    QFETCH(QStringList, titles);
    // Any table name other than the first two selects the evidence model, so a misspelt name in
    // the data rows would surface as wrong titles and not as an unknown table.
    auto model = table == "cases"          ? caseModel()
                 : table == "acquisitions" ? acquisitionModel()
                                           : evidenceModel();
    QCOMPARE(model->columnCount(), titles.size());
    for (int col = 0; col < titles.size(); ++col) {
        QCOMPARE(model->headerData(col, Qt::Horizontal, RoleDisplay).toString(), titles.at(col));
        // The orientation makes no difference: the section number is taken as a column in both
        // cases.
        QCOMPARE(model->headerData(col, Qt::Vertical, RoleDisplay).toString(), titles.at(col));
        QVERIFY(!model->headerData(col, Qt::Horizontal, RoleDecoration).isValid());
    }
    // One past the end and -1 are both answered with an empty string, so a caller needs no range
    // check of its own.
    QCOMPARE(model->headerData(titles.size(), Qt::Horizontal, RoleDisplay), QVariant(QString()));
    QCOMPARE(model->headerData(-1, Qt::Horizontal, RoleDisplay), QVariant(QString()));
    // Every model's last column fills what remains.
    QCOMPARE(columnWidths(*model).value(titles.size() - 1), -1);
    // A mobile acquisition's evidence: only the title changes.
    model->setHeaderTitle(2, "Device ID");
    QCOMPARE(model->headerData(2, Qt::Horizontal, RoleDisplay).toString(), QString("Device ID"));
    // An index equal to the column count is out of range. The call must neither append a title nor
    // widen the table.
    model->setHeaderTitle(titles.size(), "ignored");
    QCOMPARE(model->columnCount(), titles.size());
}

// Three stored spellings are shown as "Open", by exact match including case; any other text, such
// as "aperto", passes through unchanged. The altered mark is added after that mapping, so "Aperto"
// becomes "Open (Altered)" and not "Aperto (Altered)".
void TestTableModels::caseStates_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("altered");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Open") << "Open" << false << "Open";
    QTest::newRow("Apri") << "Apri" << false << "Open";
    QTest::newRow("Aperto") << "Aperto" << false << "Open";
    QTest::newRow("aperto is no exact match") << "aperto" << false << "aperto";
    QTest::newRow("Closed") << "Closed" << false << "Closed";
    QTest::newRow("Aperto altered") << "Aperto" << true << "Open (Altered)";
    QTest::newRow("Closed altered") << "Closed" << true << "Closed (Altered)";
}

void TestTableModels::caseStates()
{
    QFETCH(QString, state);
    QFETCH(bool, altered);
    QFETCH(QString, shown);
    Rows objects;
    Case *item = objects.addCase("C-20240101-120000000UTC", "About");
    item->setState(state);
    item->setCreationDate(utc("2024-03-05T06:07:08"));
    item->setProperty("integrityAltered", altered);
    auto model = caseModel();
    model->setItems({item});
    QCOMPARE(column(*model, 2), QStringList{shown});
    QCOMPARE(column(*model, 1), QStringList{"EXT C-20240101-120000000UTC"});
    // The expected text comes from the item's own formatter, so this checks that the cell uses it
    // and not which date format it has.
    QCOMPARE(column(*model, 3), QStringList{item->creationDateString()});
    QCOMPARE(column(*model, 5), QStringList{"About"});
    // Column 6 lies just past the last one, and cellText() is called directly on the table model
    // because the view model has no valid index for it.
    QCOMPARE(model->tableModel()->cellText(6, item), QString());
}

// "No. Acq." counts the folders until the acquisitions are loaded.
void TestTableModels::acquisitionCountPendingThenLoaded()
{
    Rows objects;
    Case *item = objects.addCase("C-20240101-120000000UTC");
    item->setProperty("managerAcquisitionsPending", true);
    item->setProperty("managerAcquisitionCount", qint64(7));
    auto model = caseModel();
    model->setItems({item});
    QCOMPARE(column(*model, 4), QStringList{"7"});
    // No refresh or setItems() follows the change, yet the cell goes from 7 to 2. The text is
    // worked out from the item at each read, first from the stored count and then from the size of
    // the loaded list.
    item->setProperty("managerAcquisitionsPending", false);
    item->acquisitions() << objects.addAcquisition("A-20240101-120000000UTC")
                         << objects.addAcquisition("A-20240101-130000000UTC");
    QCOMPARE(column(*model, 4), QStringList{"2"});
}

// The size counts in decimal megabytes: 2500000 / 1000000 gives "2.50 MB", where a divisor of
// 1048576 would give 2.38. A corrupted acquisition shows zero even though its archive is set,
// while the altered mark touches the name and leaves the size alone.
void TestTableModels::acquisitionCells_data()
{
    QTest::addColumn<bool>("corrupted");
    QTest::addColumn<bool>("withArchive");
    QTest::addColumn<bool>("altered");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    QTest::newRow("archive") << false << true << false << "Page" << "2.50 MB";
    QTest::newRow("no archive") << false << false << false << "Page" << "0.00 MB";
    QTest::newRow("corrupted with archive") << true << true << false << "Page" << "0.00 MB";
    QTest::newRow("altered") << false << true << true << "Page (Altered)" << "2.50 MB";
}

void TestTableModels::acquisitionCells()
{
    QFETCH(bool, corrupted);
    QFETCH(bool, withArchive);
    QFETCH(bool, altered);
    QFETCH(QString, name);
    QFETCH(QString, size);
    Rows objects;
    Acquisition *acquisition = objects.addAcquisition("A-20240101-120000000UTC", 3723000);
    acquisition->setName("Page");
    acquisition->setVersion("D6.4.1");
    acquisition->setComment("Notes");
    acquisition->setType(2);
    acquisition->setCorrupted(corrupted);
    acquisition->setProperty("integrityAltered", altered);
    if (withArchive) {
        auto *archive = new FileInfo(acquisition);
        archive->setSize(2500000);
        acquisition->setArchive(archive);
    }
    auto model = acquisitionModel();
    model->setItems({acquisition});
    QStringList cells;
    for (int col = 0; col < 8; ++col)
        cells << column(*model, col);
    // 3723000 ms are 3723 s, that is 3600 + 120 + 3, or 01:02:03. Corruption resets the duration
    // as it does the size.
    const QString duration = corrupted ? "00:00:00" : "01:02:03";
    QCOMPARE(cells, QStringList({"A-20240101-120000000UTC", acquisition->typeAsString(), name,
                                 acquisition->startedAtString(), duration, size, "D6.4.1",
                                 "Notes"}));
    QCOMPARE(model->data(model->index(0, 0), RoleAltered), QVariant(altered));
}

void TestTableModels::evidenceCells()
{
    Rows objects;
    Evidence *evidence = objects.addEvidence("E-20240101-120000000UTC");
    evidence->setParentType("Screenshot");
    evidence->setTimeStamp(utc("2024-01-01T12:00:00"));
    evidence->investigator = "Ada Lovelace";
    evidence->setDomain("site.example");
    evidence->setURL("https://site.example/page");
    auto model = evidenceModel();
    model->setItems({evidence});
    QStringList cells;
    for (int col = 0; col < 6; ++col)
        cells << column(*model, col);
    QCOMPARE(cells, QStringList({"E-20240101-120000000UTC", "Screenshot",
                                 evidence->timeStampString(), "Ada Lovelace", "site.example",
                                 "https://site.example/page"}));
}

// Each row: the table, the column, the row values in the order given, and the
// order of the first sort (descending) and of the second (ascending).
void TestTableModels::sorting_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("col");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("descending");
    QTest::addColumn<QStringList>("ascending");
    // As text the descending order would be 9, 2, 10, 1, so this row fails if the counts are
    // compared as strings.
    QTest::newRow("No. Acq. as numbers")
        << "cases" << 4 << QStringList{"9", "10", "1", "2"} << QStringList{"10", "9", "2", "1"}
        << QStringList{"1", "2", "9", "10"};
    // Lower case letters have higher code units than upper case ones ('a' is 97, 'B' is 66).
    // "Banana" therefore ends up below "apple", which a comparison that ignores case or follows
    // the locale would not do.
    QTest::newRow("description by code units")
        << "cases" << 5 << QStringList{"apple", "Banana", "cherry"}
        << QStringList{"cherry", "apple", "Banana"} << QStringList{"Banana", "apple", "cherry"};
    // 15 Jan before 01 Feb as times, though not as texts.
    QTest::newRow("case dates as times")
        << "cases" << 3 << QStringList{"2024-02-01T00:00:00", "2024-01-15T00:00:00"}
        << QStringList{"2024-02-01T00:00:00", "2024-01-15T00:00:00"}
        << QStringList{"2024-01-15T00:00:00", "2024-02-01T00:00:00"};
    // The values are milliseconds. 359999000 is 99:59:59 and 360000000 is 100:00:00, one second
    // longer, yet as text "99" sorts above "100", so the shorter duration comes first in
    // descending order.
    QTest::newRow("durations as text")
        << "acquisitions" << 4 << QStringList{"359999000", "360000000", "5000"}
        << QStringList{"359999000", "360000000", "5000"}
        << QStringList{"5000", "360000000", "359999000"};
    QTest::newRow("acquisition dates as times")
        << "acquisitions" << 3 << QStringList{"2024-12-01T00:00:00", "2025-01-02T00:00:00"}
        << QStringList{"2025-01-02T00:00:00", "2024-12-01T00:00:00"}
        << QStringList{"2024-12-01T00:00:00", "2025-01-02T00:00:00"};
    QTest::newRow("evidence time stamps as times")
        << "evidence" << 2 << QStringList{"2024-01-15T00:00:00", "2024-02-01T00:00:00"}
        << QStringList{"2024-02-01T00:00:00", "2024-01-15T00:00:00"}
        << QStringList{"2024-01-15T00:00:00", "2024-02-01T00:00:00"};
}

void TestTableModels::sorting()
{
    QFETCH(QString, table);
    QFETCH(int, col);
    QFETCH(QStringList, values);
    QFETCH(QStringList, descending);
    QFETCH(QStringList, ascending);
    Rows objects;
    // Each row object carries its value as "value", and as the field sorted on.
    QList<QObject *> items;
    for (const QString &value : values) {
        QObject *row = nullptr;
        if (table == "cases") {
            // All the fields are filled from the same text whichever column is tested. Where it
            // does not fit, toLongLong() gives 0 and utc() an invalid time, which does no harm
            // because only the column under test is sorted on.
            Case *item = objects.addCase("C-20240101-120000000UTC", value);
            item->setProperty("managerAcquisitionsPending", true);
            item->setProperty("managerAcquisitionCount", value.toLongLong());
            item->setCreationDate(utc(value));
            row = item;
        } else if (table == "acquisitions") {
            Acquisition *acquisition =
                objects.addAcquisition("A-20240101-120000000UTC", value.toLongLong());
            if (col == 3)
                acquisition->setStartedAt(utc(value));
            row = acquisition;
        } else {
            Evidence *evidence = objects.addEvidence("E-20240101-120000000UTC");
            evidence->setTimeStamp(utc(value));
            row = evidence;
        }
        row->setProperty("value", value);
        items << row;
    }
    auto model = table == "cases"          ? caseModel()
                 : table == "acquisitions" ? acquisitionModel()
                                           : evidenceModel();
    // The rows are put in place directly, since setItems() would sort them by the first column and
    // the test needs them in the given order.
    model->tableModel()->rows = items;
    const auto order = [&model] {
        QStringList shown;
        for (QObject *row : model->tableModel()->rows)
            shown << row->property("value").toString();
        return shown;
    };
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    // A column starts out ascending and each call flips its flag before sorting, so the first call
    // gives descending order and the second ascending. Each call is expected to reset the model
    // once.
    model->sortByColumn(col);
    QCOMPARE(order(), descending);
    QCOMPARE(model->data(model->index(0, col), RoleDecoration), QVariant(Descending));
    QCOMPARE(model->data(model->index(9, col), RoleDecoration), QVariant(Descending));
    model->sortByColumn(col);
    QCOMPARE(order(), ascending);
    QCOMPARE(model->data(model->index(0, col), RoleDecoration), QVariant(Ascending));
    QCOMPARE(resets.size(), 2);
    QCOMPARE(model->tableModel()->sortDescending.count(1), 0);
}

void TestTableModels::setItemsSortsDescendingByFirstColumn()
{
    Rows objects;
    const QStringList ids = {"C-20240101-120000000UTC", "C-20250101-120000000UTC",
                             "C-20231231-235959999UTC"};
    QList<QObject *> items;
    for (const QString &id : ids)
        items << objects.addCase(id);
    auto model = caseModel();
    // Each column keeps its own flag, and sorting by column 0 does not clear the one set for
    // column 4, hence the two ones in the list below.
    model->sortByColumn(4);
    model->sortByColumn(0);
    QCOMPARE(model->tableModel()->sortDescending, QList<int>({1, 0, 0, 0, 1, 0}));
    model->setItems(items);
    QCOMPARE(column(*model, 0), QStringList({"C-20250101-120000000UTC", "C-20240101-120000000UTC",
                                             "C-20231231-235959999UTC"}));
    // setItems() sorts descending without flipping: column 0 was already descending and stays so.
    // A toggle would have turned it to 0 and reversed the rows.
    QCOMPARE(model->tableModel()->sortDescending, QList<int>({1, 0, 0, 0, 1, 0}));
    QCOMPARE(model->data(model->index(0, 0), RoleDecoration), QVariant(Descending));
}

// Each row: the stored widths of the acquisition table's columns 2 and 7 (the
// last), the column set and the value given, and the widths that result.
void TestTableModels::widths_data()
{
    QTest::addColumn<int>("lastBefore");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("colAfter");
    QTest::addColumn<int>("lastAfter");
    QTest::addColumn<bool>("withRows");
    // The font must be the one the model measures with, or the fitted width will differ from this
    // one.
    const int longest = QFontMetrics(QFont("times", 11)).horizontalAdvance(
        "A rather long acquisition name that needs room");
    // Between 200 and 400 the fitted width meets neither the minimum of 100 nor the upper limit of
    // 400 + 150 - 100 = 450, so the first row tests the measuring alone. If the check fails, no
    // data rows are added.
    QVERIFY(longest > 200 && longest < 400);
    QTest::newRow("fit to the longest text")
        << 400 << 2 << -1 << longest << 400 + 150 - longest << true;
    // Column 2 starts at 150, and what it gains the last column loses: 400 + 150 - 250 = 300.
    QTest::newRow("wider, the last column gives") << 400 << 2 << 250 << 250 << 300 << true;
    QTest::newRow("never below 100") << 400 << 2 << 40 << 100 << 450 << true;
    // The last column would be left with 180 + 150 - 300 = 30. It is held at 100 instead, and
    // column 2 gets just what remains, 330 - 100 = 230.
    QTest::newRow("the last column keeps 100") << 180 << 2 << 300 << 230 << 100 << true;
    QTest::newRow("the last column itself") << 300 << 7 << 250 << 250 << 250 << true;
    // The same limit applied to the last column itself counts its width twice: 120 + 120 - 100 =
    // 140, so the requested 200 is cut to 140.
    QTest::newRow("the last column itself, keeping 100")
        << 120 << 7 << 200 << 140 << 140 << true;
    // A width of -1 is a marker and must not enter the sum. The other column gets its full 250 and
    // the marker stays.
    QTest::newRow("a last column that fills stays filling")
        << -1 << 2 << 250 << 250 << -1 << true;
    QTest::newRow("a filling last column fitted") << -1 << 7 << 40 << 100 << 100 << true;
    QTest::newRow("fit without rows gives the minimum") << 400 << 2 << -1 << 100 << 450 << false;
}

void TestTableModels::widths()
{
    QFETCH(int, lastBefore);
    QFETCH(int, col);
    QFETCH(int, value);
    QFETCH(int, colAfter);
    QFETCH(int, lastAfter);
    QFETCH(bool, withRows);
    Rows objects;
    Acquisition *first = objects.addAcquisition("A-20240101-120000000UTC");
    first->setName("A rather long acquisition name that needs room");
    Acquisition *second = objects.addAcquisition("A-20240102-120000000UTC");
    // Longer in pixels, but fewer characters: the count of characters decides.
    second->setName("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW");
    auto model = acquisitionModel();
    model->setItems(withRows ? QList<QObject *>{first, second} : QList<QObject *>());
    // The stored width is set before the snapshot is taken, so the later comparison shows only
    // what setData() changed.
    model->tableModel()->columnWidths[7] = lastBefore;
    const QMap<int, int> before = columnWidths(*model);
    // Row 0 exists even in the runs without rows, because the filler rows make the index valid.
    QVERIFY(model->setData(model->index(0, col), value, RoleColSize));
    QMap<int, int> expected = before;
    expected[col] = colAfter;
    // When column 7 is the one being set, its own result stands and the second entry must not
    // overwrite it. Comparing the whole map also proves that the remaining columns kept their
    // widths.
    if (col != 7)
        expected[7] = lastAfter;
    QCOMPARE(columnWidths(*model), expected);
    QCOMPARE(model->data(model->index(9, col), RoleColSize), QVariant(colAfter));
}

void TestTableModels::setDataOtherRoleChangesNothing()
{
    auto model = caseModel();
    const QMap<int, int> before = columnWidths(*model);
    // Only the size role is accepted. The false return tells the view that nothing was stored.
    QVERIFY(!model->setData(model->index(0, 1), 300, RoleDisplay));
    QVERIFY(!model->setData(model->index(0, 1), "x", RoleAltered));
    QCOMPARE(columnWidths(*model), before);
    // An empty table has nothing to measure: the minimum width.
    QVERIFY(model->setData(model->index(0, 5), -1, RoleColSize));
    QCOMPARE(columnWidths(*model).value(5), 100);
}

void TestTableModels::refreshNotifications()
{
    Rows objects;
    auto model = caseModel();
    QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
    // With no real rows there is no valid range to report, so no signal is sent although ten
    // filler rows are shown.
    model->refresh();
    QCOMPARE(changes.size(), 0);
    model->setItems({objects.addCase("C-20240101-120000000UTC"),
                     objects.addCase("C-20240102-120000000UTC"),
                     objects.addCase("C-20240103-120000000UTC")});
    model->refresh();
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).toModelIndex(), model->index(0, 0));
    // The range ends at the last real row, 2, and not at filler row 9. It is sent as one signal
    // that names the two roles whose values come from the item.
    QCOMPARE(changes.at(0).at(1).toModelIndex(), model->index(2, 5));
    QCOMPARE(changes.at(0).at(2).value<QList<int>>(), QList<int>({RoleDisplay, RoleAltered}));
    changes.clear();
    // A single row is announced cell by cell, from column 1 to 5, leaving out column 0. The empty
    // role list means that all roles may have changed.
    model->refreshRow(1);
    QCOMPARE(changes.size(), 5);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(changes.at(i).at(0).toModelIndex(), model->index(1, i + 1));
        QCOMPARE(changes.at(i).at(1).toModelIndex(), model->index(1, i + 1));
        QVERIFY(changes.at(i).at(2).value<QList<int>>().isEmpty());
    }
    // By the item: the row it is in, not one remembered from before.
    changes.clear();
    // After the descending sort the last row holds the case of 1 January, which was passed in
    // first. Its position, 2, has to be looked up by pointer.
    QObject *last = model->tableModel()->rows.constLast();
    model->refreshItem(last);
    QCOMPARE(changes.size(), 5);
    QCOMPARE(changes.at(0).at(0).toModelIndex(), model->index(2, 1));
    changes.clear();
    // A case that is not in the table and a null pointer are both ignored without a signal.
    model->refreshItem(objects.addCase("C-20200101-120000000UTC"));
    model->refreshItem(nullptr);
    QCOMPARE(changes.size(), 0);
}

void TestTableModels::addItemPutsFirst()
{
    Rows objects;
    auto model = caseModel();
    model->setItems({objects.addCase("C-20240101-120000000UTC"),
                     objects.addCase("C-20240102-120000000UTC")});
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    // This id is the oldest, so a descending sort would put it last. Finding it in row 0 shows
    // that a new item is placed first regardless of the sort order.
    Case *created = objects.addCase("C-20200101-120000000UTC");
    QCOMPARE(model->addItem(created), 2);
    QCOMPARE(column(*model, 0).first(), created->internalId());
    QCOMPARE(model->rowCountReal(), 3);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 2);
    QCOMPARE(inserted.at(0).at(2).toInt(), 2);
}

void TestTableModels::clearDeletesRows()
{
    auto model = caseModel();
    // The case is not registered with Rows, because clear() deletes the row objects and a second
    // owner would delete it again. QPointer turns null once the object is gone, so it can be
    // checked without touching freed memory.
    QPointer<Case> item = new Case();
    model->setItems({item.data()});
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    model->clear();
    QCOMPARE(resets.size(), 1);
    QCOMPARE(model->rowCountReal(), 0);
    // The check is repeated while events are processed, so it also passes when the deletion is
    // deferred to the event loop.
    QTRY_VERIFY(item.isNull());
}

// The application object created here has to exist before widths_data() measures text, since fonts
// depend on it. The include that follows brings in the moc output, needed because the Q_OBJECT
// class is defined in a source file.
QTEST_MAIN(TestTableModels)
#include "tst_tablemodels.moc"
