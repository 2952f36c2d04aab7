/*
 * Drives TS against a local time-stamp authority and checks both what a run reports and which
 * files it leaves behind. A typical test stamps m_data into a query and a response, inspects the
 * returned timing, lists the artifacts and may then validate the pair. init() gives a test its own
 * folder and sets the authority back to signing. The authority itself is set up once and shared,
 * so tests compare its request count with one taken beforehand. The openssl program name and the
 * default address are static: cleanup() restores the first, and the test that changes the second
 * restores it itself.
 */
#include "testtsa.h"
#include "testfiles.h"

#include "timestamping/ts.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every artifact a time-stamp may leave beside its query and response.
QStringList artifactsPresent(const QString &query, const QString &response)
{
    // The names come back in this fixed order, not sorted, and expected lists must follow it:
    // query, text rendering, response, validation scratch.
    QStringList present;
    for (const QString &path : {query, query + "_text", response, query + "_validate"}) {
        if (QFileInfo(path).exists())
            present.append(QFileInfo(path).fileName());
    }
    return present;
}

} // namespace

// Lets the enum be stored in a QVariant, which the "mode" data columns and QFETCH rely on.
Q_DECLARE_METATYPE(TestTsa::Mode)

class TestTS : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void timestampsAndValidates();
    void defaultOptionsUseTheWorkingFolder();
    void leftoversAreReplaced();
    void tamperingFailsValidation_data();
    void tamperingFailsValidation();
    void failedExchangesLeaveNothing_data();
    void failedExchangesLeaveNothing();
    void failureReasons_data();
    void failureReasons();
    void noAuthorityNothingSent();
    void namedCaFileVerifies_data();
    void namedCaFileVerifies();
    void cancelDuringExchange();
    void cancelBeforeQuery();
    void missingProgramFailsQuery();
    void failedTextRenderingIsOptional();
    void stuckArtifactStopsBeforeRequest();
    void emptyPaths();
    void pairState_data();
    void pairState();
    void validateOptional();
    void artifactPaths_data();
    void artifactPaths();

private:
    TimestampRequestOptions options() const;
    bool writeWrapper(const QString &path, const QByteArray &script) const;

    TestTsa m_tsa;
    // Folder of the current case; resetting the pointer deletes the previous folder with
    // everything in it.
    QScopedPointer<QTemporaryDir> m_work;
    // Absolute paths inside m_work, set anew by init(). The text rendering and the scratch file
    // have no member, as their names are m_query plus a suffix.
    QString m_data;
    QString m_query;
    QString m_response;
};

void TestTS::initTestCase()
{
    QVERIFY(m_tsa.setUp());
}

// Runs before each test function and each data row, so a case never sees files of another. The
// mode is reset here because some tests leave the authority failing or silent.
void TestTS::init()
{
    m_tsa.setMode(TestTsa::Mode::Sign);
    m_work.reset(new QTemporaryDir);
    QVERIFY(m_work->isValid());
    // The blank in the name makes sure that paths reach openssl as single arguments.
    m_data = m_work->filePath("case archive.zip");
    QVERIFY(writeFile(m_data, QByteArray("evidence bytes\n").repeated(1000)));
    m_query = m_data + ".tsq";
    m_response = m_data + ".tsr";
}

void TestTS::cleanup()
{
    // Tests that swap the program rely on this, since a failed check leaves the test function
    // early and would skip a restore at its end.
    TS::OpensslProgram = QStringLiteral("openssl");
}

// Options for a normal run against the local authority. Tests copy them and change one or two
// fields; the 20 seconds are long enough that only cases with their own shorter limit should time
// out.
TimestampRequestOptions TestTS::options() const
{
    TimestampRequestOptions result;
    result.toolDirectory = m_tsa.toolDirectory();
    result.url = QUrl(m_tsa.url());
    result.timeoutMs = 20000;
    return result;
}

// Writes a shell script and makes it executable for the owner, so that it can stand in for the
// openssl program. Returns false if either the write or the permission change fails.
bool TestTS::writeWrapper(const QString &path, const QByteArray &script) const
{
    return writeFile(path, "#!/bin/sh\n" + script)
           && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner
                                              | QFile::ExeOwner);
}

void TestTS::timestampsAndValidates()
{
    const int before = int(m_tsa.requests().size());
    const TimestampRequestTiming timing = TS::doTSWithTiming(m_data, m_query, m_response,
                                                             options());
    QCOMPARE(timing.outcome, QString("response_written"));
    QVERIFY(timing.queryCreated && timing.textQueryCreated && timing.httpAttempted);
    QVERIFY(timing.httpSucceeded && timing.responseWritten && timing.artifactCleanupSucceeded);
    QVERIFY(timing.queryNs > 0 && timing.textQueryNs > 0 && timing.httpNs > 0);
    // The total covers the three measured steps and whatever lies between them, so it may exceed
    // their sum but never fall below it.
    QVERIFY(timing.serviceNs >= timing.queryNs + timing.textQueryNs + timing.httpNs);
    QCOMPARE(artifactsPresent(m_query, m_response),
             (QStringList{"case archive.zip.tsq", "case archive.zip.tsq_text",
                          "case archive.zip.tsr"}));
    QVERIFY(readFile(m_query + "_text").contains("Hash Algorithm: sha256"));

    // The authority got the query itself, as a time-stamp query.
    QCOMPARE(m_tsa.requests().size(), before + 1);
    const LocalHttpServer::Request request = m_tsa.requests().constLast();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/timestamp-query"));
    QCOMPARE(request.body, readFile(m_query));

    // openssl itself confirms that the stored reply stamps this very file.
    QByteArray output;
    // Runs in the tool folder, so the bare names cacert.pem and tsa.crt resolve there, while the
    // data and response paths are absolute. This check does not depend on TS::validateTS.
    QVERIFY(TestTsa::openssl({"ts", "-verify", "-data", m_data, "-in", m_response, "-CAfile",
                              "cacert.pem", "-untrusted", "tsa.crt"},
                             m_tsa.toolDirectory(), &output));
    QVERIFY(output.contains("Verification: OK"));

    QVERIFY(TS::validateTS(m_data, m_query, m_response, options()));
    // The scratch file exists at most during validation and must be gone afterwards.
    QVERIFY(!QFileInfo::exists(m_query + "_validate"));
    // Stamping again over an existing set of artifacts must succeed and leave the same three
    // files.
    QVERIFY(TS::doTS(m_data, m_query, m_response, options()));
    QCOMPARE(artifactsPresent(m_query, m_response).size(), 3);
}

void TestTS::defaultOptionsUseTheWorkingFolder()
{
    // The default tool folder is "ts" under the working folder.
    const QString previousFolder = QDir::currentPath();
    const QString previousUrl = TimestampRequestOptions::DefaultUrl;
    // Makes "ts" in the temporary folder a link to the authority's tool folder, so the default
    // relative tool folder resolves once the working folder is changed below.
    QVERIFY(QFile::link(m_tsa.toolDirectory(), m_work->filePath("ts")));
    QVERIFY(QDir::setCurrent(m_work->path()));
    TimestampRequestOptions::DefaultUrl = m_tsa.url();

    // No options are passed, so address and tool folder come from the defaults. The relative file
    // names are resolved against the working folder too.
    const bool stamped = TS::doTS("case archive.zip", "case archive.zip.tsq",
                                  "case archive.zip.tsr");
    const bool validated = TS::validateOptionalTS(m_data, m_query, m_response);
    // Both restores come before the checks on the results: QVERIFY returns on failure, and later
    // tests would then run with a changed working folder and a named default authority.
    QDir::setCurrent(previousFolder);
    TimestampRequestOptions::DefaultUrl = previousUrl;
    QVERIFY(stamped);
    QVERIFY(validated);
    QCOMPARE(TimestampRequestOptions().timeoutMs, 120000);
}

void TestTS::leftoversAreReplaced()
{
    QVERIFY(writeFile(m_query, "stale query"));
    QVERIFY(writeFile(m_query + "_text", "stale text"));
    QVERIFY(writeFile(m_response, "stale response"));
    QVERIFY(writeFile(m_query + "_validate", "stale scratch"));
    QVERIFY(TS::doTS(m_data, m_query, m_response, options()));
    // Four stale files went in and three files may remain; the checks below make sure that none of
    // them still holds the old content.
    QCOMPARE(artifactsPresent(m_query, m_response).size(), 3);
    QVERIFY(readFile(m_query) != "stale query");
    QVERIFY(!readFile(m_query + "_text").startsWith("stale"));
    QVERIFY(readFile(m_response) != "stale response");
}

void TestTS::tamperingFailsValidation_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("data file changed") << "data";
    QTest::newRow("signed time changed") << "response";
    QTest::newRow("pair of another file") << "pair";
    QTest::newRow("response of another query") << "foreign response";
    QTest::newRow("authority not trusted") << "ca";
    QTest::newRow("authority certificate missing") << "no ca";
    QTest::newRow("empty data file") << "empty data";
}

void TestTS::tamperingFailsValidation()
{
    QFETCH(QString, change);
    // A private copy of the tool files, because two of the cases replace or remove cacert.pem and
    // the authority's own folder is shared by the other tests.
    QTemporaryDir tools;
    for (const char *name : {"openssl.cfg", "cacert.pem", "tsa.crt"})
        QVERIFY(QFile::copy(m_tsa.toolDirectory() + "/" + name, tools.filePath(name)));
    TimestampRequestOptions checked = options();
    checked.toolDirectory = tools.path();

    QCOMPARE(TS::doTSWithTiming(m_data, m_query, m_response, options()).outcome,
             QString("response_written"));
    // The untouched pair must validate first, with the same options as at the end. Otherwise the
    // final failure could have a cause other than the change made in between.
    QVERIFY(TS::validateTS(m_data, m_query, m_response, checked));

    const QString other = m_work->filePath("other.bin");
    QVERIFY(writeFile(other, "another file"));
    // Only these two cases need a second stamped file. Its artifacts lie beside other.bin, so they
    // do not count among those of m_data.
    if (change == "pair" || change == "foreign response")
        QVERIFY(TS::doTS(other, other + ".tsq", other + ".tsr", options()));
    if (change == "data") {
        QByteArray bytes = readFile(m_data);
        bytes[10] = 'X';
        QVERIFY(writeFile(m_data, bytes));
    } else if (change == "response") {
        // One second later in the signed time of the stamp (GeneralizedTime).
        QByteArray bytes = readFile(m_response);
        // 0x18 is the ASN.1 tag of GeneralizedTime and 0x0f its length, 15 characters as in
        // 20240131120037Z. The explicit size 2 makes the search use exactly these two bytes.
        const qsizetype time = bytes.indexOf(QByteArray("\x18\x0f", 2));
        QVERIFY(time > 0);
        // The text starts at time + 2, so its 14th character, the last digit of the seconds, is at
        // time + 15 and the closing Z at time + 16. In the example 37 becomes 38; a final 9
        // becomes 8, so that the byte stays a digit and the time stays well formed.
        bytes[time + 15] = bytes.at(time + 15) == '9' ? '8' : char(bytes.at(time + 15) + 1);
        QVERIFY(writeFile(m_response, bytes));
    } else if (change == "pair") {
        // A genuine, verifiable pair; only its query does not match the data.
        QVERIFY(QFile::remove(m_query) && QFile::copy(other + ".tsq", m_query));
        QVERIFY(QFile::remove(m_response) && QFile::copy(other + ".tsr", m_response));
    } else if (change == "foreign response") {
        // The query still matches the data here; only the response belongs to a different query.
        QVERIFY(QFile::remove(m_response) && QFile::copy(other + ".tsr", m_response));
    } else if (change == "ca") {
        QVERIFY(QFile::remove(tools.filePath("cacert.pem")));
        // The file is a certificate again, but not the one that issued the authority's, so the
        // chain of trust is what has to fail.
        QVERIFY(m_tsa.writeForeignCertificate(tools.filePath("cacert.pem")));
    } else if (change == "no ca") {
        QVERIFY(QFile::remove(tools.filePath("cacert.pem")));
    } else if (change == "empty data") {
        QVERIFY(writeFile(m_data, {}));
    }
    QVERIFY(!TS::validateTS(m_data, m_query, m_response, checked));
    // Validation judges; it never removes the pair or leaves its scratch.
    QCOMPARE(artifactsPresent(m_query, m_response).size(), 3);
}

void TestTS::failedExchangesLeaveNothing_data()
{
    QTest::addColumn<TestTsa::Mode>("mode");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("server error") << TestTsa::Mode::ServerError << 20000 << "http_error";
    QTest::newRow("redirect") << TestTsa::Mode::Redirect << 20000 << "http_error";
    QTest::newRow("hang-up") << TestTsa::Mode::Hangup << 20000 << "http_error";
    QTest::newRow("empty body") << TestTsa::Mode::EmptyBody << 20000 << "empty_response";
    QTest::newRow("no answer") << TestTsa::Mode::NeverAnswer << 300 << "timeout";
    // A limit of 0 must not mean "wait forever": it is raised to 1 ms and ends as an ordinary
    // time-out.
    QTest::newRow("time-out of 0 is 1 ms") << TestTsa::Mode::NeverAnswer << 0 << "timeout";
}

// Runs a failing exchange twice, once through doTSWithTiming for the details and once through doTS
// for the plain result. Both times the query and its text rendering, made before the request, must
// be removed again.
void TestTS::failedExchangesLeaveNothing()
{
    QFETCH(TestTsa::Mode, mode);
    QFETCH(int, timeoutMs);
    QFETCH(QString, outcome);
    m_tsa.setMode(mode);
    TimestampRequestOptions slow = options();
    slow.timeoutMs = timeoutMs;

    const int before = int(m_tsa.requests().size());
    const TimestampRequestTiming timing = TS::doTSWithTiming(m_data, m_query, m_response, slow);
    QCOMPARE(timing.outcome, outcome);
    QVERIFY(timing.queryCreated && timing.httpAttempted);
    // Only an empty body comes with a successful exchange.
    QCOMPARE(timing.httpSucceeded, outcome == "empty_response");
    QVERIFY(!timing.responseWritten && timing.artifactCleanupSucceeded);
    QCOMPARE(artifactsPresent(m_query, m_response), QStringList());
    // A redirect is not followed. (Qt's network stack itself may send the
    // query again on a connection closed before any answer; with 1 ms the
    // query may never get out.)
    QVERIFY(m_tsa.requests().size() > before || timeoutMs < 1);
    // Looks at all recorded requests, not only the new ones; a request to any other path fails the
    // test.
    for (const LocalHttpServer::Request &request : m_tsa.requests())
        QCOMPARE(request.target, QByteArray("/tsr"));
    // The lower bound is 90 percent of the limit in nanoseconds, which leaves room for coarse
    // timers: 300 ms gives 270,000,000 ns, and a limit of 0 counts as 1 ms and gives 900,000 ns.
    // The upper bound of 5 seconds shows that the wait really ended early.
    if (outcome == "timeout")
        QVERIFY(timing.httpNs >= qint64(qMax(1, timeoutMs)) * 900000 && timing.httpNs < 5e9);
    QVERIFY(!TS::doTS(m_data, m_query, m_response, slow));
    QCOMPARE(artifactsPresent(m_query, m_response), QStringList());
}

void TestTS::failureReasons_data()
{
    QTest::addColumn<TestTsa::Mode>("mode");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("reason");
    // The mode has no effect in this row, because the request goes to a closed port and not to the
    // authority.
    QTest::newRow("connection refused") << TestTsa::Mode::Sign << true << "Connection refused";
    QTest::newRow("server error") << TestTsa::Mode::ServerError << false << "Internal Server Error";
    QTest::newRow("empty body") << TestTsa::Mode::EmptyBody << false << "answer was empty";
}

// The investigator reads why a stamp is missing in the network's own words.
void TestTS::failureReasons()
{
    QFETCH(TestTsa::Mode, mode);
    QFETCH(bool, refused);
    QFETCH(QString, reason);
    m_tsa.setMode(mode);
    TimestampRequestOptions failing = options();
    if (refused) {
        // Listening for a moment makes the system pick a free port. Once the socket is closed
        // nobody answers there, so a connection attempt is refused at once instead of running into
        // the time-out.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        failing.url = QUrl(QStringLiteral("http://127.0.0.1:%1/tsr").arg(closed.serverPort()));
        closed.close();
    }
    const TimestampRequestTiming timing = TS::doTSWithTiming(m_data, m_query, m_response, failing);
    // Only a part of the text is compared, as the network message may carry more around it, such
    // as the address. The full reason is printed on failure.
    QVERIFY2(timing.reason.contains(reason), qPrintable(timing.reason));
    QVERIFY(artifactsPresent(m_query, m_response).isEmpty());
}

// Without a named authority no query is made and nothing leaves the process.
void TestTS::noAuthorityNothingSent()
{
    // Holds only while no earlier test leaves a default address behind, which is why
    // defaultOptionsUseTheWorkingFolder() restores it.
    QVERIFY(TimestampRequestOptions::DefaultUrl.isEmpty());
    QVERIFY(TimestampRequestOptions().url.isEmpty());
    TimestampRequestOptions none = options();
    none.url = QUrl();
    const int before = int(m_tsa.requests().size());
    const TimestampRequestTiming timing = TS::doTSWithTiming(m_data, m_query, m_response, none);
    QCOMPARE(timing.outcome, QString("no_authority_configured"));
    QCOMPARE(timing.reason, QString("no authority configured"));
    QVERIFY(!timing.queryCreated && !timing.httpAttempted && !timing.responseWritten);
    // The same refusal by way of the default options, whose address was found empty above.
    QVERIFY(!TS::doTS(m_data, m_query, m_response));
    QVERIFY(artifactsPresent(m_query, m_response).isEmpty());
    QCOMPARE(int(m_tsa.requests().size()), before);
}

void TestTS::namedCaFileVerifies_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::newRow("the authority's CA") << true;
    QTest::newRow("another authority's CA") << false;
}

// The authority's address and CA file are all a deployment names: no tool
// folder beside the program.
void TestTS::namedCaFileVerifies()
{
    QFETCH(bool, trusted);
    QTemporaryDir empty;
    const QString caFile = m_work->filePath("named ca.pem");
    // The file name has a blank on purpose. In the second row the file is a valid certificate of a
    // different authority, so only trust differs between the rows.
    QVERIFY(trusted ? QFile::copy(m_tsa.toolDirectory() + "/cacert.pem", caFile)
                    : m_tsa.writeForeignCertificate(caFile));
    TimestampRequestOptions named = options();
    // An empty folder: neither the configuration nor the certificates of the authority can be
    // picked up from it.
    named.toolDirectory = empty.path();
    named.caFile = caFile;
    // Stamping succeeds in both rows, since the CA file matters only when the stored response is
    // validated.
    QCOMPARE(TS::doTSWithTiming(m_data, m_query, m_response, named).outcome,
             QString("response_written"));
    QCOMPARE(TS::validateTS(m_data, m_query, m_response, named), trusted);
}

void TestTS::cancelDuringExchange()
{
    m_tsa.setMode(TestTsa::Mode::NeverAnswer);
    TimestampRequestOptions cancellable = options();
    QElapsedTimer clock;
    clock.start();
    // Turns true after 1.5 seconds, which gives the local query steps time to finish, so that the
    // cancel falls into the exchange. The lambda refers to the local clock, so these options must
    // not outlive this function.
    cancellable.cancelRequested = [&clock] { return clock.elapsed() > 1500; };

    const TimestampRequestTiming timing =
        TS::doTSWithTiming(m_data, m_query, m_response, cancellable);
    QCOMPARE(timing.outcome, QString("cancelled"));
    QVERIFY(timing.httpAttempted && !timing.httpSucceeded);
    // The request limit is 20 seconds, so returning within 2.5 shows that the callback is asked
    // during the wait and not just before or after it.
    QVERIFY2(clock.elapsed() < 1500 + 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(artifactsPresent(m_query, m_response), QStringList());
}

void TestTS::cancelBeforeQuery()
{
    TimestampRequestOptions cancelled = options();
    // Cancelled from the start: no query may be made, its measured time stays 0 and the authority
    // sees no request.
    cancelled.cancelRequested = [] { return true; };
    const int before = int(m_tsa.requests().size());
    const TimestampRequestTiming timing =
        TS::doTSWithTiming(m_data, m_query, m_response, cancelled);
    QCOMPARE(timing.outcome, QString("cancelled"));
    QVERIFY(!timing.queryCreated && !timing.httpAttempted);
    QCOMPARE(timing.queryNs, 0);
    QCOMPARE(m_tsa.requests().size(), before);
    QVERIFY(!TS::validateTS(m_data, m_query, m_response, cancelled));
}

void TestTS::missingProgramFailsQuery()
{
    // A path in the fresh temporary folder where no file exists, so the program cannot be started.
    // The run has to end at the query step, before anything is sent.
    TS::OpensslProgram = m_work->filePath("no-such-openssl");
    const int before = int(m_tsa.requests().size());
    const TimestampRequestTiming timing = TS::doTSWithTiming(m_data, m_query, m_response,
                                                             options());
    QCOMPARE(timing.outcome, QString("query_failed"));
    QVERIFY(!timing.queryCreated && !timing.httpAttempted);
    QCOMPARE(artifactsPresent(m_query, m_response), QStringList());
    QCOMPARE(m_tsa.requests().size(), before);
}

void TestTS::failedTextRenderingIsOptional()
{
    // A program that fails the text rendering only, after leaving a partial file.
    const QString wrapper = m_work->filePath("openssl-no-text");
    // The script looks for -text among its arguments. If found, it writes to its ninth argument
    // and exits with 3, so it depends on the text call passing its output path in that position.
    // All other calls go to the real openssl unchanged; the quoted "$@" keeps file names with
    // blanks whole.
    QVERIFY(writeWrapper(wrapper, "for a in \"$@\"; do\n"
                                  "  if [ \"$a\" = -text ]; then echo partial > \"$9\"; "
                                  "exit 3; fi\n"
                                  "done\nexec openssl \"$@\"\n"));
    TS::OpensslProgram = wrapper;
    const TimestampRequestTiming timing = TS::doTSWithTiming(m_data, m_query, m_response,
                                                             options());
    QCOMPARE(timing.outcome, QString("response_written"));
    QVERIFY(timing.queryCreated && !timing.textQueryCreated && timing.responseWritten);
    // The partial text file must be gone, while query and response stay: a failed rendering does
    // not fail the stamp.
    QCOMPARE(artifactsPresent(m_query, m_response),
             (QStringList{"case archive.zip.tsq", "case archive.zip.tsr"}));
}

void TestTS::stuckArtifactStopsBeforeRequest()
{
    // A folder in place of the text rendering cannot be removed.
    QVERIFY(QDir().mkpath(m_query + "_text/inside"));
    const int before = int(m_tsa.requests().size());
    const TimestampRequestTiming timing = TS::doTSWithTiming(m_data, m_query, m_response,
                                                             options());
    QCOMPARE(timing.outcome, QString("output_cleanup_failed"));
    QVERIFY(!timing.artifactCleanupSucceeded && !timing.queryCreated);
    QCOMPARE(m_tsa.requests().size(), before);
    // The explicit discard reports the same failure, and a further run stays blocked as long as
    // the folder is there.
    QVERIFY(!TS::discardTimestampArtifacts(m_query, m_response));
    QVERIFY(!TS::doTS(m_data, m_query, m_response, options()));
}

void TestTS::emptyPaths()
{
    // A real query file, to show at the end that a call refused for an empty path has not deleted
    // the other, usable one.
    QVERIFY(writeFile(m_query, "query"));
    const TimestampRequestTiming timing = TS::doTSWithTiming(m_data, m_query, QString(),
                                                             options());
    QCOMPARE(timing.outcome, QString("output_cleanup_failed"));
    QVERIFY(!timing.artifactCleanupSucceeded);
    QVERIFY(!TS::discardTimestampArtifacts(QString(), m_response));
    QVERIFY(!TS::validateTS(m_data, m_query, QString(), options()));
    // An empty path is not treated like a file that does not exist: the state is Inconsistent, not
    // Absent.
    QCOMPARE(TS::timestampArtifactPairState(m_query, QString()),
             TimestampArtifactPairState::Inconsistent);
    QVERIFY(QFileInfo::exists(m_query));
}

void TestTS::pairState_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("sameFile");
    QTest::addColumn<TimestampArtifactPairState>("state");
    using State = TimestampArtifactPairState;
    QTest::newRow("neither") << QByteArray() << QByteArray() << false << State::Absent;
    QTest::newRow("both") << QByteArray("q") << QByteArray("r") << false << State::Complete;
    QTest::newRow("query only") << QByteArray("q") << QByteArray() << false
                                << State::Inconsistent;
    QTest::newRow("response only") << QByteArray() << QByteArray("r") << false
                                   << State::Inconsistent;
    // QByteArray("") is empty but not null, so pairState() writes a file of zero bytes for it,
    // while QByteArray() means no file at all. An empty response does not complete a pair.
    QTest::newRow("empty response") << QByteArray("q") << QByteArray("") << false
                                    << State::Inconsistent;
    // Both paths name the same existing file. Without a check for this, one file would be counted
    // twice and pass as a complete pair.
    QTest::newRow("one file for both") << QByteArray("q") << QByteArray() << true
                                       << State::Inconsistent;
}

void TestTS::pairState()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, response);
    QFETCH(bool, sameFile);
    QFETCH(TimestampArtifactPairState, state);
    // Tests for null and not for empty, otherwise the row with the empty response would turn into
    // "query only".
    if (!query.isNull())
        QVERIFY(writeFile(m_query, query));
    if (!response.isNull())
        QVERIFY(writeFile(m_response, response));
    const QString responsePath = sameFile ? m_query : m_response;
    QCOMPARE(TS::timestampArtifactPairState(m_query, responsePath), state);
}

void TestTS::validateOptional()
{
    // With neither file present there is nothing to judge, and that counts as valid. Once one half
    // exists, the other is required.
    QVERIFY(TS::validateOptionalTS(m_data, m_query, m_response));
    QVERIFY(writeFile(m_response, "reply without its query"));
    QVERIFY(!TS::validateOptionalTS(m_data, m_query, m_response));
}

void TestTS::artifactPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("artifact");
    QTest::newRow("query") << "/c/a.zip.tsq" << true;
    // Suffixes are matched without regard to case, but only at the very end of the path:
    // "/c/a.zip.tsqx" and "/c/a.tsq/file" are no artifacts. The path is judged by its text alone,
    // as none of these files is created.
    QTest::newRow("capitals") << "/c/A.ZIP.TSQ" << true;
    QTest::newRow("text") << "/c/a.zip.tsq_text" << true;
    QTest::newRow("response") << "/c/a.zip.Tsr" << true;
    QTest::newRow("scratch") << "/c/a.zip.tsq_validate" << true;
    QTest::newRow("further letter") << "/c/a.zip.tsqx" << false;
    QTest::newRow("archive") << "/c/a.zip" << false;
    QTest::newRow("suffix as folder") << "/c/a.tsq/file" << false;
}

void TestTS::artifactPaths()
{
    QFETCH(QString, path);
    QFETCH(bool, artifact);
    QCOMPARE(TS::isTimestampArtifactPath(path), artifact);
}

// Supplies main() with a QCoreApplication, which the network and process work needs, but without a
// GUI. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestTS)
#include "tst_ts.moc"
