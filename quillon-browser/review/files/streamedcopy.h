#pragma once

#include <QString>

// Copies a regular file to a target through a checked save file in blocks of 64 KiB:
// the target is replaced only by a complete, flushed copy, and any failure
// leaves an existing target as it was. Never reads the source whole.
class StreamedCopy
{
public:
    enum class Outcome { Copied, SourceUnopened, TargetUnopened, ReadFailed, WriteFailed,
                         CommitFailed };

    static constexpr qint64 BlockBytes = 65536;

    StreamedCopy(const QString &source, const QString &target);

    Outcome run();
    // The failing side's error text after run().
    QString errorString() const;

private:
    QString m_source;
    QString m_target;
    QString m_error;
};
