#pragma once

#include "norvalib_global.h"
#include "foundation/filedigests.h"

#include <QByteArray>
#include <QFileInfo>
#include <QObject>
#include <QString>

// The MD5, SHA2-256 and SHA3-256 digests of a file or byte array, lower-case hex.
// Used by one thread at a time.
class NORVALIB_EXPORT HashInfo : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString sha2_256 READ sha2_256 WRITE setSha2_256 NOTIFY sha2_256Changed)
    Q_PROPERTY(QString sha3_256 READ sha3_256 WRITE setSha3_256 NOTIFY sha3_256Changed)
    Q_PROPERTY(QString md5 READ md5 WRITE setMd5 NOTIFY md5Changed)
    Q_PROPERTY(QString sha2_256Truncated READ sha2_256Truncated WRITE setSha2_256Truncated
                   NOTIFY sha2_256TruncatedChanged)

public:
    explicit HashInfo(QObject *parent = nullptr);

    QString md5() const;
    QString sha2_256() const;
    QString sha3_256() const;
    // First four characters, "..." and last four; shorter digests unchanged.
    QString sha2_256Truncated() const;

    void setMd5(const QString &md5);
    void setSha3_256(const QString &sha3_256);
    void setSha2_256(const QString &sha2_256);
    // Derived from sha2_256; only logs.
    void setSha2_256Truncated(const QString &truncated);

    // Both return false, leaving the digests as they were, when computing failed.
    bool load(const QByteArray &bytes);
    // Reads the whole file once; blocks until it is read.
    bool load(const QFileInfo &file);
    // Digests computed elsewhere, for instance on a pool thread.
    bool load(const FileDigests::Result &digests);

signals:
    void sha2_256Changed();
    void sha3_256Changed();
    void md5Changed();
    void sha2_256TruncatedChanged();

private:
    QString m_md5;
    QString m_sha3_256;
    QString m_sha2_256;
};
