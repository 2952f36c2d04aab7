#include "imapfoldername.h"

#include <vmime/charset.hpp>

#include <QStringList>

namespace {

bool isUsable(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('\r'))
           && !name.contains(QLatin1Char('\n')) && !name.contains(QChar(0));
}

} // namespace

QString ImapFolderName::fromPath(const vmime::net::folder::path &path, char separator)
{
    QStringList levels;
    for (size_t i = 0; i < path.getSize(); ++i)
        levels << QString::fromStdString(path[i].getConvertedText(vmime::charsets::UTF_8));
    const QString name = levels.join(QLatin1Char(separator));
    return isUsable(name) ? name : QString();
}
