/*
 * Takes a person's name from the password database and splits it at the last blank into first
 * names and surname.
 */
#include "session/accountname.h"

#include <QStringList>

#include <pwd.h>
#include <unistd.h>

namespace {

QStringList wordsOf(const QString &fullName)
{
    return fullName.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

QString AccountName::fullName(const QString &nameField, const QString &login)
{
    // The field "Ann Smith,Room 3" gives "Ann Smith"; ",Room 3" gives nothing, so the login is
    // used.
    const QString name = nameField.section(QLatin1Char(','), 0, 0).simplified();
    return name.isEmpty() ? login.simplified() : name;
}

QString AccountName::ofCurrentUser()
{
    // The entry lies in static storage that later lookups may overwrite, hence the immediate
    // copies.
    const passwd *entry = getpwuid(getuid());
    if (!entry)
        return QString();
    return fullName(QString::fromLocal8Bit(entry->pw_gecos),
                    QString::fromLocal8Bit(entry->pw_name));
}

QString AccountName::firstNames(const QString &fullName)
{
    QStringList words = wordsOf(fullName);
    if (words.size() > 1)
        words.removeLast();
    return words.join(QLatin1Char(' '));
}

QString AccountName::surname(const QString &fullName)
{
    const QStringList words = wordsOf(fullName);
    return words.size() > 1 ? words.constLast() : QString();
}
