#include "osint/scrapper.h"

#include "foundation/filesystemutil.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString UserIdMarker = QStringLiteral("\"userID\":\"");
const QString UserVanityMarker = QStringLiteral("\"userVanity\":\"");
const QString GroupIdMarker = QStringLiteral("\"groupID\":\"");
const QString DisplayNameMarker = QStringLiteral("\"data\":{\"name\":\"");
const QString TitleMarker = QStringLiteral("<title>");

// The text after the first marker up to the next stop, as the page has it;
// empty without the marker.
QString textAfter(const QString &html, const QString &marker, QChar stop)
{
    const qsizetype at = html.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    const qsizetype end = html.indexOf(stop, start);
    return end < 0 ? html.mid(start) : html.mid(start, end - start);
}

// A group's page carries the display-name marker of someone else: its name is the title.
QString displayName(const QString &html, const QString &groupId)
{
    if (groupId.isEmpty() && html.contains(DisplayNameMarker))
        return textAfter(html, DisplayNameMarker, QLatin1Char('"'));
    return textAfter(html, TitleMarker, QLatin1Char('<'));
}

} // namespace

QString Scrapper::prefix(const QString &path)
{
    const QString utc = QStringLiteral("UTC");
    const qsizetype at = path.lastIndexOf(utc);
    return at < 0 ? path.left(2) : path.left(at + utc.size());
}

QString Scrapper::profileInfoFile(const QString &base)
{
    return base + QStringLiteral(".fcb_targetprofile.json");
}

QString Scrapper::profileSourceFile(const QString &base)
{
    return base + QStringLiteral(".fcb_targetprofile.txt");
}

void Scrapper::scrapFacebookProfile(const QString &html, const QString &url)
{
    // Without a base the files would land in whatever the working folder is.
    if (outputBase.isEmpty()) {
        qWarning().noquote() << "Scrapper::scrapFacebookProfile no output base";
        return;
    }
    FileSystemUtil::writeToFile(profileSourceFile(outputBase), html);

    const QString userId = textAfter(html, UserIdMarker, QLatin1Char('"'));
    const QString userVanity = textAfter(html, UserVanityMarker, QLatin1Char('"'));
    const QString groupId = textAfter(html, GroupIdMarker, QLatin1Char('"'));
    const QString name = displayName(html, groupId);
    const QJsonObject profile{{QStringLiteral("name"), name},
                              {QStringLiteral("groupID"), groupId},
                              {QStringLiteral("userID"), userId},
                              {QStringLiteral("userVanity"), userVanity},
                              {QStringLiteral("url"), url}};
    FileSystemUtil::writeToFile(profileInfoFile(outputBase),
                                QString::fromUtf8(QJsonDocument(profile).toJson()));

    const QString evidenceId = QFileInfo(outputBase).fileName();
    qInfo().noquote() << "Hidden scraper profile parsed" << "evidence" << evidenceId
                      << "hasName" << !name.isEmpty() << "hasUserId" << !userId.isEmpty()
                      << "hasGroupId" << !groupId.isEmpty() << "hasUserVanity"
                      << !userVanity.isEmpty();
    if (name.isEmpty() && userId.isEmpty() && groupId.isEmpty() && userVanity.isEmpty())
        emit metadataUnavailable(evidenceId, QStringLiteral("profile_fields_not_found"));
}
