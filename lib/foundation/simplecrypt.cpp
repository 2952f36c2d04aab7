#include "foundation/simplecrypt.h"

#include "foundation/filesystemutil.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QRandomGenerator>
#include <QtEndian>

#include <atomic>

namespace {

constexpr char FormatVersion = 0x03;
constexpr char FlagCompressed = 0x01;
constexpr char FlagChecksum = 0x02;
constexpr char FlagHash = 0x04;
constexpr int HeaderSize = 2;
constexpr int ChecksumSize = 2;
constexpr int HashSize = 20;
constexpr int CompressionLevel = 9;
// A scrambled file holds one data-stream byte array of this version.
constexpr int FileStreamVersion = QDataStream::Qt_5_15;

std::atomic<quint64> &defaultKeySetting()
{
    static std::atomic<quint64> key{SimpleCrypt::BuiltInDefaultKey};
    return key;
}

QByteArray checksumOf(const QByteArray &payload)
{
    QByteArray block(ChecksumSize, Qt::Uninitialized);
    qToBigEndian(qChecksum(payload, Qt::ChecksumIso3309), block.data());
    return block;
}

QByteArray hashOf(const QByteArray &payload)
{
    return QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
}

// Tells an unreadable file from an empty one, which readAll alone cannot.
bool readWholeFile(const QString &path, QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    content = file.readAll();
    // An empty file is stored with length 0, not as Qt's null marker.
    if (content.isNull())
        content = QByteArray("");
    return file.error() == QFileDevice::NoError;
}

// Follows the stored flags, not this object's modes, so any scrambler with the
// same key reads what another one wrote.
bool checkIntegrity(char flags, QByteArray &rest)
{
    if (flags & FlagChecksum) {
        if (rest.size() < ChecksumSize)
            return false;
        const QByteArray stored = rest.left(ChecksumSize);
        rest.remove(0, ChecksumSize);
        return stored == checksumOf(rest);
    }
    if (flags & FlagHash) {
        if (rest.size() < HashSize)
            return false;
        const QByteArray stored = rest.left(HashSize);
        rest.remove(0, HashSize);
        return stored == hashOf(rest);
    }
    return true;
}

// qUncompress answers a damaged stream with an empty array; the length in
// front of the stream tells that apart from empty data.
bool uncompress(char flags, QByteArray &rest)
{
    if (!(flags & FlagCompressed))
        return true;
    const QByteArray plain = qUncompress(rest);
    if (plain.isEmpty() && (rest.size() < 4 || qFromBigEndian<quint32>(rest.constData()) != 0))
        return false;
    rest = plain;
    return true;
}

} // namespace

SimpleCrypt::SimpleCrypt()
    : SimpleCrypt(defaultKey())
{
}

SimpleCrypt::SimpleCrypt(quint64 key)
{
    setKey(key);
}

SimpleCrypt SimpleCrypt::CreateForBinary()
{
    SimpleCrypt scrambler;
    scrambler.setCompressionMode(CompressionAlways);
    scrambler.setIntegrityProtectionMode(ProtectionHash);
    return scrambler;
}

quint64 SimpleCrypt::defaultKey()
{
    return defaultKeySetting().load();
}

void SimpleCrypt::setDefaultKey(quint64 key)
{
    defaultKeySetting().store(key);
}

void SimpleCrypt::setKey(quint64 key)
{
    m_key = key;
    m_keyParts.resize(8);
    for (int i = 0; i < 8; ++i)
        m_keyParts[i] = static_cast<char>((m_key >> (8 * i)) & 0xFF);
}

bool SimpleCrypt::hasKey() const
{
    return !m_keyParts.isEmpty();
}

SimpleCrypt::CompressionMode SimpleCrypt::compressionMode() const
{
    return m_compressionMode;
}

void SimpleCrypt::setCompressionMode(CompressionMode mode)
{
    m_compressionMode = mode;
}

SimpleCrypt::IntegrityProtectionMode SimpleCrypt::integrityProtectionMode() const
{
    return m_integrityProtectionMode;
}

void SimpleCrypt::setIntegrityProtectionMode(IntegrityProtectionMode mode)
{
    m_integrityProtectionMode = mode;
}

SimpleCrypt::Error SimpleCrypt::lastError() const
{
    return m_lastError;
}

QByteArray SimpleCrypt::encryptToByteArray(const QByteArray &plain)
{
    if (!hasKey()) {
        qWarning() << "No key set.";
        m_lastError = ErrorNoKeySet;
        return {};
    }
    char flags = 0;
    const QByteArray payload = payloadOf(plain, flags);
    const QByteArray integrity = integrityBlockOf(payload, flags);
    // The random byte only varies the chain; reading back never depends on it.
    QByteArray body(1, static_cast<char>(QRandomGenerator::global()->generate() & 0xFF));
    body += integrity;
    body += payload;
    QByteArray result;
    result.reserve(HeaderSize + body.size());
    result.append(FormatVersion);
    result.append(flags);
    result += chain(body);
    m_lastError = ErrorNoError;
    return result;
}

QByteArray SimpleCrypt::encryptToByteArray(const QString &plain)
{
    return encryptToByteArray(plain.toUtf8());
}

QString SimpleCrypt::encryptToString(const QString &plain)
{
    return encryptToString(plain.toUtf8());
}

QString SimpleCrypt::encryptToString(const QByteArray &plain)
{
    return QString::fromLatin1(encryptToByteArray(plain).toBase64());
}

QByteArray SimpleCrypt::decryptToByteArray(const QByteArray &cypher)
{
    if (!hasKey()) {
        qWarning() << "No key set.";
        m_lastError = ErrorNoKeySet;
        return {};
    }
    if (cypher.size() < HeaderSize + 1)
        return {};
    if (cypher.at(0) != FormatVersion) {
        m_lastError = ErrorUnknownVersion;
        qWarning() << "Invalid version or not a cyphertext.";
        return {};
    }
    const char flags = cypher.at(1);
    QByteArray rest = unchain(cypher.mid(HeaderSize)).mid(1);
    if (!checkIntegrity(flags, rest) || !uncompress(flags, rest)) {
        m_lastError = ErrorIntegrityFailed;
        return {};
    }
    m_lastError = ErrorNoError;
    return rest;
}

QByteArray SimpleCrypt::decryptToByteArray(const QString &cypher)
{
    return decryptToByteArray(QByteArray::fromBase64(cypher.toLatin1()));
}

QString SimpleCrypt::decryptToString(const QString &cypher)
{
    return QString::fromUtf8(decryptToByteArray(cypher));
}

QString SimpleCrypt::decryptToString(const QByteArray &cypher)
{
    return QString::fromUtf8(decryptToByteArray(cypher));
}

bool SimpleCrypt::encryptFile(const QString &inputPath, const QString &outputPath)
{
    QByteArray content;
    if (!readWholeFile(inputPath, content)) {
        qWarning() << "SimpleCrypt::encryptFile cannot read" << inputPath;
        return false;
    }
    QByteArray serialised;
    QDataStream stream(&serialised, QIODevice::WriteOnly);
    stream.setVersion(FileStreamVersion);
    stream << content;
    const QByteArray scrambled = encryptToByteArray(serialised);
    if (stream.status() != QDataStream::Ok || m_lastError != ErrorNoError) {
        qWarning() << "SimpleCrypt::encryptFile cannot scramble" << inputPath;
        return false;
    }
    return FileSystemUtil::writeToBinFile(outputPath, scrambled);
}

bool SimpleCrypt::decryptFile(const QString &inputPath, const QString &outputPath)
{
    QByteArray scrambled;
    if (!readWholeFile(inputPath, scrambled)) {
        qWarning() << "SimpleCrypt::decryptFile cannot read" << inputPath;
        return false;
    }
    // Every file made by encryptFile unscrambles to at least the length field.
    const QByteArray serialised = decryptToByteArray(scrambled);
    QDataStream stream(serialised);
    stream.setVersion(FileStreamVersion);
    QByteArray content;
    stream >> content;
    if (serialised.isEmpty() || stream.status() != QDataStream::Ok || !stream.atEnd()) {
        qWarning() << "SimpleCrypt::decryptFile refused a damaged or foreign file" << inputPath;
        return false;
    }
    return FileSystemUtil::writeToBinFile(outputPath, content);
}

QByteArray SimpleCrypt::payloadOf(const QByteArray &plain, char &flags) const
{
    if (m_compressionMode == CompressionNever)
        return plain;
    const QByteArray compressed = qCompress(plain, CompressionLevel);
    if (m_compressionMode == CompressionAuto && compressed.size() >= plain.size())
        return plain;
    flags |= FlagCompressed;
    return compressed;
}

QByteArray SimpleCrypt::integrityBlockOf(const QByteArray &payload, char &flags) const
{
    switch (m_integrityProtectionMode) {
    case ProtectionChecksum:
        flags |= FlagChecksum;
        return checksumOf(payload);
    case ProtectionHash:
        flags |= FlagHash;
        return hashOf(payload);
    case ProtectionNone:
        break;
    }
    return {};
}

QByteArray SimpleCrypt::chain(const QByteArray &body) const
{
    QByteArray chained(body.size(), Qt::Uninitialized);
    char previous = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        previous = static_cast<char>(body.at(i) ^ m_keyParts.at(i % 8) ^ previous);
        chained[i] = previous;
    }
    return chained;
}

QByteArray SimpleCrypt::unchain(const QByteArray &cypher) const
{
    QByteArray body(cypher.size(), Qt::Uninitialized);
    char previous = 0;
    for (qsizetype i = 0; i < cypher.size(); ++i) {
        body[i] = static_cast<char>(cypher.at(i) ^ previous ^ m_keyParts.at(i % 8));
        previous = cypher.at(i);
    }
    return body;
}
