/*
 * Mirrors a build folder in a temporary one, entry by entry, with chosen entries replaced. The
 * constructor does all the work and records whether it succeeded, so isMade() is to be checked
 * before program() is used. The temporary folder goes away with the object.
 */
#include "programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

ProgramFolder::ProgramFolder(const QString &parent, const QString &program,
                             const QHash<QString, QString> &replaced)
    : m_folder(parent + QStringLiteral("/programfolder-XXXXXX"))
    , m_programName(QFileInfo(program).fileName())
{
    const QDir build = QFileInfo(program).dir();
    // One failure keeps this false, and the remaining entries are then skipped.
    bool made = m_folder.isValid();
    for (const QFileInfo &entry :
         build.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        // A replacement is looked up first, so it wins even over the program itself. The program
        // is hard-linked, or copied where that fails; a symbolic link would lead back to the
        // build's folder.
        const QString target = m_folder.filePath(entry.fileName());
        if (replaced.contains(entry.fileName()))
            made = made && QFile::link(replaced.value(entry.fileName()), target);
        else if (entry.fileName() == m_programName)
            made = made
                   && (::link(qPrintable(entry.filePath()), qPrintable(target)) == 0
                       || QFile::copy(entry.filePath(), target));
        else
            made = made && QFile::link(entry.filePath(), target);
    }
    m_made = made;
}

QString ProgramFolder::program() const
{
    return m_folder.filePath(m_programName);
}

bool ProgramFolder::link(const QString &name, const QString &target) const
{
    // QFile::link() takes the existing file first and the new name second, the reverse of this
    // method.
    return QFile::link(target, m_folder.filePath(name));
}
