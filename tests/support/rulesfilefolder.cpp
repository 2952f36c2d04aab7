/*
 * Keeps one rules file in a temporary folder and replaces its whole content on each write, under
 * an unchanging path.
 */
#include "rulesfilefolder.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

RulesFileFolder::RulesFileFolder() = default;

QString RulesFileFolder::path() const
{
    return m_folder.filePath(QStringLiteral("rules.json"));
}

bool RulesFileFolder::write(const QByteArray &text) const
{
    // The flush counts towards the result because write() may only fill QFile's buffer, so a full
    // disk can show up as late as here.
    QFile file(path());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size()
           && file.flush();
}

bool RulesFileFolder::writeRules(const QJsonArray &rules) const
{
    return write(QJsonDocument(QJsonObject{{QStringLiteral("rules"), rules}}).toJson());
}
