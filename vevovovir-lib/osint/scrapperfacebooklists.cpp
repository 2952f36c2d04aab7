#include "osint/scrapper.h"

#include "osint/facebookuserlist.h"

#include "foundation/filesystemutil.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString UsersHeader = QStringLiteral(
    "counter,href,user_id,user_vanity,user_name,targetfriend_id_or_vanity,targetfriend_name");
const QString GroupsHeader = QStringLiteral(
    "counter,href,group_id,group_name,groupmember_id,groupmember_name,other");
const QString FriendsClosingMarker = QStringLiteral("</span></a></div><div class=");
const QString LikesClosingMarker = QStringLiteral("</a></div></span></div>");
const QString GroupItemMarker =
    QStringLiteral("<div data-visualcompletion=\"ignore-dynamic\" role=\"listitem\"");
const QString LinkMarker = QStringLiteral("href=\"");
const QString ScriptDataMarker = QStringLiteral("{\"require\":");

// The target's fields of the profile file under keys; empty strings when the
// file is missing or no JSON object.
QStringList targetFields(const QString &profileFile, const QStringList &keys)
{
    QJsonObject profile;
    if (!profileFile.isEmpty() && QFile::exists(profileFile))
        profile = QJsonDocument::fromJson(FileSystemUtil::readFile(profileFile)).object();
    QStringList fields;
    for (const QString &key : keys)
        fields.append(profile.value(key).toString());
    return fields;
}

// The address after the item's first link marker; empty when there is none or
// it does not close within the item.
QString groupItemLink(QStringView item)
{
    const qsizetype link = item.indexOf(LinkMarker);
    if (link < 0)
        return {};
    const qsizetype start = link + LinkMarker.size();
    const qsizetype end = item.indexOf(QLatin1Char('"'), start + 1);
    return end < 0 ? QString() : item.sliced(start, end - start).toString();
}

// The texts between the item's tags, up to the first one of script data.
QStringList groupItemTexts(QStringView item)
{
    QStringList texts;
    for (;;) {
        const qsizetype open = item.indexOf(QLatin1Char('<'));
        const qsizetype close = item.indexOf(QLatin1Char('>'));
        if (open < 0 || close < 0)
            break;
        const QStringView text = open > close ? item.sliced(close + 1, open - close - 1)
                                              : item.sliced(close + 1);
        if (text.startsWith(ScriptDataMarker))
            break;
        if (!text.isEmpty())
            texts.append(text.toString());
        item = item.sliced(open + 1);
    }
    return texts;
}

} // namespace

void Scrapper::scrapFacebook(const QString &html)
{
    qDebug().noquote() << "scrapFacebook";
    // Without a base there is no profile file of this evidence to read.
    const QString profileFile = outputBase.isEmpty() ? QString() : profileInfoFile(outputBase);
    scrapFacebookUsers(FriendsClosingMarker, html, profileFile, facebookFriends);
    scarpFacebookGroups(GroupItemMarker, html, profileFile, facebookGroups);
    scrapFacebookUsers(LikesClosingMarker, html, profileFile, facebookLikes);
    scrapFacebookPosts(html);
}

void Scrapper::scrapFacebookUsers(const QString &closingMarker, QStringView html,
                                  const QString &profileFile, data &list)
{
    list.header = UsersHeader;
    const QStringList target = targetFields(
        profileFile, {QStringLiteral("userID"), QStringLiteral("userVanity"),
                      QStringLiteral("name")});
    const QList<FacebookUserList::Row> rows =
        FacebookUserList::rows(html, closingMarker, FacebookUserList::threadCount());
    for (const FacebookUserList::Row &row : rows) {
        if (!row.whole)
            continue;
        const QString id = idFromHref(row.link);
        list.add(id, QStringList{row.link} + target + QStringList{id, row.name});
    }
}

void Scrapper::scarpFacebookGroups(const QString &itemMarker, QString html,
                                   const QString &profileFile, data &list)
{
    const QStringList target =
        targetFields(profileFile, {QStringLiteral("groupID"), QStringLiteral("name")});
    list.header = GroupsHeader;
    if (itemMarker.isEmpty())
        return;
    const QList<QStringView> items = QStringView(html).split(itemMarker);
    for (qsizetype i = 1; i < items.size(); ++i) {
        const QString link = groupItemLink(items.at(i));
        if (link.isEmpty())
            continue;
        const QString id = idFromHref(link);
        if (list.ids.contains(id))
            continue;
        QStringList row = QStringList{link} + target + QStringList{id};
        const QStringList texts = groupItemTexts(items.at(i));
        if (!texts.isEmpty())
            row.append(texts.first());
        if (texts.size() > 1)
            row.append(texts.sliced(1).join(QLatin1Char(',')));
        list.add(id, row);
    }
}
