#pragma once

#include "norvalib_global.h"

#include <QSqlDatabase>
#include <QString>

// The program's own Firebird runtime and its connections.
// The runtime folder holds links to the files of the system's Firebird folder,
// a firebird.conf of its own with "ServerMode = SuperClassic", so that
// several processes can open one database file embedded, and a plugins.conf of
// its own that loads UDR modules from its "udr" folder, where the full-text
// module is copied (the engine refuses a module reached through a link). prepare() must run
// before the first Firebird connection of the process (the client library reads
// the FIREBIRD variable once); it is idempotent and thread-safe.
// Connections are embedded (host empty, file path as database name) unless the
// settings select a server.
class NORVALIB_EXPORT FirebirdRuntime
{
public:
    // How connections reach Firebird. Read from the application settings
    // (group "Firebird": "host", "port", "user", "password"); an empty host
    // means embedded access to the file.
    struct Settings
    {
        QString host;
        int port = 3050;
        QString user = QStringLiteral("SYSDBA");
        QString password = QStringLiteral("plumwood");

        bool isServer() const { return !host.isEmpty(); }
    };

    static const QString DriverName;     // "QIBASE"
    static const QString SystemDir;      // the installed Firebird 3 folder
    static const QString SeedFileName;   // "DATABASE.FDB"
    static const QString ServerModeLine; // "ServerMode = SuperClassic"
    static const QString FullTextModuleName; // "libnorva_fulltext.so"

    // FileSystemUtil::AppDataDir + "/Firebird"; empty when AppDataDir is empty.
    static QString defaultRuntimeDir();
    // The seed database produced by the build: FileSystemUtil::InstallDataDir
    // + "/DATABASE.FDB".
    static QString seedDatabasePath();
    // The full-text module the build places beside the seed:
    // FileSystemUtil::InstallDataDir + "/udr/libnorva_fulltext.so".
    static QString fullTextModulePath();

    // Fills runtimeDir with links to SystemDir's entries and its own
    // firebird.conf, then points FIREBIRD at it. An existing entry of the
    // folder is left alone, except a link whose target is gone (linked anew)
    // and a firebird.conf without the server-mode line: the line is added to
    // its content (a link becomes a file), and plugins.conf and the full-text
    // module (installFullTextModule).
    static bool prepare(const QString &runtimeDir, QString *error = nullptr);
    // Writes the runtime's plugins.conf (also over a link to the system's) and
    // copies the full-text module into its "udr" folder when the copy there
    // differs. Without a built module it only warns: databases still open,
    // the full-text calls fail. Also for a server's own runtime folder.
    static bool installFullTextModule(const QString &runtimeDir, QString *error = nullptr);
    // prepare(defaultRuntimeDir()), done once per process; later calls return
    // the first result.
    static bool prepareDefault(QString *error = nullptr);
    // The runtime folder FIREBIRD points at (empty when none was prepared).
    static QString preparedDir();

    // The connection settings from the application settings (defaults above).
    static Settings settings();
    // Adds (does not open) a QIBASE connection named connectionName to the
    // database file; server or embedded as the settings say. Prepares the
    // default runtime first when none was prepared.
    static QSqlDatabase addConnection(const QString &connectionName, const QString &databasePath);
    static QSqlDatabase addConnection(const QString &connectionName, const QString &databasePath,
                                      const Settings &settings);

    // The client library ends every attachment of the process on SIGTERM and SIGINT.
    // While a process gives those signals its own meaning (a watcher of its own turns
    // them into a request to end), that shutdown is refused: the end still needs the
    // attachments. Thread-safe; the check itself is installed by
    // installShutdownCheck().
    static void setTerminationSignalsOwned(bool owned);
    // Registers that check with the client library, once per process. Call it where
    // Firebird is first used (after prepare(), which must come before the library
    // starts).
    static void installShutdownCheck();

private:
    static bool linkSystemEntries(const QString &runtimeDir, QString *error);
    static bool writeConfig(const QString &runtimeDir, QString *error);
    static bool writePluginsConfig(const QString &runtimeDir, QString *error);
    static bool placeFullTextModule(const QString &runtimeDir, QString *error);
};
