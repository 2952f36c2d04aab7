/*
 * Holds the data of one session and fills it from three sources. The constructor starts with
 * default ids, then takes names from the system account or, in a cloud session, loads the
 * hosted-session file; readFromSession() later overlays what the environment provides. Both
 * loaders go through the setters, which signal real changes and, for ids, refuse on a frozen copy.
 * Order matters: a new acquisition id clears the capture target, so the target has to be read
 * after the id. The private copying constructor makes the frozen snapshots.
 */
#include "session/sessioninfo.h"

#include "foundation/filesystemutil.h"
#include "foundation/hash.h"
#include "foundation/timestamp.h"
#include "session/accountname.h"
#include "session/identifiers.h"
#include "foundation/systemvars.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <optional>

#include <unistd.h>

namespace {

// Keys of QObject dynamic properties. The capture target has no member fields; it is written and
// read under these names, and the frozen copy carries it over by listing the dynamic properties.
const char ProcessProperty[] = "screenCaptureProcessName";
const char TitleProperty[] = "screenCaptureWindowTitle";
const char MonitorProperty[] = "screenCaptureMonitorName";
const char ResolutionProperty[] = "screenCaptureMonitorResolution";

const QString CasePrefix = QStringLiteral("C-");
const QString AcquisitionPrefix = QStringLiteral("A-");

// Stores value when it differs; the caller emits the change signal.
bool assignIfChanged(QString &member, const QString &value)
{
    // QString treats null and empty as equal, so replacing one with the other counts as no change
    // and causes no signal.
    if (member == value)
        return false;
    member = value;
    return true;
}

std::optional<QString> environmentValue(const QString &name)
{
    // A variable that is set but empty yields an empty text, not nullopt. Callers rely on the
    // difference: empty overwrites the current value, absent leaves it alone.
    const QByteArray key = name.toLocal8Bit();
    if (!qEnvironmentVariableIsSet(key.constData()))
        return std::nullopt;
    return qEnvironmentVariable(key.constData());
}

// Writes the value itself to the log, so a secret must not be passed through here;
// readFromSession() logs the token's name by hand for that reason.
void logApplied(const QString &name, const QString &value)
{
    qDebug().noquote() << QStringLiteral("Readed %1 %2").arg(name, value);
}

// Another user's file, a link or a folder could feed us a forged session.
bool isTrustedKasmFile(const QFileInfo &info)
{
    // Has to come before exists(), which follows links: a link to a missing target would otherwise
    // count as a missing file and be accepted.
    if (info.isSymLink())
        return false;
    // A missing file passes, since it simply leads to an empty configuration later; one that
    // exists must be a regular file owned by the real user id of this process.
    return !info.exists() || (info.isFile() && info.ownerId() == getuid());
}

} // namespace

SessionInfo::SessionInfo(const QString &version, const QString &releaseDate, QObject *parent)
    : QObject(parent)
    , m_version(version)
    , m_releaseDate(releaseDate)
    , m_userEmail(QLatin1String(DefaultUserEmail))
    , m_caseId(QLatin1String(DefaultCaseId))
    , m_acquisitionId(QLatin1String(DefaultAcquisitionId))
    , m_sessionStart(TimeStamp::RawUTC())
{
    // The cloud flag must be settled before a SessionInfo is constructed, because it decides here
    // which source is used. Hosted sessions skip the account lookup, so their surname stays empty
    // until something sets it.
    if (SystemVars::GetInstance()->cloudSession) {
        readFromKasm();
        return;
    }
    // No account service names the investigator here: the system account
    // does, until the case manager's hand-off says otherwise.
    const QString account = AccountName::ofCurrentUser();
    m_userName = AccountName::firstNames(account);
    m_userSurname = AccountName::surname(account);
}

// QObject cannot be copied, so each field is listed by hand: a field added to the class must be
// added here too, or snapshots silently lose it. The four ids come from the argument, the rest
// from the other session. There is no parent, because the shared pointer owns the object.
SessionInfo::SessionInfo(const SessionInfo &other, const SessionIds &ids)
    : QObject(nullptr)
    , m_telemetrySessionId(other.m_telemetrySessionId)
    , m_evidenceId(ids.evidenceId)
    , m_version(other.m_version)
    , m_token(other.m_token)
    , m_releaseDate(other.m_releaseDate)
    , m_userName(other.m_userName)
    , m_userSurname(other.m_userSurname)
    , m_userEmail(ids.userEmail)
    , m_caseId(ids.caseId)
    , m_acquisitionId(ids.acquisitionId)
    , m_acquisitionName(other.m_acquisitionName)
    , m_acquisitionStart(other.m_acquisitionStart)
    , m_acquisitionType(other.m_acquisitionType)
    , m_acquisitionComment(other.m_acquisitionComment)
    , m_sessionStart(other.m_sessionStart)
    , m_sessionEnd(other.m_sessionEnd)
    , m_evidenceType(other.m_evidenceType)
    , m_acquisitionReview(other.m_acquisitionReview)
    , m_frozen(true)
{
    // The screen-capture target is kept in dynamic properties.
    for (const QByteArray &name : other.dynamicPropertyNames())
        setProperty(name.constData(), other.property(name.constData()));
}

SessionIds SessionInfo::ids() const
{
    // Filled by position: e-mail, case, acquisition, evidence. All four are QString, so a changed
    // order in SessionIds would still compile and mix them up.
    return {m_userEmail, m_caseId, m_acquisitionId, m_evidenceId};
}

QSharedPointer<SessionInfo> SessionInfo::frozen(const SessionIds &ids) const
{
    // Uses new because the copying constructor is private and QSharedPointer::create could not
    // reach it.
    return QSharedPointer<SessionInfo>(new SessionInfo(*this, ids));
}

QSharedPointer<SessionInfo> SessionInfo::frozen() const
{
    return frozen(ids());
}

bool SessionInfo::isFrozen() const
{
    return m_frozen;
}

bool SessionInfo::acceptsIdChange(const char *setter) const
{
    // The setter's name serves the warning alone. Freezing protects the ids; setters of names,
    // comment or token do not ask here and still work on a frozen copy.
    if (m_frozen)
        qWarning() << "A frozen session keeps its ids; refused" << setter;
    return !m_frozen;
}

QString SessionInfo::versionText(const QString &programVersion)
{
    // Program version 1.2 becomes "C1.2" in a cloud session and "D1.2" elsewhere.
    const QString prefix = SystemVars::GetInstance()->cloudSession ? QStringLiteral("C")
                                                                    : QStringLiteral("D");
    return prefix + programVersion;
}

QString SessionInfo::userName() const { return m_userName; }
QString SessionInfo::userSurname() const { return m_userSurname; }

QString SessionInfo::investigatorName() const
{
    // The outer trim removes the joining blank when one part is empty: "Ann " and "" give "Ann".
    return (m_userName.trimmed() + QLatin1Char(' ') + m_userSurname.trimmed()).trimmed();
}
QString SessionInfo::userEmail() const { return m_userEmail; }
QString SessionInfo::version() const { return m_version; }
QString SessionInfo::releaseDate() const { return m_releaseDate; }
QString SessionInfo::token() const { return m_token; }
QString SessionInfo::telemetrySessionId() const { return m_telemetrySessionId; }
QString SessionInfo::evidenceId() const { return m_evidenceId; }
QString SessionInfo::caseId() const { return m_caseId; }
QString SessionInfo::acquisitionId() const { return m_acquisitionId; }
QString SessionInfo::acquisitionName() const { return m_acquisitionName; }
QString SessionInfo::acquisitionStart() const { return m_acquisitionStart; }
QString SessionInfo::acquisitionType() const { return m_acquisitionType; }
QString SessionInfo::acquisitionComment() const { return m_acquisitionComment; }
QString SessionInfo::sessionStart() const { return m_sessionStart; }
QString SessionInfo::sessionEnd() const { return m_sessionEnd; }
Enums::EvidenceType SessionInfo::evidenceType() const { return m_evidenceType; }
bool SessionInfo::isAcquisitionReview() const { return m_acquisitionReview; }

bool SessionInfo::isWin() const
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

bool SessionInfo::isKasm() const
{
    return SystemVars::GetInstance()->cloudSession;
}

void SessionInfo::setUserName(const QString &value)
{
    if (assignIfChanged(m_userName, value))
        emit userNameChanged();
}

void SessionInfo::setUserSurname(const QString &value)
{
    if (assignIfChanged(m_userSurname, value))
        emit userSurnameChanged();
}

void SessionInfo::setUserEmail(const QString &value)
{
    // The frozen check stands first so that && stops before anything is stored. It therefore warns
    // even when the value equals the current one.
    if (acceptsIdChange("setUserEmail") && assignIfChanged(m_userEmail, value))
        emit userEmailChanged();
}

void SessionInfo::setCaseId(const QString &value)
{
    if (acceptsIdChange("setCaseId") && assignIfChanged(m_caseId, value))
        emit caseIdChanged();
}

void SessionInfo::setAcquisitionId(const QString &value)
{
    // Setting the same id again returns early and so keeps the capture target already chosen.
    if (!acceptsIdChange("setAcquisitionId") || m_acquisitionId == value)
        return;
    // The capture target belongs to the acquisition it was chosen for.
    setScreenCaptureDetails(QString(), QString(), QString(), QString(), QString());
    // Stored after the target is cleared, so a slot on acquisitionIdChanged does not meet the new
    // id together with the old target.
    m_acquisitionId = value;
    emit acquisitionIdChanged();
}

void SessionInfo::setAcquisitionName(const QString &value)
{
    if (assignIfChanged(m_acquisitionName, value))
        emit acquisitionNameChanged();
}

void SessionInfo::setAcquisitionType(const QString &value)
{
    if (assignIfChanged(m_acquisitionType, value))
        emit acquisitionTypeChanged();
}

void SessionInfo::setAcquisitionComment(const QString &value)
{
    if (assignIfChanged(m_acquisitionComment, value))
        emit acquisitionCommentChanged();
}

void SessionInfo::setSessionEnd(const QString &value)
{
    if (assignIfChanged(m_sessionEnd, value))
        emit sessionEndChanged();
}

void SessionInfo::setEvidenceId(const QString &value)
{
    if (acceptsIdChange("setEvidenceId") && assignIfChanged(m_evidenceId, value))
        emit evidenceIdChanged();
}

void SessionInfo::setToken(const QString &value)
{
    // The result is dropped because the token has no change signal; the same holds for the
    // telemetry id below.
    assignIfChanged(m_token, value);
}

void SessionInfo::setTelemetrySessionId(const QString &value)
{
    assignIfChanged(m_telemetrySessionId, value);
}

void SessionInfo::setEvidenceType(const Enums::EvidenceType value)
{
    m_evidenceType = value;
}

void SessionInfo::setIsAcquisitionReview(const bool review, const QString &caseId,
                                         const QString &acquisitionId)
{
    if (!acceptsIdChange("setIsAcquisitionReview"))
        return;
    // Writes the fields directly instead of calling the setters. Unlike setAcquisitionId(), this
    // leaves the capture target as it is.
    m_acquisitionReview = review;
    m_caseId = caseId;
    m_acquisitionId = acquisitionId;
}

void SessionInfo::setScreenCaptureDetails(const QString &mode, const QString &processName,
                                          const QString &windowTitle,
                                          const QString &monitorName,
                                          const QString &monitorResolution)
{
    // The comparison is exact. An empty or unknown mode makes both flags false and empties all
    // four texts, which is how setAcquisitionId() clears the target.
    const bool window = mode == QLatin1String("window");
    const bool monitor = mode == QLatin1String("screen") || mode == QLatin1String("region");
    // Values that do not fit the mode are dropped, so window and monitor details are not both
    // filled after this call. With "region", a process name passed in is stored as empty.
    setProperty(ProcessProperty, window ? processName : QString());
    setProperty(TitleProperty, window ? windowTitle : QString());
    setProperty(MonitorProperty, monitor ? monitorName : QString());
    setProperty(ResolutionProperty, monitor ? monitorResolution : QString());
}

void SessionInfo::setScreenCaptureDetails(const QString &mode, const QString &processName,
                                          const QString &windowTitle)
{
    // Suits window captures: with "screen" or "region" this form records no monitor, since both
    // monitor texts are passed empty.
    setScreenCaptureDetails(mode, processName, windowTitle, QString(), QString());
}

QString SessionInfo::screenCaptureProcessName() const { return textProperty(ProcessProperty); }
QString SessionInfo::screenCaptureWindowTitle() const { return textProperty(TitleProperty); }
QString SessionInfo::screenCaptureMonitorName() const { return textProperty(MonitorProperty); }

QString SessionInfo::screenCaptureMonitorResolution() const
{
    return textProperty(ResolutionProperty);
}

bool SessionInfo::hasAppWindowCapture() const
{
    // One of the two texts is enough, so a window without a title still counts through its process
    // name.
    return !screenCaptureProcessName().isEmpty() || !screenCaptureWindowTitle().isEmpty();
}

bool SessionInfo::hasMonitorCapture() const
{
    return !screenCaptureMonitorName().isEmpty() || !screenCaptureMonitorResolution().isEmpty();
}

QString SessionInfo::screenCaptureDescription() const
{
    // Both values go into one arg() call, which replaces the markers in a single pass: a process
    // name containing "%2" is kept literally instead of receiving the title.
    if (hasAppWindowCapture()) {
        return QStringLiteral("Process: %1; Window title: %2")
            .arg(screenCaptureProcessName(), screenCaptureWindowTitle());
    }
    if (hasMonitorCapture()) {
        // For example "HDMI-1" and "1920x1080" give "Monitor: HDMI-1; Resolution: 1920x1080 px".
        // If just one is known, the other place stays blank.
        return QStringLiteral("Monitor: %1; Resolution: %2 px")
            .arg(screenCaptureMonitorName(), screenCaptureMonitorResolution());
    }
    return QString();
}

QString SessionInfo::userEmailForFile() const
{
    // Depends on the e-mail alone, so changing the e-mail also changes the folder name derived
    // from it.
    return Hash::crc(m_userEmail);
}

void SessionInfo::readFromSession()
{
    const SystemVars *vars = SystemVars::GetInstance();
    // Just the exact text "1" turns review on; another value, even an empty one, turns it off, and
    // an absent variable leaves the flag unchanged.
    if (const auto review = environmentValue(vars->isReviewEnv)) {
        m_acquisitionReview = *review == QLatin1String("1");
        logApplied(vars->isReviewEnv, *review);
    }
    applyIdentifier(vars->caseIdEnv, CasePrefix, &SessionInfo::setCaseId);
    // Must run before readCaptureDetails(): a changed acquisition id clears the capture target, so
    // the other order would wipe out what was just read.
    applyIdentifier(vars->acqIdEnv, AcquisitionPrefix, &SessionInfo::setAcquisitionId);
    applyText(vars->acqTypeEnv, &SessionInfo::setAcquisitionType);
    readCaptureDetails();
    if (const auto start = environmentValue(vars->acqStartedAtEnv)) {
        // The start time has no setter and no signal, so it is stored directly and its text is not
        // checked.
        m_acquisitionStart = *start;
        logApplied(vars->acqStartedAtEnv, *start);
    }
    applyText(vars->acqNameEnv, &SessionInfo::setAcquisitionName);
    applyText(vars->userNameEnv, &SessionInfo::setUserName);
    applyText(vars->userSurnameEnv, &SessionInfo::setUserSurname);
    applyText(vars->userEmailEnv, &SessionInfo::setUserEmail);
    if (const auto token = environmentValue(vars->tokenEnv)) {
        setToken(*token);
        // The token is a credential: its line carries the name alone.
        qDebug().noquote() << QStringLiteral("Readed %1").arg(vars->tokenEnv);
    }
    applyText(vars->telemetrySessionIdEnv, &SessionInfo::setTelemetrySessionId);
}

void SessionInfo::readFromKasm()
{
    // An unusable file gives an empty object. The lines below still run then: the texts read from
    // it become empty, while the acquisition id keeps its former value.
    const QJsonObject config = getKasmConfig();
    // Keys only: the object carries the access token.
    qDebug() << "readFromKasm" << config.keys();
    // toString() gives an empty text for a missing key or a value that is not a string, and the
    // identifier check then rejects it.
    const QString acquisitionId = config.value(QLatin1String("acquisitionId")).toString();
    if (Identifiers::isIdentifier(acquisitionId, AcquisitionPrefix))
        setAcquisitionId(acquisitionId);
    else
        qWarning() << "readFromKasm ignored acquisitionId: not an acquisition identifier";
    SystemVars::GetInstance()->setLocale(config.value(QLatin1String("language")).toString());
    setAcquisitionComment(config.value(QLatin1String("comment")).toString());
    setAcquisitionName(config.value(QLatin1String("acquisitionName")).toString());
    // The investigator's name goes into the first-name field as a whole; investigatorName() trims
    // the blank left by an empty surname.
    setUserName(config.value(QLatin1String("investigator")).toString());
    // The fixed case id lacks the "C-" identifier form, so it goes straight to the setter;
    // applyIdentifier() would refuse it.
    setCaseId(QLatin1String(CloudCaseId));
    setToken(config.value(QLatin1String("token")).toString());
    setUserEmail(QLatin1String(CloudUserEmail));
}

QJsonObject SessionInfo::getKasmConfig()
{
    const QString path = QDir::tempPath() + QLatin1Char('/') + QLatin1String(KasmFileName);
    if (!isTrustedKasmFile(QFileInfo(path))) {
        qWarning() << "SessionInfo::getKasmConfig ignored a hosted-session file that is not"
                      " a regular file of the current user:"
                   << path;
        return QJsonObject();
    }
    // Text that is not valid JSON, or whose top level is an array, also ends as an empty object
    // here.
    return QJsonDocument::fromJson(FileSystemUtil::readFile(path)).object();
}

QString SessionInfo::textProperty(const char *name) const
{
    // A property that was not set yields an invalid QVariant, which reads as an empty text, so a
    // fresh session reports no capture target.
    return property(name).toString();
}

void SessionInfo::applyIdentifier(const QString &variable, const QString &prefix,
                                  void (SessionInfo::*setter)(const QString &))
{
    // Absent and malformed values both leave the current id in place, but only a malformed one is
    // reported. The prefix keeps the kinds apart: "C-20221029-152129692UTC" is refused as an
    // acquisition id.
    const auto value = environmentValue(variable);
    if (!value)
        return;
    if (!Identifiers::isIdentifier(*value, prefix)) {
        // Names the variable without its value, since the rejected text could be anything.
        qWarning().noquote() << QStringLiteral("readFromSession ignored %1: not an identifier")
                                    .arg(variable);
        return;
    }
    (this->*setter)(*value);
    logApplied(variable, *value);
}

void SessionInfo::applyText(const QString &variable,
                            void (SessionInfo::*setter)(const QString &))
{
    // Takes the text unchecked. A variable set to nothing clears the field, while an absent one
    // keeps it, for instance the name taken from the system account.
    if (const auto value = environmentValue(variable)) {
        (this->*setter)(*value);
        logApplied(variable, *value);
    }
}

void SessionInfo::readCaptureDetails()
{
    // Absent variables read as empty texts: the call always resets the target.
    const auto read = [](const char *name) {
        // The names are char constants while environmentValue() and logApplied() take QString, so
        // one conversion serves both.
        const QString variable = QLatin1String(name);
        const auto value = environmentValue(variable);
        if (value)
            logApplied(variable, *value);
        return value.value_or(QString());
    };
    // Read one by one: argument evaluation order would scramble the log.
    const QString mode = read(CaptureModeEnvironment);
    const QString process = read(CaptureProcessEnvironment);
    const QString title = read(CaptureTitleEnvironment);
    const QString monitor = read(CaptureMonitorEnvironment);
    const QString resolution = read(CaptureResolutionEnvironment);
    // The mode decides what survives: with "window", a monitor name in the environment has been
    // logged above but is stored as empty.
    setScreenCaptureDetails(mode, process, title, monitor, resolution);
}
