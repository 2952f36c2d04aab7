#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <functional>

// What an integrity verification is asked to check and what it finds, one
// record per package. Findings are code words ("missing-file", ...) with a
// level; only the verifier turns them into texts.
namespace IntegrityCheck {

// A record's state is the highest level of its findings, so it only rises.
enum Status : int { Verified = 0, Incomplete = 1, Altered = 2 };

// The expected identity of one package.
struct PackageRecord
{
    QString id;       // case or acquisition identifier
    qint64 size = -1; // archive size in bytes, -1 when unknown
    // "SHA2-256", "SHA3-256" or "MD5" -> lower-case hexadecimal digest.
    QMap<QString, QString> hashes;
};

struct Request
{
    QString caseId;
    QString caseDirectory; // absolute
    QString tempDirectory; // the data folder's temporary folder
    QString password;      // of the case package
    // The packages are then read out of the case's final package.
    bool caseClosed = false;
    // The whole closed case: its hash list is checked and its record kept.
    bool checkCasePackage = false;
    bool wholeCase = false; // every acquisition, not one
    PackageRecord casePackage;
    QList<PackageRecord> acquisitions; // no identifier twice
};

struct Detail
{
    QString code;
    QString path;
    QString message;
};

using LogCallback = std::function<void(const QString &recordId, const QString &label, Status level,
                                       const QString &code, const QString &message)>;
// Percent in 0..100 of the file being read or extracted.
using ProgressCallback =
    std::function<void(const QString &recordId, const QString &fileName, int percent)>;
using CancelFlag = std::atomic_bool;

struct Record
{
    static constexpr int MaximumDetails = 200;

    Record() = default;
    Record(const QString &id, const LogCallback &log)
        : id(id)
        , log(log)
    {
    }

    // Counts every finding, keeps the first MaximumDetails, logs it.
    void addIssue(Status level, const QString &code, const QString &path, const QString &message);
    // A line of the run's log that changes nothing of the record.
    void logLine(Status level, const QString &code, const QString &path,
                 const QString &message) const;

    QString id;
    int state = Verified;
    QList<Detail> details;
    qint64 checkedFiles = 0; // files whose digests were computed unchanged
    qint64 issueCount = 0;
    LogCallback log;     // emptied when the record is published
    QString currentFile; // label of the file being checked, if any
};

struct Result
{
    QList<Record> records; // in publication order
    bool cancelled = false;
    QString leftoverTemporaryDirectory; // the run's folder when it stayed
};

struct AcquisitionProgress
{
    QString acquisitionId;
    int acquisitionIndex = 0; // 1-based, 0 before the first
    int acquisitionCount = 0;
    int completedAcquisitions = 0;
};

using AcquisitionProgressCallback = std::function<void(const AcquisitionProgress &)>;
using RecordCallback = std::function<void(const Record &)>;

// Hands a run's finished records on, each once.
class RecordSink
{
public:
    RecordSink(const CancelFlag &cancel, const RecordCallback &callback, Result *result)
        : m_cancel(cancel)
        , m_callback(callback)
        , m_result(result)
    {
    }

    // False when the run was cancelled; the record then says so.
    bool publish(Record record);

private:
    const CancelFlag &m_cancel;
    RecordCallback m_callback;
    Result *m_result;
};

// A path that stays inside the folder it is read from, on any system:
// backslashes read as "/", not absolute, no ":", no empty, "." or ".."
// component, none ending with a blank or a dot, no device name, no control
// character or one of <>"|?*.
bool isSafeRelativePath(const QString &path);
// The cleaned absolute path handed to the archive tool.
QString longPath(const QString &path);
// folder joined with a new UUID; not created.
QString uniqueSubfolder(const QString &folder);

} // namespace IntegrityCheck
