/*
 * Checks that secrets in this program's environment are withheld from the tools it starts, while
 * ordinary variables still reach them. initTestCase() sets four secret variables and one ordinary
 * one in the test process itself, and the tests depend on that. They then look at the list of
 * secret names, at the sanitized copy of the environment and at what a real child process prints.
 */
#include "foundation/childprocessenvironment.h"
#include "foundation/systemvars.h"
#include "sevenzip/sevenzipprocess.h"

#include "testfiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Variable
{
    const char *name;
    // Kept as bytes, the form qputenv() takes and qgetenv() returns, so the two compare without
    // conversion.
    QByteArray value;
};

// The session's secrets and one ordinary hand-off variable.
const Variable Token{"NORVA_TOKEN", "bearer-secret-4711"};
const Variable MailPassword{"NORVA_MAIL_PASSWORD", "mail-secret-0815"};
const Variable MailPasswordOverride{"MAIL_PASSWORD", "mail-override-4242"};
const Variable KeyLog{"SSLKEYLOGFILE", "/tmp/acquisition.PCAPNG-TLSKeys.log"};
// The counterpart to the secrets: it must survive, or an environment that was simply emptied would
// pass as well.
const Variable CaseId{"NORVA_CASEID", "C-20260101-120000000UTC"};

} // namespace

class TestChildProcessEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secretVariablesNamedBySystemVars();
    void sanitizedDropsSecretsOnly();
    void outsideToolSeesNoSecret();
};

void TestChildProcessEnvironment::initTestCase()
{
    for (const Variable &variable : {Token, MailPassword, MailPasswordOverride, KeyLog, CaseId})
        qputenv(variable.name, variable.value);
}

void TestChildProcessEnvironment::secretVariablesNamedBySystemVars()
{
    const SystemVars *vars = SystemVars::GetInstance();
    // The list is compared in order: token, mail password, override, key log. The first two names
    // come from SystemVars, so this also ties them to the names set above, which the other tests
    // use.
    QCOMPARE(ChildProcessEnvironment::secretVariables(),
             (QStringList{vars->tokenEnv, vars->mailPasswordEnv,
                          QString::fromLatin1(MailPasswordOverride.name),
                          QString::fromLatin1(KeyLog.name)}));
}

void TestChildProcessEnvironment::sanitizedDropsSecretsOnly()
{
    const QProcessEnvironment environment = ChildProcessEnvironment::sanitized();
    QVERIFY(!environment.contains(QString::fromLatin1(Token.name)));
    QVERIFY(!environment.contains(QString::fromLatin1(MailPassword.name)));
    QVERIFY(!environment.contains(QString::fromLatin1(MailPasswordOverride.name)));
    QVERIFY(!environment.contains(QString::fromLatin1(KeyLog.name)));
    QCOMPARE(environment.value(QString::fromLatin1(CaseId.name)),
             QString::fromLatin1(CaseId.value));
    QCOMPARE(environment.value(QStringLiteral("PATH")), qEnvironmentVariable("PATH"));
    // The program's own environment keeps them.
    QCOMPARE(qgetenv(Token.name), Token.value);
}

// A stand-in tool started through the 7-Zip layer prints what it received.
void TestChildProcessEnvironment::outsideToolSeesNoSecret()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The brackets make a missing value visible: an unset variable expands to nothing and prints
    // as token=[]. The script ignores its arguments, so the "l" passed below has no effect on the
    // output.
    const QString tool = writeTestFile(
        dir, "tool.sh",
        "#!/bin/sh\n"
        "echo \"token=[$NORVA_TOKEN] mail=[$NORVA_MAIL_PASSWORD] override=[$MAIL_PASSWORD]"
        " keys=[$SSLKEYLOGFILE] case=[$NORVA_CASEID]\"\n");
    // The script is started directly, so it needs the execute bit, and its owner must be able to
    // read it because /bin/sh opens it as a file.
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const SevenZipProcess::Result result =
        SevenZipProcess(tool).run({QStringLiteral("l")}, QString());
    // Checked before the output, so that a tool that did not run shows its error rather than a
    // puzzling difference in the lines.
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(result.output,
             QStringList{"token=[] mail=[] override=[] keys=[] case=["
                         + QString::fromLatin1(CaseId.value)
                         + "]"});
}

QTEST_GUILESS_MAIN(TestChildProcessEnvironment)
#include "tst_childprocessenvironment.moc"
