#pragma once

#include "norvalib_global.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// The archive service: synchronous operations over the 7-Zip program that
// never throw; each returns its outcome and writes its own log lines.
// One operation at a time per wrapper; the progress callback runs on the
// caller's thread and must not destroy the wrapper.
class NORVALIB_EXPORT Bit7zWrapper : public QObject
{
    Q_OBJECT

public:
    // Receives whole percentages, each once; returning false cancels.
    using ProgressCallback = std::function<bool(quint64)>;

    struct FsStats
    {
        quint64 files = 0;
        quint64 dirs = 0; // below the root, the root itself not counted
        qint64 bytes = 0;
    };

    // libraryPath is only logged; the 7-Zip program is looked up here.
    explicit Bit7zWrapper(const QString &libraryPath, QObject *parent = nullptr);
    ~Bit7zWrapper() override;

    // New ZIP (stored, no compression) holding each file under its file name
    // alone; an empty password means no encryption. Refuses an existing
    // archive path; a failure leaves no archive behind.
    bool compressFiles(const QString &zip, const QStringList &files, const QString &password,
                       const ProgressCallback &progress);

    // True when the ZIP opens with the password, holds at least one file and
    // passes 7-Zip's integrity test.
    bool testArchive(const QString &archive, const QString &password);

    // Counts for log lines; symbolic links are never followed.
    static FsStats collectFsStats(const QString &path);

private:
    bool isReady() const;

    QString m_program; // the runnable 7-Zip program; empty when none was found
};
