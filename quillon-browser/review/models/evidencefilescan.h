#pragma once

#include "review/models/evidencearea.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QList>
#include <QLocale>
#include <QVariantList>
#include <QVariantMap>

#include <atomic>
#include <memory>

// One listing of the files of an evidence in an unpacked acquisition: its
// known files (the stored paths of its records), its folder walked depth
// first (dot files too; links and mount points neither listed nor entered,
// FIFOs, sockets and devices never listed) and its package files, one row per
// file, sorted for the evidence browser. Polls the cancel flag at every known
// file, folder, folder entry and package entry; a cancelled scan gives
// nothing. Reads only. Runs on one worker thread; shares only the flag.
class EvidenceFileScan
{
public:
    struct Result
    {
        QVariantList fileRows;
        QString errorText;
    };

    EvidenceFileScan(const QString &acquisitionFolder, const QString &evidenceId,
                     const QStringList &knownFiles, std::shared_ptr<std::atomic_bool> cancelled);

    Result run();

    // The stored path of a record as a path inside the acquisition folder;
    // empty for a drive, network or web path, a "..", a file URL with a host
    // or anything outside.
    static QString resolveKnownPath(const QString &storedPath, const QString &acquisitionFolder);
    // "image", "video", "pdf", "mhtml", "text" or "unsupported", by suffix.
    static QString fileKind(const QString &fileName);

private:
    // A row with what the order needs beside it.
    struct ListedRow
    {
        QVariantMap row;
        QString relativePath;
        // The order ignores letter case: compared once folded.
        QString foldedPath;
        QString path;
        QString kind;
        int group = 0;
    };

    bool cancelled() const;
    void listKnownFiles();
    bool walkEvidenceFolder();
    void listPackageFiles();
    void appendFileRow(const QString &path, bool allowMissing);
    void appendFileRow(const PathFacts &facts, const QString &path, bool allowMissing);
    QString displayName(const QString &listedPath, const QString &fileName) const;
    void sortRows();

    EvidenceArea m_area;
    QStringList m_knownFiles;
    std::shared_ptr<std::atomic_bool> m_cancelled;
    QList<ListedRow> m_rows;
    QSet<QString> m_listedKeys;
    QSet<QString> m_ownPaths;
    QSet<QString> m_visitedFolders;
    QSet<QString> m_safeFolders;
    QLocale m_locale;
};
