#pragma once

#include <QHash>
#include <QString>
#include <QTemporaryDir>

// A program folder of the test's own in place of the build's: the program is
// a second name (a hard link) of the build's file, so that what it starts
// from the folder of its own executable, and what it finds beside itself,
// comes from here; every other entry of the build's folder is a link to it,
// or to the file the test puts in its place. Made below a parent folder on
// the build's file system.
class ProgramFolder
{
public:
    // replaced: entry name to the file that stands in for it.
    ProgramFolder(const QString &parent, const QString &program,
                  const QHash<QString, QString> &replaced = {});

    bool isMade() const { return m_made; }
    QString path() const { return m_folder.path(); }
    // The program's path in this folder.
    QString program() const;
    // Adds an entry of the test's own: a link to the target.
    bool link(const QString &name, const QString &target) const;

private:
    QTemporaryDir m_folder;
    QString m_programName;
    bool m_made = false;
};
