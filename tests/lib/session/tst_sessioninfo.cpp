/*
 * Checks how a session object takes its values from environment variables, from a JSON file in the
 * temporary folder and from its setters, and which values it refuses. Each test sets up variables
 * or writes the file, builds a session, calls readFromSession() or readFromKasm(), then compares
 * getters and signal counts. The process environment, the temporary folder and the SystemVars
 * instance are shared between tests, so init() unsets the variables and cleanup() removes the file
 * around each run. The last groups cover frozen copies, whose ids must not change whatever is
 * called on them.
 */
#include "foundation/hash.h"
#include "foundation/timestamp.h"
#include "session/accountname.h"
#include "session/identifiers.h"
#include "session/sessioninfo.h"
#include "foundation/systemvars.h"

#include <QDir>
#include <QFile>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Both ids are well formed and differ from the ones a new session starts with
// (20221029-152129692), so a test can tell that a value was really taken over.
const QString ValidCase = QStringLiteral("C-20230102-030405006UTC");
const QString ValidAcquisition = QStringLiteral("A-20230102-030405006UTC");
// Looked for as a substring in captured log messages, so it has to be text that no ordinary
// message would contain.
const QByteArray Token = "tok-8d1f7e-secret";

// A message handler is a plain function with no user data, so the list it fills has to be reached
// through this pointer. It is only set while captureMessage() is installed.
QStringList *capturedMessages = nullptr;

// Dereferences capturedMessages without a test: set the pointer before installing this handler,
// and put the previous handler back before clearing it.
void captureMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    capturedMessages->append(message);
}

// Every variable this class reads, so that each test starts from none.
QStringList sessionVariables()
{
    // The names come from the same SystemVars fields and SessionInfo constants that the tests set,
    // so a renamed variable is still unset. A variable newly read by the session has to be added
    // here, or its value would leak from one test into the next.
    const SystemVars *vars = SystemVars::GetInstance();
    return {vars->isReviewEnv,
            vars->caseIdEnv,
            vars->acqIdEnv,
            vars->acqTypeEnv,
            vars->acqStartedAtEnv,
            vars->acqNameEnv,
            vars->userNameEnv,
            vars->userSurnameEnv,
            vars->userEmailEnv,
            vars->tokenEnv,
            vars->telemetrySessionIdEnv,
            QString::fromLatin1(SessionInfo::CaptureModeEnvironment),
            QString::fromLatin1(SessionInfo::CaptureProcessEnvironment),
            QString::fromLatin1(SessionInfo::CaptureTitleEnvironment),
            QString::fromLatin1(SessionInfo::CaptureMonitorEnvironment),
            QString::fromLatin1(SessionInfo::CaptureResolutionEnvironment)};
}

// Names are plain Latin-1, but values are written as UTF-8, which is what lets readsEnvironment()
// send an accented letter through the environment and expect it back unchanged.
void setEnv(const QString &name, const QString &value)
{
    qputenv(name.toLatin1().constData(), value.toUtf8());
}

// The parent owns the session. Tests pass a QObject on their own stack, so the session is deleted
// even when a failed QVERIFY or QCOMPARE returns early.
SessionInfo *newSession(QObject *parent)
{
    return new SessionInfo(QStringLiteral("D6.4.6110.4"), QStringLiteral("2026.11.21"), parent);
}

} // namespace

// Qt Test calls the private slots by itself: initTestCase() once, then init() and cleanup() around
// every test function and every data row. A slot ending in _data fills the table for the test of
// the same name, so the two names must stay in step.
class TestSessionInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void isIdentifier_data();
    void isIdentifier();
    void isSafePathName_data();
    void isSafePathName();

    void noEnvironment();
    void readsEnvironment();
    void reviewFlag_data();
    void reviewFlag();
    void captureModes_data();
    void captureModes();
    void captureOverloadClearsMonitor();
    void acquisitionIdChangeClearsCapture();
    void unsafeIdentifiersRefused_data();
    void unsafeIdentifiersRefused();
    void tokenNeverLogged();
    void settersSignalOnlyOnChange_data();
    void settersSignalOnlyOnChange();
    void setIsAcquisitionReviewStoresSilently();
    void userEmailForFile();
    void frozenCopyKeepsItsValues();
    void frozenKeepsItsIds_data();
    void frozenKeepsItsIds();

    void kasmFileApplied();
    void kasmAcquisitionIdRefused();
    void kasmFileMissingOrNotObject();
    void kasmFileNotTrusted_data();
    void kasmFileNotTrusted();

private:
    void writeKasmFile(const QByteArray &content);
    QString kasmPath() const;

    // A member rather than a local, so the folder outlives every test and is deleted with the test
    // object.
    QTemporaryDir m_tempRoot;
};

void TestSessionInfo::initTestCase()
{
    // Outside a hosted session: the constructor must not read the file itself.
    qunsetenv("ZK_CLOUD_SESSION_ID");
    // On Unix, QDir::tempPath() follows TMPDIR, so from here on kasmPath() lies inside the private
    // folder and no test touches a real file in the system's temporary folder. The comparison
    // proves the redirection took hold; canonical paths are used because the folder may be reached
    // through a link.
    QVERIFY(m_tempRoot.isValid());
    qputenv("TMPDIR", QFile::encodeName(m_tempRoot.path()));
    QCOMPARE(QDir(QDir::tempPath()).canonicalPath(), QDir(m_tempRoot.path()).canonicalPath());
}

void TestSessionInfo::init()
{
    // Unset, not set to empty: the two differ, since unsafeIdentifiersRefused() expects a warning
    // for an id variable that is set to a text that is no identifier.
    for (const QString &name : sessionVariables())
        qunsetenv(name.toLatin1().constData());
}

void TestSessionInfo::cleanup()
{
    // QFile::remove() takes away a plain file, or a link without touching its target, but not a
    // folder. removeRecursively() then deals with the folder that one row of kasmFileNotTrusted()
    // leaves. When nothing was created, both calls do nothing.
    QFile::remove(kasmPath());
    QDir(kasmPath()).removeRecursively();
}

void TestSessionInfo::isIdentifier_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<bool>("expected");
    QTest::newRow("case") << "C-20221029-152129692UTC" << "C-" << true;
    QTest::newRow("acquisition") << "A-20221029-152129692UTC" << "A-" << true;
    QTest::newRow("evidence") << "E-20221029-152129692UTC" << "E-" << true;
    // Well formed in itself, refused only because the caller asked for the other prefix.
    QTest::newRow("other prefix") << "A-20221029-152129692UTC" << "C-" << false;
    QTest::newRow("lower-case suffix") << "C-20221029-152129692utc" << "C-" << false;
    // This row and the next begin with a complete valid identifier, so a check that matches only
    // the start of the text would wrongly accept them. The whole text has to match.
    QTest::newRow("too long") << "C-20221029-152129692UTCX" << "C-" << false;
    QTest::newRow("path tail") << "C-20221029-152129692UTC/.." << "C-" << false;
    QTest::newRow("dots for digits") << "C-2022..29-152129692UTC" << "C-" << false;
    QTest::newRow("letter for digit") << "C-2022102x-152129692UTC" << "C-" << false;
    QTest::newRow("no hyphen") << "C-20221029_152129692UTC" << "C-" << false;
    // All digits are in the right places, but 20221329 is no date: the check has to look at the
    // value of the date part as well as its shape.
    QTest::newRow("month 13") << "C-20221329-152129692UTC" << "C-" << false;
    QTest::newRow("parent") << "../x" << "C-" << false;
    QTest::newRow("empty") << "" << "C-" << false;
}

void TestSessionInfo::isIdentifier()
{
    QFETCH(QString, text);
    QFETCH(QString, prefix);
    QFETCH(bool, expected);
    QCOMPARE(Identifiers::isIdentifier(text, prefix), expected);
}

void TestSessionInfo::isSafePathName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("identifier") << "A-20221029-152129692UTC" << true;
    QTest::newRow("file name") << "report.pdf" << true;
    // A single leading dot is allowed, while two dots in a row are refused anywhere, as the rows
    // "..x" and "a..b" show.
    QTest::newRow("dot file") << ".hidden" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("three dots") << "..." << false;
    QTest::newRow("leading dots") << "..x" << false;
    QTest::newRow("inner dots") << "a..b" << false;
    QTest::newRow("slash") << "a/b" << false;
    QTest::newRow("absolute") << "/etc" << false;
    QTest::newRow("backslash") << "a\\b" << false;
    // Built from three pieces because a NUL inside a string literal handed over as a C string
    // would end the text there, leaving just "a", which is an acceptable name.
    QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"))
                         << false;
}

void TestSessionInfo::isSafePathName()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(Identifiers::isSafePathName(text), expected);
}

void TestSessionInfo::noEnvironment()
{
    QObject owner;
    SessionInfo *session = newSession(&owner);
    session->readFromSession();
    // With the variables unset, readFromSession() has to leave the built-in ids in place.
    QCOMPARE(session->caseId(), QStringLiteral("C-20221029-152129692UTC"));
    QCOMPARE(session->acquisitionId(), QStringLiteral("A-20221029-152129692UTC"));
    QCOMPARE(session->userEmail(), QLatin1String(SessionInfo::DefaultUserEmail));
    QVERIFY(!session->isAcquisitionReview());
    QVERIFY(session->screenCaptureProcessName().isEmpty());
    QVERIFY(session->screenCaptureWindowTitle().isEmpty());
    QVERIFY(session->screenCaptureMonitorName().isEmpty());
    QVERIFY(session->screenCaptureMonitorResolution().isEmpty());
    QVERIFY(session->screenCaptureDescription().isEmpty());
    QVERIFY(session->token().isEmpty());
    // Outside a hosted session the system account names the investigator.
    QVERIFY(!session->investigatorName().isEmpty());
    QCOMPARE(session->investigatorName(), AccountName::ofCurrentUser());
    // The account name is split into first names and surname by AccountName. The halves are
    // compared as one joined text, so this checks the pair and not where each half is stored.
    QCOMPARE(session->userName() + ' ' + session->userSurname(),
             AccountName::firstNames(AccountName::ofCurrentUser()) + ' '
                 + AccountName::surname(AccountName::ofCurrentUser()));
    QCOMPARE(session->version(), QStringLiteral("D6.4.6110.4"));
    QCOMPARE(session->releaseDate(), QStringLiteral("2026.11.21"));
    // The start time is kept as text, so it is parsed back to show that it is a real time in the
    // raw UTC form.
    QVERIFY(TimeStamp::FromRawUTC(session->sessionStart()).isValid());
    QVERIFY(!session->isWin());
    QVERIFY(!session->isKasm());
    // versionText() puts the "D" in front of a bare version: "6.4.6110.4" gives "D6.4.6110.4", the
    // form that newSession() passes to the constructor.
    QCOMPARE(SessionInfo::versionText(QStringLiteral("6.4.6110.4")),
             QStringLiteral("D6.4.6110.4"));
}

void TestSessionInfo::readsEnvironment()
{
    const SystemVars *vars = SystemVars::GetInstance();
    setEnv(vars->isReviewEnv, QStringLiteral("1"));
    setEnv(vars->caseIdEnv, ValidCase);
    setEnv(vars->acqIdEnv, ValidAcquisition);
    setEnv(vars->acqTypeEnv, QStringLiteral("Web"));
    // The start is expected back exactly as given, month name included. frozenCopyKeepsItsValues()
    // passes another date layout through the same variable, so the text must not be tied to one
    // format.
    setEnv(vars->acqStartedAtEnv, QStringLiteral("02 gen 2023 - 03:04:05"));
    setEnv(vars->acqNameEnv, QStringLiteral("Acquisizione è"));
    setEnv(vars->userNameEnv, QStringLiteral("Ada"));
    setEnv(vars->userSurnameEnv, QStringLiteral("Lovelace"));
    setEnv(vars->userEmailEnv, QStringLiteral("ada@example.org"));
    setEnv(vars->telemetrySessionIdEnv, QStringLiteral("tel-1"));
    QObject owner;
    SessionInfo *session = newSession(&owner);
    // The spies have to exist before readFromSession(), since a spy only counts signals emitted
    // after it was made.
    QSignalSpy caseSpy(session, &SessionInfo::caseIdChanged);
    QSignalSpy acquisitionSpy(session, &SessionInfo::acquisitionIdChanged);
    QSignalSpy emailSpy(session, &SessionInfo::userEmailChanged);
    session->readFromSession();
    QVERIFY(session->isAcquisitionReview());
    QCOMPARE(session->caseId(), ValidCase);
    QCOMPARE(session->acquisitionId(), ValidAcquisition);
    QCOMPARE(session->acquisitionType(), QStringLiteral("Web"));
    QCOMPARE(session->acquisitionStart(), QStringLiteral("02 gen 2023 - 03:04:05"));
    QCOMPARE(session->acquisitionName(), QStringLiteral("Acquisizione è"));
    QCOMPARE(session->userName(), QStringLiteral("Ada"));
    QCOMPARE(session->userSurname(), QStringLiteral("Lovelace"));
    QCOMPARE(session->userEmail(), QStringLiteral("ada@example.org"));
    QCOMPARE(session->telemetrySessionId(), QStringLiteral("tel-1"));
    // The form of the address used in files is the checksum of the address just read, so it has to
    // follow the new value and not the default one.
    QCOMPARE(session->userEmailForFile(), Hash::crc(QStringLiteral("ada@example.org")));
    // One signal per changed id: reading the environment must announce each change, and must not
    // announce it twice.
    QCOMPARE(caseSpy.count(), 1);
    QCOMPARE(acquisitionSpy.count(), 1);
    QCOMPARE(emailSpy.count(), 1);
}

void TestSessionInfo::reviewFlag_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("one") << "1" << true;
    // Only the exact text "1" turns review on. Words such as "true" and a padded " 1" count as
    // off.
    QTest::newRow("true") << "true" << false;
    QTest::newRow("zero") << "0" << false;
    QTest::newRow("blank around") << " 1" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSessionInfo::reviewFlag()
{
    QFETCH(QString, value);
    QFETCH(bool, expected);
    setEnv(SystemVars::GetInstance()->isReviewEnv, value);
    QObject owner;
    SessionInfo *session = newSession(&owner);
    session->readFromSession();
    QCOMPARE(session->isAcquisitionReview(), expected);
}

void TestSessionInfo::captureModes_data()
{
    QTest::addColumn<QStringList>("given");    // mode, process, title, monitor, resolution
    QTest::addColumn<QStringList>("recorded"); // process, title, monitor, resolution
    QTest::addColumn<QString>("description");
    const QStringList none = {QString(), QString(), QString(), QString()};
    // All five variables are given, but the mode decides which pair is kept: "window" keeps
    // process and title and drops the monitor values, while "screen" and "region" do the reverse.
    QTest::newRow("window") << QStringList{"window", "chrome", "Inbox", "DP-1", "1920x1080"}
                            << QStringList{"chrome", "Inbox", "", ""}
                            << "Process: chrome; Window title: Inbox";
    // A missing process does not void the capture. The title is still recorded, and the
    // description keeps the empty "Process: " part.
    QTest::newRow("window without process")
        << QStringList{"window", "", "Inbox", "", ""} << QStringList{"", "Inbox", "", ""}
        << "Process: ; Window title: Inbox";
    QTest::newRow("screen") << QStringList{"screen", "chrome", "Inbox", "DP-1", "1920x1080"}
                            << QStringList{"", "", "DP-1", "1920x1080"}
                            << "Monitor: DP-1; Resolution: 1920x1080 px";
    QTest::newRow("region") << QStringList{"region", "", "", "HDMI-2", "800x600"}
                            << QStringList{"", "", "HDMI-2", "800x600"}
                            << "Monitor: HDMI-2; Resolution: 800x600 px";
    // The mode is compared with regard to case, so "Window" is an unknown mode and nothing is
    // recorded, just as with no mode at all.
    QTest::newRow("capital W") << QStringList{"Window", "chrome", "Inbox", "DP-1", "1x1"}
                               << none << "";
    QTest::newRow("no mode") << QStringList{"", "chrome", "Inbox", "DP-1", "1x1"} << none << "";
}

void TestSessionInfo::captureModes()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, recorded);
    QFETCH(QString, description);
    // Same order as the "given" column, because the loop pairs them by index: for the "screen"
    // row, index 3 puts "DP-1" into the monitor variable.
    const char *names[] = {SessionInfo::CaptureModeEnvironment,
                           SessionInfo::CaptureProcessEnvironment,
                           SessionInfo::CaptureTitleEnvironment,
                           SessionInfo::CaptureMonitorEnvironment,
                           SessionInfo::CaptureResolutionEnvironment};
    for (int i = 0; i < given.size(); ++i)
        setEnv(QString::fromLatin1(names[i]), given.at(i));
    QObject owner;
    SessionInfo *session = newSession(&owner);
    // Stale values are stored first so that the rows expecting nothing prove something:
    // readFromSession() must wipe an earlier capture even when the mode it finds is unknown.
    session->setScreenCaptureDetails(QStringLiteral("window"), QStringLiteral("stale"),
                                     QStringLiteral("stale"));
    session->readFromSession();
    QCOMPARE(session->screenCaptureProcessName(), recorded.at(0));
    QCOMPARE(session->screenCaptureWindowTitle(), recorded.at(1));
    QCOMPARE(session->screenCaptureMonitorName(), recorded.at(2));
    QCOMPARE(session->screenCaptureMonitorResolution(), recorded.at(3));
    // Either half is enough for a capture to count. In "window without process" the joined text is
    // "" + "Inbox", so hasAppWindowCapture() must be true, while the monitor pair joins to nothing
    // and must give false.
    QCOMPARE(session->hasAppWindowCapture(), !(recorded.at(0) + recorded.at(1)).isEmpty());
    QCOMPARE(session->hasMonitorCapture(), !(recorded.at(2) + recorded.at(3)).isEmpty());
    QCOMPARE(session->screenCaptureDescription(), description);
}

void TestSessionInfo::captureOverloadClearsMonitor()
{
    QObject owner;
    SessionInfo *session = newSession(&owner);
    session->setScreenCaptureDetails(QStringLiteral("screen"), QString(), QString(),
                                     QStringLiteral("DP-1"), QStringLiteral("1x1"));
    // The overload with three arguments has no monitor to pass, yet it must clear the one stored
    // by the call before. Otherwise the session would describe a window and a monitor together.
    session->setScreenCaptureDetails(QStringLiteral("window"), QStringLiteral("vlc"),
                                     QStringLiteral("Movie"));
    QVERIFY(!session->hasMonitorCapture());
    // Read by name through the meta-object, which also checks that the value is exposed as a
    // property and not just by its getter.
    QCOMPARE(session->property("screenCaptureProcessName").toString(), QStringLiteral("vlc"));
    QCOMPARE(session->screenCaptureDescription(),
             QStringLiteral("Process: vlc; Window title: Movie"));
}

void TestSessionInfo::acquisitionIdChangeClearsCapture()
{
    QObject owner;
    SessionInfo *session = newSession(&owner);
    session->setScreenCaptureDetails(QStringLiteral("region"), QString(), QString(),
                                     QStringLiteral("DP-1"), QStringLiteral("640x480"));
    QSignalSpy spy(session, &SessionInfo::acquisitionIdChanged);
    // Setting the id it already has is no change: no signal, and the capture target stays. Only a
    // different id, as in the second call, starts a new acquisition and drops the target of the
    // old one.
    session->setAcquisitionId(session->acquisitionId());
    QCOMPARE(spy.count(), 0);
    QCOMPARE(session->screenCaptureMonitorName(), QStringLiteral("DP-1"));
    session->setAcquisitionId(ValidAcquisition);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(session->acquisitionId(), ValidAcquisition);
    QVERIFY(!session->hasMonitorCapture());
}

void TestSessionInfo::unsafeIdentifiersRefused_data()
{
    QTest::addColumn<bool>("caseVariable");
    QTest::addColumn<QString>("value");
    QTest::newRow("case parent path") << true << "../x";
    // Has the right prefix, so the prefix alone must not be enough to accept a value.
    QTest::newRow("case dots") << true << "C-..";
    QTest::newRow("case empty") << true << "";
    QTest::newRow("case escaping tail") << true << "C-20221029-152129692UTC/../../etc";
    // A valid acquisition id in the case variable, and the reverse in the last row: each variable
    // accepts only its own kind of identifier.
    QTest::newRow("case with acquisition prefix") << true << ValidAcquisition;
    QTest::newRow("acquisition parent path") << false << "../x";
    QTest::newRow("acquisition absolute") << false << "/A-20221029-152129692UTC";
    QTest::newRow("acquisition empty") << false << "";
    QTest::newRow("acquisition with case prefix") << false << ValidCase;
}

void TestSessionInfo::unsafeIdentifiersRefused()
{
    QFETCH(bool, caseVariable);
    QFETCH(QString, value);
    const SystemVars *vars = SystemVars::GetInstance();
    const QString variable = caseVariable ? vars->caseIdEnv : vars->acqIdEnv;
    setEnv(variable, value);
    QObject owner;
    SessionInfo *session = newSession(&owner);
    const QString caseBefore = session->caseId();
    const QString acquisitionBefore = session->acquisitionId();
    // Has to be registered before the read. It also works as a check, because Qt Test fails the
    // test when the announced warning never arrives. The text names the variable but not the
    // refused value.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("readFromSession ignored %1: not an identifier")
                                        .arg(variable)));
    session->readFromSession();
    QCOMPARE(session->caseId(), caseBefore);
    QCOMPARE(session->acquisitionId(), acquisitionBefore);
}

void TestSessionInfo::tokenNeverLogged()
{
    const SystemVars *vars = SystemVars::GetInstance();
    setEnv(vars->tokenEnv, QString::fromLatin1(Token));
    // The same token is put in both sources, so one search of the messages covers both readers.
    writeKasmFile("{\"acquisitionId\":\"" + ValidAcquisition.toLatin1() + "\",\"token\":\""
                  + Token + "\"}");
    QStringList messages;
    capturedMessages = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    QObject owner;
    SessionInfo *session = newSession(&owner);
    session->readFromSession();
    // Kept aside, then the session's token is cleared. Without that, the token found after
    // readFromKasm() could still be the one from the environment.
    const QString fromEnvironment = session->token();
    session->setToken(QString());
    session->readFromKasm();
    // The handler is restored before any check, because a failing check returns at once and would
    // leave the handler writing to a list that no longer exists.
    qInstallMessageHandler(previous);
    capturedMessages = nullptr;
    QCOMPARE(fromEnvironment, QString::fromLatin1(Token));
    QCOMPARE(session->token(), QString::fromLatin1(Token));
    // Shows that messages really were captured during the read. With an empty list the loop below
    // would pass without having checked anything.
    QVERIFY(messages.contains(QStringLiteral("Readed NORVA_TOKEN")));
    for (const QString &message : qAsConst(messages))
        QVERIFY2(!message.contains(QString::fromLatin1(Token)), qPrintable(message));
}

void TestSessionInfo::settersSignalOnlyOnChange_data()
{
    QTest::addColumn<QString>("property");
    const QMetaObject &meta = SessionInfo::staticMetaObject;
    // Starting at propertyOffset() skips what QObject itself declares, such as objectName. Rows
    // come from the meta-object, so a writable property added to SessionInfo is tested without a
    // change here, and it must have a notify signal and accept text.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (property.isWritable())
            QTest::newRow(property.name()) << QString::fromLatin1(property.name());
    }
}

void TestSessionInfo::settersSignalOnlyOnChange()
{
    QFETCH(QString, property);
    QObject owner;
    SessionInfo *session = newSession(&owner);
    const QMetaObject &meta = SessionInfo::staticMetaObject;
    const QMetaProperty metaProperty = meta.property(meta.indexOfProperty(qPrintable(property)));
    QVERIFY(metaProperty.hasNotifySignal());
    // QSignalSpy expects the text that the SIGNAL() macro produces, which is the signature with a
    // "2" in front.
    const QByteArray signal = "2" + metaProperty.notifySignal().methodSignature();
    QSignalSpy spy(session, signal.constData());
    // Has to differ from the starting value of each property, or the first write would be no
    // change and the count would stay at 0. It is not a well-formed identifier, and the setters
    // under test must still store it: the format is checked where ids are read, not here.
    const QString value = ValidAcquisition + QStringLiteral("-new");
    QVERIFY(metaProperty.write(session, value));
    QCOMPARE(metaProperty.read(session).toString(), value);
    QCOMPARE(spy.count(), 1);
    // The second write of the same value still succeeds but must leave the count at 1.
    QVERIFY(metaProperty.write(session, value));
    QCOMPARE(spy.count(), 1);
}

void TestSessionInfo::setIsAcquisitionReviewStoresSilently()
{
    QObject owner;
    SessionInfo *session = newSession(&owner);
    session->setScreenCaptureDetails(QStringLiteral("window"), QStringLiteral("p"),
                                     QStringLiteral("t"));
    QSignalSpy caseSpy(session, &SessionInfo::caseIdChanged);
    QSignalSpy acquisitionSpy(session, &SessionInfo::acquisitionIdChanged);
    // Unlike setCaseId() and setAcquisitionId(), this call stores both ids without a signal, and
    // the new acquisition id does not clear the capture target. Code that listens for id changes
    // is therefore not told about a switch to review.
    session->setIsAcquisitionReview(true, ValidCase, ValidAcquisition);
    QVERIFY(session->isAcquisitionReview());
    QCOMPARE(session->caseId(), ValidCase);
    QCOMPARE(session->acquisitionId(), ValidAcquisition);
    QCOMPARE(caseSpy.count(), 0);
    QCOMPARE(acquisitionSpy.count(), 0);
    QVERIFY(session->hasAppWindowCapture());
}

void TestSessionInfo::userEmailForFile()
{
    QObject owner;
    SessionInfo *session = newSession(&owner);
    QCOMPARE(session->userEmailForFile(),
             Hash::crc(QLatin1String(SessionInfo::DefaultUserEmail)));
    session->setUserEmail(QStringLiteral("abc"));
    // A fixed result, independent of Hash: 352441c2 is the well-known CRC-32 of "abc", written in
    // lower-case hexadecimal. It pins the algorithm and the letter case, which the comparison
    // above cannot do.
    QCOMPARE(session->userEmailForFile(), QStringLiteral("352441c2"));
}

// Every value as the session had it when copied, whatever the session does
// afterwards.
void TestSessionInfo::frozenCopyKeepsItsValues()
{
    // Start, token and telemetry id are supplied through the environment here, the rest through
    // setters, so that every compared value is filled.
    setEnv(SystemVars::GetInstance()->acqStartedAtEnv, QStringLiteral("2023-01-02 03:04:05"));
    setEnv(SystemVars::GetInstance()->tokenEnv, QString::fromLatin1(Token));
    setEnv(SystemVars::GetInstance()->telemetrySessionIdEnv, QStringLiteral("telemetry-1"));
    QObject owner;
    SessionInfo *session = newSession(&owner);
    session->readFromSession();
    session->setUserName(QStringLiteral("Ada"));
    session->setUserSurname(QStringLiteral("Byron"));
    session->setUserEmail(QStringLiteral("ada@example.invalid"));
    session->setCaseId(ValidCase);
    session->setAcquisitionId(ValidAcquisition);
    session->setAcquisitionName(QStringLiteral("Shop"));
    session->setAcquisitionType(QStringLiteral("web"));
    session->setAcquisitionComment(QStringLiteral("seized"));
    session->setSessionEnd(QStringLiteral("later"));
    session->setEvidenceId(QStringLiteral("E-20230102-030405006UTC"));
    session->setEvidenceType(Enums::EvidenceType::Pageshot);
    // Must come after setAcquisitionId(), because a change of that id clears the capture target.
    session->setScreenCaptureDetails(QStringLiteral("screen"), QString(), QString(),
                                     QStringLiteral("HDMI-1"), QStringLiteral("1920x1080"));
    // Process name and window title are left out: in "screen" mode they are empty and would fail
    // the check for blanks below.
    const auto values = [](const SessionInfo &info) {
        return QStringList{info.userName(), info.userSurname(), info.userEmail(),
                           info.version(), info.releaseDate(), info.token(),
                           info.telemetrySessionId(), info.evidenceId(), info.caseId(),
                           info.acquisitionId(), info.acquisitionName(), info.acquisitionStart(),
                           info.acquisitionType(), info.acquisitionComment(),
                           info.sessionStart(), info.sessionEnd(),
                           QString::number(int(info.evidenceType())),
                           QString::number(info.isAcquisitionReview()),
                           info.screenCaptureMonitorName(),
                           info.screenCaptureMonitorResolution()};
    };
    const QStringList before = values(*session);
    // QString() compares equal to an empty text, so this demands that no value is blank. A field
    // that the copy forgot could otherwise match an empty original and go unnoticed.
    QVERIFY(!before.contains(QString()));

    const QSharedPointer<SessionInfo> copy = session->frozen();
    QCOMPARE(values(*copy), before);
    // The shared pointer owns the copy, so it must have no parent: a parent would delete it a
    // second time.
    QVERIFY(!copy->parent());
    QVERIFY(copy->isFrozen());
    QVERIFY(!session->isFrozen());

    // Changes the original after copying, including the review flag and the monitor, which an
    // empty mode clears. If the copy shared any of this state, the last comparison would show it.
    session->setEvidenceId(QStringLiteral("E-20230102-030405007UTC"));
    session->setEvidenceType(Enums::EvidenceType::Video);
    session->setIsAcquisitionReview(true, ValidCase, ValidAcquisition);
    session->setScreenCaptureDetails(QString(), QString(), QString(), QString(), QString());
    QCOMPARE(values(*copy), before);
}

// A frozen session has the ids it was made with, each setter of an id is
// refused with no change signal, and the other values stay settable.
void TestSessionInfo::frozenKeepsItsIds_data()
{
    QTest::addColumn<QString>("setter");
    QTest::newRow("user") << "setUserEmail";
    QTest::newRow("case") << "setCaseId";
    QTest::newRow("acquisition") << "setAcquisitionId";
    QTest::newRow("evidence") << "setEvidenceId";
    QTest::newRow("review") << "setIsAcquisitionReview";
    QTest::newRow("environment") << "readFromSession";
}

void TestSessionInfo::frozenKeepsItsIds()
{
    QFETCH(QString, setter);
    QObject owner;
    SessionInfo *session = newSession(&owner);
    session->setUserEmail(QStringLiteral("ada@example.invalid"));
    session->setCaseId(ValidCase);
    // The session still has its starting acquisition id at this point, so the ids frozen below
    // name another acquisition than the one this capture was set under.
    session->setScreenCaptureDetails(QStringLiteral("window"), QStringLiteral("mail"),
                                     QStringLiteral("Inbox"));
    const QString otherCase = QStringLiteral("C-20230102-030405007UTC");
    const QString otherAcquisition = QStringLiteral("A-20230102-030405007UTC");
    const QString otherEvidence = QStringLiteral("E-20230102-030405007UTC");
    // Differs from the session in user, acquisition and evidence. A frozen session can thus be
    // made for ids that its source never had.
    const SessionIds ids{QStringLiteral("grace@example.invalid"), ValidCase, ValidAcquisition,
                         QStringLiteral("E-20230102-030405006UTC")};
    // Each with...() call replaces one id and keeps the others, so the chain ends with the
    // session's own user and the three given ids. The calls work on values and leave the session
    // alone.
    QCOMPARE(session->ids()
                 .withAcquisition(ValidAcquisition)
                 .withEvidence(ids.evidenceId)
                 .withCase(ValidCase),
             SessionIds({session->userEmail(), ValidCase, ValidAcquisition, ids.evidenceId}));

    const QSharedPointer<SessionInfo> frozen = session->frozen(ids);
    QCOMPARE(frozen->ids(), ids);
    QCOMPARE(frozen->userEmailForFile(), Hash::crc(ids.userEmail));
    // The capture target is the session's, not cleared by the other acquisition id.
    QCOMPARE(frozen->screenCaptureWindowTitle(), QStringLiteral("Inbox"));
    // The session it came from is as it was.
    QCOMPARE(session->userEmail(), QStringLiteral("ada@example.invalid"));
    QVERIFY(session->ids() != ids);

    // Gives the "environment" row different ids to find. It is set after freezing, so the frozen
    // session would have to change its ids to pick them up.
    setEnv(SystemVars::GetInstance()->caseIdEnv, otherCase);
    setEnv(SystemVars::GetInstance()->acqIdEnv, otherAcquisition);
    setEnv(SystemVars::GetInstance()->userEmailEnv, QStringLiteral("eve@example.invalid"));
    QSignalSpy cases(frozen.data(), &SessionInfo::caseIdChanged);
    QSignalSpy acquisitions(frozen.data(), &SessionInfo::acquisitionIdChanged);
    QSignalSpy evidence(frozen.data(), &SessionInfo::evidenceIdChanged);
    QSignalSpy users(frozen.data(), &SessionInfo::userEmailChanged);
    const QRegularExpression refused(QStringLiteral("^A frozen session keeps its ids; refused"));
    // Every row must produce this warning, and the test fails if it does not come, so a setter
    // that refuses silently is caught too.
    QTest::ignoreMessage(QtWarningMsg, refused);
    if (setter == "setUserEmail")
        frozen->setUserEmail(QStringLiteral("eve@example.invalid"));
    else if (setter == "setCaseId")
        frozen->setCaseId(otherCase);
    else if (setter == "setAcquisitionId")
        frozen->setAcquisitionId(otherAcquisition);
    else if (setter == "setEvidenceId")
        frozen->setEvidenceId(otherEvidence);
    else if (setter == "setIsAcquisitionReview")
        frozen->setIsAcquisitionReview(true, otherCase, otherAcquisition);
    else
        frozen->readFromSession();
    // Run in every row, after the refused call: freezing locks the ids, not the whole object.
    frozen->setAcquisitionName(QStringLiteral("renamed"));

    QCOMPARE(frozen->ids(), ids);
    QVERIFY(!frozen->isAcquisitionReview());
    // Counts cannot be negative, so a sum of 0 means that none of the four signals was sent.
    QCOMPARE(cases.count() + acquisitions.count() + evidence.count() + users.count(), 0);
    QCOMPARE(frozen->acquisitionName(), QStringLiteral("renamed"));
}

void TestSessionInfo::kasmFileApplied()
{
    writeKasmFile(R"({"acquisitionId": "A-20240305-101112013UTC", "language": "fr",
                      "comment": "note", "acquisitionName": "cloud acquisition",
                      "investigator": "Grace", "token": "cloud-token", "doVideo": true})");
    QObject owner;
    SessionInfo *session = newSession(&owner);
    QSignalSpy caseSpy(session, &SessionInfo::caseIdChanged);
    session->readFromKasm();
    QCOMPARE(session->acquisitionId(), QStringLiteral("A-20240305-101112013UTC"));
    // The language goes to the SystemVars instance and not to the session, so it is looked up
    // there.
    QCOMPARE(SystemVars::GetInstance()->language, QStringLiteral("fr"));
    QCOMPARE(session->acquisitionComment(), QStringLiteral("note"));
    QCOMPARE(session->acquisitionName(), QStringLiteral("cloud acquisition"));
    QCOMPARE(session->userName(), QStringLiteral("Grace"));
    // The file holds no case id: readFromKasm() sets this fixed text itself, with one change
    // signal. It does not have the form that Identifiers::isIdentifier() demands, so a cloud
    // session's case id must not be assumed to have that form.
    QCOMPARE(session->caseId(), QStringLiteral("Sablonet Cloud"));
    QCOMPARE(caseSpy.count(), 1);
    QCOMPARE(session->token(), QStringLiteral("cloud-token"));
    // The address is not in the file either. It becomes the fixed cloud address, and the checksum
    // used for files follows it.
    QCOMPARE(session->userEmail(), QLatin1String(SessionInfo::CloudUserEmail));
    QCOMPARE(session->userEmailForFile(), Hash::crc(QLatin1String(SessionInfo::CloudUserEmail)));
}

void TestSessionInfo::kasmAcquisitionIdRefused()
{
    // The tail is a valid id, but the path in front makes the whole text invalid. Only this field
    // is dropped: the comment in the same file is still applied, so one bad value does not discard
    // the rest.
    writeKasmFile(R"({"acquisitionId": "../../A-20240305-101112013UTC", "comment": "kept"})");
    QObject owner;
    SessionInfo *session = newSession(&owner);
    const QString before = session->acquisitionId();
    QTest::ignoreMessage(QtWarningMsg,
                         "readFromKasm ignored acquisitionId: not an acquisition identifier");
    session->readFromKasm();
    QCOMPARE(session->acquisitionId(), before);
    QCOMPARE(session->acquisitionComment(), QStringLiteral("kept"));
}

void TestSessionInfo::kasmFileMissingOrNotObject()
{
    // Has to be checked before anything is written. A missing file is reported as critical and
    // gives an empty configuration rather than a failure.
    QVERIFY(!QFile::exists(kasmPath()));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("Couldn't find file")));
    QVERIFY(SessionInfo::getKasmConfig().isEmpty());
    // Valid JSON, but an array: it has no keys to look up, so the result is empty as well.
    writeKasmFile(R"(["acquisitionId", "A-20240305-101112013UTC"])");
    QVERIFY(SessionInfo::getKasmConfig().isEmpty());
}

void TestSessionInfo::kasmFileNotTrusted_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("symbolic link") << "link";
    QTest::newRow("folder") << "folder";
    QTest::newRow("other owner") << "owner";
}

void TestSessionInfo::kasmFileNotTrusted()
{
    QFETCH(QString, kind);
    // The content would be accepted from an ordinary file, so an empty result can only come from
    // what kind of file it is or who owns it.
    const QByteArray content = R"({"acquisitionId": "A-20240305-101112013UTC"})";
    if (kind == QLatin1String("link")) {
        // The target is a plain file of the same user in the same folder. Being reached through a
        // link is the only reason to refuse it.
        const QString target = m_tempRoot.filePath(QStringLiteral("elsewhere.json"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        QVERIFY(QFile::link(target, kasmPath()));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(kasmPath()));
    } else {
        // Only root may give a file away, so for other users this row is skipped rather than
        // failed.
        if (getuid() != 0)
            QSKIP("giving a file to another user needs root");
        writeKasmFile(content);
        QCOMPARE(::chown(QFile::encodeName(kasmPath()).constData(), 65534, 65534), 0);
    }
    const QRegularExpression warning(QStringLiteral("^SessionInfo::getKasmConfig ignored"));
    QTest::ignoreMessage(QtWarningMsg, warning);
    QVERIFY(SessionInfo::getKasmConfig().isEmpty());
}

// Truncates, so a shorter text leaves no rest of an earlier one. The file is closed when the
// function returns, which flushes the content before a caller goes on to read it.
void TestSessionInfo::writeKasmFile(const QByteArray &content)
{
    QFile file(kasmPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

QString TestSessionInfo::kasmPath() const
{
    // Worked out on each call, so it follows the TMPDIR set in initTestCase(). It has to stay the
    // same path that SessionInfo::getKasmConfig() reads.
    return QDir::tempPath() + QStringLiteral("/zk");
}

// Runs with a QCoreApplication, so no display is needed. The class is declared in a source file,
// so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TestSessionInfo)
#include "tst_sessioninfo.moc"
