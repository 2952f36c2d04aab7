#pragma once

#include "norvalib_global.h"
#include "foundation/enums.h"
#include "foundation/filedigests.h"

#include <QFileInfo>
#include <QObject>
#include <QString>

class FileInfo;

// One file written as evidence: its path, its path relative to the acquisition
// folder, its evidence type and id, and its FileInfo (size, times, digests).
// Lives on the thread of its owner.
class NORVALIB_EXPORT EvidenceFile : public QObject
{
    Q_OBJECT
    // The setters assign without notifying; the signals exist for bindings only.
    Q_PROPERTY(QString Path READ Path WRITE SetPath NOTIFY PathChanged)
    Q_PROPERTY(QString RelativePath READ RelativePath WRITE SetRelativePath
                   NOTIFY RelativePathChanged)

public:
    // An empty id gets a new evidence id; every occurrence of root is removed from
    // path to give the relative path. Reads the whole file once for its digests.
    EvidenceFile(const QString &path, const QString &root, const Enums::EvidenceType &type,
                 const QString &id, QObject *parent = nullptr);
    // With digests taken before (on a worker): the file is not read.
    EvidenceFile(const QString &path, const QString &root, const Enums::EvidenceType &type,
                 const QString &id, const FileDigests::Result &digests,
                 QObject *parent = nullptr);

    QString Path() const;
    QString RelativePath() const;
    void SetPath(const QString &path);
    void SetRelativePath(const QString &relativePath);

    QString FileName() const;
    // Up to the first "."
    QString FileNameWithoutExtension() const;

    FileInfo *fileInfo() const;
    // The replaced FileInfo is not deleted.
    void setFileInfo(FileInfo *fileInfo);

    QString evidenceId;
    // Event_ID of the stored evidence row, as text; set by the existence check only.
    QString eventId;
    Enums::EvidenceType evidenceType = Enums::EvidenceType::Unknown;

signals:
    void PathChanged();
    void RelativePathChanged();

private:
    QString m_path;
    QString m_relativePath;
    FileInfo *m_fileInfo = nullptr;
    QFileInfo m_fileSystemInfo;
};
