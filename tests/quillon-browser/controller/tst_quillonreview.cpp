/*
 * Drives one Quillon controller through the operations of a review window and checks the URLs it
 * hands out, the files it writes and the dialogs it shows. A single fixture, filled with a
 * database, captured exchanges and a short video, is opened once and shared by the tests, so tests
 * that change shared files or models put them back or prepare them anew. Dialogs are answered by a
 * script that is replaced before every test run: queued paths and confirmations go in, recorded
 * calls and messages come out. Files meant to lie beyond the acquisition live in a separate
 * temporary folder.
 */
#include "controller/quillon.h"
#include "traffic/har/harreviewmodel.h"
#include "traffic/interception/tableviewmodel.h"
#include "review/mediaduration/mediaduration.h"
#include "review/reviewweb/reviewnetworkaccessmanager.h"
#include "review/reviewweb/reviewwebmode.h"

#include "session/fileinfo.h"
#include "session/storage.h"

#include "capturedexchanges.h"
#include "enginetestsupport.h"
#include "quillonfixture.h"
#include "reviewableacquisition.h"
#include "scriptedreviewdialogs.h"
#include "testfiles.h"
#include "urlopenings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>
#include <QUrl>

#include <memory>

using Call = ScriptedReviewDialogs::Call;

namespace {

// Besides a plain file name, these cover a URL ending in a slash, a last segment that decodes to
// "..", and segments whose encoded backslashes or slashes decode to a path. Tests take the first
// entry for the exchange with body bodyOf(0), so it has to stay first.
const QStringList CapturedUrls{
    QStringLiteral("https://example.org/files/report.pdf"),
    QStringLiteral("https://example.org/folder/"), QStringLiteral("https://example.org/a/%2E%2E"),
    QStringLiteral("https://example.org/a/..%5C..%5Cx.bin"),
    QStringLiteral("https://example.org/a/%2E%2E%2F%2E%2E%2Fescape%2Fout.bin")};

// Length and content both depend on the index, so a body exported from the wrong record is
// noticed. For index 1 the result has 150001 bytes and starts with 1, 32, 63.
QByteArray bodyOf(int index)
{
    QByteArray bytes;
    for (int i = 0; i < 150000 + index; ++i)
        bytes.append(char((i * 31 + index) % 256));
    return bytes;
}

// The captured exchanges of the reviewed acquisition, each with its stored response body.
bool addCapturedTraffic(const QString &databasePath)
{
    QList<CapturedExchange> exchanges;
    for (int i = 0; i < CapturedUrls.size(); ++i) {
        CapturedExchange exchange;
        exchange.url = CapturedUrls.at(i);
        exchange.requestHeaders = QStringLiteral("Accept: */*");
        exchange.body = bodyOf(i);
        exchanges << exchange;
    }
    // The exchanges are stored under the id that initTestCase also gives the database.
    return writeCapturedExchanges(databasePath, QString::fromLatin1(QuillonFixture::AcquisitionId),
                                  exchanges);
}

// The index becomes the last digit of the seconds, so only 0 to 9 give a valid time: 1 yields
// 10:00:01.000Z. The content is inserted as raw JSON and must be a complete object. In HAR, a
// bodySize of -1 means that the size is not known.
QByteArray harEntry(int index, const QByteArray &content)
{
    return "{\"startedDateTime\":\"2026-12-19T10:00:0" + QByteArray::number(index)
           + ".000Z\",\"time\":1,\"timings\":{\"wait\":1},\"cache\":{},"
             "\"request\":{\"method\":\"GET\",\"url\":\"https://example.test/files/item"
           + QByteArray::number(index)
           + "\",\"headers\":[],\"cookies\":[],\"bodySize\":-1},"
             "\"response\":{\"status\":200,\"statusText\":\"OK\",\"headers\":[],\"cookies\":[],"
             "\"bodySize\":-1,\"content\":"
           + content + "}}";
}

// A complete body and a captured prefix, both base64.
QByteArray harDocument(const QByteArray &prefixMembers)
{
    // The size of 11 is the length of the decoded text "hello world", so this entry counts as
    // whole.
    const QByteArray complete = "{\"mimeType\":\"text/plain\",\"size\":11,\"text\":\""
                                + QByteArray("hello world").toBase64()
                                + "\",\"encoding\":\"base64\"}";
    // The text decodes to the three bytes "PNG". The members are placed between a comma and the
    // closing brace, so at least one is needed and it must not end in a comma.
    const QByteArray prefix = "{\"mimeType\":\"image/png\",\"text\":\"UE5H\","
                              "\"encoding\":\"base64\","
                              + prefixMembers + "}";
    return "{\"log\":{\"version\":\"1.2\",\"creator\":{\"name\":\"test\",\"version\":\"1\"},"
           "\"entries\":["
           + harEntry(0, complete) + "," + harEntry(1, prefix) + "]}}";
}

} // namespace

// The review window's services over one reviewed acquisition: file
// addressing and previews, the application HAR, the duration probe and the
// save operations, with the dialogs answered through the seam.
class TestQuillonReview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void reviewModeHoldsTheWindowsWeb();
    void fileUrlsReachTheProbe();
    void oneProbePerRunningSource();
    void previewsForTheWebView_data();
    void previewsForTheWebView();
    void previewsRefuseFilesOutside_data();
    void previewsRefuseFilesOutside();
    void openFileGivesTheDesktopOnlyReviewedPdfs_data();
    void openFileGivesTheDesktopOnlyReviewedPdfs();
    void mailUrls_data();
    void mailUrls();
    void mailUrlsClimbingOutAreRefused_data();
    void mailUrlsClimbingOutAreRefused();
    void displayNamesAndExistence();
    void harLoadsOnceAndClearsWhenUnavailable();

    void saveFileAs_data();
    void saveFileAs();
    void saveFileAsProposesTheDownloadName_data();
    void saveFileAsProposesTheDownloadName();
    void saveRRProposalsStayInDocuments();
    void saveRRExportsTheStoredBody_data();
    void saveRRExportsTheStoredBody();
    void saveRRRefusesMissingRecords();
    void saveRRFromTheListedRow();
    void saveHarRawResponse_data();
    void saveHarRawResponse();

private:
    // Names a path in the reviewed acquisition; it creates nothing.
    QString acquisition(const QString &name) const
    {
        return m_fixture->acquisitionFolder() + QLatin1Char('/') + name;
    }
    QString outside(const QString &name) const { return m_outside.filePath(name); }
    // Builds the path a save dialog is expected to propose: the user's documents folder plus a
    // bare file name.
    QString documents(const QString &name) const
    {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
               + QLatin1Char('/') + name;
    }
    bool writeHar(const QByteArray &bytes) const;
    // Leaves the HAR model with the raw response of the given row loaded, which saveHarRawResponse
    // needs before it can save.
    bool selectHarBody(int row);

    std::unique_ptr<QuillonFixture> m_fixture;
    // Comes from m_fixture->open() and is not deleted here; it is not to be used once
    // cleanupTestCase has reset the fixture.
    Quillon *m_quillon = nullptr;
    // Shared with the dialogs object that is moved into the controller, so a test can still queue
    // answers and read the recorded calls.
    std::shared_ptr<ScriptedReviewDialogs::Script> m_script;
    // Stands for any place that is not part of the acquisition; the folder is removed when the
    // test object is destroyed.
    QTemporaryDir m_outside;
};

// Everything the window reads is written first and the window is opened last. The database has to
// exist before the exchanges are added to it.
void TestQuillonReview::initTestCase()
{
    m_fixture = std::make_unique<QuillonFixture>(QuillonFixture::Kind::Review);
    QVERIFY(m_fixture->isValid());
    QVERIFY(writeReviewableAcquisitionDatabase(
        m_fixture->databasePath(), {QString::fromLatin1(QuillonFixture::AcquisitionId)}));
    QVERIFY(addCapturedTraffic(m_fixture->databasePath()));
    QVERIFY(putFile(acquisition("Evidences/clip one é.webm"), ""));
    // The clip lasts 1.25 seconds, which fileUrlsReachTheProbe checks as at least 1250 ms. Its
    // name holds spaces and a letter beyond ASCII so that URL encoding is put to use.
    QVERIFY(writeTestVideo(acquisition("Evidences/clip one é.webm"), 1.25));
    m_quillon = m_fixture->open();
    QVERIFY(m_quillon);
}

void TestQuillonReview::cleanupTestCase()
{
    // The fixture goes first, so windows that close with it do so before the application-wide quit
    // flag is set to true, which is Qt's default.
    m_fixture.reset();
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

// Qt Test calls this before every test function and again for every data row. A new script keeps
// recorded calls and unused answers of one row from reaching the next, which checks such as
// calls.first() rely on.
void TestQuillonReview::init()
{
    m_script = std::make_shared<ScriptedReviewDialogs::Script>();
    m_quillon->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(m_script));
}

bool TestQuillonReview::writeHar(const QByteArray &bytes) const
{
    return putFile(m_fixture->storage()->ArtifactsNetworkApplicationHarFile(), bytes);
}

// Waits twice, up to 10 seconds each: a row's body is requested only after the document itself has
// loaded. A timeout of either wait returns false.
bool TestQuillonReview::selectHarBody(int row)
{
    HarReviewModel *model = m_quillon->harReviewModel();
    m_quillon->loadApplicationNetworkHarForReview();
    if (!QTest::qWaitFor([model] { return model->loaded(); }, 10000))
        return false;
    model->loadRawResponse(row);
    return QTest::qWaitFor([model] { return model->rawResponseLoaded(); }, 10000);
}

// Before the window loaded, its engine took review mode over this
// acquisition: its web views' rule and its own network refusal.
void TestQuillonReview::reviewModeHoldsTheWindowsWeb()
{
    const ReviewWebMode *mode = ReviewWebMode::of(m_fixture->engine());
    QVERIFY(mode);
    QCOMPARE(mode->policy().acquisitionFolder(), m_fixture->acquisitionFolder());
    QCOMPARE(mode->policy().reportFile(), m_quillon->report());
    // The preview folder is where fixFileForWebEngine puts its text copies, so the views' rule has
    // to know it as well as the acquisition.
    QCOMPARE(mode->policy().previewFolder(), m_fixture->storage()->TempDirectory());
    QVERIFY(
        qobject_cast<ReviewNetworkAccessManager *>(m_fixture->engine()->networkAccessManager()));
}

// The player's URL, encoded, brings the probe back to the same file.
void TestQuillonReview::fileUrlsReachTheProbe()
{
    const QString video = acquisition("Evidences/clip one é.webm");
    const QString url = m_quillon->reviewFileUrl(video);
    // A space becomes %20, and the accented letter becomes its two UTF-8 bytes, %C3%A9.
    QVERIFY2(url.startsWith("file:///") && url.contains("clip%20one%20%C3%A9.webm"),
             qPrintable(url));
    // Only local files get a review URL; a web address gives an empty string.
    QVERIFY(m_quillon->reviewFileUrl(QStringLiteral("https://example.org/x.webm")).isEmpty());
    // The spy is connected before the probe starts, so an early signal is counted too.
    QSignalSpy probed(m_quillon, &Quillon::reviewVideoDurationProbed);
    m_quillon->probeReviewVideoDuration(url);
    QVERIFY(probed.wait(10000));
    // The signal carries the source exactly as it was passed in, which lets a receiver match the
    // result to its request.
    QCOMPARE(probed.first().value(0).toString(), url);
    QCOMPARE(probed.first().value(1).toLongLong(), probeMediaDurationMs(video));
    QVERIFY(probed.first().value(1).toLongLong() >= 1250);
}

// Four requests are to give two signals: the second request for the same URL joins the running
// probe, the missing file reports a duration of 0, and the empty string reports nothing.
void TestQuillonReview::oneProbePerRunningSource()
{
    const QString url = m_quillon->reviewFileUrl(acquisition("Evidences/clip one é.webm"));
    const QString missing = m_quillon->reviewFileUrl(acquisition("missing.webm"));
    QSignalSpy probed(m_quillon, &Quillon::reviewVideoDurationProbed);
    m_quillon->probeReviewVideoDuration(url);
    m_quillon->probeReviewVideoDuration(url);
    m_quillon->probeReviewVideoDuration(missing);
    m_quillon->probeReviewVideoDuration(QString());
    QTRY_COMPARE_WITH_TIMEOUT(probed.size(), 2, 10000);
    // The wait above ends as soon as two signals have arrived. The extra 200 ms give a surplus
    // third one time to show up before the count is checked again.
    QTest::qWait(200);
    QCOMPARE(probed.size(), 2);
    // Sources are compared as a set because the two probes may finish in either order.
    QSet<QString> sources;
    for (const QList<QVariant> &signal : probed)
        sources.insert(signal.value(0).toString());
    QCOMPARE(sources, (QSet<QString>{url, missing}));
    for (const QList<QVariant> &signal : probed) {
        if (signal.value(0).toString() == missing)
            QCOMPARE(signal.value(1).toLongLong(), 0);
    }
    // Once reported, the same source is probed again.
    m_quillon->probeReviewVideoDuration(url);
    QTRY_COMPARE_WITH_TIMEOUT(probed.size(), 3, 10000);
}

// Tables are shown as a text copy, a network capture through its summary, and other files
// directly. The suffix is matched in any case, which the upper-case rows cover.
void TestQuillonReview::previewsForTheWebView_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown"); // "copy", "itself", "summary" or "" (nothing)
    QTest::newRow("csv") << "Artifacts/cookies.csv"
                         << "copy";
    QTest::newRow("JSON upper case") << "Artifacts/TABLE.JSON"
                                     << "copy";
    // The summary belongs to the acquisition's own capture file, not to other.pcapng. Whether that
    // one summary exists decides the result for both capture rows.
    QTest::newRow("capture without summary") << "Artifacts/other.pcapng"
                                             << "";
    QTest::newRow("capture with summary") << "Artifacts/other.PCAPNG"
                                          << "summary";
    // The "#" and the space in the name must be encoded, or the URL would break off at a fragment.
    QTest::newRow("other file") << "Evidences/page #1.html"
                                << "itself";
}

void TestQuillonReview::previewsForTheWebView()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QString file = acquisition(name);
    QVERIFY(putFile(file, "a,b\n"));
    const QString summary = m_fixture->storage()->ArtifactsNetworkTSharkPCAPNGFile()
                            + FileInfo::SummarySuffix;
    // A summary left from elsewhere would change the result of the row that expects none.
    QFile::remove(summary);
    if (shown == "summary")
        QVERIFY(putFile(summary, "{}"));
    // Qt Test fails the row if an announced message does not appear, so this also requires the
    // warning. It has to be set up before the call that logs it.
    if (shown.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^Review file preview unavailable .*"
                                                "The network capture summary is unavailable"));
    const QString url = m_quillon->fixFileForWebEngine(file);
    // The URL has been obtained by now, so the summary can go at once, before any check below can
    // end the function early.
    QFile::remove(summary);
    // A copy is named after the SHA-256 of the source's path, not of its content, and ends in
    // .txt. Artifacts/cookies.csv is thus found under 64 hex digits plus .txt.
    const QByteArray digest =
        QCryptographicHash::hash(file.toUtf8(), QCryptographicHash::Sha256).toHex();
    const QString copy = m_fixture->storage()->TempDirectory() + "/" + QString::fromLatin1(digest)
                         + ".txt";
    if (shown == "copy") {
        QCOMPARE(url, m_quillon->reviewFileUrl(copy));
        QCOMPARE(readFile(copy), QByteArray("a,b\n"));
    } else if (shown == "summary") {
        QCOMPARE(url, m_quillon->reviewFileUrl(summary));
    } else if (shown == "itself") {
        QCOMPARE(url, m_quillon->reviewFileUrl(file));
    } else {
        QVERIFY(url.isEmpty());
    }
}

void TestQuillonReview::previewsRefuseFilesOutside_data()
{
    QTest::addColumn<QString>("form"); // how the window names the file outside
    // All four forms lead to the same kind of file outside; they differ only in how the path is
    // written.
    QTest::newRow("path outside") << "outside";
    QTest::newRow("URL outside") << "URL";
    QTest::newRow("link inside") << "link";
    QTest::newRow("climbing out") << "climb";
}

// A table from elsewhere is not carried into the temporary folder.
void TestQuillonReview::previewsRefuseFilesOutside()
{
    QFETCH(QString, form);
    // Each form has a file of its own, so a copy made in one row cannot be mistaken for that of
    // another.
    const QString secret = outside(QStringLiteral("secret-") + form + QStringLiteral(".csv"));
    QVERIFY(putFile(secret, "outside,bytes\n"));
    QString given = secret;
    if (form == QLatin1String("URL")) {
        given = QUrl::fromLocalFile(secret).toString();
    } else if (form == QLatin1String("link")) {
        given = acquisition(QStringLiteral("Artifacts/linked.csv"));
        // QFile::link does not replace an existing file, so a leftover link has to go first.
        QFile::remove(given);
        QVERIFY(putFile(acquisition(QStringLiteral("Artifacts/.keep")), ""));
        QVERIFY(QFile::link(secret, given));
    } else if (form == QLatin1String("climb")) {
        // Climbs to the root and then down the absolute path of the file. A folder like /tmp/a/acq
        // has three slashes: one "/.." is added here and two by the loop, for depths 3 and 2,
        // which makes three steps up.
        given = m_fixture->acquisitionFolder() + QStringLiteral("/..");
        for (int depth = QDir(m_fixture->acquisitionFolder()).absolutePath().count('/'); depth > 1;
             --depth)
            given += QStringLiteral("/..");
        given += secret;
    }
    // Requires the refusal to be logged with this reason, so an empty result for another cause
    // does not pass.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Review file preview unavailable .*"
                                            "The review file lies outside the acquisition"));
    QVERIFY(m_quillon->fixFileForWebEngine(given).isEmpty());
    // Copies are named after a path, so the check covers both the name that was given and the file
    // it leads to.
    for (const QString &source : {given, secret}) {
        const QByteArray digest =
            QCryptographicHash::hash(QFileInfo(source).absoluteFilePath().toUtf8(),
                                     QCryptographicHash::Sha256)
                .toHex();
        QVERIFY(!QFileInfo::exists(m_fixture->storage()->TempDirectory() + "/"
                                   + QString::fromLatin1(digest) + ".txt"));
    }
}

void TestQuillonReview::openFileGivesTheDesktopOnlyReviewedPdfs_data()
{
    // The placeholders are replaced in the test itself. {acq} and {out} stand for plain paths and
    // need a scheme in front, while {report} stands for a whole URL.
    QTest::addColumn<QString>("url"); // {acq}: the acquisition folder, {out}: a folder outside
    QTest::addColumn<bool>("opened");
    QTest::newRow("PDF inside") << "file://{acq}/Evidences/shot.pdf" << true;
    QTest::newRow("the report") << "{report}" << true;
    // The web rows end in .pdf as well, so a check of the suffix alone would let them through.
    QTest::newRow("web PDF") << "https://example.org/report.pdf" << false;
    QTest::newRow("plain web PDF") << "http://127.0.0.1:9/report.pdf" << false;
    QTest::newRow("PDF outside") << "file://{out}/other.pdf" << false;
    QTest::newRow("link inside to outside") << "file://{acq}/Evidences/out-link.pdf" << false;
    QTest::newRow("climbing out") << "file://{acq}/../../../../../../../../{out}/other.pdf"
                                  << false;
    QTest::newRow("missing inside") << "file://{acq}/Evidences/missing.pdf" << false;
    // The name contains .pdf but does not end in it.
    QTest::newRow("other file inside") << "file://{acq}/Evidences/shot.pdf.txt" << false;
    // The file exists and is a PDF of the acquisition, yet a path without a scheme is not
    // accepted.
    QTest::newRow("plain path") << "{acq}/Evidences/shot.pdf" << false;
}

// What a print request of a review view can open: the shown PDF of the
// acquisition or the report, nothing a page names.
void TestQuillonReview::openFileGivesTheDesktopOnlyReviewedPdfs()
{
    QFETCH(QString, url);
    QFETCH(bool, opened);
    QVERIFY(putFile(acquisition(QStringLiteral("Evidences/shot.pdf")), "%PDF-1.4"));
    QVERIFY(putFile(acquisition(QStringLiteral("Evidences/shot.pdf.txt")), "x"));
    // The outside target really exists, so the refusal of the rows that lead to it cannot come
    // from a missing file.
    QVERIFY(putFile(outside(QStringLiteral("other.pdf")), "%PDF-1.4"));
    QVERIFY(putFile(m_quillon->report(), "%PDF-1.4"));
    const QString link = acquisition(QStringLiteral("Evidences/out-link.pdf"));
    // The link stays in place between rows and is made only once, since QFile::link would fail on
    // an existing name.
    QVERIFY(QFileInfo(link).isSymLink()
            || QFile::link(outside(QStringLiteral("other.pdf")), link));
    url.replace("{acq}", m_fixture->acquisitionFolder());
    url.replace("{out}", m_outside.path());
    url.replace("{report}", QUrl::fromLocalFile(m_quillon->report()).toString());
    // One recorder per scheme, all set up before openFile runs, so that a web address that was
    // opened shows up as well as a file.
    UrlOpenings files(QStringLiteral("file"));
    UrlOpenings web(QStringLiteral("https"));
    UrlOpenings plainWeb(QStringLiteral("http"));
    m_quillon->openFile(url);
    // An accepted URL is opened exactly once and unchanged; a refused one opens nothing.
    QCOMPARE(files.opened, opened ? QList<QUrl>{QUrl(url)} : QList<QUrl>());
    QVERIFY(web.opened.isEmpty());
    QVERIFY(plainWeb.opened.isEmpty());
}

void TestQuillonReview::mailUrls_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("local");
    // Without the html flag the path is kept as stored; with it, ".eml" is replaced by ".html".
    QTest::newRow("text form") << "/Mail/inbox/1.eml" << false << "/Mail/inbox/1.eml";
    QTest::newRow("html form") << "/Mail/inbox/1.eml" << true << "/Mail/inbox/1.html";
    // The replacement covers each ".eml" in the path, in folder names too, so old.eml.d turns into
    // old.html.d.
    QTest::newRow("eml in a folder name")
        << "/Mail/old.eml.d/2.eml" << true << "/Mail/old.html.d/2.html";
    // Unencoded, "#" would start a fragment, "?" a query, and "%" an escape.
    QTest::newRow("URL delimiters") << "/Mail/#1 ?50%.eml" << true << "/Mail/#1 ?50%.html";
    // The match is case-sensitive, so this path stays the same even in html form.
    QTest::newRow("other case is no eml") << "/Mail/3.EML" << true << "/Mail/3.EML";
}

// The URL names the file, whatever its name holds.
void TestQuillonReview::mailUrls()
{
    QFETCH(QString, path);
    QFETCH(bool, html);
    QFETCH(QString, local);
    const QString url = m_quillon->mailForWebEngine(path, html);
    // Folder and stored path both begin with a slash, and the result must have exactly three after
    // the scheme; a fourth would mean a doubled root.
    QVERIFY2(url.startsWith("file:///") && !url.startsWith("file:////"), qPrintable(url));
    // Strict mode does not repair a stray "%", so a missing escape shows up as an invalid URL
    // instead of being corrected silently.
    const QUrl parsed(url, QUrl::StrictMode);
    QVERIFY(parsed.isValid());
    QVERIFY(parsed.query().isEmpty() && parsed.fragment().isEmpty());
    QCOMPARE(parsed.toLocalFile(), m_fixture->acquisitionFolder() + local);
}

void TestQuillonReview::mailUrlsClimbingOutAreRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("shown");
    // The first climbing row ends right beside the acquisition folder, the second one folder
    // higher, because its first ".." only leaves Mail.
    QTest::newRow("stored mail") << "/Mail/inbox/4.eml" << true;
    QTest::newRow("climbing out") << "/../outside.eml" << false;
    QTest::newRow("climbing out below") << "/Mail/../../../outside.eml" << false;
    // Here %2E%2E is the literal name of a folder. If the percent signs were not encoded again,
    // the URL would decode to ".." and point elsewhere.
    QTest::newRow("percent signs are names") << "/Mail/%2E%2E/4.eml" << true;
}

// mailForWebEngine joins the stored path as it is: the review views' guard
// refuses what leads out of the acquisition.
void TestQuillonReview::mailUrlsClimbingOutAreRefused()
{
    QFETCH(QString, path);
    QFETCH(bool, shown);
    QVERIFY(putFile(acquisition(QStringLiteral("Mail/inbox/4.eml")), "Subject: x\r\n\r\nx"));
    QVERIFY(putFile(acquisition(QStringLiteral("Mail/%2E%2E/4.eml")), "Subject: x\r\n\r\nx"));
    // The file is really there, so the refusal of the first climbing row has to come from its
    // location.
    QVERIFY(putFile(QFileInfo(m_fixture->acquisitionFolder()).path() + "/outside.eml", "x"));
    const ReviewWebMode *mode = ReviewWebMode::of(m_fixture->engine());
    QVERIFY(mode);
    // Both forms must get the same answer. The rule is expected to allow the .html URL too,
    // although this test writes only .eml files.
    for (const bool html : {false, true}) {
        const QUrl url(m_quillon->mailForWebEngine(path, html));
        QCOMPARE(mode->policy().allows(url, QWebEngineUrlRequestInfo::ResourceTypeMainFrame),
                 shown);
    }
}

void TestQuillonReview::displayNamesAndExistence()
{
    const QString file = acquisition("Evidences/shown.txt");
    QVERIFY(putFile(file, "x"));
    // The display name is the same for a plain path and for the review URL of that file.
    QCOMPARE(m_quillon->reviewFileDisplayName(file), QStringLiteral("shown.txt"));
    QCOMPARE(m_quillon->reviewFileDisplayName(m_quillon->reviewFileUrl(file)),
             QStringLiteral("shown.txt"));
    QVERIFY(m_quillon->fileExist(file));
    // Folders count as existing too, not only files.
    QVERIFY(m_quillon->fileExist(m_fixture->acquisitionFolder()));
    // The text is taken as it is: a URL names no file.
    QVERIFY(!m_quillon->fileExist(m_quillon->reviewFileUrl(file)));
}

void TestQuillonReview::harLoadsOnceAndClearsWhenUnavailable()
{
    HarReviewModel *model = m_quillon->harReviewModel();
    const QString har = m_fixture->storage()->ArtifactsNetworkApplicationHarFile();
    // Without a HAR file, loading leaves the model with no source.
    QFile::remove(har);
    m_quillon->loadApplicationNetworkHarForReview();
    QVERIFY(model->sourcePath().isEmpty());
    QVERIFY(writeHar(harDocument("\"_omittedBytes\":9")));
    // Created after the attempt without a file, so it counts only changes from the real load
    // onwards.
    QSignalSpy sources(model, &HarReviewModel::sourceChanged);
    m_quillon->loadApplicationNetworkHarForReview();
    // A second request straight after the first, and a third once loading is done, must not start
    // over: one sourceChanged signal is expected for all three.
    m_quillon->loadApplicationNetworkHarForReview();
    QCOMPARE(model->sourcePath(), QFileInfo(har).absoluteFilePath());
    // Loading runs in the background, so the model may be in either state at this point.
    QVERIFY(model->loading() || model->loaded());
    QTRY_VERIFY_WITH_TIMEOUT(model->loaded(), 10000);
    m_quillon->loadApplicationNetworkHarForReview();
    QCOMPARE(sources.size(), 1);
    QVERIFY(model->loaded());
    // An emptied HAR, or one that is a link to a file outside, is unavailable.
    QVERIFY(writeFile(har, QByteArray()));
    m_quillon->loadApplicationNetworkHarForReview();
    // A failed reload must not leave the earlier content on display: the loaded state and the
    // source path both go.
    QVERIFY(!model->loaded() && !model->loading() && model->sourcePath().isEmpty());
    QVERIFY(putFile(outside("elsewhere.har"), harDocument("\"_omittedBytes\":9")));
    QVERIFY(QFile::remove(har) && QFile::link(outside("elsewhere.har"), har));
    m_quillon->loadApplicationNetworkHarForReview();
    QVERIFY(model->sourcePath().isEmpty());
    // Removes the link, so that a later writeHar creates a file of its own and does not write
    // through to the outside one.
    QVERIFY(QFile::remove(har));
}

void TestQuillonReview::saveFileAs_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("target"); // "" cancels
    QTest::addColumn<QString>("message");
    QTest::newRow("copied") << "Evidences/saved.bin"
                            << "copy.bin"
                            << "";
    QTest::newRow("cancelled") << "Evidences/saved.bin"
                               << ""
                               << "";
    // The target is a link that leads back to the source. Saving must then leave the source as it
    // is and report nothing.
    QTest::newRow("onto the source through a link") << "Evidences/saved.bin"
                                                    << "to-source"
                                                    << "";
    // "plain" is a regular file, so nothing can be created below it and the save has to fail.
    QTest::newRow("target below a file") << "Evidences/saved.bin"
                                         << "plain/x.bin"
                                         << "Unable to save the selected file: ";
    QTest::newRow("missing source") << "Evidences/gone.bin"
                                    << "copy.bin"
                                    << "Unable to read the selected file: ";
}

void TestQuillonReview::saveFileAs()
{
    QFETCH(QString, source);
    QFETCH(QString, target);
    QFETCH(QString, message);
    const QByteArray bytes = bodyOf(7);
    QVERIFY(putFile(acquisition("Evidences/saved.bin"), bytes));
    QVERIFY(putFile(outside("plain"), "a file"));
    QFile::remove(outside("copy.bin"));
    QFile::remove(outside("to-source"));
    QVERIFY(QFile::link(acquisition("Evidences/saved.bin"), outside("to-source")));
    // Digests are taken after the test's own files are in place, so any difference at the end
    // comes from saveFileAs.
    const QHash<QString, QString> before = folderDigests(m_fixture->acquisitionFolder());
    // With no path queued, the dialog answers as cancelled.
    if (!target.isEmpty())
        m_script->savePaths << outside(target);
    m_quillon->saveFileAs(m_quillon->reviewFileUrl(acquisition(source)));
    // The dialog is expected once in all rows, also for the missing source: the read error does
    // not prevent the question for a target.
    QCOMPARE(m_script->callsOf(Call::Save).size(), 1);
    QCOMPARE(m_script->calls.first().caption, QStringLiteral("Select Path"));
    QCOMPARE(m_script->calls.first().text, documents(QFileInfo(source).fileName()));
    const QStringList messages = m_script->messages();
    QCOMPARE(messages.size(), message.isEmpty() ? 0 : 1);
    // The message must go on after the fixed prefix, so a failure without a stated reason does not
    // pass.
    if (!message.isEmpty())
        QVERIFY2(messages.first().startsWith(message) && messages.first() != message,
                 qPrintable(messages.first()));
    // Only a row that picks copy.bin and reports no error may leave that file behind.
    QCOMPARE(QFileInfo::exists(outside("copy.bin")), target == "copy.bin" && message.isEmpty());
    if (QFileInfo::exists(outside("copy.bin")))
        QCOMPARE(readFile(outside("copy.bin")), bytes);
    // Saving must not alter, add or remove anything in the acquisition, whatever the outcome.
    QCOMPARE(folderDigests(m_fixture->acquisitionFolder()), before);
}

// A stored download is proposed under the name its summary records, which is
// data of the reviewed acquisition: never a path, never out of the folder.
void TestQuillonReview::saveFileAsProposesTheDownloadName_data()
{
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("proposal");
    const QString stem = QStringLiteral("20261217-091500000UTC");
    // The proposal is the timestamp, a hyphen and the recorded name.
    QTest::newRow("download name") << "report 2026.pdf" << stem + "-report 2026.pdf";
    // Each slash becomes an underscore and the dots stay, so ../../outside/x.pdf turns into
    // .._.._outside_x.pdf, a single file name.
    QTest::newRow("name with folders") << "../../outside/x.pdf" << stem + "-.._.._outside_x.pdf";
}

void TestQuillonReview::saveFileAsProposesTheDownloadName()
{
    QFETCH(QString, original);
    QFETCH(QString, proposal);
    const QString stem = QStringLiteral("20261217-091500000UTC");
    const QString stored = acquisition("Evidences/" + stem + ".pdf");
    const QJsonObject information{{"File Name", stem + ".pdf"},
                                  {"Download Timestamp", stem},
                                  {"Original File Name", original}};
    QVERIFY(putFile(stored, "%PDF-1.7"));
    // The summary is looked up beside the stored file, under its full name plus -summary.json.
    QVERIFY(writeFile(stored + "-summary.json",
                      QJsonDocument(QJsonObject{{"File information", information}}).toJson()));
    // No path is queued, so the dialog is cancelled and only its proposal matters here.
    m_quillon->saveFileAs(m_quillon->reviewFileUrl(stored));
    const QList<Call> saves = m_script->callsOf(Call::Save);
    QCOMPARE(saves.size(), 1);
    // A separator left in the proposed name would make this parent folder differ from the
    // documents folder.
    QCOMPARE(QFileInfo(saves.first().text).path(), QFileInfo(documents("x")).path());
    QCOMPARE(QFileInfo(saves.first().text).fileName(), proposal);
    QVERIFY(QFile::remove(stored) && QFile::remove(stored + "-summary.json"));
}

// Decoded names come from captured URLs: never a path, never out of the folder.
void TestQuillonReview::saveRRProposalsStayInDocuments()
{
    // With no paths queued, every dialog is cancelled; the loop only collects one proposal per
    // record.
    for (int i = 0; i < CapturedUrls.size(); ++i)
        m_quillon->saveRR(i);
    QStringList proposals;
    for (const Call &call : m_script->callsOf(Call::Save)) {
        QCOMPARE(call.caption, QStringLiteral("Select Path"));
        QCOMPARE(QFileInfo(call.text).path(), QFileInfo(documents("x")).path());
        proposals << QFileInfo(call.text).fileName();
    }
    // Sorted, because the order of the records is not fixed.
    proposals.sort();
    // The URL ending in a slash and the one whose name decodes to ".." both fall back to
    // response-body.bin. Decoded backslashes turn into underscores, and of the name with decoded
    // slashes only the last part, out.bin, is kept.
    QCOMPARE(proposals, QStringList({".._.._x.bin", "out.bin", "report.pdf", "response-body.bin",
                                     "response-body.bin"}));
    QVERIFY(m_script->messages().isEmpty());
}

void TestQuillonReview::saveRRExportsTheStoredBody_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("saved");
    QTest::newRow("exported") << "body.pdf" << true;
    QTest::newRow("target below a file") << "plain/body.pdf" << false;
}

void TestQuillonReview::saveRRExportsTheStoredBody()
{
    QFETCH(QString, target);
    QFETCH(bool, saved);
    QVERIFY(putFile(outside("plain"), "a file"));
    QFile::remove(outside("body.pdf"));
    // The records keep the source rows' order, which is not the test's to assume.
    int index = -1;
    // Finds the record by its proposal: each call is cancelled, and the one that suggests
    // report.pdf is the exchange of the first URL.
    for (int i = 0; i < CapturedUrls.size() && index < 0; ++i) {
        m_quillon->saveRR(i);
        if (m_script->calls.last().text == documents("report.pdf"))
            index = i;
    }
    QVERIFY(index >= 0);
    // Drops the dialogs of the search, so what is recorded from here on belongs to the real
    // export.
    m_script->calls.clear();
    m_script->savePaths << outside(target);
    m_quillon->saveRR(index);
    const QStringList messages = m_script->messages();
    if (saved) {
        QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
        // The file must hold the whole stored body, all 150000 bytes for index 0.
        QCOMPARE(readFile(outside("body.pdf")), bodyOf(0));
    } else {
        QCOMPARE(messages.size(), 1);
        // The prefix alone has 34 characters, so a size above 35 requires a reason after it.
        QVERIFY2(messages.first().startsWith("Unable to save the response body: ")
                     && messages.first().size() > 35,
                 qPrintable(messages.first()));
        QVERIFY(!QFileInfo::exists(outside("body.pdf")));
    }
}

// The table lists the stored exchanges and reorders the controller's own list,
// so the source row of a listed exchange is the record saveRR exports.
void TestQuillonReview::saveRRFromTheListedRow()
{
    TableViewModel *table = m_quillon->rrModel();
    QVERIFY(table);
    // Counts the records behind the table, independent of any filter.
    QCOMPARE(table->sourceRowCount(), int(CapturedUrls.size()));
    // The stored URL has "report.pdf" in lower case, so finding it shows that the filter ignores
    // case.
    table->setFilter(QStringLiteral("REPORT.pdf"));
    QCOMPARE(table->rowCountReal(), 1);
    QCOMPARE(table->data(table->index(0, 5)).toString(), CapturedUrls.first());
    // The preview is expected to be cut short without an error, while the export below has to
    // deliver the body in full.
    const QVariantMap preview = table->getPropertyPreview(0, 8, 16);
    QCOMPARE(preview.value("error").toString(), QString());
    QCOMPARE(preview.value("truncated").toBool(), true);

    QFile::remove(outside("listed.pdf"));
    m_script->savePaths << outside("listed.pdf");
    // Row 0 counts only within the filtered table; sourceRow turns it into the index that saveRR
    // expects, and that works only while the filter is still set.
    m_quillon->saveRR(table->sourceRow(0));
    // The table belongs to the shared controller. The filter is lifted before the checks, so a
    // failing one does not leave it set for later tests.
    table->setFilter(QString());
    QVERIFY2(m_script->messages().isEmpty(), qPrintable(m_script->messages().join('\n')));
    QCOMPARE(readFile(outside("listed.pdf")), bodyOf(0));
}

void TestQuillonReview::saveRRRefusesMissingRecords()
{
    // One index below the range, the first one past its end (5 for five URLs) and one far beyond.
    // Each gives its own message and none opens a save dialog.
    for (int index : {-1, int(CapturedUrls.size()), 1000})
        m_quillon->saveRR(index);
    QVERIFY(m_script->callsOf(Call::Save).isEmpty());
    QCOMPARE(m_script->messages(),
             QStringList(3, "The selected response body is not available for download."));
}

void TestQuillonReview::saveHarRawResponse_data()
{
    QTest::addColumn<QByteArray>("prefixMembers");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<bool>>("confirmations");
    QTest::addColumn<QString>("warning"); // "" when none shows
    QTest::addColumn<QString>("caption"); // "" when no save dialog shows
    QTest::addColumn<QByteArray>("saved");
    const QString sentences = QStringLiteral(
        "This HAR contains only the captured prefix of the response body. The complete original "
        "response cannot be recovered from this HAR.");
    // The prefix members apply only to the second entry, so row 0 is saved without a warning.
    QTest::newRow("complete body") << QByteArray("\"_omittedBytes\":9") << 0 << QList<bool>() << ""
                                   << "Save raw response" << QByteArray("hello world");
    // The known number of omitted bytes adds a paragraph to the warning. After the confirmation,
    // the three decoded bytes are saved under a caption that calls them a prefix.
    QTest::newRow("prefix saved") << QByteArray("\"_omittedBytes\":9") << 1 << QList<bool>{true}
                                  << sentences + "\n\nMissing bytes: 9"
                                  << "Save captured response prefix" << QByteArray("PNG");
    // The truncation mark gives no number, so the warning has no line about missing bytes.
    // Declining it ends the operation before a save dialog, and the null array stands for no file.
    QTest::newRow("prefix cancelled at the warning")
        << QByteArray("\"_truncated\":true") << 1 << QList<bool>{false} << sentences << ""
        << QByteArray();
}

void TestQuillonReview::saveHarRawResponse()
{
    QFETCH(QByteArray, prefixMembers);
    QFETCH(int, row);
    QFETCH(QList<bool>, confirmations);
    QFETCH(QString, warning);
    QFETCH(QString, caption);
    QFETCH(QByteArray, saved);
    // With the model emptied, no body is selected, and the first save must be refused with a
    // message whatever the row.
    m_quillon->harReviewModel()->clear();
    m_quillon->saveHarRawResponse(row);
    QCOMPARE(m_script->messages(),
             QStringList{"The selected HAR response body is not available for download."});
    // Forgets that refusal; otherwise the final check for no messages would fail.
    m_script->calls.clear();
    QVERIFY(writeHar(harDocument(prefixMembers)));
    QVERIFY(selectHarBody(row));
    QFile::remove(outside("raw.bin"));
    m_script->confirmations = confirmations;
    // Queued in every row. If the warning is declined, the path stays unused, and the file check
    // below shows whether it was used after all.
    m_script->savePaths << outside("raw.bin");
    m_quillon->saveHarRawResponse(row);
    const QList<Call> warnings = m_script->callsOf(Call::Confirm);
    QCOMPARE(warnings.size(), warning.isEmpty() ? 0 : 1);
    if (!warning.isEmpty()) {
        QCOMPARE(warnings.first().caption, QStringLiteral("Partial HAR response"));
        QCOMPARE(warnings.first().text, warning);
    }
    const QList<Call> saves = m_script->callsOf(Call::Save);
    QCOMPARE(saves.size(), caption.isEmpty() ? 0 : 1);
    if (!caption.isEmpty()) {
        QCOMPARE(saves.first().caption, caption);
        QCOMPARE(QFileInfo(saves.first().text).path(), QFileInfo(documents("x")).path());
    }
    QVERIFY2(m_script->messages().isEmpty(), qPrintable(m_script->messages().join('\n')));
    // Null, not merely empty, marks the row in which nothing may be written.
    QCOMPARE(QFileInfo::exists(outside("raw.bin")), !saved.isNull());
    if (!saved.isNull())
        QCOMPARE(readFile(outside("raw.bin")), saved);
    // Model and HAR file are both cleared, so the next row or test does not start from this
    // document.
    m_quillon->harReviewModel()->clear();
    QFile::remove(m_fixture->storage()->ArtifactsNetworkApplicationHarFile());
}

ENGINE_TEST_MAIN(TestQuillonReview)
#include "tst_quillonreview.moc"
