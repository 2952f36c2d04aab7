#include "contentlanguages.h"

#include <QLocale>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <algorithm>

const QVariantList &ContentLanguages::all()
{
    static const QVariantList languages = build();
    return languages;
}

QVariantList ContentLanguages::build()
{
    QSet<QString> codes;
    QVariantList languages;
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale &locale : locales) {
        if (locale.language() == QLocale::C)
            continue;
        const QString code = locale.bcp47Name();
        if (code.isEmpty() || codes.contains(code))
            continue;
        codes.insert(code);
        languages.append(QVariantMap{
            {QStringLiteral("name"),
             QStringLiteral("%1 (%2)").arg(QLocale::languageToString(locale.language()), code)},
            {QStringLiteral("code"), code}});
    }
    std::sort(languages.begin(), languages.end(), [](const QVariant &left, const QVariant &right) {
        return QString::localeAwareCompare(left.toMap().value(QStringLiteral("name")).toString(),
                                           right.toMap().value(QStringLiteral("name")).toString())
            < 0;
    });
    return languages;
}
