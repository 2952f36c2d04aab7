/*
 * Counts a write as whole only when its full length went through, and remembers one short write
 * for good, even if later ones succeed.
 */
#include "foundation/checkedpdffile.h"

CheckedPdfFile::CheckedPdfFile(const QString &path)
    : QFile(path)
{
}

bool CheckedPdfFile::openForWriting()
{
    return open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

bool CheckedPdfFile::complete() const
{
    return m_complete && error() == QFileDevice::NoError;
}

qint64 CheckedPdfFile::writeData(const char *data, qint64 length)
{
    const qint64 written = QFile::writeData(data, length);
    m_complete = m_complete && written == length;
    return written;
}
