#pragma once

#include "rulepackage/packagekind.h"
#include "rulepackage/zipextraction.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <type_traits>

// The first steps of validating a package pair, the same for both kinds: the
// index, the archive's length and hash, then the archive checks and the
// extraction. Nothing is extracted before the index and hash hold.
namespace PackageValidation {

// `Result` is a kind's PackageResult; `checkFiles(index, files, identity)`
// finishes the validation from the extracted files, given a record that holds
// the index's version and hash and the raw bytes.
template <typename Result, typename CheckFiles>
Result validate(const QByteArray &indexBytes, const QByteArray &archive,
                const QString &sevenZipLibraryPath, const PackageKind &kind,
                CheckFiles checkFiles)
{
    Result result;
    const PackageKind::Index index = kind.parseIndex(indexBytes, &result.message);
    if (!index.valid)
        return result;
    if (!kind.matchesArchive(index, archive)) {
        result.message = kind.archiveMismatch();
        return result;
    }
    const ZipExtractionResult extracted = extractZipPackage(
        archive, sevenZipLibraryPath, kind.extractionPolicy(), &result.message);
    if (!extracted.ok)
        return result;
    std::remove_const_t<typename decltype(result.package)::Type> identity;
    identity.version = index.version;
    identity.sha256 = index.archiveSha256;
    identity.indexBytes = indexBytes;
    identity.archiveBytes = archive;
    return checkFiles(index, extracted.files, identity);
}

} // namespace PackageValidation
