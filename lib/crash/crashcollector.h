#pragma once

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// Turns the crash leftovers of the raw folder (dumps and crash notes with
// their crash session records) into one verified crash archive in the crash
// folder, with report.json inside and a checksum file beside it. Raw files
// are deleted only once the archive is published. Collectors of all running
// monitors exclude each other through "collector.lock".
class CrashCollector
{
public:
    // The published archive's path; empty when nothing was published.
    static QString collectCrashReports(const QString &domainRoot, quint64 monitoredProcessId,
                                       quint32 exitCode, const QString &currentSessionPath,
                                       bool includeCurrentSession, int lockTimeoutMs);

    static bool isCollectableSession(const QString &sessionPath,
                                     const QString &currentSessionPath,
                                     bool includeCurrentSession);
    // The run's base name of a dump or crash note file name.
    static QString crashArtifactBaseName(const QString &fileName);
    // Keeps the core that the kernel wrote into a run's core folder as the
    // run's dump, unless that exists; an emptied folder is removed.
    static void adoptCore(const QString &rawFolder, const QString &coreFolder,
                          const QString &dumpPath);
    // Only under the lock: no other collector is using these.
    static void removeStagingLeftovers(const QString &crashFolder);
    static void renameLegacyCrashArchive(const QString &crashFolder);

private:
    struct Run
    {
        QString root;
        QString crashFolder;
        QString rawFolder;
        QString staging;
        QJsonArray crashes;
        QMap<QString, QByteArray> collected; // raw path -> hash at copy time
        QDateTime earliestStart;
    };

    static void adoptLeftoverCores(const Run &run, const QString &currentSessionPath,
                                   bool includeCurrentSession);
    static QStringList readyArtifacts(const Run &run, const QString &currentSessionPath,
                                      bool includeCurrentSession);
    static bool hasStableSize(const QString &path);
    static bool stageArtifact(Run *run, const QString &artifact);
    static bool stageCopy(Run *run, const QString &source, const QString &folder);
    static QJsonObject report(const Run &run, quint64 monitoredProcessId, quint32 exitCode,
                              const QJsonObject &logs, const QJsonObject &fileSha256);
    static QString assemble(Run *run, quint64 monitoredProcessId, quint32 exitCode);
    static void deleteCollected(const Run &run);
};
