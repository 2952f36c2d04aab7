/*
 * Records two artifacts once through recorder hosts, one with eight varied events and one with 600
 * added cookies, then opens them in review models and checks rows, filters, details, errors and
 * signals. Tests that need other data work on altered copies, so the two originals can be shared
 * by the whole run. Their digests are taken after both hosts have finalized and compared again at
 * the very end. Many expected lists depend on the exact order of the reported events, because the
 * model shows the newest first. The last test brings its own host, since it has to read an
 * artifact that is still being written.
 */
#include "review/models/cookiereviewmodel.h"

#include "enginebridge/cookiechangeobserver.h"

#include "cookieartifactcheck.h"
#include "cookiepanelhost.h"
#include "enginetestsupport.h"
#include "modelcolumn.h"
#include "reviewartifactcopy.h"
#include "reviewartifactfolder.h"
#include "testfiles.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>

#include <memory>

// The cookie review model over artifacts that the real cookie recorder wrote, and over
// copies of them changed or damaged with the sqlite3 program. No review changes a byte of
// the files it read.
class tst_CookieReviewModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls the private slots in declaration order and treats a slot ending in _data as
    // the table for the slot of the same name. This one runs before all others; if it fails, no
    // test function runs.
    void initTestCase();
    void cleanupTestCase();
    void refusedArtifacts_data();
    void refusedArtifacts();
    void relativePath();
    void pagesOf600();
    void filters_data();
    void filters();
    void equalFiltersChangeNothing();
    void threeArgumentFormClearsTheDomain();
    void equalTimesOrderByRunThenSequence();
    void domainsGroupedByLetterCase();
    void rowsAndNames();
    void details();
    void damagedDetails_data();
    void damagedDetails();
    void closeAndReopen();
    void readsTheArtifactWhileItIsWritten();

private:
    // Both helpers sit outside the slots section, otherwise Qt Test would try to treat them as
    // tests.
    QString copy(const QString &name, const QString &statements = {});
    QString message(const QString &text, const QString &path) const;

    // Members are destroyed in reverse order, so both hosts go before the folder.
    ReviewArtifactFolder m_folder;
    // Null until initTestCase() fills it. It is kept after recording ends because details()
    // compares the model's answer with this host's reviewMap().
    std::unique_ptr<CookiePanelHost> m_host;
    std::unique_ptr<CookiePanelHost> m_manyHost;
    // Path of the artifact with eight events. Tests that only read open it directly; those that
    // alter data go through copy().
    QString m_artifact;
    QString m_many;
};

namespace {

using Cause = CookieChangeObserver::CookieChangeCause;

// Cookie events of every kind the recorder writes on both profiles: ADDED, UPDATED,
// UNCHANGED, REMOVED; domains that differ in letter case, a name that is no UTF-8, a name
// with markup and a value that only a search of values finds.
void reportEvents(CookiePanelHost &host)
{
    // The nine reports yield eight events. This first one becomes ADDED and is the oldest, so it
    // ends up in the last row, row 7.
    host.reportCookieChange(QStringLiteral("main"), "session", "one", QStringLiteral("shop.test"),
                            Cause::INSERTED);
    // The overwrite of the old value adds no event of its own. Together with the insertion that
    // follows it becomes the single UPDATED event, which is why nine calls give eight rows.
    host.reportCookieChange(QStringLiteral("main"), "session", "one", QStringLiteral("shop.test"),
                            Cause::OVERWRITE);
    host.reportCookieChange(QStringLiteral("main"), "session", "two", QStringLiteral("shop.test"),
                            Cause::INSERTED);
    // Recorded as UNCHANGED, and the EXPLICIT removal after it as REMOVED. That makes four events
    // for shop.test, a count that the filter tests rely on.
    host.reportCookieChange(QStringLiteral("main"), "session", "two", QStringLiteral("shop.test"),
                            Cause::INSERTED_NO_CHANGE_OVERWRITE);
    host.reportCookieChange(QStringLiteral("main"), "session", "two", QStringLiteral("shop.test"),
                            Cause::EXPLICIT);
    // Pref and pref2 share a domain apart from letter case, and they are the two rows that most
    // altered copies target. The value holds the text that the search test looks for; neither the
    // name nor the domain contains it.
    host.reportCookieChange(QStringLiteral("split"), "Pref", "needle-in-value",
                            QStringLiteral("Mixed.Example"), Cause::INSERTED);
    host.reportCookieChange(QStringLiteral("split"), "pref2", "x", QStringLiteral("mixed.example"),
                            Cause::INSERTED);
    host.reportCookieChange(QStringLiteral("split"), QByteArray("\xff\xfe-raw", 6), "x",
                            QStringLiteral("bytes.test"), Cause::INSERTED);
    host.reportCookieChange(QStringLiteral("main"), "<b>x</b>", "y", QStringLiteral("markup.test"),
                            Cause::INSERTED);
}

} // namespace

QString tst_CookieReviewModel::copy(const QString &name, const QString &statements)
{
    // Callers that check the result take an empty path as a failed copy. Without statements the
    // copy keeps the original content.
    return m_folder.copy(m_artifact, name, statements);
}

QString tst_CookieReviewModel::message(const QString &text, const QString &path) const
{
    // A plain replacement is used because some texts also carry %run, %seq and %parser, which
    // damagedDetails() fills in afterwards. The argument is copied first, since replace() changes
    // the string it is called on.
    return QString(text).replace(QLatin1String("%1"), path);
}

void tst_CookieReviewModel::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_host = std::make_unique<CookiePanelHost>();
    QVERIFY(m_host->start());
    // The events must be reported between start() and finalize(), and the artifact is only used as
    // a finished original after that.
    reportEvents(*m_host);
    QVERIFY(m_host->finalize());
    m_artifact = m_host->artifactPath();
    m_manyHost = std::make_unique<CookiePanelHost>();
    QVERIFY(m_manyHost->start());
    m_manyHost->reportAddedCookies(600, QStringLiteral("many.test"), QStringLiteral("c"));
    QVERIFY(m_manyHost->finalize());
    m_many = m_manyHost->artifactPath();
    // Makes sure that all 600 events arrived, as pagesOf600() would otherwise fail for a reason
    // that has nothing to do with paging.
    QCOMPARE(m_manyHost->artifactEventCount(), 600);
    // Has to come after both finalize() calls: a digest taken while a recorder still writes would
    // differ at the end of the run without any review being involved.
    m_folder.keepDigests({m_artifact, m_many});
}

void tst_CookieReviewModel::cleanupTestCase()
{
    // The changed paths are joined into one string and compared with an empty one, so that a
    // failure prints which originals changed.
    QCOMPARE(m_folder.changedOriginals().join(QLatin1String(", ")), QString());
}

void tst_CookieReviewModel::refusedArtifacts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("expected");

    // The path of the copy is unknown while the table is built, so %1 stays in the text until
    // refusedArtifacts() has made the file.
    const QString prefix = QStringLiteral("Cookie review database '%1' ");
    QTest::newRow("user_version 0") << "v0" << "PRAGMA user_version=0;"
        << prefix + "has unsupported schema version 0; supported version is 1";
    QTest::newRow("user_version 2") << "v2" << "PRAGMA user_version=2;"
        << prefix + "has unsupported future schema version 2; supported version is 1";
    // The view goes first because SQLite refuses to drop a column that a view still uses. The
    // columns are dropped as value, then path, while the message lists path before value, so its
    // order does not follow the order of the changes.
    QTest::newRow("two columns missing") << "columns"
        << "DROP VIEW cookie_events; ALTER TABLE timeline_records DROP COLUMN cookie_value;"
           "ALTER TABLE timeline_records DROP COLUMN cookie_path;"
        << prefix + "lacks required timeline_records columns: cookie_path, cookie_value";
    QTest::newRow("other artifact_format") << "format"
        << "UPDATE artifact_metadata SET metadata_value='other-format' "
           "WHERE metadata_key='artifact_format';"
        << prefix + "has an invalid artifact format 'other-format'";
    // An empty value and a deleted key are told apart: this row expects '' in the message, the
    // next one '<missing>'.
    QTest::newRow("artifact_format empty") << "formatempty"
        << "UPDATE artifact_metadata SET metadata_value='' WHERE metadata_key='artifact_format';"
        << prefix + "has an invalid artifact format ''";
    QTest::newRow("artifact_format missing") << "formatmissing"
        << "DELETE FROM artifact_metadata WHERE metadata_key='artifact_format';"
        << prefix + "has an invalid artifact format '<missing>'";
    // The text 01 would pass as 1 if it were merely converted to a number. The row pins that the
    // stored text itself has to match.
    QTest::newRow("metadata schema version 01") << "schema01"
        << "UPDATE artifact_metadata SET metadata_value='01' WHERE metadata_key='schema_version';"
        << prefix + "has invalid metadata schema version '01'";
}

void tst_CookieReviewModel::refusedArtifacts()
{
    QFETCH(QString, name);
    QFETCH(QString, statements);
    QFETCH(QString, expected);
    const QString path = copy(name + QStringLiteral(".sqlite"), statements);
    QVERIFY(!path.isEmpty());
    // Taken before the model exists and compared while it is still alive, so a write made during
    // the refused opening would show.
    const QString before = sha256sum(path);
    CookieReviewModel model(path);
    QCOMPARE(model.errorString(), message(expected, path));
    QVERIFY(!model.available());
    // A refused artifact still counts as existing. This separates a file with unusable content
    // from a path that names no file.
    QVERIFY(model.artifactExists());
    QCOMPARE(model.count(), 0);
    QVERIFY(model.domains().isEmpty());
    QVERIFY(!model.canFetchMore(QModelIndex()));
    QCOMPARE(sha256sum(path), before);
}

// Paths that name no artifact, and pages that SQLite's own check finds broken.
void tst_CookieReviewModel::relativePath()
{
    const QString path = copy(QStringLiteral("relative.sqlite"));
    const QString previous = QDir::currentPath();
    // The relative name must be resolved while this directory is current. The old one is restored
    // before the first comparison, because a failing check returns at once and would leave later
    // tests in the wrong directory.
    QVERIFY(QDir::setCurrent(m_folder.path()));
    CookieReviewModel model(QStringLiteral("relative.sqlite"));
    QDir::setCurrent(previous);
    // The model keeps the resolved path, so later changes of the current directory do not affect
    // it.
    QCOMPARE(model.databasePath(), path);
    QVERIFY2(model.available(), qPrintable(model.errorString()));

    struct Case { QString argument; QString path; QString error; bool exists; };
    const QString missing = m_folder.filePath(QStringLiteral("missing.sqlite"));
    // A path of blanks counts as empty and leaves databasePath() empty. A directory is reported
    // like a missing file, with exists false, although something is present at that path.
    const QList<Case> cases = {
        {QString(), QString(), QStringLiteral("Cookie review database path is empty"), false},
        {QStringLiteral("  \t "), QString(), QStringLiteral("Cookie review database path is empty"),
         false},
        {m_folder.path(), m_folder.path(),
         message(QStringLiteral("Cookie review database does not exist: '%1'"), m_folder.path()),
         false},
        {missing, missing,
         message(QStringLiteral("Cookie review database does not exist: '%1'"), missing), false},
    };
    // The same model had a good artifact open before the first case. Each refused opening must
    // therefore also clear the earlier rows, not just return false.
    for (const Case &refused : cases) {
        QVERIFY(!model.openDatabase(refused.argument));
        QCOMPARE(model.databasePath(), refused.path);
        QCOMPARE(model.errorString(), refused.error);
        QCOMPARE(model.artifactExists(), refused.exists);
        QVERIFY(!model.available());
        QCOMPARE(model.count(), 0);
    }

    const QString broken = copy(QStringLiteral("broken.sqlite"));
    QVERIFY(ReviewArtifactCopy::overwrite(broken, 4096, 3 * 4096));
    const QStringList check = runSqlite3(broken, QStringLiteral("PRAGMA quick_check;"));
    QVERIFY(!model.openDatabase(broken));
    // Damaged pages can make quick_check report a problem or make the check itself fail, so either
    // message is accepted. Both name the path.
    QVERIFY2(model.errorString().startsWith(
                 message(QStringLiteral("Cookie review database '%1' failed quick_check: "), broken))
                 || model.errorString().startsWith(message(
                     QStringLiteral("Cannot validate cookie review database '%1': "), broken)),
             qPrintable(model.errorString()));
    QVERIFY(!model.available());
}

void tst_CookieReviewModel::pagesOf600()
{
    CookieReviewModel model(m_many);
    QSignalSpy counts(&model, &CookieReviewModel::countChanged);
    QVERIFY(model.available());
    QCOMPARE(model.totalCount(), 600);
    QCOMPARE(model.filteredTotalCount(), 600);
    // The constructor has already read the first page, so the list starts with 250. Two fetches
    // then add 250 and the remaining 100, after which canFetchMore() turns false.
    QList<int> loaded{model.count()};
    while (model.canFetchMore(QModelIndex())) {
        model.fetchMore(QModelIndex());
        loaded.append(model.count());
    }
    QCOMPARE(loaded, (QList<int>{250, 500, 600}));
    // The tester fetches on its own: it comes once the pages are read.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The spy was attached after construction, so it sees the two fetches and not the first page.
    QCOMPARE(counts.size(), 2);
    QVERIFY(model.available());
    QCOMPARE(model.errorString(), QString());
    // Newest first: the 600 were written in order, the last one first.
    QCOMPARE(model.data(model.index(0), CookieReviewModel::NameRole).toString(),
             QStringLiteral("c599"));
    QCOMPARE(model.data(model.index(599), CookieReviewModel::NameRole).toString(),
             QStringLiteral("c0"));
}

void tst_CookieReviewModel::filters_data()
{
    // The four entries are the arguments of setFilters() in order: search text, event type,
    // profile, domain. The names are the expected rows, newest first.
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("none") << QStringList{"", "", "", ""}
        << QStringList{"<b>x</b>", "base64://4tcmF3", "pref2", "Pref", "session", "session",
                       "session", "session"};
    // The copy gives pref2 this type and Pref the type EXISTING_AT_SESSION_START. One filter value
    // finds both, so the two types are treated as one group; blanks and letter case are ignored.
    QTest::newRow("startup snapshot, lower case with blanks")
        << QStringList{"", "  present_in_startup_snapshot ", "", ""}
        << QStringList{"pref2", "Pref"};
    QTest::newRow("event type in lower case") << QStringList{"", "removed", "", ""}
        << QStringList{"session"};
    QTest::newRow("mixed-case profile") << QStringList{"", "", " SpLiT ", ""}
        << QStringList{"base64://4tcmF3", "pref2", "Pref"};
    // Finds both spellings of the domain, in agreement with domains(), which lists them as one
    // entry.
    QTest::newRow("domain in other letter case") << QStringList{"", "", "", "MIXED.example"}
        << QStringList{"pref2", "Pref"};
    QTest::newRow("text only in a value") << QStringList{"NEEDLE-in", "", "", ""}
        << QStringList{"Pref"};
    // A search of blanks is no search at all. Only the profile applies and leaves the five events
    // on main.
    QTest::newRow("blank search") << QStringList{"   ", "", "main", ""}
        << QStringList{"<b>x</b>", "session", "session", "session", "session"};
    QTest::newRow("nothing matches") << QStringList{"no such text", "", "", ""} << QStringList{};
}

void tst_CookieReviewModel::filters()
{
    QFETCH(QStringList, filters);
    QFETCH(QStringList, names);
    // The recorder writes no EXISTING_AT_SESSION_START event; the copy holds one beside a
    // startup-snapshot event.
    const QString path = copy(QStringLiteral("snapshot.sqlite"),
                              QStringLiteral("UPDATE timeline_records SET "
                                             "event_type='EXISTING_AT_SESSION_START' WHERE "
                                             "cookie_name='Pref'; UPDATE timeline_records SET "
                                             "event_type='PRESENT_IN_STARTUP_SNAPSHOT' WHERE "
                                             "cookie_name='pref2';"));
    CookieReviewModel model(path);
    // Attached before setFilters(), so that it also watches the signals and row counts while the
    // filter changes the rows.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(model.available());
    model.setFilters(filters.at(0), filters.at(1), filters.at(2), filters.at(3));
    QCOMPARE(modelColumn(model, CookieReviewModel::NameRole), names);
    QCOMPARE(model.filteredTotalCount(), names.size());
    // The total ignores the filters: it stays 8 even where no row matches.
    QCOMPARE(model.totalCount(), 8);
    QVERIFY2(model.available(), qPrintable(model.errorString()));
    QVERIFY(!model.canFetchMore(QModelIndex()));
}

void tst_CookieReviewModel::equalFiltersChangeNothing()
{
    CookieReviewModel model(m_artifact);
    // Of the four shop.test events just one is ADDED, hence a single row.
    model.setFilters(QStringLiteral(" session "), QStringLiteral("added"), QStringLiteral("Main"),
                     QStringLiteral(" shop.test "));
    QCOMPARE(model.count(), 1);
    // The spies start after the first call, so they record only what the second call causes. Its
    // filters differ in outer blanks and, for type and profile, in letter case; after normalizing
    // they are equal, and no reload or signal may follow.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy counts(&model, &CookieReviewModel::countChanged);
    QSignalSpy filtered(&model, &CookieReviewModel::filteredTotalCountChanged);
    model.setFilters(QStringLiteral("session"), QStringLiteral(" ADDED"), QStringLiteral("main "),
                     QStringLiteral("shop.test"));
    QCOMPARE(resets.size(), 0);
    QCOMPARE(counts.size(), 0);
    QCOMPARE(filtered.size(), 0);
    QCOMPARE(model.count(), 1);
}

void tst_CookieReviewModel::threeArgumentFormClearsTheDomain()
{
    CookieReviewModel model(m_artifact);
    model.setFilters(QString(), QString(), QString(), QStringLiteral("shop.test"));
    QCOMPARE(model.filteredTotalCount(), 4);
    // Leaving out the fourth argument does not keep the previous domain but clears it: the count
    // goes from 4 back to all 8.
    model.setFilters(QString(), QString(), QString());
    QCOMPARE(model.filteredTotalCount(), 8);
    // Opening again drops the domain filter and keeps the others.
    model.setFilters(QString(), QString(), QStringLiteral("split"), QStringLiteral("bytes.test"));
    QCOMPARE(model.filteredTotalCount(), 1);
    QVERIFY(model.openDatabase(m_artifact));
    // With bytes.test dropped and the profile split kept, the three events Pref, pref2 and the
    // name of raw bytes match.
    QCOMPARE(model.filteredTotalCount(), 3);
}

void tst_CookieReviewModel::equalTimesOrderByRunThenSequence()
{
    const QString path = copy(QStringLiteral("ties.sqlite"),
                              QStringLiteral("UPDATE timeline_records SET "
                                             "observed_at_utc='2026-05-01T10:00:00.000Z';"
                                             "UPDATE timeline_records SET run_id='run-b' WHERE "
                                             "cookie_name IN ('Pref', 'pref2');"));
    CookieReviewModel model(path);
    QVERIFY(model.available());
    // Each entry is the first five characters of the run id, a blank and the sequence. Five are
    // enough to keep "run-b" whole.
    QStringList order;
    for (int row = 0; row < model.count(); ++row)
        order.append(model.data(model.index(row), CookieReviewModel::RunIdRole).toString()
                     .left(5) + QLatin1Char(' ')
                     + model.data(model.index(row), CookieReviewModel::SequenceTextRole).toString());
    // The expectation is a sorted copy of what the model returned, so the test needs no knowledge
    // of the recorder's run id or sequence numbers.
    QStringList expected = order;
    // run-b sorts after the recorder's run ids only when those start below "run-b".
    const auto key = [](const QString &entry) {
        // Runs ascend and sequences descend within a run. The negated number does the latter: for
        // "run-b 9" and "run-b 4" the keys end in -9 and -4, so 9 comes first. Conversion to a
        // number keeps 10 from sorting as text before 9.
        return std::make_pair(entry.section(QLatin1Char(' '), 0, 0),
                              -entry.section(QLatin1Char(' '), 1, 1).toLongLong());
    };
    std::sort(expected.begin(), expected.end(),
              [&](const QString &a, const QString &b) { return key(a) < key(b); });
    QCOMPARE(order, expected);
    // Ensures that two runs are really present. With a single run the comparison above would pass
    // without testing the order between runs.
    QVERIFY(order.first().section(QLatin1Char(' '), 0, 0) != order.last().section(QLatin1Char(' '), 0, 0));
}

void tst_CookieReviewModel::domainsGroupedByLetterCase()
{
    CookieReviewModel model(m_artifact);
    // Mixed.Example and mixed.example collapse into one entry, and the list is sorted without
    // regard to case: by code point the capital M would come first.
    QCOMPARE(model.domains(), (QStringList{"bytes.test", "markup.test", "Mixed.Example",
                                           "shop.test"}));
}

void tst_CookieReviewModel::rowsAndNames()
{
    CookieReviewModel model(m_artifact);
    // The numbers are spelled out on purpose: the roles run from Qt::UserRole + 1, which is 257,
    // to 266. Reordering the enumeration or renaming a role breaks this check.
    QCOMPARE(model.roleNames(),
             (QHash<int, QByteArray>{{257, "runId"}, {258, "sequence"}, {259, "sequenceText"},
                                     {260, "observedAtUtc"}, {261, "domain"}, {262, "cookieName"},
                                     {263, "eventType"}, {264, "profileId"}, {265, "changeCause"},
                                     {266, "cookiePath"}}));
    QCOMPARE(modelColumn(model, CookieReviewModel::EventTypeRole),
             (QStringList{"ADDED", "ADDED", "ADDED", "ADDED", "REMOVED", "UNCHANGED", "UPDATED",
                          "ADDED"}));
    QCOMPARE(modelColumn(model, CookieReviewModel::ProfileIdRole),
             (QStringList{"main", "split", "split", "split", "main", "main", "main", "main"}));
    // The markup in the name comes through unchanged; the model neither escapes nor strips it.
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(),
             QStringLiteral("markup.test · <b>x</b> · ADDED"));
    QCOMPARE(model.data(model.index(0), CookieReviewModel::SequenceRole).userType(),
             QMetaType::LongLong);
    // Eight rows end at index 7, so row 8 gives an invalid value, as does a role beyond the known
    // range.
    QVERIFY(!model.data(model.index(8), CookieReviewModel::NameRole).isValid());
    QVERIFY(!model.data(model.index(0), Qt::UserRole + 40).isValid());
}

void tst_CookieReviewModel::details()
{
    CookieReviewModel model(m_artifact);
    const QVariantMap outside = model.get(-1);
    QCOMPARE(outside, (QVariantMap{{"detailAvailable", false},
                                   {"detailError", "Cookie review row -1 is outside the loaded range"}}));
    QCOMPARE(model.errorString(), QStringLiteral("Cookie review row -1 is outside the loaded range"));
    // A bad row sets errorString() but does not make the review unavailable.
    QVERIFY(model.available());

    // Row 3 is Pref, after the markup name, the raw bytes and pref2. The successful read must also
    // clear the message left by row -1.
    const QVariantMap detail = model.get(3);
    QCOMPARE(detail.value("detailAvailable"), QVariant(true));
    QCOMPARE(detail.value("detailError").toString(), QString());
    QCOMPARE(model.errorString(), QString());
    QCOMPARE(detail.value("cookieName"), detail.value("name"));
    QCOMPARE(detail.value("cookieName").toString(), QStringLiteral("Pref"));
    QCOMPARE(detail.value("cookiePath"), detail.value("path"));
    QCOMPARE(detail.value("evidenceJson"), detail.value("evidenceRecordJson"));
    // The sequence links the two sides: the host returns its own map for the same event, and the
    // listed keys have to be identical in both.
    const QVariantMap expected = m_host->reviewMap(detail.value("sequence").toLongLong());
    for (const char *key : {"sequenceText", "eventType", "profileId", "observedAtUtc",
                               "changeCause", "formattedEvidenceJson", "record"})
        QCOMPARE(detail.value(key), expected.value(key));
    // These two keys are aliases and must hold the same text as formattedEvidenceJson.
    for (const char *key : {"prettyEvidenceJson", "evidenceRecordJsonPretty"})
        QCOMPARE(detail.value(key), detail.value("formattedEvidenceJson"));
    QVERIFY(detail.value("formattedEvidenceJson").toString().endsWith(QLatin1Char('\n')));
    QVERIFY(detail.value("formattedEvidenceJson").toString().contains(
        QStringLiteral("\n    \"")));
}

void tst_CookieReviewModel::damagedDetails_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("expected");

    // SQLite compares the name with regard to case here, so pref2 stays intact and can serve as
    // the good row later.
    const QString where = QStringLiteral(" WHERE cookie_name='Pref';");
    QTest::newRow("array") << "UPDATE timeline_records SET evidence_json='[1,2]'" + where
        << "Cookie event run '%run' sequence %seq has invalid evidence JSON in '%1': root is not an object";
    QTest::newRow("not JSON") << "UPDATE timeline_records SET evidence_json='{oops'" + where
        << "Cookie event run '%run' sequence %seq has invalid evidence JSON in '%1': %parser";
    // A table made with CREATE TABLE AS SELECT carries over no primary key or unique constraint.
    // Only then can the Pref row be inserted a second time with the same run and sequence.
    QTest::newRow("duplicated identity")
        << "DROP VIEW cookie_events; CREATE TABLE copied AS SELECT * FROM timeline_records;"
           "DROP TABLE timeline_records; ALTER TABLE copied RENAME TO timeline_records;"
           "INSERT INTO timeline_records SELECT * FROM timeline_records" + where
        << "Cookie event identity run '%run' sequence %seq is not unique in '%1'";
}

void tst_CookieReviewModel::damagedDetails()
{
    QFETCH(QString, statements);
    QFETCH(QString, expected);
    // The data tag doubles as the file name, with blanks turned into underscores: "not JSON"
    // becomes not_JSON.sqlite.
    const QString path = copy(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')
                                  + QStringLiteral(".sqlite"),
                              statements);
    QVERIFY(!path.isEmpty());
    CookieReviewModel model(path);
    // Damage inside a single record does not stop the artifact from opening; it shows only when
    // get() reads that row.
    QVERIFY2(model.available(), qPrintable(model.errorString()));
    model.setFilters(QString(), QString(), QString(), QStringLiteral("Mixed.Example"));
    int row = modelColumn(model, CookieReviewModel::NameRole).indexOf(QStringLiteral("Pref"));
    QVERIFY(row >= 0);
    const QVariantMap detail = model.get(row);
    QJsonParseError parseError;
    // Parsing the same broken text here yields the parser's own wording, so the expectation
    // follows the Qt in use.
    QJsonDocument::fromJson("{oops", &parseError);
    // Run id and sequence come from the failed detail itself, which shows that the row's basic
    // fields are filled in even when the evidence cannot be read.
    const QString text = message(expected, path)
                             .replace(QLatin1String("%run"), detail.value("runId").toString())
                             .replace(QLatin1String("%seq"), detail.value("sequenceText").toString())
                             .replace(QLatin1String("%parser"), parseError.errorString());
    QCOMPARE(detail.value("detailError").toString(), text);
    QCOMPARE(detail.value("detailAvailable"), QVariant(false));
    QCOMPARE(model.errorString(), text);
    QVERIFY(model.available());
    QVERIFY(!detail.contains("record"));
    QVERIFY(!detail.contains("formattedEvidenceJson"));
    QCOMPARE(detail.value("cookieName").toString(), QStringLiteral("Pref"));
    // A later good read clears the message.
    const int other = row == 0 ? 1 : 0;
    QCOMPARE(model.get(other).value("detailAvailable"), QVariant(true));
    QCOMPARE(model.errorString(), QString());
}

void tst_CookieReviewModel::closeAndReopen()
{
    const auto reviewConnections = [] {
        return QSqlDatabase::connectionNames().filter(QStringLiteral("CookieReview-"));
    };
    // Holds only if the models of the earlier tests removed their connections when they were
    // destroyed.
    QVERIFY(reviewConnections().isEmpty());
    CookieReviewModel model(m_artifact);
    const QStringList first = reviewConnections();
    QCOMPARE(first.size(), 1);
    QVERIFY(model.openDatabase(m_artifact));
    const QStringList second = reviewConnections();
    QCOMPARE(second.size(), 1);
    // Opening again uses a new connection name and removes the old connection, so exactly one
    // remains.
    QVERIFY(second != first);

    // Created after the second opening, so that both spies count only what closeDatabase() emits.
    QSignalSpy available(&model, &CookieReviewModel::availableChanged);
    QSignalSpy domains(&model, &CookieReviewModel::domainsChanged);
    model.closeDatabase();
    QVERIFY(reviewConnections().isEmpty());
    QCOMPARE(available.size(), 1);
    QCOMPARE(domains.size(), 1);
    QVERIFY(!model.available());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.totalCount(), 0);
    // Closing drops the rows and counts but keeps the path and the knowledge that the file exists.
    QVERIFY(model.artifactExists());
    QCOMPARE(model.databasePath(), m_artifact);
    QCOMPARE(model.get(0).value("detailError").toString(),
             QStringLiteral("Cookie review row 0 is outside the loaded range"));
    QVERIFY(!model.canFetchMore(QModelIndex()));
}

// While the recorder writes, the records are in the write-ahead log beside the file: the
// review reads them there, and reads the sealed file, which stands alone, the same way.
void tst_CookieReviewModel::readsTheArtifactWhileItIsWritten()
{
    CookiePanelHost host;
    QVERIFY(host.start());
    host.reportAddedCookies(40, QStringLiteral("live.test"), QStringLiteral("w"));
    // Events reach the artifact with a delay, so the count is polled for up to 30 seconds before a
    // review is opened.
    QTRY_COMPARE_WITH_TIMEOUT(host.artifactEventCount(), 40, 30000);
    const QString path = host.artifactPath();
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
    {
        CookieReviewModel live(path);
        QVERIFY2(live.available(), qPrintable(live.errorString()));
        QCOMPARE(live.totalCount(), 40);
        QCOMPARE(live.get(0).value(QStringLiteral("detailError")).toString(), QString());
        QCOMPARE(live.get(0).value(QStringLiteral("domain")).toString(),
                 QStringLiteral("live.test"));
        // A review left open would keep the file in the log at the sealing.
        live.closeDatabase();
    }
    host.reportAddedCookies(20, QStringLiteral("live.test"), QStringLiteral("s"));
    QVERIFY(host.finalize());
    // Lists what is wrong with the sealed file; an empty list shows that the earlier review did
    // not hinder the sealing.
    QCOMPARE(CookieArtifactCheck::sealingViolations(path), QStringList());

    CookieReviewModel sealed(path);
    QVERIFY2(sealed.available(), qPrintable(sealed.errorString()));
    // The 40 events read live and the 20 reported after that review was closed.
    QCOMPARE(sealed.totalCount(), 60);
}

// The class with Q_OBJECT is declared in a source file, so its moc output has to be included below
// for the meta-object code to be built.
ENGINE_TEST_MAIN(tst_CookieReviewModel)

#include "tst_cookiereviewmodel.moc"
