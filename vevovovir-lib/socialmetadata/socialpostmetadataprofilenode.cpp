#include "socialmetadata/socialpostmetadata.h"

// The profile-node test: whether a user object of the page is the very profile
// named by the document URL, so that a profile document never takes the
// counters or texts of another user shown on the same page.

bool SocialPostMetadata::profileUserMatchesTarget(const QJsonObject &object,
                                                  const QJsonObject &target)
{
    const QString platform = target.value(QLatin1String("platform")).toString();
    if (platform == QLatin1String("tiktok"))
        return tiktokUserMatchesTarget(object, target);
    if (platform != QLatin1String("facebook") && platform != QLatin1String("instagram"))
        return false;
    const QString id = profileNumericId(object, platform);
    if (id.isEmpty())
        return false;
    if (target.contains(QLatin1String("id")) && target.value(QLatin1String("id")) != id)
        return false;
    QString userName;
    if (!profileUserName(object, target, &userName))
        return false;
    if (platform == QLatin1String("instagram"))
        return !userName.isEmpty() && object.value(QLatin1String("full_name")).isString();
    return facebookUserMatchesTarget(object, target, id, userName);
}

bool SocialPostMetadata::tiktokUserMatchesTarget(const QJsonObject &object,
                                                 const QJsonObject &target)
{
    const QJsonValue userValue = object.value(QLatin1String("user"));
    if (!userValue.isObject())
        return false;
    const QJsonObject user = userValue.toObject();
    const QJsonValue id = user.value(QLatin1String("id"));
    if (!id.isString() || !isPositiveDecimal(id.toString()))
        return false;
    if (target.contains(QLatin1String("id")) && target.value(QLatin1String("id")) != id)
        return false;
    const QJsonValue uniqueId = user.value(QLatin1String("uniqueId"));
    if (!uniqueId.isString() || !isValidUsername(uniqueId.toString(), QStringLiteral("tiktok")))
        return false;
    const QJsonValue targetName = target.value(QLatin1String("username"));
    if (!targetName.isString()
        || uniqueId.toString().compare(targetName.toString(), Qt::CaseInsensitive) != 0)
        return false;
    return user.value(QLatin1String("nickname")).isString();
}

QString SocialPostMetadata::profileNumericId(const QJsonObject &object, const QString &platform)
{
    QStringList keys{QStringLiteral("id")};
    if (platform == QLatin1String("instagram"))
        keys.append(QStringLiteral("pk"));
    QString id;
    for (const QString &key : keys) {
        const QJsonValue value = object.value(key);
        if (value.isUndefined() || value.isNull())
            continue;
        if (!value.isString() || !isPositiveDecimal(value.toString()))
            return QString();
        if (!id.isEmpty() && value.toString() != id)
            return QString();
        id = value.toString();
    }
    return id;
}

bool SocialPostMetadata::profileUserName(const QJsonObject &object, const QJsonObject &target,
                                         QString *userName)
{
    const QString platform = target.value(QLatin1String("platform")).toString();
    const QJsonValue value = object.value(platform == QLatin1String("facebook")
                                              ? QLatin1String("username_for_profile")
                                              : QLatin1String("username"));
    userName->clear();
    if (value.isUndefined() || value.isNull() || (value.isString() && value.toString().isEmpty()))
        return true;
    if (!value.isString() || !isValidUsername(value.toString(), platform))
        return false;
    *userName = value.toString().toLower();
    return !target.contains(QLatin1String("username"))
           || target.value(QLatin1String("username")) == *userName;
}

bool SocialPostMetadata::facebookUserMatchesTarget(const QJsonObject &object,
                                                   const QJsonObject &target, const QString &id,
                                                   const QString &userName)
{
    const QJsonValue url = object.value(QLatin1String("url"));
    if (!object.value(QLatin1String("name")).isString() || !url.isString())
        return false;
    const QJsonObject named = classifyUrl(url.toString());
    if (named.value(QLatin1String("status")) != QLatin1String("profile")
        || named.value(QLatin1String("platform")) != QLatin1String("facebook"))
        return false;
    if (named.contains(QLatin1String("id")) && named.value(QLatin1String("id")) != id)
        return false;
    const QJsonValue namedUser = named.value(QLatin1String("username"));
    if (namedUser.isString() && !userName.isEmpty() && namedUser != userName)
        return false;
    if (namedUser.isString() && target.contains(QLatin1String("username"))
        && namedUser != target.value(QLatin1String("username")))
        return false;
    return target.contains(QLatin1String("id")) || sameTarget(named, target)
           || (!userName.isEmpty() && target.value(QLatin1String("username")) == userName);
}
