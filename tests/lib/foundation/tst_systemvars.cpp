/*
 * Checks the SystemVars singleton against a local HTTP server and a temporary user data folder.
 * The early tests cover the values set up at construction, among them the cloud session read from
 * the environment, and later ones drive Load through download, local file and refusal paths.
 * Because the singleton lives as long as the process, state left by one test is visible to the
 * next. init() therefore resets the members that later checks rely on, tests seed the rest with
 * "previous" values, and the order of the slots matters. Cases that need a differently prepared
 * environment run this same executable as a child process.
 */
#include "foundation/filesystemutil.h"
#include "session/sessioninfo.h"
#include "foundation/systemvars.h"

#include "localhttpserver.h"
#include "testfiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const char CloudVariable[] = "ZK_CLOUD_SESSION_ID";
// Set in a child run: the environment is left as the parent prepared it.
const char ChildMarker[] = "TST_SYSTEMVARS_CHILD";
const QString Domain = QStringLiteral("sablonet.test");
// Must equal the path in init()'s URL template once %1 is replaced by Domain, otherwise the server
// has no prepared answer for the request that Load sends.
const QByteArray DocumentTarget = "/sablonet.test/domain_info.json";

// Returns the bare payload without a "data:" prefix, so callers can use it both as stored logo
// data and, with a prefix added, as a document value.
QString base64Png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // A QImage starts with uninitialised pixels; filling it gives the same bytes on each call,
    // which lets tests compare two separately built strings.
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

// The three logos cover different input forms: a data URL holding a real 4x3 PNG, a payload with
// no header, and a data URL of another image type. unknown_key has no matching member, yet it is
// part of the local copy, because the copy is written from the whole parsed document.
QJsonObject fullDocument()
{
    return QJsonObject{
        {"app_logo", "data:image/png;base64," + base64Png(4, 3)},
        {"app_logo_big_white", "PHN2Zz48L3N2Zz4="},
        {"app_logo_big_dark", "data:image/jpeg;base64,AAAA"},
        {"franchise", true},
        {"www_page", "https://www.sablonet.test"},
        {"app_title", "Sablonet Test"},
        {"myportal_page", "https://my.sablonet.test"},
        {"content", "https://content.sablonet.test/"},
        {"news_page", "https://news.sablonet.test"},
        {"news_feed", "https://news.sablonet.test/feed"},
        {"support_email", "support@sablonet.test"},
        {"telemetry", "https://telemetry.sablonet.test"},
        {"support_page", "https://support.sablonet.test"},
        {"reports", "https://reports.sablonet.test/"},
        {"timestamp", "https://timestamp.sablonet.test"},
        {"casereportcreation", "https://reports.sablonet.test/case"},
        {"whois_page", "https://whois.sablonet.test"},
        {"loadingintro", "https://intro.sablonet.test"},
        {"guide_acqend_page", "https://guide.sablonet.test"},
        {"evidencereportcreation", "https://reports.sablonet.test/evidence"},
        {"ip", QJsonArray{"https://ip1.test", "https://ip2.test"}},
        {"unknown_key", "ignored"}};
}

// QJsonObject keeps its keys sorted, so equal documents give equal bytes. That is what allows the
// tests to compare files byte for byte.
QByteArray indented(const QJsonObject &document)
{
    return QJsonDocument(document).toJson(QJsonDocument::Indented);
}

// The key is the enumerator name from QNetworkReply::NetworkError, such as ContentNotFoundError
// for status 404.
QString networkError(const QString &key)
{
    return QStringLiteral("Domain sablonet.test not found, please check internet connection! "
                          "(error: %1)")
        .arg(key);
}

} // namespace

// Qt Test runs the private slots in the order declared here and feeds a slot from the function of
// the same name ending in _data. initialValues() has to stay ahead of setLocale() and the tests
// that call Load, since those change the singleton it inspects.
class TestSystemVars : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void cloudSessionFromEnvironment();
    void cloudSessionInFreshProcess_data();
    void cloudSessionInFreshProcess();
    void environmentReadOnce();
    void initialValues();
    void environmentNames();
    void setLocale_data();
    void setLocale();

    // init() and cleanup() surround every test function, including the ones declared above them,
    // and run again for each data row.
    void init();
    void cleanup();
    void readIcon_data();
    void readIcon();
    void getQIcon_data();
    void getQIcon();
    void downloadKeepsLocalCopy_data();
    void downloadKeepsLocalCopy();
    void downloadFailureKeepsLocalCopy_data();
    void downloadFailureKeepsLocalCopy();
    void missingOrMistypedKeys();
    void loadTwiceAppendsIpServices();
    void loadFromLocalFile_data();
    void loadFromLocalFile();
    void invalidDomainRefused_data();
    void invalidDomainRefused();

private:
    // Folder for the local copies; fresh for every test function.
    std::unique_ptr<QTemporaryDir> m_userData;
    // Shared by all tests: initTestCase() starts it once, init() clears the recorded requests, and
    // a test that expects a download sets its own response first.
    LocalHttpServer m_server;
};

// The parent run gives the variable an empty value so that a real one from the surrounding system
// cannot influence the tests. On Unix that leaves it set but empty, on Windows qputenv removes it;
// cloudSessionFromEnvironment() asks the environment again and accepts both.
void TestSystemVars::initTestCase()
{
    // Must precede the first GetInstance of this process.
    if (!qEnvironmentVariableIsSet(ChildMarker))
        qputenv(CloudVariable, QByteArray());
    QVERIFY(m_server.listen());
}

// Members not reset here, such as appTitle, franchise and the logos, keep what the preceding test
// left, so a test that checks them has to assign a starting value itself.
void TestSystemVars::init()
{
    m_userData = std::make_unique<QTemporaryDir>();
    QVERIFY(m_userData->isValid());
    FileSystemUtil::UserDataDir = m_userData->path();
    m_server.clearRequests();
    SystemVars *vars = SystemVars::GetInstance();
    // %1 stays in the template for Load to fill with the domain, which turns it into the path held
    // in DocumentTarget.
    vars->domainInfoUrlTemplate = m_server.url(QStringLiteral("/%1/domain_info.json"));
    vars->domainInfoTimeoutMs = 30000;
    // Load appends to this list, so without the clear entries from earlier tests would pile up and
    // break the exact comparisons.
    vars->ipServices.clear();
    vars->lastError.clear();
}

// The path is cleared before the folder goes away, so the static member does not keep pointing at
// a deleted directory.
void TestSystemVars::cleanup()
{
    FileSystemUtil::UserDataDir.clear();
    m_userData.reset();
}

// Works for whatever environment the process was started with, because the expectation is derived
// from the variable itself. Presence decides, not content: a variable that is set but empty still
// gives a cloud session and the prefix "C", an absent one gives "D", as in "D6.4.6110.4".
void TestSystemVars::cloudSessionFromEnvironment()
{
    const SystemVars *vars = SystemVars::GetInstance();
    const bool set = qEnvironmentVariableIsSet(CloudVariable);
    QCOMPARE(vars->cloudSession, set);
    QCOMPARE(vars->cloudSessionId, qEnvironmentVariable(CloudVariable));
    const QString prefix = set ? QStringLiteral("C") : QStringLiteral("D");
    QCOMPARE(SessionInfo::versionText(QStringLiteral("6.4.6110.4")), prefix + "6.4.6110.4");
}

void TestSystemVars::cloudSessionInFreshProcess_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QString>("value");
    QTest::newRow("absent") << false << QString();
    QTest::newRow("empty") << true << QString();
    QTest::newRow("session id") << true << "kasm-4711";
}

// The singleton reads the variable once per process, so each row needs a process of its own. The
// child is this executable, told to run cloudSessionFromEnvironment() alone, and its exit code
// carries the verdict.
void TestSystemVars::cloudSessionInFreshProcess()
{
    // Keeps a run that already carries the marker from starting further children.
    if (qEnvironmentVariableIsSet(ChildMarker))
        QSKIP("runs in the parent only");
    QFETCH(bool, set);
    QFETCH(QString, value);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildMarker), QStringLiteral("1"));
    // The copied environment may contain the value set by initTestCase(); without this removal the
    // "absent" row could not test absence.
    environment.remove(QString::fromLatin1(CloudVariable));
    if (set)
        environment.insert(QString::fromLatin1(CloudVariable), value);
    QProcess child;
    child.setProcessEnvironment(environment);
    // Merging stdout and stderr lets the single readAll() below show the child's complete output
    // when it fails.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("cloudSessionFromEnvironment")});
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAll().constData());
}

// Changes the variable after the singleton exists and expects both the same object and the same
// cached values. The old value is put back because later tests read the environment again.
void TestSystemVars::environmentReadOnce()
{
    SystemVars *first = SystemVars::GetInstance();
    const bool cloud = first->cloudSession;
    const QString id = first->cloudSessionId;
    const QByteArray saved = qgetenv(CloudVariable);
    qputenv(CloudVariable, "changed-later");
    SystemVars *second = SystemVars::GetInstance();
    QCOMPARE(second, first);
    QCOMPARE(second->cloudSession, cloud);
    QCOMPARE(second->cloudSessionId, id);
    qputenv(CloudVariable, saved);
}

// Reads the members as construction left them, which holds only while no earlier slot has called
// setLocale or Load. ipServices is the exception, since init() has just cleared it.
void TestSystemVars::initialValues()
{
    const SystemVars *vars = SystemVars::GetInstance();
    QCOMPARE(vars->language, QStringLiteral("en"));
    QCOMPARE(vars->tempDirName, QStringLiteral("temp"));
    QCOMPARE(vars->appType, Enums::AppTypes::Sablonet);
    QVERIFY(!vars->franchise);
    QVERIFY(vars->ipServices.isEmpty());
    QVERIFY(vars->appTitle.isEmpty());
    QVERIFY(vars->domainName.isEmpty());
    QVERIFY(vars->appLogo.header.isEmpty() && vars->appLogo.data.isEmpty());
}

// These names pass settings between processes, so the test fixes their number, uniqueness and
// common prefix. A new name has to be added to the list and to the expected count.
void TestSystemVars::environmentNames()
{
    const SystemVars *vars = SystemVars::GetInstance();
    const QStringList names = {
        vars->automateEnv, vars->caseIdEnv, vars->acqIdEnv, vars->acqNameEnv,
        vars->acqStartedAtEnv, vars->acqTypeEnv, vars->userNameEnv, vars->userEmailEnv,
        vars->tokenEnv, vars->telemetrySessionIdEnv, vars->userSurnameEnv, vars->doVideoEnv,
        vars->doWhoisEnv, vars->screenEnv, vars->mobileEnv, vars->webArchEnv,
        vars->mailTypeEnv, vars->mailServerEnv, vars->mailPortEnv, vars->mailUserEnv,
        vars->mailPasswordEnv, vars->doOnlineReportEnv, vars->torEnabledEnv,
        vars->doSysInfoEnv, vars->doCertificatesEnv, vars->doRrEnv, vars->contentLanguageEnv,
        vars->doSendReportByMailEnv, vars->dohServersEnv, vars->dohTypeEnv,
        vars->doAutoTestEnv, vars->doNetworkEnv, vars->doApplicationNetworkHarEnv,
        vars->doChromiumNetLogEnv, vars->doRealtimeEvidenceTimestampEnv, vars->isReviewEnv,
        vars->resolutionEnv, vars->footExpandedEnv, vars->isRestoredEnv, vars->heightEnv,
        vars->xEnv, vars->yEnv, vars->widthEnv, vars->windowNameEnv, vars->workspaceIdEnv,
        vars->resourceIdEnv, vars->appDataEnv, vars->userAgentEnv, vars->domainNameEnv,
        vars->torPortEnv, vars->batchUrlEnv, vars->dumpImagesEnv, vars->dumpVideoEnv};
    QCOMPARE(names.size(), 53);
    // A duplicate would make two settings travel in one variable.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    for (const QString &name : names)
        QVERIFY2(name.startsWith(QLatin1String("NORVA_")), qPrintable(name));
    // Three spellings are pinned letter for letter, so altering one of them fails here even if it
    // keeps the prefix and stays unique.
    QCOMPARE(vars->userAgentEnv, QStringLiteral("NORVA_USAER_AGENT"));
    QCOMPARE(vars->isReviewEnv, QStringLiteral("NORVA_ISREVIEW"));
    QCOMPARE(vars->tokenEnv, QStringLiteral("NORVA_TOKEN"));
}

// Ten lower-case codes select a language. The match is exact: "PT" and "pt_BR" leave the locale
// alone although "pt" is known, and "en" does so too.
void TestSystemVars::setLocale_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QLocale::Language>("expected");
    // Japanese stands for "unchanged": the test sets it before each call.
    const auto unchanged = QLocale::Japanese;
    QTest::newRow("es") << "es" << QLocale::Spanish;
    QTest::newRow("ar") << "ar" << QLocale::Arabic;
    QTest::newRow("hi") << "hi" << QLocale::Hindi;
    QTest::newRow("it") << "it" << QLocale::Italian;
    QTest::newRow("de") << "de" << QLocale::German;
    QTest::newRow("ro") << "ro" << QLocale::Romanian;
    QTest::newRow("fr") << "fr" << QLocale::French;
    QTest::newRow("pt") << "pt" << QLocale::Portuguese;
    QTest::newRow("zh") << "zh" << QLocale::Chinese;
    QTest::newRow("lt") << "lt" << QLocale::Lithuanian;
    QTest::newRow("en") << "en" << unchanged;
    QTest::newRow("upper case") << "PT" << unchanged;
    QTest::newRow("territory form") << "pt_BR" << unchanged;
    QTest::newRow("empty") << "" << unchanged;
}

void TestSystemVars::setLocale()
{
    QFETCH(QString, code);
    QFETCH(QLocale::Language, expected);
    SystemVars *vars = SystemVars::GetInstance();
    // Japanese is not the result of any code in the table, so finding it afterwards proves that
    // setLocale did not touch the locale.
    vars->locale = QLocale(QLocale::Japanese);
    vars->setLocale(code);
    // The code is stored even when it is unknown or empty; for "pt_BR", language becomes "pt_BR"
    // while locale stays as it was.
    QCOMPARE(vars->language, code);
    QCOMPARE(vars->locale.language(), expected);
}

// The text is split at commas. With at least one comma, the first part plus its comma is the
// header and the second part the data, so "head,first,second" gives "head," and "first". With
// none, the whole text is data under the SVG header, which also holds for empty text.
void TestSystemVars::readIcon_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("data");
    const QString svg = QStringLiteral("data:image/svg+xml;base64,");
    QTest::newRow("png data url") << "data:image/png;base64,iVBORw0KGgo="
                                  << "data:image/png;base64," << "iVBORw0KGgo=";
    QTest::newRow("bare payload") << "PHN2Zz48L3N2Zz4=" << svg << "PHN2Zz48L3N2Zz4=";
    QTest::newRow("absent") << "" << svg << "";
    QTest::newRow("further parts ignored") << "head,first,second" << "head," << "first";
    QTest::newRow("trailing comma") << "data:image/png;base64," << "data:image/png;base64,"
                                    << "";
}

void TestSystemVars::readIcon()
{
    QFETCH(QString, text);
    QFETCH(QString, header);
    QFETCH(QString, data);
    // Both members start filled, so a row expecting empty data proves that readIcon overwrites old
    // content.
    SystemVars::LogosEntryStruct entry{QStringLiteral("old head"), QStringLiteral("old data")};
    SystemVars::readIcon(entry, text);
    QCOMPARE(entry.header, header);
    QCOMPARE(entry.data, data);
}

// The rows without a size cover three ways to get no picture: no data, text that is not base64,
// and valid base64 whose bytes are not an image.
void TestSystemVars::getQIcon_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<QSize>("size");
    QTest::newRow("png") << base64Png(5, 7) << QSize(5, 7);
    QTest::newRow("empty") << "" << QSize();
    QTest::newRow("not base64") << "@@not base64@@" << QSize();
    QTest::newRow("base64 of text") << QString::fromLatin1(QByteArray("hello").toBase64())
                                    << QSize();
}

void TestSystemVars::getQIcon()
{
    QFETCH(QString, data);
    QFETCH(QSize, size);
    SystemVars *vars = SystemVars::GetInstance();
    // The header claims SVG while the "png" row carries a PNG, which shows that the picture is
    // recognised from the data and not from the header.
    vars->appLogo = {QStringLiteral("data:image/svg+xml;base64,"), data};
    const QPixmap pixmap = vars->getQIcon();
    QCOMPARE(pixmap.isNull(), size.isEmpty());
    // A null pixmap reports 0x0 while a default QSize is -1x-1, so sizes are compared only when a
    // picture is expected.
    if (!size.isEmpty())
        QCOMPARE(pixmap.size(), size);
}

// The application type decides where the copy goes: directly into the user data folder for the
// case manager, into a subfolder named after the domain for the two other kinds.
void TestSystemVars::downloadKeepsLocalCopy_data()
{
    QTest::addColumn<Enums::AppTypes>("type");
    QTest::addColumn<QString>("localCopy");
    QTest::newRow("case manager") << Enums::AppTypes::Sablonet << "domain_info.json";
    QTest::newRow("browser kind") << Enums::AppTypes::Quillon
                                  << "sablonet.test/domain_info.json";
    QTest::newRow("workspace kind") << Enums::AppTypes::TrelkBrowser
                                    << "sablonet.test/domain_info.json";
}

// Follows one successful download from the request through the file on disk to the members. An
// older copy is in place beforehand, so the test also shows that it gets replaced.
void TestSystemVars::downloadKeepsLocalCopy()
{
    QFETCH(Enums::AppTypes, type);
    QFETCH(QString, localCopy);
    const QString localPath = QDir(m_userData->path()).filePath(localCopy);
    QVERIFY(QDir().mkpath(QFileInfo(localPath).absolutePath()));
    QVERIFY(writeFile(localPath, "{\"app_title\": \"older copy\"}"));
    // Compact on the wire: the copy is the parsed document, indented.
    m_server.setResponse(DocumentTarget, 200, QJsonDocument(fullDocument()).toJson(
                                                  QJsonDocument::Compact));
    SystemVars *vars = SystemVars::GetInstance();
    // A successful Load leaves lastError as it was; a caller has to go by the return value and not
    // by whether this text is empty.
    vars->lastError = QStringLiteral("earlier failure");

    QVERIFY(vars->Load(Domain, type, false));
    QCOMPARE(m_server.requests().size(), 1);
    QCOMPARE(vars->appType, type);
    QCOMPARE(vars->domainName, Domain);
    QCOMPARE(vars->lastError, QStringLiteral("earlier failure"));
    QCOMPARE(readFile(localPath), indented(fullDocument()));
    QCOMPARE(vars->appLogo.header, QStringLiteral("data:image/png;base64,"));
    QCOMPARE(vars->appLogo.data, base64Png(4, 3));
    QCOMPARE(vars->getQIcon().size(), QSize(4, 3));
    QCOMPARE(vars->appLogoBigWhite.header, QStringLiteral("data:image/svg+xml;base64,"));
    QCOMPARE(vars->appLogoBigWhite.data, QStringLiteral("PHN2Zz48L3N2Zz4="));
    QCOMPARE(vars->appLogoBigDark.header, QStringLiteral("data:image/jpeg;base64,"));
    QVERIFY(vars->franchise);
    const QJsonObject document = fullDocument();
    // The pairs hold copies of the members, so the list must be built after Load. Each entry ties
    // a member to its JSON key, and the loop takes the expected text from the same document that
    // was served.
    const QList<QPair<QString, QString>> members = {
        {vars->wwwPage, "www_page"}, {vars->appTitle, "app_title"},
        {vars->myportalPage, "myportal_page"}, {vars->content, "content"},
        {vars->newsPage, "news_page"}, {vars->newsFeed, "news_feed"},
        {vars->supportEmail, "support_email"}, {vars->telemetry, "telemetry"},
        {vars->supportPage, "support_page"}, {vars->reports, "reports"},
        {vars->timestamp, "timestamp"}, {vars->caseReportCreation, "casereportcreation"},
        {vars->whoisPage, "whois_page"}, {vars->loadingIntro, "loadingintro"},
        {vars->guideAcqEndPage, "guide_acqend_page"},
        {vars->evidenceReportCreation, "evidencereportcreation"}};
    for (const auto &member : members)
        QCOMPARE(member.first, document.value(member.second).toString());
    QCOMPARE(vars->ipServices, (QStringList{"https://ip1.test", "https://ip2.test"}));
}

// Covers refusal by status, by content and by connection. The 404 row has a perfectly valid JSON
// object as its body, so the status must win, and the array row is valid JSON that fails because
// the top level is not an object.
void TestSystemVars::downloadFailureKeepsLocalCopy_data()
{
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<QString>("error");
    const auto answer = [](int status, const QByteArray &body) {
        LocalHttpServer::Response response;
        response.status = status;
        response.body = body;
        return response;
    };
    // This is a fragment of the message, unlike the complete sentence from networkError(); the
    // test tells the two apart by their beginning.
    const QString invalid = QStringLiteral("sablonet.test sent an invalid configuration");
    QTest::newRow("not found") << answer(404, "{\"app_title\": \"x\"}")
                               << networkError("ContentNotFoundError");
    QTest::newRow("server error") << answer(500, "{}") << networkError("InternalServerError");
    QTest::newRow("empty body") << answer(200, "") << invalid;
    QTest::newRow("html page") << answer(200, "<html>maintenance</html>") << invalid;
    QTest::newRow("json array") << answer(200, "[{\"app_title\": \"x\"}]") << invalid;
    QTest::newRow("truncated json") << answer(200, "{\"app_title\": \"x\"") << invalid;
    LocalHttpServer::Response dropped;
    dropped.closeWithoutAnswer = true;
    QTest::newRow("connection dropped") << dropped << networkError("RemoteHostClosedError");
    LocalHttpServer::Response silent;
    // A negative delay makes the server hold the request without answering, so it ends through the
    // timeout set in the test and is reported as cancelled.
    silent.delayMs = -1;
    QTest::newRow("never answers") << silent << networkError("OperationCanceledError");
}

void TestSystemVars::downloadFailureKeepsLocalCopy()
{
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(QString, error);
    const QString localPath = QDir(m_userData->path()).filePath("domain_info.json");
    const QByteArray good = indented(QJsonObject{{"app_title", "good copy"}});
    QVERIFY(writeFile(localPath, good));
    m_server.setResponse(DocumentTarget, response);
    SystemVars *vars = SystemVars::GetInstance();
    // Short enough for the silent row to finish quickly; init() restores 30000 for the next row.
    vars->domainInfoTimeoutMs = 300;
    vars->domainName = QStringLiteral("previous.test");
    vars->appTitle = QStringLiteral("previous title");
    vars->appType = Enums::AppTypes::Quillon;

    QVERIFY(!vars->Load(Domain, Enums::AppTypes::Sablonet, false));
    if (error.startsWith(QLatin1String("Domain ")))
        QCOMPARE(vars->lastError, error);
    else
        QVERIFY2(vars->lastError.contains(error), qPrintable(vars->lastError));
    QCOMPARE(readFile(localPath), good);
    // Hidden files are listed as well, so a leftover temporary file from an interrupted save would
    // fail the comparison.
    QCOMPARE(QDir(m_userData->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{"domain_info.json"});
    // A failed download is not entirely without effect: domainName already holds the new domain,
    // while the title and the application type keep their earlier values.
    QCOMPARE(vars->domainName, Domain);
    QCOMPARE(vars->appTitle, QStringLiteral("previous title"));
    QCOMPARE(vars->appType, Enums::AppTypes::Quillon);
}

// A wrong type counts as a missing key: nothing is converted, so 5 does not become "5" and "yes"
// does not become true. The members are reset to empty or false instead of keeping earlier values,
// and the absent logo gets the default SVG header with empty data.
void TestSystemVars::missingOrMistypedKeys()
{
    m_server.setResponse(DocumentTarget, 200,
                         "{\"app_title\": 5, \"franchise\": \"yes\", \"ip\": \"https://x\","
                         " \"content\": null, \"reports\": [\"https://r\"]}");
    SystemVars *vars = SystemVars::GetInstance();
    vars->appTitle = QStringLiteral("previous");
    vars->franchise = true;
    vars->content = QStringLiteral("previous");
    vars->appLogo = {QStringLiteral("previous head"), QStringLiteral("previous data")};
    QVERIFY(vars->Load(Domain, Enums::AppTypes::Sablonet, false));
    QVERIFY(vars->appTitle.isEmpty());
    QVERIFY(!vars->franchise);
    QVERIFY(vars->content.isEmpty());
    QVERIFY(vars->reports.isEmpty());
    QVERIFY(vars->ipServices.isEmpty());
    QCOMPARE(vars->appLogo.header, QStringLiteral("data:image/svg+xml;base64,"));
    QVERIFY(vars->appLogo.data.isEmpty());
    QVERIFY(vars->getQIcon().isNull());
}

// ipServices is extended and not replaced. The first call downloads and stores the copy, the
// second reads that copy, and two entries from each make four, duplicates included.
void TestSystemVars::loadTwiceAppendsIpServices()
{
    m_server.setResponse(DocumentTarget, 200, indented(fullDocument()));
    SystemVars *vars = SystemVars::GetInstance();
    QVERIFY(vars->Load(Domain, Enums::AppTypes::Sablonet, false));
    QVERIFY(vars->Load(Domain, Enums::AppTypes::Sablonet, true));
    QCOMPARE(vars->ipServices, (QStringList{"https://ip1.test", "https://ip2.test",
                                            "https://ip1.test", "https://ip2.test"}));
}

// A file that exists but cannot be parsed still counts as loaded and empties the title, whereas a
// missing file makes Load return false and leaves the title alone.
void TestSystemVars::loadFromLocalFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("title");
    QTest::newRow("document") << indented(fullDocument()) << true << "Sablonet Test";
    QTest::newRow("unparsable") << QByteArray("not json") << true << "";
    QTest::newRow("missing") << QByteArray() << false << "previous";
}

void TestSystemVars::loadFromLocalFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, present);
    QFETCH(QString, title);
    const QString localPath = QDir(m_userData->path()).filePath("sablonet.test/domain_info.json");
    if (present) {
        QVERIFY(QDir().mkpath(QFileInfo(localPath).absolutePath()));
        QVERIFY(writeFile(localPath, content));
    }
    SystemVars *vars = SystemVars::GetInstance();
    vars->appTitle = QStringLiteral("previous");
    QCOMPARE(vars->Load(Domain, Enums::AppTypes::Quillon, true), present);
    QCOMPARE(vars->appTitle, title);
    // The success rows expect an empty text because init() cleared lastError before the call.
    QCOMPARE(vars->lastError,
             present ? QString() : QStringLiteral("Domain sablonet.test not found!"));
    // With the last argument true, Load stays off the network, even when the local file is
    // missing.
    QVERIFY(m_server.requests().isEmpty());
    if (present)
        QCOMPARE(readFile(localPath), content);
}

// The domain becomes part of the request path and, for the kind used in this test, of the local
// folder, so text that would alter either one is refused.
void TestSystemVars::invalidDomainRefused_data()
{
    QTest::addColumn<QString>("domain");
    QTest::newRow("parent folder") << "..";
    QTest::newRow("climbs out") << "../../etc";
    QTest::newRow("path") << "sablonet.test/other";
    QTest::newRow("port") << "sablonet.test:8080";
    QTest::newRow("user info") << "me@sablonet.test";
    QTest::newRow("blank") << "";
    QTest::newRow("space") << "sablonet test";
    QTest::newRow("empty label") << "sablonet..test";
    // In a regular expression, $ also matches just before a final line feed, so this row catches a
    // check that relies on it.
    QTest::newRow("final line feed") << "sablonet.test\n";
}

void TestSystemVars::invalidDomainRefused()
{
    QFETCH(QString, domain);
    // A usable answer is prepared, so a failed Load here comes from the name check and not from a
    // server with nothing to offer.
    m_server.setResponse(DocumentTarget, 200, indented(fullDocument()));
    SystemVars *vars = SystemVars::GetInstance();
    vars->appTitle = QStringLiteral("previous");
    // Has to be registered before Load; besides hiding the expected message, it makes the test
    // fail if that message does not appear.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^SystemVars::Load refused an invalid domain name"));
    QVERIFY(!vars->Load(domain, Enums::AppTypes::Quillon, false));
    QCOMPARE(vars->lastError, QStringLiteral("Domain %1 not found!").arg(domain));
    QCOMPARE(vars->appTitle, QStringLiteral("previous"));
    QVERIFY(m_server.requests().isEmpty());
    // Refusal must come before any folder is created, hence the check for directories and hidden
    // entries as well as plain files.
    QVERIFY(QDir(m_userData->path())
                .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// A QPixmap needs the GUI application.
QTEST_MAIN(TestSystemVars)
#include "tst_systemvars.moc"
