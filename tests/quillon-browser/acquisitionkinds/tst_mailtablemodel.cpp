/*
 * Checks a mail table model, and the view model on top of it, against a small fixed listing. The
 * tests act mostly through the view and compare the outcome with the shared message list: sorting
 * reorders the pointers in that list, and marks sit on the message objects themselves. The fixture
 * is rebuilt before every test function and data row, and filling it already performs one date
 * sort, which decides the direction of the next. Helpers find mails by uid, since rows shift with
 * sorting and filtering.
 */
#include "acquisitionkinds/mailtablemodel.h"

#include "evidence/mailmessage/mailheaderfields.h"
#include "evidence/mailmessage/mailmessage.h"
#include "traffic/interception/tableviewmodel.h"

#include "foundation/timestamp.h"

#include "logcapture.h"
#include "tablemodeltester.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// One mail as a test states it, filled by braces in field order. The uid is what the expected
// orders are written in, so it must be unique within a listing.
struct Listed
{
    quint32 uid;
    QString folder;
    QString sender;
    QStringList recipients;
    QString subject;
    // A default-constructed date stands for a mail without one; it shows as an empty cell and
    // sorts as the oldest.
    QDateTime date;
};

// Input times are UTC while expected cells are in the display zone, so the two differ on purpose:
// 8:00 here reads 09:00 in the March cells.
QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

// In server order, which no column's order matches. Between them the columns
// hold a capital sorting before small letters, non-ASCII text, a subject that
// reads as markup and a mail without a date.
const QList<Listed> Listing{
    {1, "INBOX", "bob@mail.test", {"carol@mail.test"}, "invoice", utc(2024, 3, 5, 8, 0)},
    {2,
     "Archiv/Entwürfe",
     "ünal@mail.test",
     {"dave@mail.test", "erin@mail.test"},
     "Grüße aus Köln 😀",
     utc(2024, 3, 4, 23, 30)},
    {3, "INBOX/Spam", "Zed@mail.test", {}, "<b>bold</b> &amp; <i>", QDateTime()},
    {4, "Sent", "alice@mail.test", {"bob@mail.test"}, "Invoice", utc(2024, 3, 6, 0, 0)},
};

// The icon a column header carries is the opposite of the direction its next sort will take: an
// unsorted text column shows the ascending icon, and its first sort is descending.
const QString Ascending = QStringLiteral("qrc:/svg/order_ascending");
const QString Descending = QStringLiteral("qrc:/svg/order_descending");

// The controller's side of the table: the signal the table raises on a mark.
class StandInController : public QObject
{
    Q_OBJECT

signals:
    void selectedChanged();
};

} // namespace

// The mail window's message table over a listing, as the mail controller
// holds it: the controller's own list, refilled inside a source reset and
// sorted by date once after the listing.
class tst_MailTableModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void describesItsColumns();
    void showsTheListedHeaders_data();
    void showsTheListedHeaders();
    void listingShowsNewestFirst();
    void sortsTheControllersListByColumn_data();
    void sortsTheControllersListByColumn();
    void sortsByMark();
    void dateSortAlternatesWhoeverSorts();
    void dateSortFollowsInstantsNotTexts();
    void markingAnyCellMarksExactlyThatMail_data();
    void markingAnyCellMarksExactlyThatMail();
    void markingFollowsTheFilter();
    void selectOnlyLogs();
    void newListingStartsUnmarked();
    void passesTheModelTester();

private:
    void list(const QList<Listed> &listing);
    QList<quint32> listOrder() const;
    int visibleRowOf(quint32 uid) const;
    MailMessage *message(quint32 uid) const;

    StandInController *m_controller = nullptr;
    // Owned by the test. The table is given the address of this list, so a new listing has to
    // refill it in place.
    QList<QObject *> m_messages;
    MailTableModel *m_table = nullptr;
    TableViewModel *m_view = nullptr;
};

void tst_MailTableModel::initTestCase()
{
    // One hour ahead of UTC in March, so that the shown times are not UTC's.
    TimeStamp::SetDisplayTimeZone(QStringLiteral("Europe/Berlin"));
}

// The order matters: the view is built on the table, and list() needs both. With a new table the
// first date sort is descending, so a test starts with the uids in the order 4, 1, 2, 3.
void tst_MailTableModel::init()
{
    m_controller = new StandInController;
    m_table = new MailTableModel(&m_messages, m_controller);
    m_view = new TableViewModel(m_table, m_controller);
    list(Listing);
}

void tst_MailTableModel::cleanup()
{
    delete m_controller;
    qDeleteAll(m_messages);
    // The next init() calls list(), which deletes whatever the list still holds; pointers left
    // here would be deleted twice.
    m_messages.clear();
}

// What a listing does to the list and its views.
void tst_MailTableModel::list(const QList<Listed> &listing)
{
    // The old messages are deleted and the list is refilled and sorted between the two reset
    // calls, so that the view is told of one reset and not left with rows of deleted mails.
    m_view->beginSourceReset();
    qDeleteAll(m_messages);
    m_messages.clear();
    for (const Listed &listed : listing) {
        MailHeaderFields header;
        header.sender = listed.sender;
        header.recipients = listed.recipients;
        header.subject = listed.subject;
        header.date = listed.date;
        m_messages.append(new MailMessage(listed.uid, QString(), header, listed.folder));
    }
    // This turns the table's date direction over on each call. The call from init() gives newest
    // first, a second list() in the same test gives oldest first.
    m_table->sortByColumn(MailTableModel::Date);
    m_view->endSourceReset();
}

// Reads the shared list and not the view, so a filter does not shorten the result and a sort shows
// up only if it moved the list itself.
QList<quint32> tst_MailTableModel::listOrder() const
{
    QList<quint32> order;
    for (QObject *row : m_messages)
        order.append(qobject_cast<MailMessage *>(row)->id.toUInt());
    return order;
}

// Walks the rows the view shows and maps each back to its place in the list. The result is -1 when
// no visible row holds the mail, as when the filter hides it.
int tst_MailTableModel::visibleRowOf(quint32 uid) const
{
    for (int r = 0; r < m_view->rowCountReal(); ++r) {
        if (qobject_cast<MailMessage *>(m_messages.at(m_view->sourceRow(r)))->id.toUInt() == uid)
            return r;
    }
    return -1;
}

// The uid must be in the current listing, as callers use the result unchecked. The pointer holds
// until the next list(), which replaces the objects.
MailMessage *tst_MailTableModel::message(quint32 uid) const
{
    for (QObject *row : m_messages) {
        auto *mail = qobject_cast<MailMessage *>(row);
        if (mail->id.toUInt() == uid)
            return mail;
    }
    return nullptr;
}

void tst_MailTableModel::describesItsColumns()
{
    const QStringList titles{"Mark", "TimeStamp", "Sender", "Reciever", "Folder", "Subject"};
    const QStringList types{"bool", "text", "text", "text", "text", "text"};
    const QList<int> widths{100, 150, 150, 150, 150, -1};
    // After the listing's date sort the date column's next sort is ascending.
    const QStringList icons{Ascending, Descending, Ascending, Ascending, Ascending, Ascending};
    QCOMPARE(m_view->columnCount(), titles.size());
    for (int c = 0; c < titles.size(); ++c) {
        QCOMPARE(m_view->headerData(c, Qt::Horizontal).toString(), titles.at(c));
        QCOMPARE(m_view->headerData(c, Qt::Horizontal, Qt::SizeHintRole).toInt(), widths.at(c));
        QCOMPARE(m_view->headerData(c, Qt::Horizontal, Qt::DecorationRole).toString(),
                 icons.at(c));
        // Type and width are also asked of a cell, so the first row must exist; the listing from
        // init() provides it.
        const QModelIndex cell = m_view->index(0, c);
        QCOMPARE(m_view->data(cell, Qt::WhatsThisRole).toString(), types.at(c));
        QCOMPARE(m_view->data(cell, Qt::SizeHintRole).toInt(), widths.at(c));
    }
}

void tst_MailTableModel::showsTheListedHeaders_data()
{
    QTest::addColumn<quint32>("uid");
    QTest::addColumn<QStringList>("cells");

    QTest::newRow("shown in the display zone")
        << quint32(1)
        << QStringList{
               "0",      "2024-03-05 09:00:00.000", "bob@mail.test", "carol@mail.test", "INBOX",
               "invoice"};
    // 23:30 UTC on 4 March is 00:30 on the 5th in the display zone, so the date changes along with
    // the hour.
    QTest::newRow("non-ASCII as given, recipients joined")
        << quint32(2)
        << QStringList{"0",
                       "2024-03-05 00:30:00.000",
                       "ünal@mail.test",
                       "dave@mail.test, erin@mail.test",
                       "Archiv/Entwürfe",
                       "Grüße aus Köln 😀"};
    QTest::newRow("markup kept as text, no date, no recipient")
        << quint32(3)
        << QStringList{"0", "", "Zed@mail.test", "", "INBOX/Spam", "<b>bold</b> &amp; <i>"};
}

void tst_MailTableModel::showsTheListedHeaders()
{
    QFETCH(quint32, uid);
    QFETCH(QStringList, cells);

    // The row is looked up because the date sort has moved the mails: uid 1 stands in row 1 and
    // uid 3 in row 3.
    const int r = visibleRowOf(uid);
    QVERIFY(r >= 0);
    for (int c = 0; c < cells.size(); ++c) {
        QCOMPARE(m_view->data(m_view->index(r, c)).toString(), cells.at(c));
        QCOMPARE(m_view->getProperty(r, c), cells.at(c));
    }
    // One column past the last gives an empty string.
    QCOMPARE(m_view->getProperty(r, int(cells.size())), QString());
    // The preview cuts the subject to five characters: "invoice" becomes "invoi", and markup is
    // cut as plain text to "<b>bo".
    QCOMPARE(m_view->getPropertyPreview(r, 5, 5).value("text").toString(), cells.at(5).left(5));
}

void tst_MailTableModel::listingShowsNewestFirst()
{
    // By date: 4 is from 6 March 00:00, 1 from 5 March 08:00, 2 from 4 March 23:30, and 3 has no
    // date and comes last.
    QCOMPARE(listOrder(), QList<quint32>({4, 1, 2, 3}));
    QCOMPARE(m_view->rowCountReal(), Listing.size());
    QCOMPARE(m_view->data(m_view->index(0, 1)).toString(),
             QStringLiteral("2024-03-06 01:00:00.000"));
}

void tst_MailTableModel::sortsTheControllersListByColumn_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<quint32>>("firstSort");
    QTest::addColumn<QList<quint32>>("secondSort");

    // The first sort of a column is descending, but for the date the listing
    // sorted already; texts compare code unit by code unit, capitals first.
    QTest::newRow("TimeStamp, no date oldest")
        << int(MailTableModel::Date) << QList<quint32>{3, 2, 1, 4} << QList<quint32>{4, 1, 2, 3};
    // Descending by first letter: ü, b, a, Z. The capital has the lowest code, so "Zed" comes
    // after "alice"; a sort that ignored case would put it second.
    QTest::newRow("Sender") << int(MailTableModel::Sender) << QList<quint32>{2, 1, 4, 3}
                            << QList<quint32>{3, 4, 1, 2};
    QTest::newRow("Reciever") << int(MailTableModel::Receivers) << QList<quint32>{2, 1, 4, 3}
                              << QList<quint32>{3, 4, 1, 2};
    // "INBOX" is a prefix of "INBOX/Spam" and so the smaller of the two, which puts uid 3 before
    // uid 1 when descending.
    QTest::newRow("Folder") << int(MailTableModel::Folder) << QList<quint32>{4, 3, 1, 2}
                            << QList<quint32>{2, 1, 3, 4};
    QTest::newRow("Subject, case apart")
        << int(MailTableModel::Subject) << QList<quint32>{1, 4, 2, 3}
        << QList<quint32>{3, 2, 4, 1};
}

void tst_MailTableModel::sortsTheControllersListByColumn()
{
    QFETCH(int, column);
    QFETCH(QList<quint32>, firstSort);
    QFETCH(QList<quint32>, secondSort);

    m_view->sort(column);
    QCOMPARE(listOrder(), firstSort);
    QCOMPARE(visibleRowOf(firstSort.first()), 0);
    const QString firstIcon =
        m_view->headerData(column, Qt::Horizontal, Qt::DecorationRole).toString();

    // The order passed in does not decide the direction. Descending is asked for here, yet a text
    // column now comes out ascending, because a repeated sort turns the previous one over.
    m_view->sort(column, Qt::DescendingOrder);
    QCOMPARE(listOrder(), secondSort);
    QCOMPARE(visibleRowOf(secondSort.first()), 0);
    QCOMPARE(m_view->headerData(column, Qt::Horizontal, Qt::DecorationRole).toString(),
             firstIcon == Ascending ? Descending : Ascending);
}

void tst_MailTableModel::sortsByMark()
{
    // Set on the messages directly, without setData, so the sort has to read the marks from the
    // objects.
    message(2)->marked = true;
    message(3)->marked = true;
    const QSet<quint32> marked{2, 3};
    const QSet<quint32> unmarked{1, 4};

    m_view->sort(MailTableModel::Mark);
    QList<quint32> order = listOrder();
    // Compared as sets because mails with the same mark are equal to this sort; their order among
    // themselves is not part of the check.
    QCOMPARE(QSet<quint32>(order.begin(), order.begin() + 2), marked);
    QCOMPARE(QSet<quint32>(order.begin() + 2, order.end()), unmarked);
    QCOMPARE(m_view->data(m_view->index(0, 0)).toString(), QStringLiteral("1"));

    m_view->sort(MailTableModel::Mark);
    order = listOrder();
    QCOMPARE(QSet<quint32>(order.begin(), order.begin() + 2), unmarked);
    QCOMPARE(QSet<quint32>(order.begin() + 2, order.end()), marked);
    QCOMPARE(m_view->data(m_view->index(0, 0)).toString(), QStringLiteral("0"));
}

// One direction flag serves sorts through the view, those made by a listing and those called on
// the table. Starting from newest first, the four sorts here give oldest, newest, oldest, newest.
void tst_MailTableModel::dateSortAlternatesWhoeverSorts()
{
    const QList<quint32> oldestFirst{3, 2, 1, 4};
    const QList<quint32> newestFirst{4, 1, 2, 3};

    m_view->sort(MailTableModel::Date);
    QCOMPARE(listOrder(), oldestFirst);
    list(Listing);
    QCOMPARE(listOrder(), newestFirst);
    m_view->sort(MailTableModel::Date);
    QCOMPARE(listOrder(), oldestFirst);
    // A sort called on the table itself moves the list beneath the view, so it is wrapped in a
    // source reset just as in list().
    m_view->beginSourceReset();
    m_table->sortByColumn(MailTableModel::Date);
    m_view->endSourceReset();
    QCOMPARE(listOrder(), newestFirst);
}

// When the clocks go back, the later mail shows the earlier wall-clock time.
void tst_MailTableModel::dateSortFollowsInstantsNotTexts()
{
    list({{1, "INBOX", "a@mail.test", {}, "summer time", utc(2024, 10, 27, 0, 50)},
          {2, "INBOX", "b@mail.test", {}, "winter time", utc(2024, 10, 27, 1, 10)}});

    // This listing's date sort is ascending: the first one's flag turned over.
    QCOMPARE(listOrder(), QList<quint32>({1, 2}));
    // 00:50 UTC is still summer time, two hours ahead, and shows 02:50; 01:10 UTC is winter time,
    // one hour ahead, and shows 02:10. Sorting the shown texts upwards would give 2, 1.
    QCOMPARE(m_view->data(m_view->index(0, 1)).toString(),
             QStringLiteral("2024-10-27 02:50:00.000"));
    QCOMPARE(m_view->data(m_view->index(1, 1)).toString(),
             QStringLiteral("2024-10-27 02:10:00.000"));
}

void tst_MailTableModel::markingAnyCellMarksExactlyThatMail_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("marked");

    QTest::newRow("check box") << int(MailTableModel::Mark) << QVariant(true) << true;
    QTest::newRow("check box as number") << int(MailTableModel::Mark) << QVariant(1) << true;
    // A value written to a column other than the mark still sets the mark and leaves the subject
    // alone.
    QTest::newRow("other column") << int(MailTableModel::Subject) << QVariant(true) << true;
    QTest::newRow("unmark") << int(MailTableModel::Mark) << QVariant(false) << false;
}

void tst_MailTableModel::markingAnyCellMarksExactlyThatMail()
{
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(bool, marked);
    // Both mails start with the opposite mark. Uid 2 must change, while uid 4 must keep its mark,
    // which shows that only the addressed mail is written.
    message(2)->marked = !marked;
    message(4)->marked = !marked;
    const int r = visibleRowOf(2);
    QSignalSpy selected(m_controller, &StandInController::selectedChanged);
    QSignalSpy changed(m_view, &QAbstractItemModel::dataChanged);

    QVERIFY(m_view->setData(m_view->index(r, column), value));

    QCOMPARE(selected.count(), 1);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(message(2)->marked, marked);
    QCOMPARE(m_view->data(m_view->index(r, 0)).toString(),
             marked ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(message(1)->marked, false);
    QCOMPARE(message(3)->marked, false);
    QCOMPARE(message(4)->marked, !marked);
    // Marking must not move the rows, even though the table can be sorted by mark.
    QCOMPARE(listOrder(), QList<quint32>({4, 1, 2, 3}));
}

void tst_MailTableModel::markingFollowsTheFilter()
{
    // Small letters find "Köln", so the filter ignores case, and only uid 2 is left.
    m_view->setFilter(QStringLiteral("köln"));
    QCOMPARE(m_view->rowCountReal(), 1);
    QSignalSpy selected(m_controller, &StandInController::selectedChanged);

    // Visible row 0 is now row 2 of the list. Without that mapping the mark would land on uid 4,
    // the first mail in the list.
    QVERIFY(m_view->setData(m_view->index(0, 0), true));
    // With one visible row, row 1 is out of range: the write is refused and must not raise the
    // signal, so the count below stays at one.
    QVERIFY(!m_view->setData(m_view->index(1, 0), true));

    QCOMPARE(selected.count(), 1);
    QVERIFY(message(2)->marked);
    for (quint32 uid : {1u, 3u, 4u})
        QVERIFY2(!message(uid)->marked, qPrintable(QString::number(uid)));
}

void tst_MailTableModel::selectOnlyLogs()
{
    message(1)->marked = true;
    QSignalSpy selected(m_controller, &StandInController::selectedChanged);
    QSignalSpy reset(m_view, &QAbstractItemModel::modelReset);
    QSignalSpy changed(m_view, &QAbstractItemModel::dataChanged);
    LogCapture log;

    // Called by name through the meta-object, so this also fails if select can no longer be
    // invoked with an int.
    QVERIFY(QMetaObject::invokeMethod(m_table, "select", Q_ARG(int, 2)));

    QCOMPARE(log.messagesContaining(QStringLiteral("select 2")).size(), 1);
    QCOMPARE(listOrder(), QList<quint32>({4, 1, 2, 3}));
    QVERIFY(message(1)->marked);
    QVERIFY(!message(2)->marked);
    // Counts cannot be negative, so a sum of zero means that none of the three signals came.
    QCOMPARE(selected.count() + reset.count() + changed.count(), 0);
}

void tst_MailTableModel::newListingStartsUnmarked()
{
    QVERIFY(m_view->setData(m_view->index(0, 0), true));
    QVERIFY(m_view->setData(m_view->index(2, 0), true));

    // Marks go with the old message objects. The second date sort also reverses the rows, which is
    // why every row is checked and not just 0 and 2.
    list(Listing);

    for (int r = 0; r < m_view->rowCountReal(); ++r)
        QCOMPARE(m_view->data(m_view->index(r, 0)).toString(), QStringLiteral("0"));
}

void tst_MailTableModel::passesTheModelTester()
{
    const auto tester = testTableModel(m_view);
    // Sorts by each column in turn while the tester is in place, followed by marking, filtering
    // and resizing.
    for (int c = 0; c < m_view->columnCount(); ++c)
        m_view->sort(c);
    m_view->setData(m_view->index(1, 0), true);
    // Keeps uids 1 and 4, so the next sort and mark run on a view shorter than its list.
    m_view->setFilter(QStringLiteral("invoice"));
    m_view->sort(MailTableModel::Subject);
    m_view->setData(m_view->index(0, 0), true);
    m_view->setFilter(QString());
    m_view->setColumnWidth(MailTableModel::Subject, 300);
    // An empty listing, a sort over no rows and a refill from zero cover the edges of the reset.
    list({});
    QCOMPARE(m_view->rowCountReal(), 0);
    m_view->sort(MailTableModel::Date);
    list(Listing);
    QCOMPARE(m_view->rowCountReal(), Listing.size());
}

// No GUI application is needed, as the models are questioned directly and nothing is drawn.
QTEST_GUILESS_MAIN(tst_MailTableModel)
#include "tst_mailtablemodel.moc"
