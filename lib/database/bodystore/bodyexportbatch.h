#pragma once

#include "database/bodystore/requestresponsebodystore.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// Exports of many bodies made durable together. Each body is streamed into a new file
// beside its destination; finish() syncs the files, renames each to its destination,
// then syncs every folder once. A destination appears only complete and verified, as
// with QSaveFile, but the syncs of a batch overlap instead of waiting one after another.
// Thread: used on one thread at a time.
class BodyExportBatch
{
public:
    using Store = RequestResponseBodyStore;
    using Stream = std::function<Store::Result(const Store::ChunkConsumer &)>;

    BodyExportBatch() = default;
    ~BodyExportBatch();
    BodyExportBatch(const BodyExportBatch &) = delete;
    BodyExportBatch &operator=(const BodyExportBatch &) = delete;

    int size() const { return int(m_files.size()); }
    // Streams one body into its new file; a failure leaves nothing behind.
    Store::Result add(const QString &path, const Stream &stream);
    // One result per added file, in order; afterwards the batch is empty.
    QList<Store::Result> finish();

private:
    struct File
    {
        QString temporary;
        QString destination;
        int fd = -1;
        Store::Result result;
    };

    void discard(File &file);
    static QString folderOf(const File &file);
    void syncFiles(const QHash<QString, int> &folders);
    void renameFiles();

    QList<File> m_files;
};
