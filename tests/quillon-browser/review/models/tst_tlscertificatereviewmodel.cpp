/*
 * Checks how the TLS certificate review model opens, pages, filters and details recorded events,
 * and how it refuses an artifact it cannot read. initTestCase records two artifacts once, five
 * events in m_artifact and 600 in m_many, and takes their digests when both are final. The tests
 * read these shared originals directly or let copy() make a changed copy under its own file name,
 * and cleanupTestCase compares the digests at the end. Many row numbers and counts rest on the
 * five observations and their order: rows come newest first, so row 0 is b.localhost and row 4 the
 * first visit to a.localhost.
 */
#include "review/models/tlscertificatereviewmodel.h"

#include "modelcolumn.h"
#include "reviewartifactcopy.h"
#include "reviewartifactfolder.h"
#include "testfiles.h"
#include "tlspanelhost.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>

#include <memory>

// The TLS certificate review model over artifacts that the real certificate recorder wrote
// from chains openssl made, and over copies changed or damaged with the sqlite3 program. No
// review changes a byte of the files it read.
class tst_TlsCertificateReviewModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedArtifacts_data();
    void refusedArtifacts();
    void pathsAndBrokenPages();
    void pagesOf600();
    void filters_data();
    void filters();
    void equalFiltersChangeNothing();
    void equalTimesOrderByRunThenSequence();
    void hostsGroupedByLetterCase();
    void rowsAndRoles();
    void details();
    void damagedDetails_data();
    void damagedDetails();
    void closeAndReopen();

private:
    QString copy(const QString &name, const QString &statements = {});

    ReviewArtifactFolder m_folder;
    // Both hosts are members, not locals of initTestCase, so they live as long as the artifact
    // paths taken from them are in use.
    std::unique_ptr<TlsPanelHost> m_host;
    std::unique_ptr<TlsPanelHost> m_manyHost;
    QString m_artifact;
    QString m_many;
};

namespace {

// Fills in the path that a data row cannot know yet. Plain replacement is used, not arg(), so the
// other placeholder, "%parser", is left for damagedDetails to fill. Text without "%1" comes back
// unchanged.
QString withPath(QString text, const QString &path)
{
    return text.replace(QLatin1String("%1"), path);
}

} // namespace

// Derives each changed artifact from m_artifact, never from m_many. Without statements it is a
// plain copy. QVERIFY cannot stand here because it returns without a value, so refusedArtifacts
// and damagedDetails check the returned path themselves.
QString tst_TlsCertificateReviewModel::copy(const QString &name, const QString &statements)
{
    return m_folder.copy(m_artifact, name, statements);
}

void tst_TlsCertificateReviewModel::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_host = std::make_unique<TlsPanelHost>();
    QVERIFY(m_host->start());
    // The three visits to a.localhost in one profile must keep this order: the first gives
    // FIRST_OBSERVED, the same certificate again gives REOBSERVED, and the other one, "alphaNew",
    // gives CHANGED. rowsAndRoles expects these types from the bottom row upwards.
    QVERIFY(m_host->observe(QStringLiteral("main"), QStringLiteral("https://a.localhost/"),
                            QStringLiteral("alpha")));
    QVERIFY(m_host->observe(QStringLiteral("main"), QStringLiteral("https://a.localhost/again"),
                            QStringLiteral("alpha")));
    QVERIFY(m_host->observe(QStringLiteral("main"), QStringLiteral("https://a.localhost/new"),
                            QStringLiteral("alphaNew")));
    // The last argument is set for this visit alone, and its row is the one whose
    // certificateHasError the tests expect to be true. The host also ends in "a.localhost", which
    // shows that the host filter compares whole names.
    QVERIFY(m_host->observe(QStringLiteral("split"), QStringLiteral("https://sub.a.localhost/"),
                            QStringLiteral("sub"), true));
    QVERIFY(m_host->observe(QStringLiteral("split"), QStringLiteral("https://b.localhost:8443/"),
                            QStringLiteral("beta")));
    QVERIFY(m_host->finalize());
    m_artifact = m_host->artifactPath();
    m_manyHost = std::make_unique<TlsPanelHost>();
    QVERIFY(m_manyHost->start());
    // 600 is more than two pages of 250 and no multiple of it, so pagesOf600 sees full pages and a
    // short last one.
    m_manyHost->observeMany(600, QStringLiteral("main"), QStringLiteral("https://b.localhost/"),
                            QStringLiteral("beta"));
    QVERIFY(m_manyHost->finalize());
    m_many = m_manyHost->artifactPath();
    // Has to follow both finalize() calls: a digest taken while a recorder still writes would make
    // cleanupTestCase report a change that no review made.
    m_folder.keepDigests({m_artifact, m_many});
}

void tst_TlsCertificateReviewModel::cleanupTestCase()
{
    // Joining the list makes a failure print the changed files, where a comparison of sizes would
    // print only a number.
    QCOMPARE(m_folder.changedOriginals().join(QLatin1String(", ")), QString());
}

void tst_TlsCertificateReviewModel::refusedArtifacts_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("expected");

    // "%1" stays in the text here, since the path of the copy exists only once refusedArtifacts
    // has made it.
    const QString prefix = QStringLiteral("TLS certificate database '%1' ");
    QTest::newRow("user_version 0") << "PRAGMA user_version=0;"
        << prefix + "has unsupported schema version 0; supported version is 1";
    QTest::newRow("user_version 2") << "PRAGMA user_version=2;"
        << prefix + "has unsupported future schema version 2; supported version is 1";
    QTest::newRow("other artifact_format")
        << "UPDATE artifact_metadata SET metadata_value='sablonet-cookie-timeline-sqlite' "
           "WHERE metadata_key='artifact_format';"
        << prefix + "has invalid artifact metadata";
    // "01" equals 1 as a number, so this row holds the model to comparing the stored text exactly.
    QTest::newRow("metadata schema version 01")
        << "UPDATE artifact_metadata SET metadata_value='01' WHERE metadata_key='schema_version';"
        << prefix + "has invalid artifact metadata";
    QTest::newRow("timeline column missing")
        << "ALTER TABLE timeline_records DROP COLUMN leaf_issuer;"
        << prefix + "lacks required timeline columns";
    QTest::newRow("certificate column missing")
        << "ALTER TABLE tls_certificates DROP COLUMN der_base64;"
        << prefix + "lacks required certificate columns";
    // A missing table gives the same message as a missing column: the check asks for the columns,
    // and a table that is not there has none.
    QTest::newRow("certificate table missing") << "DROP TABLE tls_certificates;"
        << prefix + "lacks required certificate columns";
}

void tst_TlsCertificateReviewModel::refusedArtifacts()
{
    QFETCH(QString, statements);
    QFETCH(QString, expected);
    // The row's tag becomes the file name, for example "user_version 0" gives
    // "user_version_0.sqlite", so each row works on a copy of its own. Tags must therefore stay
    // unique and fit for a file name.
    const QString path = copy(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')
                                  + QStringLiteral(".sqlite"),
                              statements);
    QVERIFY(!path.isEmpty());
    const QString before = sha256sum(path);
    TlsCertificateReviewModel model(path);
    QCOMPARE(model.error(), withPath(expected, path));
    QVERIFY(!model.available());
    // Refused and absent are different states: the file is there, yet nothing of it is available.
    QVERIFY(model.artifactExists());
    QCOMPARE(model.count(), 0);
    QCOMPARE(model.totalCount(), 0);
    QVERIFY(model.hosts().isEmpty());
    // A refused open must also remove its named database connection. Connection names are global
    // to the process, so one left behind would also upset the counts in closeAndReopen.
    QVERIFY(QSqlDatabase::connectionNames().filter(QStringLiteral("TlsCertificateReview-")).isEmpty());
    QCOMPARE(sha256sum(path), before);
}

void tst_TlsCertificateReviewModel::pathsAndBrokenPages()
{
    const QString relative = copy(QStringLiteral("relative.sqlite"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_folder.path()));
    TlsCertificateReviewModel model(QStringLiteral("relative.sqlite"));
    // The working directory is put back before the first check that could leave the function, so a
    // failure here cannot move the later tests to another folder. It also shows that the model
    // made the path absolute while it was opened.
    QDir::setCurrent(previous);
    QCOMPARE(model.databasePath(), relative);
    QVERIFY2(model.available(), qPrintable(model.error()));

    const QString missing = m_folder.filePath(QStringLiteral("missing.sqlite"));
    // A folder is treated like a missing file, although the path exists. The model had a good
    // artifact open before, so the loop also shows that a failed open drops the earlier rows.
    for (const QString &path : {missing, m_folder.path()}) {
        QVERIFY(!model.openDatabase(path));
        QCOMPARE(model.error(),
                 withPath(QStringLiteral("TLS certificate evidence database '%1' does not exist"), path));
        QVERIFY(!model.artifactExists());
        QVERIFY(!model.available());
        QCOMPARE(model.count(), 0);
    }

    const QString broken = copy(QStringLiteral("broken.sqlite"));
    // The damage has to leave the file readable enough to reach quick_check; otherwise the open
    // would fail earlier with another message.
    QVERIFY(ReviewArtifactCopy::overwrite(broken, 4096, 3 * 4096));
    QVERIFY(!model.openDatabase(broken));
    // Only the start is compared, because the rest of the message is SQLite's own description of
    // the damage.
    QVERIFY2(model.error().startsWith(
                 withPath(QStringLiteral("TLS certificate database '%1' failed quick_check: "), broken)),
             qPrintable(model.error()));
    QVERIFY(!model.available());
}

void tst_TlsCertificateReviewModel::pagesOf600()
{
    TlsCertificateReviewModel model(m_many);
    QVERIFY2(model.available(), qPrintable(model.error()));
    QCOMPARE(model.totalCount(), 600);
    QCOMPARE(model.filteredTotalCount(), 600);
    // The list begins with the count right after opening, before any fetch, so its first entry
    // shows that one page is loaded at once. Each fetchMore adds up to 250 rows: 250, 500, then
    // the remaining 100 make 600.
    QList<int> loaded{model.count()};
    while (model.canFetchMore(QModelIndex())) {
        model.fetchMore(QModelIndex());
        loaded.append(model.count());
    }
    QCOMPARE(loaded, (QList<int>{250, 500, 600}));
    // The tester fetches on its own: it comes once the pages are read.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.hosts(), QStringList{QStringLiteral("b.localhost")});
    QVERIFY(model.available());
}

void tst_TlsCertificateReviewModel::filters_data()
{
    QTest::addColumn<QStringList>("filters");
    QTest::addColumn<QStringList>("urls");

    const QString a = QStringLiteral("https://a.localhost/");
    const QString again = QStringLiteral("https://a.localhost/again");
    const QString fresh = QStringLiteral("https://a.localhost/new");
    const QString sub = QStringLiteral("https://sub.a.localhost/");
    const QString b = QStringLiteral("https://b.localhost:8443/");
    // The four filters are search text, event type, profile and host, in the order setFilters
    // takes them. An empty string leaves that filter out. The expected URLs are listed newest
    // first.
    QTest::newRow("none") << QStringList{"", "", "", ""} << QStringList{b, sub, fresh, again, a};
    QTest::newRow("event type in lower case") << QStringList{"", " reobserved ", "", ""}
        << QStringList{again};
    // Blanks around a filter and its letter case do not count: " SPLit" finds the two rows of
    // profile "split".
    QTest::newRow("mixed-case profile") << QStringList{"", "", " SPLit", ""}
        << QStringList{b, sub};
    // The host must match as a whole, so sub.a.localhost is not among the results although it
    // contains the name.
    QTest::newRow("host in other letter case") << QStringList{"", "", "", "A.LocalHost"}
        << QStringList{fresh, again, a};
    // With the colon: digits alone can turn up in the random hashes of another row.
    QTest::newRow("search of a port") << QStringList{":8443", "", "", ""} << QStringList{b};
    QTest::newRow("nothing matches") << QStringList{"no such text", "", "", ""} << QStringList{};
}

void tst_TlsCertificateReviewModel::filters()
{
    QFETCH(QStringList, filters);
    QFETCH(QStringList, urls);
    TlsCertificateReviewModel model(m_artifact);
    // Attached before setFilters, so the tester watches the change of rows as well as the finished
    // model.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setFilters(filters.at(0), filters.at(1), filters.at(2), filters.at(3));
    QCOMPARE(modelColumn(model, TlsCertificateReviewModel::UrlRole), urls);
    QCOMPARE(model.filteredTotalCount(), urls.size());
    // totalCount ignores the filters and stays 5 even in the row where nothing matches; only
    // filteredTotalCount follows them.
    QCOMPARE(model.totalCount(), 5);
    QVERIFY2(model.available(), qPrintable(model.error()));
    QVERIFY(!model.canFetchMore(QModelIndex()));
}

void tst_TlsCertificateReviewModel::equalFiltersChangeNothing()
{
    TlsCertificateReviewModel model(m_artifact);
    // A fingerprint is found by a search in any letter case.
    const QString leaf = model.data(model.index(0), TlsCertificateReviewModel::LeafSha256Role).toString();
    QVERIFY(!leaf.isEmpty());
    model.setFilters(QLatin1Char(' ') + leaf.toUpper(), QStringLiteral("first_observed"),
                     QStringLiteral("Split"), QStringLiteral("B.LOCALHOST "));
    QCOMPARE(model.count(), 1);
    // The spies come after the first setFilters, which does change the rows, so they count only
    // what the second call emits.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy counts(&model, &TlsCertificateReviewModel::countChanged);
    QSignalSpy filtered(&model, &TlsCertificateReviewModel::filteredTotalCountChanged);
    // Differs from the first call only in blanks and in the letter case of event type, profile and
    // host. The model has to compare the normalized filters, or it would reload and the view would
    // lose its place for nothing.
    model.setFilters(leaf.toUpper(), QStringLiteral("FIRST_OBSERVED "), QStringLiteral("split"),
                     QStringLiteral("b.localhost"));
    QCOMPARE(resets.size() + counts.size() + filtered.size(), 0);
    QCOMPARE(model.count(), 1);
}

void tst_TlsCertificateReviewModel::equalTimesOrderByRunThenSequence()
{
    // One shared time leaves only run and sequence to decide the order. "~" sorts after ASCII
    // letters and digits, so the run "~late" comes last when runs are ordered upwards.
    const QString path = copy(QStringLiteral("ties.sqlite"),
                              QStringLiteral("UPDATE timeline_records SET "
                                             "observed_at_utc='2026-05-01T10:00:00.000Z';"
                                             "UPDATE timeline_records SET run_id='~late' WHERE "
                                             "url LIKE '%again%';"));
    TlsCertificateReviewModel model(path);
    QVERIFY2(model.available(), qPrintable(model.error()));
    QStringList order;
    for (int row = 0; row < model.count(); ++row)
        order.append(model.data(model.index(row), TlsCertificateReviewModel::SequenceRole).toString());
    const QString lateSequence = model.get(model.count() - 1).value("sequence").toString();
    QCOMPARE(model.get(model.count() - 1).value("runId").toString(), QStringLiteral("~late"));
    QStringList expected = order.mid(0, order.size() - 1);
    // Within the other run the higher sequence comes first. The values are compared as numbers
    // because as text "9" would stand above "10".
    std::sort(expected.begin(), expected.end(),
              [](const QString &x, const QString &y) { return x.toLongLong() > y.toLongLong(); });
    QCOMPARE(order, expected << lateSequence);
}

void tst_TlsCertificateReviewModel::hostsGroupedByLetterCase()
{
    // Only the second of the three a.localhost rows gets the capital letter, so the two spellings
    // must fold into one entry in hosts() while the filter still finds all three rows.
    const QString path = copy(QStringLiteral("hosts.sqlite"),
                              QStringLiteral("UPDATE timeline_records SET host='A.localhost' "
                                             "WHERE url LIKE '%again%';"));
    TlsCertificateReviewModel model(path);
    QCOMPARE(model.hosts(), (QStringList{"A.localhost", "b.localhost", "sub.a.localhost"}));
    model.setFilters(QString(), QString(), QString(), QStringLiteral("a.localhost"));
    QCOMPARE(model.count(), 3);
}

void tst_TlsCertificateReviewModel::rowsAndRoles()
{
    TlsCertificateReviewModel model(m_artifact);
    const QHash<int, QByteArray> names = model.roleNames();
    const QList<QByteArray> expected = {
        "sequence",   "eventType",  "profileId",    "observedAtUtc", "url",
        "host",       "port",       "tlsProtocol",  "leafSubject",   "leafIssuer",
        "leafSha256", "validFromUtc", "validToUtc", "chainLength",   "certificateStatus",
        "certificateHasError", "evidenceRecordJson"};
    QCOMPARE(names.size(), expected.size());
    // Role numbers start at Qt::UserRole + 1, which is 257, and follow the list without a gap:
    // "sequence" is 257 and the seventeenth name, "evidenceRecordJson", is 273. Inserting a role
    // in the middle shifts those after it and fails here.
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(names.value(257 + i), expected.at(i));
    QCOMPARE(modelColumn(model, TlsCertificateReviewModel::EventTypeRole),
             (QStringList{"FIRST_OBSERVED", "FIRST_OBSERVED", "CHANGED", "REOBSERVED",
                          "FIRST_OBSERVED"}));
    QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(),
             QStringLiteral("FIRST_OBSERVED b.localhost:8443"));
    QCOMPARE(model.data(model.index(1), TlsCertificateReviewModel::CertificateHasErrorRole),
             QVariant(true));
    QCOMPARE(model.data(model.index(1), TlsCertificateReviewModel::CertificateStatusRole).toUInt(), 4u);
    const QString json =
        model.data(model.index(0), TlsCertificateReviewModel::EvidenceRecordJsonRole).toString();
    QCOMPARE(QJsonDocument::fromJson(json.toUtf8()).object().value("url").toString(),
             QStringLiteral("https://b.localhost:8443/"));
    // Five rows end at index 4, so index(5) is invalid and data() has to answer with an invalid
    // QVariant.
    QVERIFY(!model.data(model.index(5), TlsCertificateReviewModel::HostRole).isValid());
}

void tst_TlsCertificateReviewModel::details()
{
    TlsCertificateReviewModel model(m_artifact);
    // A row outside the range yields only the flag and the message, no empty fields. The message
    // also lands in error(), but the model stays available, and the next get() that succeeds
    // clears it.
    const QVariantMap outside = model.get(5);
    QCOMPARE(outside, (QVariantMap{{"detailAvailable", false},
                                   {"detailError", "TLS certificate review row 5 is outside the loaded range"}}));
    QCOMPARE(model.error(), outside.value("detailError").toString());
    QVERIFY(model.available());
    const QVariantMap detail = model.get(1);
    QCOMPARE(detail.value("detailAvailable"), QVariant(true));
    QCOMPARE(model.error(), QString());
    QCOMPARE(detail.value("host").toString(), QStringLiteral("sub.a.localhost"));
    // The URL of this visit names no port, so 443 is the default of https.
    QCOMPARE(detail.value("port").toInt(), 443);
    QCOMPARE(detail.value("certificateHasError"), QVariant(true));
    const QJsonDocument stored = QJsonDocument::fromJson(detail.value("recordJson").toString().toUtf8());
    // The parsed map and the indented text are both checked against recordJson itself, so the
    // three forms cannot drift apart.
    QCOMPARE(detail.value("record").toMap(), stored.object().toVariantMap());
    QCOMPARE(detail.value("formattedRecordJson").toString(),
             QString::fromUtf8(stored.toJson(QJsonDocument::Indented)));
    // These keys are further names for the same indented text, and evidenceRecordJson is one for
    // the raw text.
    for (const char *key : {"evidenceRecordJsonPretty", "formattedEvidenceJson"})
        QCOMPARE(detail.value(key), detail.value("formattedRecordJson"));
    QCOMPARE(detail.value("evidenceRecordJson"), detail.value("recordJson"));
}

void tst_TlsCertificateReviewModel::damagedDetails_data()
{
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("expected");

    // Limits the damage to the "/again" record. The + binds tighter than <<, so the clause joins
    // the last statement of a row's SQL.
    const QString where = QStringLiteral(" WHERE url LIKE '%again%';");
    QTest::newRow("array") << "UPDATE timeline_records SET record_json='[1]'" + where
        << "TLS certificate record contains invalid JSON in '%1': root is not an object";
    QTest::newRow("not JSON") << "UPDATE timeline_records SET record_json='{oops'" + where
        << "TLS certificate record contains invalid JSON in '%1': %parser";
    // CREATE TABLE AS copies the rows without keys or unique constraints, which lets the final
    // INSERT store the "/again" record a second time. The view is dropped first so that none can
    // refer to the dropped table when the rename runs.
    QTest::newRow("duplicated identity")
        << "DROP VIEW certificate_events; CREATE TABLE copied AS SELECT * FROM timeline_records;"
           "DROP TABLE timeline_records; ALTER TABLE copied RENAME TO timeline_records;"
           "INSERT INTO timeline_records SELECT * FROM timeline_records" + where
        << "TLS certificate record identity is not unique in '%1'";
}

void tst_TlsCertificateReviewModel::damagedDetails()
{
    QFETCH(QString, statements);
    QFETCH(QString, expected);
    const QString path = copy(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_')
                                  + QStringLiteral(".sqlite"),
                              statements);
    QVERIFY(!path.isEmpty());
    TlsCertificateReviewModel model(path);
    // A damaged record does not stop the artifact from opening; it shows only when get() reads
    // that record.
    QVERIFY2(model.available(), qPrintable(model.error()));
    model.setFilters(QStringLiteral("/again"), QString(), QString(), QString());
    // The duplicated record matches twice, the other damaged ones once, hence "at least one".
    QVERIFY(model.count() >= 1);
    const QVariantMap detail = model.get(0);
    QJsonParseError parseError;
    // Parses the same text as the "not JSON" row to get Qt's own error wording, so the test does
    // not depend on how Qt phrases it.
    QJsonDocument::fromJson("{oops", &parseError);
    const QString text = withPath(expected, path).replace(QLatin1String("%parser"),
                                                          parseError.errorString());
    QCOMPARE(detail.value("detailError").toString(), text);
    QCOMPARE(detail.value("detailAvailable"), QVariant(false));
    QCOMPARE(model.error(), text);
    // The keys must be absent, not just empty, while the fields of the row itself, such as url,
    // are still delivered.
    QVERIFY(!detail.contains("record"));
    QVERIFY(!detail.contains("recordJson"));
    QCOMPARE(detail.value("url").toString(), QStringLiteral("https://a.localhost/again"));
    QVERIFY(model.available());
}

void tst_TlsCertificateReviewModel::closeAndReopen()
{
    const auto reviewConnections = [] {
        return QSqlDatabase::connectionNames().filter(QStringLiteral("TlsCertificateReview-"));
    };
    TlsCertificateReviewModel model(m_artifact);
    // The connection names are kept to show below that reopening the same file removes the old
    // connection and makes one under a new name.
    const QStringList first = reviewConnections();
    QCOMPARE(first.size(), 1);
    model.setFilters(QString(), QString(), QStringLiteral("split"), QString());
    QVERIFY(model.openDatabase(m_artifact));
    // The filters stay for the new file; the connection is new.
    QCOMPARE(model.filteredTotalCount(), 2);
    QCOMPARE(reviewConnections().size(), 1);
    QVERIFY(reviewConnections() != first);
    QSignalSpy hosts(&model, &TlsCertificateReviewModel::hostsChanged);
    model.closeDatabase();
    // Closing announces the emptied host list exactly once.
    QCOMPARE(hosts.size(), 1);
    QVERIFY(reviewConnections().isEmpty());
    QVERIFY(!model.available());
    QCOMPARE(model.totalCount(), 0);
    QCOMPARE(model.filteredTotalCount(), 0);
    QCOMPARE(model.error(), QString());
    // Closing forgets the rows and the error but not the file: it still exists, so
    // artifactExists() stays true.
    QVERIFY(model.artifactExists());
    QVERIFY(!model.canFetchMore(QModelIndex()));
    QCOMPARE(model.get(0).value("detailError").toString(),
             QStringLiteral("TLS certificate review row 0 is outside the loaded range"));
}

// No GUI application is needed, as the model is read directly and never through a view.
QTEST_GUILESS_MAIN(tst_TlsCertificateReviewModel)

#include "tst_tlscertificatereviewmodel.moc"
