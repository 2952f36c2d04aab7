/*
 * Reads and writes block by block until the source is exhausted, then commits. The outcome names
 * the step that failed, and m_error keeps the text of the side it failed on.
 */
#include "review/files/streamedcopy.h"

#include "foundation/checkedsavefile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

StreamedCopy::StreamedCopy(const QString &source, const QString &target)
    : m_source(source)
    , m_target(target)
{
}

StreamedCopy::Outcome StreamedCopy::run()
{
    // A folder opens for reading on Linux and reads nothing, a FIFO blocks.
    const QFileInfo info(m_source);
    // A missing source passes this test and is reported by open() below with the system's own
    // text.
    if (info.exists() && !info.isFile()) {
        m_error = QStringLiteral("Not a regular file");
        return Outcome::SourceUnopened;
    }
    QFile source(m_source);
    if (!source.open(QIODevice::ReadOnly)) {
        m_error = source.errorString();
        return Outcome::SourceUnopened;
    }
    CheckedSaveFile target(m_target);
    target.setDirectWriteFallback(false);
    if (!target.open(QIODevice::WriteOnly)) {
        m_error = target.errorString();
        return Outcome::TargetUnopened;
    }
    // Left uninitialized because write() is given just the bytes that read() filled in.
    QByteArray block(BlockBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(block.data(), block.size());
        if (got < 0) {
            m_error = source.errorString();
            target.cancelWriting();
            return Outcome::ReadFailed;
        }
        if (got == 0)
            break;
        // A short write counts as a failure too; going on after it would commit a copy with a gap.
        if (target.write(block.constData(), got) != got) {
            m_error = target.errorString();
            target.cancelWriting();
            return Outcome::WriteFailed;
        }
    }
    if (!target.commit()) {
        m_error = target.errorString();
        return Outcome::CommitFailed;
    }
    return Outcome::Copied;
}

QString StreamedCopy::errorString() const
{
    return m_error;
}
