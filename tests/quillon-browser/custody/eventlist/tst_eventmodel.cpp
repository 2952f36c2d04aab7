/*
 * Drives an EventModel through the calls a table view makes and through those that add, remove and
 * release events, then compares the answers with literal expectations. Each case builds its own
 * model, so no row or width carries over to the next. Events come from makeEvent, addEvent or
 * direct construction, have the model as parent and enter through prependEvent, so the newest is
 * row 0 and row numbers run against the order of the calls. What the cases share is the temporary
 * folder and the file in it, which initTestCase writes before the first case runs.
 */
#include "custody/eventlist/eventmodel.h"
#include "evidence/downloadsummaries/downloadedfiledisplayname.h"

#include "reviewacquisition.h"

#include "database/event.h"
#include "database/evidencefile.h"
#include "foundation/timestamp.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// These bytes are both written to the file by initTestCase and hashed by fullHash, so the expected
// digest follows when they change.
const QByteArray FileBytes = "evidence bytes";
const QString UserAgent = QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) Test/1.0");
// Qt numbers this role 13. The model serves column widths under it, and roleNames gives it the
// name "colSize".
constexpr int SizeRole = Qt::SizeHintRole;

// The last kind has a file as well; it differs from WithFile in its evidence type, and that alone
// changes what the file-name column shows.
enum class Kind { WithFile, WithoutFile, UserAgentEvent };

QString fullHash()
{
    return QString::fromLatin1(QCryptographicHash::hash(FileBytes, QCryptographicHash::Sha256)
                                   .toHex());
}

} // namespace

// The test table carries Kind in its columns, which needs it known to Qt's meta-type system. The
// macro specialises a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Kind)

// The table of chain-of-custody events: cells, tool tips, headers, the column
// sizing the QML table asks for, and new rows at the top.
class TestEventModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void cells_data();
    void cells();
    void headersAndRoles();
    void invalidIndexesNeverReachTheRows();

    void sizing_data();
    void sizing();
    void fitPicksTheWidestRow_data();
    void fitPicksTheWidestRow();
    void emptyTableAnswersEveryWidthWithZero();

    void newEventBecomesRowZero();
    void insertRowsAnnouncesOnly();
    void removesOnlyTheGivenEvent();
    void releasedRowsShowWhatTheyShowed();
    void downloadRowsShowTheDownloadName();

private:
    Event *makeEvent(Kind kind, QObject *parent);
    Event *addEvent(EventModel &model, Enums::EventType type, const QString &description,
                    const QString &url);

    QTemporaryDir m_dir;
    QString m_filePath;
};

void TestEventModel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The part below m_dir is what the file-name column is expected to show, because makeEvent
    // hands over m_dir as the base folder.
    m_filePath = m_dir.filePath(QStringLiteral("Evidences/E-1/shot.png"));
    QVERIFY(putFile(m_filePath, FileBytes));
}

// Builds an event that is not yet in any model. The file's parent is the event and the event's
// parent is the caller's object, so deleting the event deletes its file too, which
// releasedRowsShowWhatTheyShowed relies on.
Event *TestEventModel::makeEvent(Kind kind, QObject *parent)
{
    const auto evidenceType = kind == Kind::UserAgentEvent ? Enums::EvidenceType::UA
                                                           : Enums::EvidenceType::Screenshot;
    auto *event = new Event(Enums::EventType::Browser, QStringLiteral("Screenshot taken"),
                            evidenceType, parent);
    event->url = QStringLiteral("http://127.0.0.1/page");
    event->userAgent = UserAgent;
    if (kind != Kind::WithoutFile) {
        event->evidenceFile = new EvidenceFile(m_filePath, m_dir.path() + '/', evidenceType,
                                               QStringLiteral("E-1"), event);
    }
    return event;
}

void TestEventModel::cells_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QVariant>("toolTip");

    const QString hash = fullHash();
    // Four characters from each end with three dots between, 11 in all, cut from the 64 hex digits
    // of a SHA-256.
    const QString shortHash = hash.left(4) + "..." + hash.right(4);
    const QString url = QStringLiteral("http://127.0.0.1/page");
    const QString fileName = QStringLiteral("Evidences/E-1/shot.png");
    // An invalid QVariant stands for a cell without a tool tip. It differs from the
    // QVariant(QString()) expected of cells without a file, which do answer, but with an empty
    // text.
    const QVariant none;

    QTest::newRow("type name") << Kind::WithFile << 2 << "Browser" << none;
    QTest::newRow("description") << Kind::WithFile << 3 << "Screenshot taken" << none;
    QTest::newRow("short hash, full hash as tip")
        << Kind::WithFile << 1 << shortHash << QVariant(hash);
    QTest::newRow("folder and file name") << Kind::WithFile << 4 << fileName << QVariant(fileName);
    QTest::newRow("url") << Kind::WithFile << 5 << url << QVariant(url);
    QTest::newRow("no file: empty hash") << Kind::WithoutFile << 1 << "" << QVariant(QString());
    QTest::newRow("no file: empty file name")
        << Kind::WithoutFile << 4 << "" << QVariant(QString());
    // This event has a file, yet column 4 shows the user agent in place of the path, while the
    // next row expects column 1 to go on showing the file's hash.
    QTest::newRow("user agent in file-name column")
        << Kind::UserAgentEvent << 4 << UserAgent << QVariant(UserAgent);
    QTest::newRow("user agent event keeps its hash")
        << Kind::UserAgentEvent << 1 << shortHash << QVariant(hash);
}

void TestEventModel::cells()
{
    QFETCH(Kind, kind);
    QFETCH(int, column);
    QFETCH(QString, display);
    QFETCH(QVariant, toolTip);

    EventModel model;
    model.prependEvent(makeEvent(kind, &model));
    const QModelIndex cell = model.index(0, column);
    QCOMPARE(model.data(cell, Qt::DisplayRole).toString(), display);
    QCOMPARE(model.data(cell, Qt::ToolTipRole), toolTip);
    // A role the model does not serve must give an invalid QVariant, not the 0 that stands for an
    // invalid index.
    QCOMPARE(model.data(cell, Qt::DecorationRole), QVariant());
}

void TestEventModel::headersAndRoles()
{
    EventModel model;
    QCOMPARE(model.columnCount(), 6);
    QStringList headers;
    // The names must come back for the vertical orientation too, so the model may not limit its
    // headers to Qt::Horizontal.
    for (int section = 0; section < 6; ++section)
        headers << model.headerData(section, Qt::Vertical, Qt::DisplayRole).toString();
    QCOMPARE(headers, QStringList({"TimeStamp", "FileHash", "Type", "Description", "FileName",
                                   "URL"}));
    QCOMPARE(model.headerData(6, Qt::Horizontal, Qt::DisplayRole), QVariant());
    QCOMPARE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole), QVariant());
    // The keys are the numbers of Qt::DisplayRole, Qt::ToolTipRole and Qt::SizeHintRole. The names
    // are what QML delegates bind to, so renaming one breaks them without a compile error.
    const QHash<int, QByteArray> roles{{0, "display"}, {3, "tooltip"}, {13, "colSize"}};
    QCOMPARE(model.roleNames(), roles);

    // The time in the display zone, to the millisecond, without zone name.
    Event *event = makeEvent(Kind::WithoutFile, &model);
    model.prependEvent(event);
    const QString shown = model.data(model.index(0, 0), Qt::DisplayRole).toString();
    QCOMPARE(shown, TimeStamp::ForGUIDisplay(event->time, false));
    // The comparison above would pass for whatever format ForGUIDisplay produced, so the shape is
    // pinned here as well, for example 2024-01-31 09:05:07.042.
    QVERIFY2(QRegularExpression(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$)").match(shown)
                 .hasMatch(), qPrintable(shown));
}

void TestEventModel::invalidIndexesNeverReachTheRows()
{
    EventModel model;
    model.prependEvent(makeEvent(Kind::WithFile, &model));
    // The answer for an invalid index is the integer 0, whatever the role, and not an invalid
    // QVariant.
    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), SizeRole})
        QCOMPARE(model.data(QModelIndex(), role), QVariant(0));
    // An index past the rows is invalid too.
    QCOMPARE(model.data(model.index(4, 1), Qt::DisplayRole), QVariant(0));
    QVERIFY(!model.setData(QModelIndex(), 300, SizeRole));
}

// A requested width of -1 asks the model to fit the column. The last column lists all six widths
// after the call, so a change that spills into a neighbouring column fails the case too.
void TestEventModel::sizing_data()
{
    QTest::addColumn<bool>("withRows");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("requested");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<int>>("widths");

    // The widths of an untouched model. Columns 3 and 5 hold -1, which leaves their width to the
    // view.
    const QList<int> initial{150, 70, 70, -1, 350, -1};
    QTest::newRow("fit time stamp asks 1000")
        << true << 0 << -1 << SizeRole << true << QList<int>{1000, 70, 70, -1, 350, -1};
    QTest::newRow("hash column set") << true << 1 << 120 << SizeRole << true
                                     << QList<int>{150, 120, 70, -1, 350, -1};
    // A request of 10 is raised to the minimum of 50 and still counts as accepted.
    QTest::newRow("below the minimum gives 50")
        << true << 2 << 10 << SizeRole << true << QList<int>{150, 70, 50, -1, 350, -1};
    // The call returns true although nothing is stored: column 3 stays at -1 after a request for
    // 400.
    QTest::newRow("description keeps the view's width")
        << true << 3 << 400 << SizeRole << true << initial;
    QTest::newRow("fit description keeps the view's width")
        << true << 3 << -1 << SizeRole << true << initial;
    QTest::newRow("url keeps the view's width") << true << 5 << 300 << SizeRole << true << initial;
    // Both requests on an empty table must be refused and leave no trace, so the widths read later
    // are still the initial ones.
    QTest::newRow("fit on an empty table") << false << 0 << -1 << SizeRole << false << initial;
    QTest::newRow("size on an empty table") << false << 1 << 90 << SizeRole << false << initial;
    QTest::newRow("other role refused")
        << true << 1 << 120 << int(Qt::DisplayRole) << false << initial;
}

void TestEventModel::sizing()
{
    QFETCH(bool, withRows);
    QFETCH(int, column);
    QFETCH(int, requested);
    QFETCH(int, role);
    QFETCH(bool, accepted);
    QFETCH(QList<int>, widths);

    EventModel model;
    if (withRows)
        model.prependEvent(makeEvent(Kind::WithFile, &model));
    // The QML table asks through an index of row 0; without rows it has none.
    QCOMPARE(model.setData(model.index(0, column), requested, role), accepted);
    // The row is added after the refused call because a model without rows answers 0 for every
    // width, which would hide what is really stored.
    if (!withRows)
        model.prependEvent(makeEvent(Kind::WithFile, &model));
    QList<int> stored;
    for (int c = 0; c < 6; ++c)
        stored << model.data(model.index(0, c), SizeRole).toInt();
    QCOMPARE(stored, widths);
}

void TestEventModel::fitPicksTheWidestRow_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("widest");

    // Rows from oldest to newest: the type column takes the name that sorts
    // last, not the longest one.
    QTest::newRow("type sorts last") << 2 << "User";
    // The other three events have no file and so an empty name, which leaves this path as the
    // longest.
    QTest::newRow("file name longest") << 4 << "Evidences/E-1/shot.png";
}

void TestEventModel::fitPicksTheWidestRow()
{
    QFETCH(int, column);
    QFETCH(QString, widest);

    EventModel model;
    // After the four calls the rows are System, User, Browser with the file, and Browser without
    // one, from 0 to 3. For the type column "User" wins over the longer "Browser", since it sorts
    // after "Browser" and "System".
    addEvent(model, Enums::EventType::Browser, "a much longer description", "http://a/");
    model.prependEvent(makeEvent(Kind::WithFile, &model));
    addEvent(model, Enums::EventType::User, "short", "http://127.0.0.1/long/path");
    addEvent(model, Enums::EventType::System, "mid", "");

    // The request goes through row 2 while "User" stands in row 1, so the fit has to look at more
    // than the row it was asked through.
    QVERIFY(model.setData(model.index(2, column), -1, SizeRole));
    // The font must match the one the model measures with, or the widths differ. A text narrower
    // than 50 ends at the minimum, hence the qMax below. The width is read through row 0 because
    // it belongs to the column, not to a row.
    const int expected = QFontMetrics(QFont("times", 11)).horizontalAdvance(widest);
    QCOMPARE(model.data(model.index(0, column), SizeRole).toInt(), qMax(expected, 50));
}

// With no rows, index(0, column) is invalid, so the width request gets the same 0 as any other
// invalid index, not the initial 150 or -1.
void TestEventModel::emptyTableAnswersEveryWidthWithZero()
{
    EventModel model;
    for (int column = 0; column < 6; ++column)
        QCOMPARE(model.data(model.index(0, column), SizeRole), QVariant(0));
    QCOMPARE(model.rowCount(), 0);
}

// Adds an event without a file and of unknown evidence type. The model stays its parent, so
// callers must not delete the returned pointer.
Event *TestEventModel::addEvent(EventModel &model, Enums::EventType type,
                                const QString &description, const QString &url)
{
    auto *event = new Event(type, description, Enums::EvidenceType::Unknown, &model);
    event->url = url;
    model.prependEvent(event);
    return event;
}

void TestEventModel::newEventBecomesRowZero()
{
    EventModel model;
    Event *first = addEvent(model, Enums::EventType::System, "first", "");
    // The spies start after the first event was added, so they count the second insertion alone.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy aboutToInsert(&model, &QAbstractItemModel::rowsAboutToBeInserted);
    Event *second = addEvent(model, Enums::EventType::User, "second", "");

    QCOMPARE(inserted.count(), 1);
    QCOMPARE(aboutToInsert.count(), 1);
    // The arguments of rowsInserted are parent, first row and last row. An invalid parent means
    // top level, and 0 to 0 means one new row at the top.
    QCOMPARE(inserted.at(0).at(0).value<QModelIndex>(), QModelIndex());
    QCOMPARE(inserted.at(0).at(1).toInt(), 0);
    QCOMPARE(inserted.at(0).at(2).toInt(), 0);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.eventAt(0), second);
    QCOMPARE(model.eventAt(1), first);
    QCOMPARE(model.data(model.index(1, 3), Qt::DisplayRole).toString(), QString("first"));
}

void TestEventModel::insertRowsAnnouncesOnly()
{
    EventModel model;
    addEvent(model, Enums::EventType::System, "only", "");
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Three rows from row 1 are announced as 1 to 3, since 1 + 3 - 1 = 3, while rowCount stays at
    // 1. The call emits signals and stores no event.
    QVERIFY(model.insertRows(1, 3));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(inserted.at(0).at(2).toInt(), 3);
    QCOMPARE(model.rowCount(), 1);
}

void TestEventModel::removesOnlyTheGivenEvent()
{
    EventModel model;
    Event *kept = addEvent(model, Enums::EventType::System, "kept", "");
    Event *gone = addEvent(model, Enums::EventType::System, "gone", "");
    Event *top = addEvent(model, Enums::EventType::System, "top", "");
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);

    QVERIFY(model.removeEvent(gone));
    // The second call finds no row for the pointer, so it returns false and must not signal again;
    // the count below stays at 1.
    QVERIFY(!model.removeEvent(gone));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.eventAt(0), top);
    QCOMPARE(model.eventAt(1), kept);
}

namespace {

// Every cell's display and tool-tip text, row by row.
QList<QVariantList> cellTexts(const EventModel &model)
{
    QList<QVariantList> rows;
    for (int row = 0; row < model.rowCount(); ++row) {
        QVariantList cells;
        for (int column = 0; column < model.columnCount(); ++column) {
            const QModelIndex cell = model.index(row, column);
            // Each column adds two entries, so with six columns a row holds 12 values. They are
            // kept as values and can be compared after the events behind them are gone.
            cells << model.data(cell, Qt::DisplayRole) << model.data(cell, Qt::ToolTipRole);
        }
        rows << cells;
    }
    return rows;
}

} // namespace

// A sealed evidence's rows keep every text they showed while their events
// and files are deleted; the rows of other evidence and of events without a
// file keep their events.
void TestEventModel::releasedRowsShowWhatTheyShowed()
{
    EventModel model;
    // QPointer turns null when its object is destroyed, which is how the deletion is observed
    // further down without touching freed memory.
    QPointer<Event> sealed = makeEvent(Kind::WithFile, &model);
    QPointer<EvidenceFile> sealedFile = sealed->evidenceFile;
    // Texts of more than one byte a character keep their boundaries.
    sealed->description = QStringLiteral("Aufnahme \u00fc \u20ac \U0001D11E");
    sealed->url = QStringLiteral("http://127.0.0.1/\u00e9t\u00e9");
    model.prependEvent(sealed);
    QPointer<Event> agent = makeEvent(Kind::UserAgentEvent, &model);
    model.prependEvent(agent);
    Event *fileless = makeEvent(Kind::WithoutFile, &model);
    model.prependEvent(fileless);
    Event *other = makeEvent(Kind::WithFile, &model);
    // Only the id changes; the path still lies under E-1. Release must therefore go by evidenceId,
    // or this row would lose its event as well.
    other->evidenceFile->evidenceId = QStringLiteral("E-2");
    model.prependEvent(other);
    // Taken before any release, with the rows in the order other, fileless, agent, sealed from 0
    // to 3.
    const QList<QVariantList> shown = cellTexts(model);

    // No file has this id, so the call must leave row 3 with its event.
    model.releaseEvidence(QStringLiteral("E-3"));
    QCOMPARE(model.eventAt(3), sealed.data());
    model.releaseEvidence(QStringLiteral("E-1"));
    QCOMPARE(cellTexts(model), shown);
    // No event loop runs between the release and this check, so a deletion that was merely
    // scheduled would fail here.
    QVERIFY(!sealed && !sealedFile && !agent);
    // A released row still counts in rowCount and still has texts, but eventAt gives null for it.
    // Callers have to expect that.
    QCOMPARE(model.eventAt(3), nullptr);
    QCOMPARE(model.eventAt(2), nullptr);
    QCOMPARE(model.eventAt(1), fileless);
    QCOMPARE(model.eventAt(0), other);
    // Removing row 1 moves the two released rows up to 1 and 2. Their kept texts must move with
    // them, so entries 0, 2 and 3 of the snapshot remain.
    QVERIFY(model.removeEvent(fileless));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(cellTexts(model), QList<QVariantList>({shown.at(0), shown.at(2), shown.at(3)}));
}

// The controller hands the model the display names of download summaries: a
// stored download and its summary are listed under the name it was downloaded
// as, in their folder; another file under its own name.
void TestEventModel::downloadRowsShowTheDownloadName()
{
    ReviewAcquisition acquisition;
    const QString id = QStringLiteral("E-20261216-101700000UTC");
    const QString stored = acquisition.addDownload(id, QStringLiteral("report.pdf"), "%PDF-1.7");
    QVERIFY(!stored.isEmpty());
    // Drops the last suffix only. The expected names below are this stem, a dash and the download
    // name: a stem of a1 would be listed as a1-report.pdf.
    const QString stem = QFileInfo(stored).completeBaseName();
    const QString shot = acquisition.addFile(id, QStringLiteral("shot.png"), "image");
    EventModel model(downloadedFileDisplayName, nullptr);
    // Each event is prepended, so the list comes out reversed: the stored download is row 0, its
    // summary row 1 and the picture row 2.
    for (const QString &path : {shot, stored + FileInfo::SummarySuffix, stored}) {
        auto *event = new Event(Enums::EventType::Browser, QStringLiteral("Downloaded"),
                                Enums::EvidenceType::FileDownload, &model);
        event->evidenceFile = new EvidenceFile(path, acquisition.folder() + '/',
                                               Enums::EvidenceType::FileDownload, id, event);
        model.prependEvent(event);
    }
    const QString folder = "Evidences/" + id + "/";
    QCOMPARE(model.data(model.index(0, EventModel::FileNameColumn), Qt::DisplayRole).toString(),
             folder + stem + "-report.pdf");
    QCOMPARE(model.data(model.index(1, EventModel::FileNameColumn), Qt::DisplayRole).toString(),
             folder + stem + "-report.pdf-summary.json");
    QCOMPARE(model.data(model.index(2, EventModel::FileNameColumn), Qt::DisplayRole).toString(),
             folder + "shot.png");
}

// Starts an application object with GUI support, which the QFontMetrics used for the column widths
// needs.
QTEST_MAIN(TestEventModel)
#include "tst_eventmodel.moc"
