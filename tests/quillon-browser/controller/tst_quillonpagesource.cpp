/*
 * Drives the controller's page-source saving on a temporary acquisition, then checks the files,
 * the custody rows, the log and the capture flags that result. SourceSession opens the controller
 * and puts it into a held capture, so a test can tell whether a delivery left the capture running
 * or ended it. Text enters through onPageSource, where a failed evidence copy also cancels the
 * capture, or through savePageSource, whose bool result is checked directly. Results are read back
 * from outside the controller, as raw bytes, folder listings and SQL queries. One test goes
 * further back and lets two loaded views deliver their own sources.
 */
#include "controller/capture/enginecallbacks.h"
#include "controller/quillon.h"

#include "capture/vevovovir.h"
#include "foundation/timestamp.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include "capturesession.h"
#include "enginetestsupport.h"
#include "filesizelimit.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "sqlite3program.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using Side = Enums::SideTypes;

namespace {

// Becomes the stem of the evidence file names, so the tests can rebuild the path they expect, such
// as this id followed by "-PageSource.txt".
const QString EvidenceId = QStringLiteral("E-20261217-093000000UTC");
// These two texts select the custody rows in SQL and also form the expected rows, so they must
// equal the controller's wording exactly.
const QString SavedText = QStringLiteral("Page source saved");
const QString SummaryText = QStringLiteral("Evidence summary saved (JSON)");
// CR LF, a lone CR, LF, accents, a sign beyond the BMP and a NUL-free tail:
// every byte must reach the file as the page had it.
const QString MixedSource = QStringLiteral("<!DOCTYPE html>\r\n<html><body>Gr\u00fc\u00dfe\r"
                                           "caf\u00e9 \U0001F30D \u2014 \u00a0end\n</body></html>"
                                           "\r\n");

// A file that cannot be opened reads as an empty array, just like an empty file. Comparing with
// non-empty content therefore fails when the file is missing.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A short write also counts as failure. The file closes when the function returns, so a following
// read sees the whole content.
bool putFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Hidden and system entries are included so that a leftover temporary file would show up. A folder
// that does not exist also gives an empty list.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// A web acquisition open on one evidence, the capture state held.
class SourceSession
{
public:
    // On an invalid fixture the controller stays null, so a test must check isValid() before it
    // uses anything else here.
    SourceSession()
    {
        if (!m_fixture.isValid())
            return;
        m_controller = m_fixture.open();
        m_fixture.session()->setEvidenceId(EvidenceId);
        m_fixture.session()->setEvidenceType(Enums::EvidenceType::PageSource);
        // These three flags are the exact opposite of what captureReleased() looks for, so it
        // turns true only after the controller has changed all of them.
        m_controller->setIsBusy(true);
        m_controller->setIsScreenshot(true);
        m_controller->setCanNavigate(false);
    }

    bool isValid() const { return m_controller != nullptr; }
    Quillon *controller() const { return m_controller; }
    Storage &storage() const { return *m_fixture.storage(); }
    QString evidenceDirectory() const { return storage().EvidenceDirectory(); }
    QString backgroundDirectory() const { return storage().PagesSourceCodeDirecotry(); }
    // Gives the path in the form the database holds. The copy is needed because QString::remove
    // edits the string in place.
    QString relative(const QString &path) const
    {
        return QString(path).remove(storage().AcquisitionDirecotry());
    }

    // "description|evidence file" of the page-source rows, oldest first.
    QStringList sourceRows() const
    {
        // In SQL, joining text with NULL gives NULL, so ifnull keeps a row without a file readable
        // as "Page source saved|".
        return runSqlite3(m_fixture.databasePath(),
                          QStringLiteral("SELECT Event_Description || '|' || "
                                         "ifnull(Evidence_Filename, '') FROM ChainOfCustody "
                                         "WHERE Event_Description IN ('%1', '%2') ORDER BY ID")
                              .arg(SavedText, SummaryText));
    }
    QStringList evidenceRowPaths() const
    {
        return runSqlite3(m_fixture.databasePath(),
                          QStringLiteral("SELECT FilePath FROM Evidence ORDER BY ID"));
    }

    bool captureReleased() const
    {
        return !m_controller->isBusy() && !m_controller->isScreenshot()
               && m_controller->canNavigate();
    }
    // Both the cancel mark and the end status must agree; one without the other does not count as
    // a cancelled capture.
    bool cancelled() const
    {
        return m_controller->vevovovir()->pageShotCancelled()
               && m_controller->vevovovir()->endStatus() == Vevovovir::UserCancellation;
    }

private:
    // The fixture hands out the controller as a plain pointer, which this class does not delete.
    QuillonFixture m_fixture;
    Quillon *m_controller = nullptr;
};

} // namespace

// Page sources the capture engine hands over: an evidence copy with its
// summary, or a background copy of a loaded page; the delivered text's bytes
// exactly, never replacing a file, and nothing at all when it fails.
class TestQuillonPageSource : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a test with the slot of the same name plus _data and runs it once for each row
    // of that table.
    void evidenceSourceKeepsTheDeliveredBytes_data();
    void evidenceSourceKeepsTheDeliveredBytes();
    void backgroundCopiesNeverReplaceEachOther();
    void backgroundCopyMovesPastTakenMilliseconds();
    void loadedPagesLeaveOneCopyEach();
    void emptySourceWritesNothing_data();
    void emptySourceWritesNothing();
    void unopenableFolderLeavesNothing_data();
    void unopenableFolderLeavesNothing();
    void shortWriteLeavesNoPartialFile();
    void existingEvidenceSourceIsNeverReplaced();
};

void TestQuillonPageSource::evidenceSourceKeepsTheDeliveredBytes_data()
{
    QTest::addColumn<bool>("fullPage");
    QTest::addColumn<Side>("side");
    // The expected end of the file name is built from the kind and then the side: a full page from
    // the left view gives "-FullPageSource-Left", and NoSide adds nothing.
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("source");
    QTest::newRow("page source, one view")
        << false << Side::NoSide << QStringLiteral("-PageSource") << MixedSource;
    QTest::newRow("page source, right view")
        << false << Side::Right << QStringLiteral("-PageSource-Right") << MixedSource;
    QTest::newRow("full page source, left view")
        << true << Side::Left << QStringLiteral("-FullPageSource-Left") << MixedSource;
    // With bare LF line ends, a writer that turned LF into CR LF would change the bytes and fail
    // this row.
    QTest::newRow("full page source, plain LF")
        << true << Side::NoSide << QStringLiteral("-FullPageSource")
        << QStringLiteral("<p>a</p>\n<p>b</p>\n");
}

void TestQuillonPageSource::evidenceSourceKeepsTheDeliveredBytes()
{
    QFETCH(bool, fullPage);
    QFETCH(Side, side);
    QFETCH(QString, suffix);
    QFETCH(QString, source);
    SourceSession session;
    QVERIFY(session.isValid());
    // onPageSource takes no side argument, so the side must be set on the engine before the call
    // for it to reach the file name.
    session.controller()->vevovovir()->_currentSide = side;
    // The third argument chooses evidence over a background copy, the fourth the full page over
    // the plain page source.
    onPageSource(source, false, true, fullPage, session.controller());

    const QString base = session.evidenceDirectory() + QLatin1Char('/') + EvidenceId + suffix;
    const QString text = base + QStringLiteral(".txt");
    const QString summary = base + QStringLiteral("-summary.json");
    const QByteArray bytes = readAll(text);
    // The file must hold plain UTF-8 with the line ends untouched: the accented e of the sample is
    // the two bytes C3 A9, and the lone CR stays alone.
    QCOMPARE(bytes, source.toUtf8());
    // A missing or malformed summary parses to an empty object, so the comparisons below fail
    // instead of crashing.
    const QJsonObject file = QJsonDocument::fromJson(readAll(summary))
                                 .object()
                                 .value(QStringLiteral("File information"))
                                 .toObject();
    QCOMPARE(file.value(QStringLiteral("File Name")).toString(), QFileInfo(text).fileName());
    // The hash is recomputed from the bytes read back from disk, which ties the summary to the
    // stored file. Lower-casing leaves the case of the hex digits open.
    QCOMPARE(file.value(QStringLiteral("SHA2_256 HASH")).toString().toLower(),
             QString::fromLatin1(
                 QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()));
    // The order is checked too: the row of the text comes before the row of its summary.
    QCOMPARE(session.sourceRows(),
             QStringList({SavedText + QLatin1Char('|') + session.relative(text),
                          SummaryText + QLatin1Char('|') + session.relative(summary)}));
    const QStringList evidenceRows = session.evidenceRowPaths();
    QVERIFY2(evidenceRows.contains(session.relative(text)), qPrintable(evidenceRows.join('\n')));
    QVERIFY(evidenceRows.contains(session.relative(summary)));
    // A stored evidence source does not end the capture.
    QVERIFY(!session.cancelled());
    QVERIFY(session.controller()->isBusy());
}

void TestQuillonPageSource::backgroundCopiesNeverReplaceEachOther()
{
    SourceSession session;
    QVERIFY(session.isValid());
    // The constructor leaves the controller busy; here the copies are taken while it is idle.
    session.controller()->setIsBusy(false);
    QStringList sources;
    // Back to back, as two views that finish loading together: most fall in
    // one millisecond.
    for (int copy = 0; copy < 6; ++copy) {
        // The running number makes each text distinct, so a lost, doubled or reordered copy shows
        // in the final comparison.
        sources << QStringLiteral("<html>copy %1\r\n</html>").arg(copy);
        QVERIFY(session.controller()->savePageSource(sources.last(), false, false, false));
    }
    const QStringList names = entriesOf(session.backgroundDirectory());
    QCOMPARE(names.size(), sources.size());
    // Eight digits of date, a dash and nine digits of time down to the millisecond, such as
    // 20261217-093000000.txt. The fixed width is what makes the order by name equal to the order
    // by time.
    static const QRegularExpression rawUtcName(QStringLiteral("^[0-9]{8}-[0-9]{9}\\.txt$"));
    QStringList contents;
    for (const QString &name : names) {
        QVERIFY2(rawUtcName.match(name).hasMatch(), qPrintable(name));
        contents << QString::fromUtf8(readAll(session.backgroundDirectory() + '/' + name));
    }
    // Names sort by time: the copies in the order they came.
    QCOMPARE(contents, sources);
    // A background copy gets its custody row but names no evidence file, so each of the six rows
    // ends at the bar. No summary row may appear either.
    QCOMPARE(session.sourceRows(), QStringList(sources.size(), SavedText + QLatin1Char('|')));
    QCOMPARE(session.evidenceRowPaths(), QStringList());
    QVERIFY(entriesOf(session.evidenceDirectory()).isEmpty());
}

void TestQuillonPageSource::backgroundCopyMovesPastTakenMilliseconds()
{
    SourceSession session;
    QVERIFY(session.isValid());
    const QString folder = session.backgroundDirectory();
    // Every name of the next three seconds is taken already.
    const QDateTime start = TimeStamp::FromRawUTC(TimeStamp::RawUTC());
    // Offsets 0 to 2999 are taken, so the first free name is start plus 3000 ms.
    constexpr int Taken = 3000;
    for (int ms = 0; ms < Taken; ++ms) {
        const QString name = start.addMSecs(ms).toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
        QVERIFY(putFile(folder + '/' + name + QStringLiteral(".txt"), "earlier"));
    }
    // Occupied names must not make the save fail; it has to find a later one and return true.
    QVERIFY(session.controller()->savePageSource(QStringLiteral("<p>new</p>"), false, false,
                                                 false));
    const QStringList names = entriesOf(folder);
    QCOMPARE(names.size(), Taken + 1);
    int fresh = 0;
    for (const QString &name : names) {
        const QByteArray content = readAll(folder + '/' + name);
        // An overwritten file would no longer read "earlier", so it would be treated as fresh and
        // fail the time check below.
        if (content == "earlier")
            continue;
        ++fresh;
        QCOMPARE(content, QByteArray("<p>new</p>"));
        // Dropping the last four characters removes ".txt" and leaves the raw UTC stamp.
        const QDateTime stamp = TimeStamp::FromRawUTC(name.chopped(4));
        QVERIFY2(stamp >= start.addMSecs(Taken), qPrintable(name));
    }
    QCOMPARE(fresh, 1);
}

void TestQuillonPageSource::loadedPagesLeaveOneCopyEach()
{
    CaptureSession::Options twoViews;
    twoViews.views = 2;
    CaptureSession session(twoViews);
    QVERIFY(session.isValid());
    // The escaped bytes are the UTF-8 form of the umlaut. The test later looks for the decoded
    // letter in the saved file, so it must survive both the page load and the write.
    const QUrl leftUrl = session.servePage(QStringLiteral("/left"),
                                           "<html><body>left m\xc3\xa4rker</body></html>");
    const QUrl rightUrl =
        session.servePage(QStringLiteral("/right"), "<html><body>right marker</body></html>");
    QVERIFY(session.load(session.left(), leftUrl));
    QVERIFY(session.load(session.right(), rightUrl));
    Vevovovir *engine = session.quillon()->vevovovir();
    // As the views ask after their loads while the controller is idle,
    // both within the same moment.
    engine->takeSource(QVariant::fromValue<QObject *>(session.left()), QVariant(), false, false);
    engine->takeSource(QVariant::fromValue<QObject *>(session.right()), QVariant(), false, false);

    const QString folder = session.fixture().storage()->PagesSourceCodeDirecotry();
    // The folder is listed with no wait in between, so both copies must be on disk by the time
    // takeSource returns.
    const QStringList names = entriesOf(folder);
    QCOMPARE(names.size(), 2);
    QVERIFY(QString::fromUtf8(readAll(folder + '/' + names.at(0)))
                .contains(QStringLiteral("left m\u00e4rker")));
    QVERIFY(QString::fromUtf8(readAll(folder + '/' + names.at(1)))
                .contains(QStringLiteral("right marker")));
    // Each row must carry the address of its own view, in the order of the two calls.
    const QStringList rows = session.custodyRows().filter(QLatin1Char('|') + SavedText);
    QCOMPARE(rows, QStringList({QStringLiteral("System|%1|%2").arg(SavedText, leftUrl.toString()),
                                QStringLiteral("System|%1|%2").arg(SavedText,
                                                                   rightUrl.toString())}));
    QCOMPARE(runSqlite3(session.fixture().databasePath(),
                        QStringLiteral("SELECT count(*) FROM ChainOfCustody WHERE "
                                       "Event_Description = '%1' AND "
                                       "ifnull(Evidence_Filename, '') != ''")
                            .arg(SavedText)),
             QStringList(QStringLiteral("0")));
}

void TestQuillonPageSource::emptySourceWritesNothing_data()
{
    QTest::addColumn<bool>("evidence");
    QTest::newRow("evidence source cancels the capture") << true;
    QTest::newRow("background copy") << false;
}

void TestQuillonPageSource::emptySourceWritesNothing()
{
    QFETCH(bool, evidence);
    SourceSession session;
    QVERIFY(session.isValid());
    LogCapture log;
    // A null QString stands for a source that came back without text.
    onPageSource(QString(), false, evidence, false, session.controller());

    QVERIFY(entriesOf(session.evidenceDirectory()).isEmpty());
    QVERIFY(entriesOf(session.backgroundDirectory()).isEmpty());
    QCOMPARE(session.sourceRows(), QStringList());
    // One failure gives exactly two messages, the refusal and the failed save, each logged once.
    QCOMPARE(log.messagesContaining(QStringLiteral("refused to persist an empty page source"))
                 .size(),
             1);
    QCOMPARE(log.messagesContaining(QStringLiteral("failed to persist the page source")).size(),
             1);
    // The row's flag is also the expected outcome: an empty evidence source cancels and releases
    // the capture, while an empty background copy leaves the held state as it was.
    QCOMPARE(session.cancelled(), evidence);
    QCOMPARE(session.captureReleased(), evidence);
}

void TestQuillonPageSource::unopenableFolderLeavesNothing_data()
{
    QTest::addColumn<bool>("evidence");
    QTest::newRow("evidence") << true;
    QTest::newRow("background") << false;
}

void TestQuillonPageSource::unopenableFolderLeavesNothing()
{
    QFETCH(bool, evidence);
    SourceSession session;
    QVERIFY(session.isValid());
    // A plain file where the folder should be: nothing can be created in it.
    const QString folder = evidence ? session.evidenceDirectory() : session.backgroundDirectory();
    const QString parent = QFileInfo(folder).absolutePath();
    // removeRecursively also succeeds when the folder does not exist, so the step works whether or
    // not the session has made it yet.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(parent));
    QVERIFY(putFile(folder, "not a folder"));
    // Listed after the blocking file is in place, so any entry the failed save leaves beside it
    // would make the lists differ.
    const QStringList before = entriesOf(parent);
    LogCapture log;

    QVERIFY(!session.controller()->savePageSource(MixedSource, false, evidence, false));
    QCOMPARE(entriesOf(parent), before);
    QCOMPARE(readAll(folder), QByteArray("not a folder"));
    QCOMPARE(session.sourceRows(), QStringList());
    QCOMPARE(log.messagesContaining(QStringLiteral("failed to open the page source for writing"))
                 .size(),
             1);
}

void TestQuillonPageSource::shortWriteLeavesNoPartialFile()
{
    SourceSession session;
    QVERIFY(session.isValid());
    // 1 << 20 is 1,048,576 characters of one byte each, sixteen times the limit of 65,536 bytes,
    // so the write must break off partway.
    const QString source = QString(QLatin1Char('x')).repeated(1 << 20);
    bool saved = true;
    {
        // Writes end at 64 KiB, as on a full disk.
        FileSizeLimit limit(64 * 1024);
        // Without an active limit the save would simply succeed and the test would not reach the
        // case it is about.
        QVERIFY(limit.active());
        saved = session.controller()->savePageSource(source, false, true, true);
    }
    QVERIFY(!saved);
    QCOMPARE(entriesOf(session.evidenceDirectory()), QStringList());
    QCOMPARE(session.sourceRows(), QStringList());
}

void TestQuillonPageSource::existingEvidenceSourceIsNeverReplaced()
{
    SourceSession session;
    QVERIFY(session.isValid());
    // This is the name the controller picks for the delivery below: no side, no full page.
    const QString text =
        session.evidenceDirectory() + '/' + EvidenceId + QStringLiteral("-PageSource.txt");
    QVERIFY(QDir().mkpath(session.evidenceDirectory()));
    QVERIFY(putFile(text, "first delivery"));
    onPageSource(QStringLiteral("<p>second</p>"), false, true, false, session.controller());
    QCOMPARE(readAll(text), QByteArray("first delivery"));
    // Only the earlier file may remain: the refused delivery must not leave a summary that
    // describes a text it never stored.
    QCOMPARE(entriesOf(session.evidenceDirectory()), QStringList({QFileInfo(text).fileName()}));
    QCOMPARE(session.sourceRows(), QStringList());
    // A taken evidence name is a failure that ends the capture, whereas a background copy moves on
    // to the next free millisecond.
    QVERIFY(session.cancelled());
}

// The .moc include that follows is needed because the Q_OBJECT class is defined in this source
// file and not in a header.
ENGINE_TEST_MAIN(TestQuillonPageSource)

#include "tst_quillonpagesource.moc"
