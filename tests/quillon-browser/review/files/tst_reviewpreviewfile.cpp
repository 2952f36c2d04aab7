/*
 * Runs reviewFileUrlForWebEngine against real files in a temporary acquisition folder and checks
 * the URL it returns, the error text and what is left on disk. Each test builds its files through
 * the path helpers, calls the function, then looks at the preview folder. The function signals
 * failure with an empty URL plus a reason, and success with a URL and an emptied error. A second
 * temporary folder holds the files that lie outside the acquisition.
 */
#include "review/files/reviewlocalpath.h"
#include "review/files/reviewpreviewfile.h"

#include "filesizelimit.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// What a review web view is given for a file: the capture summary for a
// network capture, a plain-text copy of CSV and JSON files, the file itself
// otherwise; and the reason when there is nothing to show.
class TestReviewPreviewFile : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and again for every data row, so each row
    // starts with an empty acquisition folder. That is what lets tests assert that the preview
    // folder does not exist or holds exactly one file.
    void init();
    void textFilesGetOneCopyEach_data();
    void textFilesGetOneCopyEach();
    void networkCaptureShowsItsSummary_data();
    void networkCaptureShowsItsSummary();
    void otherFilesAreShownThemselves();
    void failuresGiveTheirReason_data();
    void failuresGiveTheirReason();
    void failedCopyKeepsThePreviousOne();
    void filesOutsideAreNeitherCopiedNorShown_data();
    void filesOutsideAreNeitherCopiedNorShown();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString acquisition() const { return m_dir->path(); }
    QString temporary() const { return path(QStringLiteral("data/Temp")); }
    QString summary() const { return path(QStringLiteral("capture.pcapng-summary.json")); }
    // Works out where the copy of a source is expected, without asking the code under test.
    QString copyOf(const QString &source) const;

    // Held by pointer so that init can replace it; the old QTemporaryDir deletes its folder when
    // it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lives as long as the test object, so rows share it and may write the same file name again.
    QTemporaryDir m_outside;
};

void TestReviewPreviewFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestReviewPreviewFile::copyOf(const QString &source) const
{
    // The name comes from the absolute path and not from the content. A changed source therefore
    // keeps its copy's name, while files of the same name in different folders get separate
    // copies.
    const QByteArray digest = QCryptographicHash::hash(
        QFileInfo(source).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return temporary() + QLatin1Char('/') + QString::fromLatin1(digest.toHex()) + ".txt";
}

void TestReviewPreviewFile::textFilesGetOneCopyEach_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asUrl");
    QTest::newRow("csv") << "cookies.csv" << false;
    QTest::newRow("CSV upper case") << "Table.CSV" << false;
    QTest::newRow("json") << "page-summary.json" << false;
    QTest::newRow("Json mixed case, as URL") << "my file.Json" << true;
}

// The same source always gets the same copy, rewritten with its current bytes.
void TestReviewPreviewFile::textFilesGetOneCopyEach()
{
    QFETCH(QString, name);
    QFETCH(bool, asUrl);
    const QString source = path(name);
    QVERIFY(writeFile(source, "a,b\n1,2\n"));
    // Both the plain path and the file URL must lead to the same copy, since the digest is taken
    // from the local path.
    const QString given = asUrl ? reviewLocalFileUrl(source) : source;
    // Starts non-empty to prove that a successful call clears an old reason.
    QString error = QStringLiteral("stale");
    const QString url =
        reviewFileUrlForWebEngine(given, acquisition(), temporary(), summary(), &error);
    QCOMPARE(url, reviewLocalFileUrl(copyOf(source)));
    QVERIFY(error.isEmpty());
    QCOMPARE(readFile(copyOf(source)), QByteArray("a,b\n1,2\n"));
    QVERIFY(writeFile(source, "changed"));
    // The error pointer is optional: null is passed here, and the URL must stay the same although
    // the source bytes changed.
    QCOMPARE(reviewFileUrlForWebEngine(given, acquisition(), temporary(), summary(), nullptr),
             url);
    QCOMPARE(readFile(copyOf(source)), QByteArray("changed"));
    // Hidden files are counted as well, so a leftover work file next to the copy would also fail
    // this.
    QCOMPARE(QDir(temporary()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestReviewPreviewFile::networkCaptureShowsItsSummary_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("the acquisition's capture") << "capture.pcapng";
    QTest::newRow("any other capture, upper case") << "Other.PCAPNG";
}

void TestReviewPreviewFile::networkCaptureShowsItsSummary()
{
    QFETCH(QString, name);
    QVERIFY(writeFile(path(name), "capture bytes"));
    QString error;
    // The capture exists but its summary does not yet, so the call must fail rather than hand over
    // the raw capture.
    QVERIFY(reviewFileUrlForWebEngine(path(name), acquisition(), temporary(), summary(), &error)
                .isEmpty());
    QCOMPARE(error, QStringLiteral("The network capture summary is unavailable."));
    QVERIFY(writeFile(summary(), "{}"));
    // The same call succeeds once the summary is there. Its URL points at the summary itself, so
    // no preview folder may be created. The second row shows that this one summary also serves a
    // capture with another name.
    QCOMPARE(reviewFileUrlForWebEngine(path(name), acquisition(), temporary(), summary(), &error),
             reviewLocalFileUrl(summary()));
    QVERIFY(error.isEmpty());
    QVERIFY(!QFileInfo::exists(temporary()));
}

void TestReviewPreviewFile::otherFilesAreShownThemselves()
{
    // This file is never written: the URL is expected without the file having to exist. The blank
    // and "#" in its name also require the URL to be encoded.
    const QString source = path(QStringLiteral("page #1.html"));
    QString error;
    QCOMPARE(reviewFileUrlForWebEngine(source, acquisition(), temporary(), summary(), &error),
             reviewLocalFileUrl(source));
    QVERIFY(error.isEmpty());
    QVERIFY(!QFileInfo::exists(temporary()));
}

void TestReviewPreviewFile::failuresGiveTheirReason_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("temporaryFolder");
    QTest::addColumn<QString>("error");
    QTest::newRow("web URL") << "https://example.org/a.csv"
                             << "data/Temp"
                             << "The review file path is unavailable.";
    QTest::newRow("no temporary folder") << "table.csv"
                                         << ""
                                         << "The review preview directory could not be created.";
    // The parent of this folder is the regular file table.csv, so the folder cannot be created.
    QTest::newRow("temporary folder below a file")
        << "table.csv"
        << "table.csv/Temp"
        << "The review preview directory could not be created.";
    QTest::newRow("missing source") << "missing.json"
                                    << "data/Temp"
                                    << "The review source file could not be opened.";
    // The name alone selects the copying route, and the failure comes only when the folder is
    // opened as a file.
    QTest::newRow("folder named like a table") << "folder.csv"
                                               << "data/Temp"
                                               << "The review source file could not be opened.";
}

void TestReviewPreviewFile::failuresGiveTheirReason()
{
    QFETCH(QString, file);
    QFETCH(QString, temporaryFolder);
    QFETCH(QString, error);
    // Present for every row, so the rows with a bad temporary folder fail because of that folder
    // and not for want of a source.
    QVERIFY(writeFile(path(QStringLiteral("table.csv")), "a,b"));
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder.csv")));
    // Only the web URL row contains a colon; the other names are placed inside the acquisition
    // folder.
    const QString given = file.contains(QLatin1Char(':')) ? file : path(file);
    const QString folder = temporaryFolder.isEmpty() ? QString() : path(temporaryFolder);
    QString reason;
    QVERIFY(reviewFileUrlForWebEngine(given, acquisition(), folder, summary(), &reason).isEmpty());
    QCOMPARE(reason, error);
}

// A copy that cannot be completed (a full disk) replaces nothing.
void TestReviewPreviewFile::failedCopyKeepsThePreviousOne()
{
    const QString source = path(QStringLiteral("big.json"));
    QVERIFY(writeFile(source, "{}"));
    const QString url =
        reviewFileUrlForWebEngine(source, acquisition(), temporary(), summary(), nullptr);
    QVERIFY(!url.isEmpty());
    // Written before the limit is set, because 300000 bytes would not fit under the 100000 allowed
    // below. The first copy, holding "{}", already exists at this point.
    QVERIFY(writeFile(source, QByteArray(300000, ' ')));
    QString error;
    {
        // The limit is held in its own block so that it covers only the failing call and not the
        // checks that follow.
        FileSizeLimit limit(100000);
        QVERIFY(limit.active());
        QVERIFY(reviewFileUrlForWebEngine(source, acquisition(), temporary(), summary(), &error)
                    .isEmpty());
    }
    // The failure may show while bytes are written or only when the file is finished, depending on
    // buffering, so either reason is accepted.
    QVERIFY2(error == QStringLiteral("The review text preview could not be written.")
                 || error == QStringLiteral("The review text preview could not be saved."),
             qPrintable(error));
    // The old copy must be whole and be the only file left, with no partial one beside it.
    QCOMPARE(readFile(copyOf(source)), QByteArray("{}"));
    QCOMPARE(QDir(temporary()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestReviewPreviewFile::filesOutsideAreNeitherCopiedNorShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("form"); // "outside", "link", "linked folder" or "climb"
    QTest::newRow("csv outside") << "secret.csv"
                                 << "outside";
    QTest::newRow("json outside, as URL") << "secret.json"
                                          << "outside URL";
    QTest::newRow("page outside") << "secret.html"
                                  << "outside";
    QTest::newRow("capture outside") << "secret.pcapng"
                                     << "outside";
    QTest::newRow("link inside to a csv outside") << "secret.csv"
                                                  << "link";
    QTest::newRow("csv under a linked folder") << "secret.csv"
                                               << "linked folder";
    QTest::newRow("climbing out with ..") << "secret.csv"
                                          << "climb";
}

// What the view is given for a file elsewhere: nothing, and no copy of it.
void TestReviewPreviewFile::filesOutsideAreNeitherCopiedNorShown()
{
    QFETCH(QString, name);
    QFETCH(QString, form);
    QVERIFY(m_outside.isValid());
    const QString secret = m_outside.filePath(name);
    QVERIFY(writeFile(secret, "outside bytes"));
    // With a summary in place, the capture row can only be refused for where the capture lies, not
    // for a missing summary.
    QVERIFY(writeFile(summary(), "{}"));
    QString given = secret;
    if (form == QLatin1String("outside URL")) {
        given = reviewLocalFileUrl(secret);
    } else if (form == QLatin1String("link")) {
        // The link's own path is inside the acquisition and only its target is outside, so
        // comparing path texts would not be enough. In the linked folder case below, the link is a
        // parent folder instead of the file.
        given = path(QStringLiteral("inside-") + name);
        QVERIFY(QFile::link(secret, given));
    } else if (form == QLatin1String("linked folder")) {
        QVERIFY(QFile::link(m_outside.path(), path(QStringLiteral("linked"))));
        given = path(QStringLiteral("linked/") + name);
    } else if (form == QLatin1String("climb")) {
        // Both temporary folders are created in the same system folder, so one step up and down
        // again reaches the outside file. The text still begins with the acquisition path, which a
        // plain prefix check would accept.
        given = acquisition() + QStringLiteral("/../") + QFileInfo(m_outside.path()).fileName()
                + QLatin1Char('/') + name;
    }
    QString error;
    QVERIFY(
        reviewFileUrlForWebEngine(given, acquisition(), temporary(), summary(), &error).isEmpty());
    QCOMPARE(error, QStringLiteral("The review file lies outside the acquisition."));
    // The refusal has to come before any preview folder is made, so nothing of the outside file
    // reaches the acquisition.
    QVERIFY(!QFileInfo::exists(temporary()));
}

QTEST_GUILESS_MAIN(TestReviewPreviewFile)
#include "tst_reviewpreviewfile.moc"
