#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

#include <functional>

class ArchiveRecoveryReport;
class SevenZipError;
class SevenZipWriter;

// Packs a finished acquisition folder into a new ZIP even when some files
// cannot be read: each unreadable source is recorded in the report and left
// out, and the archive is rebuilt without it. The report then goes into the
// archive and beside the sources as "acquisition-packaging-errors.json".
// One run per object; the caller has checked the inputs.
class RecoverableArchiveJob
{
public:
    using ProgressCallback = std::function<bool(quint64)>;
    using EntryFilter = std::function<bool(const QString &)>;

    RecoverableArchiveJob(const QString &program, const QString &directory,
                          const QString &outFile, ArchiveRecoveryReport *report);

    bool run(const QString &password, const ProgressCallback &progress,
             const EntryFilter &filter);

private:
    enum class Outcome { Written, Retry, Failed };

    bool adapt(quint64 value);
    void readPreviousReport();
    void walk(const QString &folder);
    void visit(const QString &folder, const QString &name);
    void recordEnumerationError(const QString &folder, int error);
    Outcome attempt(const QString &password);
    bool addSources(SevenZipWriter *writer, int *added);
    void embedReport(SevenZipWriter *writer);
    Outcome handleWriteFailure(const SevenZipError &error);
    bool omitFailedSources(const SevenZipError &error);
    bool removeCandidate();
    bool fail();
    bool saveLocalCopy();
    QString localCopyPath() const;

    QString m_program;
    QString m_directory;
    QString m_outFile;
    ArchiveRecoveryReport *m_report;
    QString m_root;
    QString m_outKey;
    ProgressCallback m_progress;
    EntryFilter m_filter;
    QList<QPair<QString, QString>> m_sources; // source path, entry name
    QSet<QString> m_omitted;
    quint64 m_maxPercent = 0;
    bool m_cancelled = false;
    bool m_fatal = false;
};
