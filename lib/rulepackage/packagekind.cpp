/*
 * Checks the index that describes a package archive, and archives or files against the sizes and
 * hashes stated for them. One set of methods serves both kinds, two fixed objects that differ only
 * in their constructor values. parseIndex() applies the size bound, strict parsing, header,
 * optional key check and archive entry in that order, and fills an Index only when all pass.
 * matchesArchive() does not look at `valid`, so callers must do so first.
 */
#include "packagekind.h"

#include "rulepackage/packagefields.h"
#include "rulepackage/packageversion.h"
#include "rulepackage/strictjson.h"

#include <QJsonValue>

#include <algorithm>

namespace {

// Every index is bounded before it is parsed, whatever the kind.
constexpr qint64 maxIndexBytes = 65536;

const QStringList indexKeys{QStringLiteral("format"), QStringLiteral("schemaVersion"),
                            QStringLiteral("rulesApiVersion"), QStringLiteral("version"),
                            QStringLiteral("archive")};

bool isNumberEqualTo(const QJsonValue &value, int expected)
{
    // The string "3" and a missing key both fail here, while 3.0 equals 3 and passes.
    return value.isDouble() && value.toDouble() == expected;
}

} // namespace

PackageKind::PackageKind(const QString &label, const QString &format,
                         const QList<int> &rulesApiVersions, qint64 maxArchiveBytes,
                         qint64 maxDocumentBytes, bool exactKeys,
                         ZipExtractionPolicy (*policy)())
    : m_label(label)
    , m_format(format)
    , m_rulesApiVersions(rulesApiVersions)
    , m_maxArchiveBytes(maxArchiveBytes)
    , m_maxDocumentBytes(maxDocumentBytes)
    , m_exactKeys(exactKeys)
    , m_policy(policy)
{
}

const PackageKind &PackageKind::consent()
{
    // Lives until the program ends, so references to it, such as the one in
    // PackageInstallation::Kind, stay usable. The -1 gives the strict reader no bound, but an
    // index is still held to maxIndexBytes.
    static const PackageKind kind(QStringLiteral("cookie-consent"),
                                  QStringLiteral("sablonet-cookie-consent"), {3}, 16777216, -1,
                                  false, &ZipExtractionPolicy::consent);
    return kind;
}

const PackageKind &PackageKind::socialMetadata()
{
    // The document bound of 262144 is looser than the 65536 bytes indexOf() allows, so for an
    // index the latter decides. One unknown key is enough for this kind to refuse an index.
    static const PackageKind kind(QStringLiteral("social-metadata"),
                                  QStringLiteral("sablonet-social-metadata"), {1, 2}, 524288,
                                  262144, true, &ZipExtractionPolicy::socialMetadata);
    return kind;
}

QString PackageKind::archiveName(const QString &version) const
{
    return m_label + QLatin1Char('-') + version + QStringLiteral(".zip");
}

QString PackageKind::indexRefusal() const
{
    return QStringLiteral("Invalid or unsupported ") + m_label + QStringLiteral(" index");
}

QString PackageKind::archiveMismatch() const
{
    return m_label.left(1).toUpper() + m_label.mid(1)
        + QStringLiteral(" archive size/hash mismatch");
}

bool PackageKind::passesHeader(const QJsonObject &object) const
{
    const QJsonValue rulesApiVersion = object.value(QLatin1String("rulesApiVersion"));
    const bool knownApi = std::any_of(m_rulesApiVersions.cbegin(), m_rulesApiVersions.cend(),
                                      [&](int level) {
                                          return isNumberEqualTo(rulesApiVersion, level);
                                      });
    // Compared as JSON values, so a format that is not a string fails.
    return object.value(QLatin1String("format")) == QJsonValue(m_format)
        && isNumberEqualTo(object.value(QLatin1String("schemaVersion")), 1) && knownApi
        && isValidPackageVersion(object.value(QLatin1String("version")).toString());
}

PackageKind::Index PackageKind::parseIndex(const QByteArray &bytes, QString *message) const
{
    const Index index = indexOf(bytes);
    if (!index.valid && message)
        *message = indexRefusal();
    return index;
}

PackageKind::Index PackageKind::indexOf(const QByteArray &bytes) const
{
    if (bytes.isEmpty() || bytes.size() > maxIndexBytes)
        return Index();
    const StrictJsonResult document = parseStrictJsonObject(bytes, m_maxDocumentBytes);
    if (!document.ok || !passesHeader(document.object))
        return Index();
    if (m_exactKeys && !hasExactKeys(document.object, indexKeys))
        return Index();
    // passesHeader() has already accepted this version, so the expected archive name can be built
    // from it.
    const QString version = document.object.value(QLatin1String("version")).toString();
    if (!hasValidArchive(document.object, version))
        return Index();
    const QJsonObject archive = document.object.value(QLatin1String("archive")).toObject();
    Index index;
    index.version = version;
    index.archiveFileName = archive.value(QLatin1String("filename")).toString();
    index.archiveSha256 = archive.value(QLatin1String("sha256")).toString();
    // The cast loses nothing, as hasValidArchive() has limited the size to a whole number from 1
    // to m_maxArchiveBytes.
    index.archiveSize = qint64(archive.value(QLatin1String("size")).toDouble());
    index.rulesApiVersion = int(document.object.value(QLatin1String("rulesApiVersion")).toDouble());
    index.valid = true;
    return index;
}

bool PackageKind::matchesArchive(const Index &index, const QByteArray &archive) const
{
    // The lengths are compared first, so bytes of the wrong length are refused without being
    // hashed.
    return archive.size() == index.archiveSize && archive.size() <= m_maxArchiveBytes
        && sha256Hex(archive) == index.archiveSha256;
}

bool PackageKind::hasValidArchive(const QJsonObject &index, const QString &version) const
{
    const QJsonValue value = index.value(QLatin1String("archive"));
    const QJsonObject archive = value.toObject();
    // Tested on the value itself, as toObject() turns anything else into an empty object.
    if (!value.isObject()
        || (m_exactKeys
            && !hasExactKeys(archive, {QStringLiteral("filename"), QStringLiteral("size"),
                                       QStringLiteral("sha256")})))
        return false;
    const QJsonValue size = archive.value(QLatin1String("size"));
    // The index has no free choice of name: version V of the consent kind must give
    // "cookie-consent-V.zip", which install() joins to the cache folder. Zero passes
    // isJsonIntegerInRange(), so an empty archive is excluded separately.
    return archive.value(QLatin1String("filename")) == QJsonValue(archiveName(version))
        && isLowerHex(archive.value(QLatin1String("sha256")).toString(), 64)
        && isJsonIntegerInRange(size, m_maxArchiveBytes) && size.toDouble() != 0;
}

bool PackageKind::describesFile(const QJsonObject &entry, const QByteArray &bytes,
                                qint64 maximum)
{
    const QJsonValue size = entry.value(QLatin1String("size"));
    const QString sha256 = entry.value(QLatin1String("sha256")).toString();
    // The range test comes first so that the cast only sees a whole number within bounds. A size
    // of 0 can pass here, unlike for an archive.
    return isJsonIntegerInRange(size, maximum) && qint64(size.toDouble()) == bytes.size()
        && isLowerHex(sha256, 64) && sha256 == sha256Hex(bytes);
}

bool PackageKind::hasExactKeys(const QJsonObject &object, const QStringList &keys)
{
    // Equal counts plus every key present rule out an extra one, provided `keys` has no
    // duplicates: an object with a, b and c fails against a and b, 3 versus 2.
    if (object.size() != keys.size())
        return false;
    return std::all_of(keys.cbegin(), keys.cend(),
                       [&](const QString &key) { return object.contains(key); });
}
