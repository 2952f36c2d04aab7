#include "evidencereport/cloudreportrequest.h"

#include "foundation/filesystemutil.h"
#include "foundation/networkutil.h"
#include "session/sessioninfo.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopedPointer>
#include <QUrl>

const QString CloudReportRequest::DeadlineLabel = QStringLiteral("Cloud report");
const QString CloudReportRequest::NotConfigured = QStringLiteral("no report service configured");

// Offline the start-up document names no report service: an optional step
// that is skipped, not a failure.
QString CloudReportRequest::unavailableReason(const QString &endpoint)
{
    return endpoint.trimmed().isEmpty() ? NotConfigured : QString();
}

CloudReportRequest::CloudReportRequest(const SessionInfo *session, const int deadlineMs)
    : m_session(session), m_deadlineMs(deadlineMs)
{
}

CloudReportRequest::Result CloudReportRequest::send(const QString &reportPath,
                                                    const QString &requestPath,
                                                    const QString &endpoint,
                                                    const QByteArray &request) const
{
    const QString unavailable = unavailableReason(endpoint);
    if (!unavailable.isEmpty()) {
        qInfo().noquote() << "report not requested:" << unavailable;
        return {false, unavailable};
    }
    QByteArray answer;
    Result result = exchange(endpoint, request, &answer);
    if (result.ok && !FileSystemUtil::writeToBinFile(reportPath, answer)) {
        result = {false, QStringLiteral("cannot write the report file")};
        qWarning().noquote() << "report Fail" << result.error << reportPath;
    }
    if (!FileSystemUtil::writeToFile(requestPath, QString::fromUtf8(request)))
        qWarning().noquote() << "report request not written" << requestPath;
    return result;
}

CloudReportRequest::Result CloudReportRequest::exchange(const QString &endpoint,
                                                        const QByteArray &request,
                                                        QByteArray *answer) const
{
    const QUrl url(endpoint, QUrl::TolerantMode);
    // The address comes from the downloaded start-up document; the bearer token
    // must not travel in the clear.
    if (!NetworkUtil::isCredentialSafeUrl(url)) {
        const QString error = QStringLiteral("insecure report service address refused");
        qCritical().noquote() << "report Fail" << error
                              << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        return {false, error};
    }
    QNetworkAccessManager manager;
    QNetworkRequest networkRequest(url);
    networkRequest.setRawHeader("json", request.toBase64());
    const QString token = m_session ? m_session->token() : QString();
    networkRequest.setRawHeader("Authorization",
                                QStringLiteral("Bearer %1").arg(token).toUtf8());
    QScopedPointer<QNetworkReply> reply(manager.get(networkRequest));
    NetworkUtil::armServiceDeadline(reply.data(), DeadlineLabel, m_deadlineMs);
    NetworkUtil::waitForFinished(reply.data());
    *answer = reply->readAll();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug().noquote() << "report Fail " << NetworkUtil::errorName(reply->error());
        QString error = reply->property(NetworkUtil::ServiceDeadlineErrorProperty).toString();
        if (error.isEmpty())
            error = QString::fromUtf8(*answer);
        if (error.isEmpty())
            error = reply->errorString();
        qWarning().noquote() << "report Fail" << error;
        return {false, error};
    }
    const QString problem = checkAnswer(*answer);
    if (!problem.isEmpty()) {
        qWarning().noquote() << "report Fail" << problem;
        return {false, problem};
    }
    return {true, QString()};
}

// The service answers with the finished PDF; anything else must not be kept
// under the report's name.
QString CloudReportRequest::checkAnswer(const QByteArray &answer)
{
    if (answer.isEmpty())
        return QStringLiteral("the report service answered without a report");
    if (!answer.startsWith("%PDF-"))
        return QStringLiteral("the report service answered with something other than a PDF");
    return QString();
}
