#pragma once

#include "norvalib_global.h"
#include "session/hashinfo.h"
#include "timestamping/blockchain.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QObject>
#include <QString>

class SessionInfo;

// What the system knows about one produced file: name, path, size, creation time
// in UTC, digests and blockchain receipt; writes and reads its "-summary.json".
// Used by one thread at a time.
class NORVALIB_EXPORT FileInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(HashInfo *hashInfo READ hashInfo WRITE setHashInfo NOTIFY hashInfoChanged)
    Q_PROPERTY(BlockChain *blockChain READ blockChain WRITE setBlockChain
                   NOTIFY blockChainChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(QString filePath READ filePath WRITE setFilePath NOTIFY filePathChanged)
    Q_PROPERTY(qint64 size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QString birthTimeUTCString READ birthTimeUTCString WRITE setBirthTimeUTCString
                   NOTIFY birthTimeUTCStringChanged)

public:
    static const QString SummarySuffix;
    // A file's creation time in UTC: its birth time, or, where the file
    // system keeps none, the earlier of its last status change and last
    // modification. Every listing of creation times uses it, so they agree.
    static QDateTime creationTimeUTC(const QFileInfo &file);

    explicit FileInfo(QObject *parent = nullptr);
    // Takes size, creation time, name and absolute path of the file; computes its
    // digests before returning unless skipHashes is set. Where the file system keeps
    // no birth time, the creation time is the earlier of the last status change and
    // the last modification.
    FileInfo(const QFileInfo &file, QObject *parent, const bool skipHashes);
    // Reads the summary document of path (path + SummarySuffix).
    FileInfo(const QString &path, QObject *parent);

    qint64 size() const;
    QDateTime birthTimeUTC() const;
    QString birthTimeUTCString() const;
    QString fileName() const;
    QString filePath() const;
    HashInfo *hashInfo() const;
    BlockChain *blockChain() const;

    void setFileName(const QString &fileName);
    void setFilePath(const QString &filePath);
    void setSize(const qint64 size);
    void setBirthTimeUTC(const QDateTime &birthTimeUTC);
    // The child objects stay; these only log.
    void setHashInfo(HashInfo *hashInfo);
    void setBlockChain(BlockChain *blockChain);
    // Derived from the creation time; does nothing.
    void setBirthTimeUTCString(const QString &text);

    // False, digests unchanged, when the file cannot be read to its end.
    bool loadHashInfo(const QFileInfo &file);

    // Writes path + SummarySuffix atomically and returns that path; returns an empty
    // text (an existing summary stays as it was) when the summary cannot be written.
    QString saveSummaryJson(const QString &path, const QString &reportPath,
                            SessionInfo *session, const bool withCaseInformation,
                            const QString &urlOrDeviceId, const QString &domain,
                            const QString &mimeType, const QString &videoUrl,
                            const bool mobile);

signals:
    void hashInfoChanged();
    void blockChainChanged();
    void fileNameChanged();
    void sizeChanged();
    void filePathChanged();
    void birthTimeUTCStringChanged();

private:
    void readSummary(const QString &summaryPath);
    QJsonObject fileBlock(const QString &mimeType) const;
    bool addReportBlock(const QString &reportPath, QJsonObject *summary) const;

    qint64 m_size = 0;
    QDateTime m_birthTimeUTC;
    BlockChain *m_blockChain;
    HashInfo *m_hashInfo;
    QString m_fileName;
    QString m_filePath;
};
