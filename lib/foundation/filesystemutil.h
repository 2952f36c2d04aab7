#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Names and helpers for everything kept outside the case data folders:
// application data, caches, temporary folders, user files and their backup.
// Static members only. AppDataDir and UserDataDir are assigned once at
// start-up, before other threads run, and only read afterwards.
class NORVALIB_EXPORT FileSystemUtil
{
public:
    static QString AppDataDir;
    static QString UserDataDir;
    // Folder holding the installation's data ("jsons" lives below it); the
    // build's data folder unless a test or program points it elsewhere.
    static QString InstallDataDir;

    static const QString ConfigDirName;
    static const QString ConfigFileName;
    static const QString ZKQDomainFileName;
    static const QString ZKQOsintUserFileName;
    static const QString DatabaseFileName;
    static const QString DomainInfoFileName;
    static const QString GenericScriptsDir;
    static const QString GenericScript;
    static const QString BookmarkletsBuiltInDir;
    static const QString BookmarkletsUserDir;
    static const QString BulkWebListsBuiltInDir;
    static const QString BulkWebListsUserDir;
    static const QString CustomReportFileName;
    static const QString ZKQDesignFileName;
    static const QString OSINTSupportFileName;
    static const QString ThemeBlueFileName;
    static const QString ThemeDarkFileName;
    static const QString ThemeLightFileName;

    // UserDataDir/<domain>/<name>; creates nothing.
    static QString getUserFileName(const QString &name);
    // InstallDataDir/jsons/<name>: the installation's default copy.
    static QString getInstallDirJsonPath(const QString &name);
    // Copies the installation's default only when the user file is missing.
    static void copyDefaultUserFile(const QString &name);
    static void copyDefaultUserFiles();

    static QString CreateCacheDirectory();
    // tree true: AppDataDir/<domain>/w/<name> (sub unused);
    // tree false: AppDataDir/<domain>/s/<name>/<sub>.
    static QString CreateCacheDirectory(const QString &name, const QString &sub, const bool tree);
    static QString GetCacheDirectory(const QString &name, const bool tree);
    static void EraseCacheDirs();
    static QString CreateTempRootDirectory();
    static QString CreateTempDirectory();

    // Mirrors source into destination without following symbolic links.
    static void copyAndReplaceFolderContents(const QString &source, const QString &destination,
                                             bool removeSource);
    // Forces a file's (or folder's) data to the disk, so that a power loss after
    // a rename cannot leave the new name on unwritten blocks; false on failure.
    static bool syncToDisk(const QString &path);
    // Deletes the plain, visible files directly inside folder.
    static void deleteDirFiles(const QString &folder);
    // Bytes of every visible file below folder; links are not followed.
    static qint64 getDirSize(const QString &folder);

    // Whole content, or empty (with a critical log line) when unreadable.
    static QByteArray readFile(const QString &path);
    // True only when the file was opened and every byte written and flushed.
    static bool writeToBinFile(const QString &path, const QByteArray &data,
                               const bool append = false);
    // UTF-8 text; "\n" stays the line end.
    static bool writeToFile(const QString &path, const QString &text, const bool append = false);

    // Modal save dialog; empty when cancelled. Must run on the GUI thread.
    static QString getSaveFileName(const QString &unused, const QString &suggestedName);
    // The dialog's filter for a suggested name, e.g. "PDF (*.pdf)"; empty without suffix.
    static QString saveFileFilter(const QString &suggestedName);

    // ZIP of the user's settings and database in UserDataDir/<domain>/Backup.
    static void backup();

    // Writes a new ZIP of the files and tests it; false leaves no archive behind.
    using BackupWriter = bool (*)(const QString &archive, const QStringList &files);
    // The archive layer, above this one, installs the writer when the library loads.
    static void setBackupWriter(BackupWriter writer);
};
