/*
 * Keeps the digests of one input as observable texts. The byte-array and file loads compute a
 * result and pass it to the third overload, which stores it through the setters, so a signal fires
 * just for a digest that changed.
 */
#include "session/hashinfo.h"

#include <QDebug>

HashInfo::HashInfo(QObject *parent)
    : QObject(parent)
{
}

QString HashInfo::md5() const
{
    return m_md5;
}

QString HashInfo::sha2_256() const
{
    return m_sha2_256;
}

QString HashInfo::sha3_256() const
{
    return m_sha3_256;
}

QString HashInfo::sha2_256Truncated() const
{
    // Up to 8 characters the two halves would cover the whole text, so it is returned whole; 64
    // digits shorten to 11 characters.
    if (m_sha2_256.size() < 9)
        return m_sha2_256;
    return m_sha2_256.left(4) + QStringLiteral("...") + m_sha2_256.right(4);
}

void HashInfo::setMd5(const QString &md5)
{
    if (m_md5 == md5)
        return;
    m_md5 = md5;
    emit md5Changed();
}

void HashInfo::setSha3_256(const QString &sha3_256)
{
    if (m_sha3_256 == sha3_256)
        return;
    m_sha3_256 = sha3_256;
    emit sha3_256Changed();
}

void HashInfo::setSha2_256(const QString &sha2_256)
{
    if (m_sha2_256 == sha2_256)
        return;
    m_sha2_256 = sha2_256;
    // The short form is derived on reading and has no field, so its change must be announced here.
    emit sha2_256TruncatedChanged();
    emit sha2_256Changed();
}

void HashInfo::setSha2_256Truncated(const QString &truncated)
{
    Q_UNUSED(truncated);
    qCritical() << "HashInfo::setSha2_256Truncated use setSha2_256";
}

bool HashInfo::load(const QByteArray &bytes)
{
    return load(FileDigests::ofBytes(bytes));
}

bool HashInfo::load(const QFileInfo &file)
{
    return load(FileDigests::ofFile(file.filePath()));
}

bool HashInfo::load(const FileDigests::Result &digests)
{
    if (!digests.ok)
        return false;
    // Stored one after another: a slot on md5Changed still reads the former SHA digests.
    setMd5(digests.md5);
    setSha3_256(digests.sha3_256);
    setSha2_256(digests.sha2_256);
    return true;
}
