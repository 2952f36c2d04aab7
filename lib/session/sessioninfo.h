#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"
#include "session/sessionids.h"

#include <QJsonObject>
#include <QObject>
#include <QSharedPointer>
#include <QString>

// The session of one program run: investigator, current case, acquisition and
// evidence, screen-capture target, version. Filled from the environment
// handed over by the case manager and, in a hosted cloud session, from the
// hosted-session file. Lives on the main thread; work on another thread is
// handed a frozen copy, made before it starts.
class NORVALIB_EXPORT SessionInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userNameChanged)
    Q_PROPERTY(QString userSurname READ userSurname WRITE setUserSurname
                   NOTIFY userSurnameChanged)
    Q_PROPERTY(QString userEmail READ userEmail WRITE setUserEmail NOTIFY userEmailChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString releaseDate READ releaseDate CONSTANT)
    Q_PROPERTY(bool isWin READ isWin CONSTANT)
    Q_PROPERTY(QString evidenceId READ evidenceId WRITE setEvidenceId NOTIFY evidenceIdChanged)
    Q_PROPERTY(QString caseId READ caseId WRITE setCaseId NOTIFY caseIdChanged)
    Q_PROPERTY(QString acquisitionId READ acquisitionId WRITE setAcquisitionId
                   NOTIFY acquisitionIdChanged)
    Q_PROPERTY(QString acquisitionType READ acquisitionType WRITE setAcquisitionType
                   NOTIFY acquisitionTypeChanged)
    Q_PROPERTY(QString acquisitionName READ acquisitionName WRITE setAcquisitionName
                   NOTIFY acquisitionNameChanged)
    Q_PROPERTY(QString acquisitionComment READ acquisitionComment WRITE setAcquisitionComment
                   NOTIFY acquisitionCommentChanged)
    Q_PROPERTY(QString sessionStart READ sessionStart CONSTANT)
    Q_PROPERTY(bool isKasm READ isKasm CONSTANT)
    Q_PROPERTY(QString sessionEnd READ sessionEnd WRITE setSessionEnd NOTIFY sessionEndChanged)

public:
    // Capture-information variables of the environment hand-off.
    static constexpr char CaptureModeEnvironment[] = "NORVA_CAPTURE_INFO_MODE";
    static constexpr char CaptureProcessEnvironment[] = "NORVA_CAPTURE_INFO_PROCESS_NAME";
    static constexpr char CaptureTitleEnvironment[] = "NORVA_CAPTURE_INFO_WINDOW_TITLE";
    static constexpr char CaptureMonitorEnvironment[] = "NORVA_CAPTURE_INFO_MONITOR_NAME";
    static constexpr char CaptureResolutionEnvironment[] =
        "NORVA_CAPTURE_INFO_MONITOR_RESOLUTION";

    // E-mail when none is handed over, and the one of hosted sessions; each
    // names the user folder of its sessions through its CRC-32.
    static constexpr char DefaultUserEmail[] = "investigator@sablonet.invalid";
    static constexpr char CloudUserEmail[] = "cloud@sablonet.invalid";
    static constexpr char CloudCaseId[] = "Sablonet Cloud";
    static constexpr char DefaultCaseId[] = "C-20221029-152129692UTC";
    static constexpr char DefaultAcquisitionId[] = "A-20221029-152129692UTC";
    // Name of the hosted-session file in the system's temporary folder.
    static constexpr char KasmFileName[] = "zk";

    SessionInfo(const QString &version, const QString &releaseDate,
                QObject *parent = nullptr);

    // "C" in a hosted cloud session, "D" otherwise, then the program version.
    static QString versionText(const QString &programVersion);

    SessionIds ids() const;
    // Every value of the session, the screen-capture target included, in an
    // object of its own with these ids, which never change afterwards: later
    // changes of this session do not reach it, and a setter of an id on it
    // is refused.
    QSharedPointer<SessionInfo> frozen(const SessionIds &ids) const;
    QSharedPointer<SessionInfo> frozen() const;
    bool isFrozen() const;

    QString userName() const;
    QString userSurname() const;
    // First names and surname with one blank between; no blank at the ends.
    QString investigatorName() const;
    QString userEmail() const;
    QString version() const;
    QString releaseDate() const;
    QString token() const;
    QString telemetrySessionId() const;
    QString evidenceId() const;
    QString caseId() const;
    QString acquisitionId() const;
    QString acquisitionName() const;
    QString acquisitionStart() const;
    QString acquisitionType() const;
    QString acquisitionComment() const;
    QString sessionStart() const;
    QString sessionEnd() const;
    Enums::EvidenceType evidenceType() const;
    bool isAcquisitionReview() const;
    bool isWin() const;
    bool isKasm() const;

    void setUserName(const QString &value);
    void setUserSurname(const QString &value);
    void setUserEmail(const QString &value);
    void setCaseId(const QString &value);
    // A different id first clears the screen-capture target.
    void setAcquisitionId(const QString &value);
    void setAcquisitionName(const QString &value);
    void setAcquisitionType(const QString &value);
    void setAcquisitionComment(const QString &value);
    void setSessionEnd(const QString &value);
    void setEvidenceId(const QString &value);
    void setToken(const QString &value);
    void setTelemetrySessionId(const QString &value);
    void setEvidenceType(const Enums::EvidenceType value);
    // Stores all three without signals.
    void setIsAcquisitionReview(const bool review, const QString &caseId,
                                const QString &acquisitionId);

    // mode "window" records process and title, "screen" or "region" monitor
    // and resolution; all four are rewritten on every call.
    void setScreenCaptureDetails(const QString &mode, const QString &processName,
                                 const QString &windowTitle, const QString &monitorName,
                                 const QString &monitorResolution);
    void setScreenCaptureDetails(const QString &mode, const QString &processName,
                                 const QString &windowTitle);
    QString screenCaptureProcessName() const;
    QString screenCaptureWindowTitle() const;
    QString screenCaptureMonitorName() const;
    QString screenCaptureMonitorResolution() const;
    bool hasAppWindowCapture() const;
    bool hasMonitorCapture() const;
    QString screenCaptureDescription() const;

    // Name of the user folder: CRC-32 of the e-mail.
    QString userEmailForFile() const;

    // Loads the session from the environment handed over by the case manager.
    void readFromSession();
    // Loads the session from the hosted-session file.
    void readFromKasm();
    // The hosted-session file's object; empty when it is missing, not ours,
    // a link, or not a JSON object.
    static QJsonObject getKasmConfig();

signals:
    void sessionEndChanged();
    void caseIdChanged();
    void acquisitionIdChanged();
    void acquisitionNameChanged();
    void acquisitionCommentChanged();
    void ipChanged();
    void countryChanged();
    void userNameChanged();
    void pulsesrcDeviceChanged();
    void userSurnameChanged();
    void ipAcquired(bool acquired);
    void evidenceIdChanged();
    void userEmailChanged();
    void acquisitionTypeChanged();

private:
    SessionInfo(const SessionInfo &other, const SessionIds &ids);
    // False, with a warning, on a frozen session.
    bool acceptsIdChange(const char *setter) const;
    QString textProperty(const char *name) const;
    // Applies an environment value only when it has the identifier form.
    void applyIdentifier(const QString &variable, const QString &prefix,
                         void (SessionInfo::*setter)(const QString &));
    void applyText(const QString &variable, void (SessionInfo::*setter)(const QString &));
    void readCaptureDetails();

    QString m_telemetrySessionId;
    QString m_evidenceId;
    QString m_version;
    QString m_token;
    QString m_releaseDate;
    QString m_userName;
    QString m_userSurname;
    QString m_userEmail;
    QString m_caseId;
    QString m_acquisitionId;
    QString m_acquisitionName;
    QString m_acquisitionStart;
    QString m_acquisitionType;
    QString m_acquisitionComment;
    QString m_sessionStart;
    QString m_sessionEnd;
    Enums::EvidenceType m_evidenceType = Enums::EvidenceType::Unknown;
    bool m_acquisitionReview = false;
    bool m_frozen = false;
};
