#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "casemanagerharness.h"
#include "logcapture.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include "database/case.h"
#include "foundation/systemvars.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Given to the session before the start; the automated acquisition must take it as its uid.
const QString AcquisitionId = QStringLiteral("A-20261231-000000000UTC");

// What the automated acquisition and its case came out with, one text each,
// in the order of the settings table.
QStringList optionsOf(const Acquisition &acquisition, const Case &item)
{
    // Flags become "1" or "0" so that one list comparison covers the 18 values. The position alone
    // tells which is which, so a new option must go into the same place here, in Fallback and in
    // each row. The tenth, dumpImages, is the only one read from the case.
    const auto flag = [](bool value) { return QString(value ? "1" : "0"); };
    return {acquisition.name(),
            acquisition.comment(),
            flag(acquisition.doOnlineReports()),
            flag(acquisition.doVideoRecording()),
            flag(acquisition.doNetworkTraffic()),
            flag(acquisition.doApplicationNetworkHar()),
            flag(acquisition.doChromiumNetLog()),
            flag(acquisition.doRealtimeEvidenceTimestamp()),
            acquisition.userAgent(),
            flag(item.dumpImages()),
            flag(acquisition.doAutomaticTests()),
            flag(acquisition.doWhois()),
            flag(acquisition.doRR()),
            flag(acquisition.doDeepCookiesCollection()),
            QString::number(acquisition.cookieConsentAction()),
            flag(acquisition.doSysInfo()),
            flag(acquisition.doCertificates()),
            acquisition.contentLanguage()};
}

// clang-format off
const QStringList Fallback = {"", "", "0", "0", "0", "0", "0", "1", "",
                              "0", "0", "0", "0", "0", "0", "0", "0", ""};
// clang-format on

} // namespace

// The automated acquisition of a run with "AUTOMATE=" and of a hosted
// session: a real controller each (its splash costs eight seconds), its
// settings from a file of the test's own, the launch as the audit trail
// records it. The launch starts the stand-in browser of a program folder of
// the test's own, which sends no READY: it runs until its controller ends.
class TestControllerAutomation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void automation_data();
    void automation();

private:
    // Holds the browser link, the runtime folder and the browser's report for the whole run.
    QTemporaryDir m_program;
    QString m_previousFolder;
};

void TestControllerAutomation::initTestCase()
{
    QVERIFY(m_program.isValid());
    QVERIFY(QFile::link(QStringLiteral(STANDIN_BROWSER), m_program.filePath("sablonet-browser")));
    // The channel folder: a hosted row's temporary folder would make its
    // socket's path too long.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_program.filePath("runtime")));
    // The XDG rules want the runtime folder to belong to its owner alone, so it is created with
    // those permissions from the start.
    QVERIFY(QDir().mkdir(m_program.filePath("runtime"), QFileDevice::ReadOwner
                                                            | QFileDevice::WriteOwner
                                                            | QFileDevice::ExeOwner));
    m_previousFolder = QDir::currentPath();
    // Makes the folder with the browser link the working folder for the launches.
    QVERIFY(QDir::setCurrent(m_program.path()));
    // Environment variables pass to the browser process, so they must be set before the first
    // launch.
    qputenv("STANDIN_BROWSER_READY", "none");
    qputenv("STANDIN_BROWSER_REPORT", QFile::encodeName(m_program.filePath("report")));
}

void TestControllerAutomation::cleanupTestCase()
{
    // Leaves the temporary folder before m_program removes it.
    QDir::setCurrent(m_previousFolder);
}

void TestControllerAutomation::automation_data()
{
    QTest::addColumn<bool>("hosted");
    QTest::addColumn<QByteArray>("file"); // null: no file
    QTest::addColumn<QStringList>("options");
    // clang-format off
    // What the log says of the file besides its path; empty: nothing, "parse
    // error": the JSON parser's own words.
    QTest::addColumn<QString>("warning");

    // The eighth value is "1" because realtime timestamps are on unless the file turns them off.
    QTest::newRow("name and comment only")
        << false << QByteArray(R"({"acquisitionName": "a", "comment": "b"})")
        << QStringList{"a", "b", "0", "0", "0", "0", "0", "1", "",
                       "0", "0", "0", "0", "0", "0", "0", "0", ""}
        << QString();
    // Each value differs from its fallback, so a key that is not read shows up. The timestamp, on
    // by default, is set to false and gives "0"; the consent action gives "2".
    QTest::newRow("every key set")
        << false
        << QByteArray(R"({"acquisitionName": "n", "comment": "c",
            "saveEachEvidenceReportOnline": true, "videoRecording": true,
            "networkTraffic": true, "applicationNetworkHar": true, "chromiumNetLog": true,
            "realtimeEvidenceTimestamp": false, "browserUserAgent": "Agent/1",
            "dumpImages": true, "automaticTests": true, "fetch_whois": true,
            "deep_collection": true, "deep_cookies_collection": true,
            "cookie_consent_action": 2, "save_sysinfo": true, "save_certificates": true,
            "content_language": "de"})")
        << QStringList{"n", "c", "1", "1", "1", "1", "1", "0", "Agent/1",
                       "1", "1", "1", "1", "1", "2", "1", "1", "de"}
        << QString();
    // Values of the wrong type are passed over and not converted: the text "false" leaves the
    // timestamp at "1", and 2.5 leaves the consent action at "0". The log says nothing of it.
    QTest::newRow("values of other types")
        << false
        << QByteArray(R"({"acquisitionName": 7, "videoRecording": "true", "networkTraffic": 1,
            "realtimeEvidenceTimestamp": "false", "cookie_consent_action": 2.5,
            "content_language": ["de"]})")
        << Fallback << QString();
    QTest::newRow("missing file") << false << QByteArray() << Fallback << "no such file";
    // Valid JSON, so the parser reports no error and the text has to be another one.
    QTest::newRow("not an object") << false << QByteArray("[1, 2]") << Fallback
                                   << "not a JSON object";
    QTest::newRow("broken JSON") << false << QByteArray(R"({"comment": })") << Fallback
                                 << "parse error";
    // The file is not read: name and comment come from the session.
    QTest::newRow("hosted session")
        << true << QByteArray(R"({"acquisitionName": "from the file", "comment": "x"})")
        << QStringList{"hosted name", "hosted comment", "0", "1", "0", "0", "0", "1", "",
                       "0", "0", "0", "0", "0", "0", "0", "0", ""}
        << QString();
    // clang-format on
}

void TestControllerAutomation::automation()
{
    QFETCH(bool, hosted);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, options);
    QFETCH(QString, warning);

    if (warning == "parse error") {
        // The wording belongs to the Qt in use, so it is taken from the same parser with the same
        // bytes.
        QJsonParseError error;
        QJsonDocument::fromJson(file, &error);
        QVERIFY(error.error != QJsonParseError::NoError);
        warning = error.errorString();
    }
    // The path is the same for all rows. A report left by the row before would satisfy the wait
    // for the browser at once.
    QFile::remove(m_program.filePath("report"));
    QTemporaryDir files;
    QVERIFY(files.isValid());
    const QString settings = files.filePath("automation.json");
    // The path goes to the harness in any case; in the missing file row nothing exists there.
    if (!file.isNull())
        QVERIFY(writeFile(settings, file));
    // The hosted session's own settings, where the session keeps them.
    const QByteArray temporary = qgetenv("TMPDIR");
    // Runs on a failed check too, which returns early. The harness is declared later and so
    // destroyed earlier, which means its controller ends while the hosted settings still apply.
    const auto restore = qScopeGuard([temporary] {
        SystemVars::GetInstance()->cloudSession = false;
        qputenv("TMPDIR", temporary);
    });
    if (hosted) {
        // The flag belongs to the whole process and would turn the following rows into hosted ones
        // if it stayed set.
        SystemVars::GetInstance()->cloudSession = true;
        qputenv("TMPDIR", files.path().toLocal8Bit());
        // The source of the "1" for video recording in the hosted row, whose automation file names
        // only the acquisition and a comment.
        QVERIFY(writeFile(QDir(files.path()).filePath(SessionInfo::KasmFileName),
                          R"({"videoRecording": true})"));
    }

    CaseManagerHarness::Options harnessOptions;
    harnessOptions.automate = settings;
    CaseManagerHarness harness(harnessOptions);
    QVERIFY(harness.prepare());
    // The session can be filled only between prepare() and start(), as the automation reads it
    // during the start.
    SessionInfo *session = harness.session().data();
    session->setUserName("Ada");
    session->setUserEmail("ada@example.org");
    session->setAcquisitionId(AcquisitionId);
    session->setAcquisitionName("hosted name");
    session->setAcquisitionComment("hosted comment");
    // Must begin before the start, which already writes the lines and warnings checked below.
    LogCapture log;
    QVERIFY(harness.start());
    QuillonController *controller = harness.controller();

    // The harness adds no case itself here, so the one counted is the one the automation created
    // and selected.
    QCOMPARE(controller->caseCount(), 1);
    Case *item = controller->selectedCase();
    QVERIFY(item);
    QCOMPARE(item->description(), hosted ? QString("Automatically created case by Sablonet Cloud")
                                         : QString("Automatically created case by Sablonet"));
    QCOMPARE(item->owner(), QString("ada@example.org"));
    // Direct children only, so that acquisitions nested deeper would not be counted.
    const QList<Acquisition *> acquisitions =
        item->findChildren<Acquisition *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(acquisitions.size(), 1);
    const Acquisition *acquisition = acquisitions.constFirst();
    QCOMPARE(acquisition->type(), 0);
    QCOMPARE(acquisition->uid(), AcquisitionId);
    QCOMPARE(acquisition->investigator(), QString("Ada"));
    QCOMPARE(optionsOf(*acquisition, *item), options);
    QCOMPARE(controller->status(), QString("Taking Acquisition"));
    QCOMPARE(auditRecords(log.messages(), "manager_command", "startAutomation").size(), 1);
    QCOMPARE(auditRecords(log.messages(), "manager_command", "startBrowser").size(), 1);
    // The one launch started the browser.
    QTRY_VERIFY(readFile(m_program.filePath("report")).startsWith("pid "));
    const QStringList said = log.messagesContaining("Automation settings file");
    if (warning.isEmpty()) {
        QVERIFY2(said.isEmpty(), qPrintable(said.join('\n')));
    } else {
        // One message has to carry both the path and the reason.
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.constFirst().contains(settings), qPrintable(said.constFirst()));
        QVERIFY2(said.constFirst().contains(warning), qPrintable(said.constFirst()));
    }
}

int main(int argc, char *argv[])
{
    // Each row starts the program with its windows, so the test needs a display of its own.
    return runOnOwnXvfb<TestControllerAutomation, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_controllerautomation.moc"
