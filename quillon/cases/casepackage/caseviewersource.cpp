/*
 * Finds the case viewer ZIP for a package by asking the content service for the current version
 * and keeping one cached ZIP per version. localCopy() drives the sequence: the version is fetched
 * and checked before it becomes part of a path, and a download happens only if that path does not
 * exist. The version is requested on each call, so without an answer the viewer is left out even
 * when a cached ZIP exists.
 */
#include "cases/casepackage/caseviewersource.h"

#include "foundation/filesystemutil.h"
#include "foundation/networkutil.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

CaseViewerSource::CaseViewerSource(const QString &contentBase, const QString &appDataDir)
    : m_contentBase(contentBase), m_appDataDir(appDataDir)
{
}

// "1.4.2" passes; an empty text, "1.4/2" or ".." does not.
bool CaseViewerSource::isSafeVersion(const QString &version)
{
    // Anchored as a whole: "$" alone would let a trailing line feed through.
    static const QRegularExpression allowed(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9._-]+")));
    return version != QLatin1String(".") && version != QLatin1String("..")
           && allowed.match(version).hasMatch();
}

// The body is returned untrimmed, so a version served with a final line feed is refused by
// isSafeVersion(). The base address must end in a slash, because the path is appended directly.
QString CaseViewerSource::fetchVersion() const
{
    const QString address = QStringLiteral("%1installers/case-viewer.version").arg(m_contentBase);
    if (!NetworkUtil::isCredentialSafeUrl(QUrl(address))) {
        qWarning().noquote() << "Case viewer left out: its address is neither https nor loopback"
                             << address;
        return {};
    }
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    const QByteArray body = NetworkUtil::GetResponse(address, error, RequestTimeoutMs);
    // An error page's body is no version.
    return error == QNetworkReply::NoError ? QString::fromUtf8(body) : QString();
}

// Reports nothing on failure; the file is then simply not written and the caller meets a missing
// path.
void CaseViewerSource::download(const QString &localCopy) const
{
    if (!QDir().mkpath(QFileInfo(localCopy).path()))
        return;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    const QByteArray body = NetworkUtil::GetResponse(
        QStringLiteral("%1installers/case-viewer.zip").arg(m_contentBase), error, RequestTimeoutMs);
    if (error == QNetworkReply::NoError && !body.isEmpty())
        FileSystemUtil::writeToBinFile(localCopy, body);
}

QString CaseViewerSource::localCopy() const
{
    const QString version = fetchVersion();
    if (version.isEmpty())
        return {};
    if (!isSafeVersion(version)) {
        qWarning().noquote() << "Case viewer left out: the offered version is no folder name"
                             << version.left(80);
        return {};
    }
    const QString path = m_appDataDir + QStringLiteral("/installers/") + version
                         + QStringLiteral("/case-viewer.zip");
    if (!QFileInfo::exists(path))
        download(path);
    return path;
}
