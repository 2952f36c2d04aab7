/*
 * Reads the authority's address and CA file from the configuration, checks them and, on apply,
 * copies them into the process-wide defaults of TimestampRequestOptions. The same address check
 * serves loading and callers that want a message to show. The remaining functions phrase why
 * something was not stamped and put that note into a summary.
 */
#include "timestampauthority.h"

#include "foundation/filesystemutil.h"
#include "timestamping/timestamprequestoptions.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

const QString TimestampAuthority::UrlKey = QStringLiteral("timestampAuthorityUrl");
const QString TimestampAuthority::CaFileKey = QStringLiteral("timestampAuthorityCaFile");
const QString TimestampAuthority::SummaryNoteKey = QStringLiteral("RFC 3161 Time-stamp");

TimestampAuthority TimestampAuthority::fromConfiguration(const QJsonObject &configuration)
{
    // A missing or mistyped member becomes an empty object, and its texts then read as empty,
    // which means no authority.
    const QJsonObject general = configuration.value(QLatin1String("general")).toObject();
    TimestampAuthority authority;
    authority.url = general.value(UrlKey).toString().trimmed();
    authority.caFile = general.value(CaFileKey).toString().trimmed();
    // An address the settings window would refuse names none.
    if (!urlProblem(authority.url).isEmpty()) {
        qWarning().noquote() << "Ignoring the time-stamp authority setting" << authority.url
                             << "(not an http or https address); none is named";
        // Only the address is cleared; caFile keeps its value, yet isNamed() is now false and
        // applyWhenNamed() does nothing.
        authority.url.clear();
    }
    return authority;
}

void TimestampAuthority::applyWhenNamed() const
{
    if (isNamed())
        apply();
}

void TimestampAuthority::apply() const
{
    // Both values are replaced together, so an empty caFile also clears the one set before.
    TimestampRequestOptions::DefaultUrl = url;
    TimestampRequestOptions::DefaultCaFile = caFile;
}

QString TimestampAuthority::urlProblem(const QString &url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return {};
    const QUrl address(text, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QCoreApplication::translate("TimestampAuthority",
                                           "Not an http or https address");
    return {};
}

QString TimestampAuthority::caFileProblem(const QString &path)
{
    const QString text = path.trimmed();
    // A directory is refused too, since isFile() is true only for a file or a link to one.
    if (text.isEmpty() || QFileInfo(text).isFile())
        return {};
    return QCoreApplication::translate("TimestampAuthority", "File not found");
}

QString TimestampAuthority::notStampedText(const QString &reason)
{
    return QCoreApplication::translate("TimestampAuthority", "not time-stamped: %1").arg(reason);
}

QString TimestampAuthority::notStampedText(const TimestampRequestTiming &timing)
{
    // With an empty reason and the outcome "timeout" the text ends in "timeout".
    return notStampedText(timing.reason.isEmpty() ? timing.outcome : timing.reason);
}

QString TimestampAuthority::noAuthorityText()
{
    return QCoreApplication::translate("TimestampAuthority",
                                       "not time-stamped: no authority configured");
}

bool TimestampAuthority::defaultNamed()
{
    return !TimestampRequestOptions::DefaultUrl.trimmed().isEmpty();
}

bool TimestampAuthority::noteInSummaryWhenNone(const QString &summary)
{
    // With an authority named, the summary is left untouched and the call counts as a success.
    if (defaultNamed())
        return true;
    QJsonObject document = QJsonDocument::fromJson(FileSystemUtil::readFile(summary)).object();
    // Inserting replaces an earlier note, so a repeated call leaves a single one.
    document.insert(SummaryNoteKey, noAuthorityText());
    // An empty path gives false before any write is tried.
    return !summary.isEmpty()
           && FileSystemUtil::writeToFile(summary,
                                          QString::fromUtf8(QJsonDocument(document).toJson()));
}
