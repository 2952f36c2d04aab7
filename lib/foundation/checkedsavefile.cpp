#include "foundation/checkedsavefile.h"

#include <QCoreApplication>

CheckedSaveFile::CheckedSaveFile(const QString &path)
    : QSaveFile(path)
{
}

bool CheckedSaveFile::replace(const QString &path, const QByteArray &content, QString *error)
{
    CheckedSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool CheckedSaveFile::complete() const
{
    return m_failure.isEmpty();
}

bool CheckedSaveFile::commit()
{
    // A flush that writes only a part of the buffer gives no reason; the
    // second one writes the rest or fails with the cause (no space left, say).
    if (isOpen() && complete() && !flush() && !flush())
        recordFailure();
    if (!complete())
        return discard();
    if (QSaveFile::commit())
        return true;
    recordFailure();
    return false;
}

qint64 CheckedSaveFile::writeData(const char *data, qint64 length)
{
    // A short write sets no error: the rest is written again until it goes
    // through or fails with the reason.
    qint64 total = 0;
    while (total < length) {
        const qint64 written = QSaveFile::writeData(data + total, length - total);
        if (written <= 0) {
            // Cut short by a flush of the buffer, the write has no reason yet:
            // flushing the rest again meets it.
            flush();
            recordFailure();
            return total > 0 ? total : -1;
        }
        total += written;
    }
    return total;
}

void CheckedSaveFile::recordFailure()
{
    if (!m_failure.isEmpty())
        return;
    m_failure =
        error() != QFileDevice::NoError
            ? errorString()
            : QCoreApplication::translate("CheckedSaveFile", "Could not write %1").arg(fileName());
}

bool CheckedSaveFile::discard()
{
    // The cancelled commit removes the temporary file at once; its own error
    // text would hide the cause.
    if (isOpen()) {
        cancelWriting();
        QSaveFile::commit();
    }
    setErrorString(m_failure);
    return false;
}
