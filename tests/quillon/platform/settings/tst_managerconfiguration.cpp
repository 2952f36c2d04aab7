/*
 * Checks the settings object, the file behind it and the deployment values by running them on real
 * files in a temporary folder and comparing values, signals and saved bytes. Before each test or
 * data row, init() points the data folders at a new directory and resets process-wide state, so no
 * row sees another's file. The user file or the seed is written first and the Configuration built
 * after it, because the object loads its values while it is constructed. Small cases sit in one
 * table of functions, which edgeCases() runs by index; cases that need a server, a message box or
 * several steps have test functions of their own.
 */
#include "platform/settings/configuration.h"
#include "platform/settings/configurationfile.h"
#include "platform/settings/deploymentsettings.h"

#include "filesizelimit.h"
#include "localhttpserver.h"
#include "messageboxanswerer.h"
#include "testfiles.h"

#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "foundation/timestamp.h"
#include "timestamping/timestampauthority.h"
#include "timestamping/timestamprequestoptions.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <functional>
#include <memory>

namespace {

// Both sections are always present, the browser one as an empty object when no argument is given.
// The dot in "browser.general" is part of a single key name and does not mean a nested object.
QJsonObject withGeneral(const QJsonObject &general, const QJsonObject &browser = {})
{
    return {{"configuration", QJsonObject{{"general", general}, {"browser.general", browser}}}};
}

// A missing level reads as an empty object, so a file that is absent or cannot be parsed makes the
// comparison fail instead of stopping the run.
QJsonObject generalOf(const QJsonObject &root)
{
    return root["configuration"].toObject()["general"].toObject();
}

// One edge case: the user file before the start, then what is done to the
// settings object and checked.
struct SettingsCase
{
    // Becomes the tag of the data row, so a failing case is reported under this text.
    const char *name;
    QJsonObject root;
    // Runs once the object has loaded root. A failed QCOMPARE returns from this function only,
    // which ends the row, as edgeCases() does nothing after the call.
    std::function<void(Configuration &, const QString &userPath)> check;
};

QByteArray fileBytes(const QString &path)
{
    return readFile(path);
}

// The sides differ, 4 by 3, so that an exchange of width and height would show. The file lasts
// only as long as dir, so the caller keeps dir alive until the path has been used.
QString pngFile(const QTemporaryDir &dir)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath("logo.png");
    image.save(path);
    return path;
}

// The data function and the test function share this one list, built on first use. Only the index
// travels through the Qt Test data table, so the functions in it need no meta type.
const QList<SettingsCase> &settingsCases()
{
    static const QList<SettingsCase> cases{
        {"agents: agent and default agent in front when missing",
         withGeneral({}, {{"agents", QJsonArray{"A", "B"}}, {"defaultagent", "B"}, {"agent", "C"}}),
         [](Configuration &settings, const QString &) {
             // "B" is in the stored list already and is not added again, while "C" is missing from
             // it and goes in front: A, B becomes C, A, B.
             QCOMPARE(settings.agents(), (QVariantList{"C", "A", "B"}));
             QCOMPARE(settings.defaultAgent(), QString("B"));
         }},
        {"agents: an empty default agent is a choice",
         withGeneral({}, {{"agents", QJsonArray{"A", "B"}}, {"defaultagent", ""}}),
         [](Configuration &settings, const QString &) {
             // The key is there with an empty value, so the empty entry is put in front of A and B
             // like any other missing default agent.
             QCOMPARE(settings.agents(), (QVariantList{"", "A", "B"}));
         }},
        {"resolution without the variable",
         withGeneral({}),
         [](Configuration &settings, const QString &) {
             // These are the fallback values. cleanup() removes RESOLUTION after each test, so the
             // size set by resolutionFromTheEnvironment() cannot reach this row.
             QCOMPARE(settings.width(), 1280);
             QCOMPARE(settings.height(), 600);
         }},
        {"dohType is not saved",
         withGeneral({}),
         [](Configuration &settings, const QString &path) {
             // Raw bytes are compared, not parsed values, so a save that merely laid out the same
             // JSON differently would be noticed too.
             const QByteArray before = fileBytes(path);
             QSignalSpy changed(&settings, &Configuration::dohTypeChanged);
             settings.setDohType(2);
             QCOMPARE(changed.count(), 1);
             QCOMPARE(fileBytes(path), before);
             // A second object reads the same file and still gets 0, so the 2 lived in the first
             // object alone.
             QCOMPARE(Configuration().dohType(), 0);
         }},
        {"language rewritten also when unchanged",
         withGeneral({{"language", "en"}}),
         [](Configuration &settings, const QString &path) {
             // With the file gone, its return proves the save. Had it stayed, a skipped write and
             // a write of the same value would look alike.
             QFile::remove(path);
             QSignalSpy changed(&settings, &Configuration::languageChanged);
             settings.setLanguage(settings.language());
             QCOMPARE(changed.count(), 1);
             QCOMPARE(generalOf(QJsonDocument::fromJson(fileBytes(path)).object())["language"],
                      QJsonValue("en"));
         }},
        {"display zone normalised",
         withGeneral({{"displayTimeZone", "Europe/Rome"}}),
         [](Configuration &settings, const QString &path) {
             QCOMPARE(settings.displayTimeZone(), QString("Europe/Rome"));
             QSignalSpy changed(&settings, &Configuration::displayTimeZoneChanged);
             // Blanks are trimmed and the case is lowered, which gives "system". An unknown zone
             // becomes "UTC".
             settings.setDisplayTimeZone("  SYSTEM ");
             QCOMPARE(settings.displayTimeZone(), QString("system"));
             settings.setDisplayTimeZone("Not/AZone");
             QCOMPARE(settings.displayTimeZone(), QString("UTC"));
             settings.setDisplayTimeZone("Not/AnotherZone");
             // Three calls give two signals: the second unknown zone also ends as "UTC", which is
             // already in force, so nothing changes.
             QCOMPARE(changed.count(), 2);
             QCOMPARE(generalOf(QJsonDocument::fromJson(fileBytes(path)).object())["displayTimeZone"],
                      QJsonValue("UTC"));
         }},
        {"logo from a non-image clears the logo",
         withGeneral({{"customReportLogo", "iVBORw0KGgo="}}),
         [](Configuration &settings, const QString &path) {
             QSignalSpy changed(&settings, &Configuration::customReportLogoChanged);
             // The settings file exists and can be read, so it is the decoding as an image that
             // fails here, not the opening.
             settings.setCustomReportLogo(path); // JSON, no image
             QCOMPARE(settings.customReportLogo(), QString());
             QCOMPARE(changed.count(), 1);
             QCOMPARE(generalOf(QJsonDocument::fromJson(fileBytes(path)).object())["customReportLogo"],
                      QJsonValue(""));
         }},
        {"logo from an image URL becomes Base64 PNG",
         withGeneral({}),
         [](Configuration &settings, const QString &path) {
             QTemporaryDir images;
             // The setter gets a file: URL here and a plain path in browserKeysSurviveEverySave();
             // it has to take both.
             settings.setCustomReportLogo(QUrl::fromLocalFile(pngFile(images)).toString());
             const QImage decoded = QImage::fromData(
                 QByteArray::fromBase64(settings.customReportLogo().toLatin1()), "PNG");
             // The stored text is decoded again and its size compared, so the check does not
             // depend on the exact bytes the PNG writer produces.
             QCOMPARE(decoded.size(), QSize(4, 3));
             QCOMPARE(generalOf(QJsonDocument::fromJson(fileBytes(path)).object())["customReportLogo"]
                          .toString(),
                      settings.customReportLogo());
         }},
        {"report customisation: same values, other categories",
         withGeneral({{"customReportTitle", "T"}, {"customReportLogo", "bG9nbw=="}}),
         [](Configuration &settings, const QString &path) {
             const QByteArray before = fileBytes(path);
             QSignalSpy changed(&settings, &Configuration::reportCustomizationChanged);
             // None of the three calls may write or signal: the first hands back the values just
             // read, and the other two name categories outside 0 and 1.
             settings.setReportCustomization(0, settings.reportCustomization(0));
             settings.setReportCustomization(2, {{"enabled", true}});
             settings.setReportCustomization(-1, {{"enabled", true}});
             QCOMPARE(changed.count(), 0);
             QCOMPARE(fileBytes(path), before);
             // Reading an unknown category gives an empty map, not the values of category 0.
             QVERIFY(settings.reportCustomization(5).isEmpty());
             QCOMPARE(settings.reportCustomization(0)["title"], QVariant("T"));
         }},
        {"report customisation of both categories saved",
         withGeneral({}),
         [](Configuration &settings, const QString &path) {
             QSignalSpy title(&settings, &Configuration::customReportTitleChanged);
             QSignalSpy changed(&settings, &Configuration::reportCustomizationChanged);
             const QVariantMap values{{"enabled", true}, {"logo", "bG9nbw=="}, {"title", "Lab"},
                                      {"subtitle", "Unit"}};
             settings.setReportCustomization(0, values);
             settings.setReportCustomization(1, values);
             // Both calls change a customisation, but only category 0 is kept in the customReport
             // keys. The title signal therefore comes once and the general one twice. Category 1
             // is saved as an object of its own under evidenceReportCustomization.
             QCOMPARE(title.count(), 1);
             QCOMPARE(changed.count(), 2);
             const QJsonObject general = generalOf(QJsonDocument::fromJson(fileBytes(path)).object());
             QCOMPARE(general["customReportTitle"], QJsonValue("Lab"));
             QCOMPARE(general["customReportLogoEnabled"], QJsonValue(true));
             QCOMPARE(general["evidenceReportCustomization"].toObject()["subtitle"], QJsonValue("Unit"));
         }},
        {"capture program present: no dialog",
         QJsonObject{{"configuration",
                      QJsonObject{{"network.tshark", QJsonObject{{"win32", "/bin/sh"}, {"enabled", true}}}}}},
         [](Configuration &settings, const QString &) {
             QVERIFY(settings.tsharkEnabled);
             // An existing file at the configured path is enough for true, so /bin/sh serves as
             // the program. The path is read from the "win32" key here too.
             QVERIFY(settings.checkWireshark());
         }},
        {"capture program absent, marker present: no dialog",
         QJsonObject{{"configuration",
                      QJsonObject{{"network.tshark", QJsonObject{{"win32", "/nonexistent/dumpcap"}}}}}},
         [](Configuration &settings, const QString &) {
             // The marker is an empty file; its presence counts, not its content. It silences the
             // dialog but does not change the result, which stays false because the program is
             // still absent. No answerer is installed in this row, so nothing would press a button
             // if a box did open.
             QVERIFY(writeFile(settings.configFolder + "/wireshark_dontshow", {}));
             QVERIFY(!settings.checkWireshark());
         }},
        {"empty data folder takes the application-data folder, nothing saved",
         withGeneral({{"datafolder", ""}}),
         [](Configuration &settings, const QString &path) {
             // The folder in use and the stored value differ on purpose: the getter falls back
             // while the file keeps its empty string.
             QCOMPARE(settings.dataFolder(), FileSystemUtil::AppDataDir);
             QCOMPARE(generalOf(QJsonDocument::fromJson(fileBytes(path)).object())["datafolder"],
                      QJsonValue(""));
         }},
        {"data folder taken only as a full path",
         withGeneral({{"datafolder", "/srv/cases"}}),
         [](Configuration &settings, const QString &path) {
             QSignalSpy changed(&settings, &Configuration::dataFolderChanged);
             const QByteArray before = fileBytes(path);
             // Besides empty and relative paths, the list holds "~/cases", as the tilde is not
             // expanded, and " /srv/other", as a leading blank is not trimmed away. Each must be
             // reported by dataFolderProblem() and also be ignored by the setter.
             for (const char *refused : {"", " ", "cases", "./cases", "../cases", "~/cases",
                                            " /srv/other"}) {
                 // The path doubles as the failure message, so the report names the entry that was
                 // wrongly accepted.
                 QVERIFY2(!settings.dataFolderProblem(refused).isEmpty(), refused);
                 settings.setDataFolder(refused);
             }
             QCOMPARE(changed.count(), 0);
             QCOMPARE(settings.dataFolder(), QString("/srv/cases"));
             QCOMPARE(fileBytes(path), before);
             QCOMPARE(settings.dataFolderProblem(""), QString("Enter the full path of a folder"));
             QVERIFY(settings.dataFolderProblem("cases").startsWith("Not a full path"));
             // An empty answer means the path is acceptable. The function only judges: the folder
             // in use is still /srv/cases until the setter is called.
             QCOMPARE(settings.dataFolderProblem("/srv/other"), QString());
             settings.setDataFolder("/srv/other");
             QCOMPARE(changed.count(), 1);
             QCOMPARE(generalOf(QJsonDocument::fromJson(fileBytes(path)).object())["datafolder"],
                      QJsonValue("/srv/other"));
         }},
        {"relative data folder of the file refused for the application-data folder",
         withGeneral({{"datafolder", "cases"}}),
         [](Configuration &settings, const QString &path) {
             // The setter's rule holds for a value loaded from the file as well. The refused text
             // stays on disk unchanged.
             QCOMPARE(settings.dataFolder(), FileSystemUtil::AppDataDir);
             QCOMPARE(generalOf(QJsonDocument::fromJson(fileBytes(path)).object())["datafolder"],
                      QJsonValue("cases"));
         }},
        {"ask4comment taken over from the browser's write",
         withGeneral({{"ask4comment", true}}),
         [](Configuration &settings, const QString &path) {
             QSignalSpy changed(&settings, &Configuration::ask4CommentChanged);
             QJsonObject root = QJsonDocument::fromJson(fileBytes(path)).object();
             QJsonObject general = generalOf(root);
             general["ask4comment"] = false;
             root["configuration"] = QJsonObject{{"general", general}};
             // The file is changed behind the object's back, as another process would do it. The
             // object goes on with true until it is told to reload.
             QVERIFY(writeFile(path, QJsonDocument(root).toJson()));
             settings.reloadAsk4Comment();
             // The second reload finds the value already taken over and must not signal again,
             // hence the count of 1.
             settings.reloadAsk4Comment();
             QVERIFY(!settings.ask4Comment());
             QCOMPARE(changed.count(), 1);
         }},
        {"named time-stamp authority in force from the start",
         withGeneral({{"timestampAuthorityUrl", "http://127.0.0.1:9/tsr"},
                      {"timestampAuthorityCaFile", "/etc/tsa/ca.pem"}}),
         [](Configuration &settings, const QString &) {
             QCOMPARE(settings.timestampAuthorityUrl(), QString("http://127.0.0.1:9/tsr"));
             // A default-constructed request already carries the address and the CA file, so
             // building the settings object has put them in force without any setter call.
             QCOMPARE(TimestampRequestOptions().url, QUrl("http://127.0.0.1:9/tsr"));
             QCOMPARE(TimestampRequestOptions().caFile, QString("/etc/tsa/ca.pem"));
             // The authority in force is shared by the whole process and init() does not reset it.
             // Applying a default one keeps this row's address out of later tests.
             TimestampAuthority().apply();
         }},
        {"time-stamp authority refused unless an http address, emptied to none",
         withGeneral({{"timestampAuthorityUrl", "http://127.0.0.1:9/tsr"}}),
         [](Configuration &settings, const QString &path) {
             QSignalSpy changed(&settings, &Configuration::timestampAuthorityChanged);
             // A scheme other than HTTP and a CA file that does not exist are both dropped without
             // a signal, and the former address stays in force.
             settings.setTimestampAuthorityUrl("file:///etc/passwd");
             settings.setTimestampAuthorityCaFile("/nonexistent/ca.pem");
             QCOMPARE(changed.count(), 0);
             QCOMPARE(settings.timestampAuthorityUrl(), QString("http://127.0.0.1:9/tsr"));
             // Unlike the data folder, a blank address is a valid choice. It is stored as an empty
             // string and leaves requests without an address.
             settings.setTimestampAuthorityUrl(" ");
             QCOMPARE(changed.count(), 1);
             QVERIFY(TimestampRequestOptions().url.isEmpty());
             QCOMPARE(generalOf(QJsonDocument::fromJson(fileBytes(path)).object())
                          ["timestampAuthorityUrl"],
                      QJsonValue(""));
         }},
        {"proxy from the settings file",
         QJsonObject{{"configuration",
                      QJsonObject{{"proxy", QJsonObject{{"ip", "127.0.0.9"}, {"port", "1080"}}}}}},
         [](Configuration &settings, const QString &) {
             // Building the settings does not create the proxy; it stays null until loadProxy() is
             // called. The port is text in the file, not a number.
             QVERIFY(!settings.proxy());
             settings.loadProxy();
             QVERIFY(settings.proxy());
             QCOMPARE(settings.proxy()->ip(), QString("127.0.0.9"));
         }},
    };
    return cases;
}

// Each request of the three desktop documents and the domain settings.
const QByteArray browserDocument = QJsonDocument(QJsonObject{
    {"browser.general", QJsonObject{{"defaultagent", "Cloud agent"}, {"agents", QJsonArray{"X"}}}},
    {"qtwebengine_full_user_agent", QJsonArray{"Full"}}}).toJson();
// The merge looks for the "video" key. cloudMerge_data() replaces this body with nothing, or with
// an empty object, to show that one bad document stops the whole merge.
const QByteArray videoDocument =
    QJsonDocument(QJsonObject{{"video", QJsonObject{{"enabled", true}}}}).toJson();
const QByteArray autoTestDocument =
    QJsonDocument(QJsonObject{{"auto.test", QJsonObject{{"urls", QJsonArray{"https://a.test/"}}}}})
        .toJson();

} // namespace

// Qt Test finds the private slots through the meta object and runs them in the order declared. A
// slot ending in _data only supplies rows for its namesake, and init() and cleanup() surround
// every row, not just every function.
class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void edgeCases_data();
    void edgeCases();
    void firstStartTakesTheSeed();
    void userCopyIsOwnerOnly_data();
    void userCopyIsOwnerOnly();
    void resolutionFromTheEnvironment();
    void browserKeysSurviveEverySave();
    void failedSaveKeepsTheOldFile();
    void unreadableFileKeptAside();
    void wiresharkBox_data();
    void wiresharkBox();
    void cloudMerge_data();
    void cloudMerge();
    void deploymentValues_data();
    void deploymentValues();

private:
    // Asked for at each use and never stored, since init() moves the data folder for every row.
    QString userPath() const { return ConfigurationFile::userPath(); }
    void writeUser(const QJsonObject &root);
    void writeSeed(const QJsonObject &root);

    // Held by pointer so that cleanup() can delete the folder with all its files and init() can
    // make a new one for the next row.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// AppDataDir is set before ConfigurationFile::folder() is asked for, so that the folder is created
// inside the temporary directory. If a check in here fails, Qt Test does not run the test itself.
void TestConfiguration::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    FileSystemUtil::AppDataDir = m_dir->filePath("app");
    FileSystemUtil::InstallDataDir = m_dir->filePath("seed");
    QVERIFY(QDir().mkpath(FileSystemUtil::InstallDataDir));
    QVERIFY(QDir().mkpath(ConfigurationFile::folder()));
    // cloudMerge() stores the address of its own server here. Cleared, it cannot send a later test
    // to a server that has gone.
    SystemVars::GetInstance()->content.clear();
    SystemVars::GetInstance()->language = "en";
    // The zone belongs to the process and the display zone row changes it, so each test starts
    // from UTC again.
    TimeStamp::SetDisplayTimeZone("UTC");
}

// Runs after a failed test too, which a line at the end of a test function would not. The variable
// is therefore always removed.
void TestConfiguration::cleanup()
{
    qunsetenv("RESOLUTION");
    m_dir.reset();
}

// A failing QVERIFY in this helper marks the test as failed but returns from the helper only, so
// the calling test goes on.
void TestConfiguration::writeUser(const QJsonObject &root)
{
    QVERIFY(writeFile(userPath(), QJsonDocument(root).toJson()));
}

// The seed has a folder of its own beside the application data. A test that writes only this file
// starts without a user copy.
void TestConfiguration::writeSeed(const QJsonObject &root)
{
    QVERIFY(writeFile(QDir(FileSystemUtil::InstallDataDir).filePath("config.json"),
                      QJsonDocument(root).toJson()));
}

void TestConfiguration::edgeCases_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < settingsCases().size(); ++i)
        QTest::newRow(settingsCases().at(i).name) << i;
}

void TestConfiguration::edgeCases()
{
    QFETCH(int, index);
    const SettingsCase &testCase = settingsCases().at(index);
    // This has to come before the object is built, otherwise the constructor would find no user
    // file and the row's values would never be loaded.
    writeUser(testCase.root);
    Configuration settings;
    testCase.check(settings, userPath());
}

// Follows a first start in its order: language setting, construction, then the language setting of
// the next start. The seed differs from the defaults in init(), so each value shows where it came
// from.
void TestConfiguration::firstStartTakesTheSeed()
{
    const QJsonObject seed = withGeneral({{"language", "de"}, {"ask4comment", false}});
    writeSeed(seed);
    QVERIFY(writeFile(QDir(FileSystemUtil::InstallDataDir).filePath("osint.user.json"), "{}"));
    Configuration::applyLanguageSetting();
    // No user copy exists yet, and the seed's "de" is not consulted, so the language stays at the
    // "en" of init().
    QCOMPARE(SystemVars::GetInstance()->language, QString("en"));
    Configuration settings;
    QVERIFY(!settings.ask4Comment());
    // Construction copies the other seed file along with config.json.
    QVERIFY(QFile::exists(settings.configFolder + "/osint.user.json"));
    QCOMPARE(generalOf(QJsonDocument::fromJson(readFile(userPath())).object())["language"],
             QJsonValue("de"));
    // Now the user copy made by the constructor holds "de", and the same call takes it over.
    Configuration::applyLanguageSetting();
    QCOMPARE(SystemVars::GetInstance()->language, QString("de"));
}

void TestConfiguration::userCopyIsOwnerOnly_data()
{
    QTest::addColumn<bool>("existing");
    QTest::newRow("copied from a seed readable by all") << false;
    QTest::newRow("an earlier copy readable by all") << true;
}

// The copy holds the proxy's scrambled password.
void TestConfiguration::userCopyIsOwnerOnly()
{
    QFETCH(bool, existing);
    const QString seed = QDir(FileSystemUtil::InstallDataDir).filePath("config.json");
    writeSeed(withGeneral({}));
    const QFileDevice::Permissions everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Set explicitly because the umask of the test run might already have removed the group and
    // other bits, and the check below would then prove nothing.
    QVERIFY(QFile::setPermissions(seed, everyone));
    if (existing) {
        writeUser(withGeneral({{"language", "it"}}));
        QVERIFY(QFile::setPermissions(userPath(), everyone));
    }
    Configuration settings;
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // The mask keeps the six group and other bits; none may be left. The next check makes sure the
    // owner can still read, so a file stripped of all rights would not pass.
    QCOMPARE(QFileInfo(userPath()).permissions() & others, QFileDevice::Permissions());
    QVERIFY(QFileInfo(userPath()).permissions() & QFileDevice::ReadOwner);
    // An existing copy keeps its "it" and is only narrowed, not replaced by the seed. In the other
    // row the key is missing: subscripting a non-const QJsonObject then creates a null value,
    // which equals QJsonValue().
    QCOMPARE(generalOf(QJsonDocument::fromJson(readFile(userPath())).object())["language"],
             existing ? QJsonValue("it") : QJsonValue());
}

void TestConfiguration::resolutionFromTheEnvironment()
{
    // The text is split at the "x": 1920 is the width and 1080 the height, while the third part
    // affects neither.
    qputenv("RESOLUTION", "1920x1080x24");
    writeUser(withGeneral({}));
    Configuration settings;
    QCOMPARE(settings.width(), 1920);
    QCOMPARE(settings.height(), 1080);
    QVERIFY(!settings.isFullScreen());
}

// The browser owns these; no write of the case manager may lose them.
void TestConfiguration::browserKeysSurviveEverySave()
{
    // One key the settings object does not know is placed at each level: in general, in
    // browser.general, as a section beside them and at the root. Whichever level a save rebuilds
    // from its own values, a loss there shows.
    QJsonObject root = withGeneral({{"browserOnly", "kept"}}, {{"initialpage", "about:blank"}});
    QJsonObject configuration = root["configuration"].toObject();
    configuration["video"] = QJsonObject{{"enabled", true}};
    root["configuration"] = configuration;
    root["rootOnly"] = 7;
    writeUser(root);
    Configuration settings;
    QTemporaryDir images;
    // The setters run one after another on the same file. A key dropped by any of them is still
    // missing when the file is read once at the end.
    settings.setAsk4Comment(false);
    settings.setLogEnabled(true);
    settings.setDataFolder(m_dir->filePath("cases"));
    settings.setDefaultAgent("Agent");
    settings.setDohServers("https://dns.test/");
    settings.setYtdlpPath("/opt/yt");
    settings.setCustomReportTitle("T");
    settings.setCustomReportSubtitle("S");
    settings.setCustomReportLogoEnabled(true);
    settings.setCustomReportLogo(pngFile(images));
    settings.setLanguage("it");
    settings.setDisplayTimeZone("Europe/Paris");
    const QJsonObject saved = QJsonDocument::fromJson(readFile(userPath())).object();
    QCOMPARE(saved["rootOnly"], QJsonValue(7));
    const QJsonObject savedConfiguration = saved["configuration"].toObject();
    QCOMPARE(savedConfiguration["video"], configuration["video"]);
    QCOMPARE(savedConfiguration["browser.general"].toObject()["initialpage"], QJsonValue("about:blank"));
    // The default agent is saved in the browser's section, unlike the other values set here, so
    // this section is both written to and preserved.
    QCOMPARE(savedConfiguration["browser.general"].toObject()["defaultagent"], QJsonValue("Agent"));
    const QJsonObject general = generalOf(saved);
    QCOMPARE(general["browserOnly"], QJsonValue("kept"));
    QCOMPARE(general["ask4comment"], QJsonValue(false));
    QCOMPARE(general["logEnabled"], QJsonValue(true));
    QCOMPARE(general["language"], QJsonValue("it"));
    QCOMPARE(general["displayTimeZone"], QJsonValue("Europe/Paris"));
    QCOMPARE(general["ytdlp"], QJsonValue("/opt/yt"));
}

void TestConfiguration::failedSaveKeepsTheOldFile()
{
    // The title alone has 4096 characters, so any complete file is larger than the 1024 bytes
    // allowed below and the save must fail.
    writeUser(withGeneral({{"customReportTitle", QString(4096, 'x')}}));
    Configuration settings;
    const QByteArray before = readFile(userPath());
    {
        // The limit lasts for this block only and is over before the file is read back. The check
        // that it is active tells a limit that could not be set from a save that misbehaved.
        FileSizeLimit limit(1024);
        QVERIFY(limit.active());
        settings.setCustomReportSubtitle("changed");
    }
    QCOMPARE(readFile(userPath()), before);
}

void TestConfiguration::unreadableFileKeptAside()
{
    // Cut off in the middle of an object, so the JSON parser rejects the whole text.
    const QByteArray torn = "{\"configuration\": {\"general\": ";
    QVERIFY(writeFile(userPath(), torn));
    writeSeed(withGeneral({{"customReportTitle", "Seed"}}));
    Configuration settings;
    // The constructor has set the torn file aside and gone on with the seed. The renamed copy must
    // hold the same bytes, so nothing of the user's file is lost.
    QCOMPARE(settings.customReportTitle(), QString("Seed"));
    const QStringList kept =
        QDir(settings.configFolder).entryList({"config.json.*.unreadable"}, QDir::Files);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(readFile(settings.configFolder + "/" + kept.first()), torn);

    // With no seed, a torn file is not overwritten by a save either.
    QVERIFY(writeFile(userPath(), torn));
    // The file was torn again while the object was running with good values. The setter leaves
    // those bytes in place and does not replace them with a file built from memory.
    settings.setCustomReportTitle("Other");
    QCOMPARE(readFile(userPath()), torn);
}

// The texts must equal the button labels letter for letter, as wiresharkBox() searches by them. A
// null string means that the box is closed without a button.
void TestConfiguration::wiresharkBox_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("markerWritten");
    QTest::newRow("no") << "No" << false;
    QTest::newRow("do not show again") << "Dont Show this again" << true;
    QTest::newRow("closed") << QString() << false;
}

void TestConfiguration::wiresharkBox()
{
    QFETCH(QString, button);
    QFETCH(bool, markerWritten);
    writeUser(QJsonObject{{"configuration",
                           QJsonObject{{"network.tshark", QJsonObject{{"win32", "/nonexistent/x"}}}}}});
    Configuration settings;
    // The function is called with the box while checkWireshark() is waiting for an answer, so it
    // must end the box itself. It holds its own copy of the button text.
    const MessageBoxAnswerer::Answer answer = [button](QMessageBox *box) {
        if (button.isEmpty()) {
            // Escape works only if the box has an escape button, so a plain close follows.
            QTest::keyClick(box, Qt::Key_Escape);
            box->close();
            return;
        }
        for (QAbstractButton *candidate : box->buttons())
            if (candidate->text() == button)
                QTest::mouseClick(candidate, Qt::LeftButton);
    };
    {
        // The answerer has to exist before the call, since the box holds up checkWireshark() until
        // it is answered. The block ends its life, so that the second answerer below counts from
        // zero.
        MessageBoxAnswerer answerer({answer});
        QVERIFY(!settings.checkWireshark());
        QCOMPARE(answerer.shown().size(), 1);
        QCOMPARE(answerer.shown().first().icon, QMessageBox::Critical);
        QVERIFY(answerer.shown().first().text.startsWith("Wireshark is not found on your system."));
    }
    QCOMPARE(QFile::exists(settings.configFolder + "/wireshark_dontshow"), markerWritten);
    // Asked again unless the marker says otherwise.
    MessageBoxAnswerer again({MessageBoxAnswerer::closeWindow()});
    QVERIFY(!settings.checkWireshark());
    // With the marker the second call stays silent, 0 boxes; without it the box comes back, 1. The
    // result is false either way.
    QCOMPARE(again.shown().size(), markerWritten ? 0 : 1);
}

// A full update makes 4 requests: the three desktop documents and the domain settings. Without
// update.from.cloud only one of them remains, and offline there is none. The merged column is true
// only if every desktop document arrived with its key.
void TestConfiguration::cloudMerge_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("fromCloud");
    QTest::addColumn<bool>("safeAddress");
    QTest::addColumn<QByteArray>("videoBody");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("merged");
    QTest::newRow("online, all three") << true << true << true << videoDocument << 4 << true;
    QTest::newRow("one document empty") << true << true << true << QByteArray() << 4 << false;
    // The body is valid JSON but has no "video" key. The browser document was received intact all
    // the same, and still none of it may be merged.
    QTest::newRow("one document without its key") << true << true << true << QByteArray("{}") << 4
                                                  << false;
    QTest::newRow("update.from.cloud false") << true << false << true << videoDocument << 1 << false;
    QTest::newRow("offline") << false << true << true << videoDocument << 0 << false;
    // The host used for this row is 127.0.0.1.test. It begins like the loopback address, so a
    // comparison of the first characters alone would take it for this machine.
    QTest::newRow("address not credential-safe") << true << true << false << videoDocument << 0
                                                 << false;
}

void TestConfiguration::cloudMerge()
{
    QFETCH(bool, online);
    QFETCH(bool, fromCloud);
    QFETCH(bool, safeAddress);
    QFETCH(QByteArray, videoBody);
    QFETCH(int, requests);
    QFETCH(bool, merged);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/c/desktop_config_browser.json", 200, browserDocument);
    server.setResponse("/c/desktop_config_video.json", 200, videoBody);
    server.setResponse("/c/desktop_config_auto_test.json", 200, autoTestDocument);
    server.setResponse("/c/desktop_domains_settings.json", 200,
                       QJsonDocument(QJsonObject{{"version", "2.0.0.0"},
                                                 {"generic.expander", QJsonObject{{"script", "x();"}}},
                                                 {"domains", QJsonArray{QJsonObject{{"example.com", QJsonObject{}}}}}})
                           .toJson());
    // A plain-HTTP address off this machine is refused before any request.
    SystemVars::GetInstance()->content =
        safeAddress ? server.url("/c/") : QString("http://127.0.0.1.test:%1/c/").arg(server.port());
    // Both local values differ from the served or default ones: "Mine" must give way to "Cloud
    // agent" in a merge, while ask4comment has to stay false in every row.
    QJsonObject root = withGeneral({{"ask4comment", false}}, {{"defaultagent", "Mine"}});
    // The two switches belong to the root of the file, not to its configuration object.
    root["online"] = online;
    root["update.from.cloud"] = fromCloud;
    writeUser(root);
    const QByteArray before = readFile(userPath());
    Configuration settings;
    // Compared without any waiting, because the constructor returns only after its requests are
    // done.
    QCOMPARE(server.requests().size(), requests);
    QCOMPARE(settings.defaultAgent(), QString(merged ? "Cloud agent" : "Mine"));
    QVERIFY(!settings.ask4Comment());
    const QJsonObject saved = QJsonDocument::fromJson(readFile(userPath())).object();
    if (!merged) {
        // Byte equality shows that a refused or incomplete update does not touch the file, not
        // even to write the same values again.
        QCOMPARE(readFile(userPath()), before);
        return;
    }
    const QJsonObject configuration = saved["configuration"].toObject();
    QCOMPARE(configuration["video"].toObject()["enabled"], QJsonValue(true));
    QCOMPARE(configuration["auto.test"].toObject()["urls"].toArray().size(), 1);
    // This list goes to the root of the file, where the served document has it too, while "video"
    // and "auto.test" go under configuration.
    QCOMPARE(saved["qtwebengine_full_user_agent"], QJsonValue(QJsonArray{"Full"}));
    QCOMPARE(generalOf(saved)["ask4comment"], QJsonValue(false));
    // The domain settings are saved in a separate file next to the user copy.
    const QJsonObject domains = QJsonDocument::fromJson(
        readFile(settings.configFolder + "/domains_settings.json")).object();
    QCOMPARE(domains["version"], QJsonValue("2.0.0.0"));
}

void TestConfiguration::deploymentValues_data()
{
    QTest::addColumn<QJsonObject>("seed");
    QTest::addColumn<QJsonObject>("user");
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("threads");
    QTest::addColumn<qint64>("memoryMiB");
    QTest::newRow("nothing written: offline defaults")
        << QJsonObject() << QJsonObject() << DeploymentSettings::DefaultDomain << false << 4
        << qint64(7500);
    // The user's domain is ignored in favour of the seed's, whereas online is true from the user's
    // copy although the seed says false.
    QTest::newRow("domain from the seed, the rest from the user's copy")
        << QJsonObject{{"domain", "seed.test"}, {"online", false}}
        << QJsonObject{{"domain", "user.test"}, {"online", true},
                       {"hardware.minimum", QJsonObject{{"threads", 2}, {"memoryMiB", 6000}}}}
        << "seed.test" << true << 2 << qint64(6000);
    // Values are not converted: the text "8" does not become 8 threads but falls back to 4, and
    // "yes" counts as offline. The missing memory value falls back to 7500.
    QTest::newRow("wrong types take the defaults")
        << QJsonObject{{"domain", 7}}
        << QJsonObject{{"online", "yes"}, {"hardware.minimum", QJsonObject{{"threads", "8"}}}}
        << DeploymentSettings::DefaultDomain << false << 4 << qint64(7500);
}

void TestConfiguration::deploymentValues()
{
    QFETCH(QJsonObject, seed);
    QFETCH(QJsonObject, user);
    QFETCH(QString, domain);
    QFETCH(bool, online);
    QFETCH(int, threads);
    QFETCH(qint64, memoryMiB);
    // An empty object stands for no file at all, so the first row also shows that reading works
    // when neither file exists.
    if (!seed.isEmpty())
        writeSeed(seed);
    if (!user.isEmpty())
        writeUser(user);
    const DeploymentSettings settings = DeploymentSettings::read();
    QCOMPARE(settings.domain, domain);
    QCOMPARE(settings.online, online);
    QCOMPARE(settings.minimumThreads, threads);
    QCOMPARE(settings.minimumMemoryMiB, memoryMiB);
}

// Message boxes are widgets and need a QApplication, which must exist before any of them is made.
// The exit code is zero only if no test failed.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    TestConfiguration test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_managerconfiguration.moc"
