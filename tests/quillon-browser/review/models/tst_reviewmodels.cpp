/*
 * Runs CookieReviewModel and TlsCertificateReviewModel through the same checks: opening, refusing,
 * paging, filtering, ordering, details and closing. initTestCase records two small artifacts and
 * two of 600 records, seals them and keeps their digests; the tests then open these originals or
 * damaged copies. A test function usually takes the kind as data, and probe() wraps the matching
 * model so that one body serves both, with facts() supplying what differs. Rows are addressed by
 * position, newest first, so the order of the calls in reportEvents and observe fixes the row
 * numbers and counts used throughout.
 */
#include "review/models/cookiereviewmodel.h"
#include "review/models/tlscertificatereviewmodel.h"

#include "enginebridge/cookiechangeobserver.h"

#include "cookieartifactcheck.h"
#include "cookiepanelhost.h"
#include "enginetestsupport.h"
#include "modelcolumn.h"
#include "reviewartifactcopy.h"
#include "reviewartifactfolder.h"
#include "reviewmodelprobe.h"
#include "testfiles.h"
#include "tlspanelhost.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>

#include <memory>

// The cookie and TLS certificate review models over artifacts that the real recorders wrote
// (cookie events from the engine bridge's reports, certificate observations of chains that
// openssl made), and over copies changed or damaged with the sqlite3 program. Each behaviour
// is one table of cases over both models, which differ where their rows and words do. No
// review changes a byte of the files it read.
class tst_ReviewModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedArtifacts_data();
    void refusedArtifacts();
    void refusedPaths_data();
    void refusedPaths();
    void relativePath_data();
    void relativePath();
    void brokenPages_data();
    void brokenPages();
    void pagesOf600_data();
    void pagesOf600();
    void filters_data();
    void filters();
    void equalFiltersChangeNothing_data();
    void equalFiltersChangeNothing();
    void threeArgumentFormClearsTheDomain();
    void equalTimesOrderByRunThenSequence_data();
    void equalTimesOrderByRunThenSequence();
    void filterValuesGroupedByLetterCase_data();
    void filterValuesGroupedByLetterCase();
    void roles_data();
    void roles();
    void certificateValuesAsStored();
    void details_data();
    void details();
    void cookieDetailMatchesTheArtifact();
    void damagedDetails_data();
    void damagedDetails();
    void closeAndReopen_data();
    void closeAndReopen();
    void readsTheArtifactWhileItIsWritten();

private:
    // Wraps a new model over the path. The model opens the file in its constructor, so the result
    // may hold a refused artifact and the caller checks available() or error().
    ReviewModelProbe probe(const QString &kind, const QString &path) const;
    // A copy of the kind's artifact of records under a name of the current data row's.
    QString copy(const QString &kind, const QString &statements = {});

    // Holds the copies that tests change, and the digests of the four originals, which
    // cleanupTestCase compares at the end.
    ReviewArtifactFolder m_folder;
    // The hosts stay alive after sealing because their artifacts are read by the later tests, and
    // cookieDetailMatchesTheArtifact still asks m_cookies for a row.
    std::unique_ptr<CookiePanelHost> m_cookies;
    std::unique_ptr<CookiePanelHost> m_manyCookies;
    std::unique_ptr<TlsPanelHost> m_certificates;
    std::unique_ptr<TlsPanelHost> m_manyCertificates;
    // Path of the small artifact by kind: eight cookie events or five certificate observations.
    // m_many holds the paths of those with 600 records.
    QHash<QString, QString> m_artifacts;
    QHash<QString, QString> m_many;
};

namespace {

using Cause = CookieChangeObserver::CookieChangeCause;

// These two values serve as data column, hash key and first part of the row tags, so a change
// reaches the file names of the copies as well.
const QString Cookie = QStringLiteral("cookie");
const QString Tls = QStringLiteral("tls");

// What a test needs to know of each model beyond its rows.
struct KindFacts
{
    // The two models publish the same things under different property names; the probe reads them
    // by these names.
    QByteArray errorProperty;
    QByteArray filterValuesProperty;
    // Start of the names a model gives its database connections, by which a test finds connections
    // left open.
    QString connectionPrefix;
    QString outsideRange; // "%1" the row
};

const KindFacts &facts(const QString &kind)
{
    // Built once and returned by reference, so callers may hold on to the result. A kind other
    // than Cookie gets the certificate facts.
    static const KindFacts cookie{
        "errorString", "domains", QStringLiteral("CookieReview-"),
        QStringLiteral("Cookie review row %1 is outside the loaded range")};
    static const KindFacts tls{"error", "hosts", QStringLiteral("TlsCertificateReview-"),
                               QStringLiteral(
                                   "TLS certificate review row %1 is outside the loaded range")};
    return kind == Cookie ? cookie : tls;
}

QStringList connections(const QString &kind)
{
    // Lists the open connections of one kind in the whole process. Tests expect it to be empty
    // after a refusal or a close, so a model that outlived its test would make a later one fail.
    return QSqlDatabase::connectionNames().filter(facts(kind).connectionPrefix);
}

QString withPath(QString text, const QString &path)
{
    // A plain replacement instead of arg(), so that a "%2" inside the path stays as it is and the
    // markers %run, %seq and %parser are left for damagedDetails to fill.
    return text.replace(QLatin1String("%1"), path);
}

QString rowTag(const QString &kind, const char *what)
{
    return kind + QStringLiteral(": ") + QLatin1String(what);
}

// Cookie events of every kind the recorder writes on both profiles: ADDED, UPDATED,
// UNCHANGED, REMOVED; domains that differ in letter case, a name that is no UTF-8, a name
// with markup and a value that only a search of values finds.
void reportEvents(CookiePanelHost &host)
{
    // Nine reports leave eight events. The first four calls about session and the removal after
    // them become, oldest first, ADDED, UPDATED, UNCHANGED and REMOVED, and the four cookies that
    // follow are ADDED. Newest first, markup.test is row 0 and Pref row 3.
    host.reportCookieChange(QStringLiteral("main"), "session", "one", QStringLiteral("shop.test"),
                            Cause::INSERTED);
    // Leaves no event of its own: the old value going away and the insertion of "two" that follows
    // appear together as one UPDATED.
    host.reportCookieChange(QStringLiteral("main"), "session", "one", QStringLiteral("shop.test"),
                            Cause::OVERWRITE);
    host.reportCookieChange(QStringLiteral("main"), "session", "two", QStringLiteral("shop.test"),
                            Cause::INSERTED);
    host.reportCookieChange(QStringLiteral("main"), "session", "two", QStringLiteral("shop.test"),
                            Cause::INSERTED_NO_CHANGE_OVERWRITE);
    host.reportCookieChange(QStringLiteral("main"), "session", "two", QStringLiteral("shop.test"),
                            Cause::EXPLICIT);
    host.reportCookieChange(QStringLiteral("split"), "Pref", "needle-in-value",
                            QStringLiteral("Mixed.Example"), Cause::INSERTED);
    host.reportCookieChange(QStringLiteral("split"), "pref2", "x", QStringLiteral("mixed.example"),
                            Cause::INSERTED);
    // Six bytes, FF FE and "-raw", that are no valid UTF-8. The review shows the name as "base64:"
    // followed by //4tcmF3, which is their Base64 form; the two slashes belong to the encoding.
    host.reportCookieChange(QStringLiteral("split"), QByteArray("\xff\xfe-raw", 6), "x",
                            QStringLiteral("bytes.test"), Cause::INSERTED);
    host.reportCookieChange(QStringLiteral("main"), "<b>x</b>", "y", QStringLiteral("markup.test"),
                            Cause::INSERTED);
}

// Observations on both profiles: a first one, its repetition and a changed chain on
// a.localhost, a certificate error on sub.a.localhost and another port on b.localhost.
bool observe(TlsPanelHost &host)
{
    // Stops at the first observation that fails. Using alpha twice gives REOBSERVED and alphaNew
    // gives CHANGED, so both the order and the chain names matter. Newest first, b.localhost is
    // row 0 and the observation with the error row 1.
    return host.observe(QStringLiteral("main"), QStringLiteral("https://a.localhost/"),
                        QStringLiteral("alpha"))
           && host.observe(QStringLiteral("main"), QStringLiteral("https://a.localhost/again"),
                           QStringLiteral("alpha"))
           && host.observe(QStringLiteral("main"), QStringLiteral("https://a.localhost/new"),
                           QStringLiteral("alphaNew"))
           && host.observe(QStringLiteral("split"), QStringLiteral("https://sub.a.localhost/"),
                           QStringLiteral("sub"), true)
           && host.observe(QStringLiteral("split"), QStringLiteral("https://b.localhost:8443/"),
                           QStringLiteral("beta"));
}

} // namespace

ReviewModelProbe tst_ReviewModels::probe(const QString &kind, const QString &path) const
{
    std::unique_ptr<QAbstractListModel> model;
    if (kind == Cookie)
        model = std::make_unique<CookieReviewModel>(path);
    else
        model = std::make_unique<TlsCertificateReviewModel>(path);
    return ReviewModelProbe(std::move(model), facts(kind).errorProperty,
                            facts(kind).filterValuesProperty);
}

QString tst_ReviewModels::copy(const QString &kind, const QString &statements)
{
    // Turns the tag into a file name: "cookie: user_version 2" becomes
    // cookie-user_version_2.sqlite. The "%2" of the two path cases survives this, which is how it
    // gets into the path. Needs a current data row, since the name comes from nothing else.
    const QString name = QString::fromLatin1(QTest::currentDataTag())
                             .replace(QLatin1String(": "), QLatin1String("-"))
                             .replace(QLatin1Char(' '), QLatin1Char('_'))
                         + QStringLiteral(".sqlite");
    return m_folder.copy(m_artifacts.value(kind), name, statements);
}

void tst_ReviewModels::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_cookies = std::make_unique<CookiePanelHost>();
    QVERIFY(m_cookies->start());
    reportEvents(*m_cookies);
    // Sealed before anything reads the path, so that the tests and the digests below see a file
    // that no longer changes.
    QVERIFY(m_cookies->finalize());
    m_manyCookies = std::make_unique<CookiePanelHost>();
    QVERIFY(m_manyCookies->start());
    m_manyCookies->reportAddedCookies(600, QStringLiteral("many.test"), QStringLiteral("c"));
    QVERIFY(m_manyCookies->finalize());
    // Makes sure that the recorder dropped none of the 600, because a shorter artifact would look
    // like a paging error in pagesOf600.
    QCOMPARE(m_manyCookies->artifactEventCount(), 600);

    m_certificates = std::make_unique<TlsPanelHost>();
    QVERIFY(m_certificates->start());
    QVERIFY(observe(*m_certificates));
    QVERIFY(m_certificates->finalize());
    m_manyCertificates = std::make_unique<TlsPanelHost>();
    QVERIFY(m_manyCertificates->start());
    m_manyCertificates->observeMany(600, QStringLiteral("main"),
                                    QStringLiteral("https://b.localhost/"),
                                    QStringLiteral("beta"));
    QVERIFY(m_manyCertificates->finalize());

    m_artifacts = {{Cookie, m_cookies->artifactPath()}, {Tls, m_certificates->artifactPath()}};
    m_many = {{Cookie, m_manyCookies->artifactPath()},
              {Tls, m_manyCertificates->artifactPath()}};
    // Taken once all four recorders have finished. From here on a changed byte can be put down to
    // a test that opened the file.
    m_folder.keepDigests(m_artifacts.values() + m_many.values());
}

void tst_ReviewModels::cleanupTestCase()
{
    // Joins the changed files into one string, so that a failure names them instead of giving a
    // count.
    QCOMPARE(m_folder.changedOriginals().join(QLatin1String(", ")), QString());
}

void tst_ReviewModels::refusedArtifacts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("expected");

    // Returns the new row with the kind already streamed in, so that each case adds just its
    // statements and the message.
    const auto row = [](const QString &kind, const char *what) -> QTestData & {
        return QTest::newRow(qPrintable(rowTag(kind, what))) << kind;
    };
    const QString cookie = QStringLiteral("Cookie review database '%1' ");
    row(Cookie, "user_version 0") << "PRAGMA user_version=0;"
        << cookie + "has unsupported schema version 0; supported version is 1";
    row(Cookie, "user_version 2") << "PRAGMA user_version=2;"
        << cookie + "has unsupported future schema version 2; supported version is 1";
    // SQLite refuses to drop a column that a view uses, so the view goes first. The statements
    // drop cookie_value before cookie_path, yet the message names cookie_path first: its order
    // does not follow the damage.
    row(Cookie, "two columns missing")
        << "DROP VIEW cookie_events; ALTER TABLE timeline_records DROP COLUMN cookie_value;"
           "ALTER TABLE timeline_records DROP COLUMN cookie_path;"
        << cookie + "lacks required timeline_records columns: cookie_path, cookie_value";
    row(Cookie, "other artifact_format")
        << "UPDATE artifact_metadata SET metadata_value='other-format' "
           "WHERE metadata_key='artifact_format';"
        << cookie + "has an invalid artifact format 'other-format'";
    // An empty value and a missing row must read differently: '' here, '<missing>' in the next
    // case.
    row(Cookie, "artifact_format empty")
        << "UPDATE artifact_metadata SET metadata_value='' WHERE metadata_key='artifact_format';"
        << cookie + "has an invalid artifact format ''";
    row(Cookie, "artifact_format missing")
        << "DELETE FROM artifact_metadata WHERE metadata_key='artifact_format';"
        << cookie + "has an invalid artifact format '<missing>'";
    // The version is compared as text: "01" is refused although it has the numeric value 1.
    row(Cookie, "metadata schema version 01")
        << "UPDATE artifact_metadata SET metadata_value='01' WHERE metadata_key='schema_version';"
        << cookie + "has invalid metadata schema version '01'";
    // Every row quick_check reports, where the certificate model names the SQL error only.
    row(Cookie, "quick_check reports two rows") << ReviewArtifactCopy::TwoQuickCheckProblems
        << cookie + "failed quick_check: NULL value in probe.v; NULL value in probe.v";
    // The path goes into the message as it is, "%2" and all.
    row(Cookie, "path with %2 in it") << "PRAGMA user_version=2;"
        << cookie + "has unsupported future schema version 2; supported version is 1";

    const QString tls = QStringLiteral("TLS certificate database '%1' ");
    row(Tls, "user_version 0") << "PRAGMA user_version=0;"
        << tls + "has unsupported schema version 0; supported version is 1";
    row(Tls, "user_version 2") << "PRAGMA user_version=2;"
        << tls + "has unsupported future schema version 2; supported version is 1";
    // The certificate model has one message for a wrong format and a wrong metadata version, where
    // the cookie model words them apart and quotes the value it found.
    row(Tls, "other artifact_format")
        << "UPDATE artifact_metadata SET metadata_value='sablonet-cookie-timeline-sqlite' "
           "WHERE metadata_key='artifact_format';"
        << tls + "has invalid artifact metadata";
    row(Tls, "metadata schema version 01")
        << "UPDATE artifact_metadata SET metadata_value='01' WHERE metadata_key='schema_version';"
        << tls + "has invalid artifact metadata";
    row(Tls, "timeline column missing") << "ALTER TABLE timeline_records DROP COLUMN leaf_issuer;"
        << tls + "lacks required timeline columns";
    row(Tls, "certificate column missing")
        << "ALTER TABLE tls_certificates DROP COLUMN der_base64;"
        << tls + "lacks required certificate columns";
    // A missing table reads as a table without the required columns, so the message is the same as
    // in the case before.
    row(Tls, "certificate table missing") << "DROP TABLE tls_certificates;"
        << tls + "lacks required certificate columns";
    row(Tls, "quick_check reports problems") << ReviewArtifactCopy::TwoQuickCheckProblems
        << tls + "failed quick_check: unknown SQLite error";
    row(Tls, "path with %2 in it") << "PRAGMA user_version=0;"
        << tls + "has unsupported schema version 0; supported version is 1";
}

void tst_ReviewModels::refusedArtifacts()
{
    QFETCH(QString, kind);
    QFETCH(QString, statements);
    QFETCH(QString, expected);
    // The statements run on the copy before the model sees it; a copy that could not be made gives
    // an empty path and ends the test here.
    const QString path = copy(kind, statements);
    QVERIFY(!path.isEmpty());
    // Taken after the damage is done, so the comparison at the end covers what the refused opening
    // itself did to the file.
    const QString before = sha256sum(path);
    ReviewModelProbe model = probe(kind, path);
    QCOMPARE(model.error(), withPath(expected, path));
    QVERIFY(!model.available());
    // Present but unusable: artifactExists tells this case from a missing file, for which
    // refusedPaths expects false.
    QVERIFY(model.artifactExists());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.totalCount(), 0);
    QVERIFY(model.filterValues().isEmpty());
    QVERIFY(!model.canFetchMore());
    // To find the fault the model had to connect to the file. The connection must be gone again
    // after the refusal.
    QVERIFY(connections(kind).isEmpty());
    QCOMPARE(sha256sum(path), before);
}

// Paths that name no artifact, given to a model that had one open.
void tst_ReviewModels::refusedPaths_data()
{
    QTest::addColumn<QString>("kind");
    // What the caller passes, next to the path the model reports afterwards. They differ for a
    // blank argument, which is reported as an empty path.
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    const QString folder = m_folder.path();
    const QString missing = m_folder.filePath(QStringLiteral("missing.sqlite"));
    const QString empty = QStringLiteral("Cookie review database path is empty");
    const QString cookieMissing = QStringLiteral("Cookie review database does not exist: '%1'");
    // The two models word the same fault differently, with the path at the end for cookies and in
    // the middle for certificates.
    const QString tlsMissing =
        QStringLiteral("TLS certificate evidence database '%1' does not exist");
    QTest::newRow("cookie: empty") << Cookie << QString() << QString() << empty;
    QTest::newRow("cookie: blank") << Cookie << QStringLiteral("  \t ") << QString() << empty;
    // The folder exists, but the path must name a file, so the message is the one for a missing
    // artifact.
    QTest::newRow("cookie: a folder") << Cookie << folder << folder << cookieMissing;
    QTest::newRow("cookie: missing") << Cookie << missing << missing << cookieMissing;
    QTest::newRow("tls: a folder") << Tls << folder << folder << tlsMissing;
    QTest::newRow("tls: missing") << Tls << missing << missing << tlsMissing;
}

void tst_ReviewModels::refusedPaths()
{
    QFETCH(QString, kind);
    QFETCH(QString, argument);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // Starts from a good artifact, so that the checks below also show that its rows and its
    // connection are dropped when the next path is refused.
    ReviewModelProbe model = probe(kind, m_artifacts.value(kind));
    QVERIFY2(model.available(), qPrintable(model.error()));
    QVERIFY(!model.openDatabase(argument));
    QCOMPARE(model.databasePath(), path);
    QCOMPARE(model.error(), withPath(expected, path));
    QVERIFY(!model.artifactExists());
    QVERIFY(!model.available());
    QCOMPARE(model.count(), 0);
    QVERIFY(connections(kind).isEmpty());
}

void tst_ReviewModels::relativePath_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("cookie") << Cookie;
    QTest::newRow("tls") << Tls;
}

void tst_ReviewModels::relativePath()
{
    QFETCH(QString, kind);
    const QString path = copy(kind);
    const QString previous = QDir::currentPath();
    // The working directory belongs to the whole process, so it is changed just around the
    // construction. It is restored before the first check, because a failing check leaves the
    // function at once and would pass the changed directory on to later tests.
    QVERIFY(QDir::setCurrent(m_folder.path()));
    ReviewModelProbe model = probe(kind, QFileInfo(path).fileName());
    QDir::setCurrent(previous);
    // The bare file name was made absolute when the model opened it, so the path stays right after
    // the directory has changed back.
    QCOMPARE(model.databasePath(), path);
    QVERIFY2(model.available(), qPrintable(model.error()));
}

// Pages that SQLite's own check finds broken.
void tst_ReviewModels::brokenPages_data()
{
    QTest::addColumn<QString>("kind");
    // The cookie model has two accepted beginnings: quick_check may report the damage as rows, or
    // the query for it may itself fail. Which of them happens depends on how SQLite meets the
    // broken pages.
    QTest::addColumn<QStringList>("starts");

    QTest::newRow("cookie") << Cookie
                            << QStringList{"Cookie review database '%1' failed quick_check: ",
                                           "Cannot validate cookie review database '%1': "};
    QTest::newRow("tls") << Tls
                         << QStringList{"TLS certificate database '%1' failed quick_check: "};
}

void tst_ReviewModels::brokenPages()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, starts);
    const QString broken = copy(kind);
    QVERIFY(ReviewArtifactCopy::overwrite(broken, 4096, 3 * 4096));
    ReviewModelProbe model = probe(kind, broken);
    const QString error = model.error();
    // Just the beginning is compared, with the path filled in, because the rest is SQLite's own
    // description of the damage.
    QVERIFY2(std::any_of(starts.cbegin(), starts.cend(),
                         [&](const QString &start) {
                             return error.startsWith(withPath(start, broken));
                         }),
             qPrintable(error));
    QVERIFY(!model.available());
}

void tst_ReviewModels::pagesOf600_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("filterValues");
    QTest::addColumn<QByteArray>("role");
    // The 600 observations share one URL, so for certificates first and last are equal and the
    // order is proved by the sequence check alone.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");

    // The 600 were written in order: newest first, the last one comes first.
    QTest::newRow("cookie") << Cookie << QStringList{"many.test"} << QByteArray("cookieName")
                            << "c599" << "c0";
    QTest::newRow("tls") << Tls << QStringList{"b.localhost"} << QByteArray("url")
                         << "https://b.localhost/" << "https://b.localhost/";
}

void tst_ReviewModels::pagesOf600()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, filterValues);
    QFETCH(QByteArray, role);
    QFETCH(QString, first);
    QFETCH(QString, last);
    ReviewModelProbe model = probe(kind, m_many.value(kind));
    // Attached after the model has loaded its first page, so it counts the later fetches and
    // nothing before them.
    const auto counts = model.spy("count");
    QVERIFY2(model.available(), qPrintable(model.error()));
    QCOMPARE(model.totalCount(), 600);
    QCOMPARE(model.filteredTotalCount(), 600);
    // Begins with the page the constructor loaded, then grows by one entry per fetch.
    QList<int> loaded{model.count()};
    while (model.canFetchMore()) {
        model.fetchMore();
        loaded.append(model.count());
    }
    // Pages hold 250 rows: 250, 500, then the remaining 100 make 600, after which canFetchMore is
    // false and the loop ends.
    QCOMPARE(loaded, (QList<int>{250, 500, 600}));
    // The tester fetches on its own: it comes once the pages are read.
    QAbstractItemModelTester tester(&model.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Two fetches, two changes of the count. The tester created above had no further page to
    // fetch, so it adds none.
    QCOMPARE(counts->size(), 2);
    QCOMPARE(model.filterValues(), filterValues);
    QVERIFY(model.available());
    QCOMPARE(model.error(), QString());
    QCOMPARE(model.data(0, role).toString(), first);
    QCOMPARE(model.data(599, role).toString(), last);
    // One run in order of writing: no page repeats or reorders a row of another.
    for (int row = 1; row < 600; ++row)
        QVERIFY(model.data(row, "sequence").toLongLong()
                < model.data(row - 1, "sequence").toLongLong());
}

void tst_ReviewModels::filters_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("statements");
    // Four filters in a fixed order: search text, event type, profile, and the domain or host. An
    // empty string leaves that filter out.
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("total");

    // The recorder writes no EXISTING_AT_SESSION_START event; the copy holds one beside a
    // startup-snapshot event.
    const QString snapshot = QStringLiteral(
        "UPDATE timeline_records SET event_type='EXISTING_AT_SESSION_START' WHERE "
        "cookie_name='Pref'; UPDATE timeline_records SET "
        "event_type='PRESENT_IN_STARTUP_SNAPSHOT' WHERE cookie_name='pref2';");
    // Adds a cookie case over the copy with the two changed event types. The total stays 8
    // whatever the filters leave.
    const auto cookie = [&](const char *what, const QStringList &filters,
                            const QStringList &names) {
        QTest::newRow(qPrintable(rowTag(Cookie, what)))
            << Cookie << snapshot << filters << QByteArray("cookieName") << names << 8;
    };
    // The whole list, newest first: the eight events of reportEvents in reverse.
    cookie("none", {"", "", "", ""},
           {"<b>x</b>", "base64://4tcmF3", "pref2", "Pref", "session", "session", "session",
            "session"});
    // The filter names one event type and finds two: Pref, whose type is
    // EXISTING_AT_SESSION_START, counts as present in the snapshot too. Blanks around the value
    // and its letter case are ignored.
    cookie("startup snapshot, lower case with blanks",
           {"", "  present_in_startup_snapshot ", "", ""}, {"pref2", "Pref"});
    cookie("event type in lower case", {"", "removed", "", ""}, {"session"});
    cookie("mixed-case profile", {"", "", " SpLiT ", ""}, {"base64://4tcmF3", "pref2", "Pref"});
    cookie("domain in other letter case", {"", "", "", "MIXED.example"}, {"pref2", "Pref"});
    // Neither the name nor the domain contains the text, so the row is found through the cookie's
    // value.
    cookie("text only in a value", {"NEEDLE-in", "", "", ""}, {"Pref"});
    // A search of blanks counts as no search. The profile filter alone then leaves the five events
    // of main out of eight.
    cookie("blank search", {"   ", "", "main", ""},
           {"<b>x</b>", "session", "session", "session", "session"});
    cookie("nothing matches", {"no such text", "", "", ""}, {});

    const QString a = QStringLiteral("https://a.localhost/");
    const QString again = QStringLiteral("https://a.localhost/again");
    const QString fresh = QStringLiteral("https://a.localhost/new");
    const QString sub = QStringLiteral("https://sub.a.localhost/");
    const QString b = QStringLiteral("https://b.localhost:8443/");
    const auto tls = [&](const char *what, const QStringList &filters, const QStringList &urls) {
        QTest::newRow(qPrintable(rowTag(Tls, what)))
            << Tls << QString() << filters << QByteArray("url") << urls << 5;
    };
    tls("none", {"", "", "", ""}, {b, sub, fresh, again, a});
    tls("event type in lower case", {"", " reobserved ", "", ""}, {again});
    tls("mixed-case profile", {"", "", " SPLit", ""}, {b, sub});
    // The host must match as a whole: sub.a.localhost ends in the same text but is not among the
    // three rows.
    tls("host in other letter case", {"", "", "", "A.LocalHost"}, {fresh, again, a});
    // With the colon: digits alone can turn up in the random hashes of another row.
    tls("search of a port", {":8443", "", "", ""}, {b});
    tls("nothing matches", {"no such text", "", "", ""}, {});
}

void tst_ReviewModels::filters()
{
    QFETCH(QString, kind);
    QFETCH(QString, statements);
    QFETCH(QStringList, filters);
    QFETCH(QByteArray, role);
    QFETCH(QStringList, expected);
    QFETCH(int, total);
    ReviewModelProbe model = probe(kind, copy(kind, statements));
    // In place before the filters change, so that it also checks the signals the model sends while
    // its rows are replaced.
    QAbstractItemModelTester tester(&model.model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY2(model.available(), qPrintable(model.error()));
    model.setFilters(filters);
    QCOMPARE(model.column(role), expected);
    // The filtered total follows the filters while the total below stays at the size of the
    // artifact. Both must come out right even when nothing matches.
    QCOMPARE(model.filteredTotalCount(), expected.size());
    QCOMPARE(model.totalCount(), total);
    QVERIFY2(model.available(), qPrintable(model.error()));
    QVERIFY(!model.canFetchMore());
}

void tst_ReviewModels::equalFiltersChangeNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("again");

    // Both lists mean the same once blanks are trimmed and letter case is ignored, and both leave
    // one event: the ADDED one of session.
    QTest::newRow("cookie") << Cookie
                            << QStringList{" session ", "added", "Main", " shop.test "}
                            << QStringList{"session", " ADDED", "main ", "shop.test"};
    // A fingerprint ("%LEAF", the first row's) is found by a search in any letter case.
    QTest::newRow("tls") << Tls
                         << QStringList{" %LEAF", "first_observed", "Split", "B.LOCALHOST "}
                         << QStringList{"%LEAF", "FIRST_OBSERVED ", "split", "b.localhost"};
}

void tst_ReviewModels::equalFiltersChangeNothing()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, first);
    QFETCH(QStringList, again);
    ReviewModelProbe model = probe(kind, m_artifacts.value(kind));
    // The stored fingerprint is read from row 0 because it differs from run to run. Cookies have
    // no use for it: their filter lists hold no %LEAF, so the replacements below leave them alone.
    const QString leaf = model.data(0, "leafSha256").toString().toUpper();
    first.replaceInStrings(QStringLiteral("%LEAF"), leaf);
    again.replaceInStrings(QStringLiteral("%LEAF"), leaf);
    model.setFilters(first);
    QCOMPARE(model.count(), 1);
    // The spies start after the first filters were applied, so a reset seen here can come only
    // from the equal ones.
    QSignalSpy resets(&model.model(), &QAbstractItemModel::modelReset);
    const auto counts = model.spy("count");
    const auto filtered = model.spy("filteredTotalCount");
    model.setFilters(again);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(counts->size(), 0);
    QCOMPARE(filtered->size(), 0);
    QCOMPARE(model.count(), 1);
}

void tst_ReviewModels::threeArgumentFormClearsTheDomain()
{
    CookieReviewModel model(m_artifacts.value(Cookie));
    // Four events belong to shop.test, the life of session. The shorter call that follows must
    // bring back all eight, which it would not if it left the domain as it was.
    model.setFilters(QString(), QString(), QString(), QStringLiteral("shop.test"));
    QCOMPARE(model.filteredTotalCount(), 4);
    model.setFilters(QString(), QString(), QString());
    QCOMPARE(model.filteredTotalCount(), 8);
    // Opening again drops the domain filter and keeps the others.
    model.setFilters(QString(), QString(), QStringLiteral("split"), QStringLiteral("bytes.test"));
    // The profile split has three events and one of them is on bytes.test. Reopening therefore
    // goes from 1 to 3 and not to 8, since the profile filter remains.
    QCOMPARE(model.filteredTotalCount(), 1);
    QVERIFY(model.openDatabase(m_artifacts.value(Cookie)));
    QCOMPARE(model.filteredTotalCount(), 3);
}

void tst_ReviewModels::equalTimesOrderByRunThenSequence_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("movedRun");

    // Gives all records one time, so that the time cannot decide and the order rests on run id and
    // sequence.
    const QString ties =
        QStringLiteral("UPDATE timeline_records SET observed_at_utc='2026-05-01T10:00:00.000Z';");
    QTest::newRow("cookie") << Cookie
                            << ties + "UPDATE timeline_records SET run_id='run-b' WHERE "
                                      "cookie_name IN ('Pref', 'pref2');"
                            << "run-b";
    // The tilde sorts after letters and digits in binary order, so the moved run comes last
    // although its record is not the oldest.
    QTest::newRow("tls") << Tls
                         << ties + "UPDATE timeline_records SET run_id='~late' WHERE "
                                   "url LIKE '%again%';"
                         << "~late";
}

void tst_ReviewModels::equalTimesOrderByRunThenSequence()
{
    QFETCH(QString, kind);
    QFETCH(QString, statements);
    QFETCH(QString, movedRun);
    ReviewModelProbe model = probe(kind, copy(kind, statements));
    QVERIFY2(model.available(), qPrintable(model.error()));
    QList<std::pair<QString, qint64>> order;
    // Covers the whole artifact without fetching, since five or eight rows fit on the first page.
    for (int row = 0; row < model.count(); ++row) {
        const QVariantMap detail = model.get(row);
        order.append({detail.value("runId").toString(), detail.value("sequence").toLongLong()});
    }
    // Run ids ascending in binary order, then the higher sequence first.
    auto expected = order;
    std::sort(expected.begin(), expected.end(), [](const auto &x, const auto &y) {
        return x.first != y.first ? x.first < y.first : x.second > y.second;
    });
    QCOMPARE(order, expected);
    // The recorder's run id is a UUID: its hex digits sort before either moved run.
    QCOMPARE(order.last().first, movedRun);
    // Shows that two runs were present. With a single run the comparison above would hold without
    // testing the order of runs.
    QVERIFY(order.first().first != movedRun);
}

void tst_ReviewModels::filterValuesGroupedByLetterCase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("matches");

    // mixed.example and Mixed.Example become one entry, shown in the spelling with capitals. It
    // stands between markup.test and shop.test, whereas binary order would put the capital M
    // first. Choosing it in a third spelling finds both events.
    QTest::newRow("cookie domains")
        << Cookie << QString()
        << QStringList{"bytes.test", "markup.test", "Mixed.Example", "shop.test"}
        << "mixed.EXAMPLE" << 2;
    // One of the three a.localhost records is rewritten with a capital A. The list still shows one
    // entry for them, and the filter finds all three.
    QTest::newRow("tls hosts")
        << Tls
        << "UPDATE timeline_records SET host='A.localhost' WHERE url LIKE '%again%';"
        << QStringList{"A.localhost", "b.localhost", "sub.a.localhost"} << "a.localhost" << 3;
}

void tst_ReviewModels::filterValuesGroupedByLetterCase()
{
    QFETCH(QString, kind);
    QFETCH(QString, statements);
    QFETCH(QStringList, expected);
    QFETCH(QString, chosen);
    QFETCH(int, matches);
    ReviewModelProbe model = probe(kind, copy(kind, statements));
    QCOMPARE(model.filterValues(), expected);
    model.setFilters({QString(), QString(), QString(), chosen});
    QCOMPARE(model.count(), matches);
}

void tst_ReviewModels::roles_data()
{
    QTest::addColumn<QString>("kind");
    // The names in the order of their role numbers, beginning at Qt::UserRole + 1, so inserting
    // one in the middle shifts those after it.
    QTest::addColumn<QByteArrayList>("names");
    // Expected values of whole columns, newest first. They also pin down which event type each
    // reported cause or observation turns into.
    QTest::addColumn<QVariantMap>("columns");
    QTest::addColumn<QString>("display");

    QTest::newRow("cookie")
        << Cookie
        << QByteArrayList{"runId",     "sequence",  "sequenceText", "observedAtUtc",
                          "domain",    "cookieName", "eventType",   "profileId",
                          "changeCause", "cookiePath"}
        << QVariantMap{{"eventType", QStringList{"ADDED", "ADDED", "ADDED", "ADDED", "REMOVED",
                                                 "UNCHANGED", "UPDATED", "ADDED"}},
                       {"profileId", QStringList{"main", "split", "split", "split", "main",
                                                 "main", "main", "main"}}}
        << "markup.test · <b>x</b> · ADDED";
    QTest::newRow("tls")
        << Tls
        << QByteArrayList{"sequence",     "eventType",   "profileId",   "observedAtUtc",
                          "url",          "host",        "port",        "tlsProtocol",
                          "leafSubject",  "leafIssuer",  "leafSha256",  "validFromUtc",
                          "validToUtc",   "chainLength", "certificateStatus",
                          "certificateHasError",         "evidenceRecordJson"}
        << QVariantMap{{"eventType", QStringList{"FIRST_OBSERVED", "FIRST_OBSERVED", "CHANGED",
                                                 "REOBSERVED", "FIRST_OBSERVED"}}}
        << "FIRST_OBSERVED b.localhost:8443";
}

void tst_ReviewModels::roles()
{
    QFETCH(QString, kind);
    QFETCH(QByteArrayList, names);
    QFETCH(QVariantMap, columns);
    QFETCH(QString, display);
    ReviewModelProbe model = probe(kind, m_artifacts.value(kind));
    const QHash<int, QByteArray> roleNames = model.model().roleNames();
    // Compared first, so that a role without an entry in the list is noticed and not just passed
    // over by the loop.
    QCOMPARE(roleNames.size(), names.size());
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(roleNames.value(Qt::UserRole + 1 + i), names.at(i));
    for (auto column = columns.cbegin(); column != columns.cend(); ++column)
        QCOMPARE(model.column(column.key().toUtf8()), column.value().toStringList());
    const QAbstractListModel &list = model.model();
    QCOMPARE(list.data(list.index(0), Qt::DisplayRole).toString(), display);
    // The sequence has to stay a 64-bit number; sequenceText offers the cookie model's value as
    // text beside it.
    QCOMPARE(model.data(0, "sequence").userType(), QMetaType::LongLong);
    // The row equal to the count is the first one past the end. It yields an invalid value and not
    // an empty string.
    QVERIFY(!model.data(model.count(), names.first()).isValid());
    // Beyond the highest role of either model, which is 10 or 17 above Qt::UserRole.
    QVERIFY(!list.data(list.index(0), Qt::UserRole + 40).isValid());
}

// The certificate's flags as the recorder stored them, and its record read at each access.
void tst_ReviewModels::certificateValuesAsStored()
{
    TlsCertificateReviewModel model(m_artifacts.value(Tls));
    // Row 1 is the observation of sub.a.localhost, the one made with a certificate error.
    QCOMPARE(model.data(model.index(1), TlsCertificateReviewModel::CertificateHasErrorRole),
             QVariant(true));
    QCOMPARE(model.data(model.index(1), TlsCertificateReviewModel::CertificateStatusRole).toUInt(),
             4u);
    // The record text goes through a JSON parser, so the check does not depend on how the recorder
    // spaced it.
    const QString json =
        model.data(model.index(0), TlsCertificateReviewModel::EvidenceRecordJsonRole).toString();
    QCOMPARE(QJsonDocument::fromJson(json.toUtf8()).object().value("url").toString(),
             QStringLiteral("https://b.localhost:8443/"));
}

void tst_ReviewModels::details_data()
{
    QTest::addColumn<QString>("kind");
    // A row just outside the range, at a different end for each model: -1 lies before the first
    // cookie row, and 5 follows certificate rows 0 to 4.
    QTest::addColumn<int>("outside");
    QTest::addColumn<int>("row");
    // Pairs of keys that must carry the same value, so that callers may use either name for it.
    QTest::addColumn<QVariantMap>("aliases");
    QTest::addColumn<QVariantMap>("values");

    QTest::newRow("cookie") << Cookie << -1 << 3
                            << QVariantMap{{"cookieName", "name"},
                                           {"cookiePath", "path"},
                                           {"evidenceJson", "evidenceRecordJson"},
                                           {"prettyEvidenceJson", "formattedEvidenceJson"},
                                           {"evidenceRecordJsonPretty", "formattedEvidenceJson"}}
                            << QVariantMap{{"cookieName", "Pref"}};
    QTest::newRow("tls") << Tls << 5 << 1
                         << QVariantMap{{"evidenceRecordJson", "recordJson"},
                                        {"evidenceRecordJsonPretty", "formattedRecordJson"},
                                        {"formattedEvidenceJson", "formattedRecordJson"}}
                         << QVariantMap{{"host", "sub.a.localhost"},
                                        {"port", 443},
                                        {"certificateHasError", true}};
}

void tst_ReviewModels::details()
{
    QFETCH(QString, kind);
    QFETCH(int, outside);
    QFETCH(int, row);
    QFETCH(QVariantMap, aliases);
    QFETCH(QVariantMap, values);
    ReviewModelProbe model = probe(kind, m_artifacts.value(kind));
    const QString outsideError = facts(kind).outsideRange.arg(outside);
    // The whole map is compared: a failed read returns these two keys and no leftover fields of
    // another row.
    QCOMPARE(model.get(outside),
             (QVariantMap{{"detailAvailable", false}, {"detailError", outsideError}}));
    QCOMPARE(model.error(), outsideError);
    // A bad row number is reported in the error property but leaves the artifact open and usable.
    QVERIFY(model.available());

    const QVariantMap detail = model.get(row);
    QCOMPARE(detail.value("detailAvailable"), QVariant(true));
    QCOMPARE(detail.value("detailError").toString(), QString());
    // The message set by the read outside the range is cleared by this good one.
    QCOMPARE(model.error(), QString());
    for (auto alias = aliases.cbegin(); alias != aliases.cend(); ++alias)
        QCOMPARE(detail.value(alias.key()), detail.value(alias.value().toString()));
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        QCOMPARE(detail.value(value.key()), value.value());
    // Parses the stored text independently; the record map and the indented text are then compared
    // with what Qt makes of that same document.
    const QJsonDocument stored =
        QJsonDocument::fromJson(detail.value("evidenceRecordJson").toString().toUtf8());
    QCOMPARE(detail.value("record").toMap(), stored.object().toVariantMap());
    const QString formatted = detail.value("formattedEvidenceJson").toString();
    QCOMPARE(formatted, QString::fromUtf8(stored.toJson(QJsonDocument::Indented)));
    QVERIFY(formatted.endsWith(QLatin1Char('\n')));
    QVERIFY(formatted.contains(QStringLiteral("\n    \"")));
}

// The detail's fields beside the row as the sqlite3 program reads it.
void tst_ReviewModels::cookieDetailMatchesTheArtifact()
{
    CookieReviewModel model(m_artifacts.value(Cookie));
    const QVariantMap detail = model.get(3);
    // The row is looked up by its sequence, so the test does not rely on the position being the
    // same in both readings.
    const QVariantMap expected = m_cookies->reviewMap(detail.value("sequence").toLongLong());
    for (const char *key : {"sequenceText", "eventType", "profileId", "observedAtUtc",
                            "changeCause", "formattedEvidenceJson", "record"})
        QCOMPARE(detail.value(key), expected.value(key));
}

void tst_ReviewModels::damagedDetails_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    // CREATE TABLE AS SELECT copies rows but no keys or unique constraints, so the last statement
    // can add a row a second time. It has no WHERE of its own: the two lambdas below append one
    // that picks a single record.
    const QString duplicate =
        QStringLiteral("CREATE TABLE copied AS SELECT * FROM timeline_records;"
                       "DROP TABLE timeline_records;"
                       "ALTER TABLE copied RENAME TO timeline_records;"
                       "INSERT INTO timeline_records SELECT * FROM timeline_records");
    // Completes a statement with the condition for Pref. The text passed in must therefore end
    // where a WHERE may follow, without a semicolon.
    const auto cookie = [](const char *what, const QString &statements, const char *expected) {
        QTest::newRow(qPrintable(rowTag(Cookie, what)))
            << Cookie << statements + " WHERE cookie_name='Pref';" << expected
            << QStringList{"", "", "", "Mixed.Example"} << "cookieName" << "Pref";
    };
    cookie("array", "UPDATE timeline_records SET evidence_json='[1,2]'",
           "Cookie event run '%run' sequence %seq has invalid evidence JSON in '%1': root is not "
           "an object");
    cookie("not JSON", "UPDATE timeline_records SET evidence_json='{oops'",
           "Cookie event run '%run' sequence %seq has invalid evidence JSON in '%1': %parser");
    // The view is dropped first because SQLite rejects a table rename while a view refers to a
    // table that is gone.
    cookie("duplicated identity", "DROP VIEW cookie_events;" + duplicate,
           "Cookie event identity run '%run' sequence %seq is not unique in '%1'");

    const auto tls = [](const char *what, const QString &statements, const char *expected) {
        QTest::newRow(qPrintable(rowTag(Tls, what)))
            << Tls << statements + " WHERE url LIKE '%again%';" << expected
            << QStringList{"", "", "main", ""} << "url" << "https://a.localhost/again";
    };
    tls("array", "UPDATE timeline_records SET record_json='[1]'",
        "TLS certificate record contains invalid JSON in '%1': root is not an object");
    tls("not JSON", "UPDATE timeline_records SET record_json='{oops'",
        "TLS certificate record contains invalid JSON in '%1': %parser");
    tls("duplicated identity", "DROP VIEW certificate_events;" + duplicate,
        "TLS certificate record identity is not unique in '%1'");
}

void tst_ReviewModels::damagedDetails()
{
    QFETCH(QString, kind);
    QFETCH(QString, statements);
    QFETCH(QString, expected);
    QFETCH(QStringList, filters);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const QString path = copy(kind, statements);
    QVERIFY(!path.isEmpty());
    ReviewModelProbe model = probe(kind, path);
    // Damage to a single record does not stop the artifact from opening. It comes to light when
    // that record's detail is read.
    QVERIFY2(model.available(), qPrintable(model.error()));
    model.setFilters(filters);
    const QStringList keys = model.column(key.toUtf8());
    // The list still shows the damaged record because its columns are intact. Where the record is
    // there twice, the first of the two is taken.
    const int damaged = keys.indexOf(value);
    QVERIFY(damaged >= 0);
    const QVariantMap detail = model.get(damaged);
    QJsonParseError parseError;
    // Takes the parser's wording from Qt itself, for the same text the statements stored, so that
    // the test does not depend on how a Qt version phrases it.
    QJsonDocument::fromJson("{oops", &parseError);
    const QString text = withPath(expected, path)
                             .replace(QLatin1String("%run"), detail.value("runId").toString())
                             .replace(QLatin1String("%seq"), detail.value("sequence").toString())
                             .replace(QLatin1String("%parser"), parseError.errorString());
    QCOMPARE(detail.value("detailError").toString(), text);
    QCOMPARE(detail.value("detailAvailable"), QVariant(false));
    QCOMPARE(model.error(), text);
    QVERIFY(model.available());
    // A caller must not find JSON under some other name when the record could not be read, so the
    // names of both models are checked for both.
    for (const char *json : {"record", "recordJson", "formattedRecordJson", "evidenceJson",
                             "prettyEvidenceJson", "evidenceRecordJson",
                             "evidenceRecordJsonPretty", "formattedEvidenceJson"})
        QVERIFY2(!detail.contains(json), json);
    // The fields from the row itself stay in the detail, so a viewer can still show which record
    // is damaged.
    QCOMPARE(detail.value(key).toString(), value);
    // A later good read clears the message.
    const auto good = std::find_if(keys.cbegin(), keys.cend(),
                                   [&](const QString &other) { return other != value; });
    QVERIFY(good != keys.cend());
    // The position in the column is also the row number, since the column was read from row 0 on.
    // In the duplicate cases this skips both copies.
    QCOMPARE(model.get(int(good - keys.cbegin())).value("detailAvailable"), QVariant(true));
    QCOMPARE(model.error(), QString());
}

// Opening again takes a new connection and keeps the filters but the cookie domain;
// closing drops the connection and empties the model.
void tst_ReviewModels::closeAndReopen_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("filters");
    // How many rows match after opening again: three events of split, all eight cookies once the
    // domain is dropped, two observations of split, and one of b.localhost.
    QTest::addColumn<int>("reopened");

    QTest::newRow("cookie: profile kept") << Cookie << QStringList{"", "", "split", ""} << 3;
    QTest::newRow("cookie: domain dropped") << Cookie << QStringList{"", "", "", "shop.test"} << 8;
    QTest::newRow("tls: profile kept") << Tls << QStringList{"", "", "split", ""} << 2;
    QTest::newRow("tls: host kept") << Tls << QStringList{"", "", "", "b.localhost"} << 1;
}

void tst_ReviewModels::closeAndReopen()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, filters);
    QFETCH(int, reopened);
    const QString artifact = m_artifacts.value(kind);
    // Connections are counted for the whole process, so the test first makes sure that none is
    // left from another model.
    QVERIFY(connections(kind).isEmpty());
    ReviewModelProbe model = probe(kind, artifact);
    const QStringList first = connections(kind);
    QCOMPARE(first.size(), 1);
    model.setFilters(filters);
    // Opens the same file without closing it first. One connection must remain, under a new name,
    // which shows that the old one was replaced and not reused.
    QVERIFY(model.openDatabase(artifact));
    QCOMPARE(model.filteredTotalCount(), reopened);
    const QStringList second = connections(kind);
    QCOMPARE(second.size(), 1);
    QVERIFY(second != first);

    // Attached after reopening, so the single signals expected below belong to closeDatabase.
    const auto available = model.spy("available");
    const auto filterValues = model.spy("filterValues");
    model.closeDatabase();
    QVERIFY(connections(kind).isEmpty());
    QCOMPARE(available->size(), 1);
    QCOMPARE(filterValues->size(), 1);
    QVERIFY(!model.available());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.totalCount(), 0);
    QCOMPARE(model.filteredTotalCount(), 0);
    QCOMPARE(model.error(), QString());
    // Closing is not a refusal: the path and the fact that the file exists remain, and no error is
    // set, so the same artifact can be opened again.
    QVERIFY(model.artifactExists());
    QCOMPARE(model.databasePath(), artifact);
    QVERIFY(!model.canFetchMore());
    QCOMPARE(model.get(0).value("detailError").toString(), facts(kind).outsideRange.arg(0));
}

// While the recorder writes, the records are in the write-ahead log beside the file: the
// review reads them there, and reads the sealed file, which stands alone, the same way.
void tst_ReviewModels::readsTheArtifactWhileItIsWritten()
{
    CookiePanelHost host;
    QVERIFY(host.start());
    host.reportAddedCookies(40, QStringLiteral("live.test"), QStringLiteral("w"));
    // Waits until the recorder has written the forty events to the file; reporting them does not
    // mean that they are there yet.
    QTRY_COMPARE_WITH_TIMEOUT(host.artifactEventCount(), 40, 30000);
    const QString path = host.artifactPath();
    // Confirms the situation under test. Without the log beside the file, this would be the same
    // reading as that of a sealed artifact.
    QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));
    {
        CookieReviewModel live(path);
        QVERIFY2(live.available(), qPrintable(live.errorString()));
        QCOMPARE(live.totalCount(), 40);
        // Reads a detail too, because it is a separate query from the one that filled the rows.
        QCOMPARE(live.get(0).value(QStringLiteral("detailError")).toString(), QString());
        QCOMPARE(live.get(0).value(QStringLiteral("domain")).toString(),
                 QStringLiteral("live.test"));
        // A review left open would keep the file in the log at the sealing.
        live.closeDatabase();
    }
    // Written after the review was closed, so the recorder goes on after being read and these
    // events are part of what is sealed.
    host.reportAddedCookies(20, QStringLiteral("live.test"), QStringLiteral("s"));
    QVERIFY(host.finalize());
    QCOMPARE(CookieArtifactCheck::sealingViolations(path), QStringList());

    CookieReviewModel sealed(path);
    QVERIFY2(sealed.available(), qPrintable(sealed.errorString()));
    // 40 events from before the live review and 20 from after it: the sealed file has lost none.
    QCOMPARE(sealed.totalCount(), 60);
}

ENGINE_TEST_MAIN(tst_ReviewModels)

#include "tst_reviewmodels.moc"
