/*
 * Writes four exchanges into a real acquisition database, loads them back as row objects and
 * checks what RRTableModel, wrapped in TableViewModel, makes of them: cell text, order, filter,
 * body previews and resets. The database lives for the whole class, while rows and models are
 * rebuilt for every test function and data row. Both models work on the one list m_rows: sorting
 * reorders that list itself, filtering changes just the mapping that sourceRow() resolves. The
 * tests therefore name rows by capture id, not by position.
 */
#include "traffic/interception/rrtablemodel.h"
#include "traffic/interception/tableviewmodel.h"

#include "database/acquisitiondatabase.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "database/requestresponse.h"
#include "foundation/timestamp.h"

#include "storedexchange.h"
#include "tablemodeltester.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString AcquisitionId = QStringLiteral("A-20261219-100000000UTC");
// Error text of a preview that has no usable exchange or no database. A failed lookup in the store
// has to give a different text.
const QString Unavailable = QStringLiteral("response body is unavailable");

// "😀" is one surrogate pair.
const QByteArray HtmlBody = "<html>needle-in-body</html>";
// 15 bytes in UTF-8 but 13 UTF-16 units, because the emoji takes four bytes and two units; byte
// sizes and character limits can thus be told apart. The z may follow \x80 directly as it is no
// hex digit; a letter from a to f would be read into the escape.
const QByteArray JsonBody = "{\"a\":\"xy\xF0\x9F\x98\x80z\"}";

// Stored out of time order, so that the opening sort shows.
const QList<StoredExchange> Exchanges{
    {"11", "GET", "HTTP/1.1 200 OK", "text/html", "https://site.test/index.html", 2000, HtmlBody},
    {"12", "POST", "HTTP/1.1 404 Not Found", "application/json",
     "https://api.site.test/q?s=a%20b%C3%A4", 4000, JsonBody},
    {"13", "GET", "HTTP/1.1 301 Moved", "text/plain", "https://site.test/old", 1000, QByteArray()},
    {"14", "GET", "HTTP/1.1 200 OK", "application/octet-stream", "https://cdn.site.test/big.bin",
     3000, QByteArray(200000, 'b')},
};

// Gives the ids in list order, which shows the sorting but not the filter. The cast is unchecked,
// so each object has to be a RequestResponse.
QStringList captureIds(const QList<QObject *> &rows)
{
    QStringList ids;
    for (QObject *row : rows)
        ids << qobject_cast<RequestResponse *>(row)->captureId();
    return ids;
}

} // namespace

// The captured traffic of a finished acquisition, stored as the browser
// stores it and loaded as the review loads it.
class tst_RRTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensNewestFirst();
    void cellsShowTheStoredExchange();
    void sortsByColumn_data();
    void sortsByColumn();
    void filtersVisibleColumns_data();
    void filtersVisibleColumns();
    void previewsResponseBodies_data();
    void previewsResponseBodies();
    void bodyCellIsCappedPreview();
    void previewGivesTheStoreError();
    void previewWithoutRowOrDatabaseIsUnavailable();
    void editsChangeNothing();
    void passesTheModelTester();

private:
    int visibleRowOf(const QString &captureId) const;

    // Declared before m_database and so destroyed after it: the directory goes once the database
    // pointer is gone.
    QTemporaryDir m_dir;
    QSharedPointer<AcquisitionDatabase> m_database;
    // Owned by the test and shared with the models, which keep no separate order of their own: a
    // sort through the view shows up here.
    QList<QObject *> m_rows;
    RRTableModel *m_table = nullptr;
    TableViewModel *m_view = nullptr;
};

void tst_RRTableModel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_database = AcquisitionDatabase::create(m_dir.filePath("acquisition.db"), AcquisitionId, 2,
                                             false);
    QVERIFY2(m_database->isReady(), qPrintable(m_database->lastError()));
    QVERIFY(storeExchanges(*m_database->getTableRequestResponse(), Exchanges));
}

// The models hold the raw database pointer, but cleanup() has deleted them after the last test
// function, so the database can be closed here.
void tst_RRTableModel::cleanupTestCase()
{
    m_database->Close();
    m_database.reset();
}

void tst_RRTableModel::init()
{
    // LoadRR() appends to the list. If cleanup() left the old rows in it, the second test would
    // count 8 rows instead of 4.
    m_database->LoadRR(m_rows);
    QCOMPARE(m_rows.size(), Exchanges.size());
    m_table = new RRTableModel(m_rows, m_database.data(), this);
    m_view = new TableViewModel(m_table, this);
}

// Deletes from the outside in: the view works on the table, and the table on the rows. Leaving the
// models to their parent would keep them alive, with deleted rows behind them, until the test
// object ends. The list is cleared because qDeleteAll() leaves the dangling pointers in it.
void tst_RRTableModel::cleanup()
{
    delete m_view;
    delete m_table;
    qDeleteAll(m_rows);
    m_rows.clear();
}

// Searches the rows the view shows now, so the result holds until the next sort or filter. An
// exchange that is filtered out gives -1; callers use the result unchecked, so they ask for stored
// ids while no filter is set.
int tst_RRTableModel::visibleRowOf(const QString &captureId) const
{
    for (int r = 0; r < m_view->rowCountReal(); ++r) {
        if (qobject_cast<RequestResponse *>(m_rows.at(m_view->sourceRow(r)))->captureId()
            == captureId)
            return r;
    }
    return -1;
}

void tst_RRTableModel::opensNewestFirst()
{
    // The stored times are 4000, 3000, 2000 and 1000 in this order; no sort has been asked for
    // yet.
    QCOMPARE(captureIds(m_rows), QStringList({"12", "14", "11", "13"}));
    QCOMPARE(m_view->sourceRowCount(), 4);
    QCOMPARE(m_view->rowCountReal(), 4);
    QCOMPARE(m_view->headerData(0, Qt::Horizontal, Qt::DecorationRole).toString(),
             QStringLiteral("qrc:/svg/order_descending"));

    // DescendingOrder is passed, yet the rows come out oldest first with the ascending icon. The
    // argument must not be read as the resulting direction.
    m_view->sort(0, Qt::DescendingOrder);
    QCOMPARE(captureIds(m_rows), QStringList({"13", "11", "14", "12"}));
    QCOMPARE(m_view->headerData(0, Qt::Horizontal, Qt::DecorationRole).toString(),
             QStringLiteral("qrc:/svg/order_ascending"));
}

void tst_RRTableModel::cellsShowTheStoredExchange()
{
    const QStringList titles{"TimeStamp", "Method", "Status", "MIME", "Size", "URL"};
    QCOMPARE(m_view->columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c)
        QCOMPARE(m_view->headerData(c, Qt::Horizontal).toString(), titles.at(c));

    // Exchange 12 has the values that are easiest to get wrong: a status line with a reason
    // phrase, an escaped URL and a body with multi-byte text.
    const int r = visibleRowOf(QStringLiteral("12"));
    const auto *exchange = qobject_cast<RequestResponse *>(m_rows.at(m_view->sourceRow(r)));
    // The time is expected through the same formatter the display uses, so this pins the instant
    // and not the format. Status keeps the bare code of "HTTP/1.1 404 Not Found", and Size counts
    // bytes, here 15.
    const QStringList cells{TimeStamp::ForGUIDisplay(QDateTime::fromMSecsSinceEpoch(4000, Qt::UTC),
                                                     false),
                            "POST", "404", "application/json",
                            QString::number(JsonBody.size()),
                            "https://api.site.test/q?s=a%20b%C3%A4"}; // as requested, encoded
    for (int c = 0; c < cells.size(); ++c)
        QCOMPARE(m_view->data(m_view->index(r, c)).toString(), cells.at(c));
    // Properties 6 to 8 have no header title among the six columns: request headers, response
    // headers and response body are reached by number.
    QCOMPARE(m_view->getProperty(r, 6), exchange->requestRawHeaders());
    QVERIFY(m_view->getProperty(r, 7).contains("response-header-token"));
    QCOMPARE(m_view->getProperty(r, 8), QString::fromUtf8(JsonBody));
    // One past the last property and a negative number both give an empty string, not a failure.
    QCOMPARE(m_view->getProperty(r, 9), QString());
    QCOMPARE(m_view->getProperty(r, -1), QString());
}

void tst_RRTableModel::sortsByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("firstClick");
    QTest::addColumn<QStringList>("secondClick");

    // The first click sorts descending; text columns compare as strings.
    QTest::newRow("Method") << 1 << QStringList{"12", "14", "11", "13"}
                            << QStringList{"14", "11", "13", "12"};
    // Equal cells keep the order they had before. Both 200 rows stay 14, 11 in either direction;
    // reversing the list for the second click would give 11, 14.
    QTest::newRow("Status") << 2 << QStringList{"12", "13", "14", "11"}
                            << QStringList{"14", "11", "13", "12"};
    QTest::newRow("MIME") << 3 << QStringList{"13", "11", "14", "12"}
                          << QStringList{"12", "14", "11", "13"};
    // The sizes are 200000, 27, 15 and 0. Compared as strings, "27" would come before "200000" and
    // put 11 first.
    QTest::newRow("Size by number") << 4 << QStringList{"14", "11", "12", "13"}
                                    << QStringList{"13", "12", "11", "14"};
    QTest::newRow("URL") << 5 << QStringList{"13", "11", "14", "12"}
                         << QStringList{"12", "14", "11", "13"};
}

// Each data row starts from the newest-first order that init() restores, and the expected order of
// equal cells depends on it.
void tst_RRTableModel::sortsByColumn()
{
    QFETCH(int, column);
    QFETCH(QStringList, firstClick);
    QFETCH(QStringList, secondClick);

    m_view->sort(column);
    QCOMPARE(captureIds(m_rows), firstClick);
    QCOMPARE(m_view->headerData(column, Qt::Horizontal, Qt::DecorationRole).toString(),
             QStringLiteral("qrc:/svg/order_descending"));
    m_view->sort(column, Qt::DescendingOrder);
    QCOMPARE(captureIds(m_rows), secondClick);
    QCOMPARE(m_view->headerData(column, Qt::Horizontal, Qt::DecorationRole).toString(),
             QStringLiteral("qrc:/svg/order_ascending"));
}

void tst_RRTableModel::filtersVisibleColumns_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");

    const QStringList all{"12", "14", "11", "13"};
    QTest::newRow("empty") << QString() << all;
    QTest::newRow("white space") << QStringLiteral(" \t ") << all;
    QTest::newRow("method, any case") << QStringLiteral("get") << QStringList{"14", "11", "13"};
    QTest::newRow("status") << QStringLiteral("404") << QStringList{"12"};
    QTest::newRow("mime") << QStringLiteral("APPLICATION/") << QStringList{"12", "14"};
    // "cdn.site" occurs in one URL, and the blanks around it in none, so a filter that is not
    // trimmed would show nothing.
    QTest::newRow("url, trimmed") << QStringLiteral("  cdn.site ") << QStringList{"14"};
    QTest::newRow("size") << QStringLiteral("200000") << QStringList{"14"};
    // This and the next two texts are looked for in properties 6 to 8, which the filter has to
    // leave out. A match on the body, for example, would show exchange 11.
    QTest::newRow("request header only") << QStringLiteral("header-only-token") << QStringList();
    QTest::newRow("response header only") << QStringLiteral("response-header-token")
                                          << QStringList();
    QTest::newRow("body only") << QStringLiteral("needle-in-body") << QStringList();
}

void tst_RRTableModel::filtersVisibleColumns()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);

    m_view->setFilter(filter);
    QStringList ids;
    for (int r = 0; r < m_view->rowCountReal(); ++r)
        ids << qobject_cast<RequestResponse *>(m_rows.at(m_view->sourceRow(r)))->captureId();
    QCOMPARE(ids, shown);
    QCOMPARE(m_view->rowCount(), shown.size());
    // Hidden rows stay in the source, so clearing the filter needs no new load.
    QCOMPARE(m_view->sourceRowCount(), 4);
}

void tst_RRTableModel::previewsResponseBodies_data()
{
    QTest::addColumn<QString>("captureId");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("truncated");

    const QString json = QString::fromUtf8(JsonBody);
    // Index 8, the place of the first half of the surrogate pair. Limits count UTF-16 units, as
    // QString does.
    const int pair = int(json.indexOf(QChar(0xD83D)));
    QTest::newRow("fits") << "11" << 1000 << QString::fromUtf8(HtmlBody) << false;
    // A limit of 27 for a body of 27 characters cuts nothing, so the flag stays false.
    QTest::newRow("exact length") << "11" << int(HtmlBody.size()) << QString::fromUtf8(HtmlBody)
                                  << false;
    // Nothing is shown of a body that has text, so this counts as truncated; a negative limit
    // behaves like 0.
    QTest::newRow("limit 0") << "11" << 0 << QString() << true;
    QTest::newRow("negative limit") << "11" << -5 << QString() << true;
    QTest::newRow("cut") << "11" << 6 << QStringLiteral("<html>") << true;
    // A limit of 9 would end between the two halves, so the text stops at 8 units. The next row
    // allows 10 and gets the whole character.
    QTest::newRow("pair not split") << "12" << pair + 1 << json.left(pair) << true;
    QTest::newRow("pair whole") << "12" << pair + 2 << json.left(pair + 2) << true;
    // A caller cannot raise the cap: 500000 is asked for, the body has 200000, and 131072
    // characters come back.
    QTest::newRow("capped at 131072") << "14" << 500000 << QString(131072, 'b') << true;
}

void tst_RRTableModel::previewsResponseBodies()
{
    QFETCH(QString, captureId);
    QFETCH(int, limit);
    QFETCH(QString, text);
    QFETCH(bool, truncated);

    const QVariantMap preview = m_view->getPropertyPreview(visibleRowOf(captureId), 8, limit);
    QCOMPARE(preview.value("text").toString(), text);
    QCOMPARE(preview.value("truncated").toBool(), truncated);
    QCOMPARE(preview.value("error").toString(), QString());
}

void tst_RRTableModel::bodyCellIsCappedPreview()
{
    // The plain cell is held to the same cap as the preview, but it has no flag to tell that text
    // is missing.
    QCOMPARE(m_view->getProperty(visibleRowOf("14"), 8), QString(131072, 'b'));
    // Without a stored body the row's own empty body column answers.
    const QVariantMap empty{{"text", QString()}, {"truncated", false}, {"error", QString()}};
    QCOMPARE(m_view->getPropertyPreview(visibleRowOf("13"), 8, 100), empty);
    QCOMPARE(m_view->getProperty(visibleRowOf("13"), 8), QString());
}

void tst_RRTableModel::previewGivesTheStoreError()
{
    RequestResponse *exchange = qobject_cast<RequestResponse *>(m_rows.first());
    // Points the loaded object at a row id under which its body is not found. The change stays in
    // memory; cleanup() deletes the object and the next init() loads a fresh one.
    exchange->rowId = 999999;
    const QVariantMap preview = m_view->getPropertyPreview(0, 8, 100);
    QCOMPARE(preview.value("text").toString(), QString());
    QCOMPARE(preview.value("truncated").toBool(), false);
    QVERIFY(!preview.value("error").toString().isEmpty());
    QVERIFY(preview.value("error").toString() != Unavailable);
    // The cell has no place for the error and stays empty.
    QCOMPARE(m_view->getProperty(0, 8), QString());
}

// Calls the table directly, because cellPreview() takes the row object itself and so accepts what
// no view row could supply: an exchange that was never stored, a foreign QObject and null.
void tst_RRTableModel::previewWithoutRowOrDatabaseIsUnavailable()
{
    const QVariantMap unavailable{{"text", QString()}, {"truncated", false}, {"error", Unavailable}};
    RequestResponse unsaved(1, QString(), 0, 0, "GET", QUrl("https://site.test/"), QUrl(), QUrl(),
                            1, 2);
    QCOMPARE(m_table->cellPreview(8, &unsaved, 100), unavailable);
    QObject notAnExchange;
    QCOMPARE(m_table->cellPreview(8, &notAnExchange, 100), unavailable);
    QCOMPARE(m_table->cellPreview(8, nullptr, 100), unavailable);

    // The row is a stored one, so the missing database alone causes the result. This second table
    // is gone before cleanup() deletes the rows they share.
    RRTableModel withoutDatabase(m_rows, nullptr);
    QCOMPARE(withoutDatabase.cellPreview(8, m_rows.first(), 100), unavailable);
}

void tst_RRTableModel::editsChangeNothing()
{
    const QString before = m_view->data(m_view->index(0, 1)).toString();
    // The edit is reported as accepted although the cell keeps its value, so the return value says
    // nothing about a change.
    QVERIFY(m_view->setData(m_view->index(0, 1), QStringLiteral("DELETE")));
    QCOMPARE(m_view->data(m_view->index(0, 1)).toString(), before);
}

void tst_RRTableModel::passesTheModelTester()
{
    // Held in a local so that the tester watches every step below, up to the end of the function.
    const auto tester = testTableModel(m_view);
    m_view->setFilter(QStringLiteral("get"));
    m_view->sort(4);
    m_view->setColumnWidth(2, 60);
    m_view->setFilter(QString());
    m_view->sort(0);
    m_view->setData(m_view->index(1, 1), QStringLiteral("x"));
    // The list may change only between these two calls; otherwise the view would still map rows to
    // the deleted object. takeLast() removes the pointer from the list before the object is
    // deleted.
    m_view->beginSourceReset();
    delete m_rows.takeLast();
    m_view->endSourceReset();
    QCOMPARE(m_view->rowCountReal(), 3);
    // Appends four new objects to the three left. Some exchanges are now there twice, but as
    // separate objects, so cleanup() deletes each once.
    m_database->LoadRR(m_rows);
    // Announces one row, yet the view then shows all 7: it goes by the list and not by the count
    // it is given.
    m_view->insertRows(0, 1);
    QCOMPARE(m_view->rowCountReal(), 7);
}

QTEST_GUILESS_MAIN(tst_RRTableModel)
#include "tst_rrtablemodel.moc"
