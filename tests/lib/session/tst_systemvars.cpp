/*
 * Checks the process-wide SystemVars object: its cloud session fields, initial values, variable
 * names and locale switch. The object keeps what it took from the environment at first use, so one
 * process can try just one environment. To cover more, the program starts itself again as a child
 * with a prepared environment and judges it by its exit code. The test functions share the one
 * object, so their order matters.
 */
#include "session/sessioninfo.h"
#include "session/systemvars.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTest>

namespace {

const char CloudVariable[] = "ZK_CLOUD_SESSION_ID";
// Set in a child run: the environment is left as the parent prepared it.
const char ChildMarker[] = "TST_SYSTEMVARS_CHILD";

} // namespace

// Qt Test runs the slots in the order of declaration. setLocale changes language and locale of the
// shared object and does not put them back, so it has to stay behind initialValues, which expects
// "en".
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
};

// Gives the parent a known start. On Unix the variable is then set but empty; on Windows an empty
// value removes it. A child skips this, or the value under test would be overwritten.
void TestSystemVars::initTestCase()
{
    // Must precede the first GetInstance of this process.
    if (!qEnvironmentVariableIsSet(ChildMarker))
        qputenv(CloudVariable, QByteArray());
}

// Runs in the parent and again in each child. The expectation comes from the environment of the
// running process, so one body serves a filled, an empty and an absent variable.
void TestSystemVars::cloudSessionFromEnvironment()
{
    const SystemVars *vars = SystemVars::GetInstance();
    // Being set is what counts, not having a value: with an empty variable cloudSession is still
    // expected to be true, and 6.4.6110.4 becomes C6.4.6110.4.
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
    // The value plays no part in this row: "absent" and "empty" differ in the flag alone.
    QTest::newRow("absent") << false << QString();
    QTest::newRow("empty") << true << QString();
    QTest::newRow("session id") << true << "kasm-4711";
}

void TestSystemVars::cloudSessionInFreshProcess()
{
    // Keeps a run that carries the marker from starting children of its own.
    if (qEnvironmentVariableIsSet(ChildMarker))
        QSKIP("runs in the parent only");
    QFETCH(bool, set);
    QFETCH(QString, value);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ChildMarker), QStringLiteral("1"));
    // The copied environment can hold the empty variable that initTestCase set, which would turn
    // the "absent" row into a second "empty" one.
    environment.remove(QString::fromLatin1(CloudVariable));
    if (set)
        environment.insert(QString::fromLatin1(CloudVariable), value);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The function name limits the child to that one test, but Qt Test still calls initTestCase
    // there, so the marker must be in place before the start.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("cloudSessionFromEnvironment")});
    // Fails after one minute, and also when the child could not be started.
    QVERIFY(child.waitForFinished(60000));
    // A Qt Test program returns its number of failures, so zero means that the child's comparisons
    // held. A crash is caught by the exit status.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             child.readAll().constData());
}

void TestSystemVars::environmentReadOnce()
{
    SystemVars *first = SystemVars::GetInstance();
    const bool cloud = first->cloudSession;
    const QString id = first->cloudSessionId;
    const QByteArray saved = qgetenv(CloudVariable);
    // The new value must differ from the one read at first use, or a second read would go
    // unnoticed.
    qputenv(CloudVariable, "changed-later");
    SystemVars *second = SystemVars::GetInstance();
    QCOMPARE(second, first);
    QCOMPARE(second->cloudSession, cloud);
    QCOMPARE(second->cloudSessionId, id);
    qputenv(CloudVariable, saved);
}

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
    // Counts the list above, not the members of SystemVars: a new name is covered once it is added
    // there and this number is raised.
    QCOMPARE(names.size(), 53);
    // A duplicate would make two settings travel in one variable.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    for (const QString &name : names)
        QVERIFY2(name.startsWith(QLatin1String("NORVA_")), qPrintable(name));
    // The prefix and duplicate checks would accept a renamed variable; these comparisons fix the
    // whole spelling.
    QCOMPARE(vars->userAgentEnv, QStringLiteral("NORVA_USAER_AGENT"));
    QCOMPARE(vars->isReviewEnv, QStringLiteral("NORVA_ISREVIEW"));
    QCOMPARE(vars->tokenEnv, QStringLiteral("NORVA_TOKEN"));
}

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
    // From here on the locale is expected to stay as it was. Codes must match exactly, so neither
    // "PT" nor "pt_BR" selects Portuguese.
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
    vars->locale = QLocale(QLocale::Japanese);
    vars->setLocale(code);
    // The code is stored even when it selects no locale: after "PT" the language is "PT" while the
    // locale is still Japanese.
    QCOMPARE(vars->language, code);
    QCOMPARE(vars->locale.language(), expected);
}

QTEST_GUILESS_MAIN(TestSystemVars)
#include "tst_systemvars.moc"
