/*
 * Splits names between a temporary UTF-8 list file and plain operands. After prepare succeeds,
 * switches and operands must both go into the same run, as each carries only part of the names.
 */
#include "sevenzipnamelist.h"

#include "foundation/checkedsavefile.h"

namespace {

// Names that are empty, contain a line break or have outer whitespace, such as "a ", become
// operands.
bool fitsListFile(const QString &name)
{
    return !name.isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char('\n'))
           && !name.contains(QLatin1Char('\r'));
}

} // namespace

bool SevenZipNameList::prepare(const QStringList &names, QString *error)
{
    QByteArray listed;
    m_operands.clear();
    for (const QString &name : names) {
        if (fitsListFile(name))
            listed += name.toUtf8() + '\n';
        else
            m_operands.append(name);
    }
    // Cleared before writing, so that after a failure switches does not point to an earlier list.
    m_file.clear();
    if (listed.isEmpty())
        return true;
    m_folder = std::make_unique<QTemporaryDir>();
    CheckedSaveFile file(m_folder->filePath(QStringLiteral("names.txt")));
    if (!m_folder->isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(listed) != listed.size() || !file.commit()) {
        *error = QStringLiteral("Could not write the list of names: %1").arg(file.errorString());
        return false;
    }
    m_file = file.fileName();
    return true;
}

QStringList SevenZipNameList::switches() const
{
    QStringList result{QStringLiteral("-spd")};
    if (!m_file.isEmpty())
        result << QStringLiteral("-scsUTF-8") << QStringLiteral("-i@") + m_file;
    return result;
}
