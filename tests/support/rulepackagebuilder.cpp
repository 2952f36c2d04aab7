/*
 * Builds rule packages in memory and writes each one as a ZIP archive beside a "latest.json". Data
 * flows one way: content struct, payload map, manifest computed from the payload bytes, archive
 * members, ZIP bytes, and last an index holding the size and SHA-256 of the ZIP. That order
 * matters, because the manifest hashes the files and the index hashes the finished archive, so
 * bytes changed after either step no longer match it. The functions share no state: everything
 * passes through arguments and return values, so a test can step in between any two stages.
 */
#include "rulepackagebuilder.h"

#include "socialrulesfixture.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>

namespace {

// The source-repository address a consent manifest must carry, written out here
// rather than taken from the library, so that a wrong constant there shows.
const char *const upstreamRepository = "https://github.com/cavi-au/Consent-O-Matic";

// The members that manifest and index have in common. Both are built through here, so they agree
// on format and versions as long as their callers pass the same values.
QJsonObject header(const QString &format, int rulesApiVersion, const QString &version)
{
    return QJsonObject{{QStringLiteral("format"), format},
                       {QStringLiteral("schemaVersion"), 1},
                       {QStringLiteral("rulesApiVersion"), rulesApiVersion},
                       {QStringLiteral("version"), version}};
}

// Turns a header into an index. The object is taken by value, so the caller's header stays as it
// was. Size and hash cover the ZIP as a whole, while manifestEntry() describes one file inside it.
QJsonObject index(QJsonObject object, const QString &archiveName, const QByteArray &archive)
{
    object.insert(QStringLiteral("archive"),
                  QJsonObject{{QStringLiteral("filename"), archiveName},
                              {QStringLiteral("size"), archive.size()},
                              {QStringLiteral("sha256"), RulePackageBuilder::sha256(archive)}});
    return object;
}

// Each of these goes into the "format" member of both the manifest and the index of its kind.
const char *const consentFormat = "sablonet-cookie-consent";
const char *const socialFormat = "sablonet-social-metadata";

} // namespace

// The rule file and the overrides are tied together by the key "test-cmp", so renaming it in one
// place means renaming it in the other. The rule itself has an empty method list; the accept and
// reject selectors stand only in the overrides.
RulePackageBuilder::Consent RulePackageBuilder::sampleConsent(const QString &version)
{
    const QJsonObject target{{QStringLiteral("selector"), QStringLiteral("#test-cmp")}};
    // Both matchers look for the same element and differ only in the "displayFilter" member of the
    // second.
    const QJsonObject detector{
        {QStringLiteral("presentMatcher"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("css")},
                     {QStringLiteral("target"), target}}},
        {QStringLiteral("showingMatcher"),
         QJsonObject{{QStringLiteral("type"), QStringLiteral("css")},
                     {QStringLiteral("target"),
                      QJsonObject{{QStringLiteral("selector"), QStringLiteral("#test-cmp")},
                                  {QStringLiteral("displayFilter"), true}}}}}};
    const QJsonObject rules{
        {QStringLiteral("test-cmp"),
         QJsonObject{{QStringLiteral("detectors"), QJsonArray{detector}},
                     {QStringLiteral("methods"), QJsonArray()}}}};
    const QJsonObject overrides{
        {QStringLiteral("rules"),
         QJsonObject{{QStringLiteral("test-cmp"),
                      QJsonObject{{QStringLiteral("accept"), QStringLiteral("#accept-all")},
                                  {QStringLiteral("reject"), QStringLiteral("#reject-all")}}}}}};
    // The licence text and the upstream commit keep the defaults of the struct.
    Consent content;
    content.ruleFiles.insert(QStringLiteral("test-cmp.json"), compactJson(rules));
    content.overrides = compactJson(overrides);
    content.version = version;
    return content;
}

RulePackageBuilder::Social RulePackageBuilder::sampleSocial(const QString &version,
                                                            int rulesApiVersion)
{
    const QJsonObject adapter{
        {QStringLiteral("name"), QStringLiteral("instagram.post")},
        {QStringLiteral("platform"), QStringLiteral("instagram")},
        {QStringLiteral("identities"),
         QJsonArray{QJsonObject{{QStringLiteral("path"), QJsonArray{QStringLiteral("code")}},
                                {QStringLiteral("kind"), QStringLiteral("shortcode")}}}},
        {QStringLiteral("guards"), QJsonArray()},
        {QStringLiteral("fields"),
         QJsonArray{QJsonObject{
             {QStringLiteral("name"), QStringLiteral("likeCount")},
             {QStringLiteral("path"),
              QJsonArray{QStringLiteral("edge_media_preview_like"), QStringLiteral("count")}},
             {QStringLiteral("format"), QStringLiteral("unsignedInteger")}}}}};
    Social content;
    content.rules = socialRules(version, QJsonArray{adapter});
    content.version = version;
    content.rulesApiVersion = rulesApiVersion;
    return content;
}

QByteArray RulePackageBuilder::socialRules(const QString &version, const QJsonArray &adapters)
{
    // Inserting replaces a "version" member the document may already have, so the argument wins.
    QJsonObject document = rulesDocument(adapters);
    document.insert(QStringLiteral("version"), version);
    return compactJson(document);
}

QString RulePackageBuilder::writeConsent(const QString &directory, const Consent &content)
{
    // The archive is zipped once, and the same bytes go to the index, to the disk and into the
    // returned hash. The three agree without two zip runs having to give identical output.
    const QByteArray archive = zip(consentMembers(content));
    writeFiles(directory, compactJson(consentIndex(content.version, archive)),
               consentArchiveName(content.version), archive);
    return sha256(archive);
}

QString RulePackageBuilder::writeSocial(const QString &directory, const Social &content)
{
    const QByteArray archive = zip(socialMembers(content));
    // This local variable hides the file's own index() function for the rest of the body.
    const QJsonObject index = socialIndex(content.version, content.rulesApiVersion, archive);
    writeFiles(directory, compactJson(index), socialArchiveName(content.version), archive);
    return sha256(archive);
}

QString RulePackageBuilder::consentArchiveName(const QString &version)
{
    return QStringLiteral("cookie-consent-") + version + QStringLiteral(".zip");
}

QString RulePackageBuilder::socialArchiveName(const QString &version)
{
    return QStringLiteral("social-metadata-") + version + QStringLiteral(".zip");
}

// QMap sorts by key, so the order does not depend on the inserts: the sample content gives
// "LICENSE", "overrides.json", "rules/test-cmp.json". The manifest is left out because it could
// not list its own hash.
QMap<QString, QByteArray> RulePackageBuilder::consentPayload(const Consent &content)
{
    QMap<QString, QByteArray> payload{{QStringLiteral("LICENSE"), content.license.toUtf8()},
                                      {QStringLiteral("overrides.json"), content.overrides}};
    for (auto file = content.ruleFiles.cbegin(); file != content.ruleFiles.cend(); ++file)
        payload.insert(QStringLiteral("rules/") + file.key(), file.value());
    return payload;
}

// Only the version and the upstream commit come from the content; the file list comes from the
// payload passed in, so a test can describe files other than those of the content.
QJsonObject RulePackageBuilder::consentManifest(const Consent &content,
                                                const QMap<QString, QByteArray> &payload)
{
    QJsonArray files;
    for (auto file = payload.cbegin(); file != payload.cend(); ++file)
        files.append(manifestEntry(file.key(), file.value()));
    // The rules API version 3 is written again in consentIndex(); change both together, or
    // manifest and index will state different versions.
    QJsonObject manifest = header(QLatin1String(consentFormat), 3, content.version);
    manifest.insert(QStringLiteral("upstream"),
                    QJsonObject{{QStringLiteral("repository"), QLatin1String(upstreamRepository)},
                                {QStringLiteral("commit"), content.upstreamCommit}});
    manifest.insert(QStringLiteral("files"), files);
    return manifest;
}

QJsonObject RulePackageBuilder::socialManifest(const Social &content)
{
    QJsonObject manifest = header(QLatin1String(socialFormat), content.rulesApiVersion,
                                  content.version);
    // The path must be the one socialMembers() stores the bytes under, otherwise the manifest
    // lists a file the archive does not hold.
    manifest.insert(QStringLiteral("files"),
                    QJsonArray{manifestEntry(QStringLiteral("rules.json"), content.rules)});
    return manifest;
}

QJsonObject RulePackageBuilder::manifestEntry(const QString &path, const QByteArray &bytes)
{
    // For the three bytes "abc" this gives size 3 and a hash beginning with ba7816bf.
    return QJsonObject{{QStringLiteral("path"), path},
                       {QStringLiteral("size"), bytes.size()},
                       {QStringLiteral("sha256"), sha256(bytes)}};
}

QList<TestArchive::Member> RulePackageBuilder::consentMembers(const Consent &content)
{
    // One payload map feeds both the manifest and the members, so what is listed is what gets
    // archived.
    const QMap<QString, QByteArray> payload = consentPayload(content);
    return members(consentManifest(content, payload), payload);
}

QList<TestArchive::Member> RulePackageBuilder::socialMembers(const Social &content)
{
    return members(socialManifest(content), {{QStringLiteral("rules.json"), content.rules}});
}

QList<TestArchive::Member> RulePackageBuilder::members(const QMap<QString, QByteArray> &files)
{
    QList<TestArchive::Member> result;
    for (auto file = files.cbegin(); file != files.cend(); ++file)
        result.append(TestArchive::Member::file(file.key(), file.value()));
    return result;
}

QList<TestArchive::Member> RulePackageBuilder::members(const QJsonObject &manifest,
                                                       const QMap<QString, QByteArray> &payload)
{
    // The manifest is put in front as a member of its own and is not looked up in the payload. A
    // payload that also has the key "manifest.json" gives a second member of that name, not a
    // replacement.
    return QList<TestArchive::Member>{
               TestArchive::Member::file(QStringLiteral("manifest.json"), compactJson(manifest))}
        + members(payload);
}

QByteArray RulePackageBuilder::zip(const QList<TestArchive::Member> &members)
{
    return TestArchive::zip(members);
}

// Version and bytes are independent arguments: the name follows the version, while size and hash
// follow whatever archive is passed, altered or not.
QJsonObject RulePackageBuilder::consentIndex(const QString &version, const QByteArray &archive)
{
    return index(header(QLatin1String(consentFormat), 3, version), consentArchiveName(version),
                 archive);
}

QJsonObject RulePackageBuilder::socialIndex(const QString &version, int rulesApiVersion,
                                            const QByteArray &archive)
{
    return index(header(QLatin1String(socialFormat), rulesApiVersion, version),
                 socialArchiveName(version), archive);
}

void RulePackageBuilder::writeFiles(const QString &directory, const QByteArray &index,
                                    const QString &archiveName, const QByteArray &archive)
{
    // The "or" stops at the first failed write, so when the archive cannot be written the index is
    // not touched. qFatal() then ends the process, which is why there is no result to check.
    const QDir folder(directory);
    // The archive before the index that names it, as the installer does.
    if (!putFile(folder.filePath(archiveName), archive)
        || !putFile(folder.filePath(QStringLiteral("latest.json")), index))
        qFatal("cannot write a package into %s", qPrintable(directory));
}

// The result has 64 characters for input of any length; an empty array is hashed too and does not
// give an empty string.
QString RulePackageBuilder::sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
