#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Copies the log files written around a crash into the staging folder's
// "logs" folder: the programs' own logs first, then the workspaces' logs,
// within fixed limits of count and volume.
class CrashLogGatherer
{
public:
    static constexpr int maximumFiles = 200;
    static constexpr qint64 maximumBytes = 104857600;

    // The summary that becomes the report's "logs" object. The window starts
    // 300 s before earliestCrashStart, or a day before now when it is invalid.
    static QJsonObject copyRecentLogs(const QString &root, const QString &staging,
                                      const QDateTime &earliestCrashStart);

    static QStringList mainLogFiles(const QString &root);
    static QStringList workspaceLogFiles(const QString &root);

private:
    static void appendFilesNewestFirst(const QString &folder, QStringList *files);
    static void appendLogFolder(const QString &root, const QString &folder, QStringList *files);
};
