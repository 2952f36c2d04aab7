#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// Keyed scrambler for secrets kept in settings, documents and databases: an XOR
// chain over the eight bytes of a 64-bit key behind a version byte and a flag
// byte, with optional zlib compression and an integrity check. This is
// obfuscation, not encryption: anyone holding the key (or the library) reads
// the data back. A value class; one object per thread at a time.
class NORVALIB_EXPORT SimpleCrypt
{
public:
    enum CompressionMode {
        CompressionAuto = 0,   // only when the compressed form is smaller
        CompressionAlways = 1,
        CompressionNever = 2
    };
    enum IntegrityProtectionMode {
        ProtectionNone = 0,
        ProtectionChecksum = 1, // CRC-16 (ISO 3309)
        ProtectionHash = 2      // SHA-1
    };
    enum Error {
        ErrorNoError = 0,
        ErrorNoKeySet = 1,
        ErrorUnknownVersion = 2,
        ErrorIntegrityFailed = 3
    };

    // Default key, compression when it pays, CRC-16 checksum.
    SimpleCrypt();
    explicit SimpleCrypt(quint64 key);
    // Default key, always compressed, SHA-1 protected: for files and binary data.
    static SimpleCrypt CreateForBinary();

    // The key everything stored in scrambled form is scrambled with; its default
    // is built in. Scrambled data stays readable only while the same key is
    // configured. Obfuscation only: the key is no secret of the user's.
    // Thread-safe; set it at start-up before secrets are read.
    static quint64 defaultKey();
    static void setDefaultKey(quint64 key);
    static constexpr quint64 BuiltInDefaultKey = Q_UINT64_C(0x7e52f08d3b6c9a47);

    void setKey(quint64 key);
    bool hasKey() const;

    CompressionMode compressionMode() const;
    void setCompressionMode(CompressionMode mode);
    IntegrityProtectionMode integrityProtectionMode() const;
    void setIntegrityProtectionMode(IntegrityProtectionMode mode);
    Error lastError() const;

    QByteArray encryptToByteArray(const QByteArray &plain);
    // The text's UTF-8 bytes.
    QByteArray encryptToByteArray(const QString &plain);
    // Base64 text of the scrambled bytes.
    QString encryptToString(const QString &plain);
    QString encryptToString(const QByteArray &plain);

    // Empty on failure, with lastError telling why (input shorter than the
    // header leaves lastError as it was).
    QByteArray decryptToByteArray(const QByteArray &cypher);
    // The text is Base64 (read as Latin-1).
    QByteArray decryptToByteArray(const QString &cypher);
    QString decryptToString(const QString &cypher);
    QString decryptToString(const QByteArray &cypher);

    // Scrambles the whole input file into the output file (raw bytes, no
    // Base64). The output is replaced only when the whole result was written.
    bool encryptFile(const QString &inputPath, const QString &outputPath);
    // Writes the plain content of a file made by encryptFile; a damaged or
    // foreign input leaves the output untouched and returns false.
    bool decryptFile(const QString &inputPath, const QString &outputPath);

private:
    QByteArray payloadOf(const QByteArray &plain, char &flags) const;
    QByteArray integrityBlockOf(const QByteArray &payload, char &flags) const;
    QByteArray chain(const QByteArray &body) const;
    QByteArray unchain(const QByteArray &cypher) const;

    quint64 m_key = 0;
    QByteArray m_keyParts;
    CompressionMode m_compressionMode = CompressionAuto;
    IntegrityProtectionMode m_integrityProtectionMode = ProtectionChecksum;
    Error m_lastError = ErrorNoError;
};
