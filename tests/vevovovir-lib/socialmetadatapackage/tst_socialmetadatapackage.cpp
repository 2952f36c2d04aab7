/*
 * Tests how a social-metadata package, made of an index, a ZIP archive and the rules inside it, is
 * accepted, refused or chosen. Builder makes valid content, the data functions vary it row by row,
 * and each test compares the resulting message and package with what its row expects. parseIndex,
 * requiredRulesApiVersion and validate work on bytes or JSON held in memory, while
 * loadFromDirectory and loadPreferred read folders under a temporary directory. Expected messages
 * are compared as whole text, so rewording one in the library fails the rows that name it.
 */
#include "socialmetadatapackage/socialmetadatapackage.h"

#include "rulepackage/zipextraction.h"
#include "socialmetadata/socialpostmetadata.h"
#include "rulepackagebuilder.h"
#include "socialrulesfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Builder = RulePackageBuilder;
using Member = TestArchive::Member;

namespace {

const QString version = QStringLiteral("1.0.0.0");
// Undefined is not JSON null: null would stay in the document as a value, while Undefined stands
// for no value at all. Rows use it to test a missing key apart from a key with a wrong value.
const QJsonValue removed(QJsonValue::Undefined);

// A complete adapter that is accepted at level 2, so its refusal at level 1 comes from the level
// alone. The pair of platform "tiktok" and targetType "profile" is what raises the required level.
const char *const tiktokProfile = R"({
    "name": "tiktok.profile", "platform": "tiktok", "targetType": "profile",
    "locations": [["__DEFAULT_SCOPE__", "webapp.user-detail", "userInfo"]],
    "identities": [{"path": ["user", "id"], "kind": "profileId"},
                   {"path": ["user", "uniqueId"], "kind": "username"}],
    "guards": [{"path": ["user"], "op": "object"}],
    "fields": []})";

// Ends the whole test program when a setup step fails. QVERIFY would not do in a helper: it only
// returns from the function it stands in, and the calling test would go on with half of its
// folders in place.
void require(bool done, const char *what)
{
    if (!done)
        qFatal("cannot %s", what);
}

QJsonObject sampleRules()
{
    return jsonFromText(QString::fromUtf8(Builder::sampleSocial().rules)).toObject();
}

// manyAdapters and deepAdapters call first() on this array, which must not be done on an empty
// one, so the sample rules need at least one adapter.
QJsonArray sampleAdapters()
{
    return sampleRules().value("adapters").toArray();
}

// The sample rules with the value at `path` replaced (`removed` drops it).
QByteArray rulesWith(const QJsonArray &path, const QJsonValue &value)
{
    // QJsonObject keeps its keys sorted, so the text has a predictable order. checksRules_data
    // relies on that when it searches such text for the "adapters" key and its opening bracket.
    return compactJson(jsonReplaced(sampleRules(), path, value).toObject());
}

QJsonArray manyAdapters(int count)
{
    QJsonArray adapters;
    const QJsonObject adapter = sampleAdapters().first().toObject();
    // Every copy gets its own name, post.0 to post.63 for a count of 64, so a refusal at 65 cannot
    // be put down to a repeated name.
    for (int number = 0; number < count; ++number)
        adapters.append(jsonReplaced(adapter, {"name"}, QStringLiteral("post.%1").arg(number)));
    return adapters;
}

// A guard value nested in arrays so that the document is `depth` levels deep.
QJsonArray deepAdapters(int depth)
{
    QJsonValue value = 1;
    // Five levels exist before the value adds any, so the loop wraps it depth - 5 times. For 21 it
    // runs with level 5 to 20, which makes 16 arrays around the number 1 and 5 + 16 = 21 levels.
    for (int level = 5; level < depth; ++level) // document, adapters, adapter, guards, guard
        value = QJsonArray{value};
    const QJsonObject guard{{"path", QJsonArray{"code"}}, {"op", "equals"}, {"value", value}};
    // Keeps the rest of the sample adapter and swaps only its guards, so nesting is what sets this
    // document apart from an accepted one.
    return {jsonReplaced(sampleAdapters().first(), {"guards"}, QJsonArray{guard})};
}

// Takes the manifest separately instead of deriving it from the rules, which lets a row pack a
// manifest that disagrees with the bytes beside it.
QList<Member> membersWith(const QJsonObject &manifest, const QByteArray &rules)
{
    return Builder::members(manifest, {{"rules.json", rules}});
}

// The size and sha256 in this manifest describe the default sample rules. Pack it with those same
// rules unless a payload mismatch is the point of the row, or the edit made at `path` will not be
// the only difference.
QJsonObject manifestWith(const QJsonArray &path, const QJsonValue &value)
{
    return jsonReplaced(Builder::socialManifest(Builder::sampleSocial()), path, value).toObject();
}

} // namespace

// QtTest runs the private slots as tests and takes the rows for a slot from the one with the same
// name plus _data, so such a pair has to be renamed together.
class TestSocialMetadataPackage : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void acceptsValidPackage();
    void parsesIndex_data();
    void parsesIndex();
    void refusesArchive_data();
    void refusesArchive();
    void checksRules_data();
    void checksRules();
    void requiredRulesApiVersion_data();
    void requiredRulesApiVersion();

    void loadsFromDirectory();
    void refusesLinkedDirectory();
    void choosesPackage_data();
    void choosesPackage();

private:
    // Usable only once init has run. The _data functions run before it, so they must not call this
    // or library(); their rows carry plain folder names that the test turns into paths.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString library() const { return sevenZipLibraryPath(m_dir->path()); }
    SocialMetadataPackage::Result validate(const QList<Member> &members, int rulesApiVersion = 1);
    void placePackage(const QString &kind, const QString &directory);

    // Owns the folder of the current test or row; replacing or destroying the object deletes the
    // folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QtTest calls this before each test function and again before each data row, so packages and
// links placed for one row are gone in the next and the same folder names can be used again.
void TestSocialMetadataPackage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Builds the index from the very archive it passes on, so size and hash agree and the checks get
// as far as the manifest and the rules. The index carries the shared `version`, so the members
// must be made for that version too.
SocialMetadataPackage::Result TestSocialMetadataPackage::validate(const QList<Member> &members,
                                                                  int rulesApiVersion)
{
    const QByteArray archive = Builder::zip(members);
    return SocialMetadataPackage::validate(
        compactJson(Builder::socialIndex(version, rulesApiVersion, archive)), archive, library());
}

void TestSocialMetadataPackage::acceptsValidPackage()
{
    // Uses a version and level other than the defaults, so a result that merely repeated default
    // values would not pass.
    const Builder::Social content = Builder::sampleSocial("1.4.20.3", 2);
    const QByteArray archive = Builder::zip(Builder::socialMembers(content));
    const QByteArray index = compactJson(Builder::socialIndex("1.4.20.3", 2, archive));

    const SocialMetadataPackage::Result result =
        SocialMetadataPackage::validate(index, archive, library());

    QVERIFY2(result.package, qPrintable(result.message));
    QCOMPARE(result.message, QString());
    QJsonObject parsed;
    // Parses the same bytes separately to get the expected object. The package must hold both
    // forms: the parsed rules and the unchanged bytes they came from.
    QVERIFY(SocialPostMetadata::parseRules(content.rules, &parsed, nullptr));
    QCOMPARE(result.package->rules, parsed);
    QCOMPARE(result.package->rulesBytes, content.rules);
    QCOMPARE(result.package->version, QString("1.4.20.3"));
    QCOMPARE(result.package->sha256, Builder::sha256(archive));
    // validate gets only bytes, so there is no folder to report; loadsFromDirectory covers the
    // case where there is one.
    QCOMPARE(result.package->directory, QString());
    QCOMPARE(result.package->indexBytes, index);
    QCOMPARE(result.package->archiveBytes, archive);
}

void TestSocialMetadataPackage::parsesIndex_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<int>("rulesApiVersion"); // 0: refused

    // Only the length matters here: it puts "size":300 into the index for the rows to replace.
    // parseIndex never sees the archive, so these bytes need not be a ZIP.
    const QByteArray archive(300, 's');
    const QByteArray base = compactJson(Builder::socialIndex(version, 1, archive));
    // Copies the base first because replace changes its array in place. Text that is not found
    // leaves the index valid at level 1, which fails a row expecting 0 or 2 but goes unnoticed in
    // one expecting 1, such as "size 524288". Check the search text there when the index format
    // changes.
    const auto edited = [&](const QByteArray &from, const QByteArray &to) {
        return QByteArray(base).replace(from, to);
    };
    const auto level = [&](const QByteArray &text) {
        return edited("\"rulesApiVersion\":1", "\"rulesApiVersion\":" + text);
    };

    QTest::newRow("level 1") << base << 1;
    QTest::newRow("level 2") << level("2") << 2;
    // JSON has a single number type, so 2.0 counts as the integer 2, whereas the text "1" further
    // down is refused.
    QTest::newRow("level 2.0") << level("2.0") << 2;
    QTest::newRow("level 3") << level("3") << 0;
    QTest::newRow("level 0") << level("0") << 0;
    QTest::newRow("level as text") << level("\"1\"") << 0;
    QTest::newRow("schemaVersion 1.0")
        << edited("\"schemaVersion\":1", "\"schemaVersion\":1.0") << 1;
    QTest::newRow("extra top-level key") << edited("{\"archive\"", "{\"note\":\"\",\"archive\"")
                                         << 0;
    QTest::newRow("extra archive key") << edited("\"size\":300", "\"size\":300,\"url\":\"\"")
                                       << 0;
    QTest::newRow("archive without size") << edited(",\"size\":300", "") << 0;
    // The limit is inclusive: 524288 bytes, or 512 * 1024, is accepted and one byte more is
    // refused.
    QTest::newRow("size 524288") << edited("\"size\":300", "\"size\":524288") << 1;
    QTest::newRow("size 524289") << edited("\"size\":300", "\"size\":524289") << 0;
    QTest::newRow("size 0") << edited("\"size\":300", "\"size\":0") << 0;
    QTest::newRow("consent format") << edited("sablonet-social-metadata", "sablonet-cookie-consent")
                                    << 0;
    // The search text ends in "-1", so it matches the archive file name but not the format value,
    // which also contains social-metadata.
    QTest::newRow("consent archive name") << edited("social-metadata-1", "cookie-consent-1") << 0;
    QTest::newRow("filename of another version")
        << edited("\"version\":\"1.0.0.0\"", "\"version\":\"1.0.0.1\"") << 0;
    QTest::newRow("version 1.2.3.65536") << edited("1.0.0.0", "1.2.3.65536") << 0;
    // Pads with newlines, which JSON allows after the document, so the index still parses and its
    // length of 65536 + 1 bytes is the reason for refusal.
    QTest::newRow("65537 bytes") << QByteArray(base + QByteArray(65537 - base.size(), '\n'))
                                 << 0;
}

void TestSocialMetadataPackage::parsesIndex()
{
    QFETCH(QByteArray, index);
    QFETCH(int, rulesApiVersion);

    QString message;
    const SocialMetadataPackage::Index parsed = SocialMetadataPackage::parseIndex(index, &message);

    QCOMPARE(parsed.valid, rulesApiVersion != 0);
    QCOMPARE(message, parsed.valid ? QString() : "Invalid or unsupported social-metadata index");
    if (parsed.valid) {
        QCOMPARE(parsed.rulesApiVersion, rulesApiVersion);
        // Holds for every accepted row because none of them edits the version; a new accepted row
        // that does would need a column for it.
        QCOMPARE(parsed.version, version);
        QCOMPARE(parsed.archiveFileName, QString("social-metadata-1.0.0.0.zip"));
    }
}

void TestSocialMetadataPackage::refusesArchive_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("message");

    const Builder::Social sample = Builder::sampleSocial();
    const QByteArray rules = sample.rules;
    // Computes the index from the row's own archive, so the size and hash check passes and the row
    // reaches the later check it is meant for. Rows that need an index and archive that disagree
    // call newRow directly.
    const auto row = [](const char *name, const QList<Member> &members, const QString &message) {
        const QByteArray archive = Builder::zip(members);
        QTest::newRow(name) << compactJson(Builder::socialIndex(version, 1, archive)) << archive
                            << message;
    };
    const QString identity = "Social-metadata manifest identity mismatch";
    const QString payload = "Social-metadata payload manifest/hash mismatch";
    const QByteArray archive = Builder::zip(Builder::socialMembers(sample));
    const QByteArray index = compactJson(Builder::socialIndex(version, 1, archive));
    const QJsonObject entry = Builder::manifestEntry("rules.json", rules);

    row("valid", Builder::socialMembers(sample), QString());
    // Pairs the index of the whole archive with one that lacks its last byte. The message shows
    // that size and hash are compared before the ZIP is read.
    QTest::newRow("archive shorter than its index says")
        << index << archive.chopped(1) << "Social-metadata archive size/hash mismatch";
    QTest::newRow("consent index") << compactJson(Builder::consentIndex(version, archive))
                                   << archive << "Invalid or unsupported social-metadata index";
    row("third file", Builder::socialMembers(sample) + QList<Member>{Member::file("x.json", "{}")},
        "Unsafe or unsupported social-metadata ZIP directory");
    // Has the right number of files but a name other than rules.json, so the count alone does not
    // let an archive through.
    row("LICENSE for rules.json",
        Builder::members(Builder::socialManifest(sample), {{"LICENSE", rules}}),
        "Unsafe or unsupported social-metadata ZIP directory");
    row("only rules.json", Builder::members({{"rules.json", rules}}),
        "Incomplete social-metadata ZIP");
    row("only the manifest",
        {Member::file("manifest.json", compactJson(Builder::socialManifest(sample)))},
        "Incomplete social-metadata ZIP");

    // From here the index and ZIP are in order and the manifest itself is at fault. Its keys,
    // format, version and level must match what the index declares, and `files` must hold exactly
    // one element; otherwise the identity message appears.
    row("manifest extra key", membersWith(manifestWith({"upstream"}, "x"), rules), identity);
    // The index built by `row` declares level 1, so a manifest with level 2 contradicts it even
    // though 2 is a supported level.
    row("manifest level 2", membersWith(manifestWith({"rulesApiVersion"}, 2), rules), identity);
    row("manifest version differs", membersWith(manifestWith({"version"}, "1.0.0.1"), rules),
        identity);
    row("manifest consent format",
        membersWith(manifestWith({"format"}, "sablonet-cookie-consent"), rules), identity);
    row("manifest without files", membersWith(manifestWith({"files"}, removed), rules), identity);
    row("two files elements", membersWith(manifestWith({"files", 1}, entry), rules), identity);
    row("no files element", membersWith(manifestWith({"files", 0}, removed), rules), identity);
    // Edited as text because a QJsonObject cannot hold the same key twice. "files" sorts first in
    // the manifest, so its opening brace is the place to insert the extra "format".
    QByteArray repeated = compactJson(Builder::socialManifest(sample));
    repeated.replace("{\"files\"", "{\"format\":\"sablonet-social-metadata\",\"files\"");
    row("manifest key repeated",
        {Member::file("manifest.json", repeated), Member::file("rules.json", rules)}, identity);

    // From here the manifest's top level is right and its single `files` element is wrong, which
    // gives the payload message instead of the identity one.
    row("entry extra key", membersWith(manifestWith({"files", 0, "note"}, ""), rules), payload);
    row("entry without sha256", membersWith(manifestWith({"files", 0, "sha256"}, removed), rules),
        payload);
    row("entry not an object", membersWith(manifestWith({"files", 0}, "rules.json"), rules),
        payload);
    // manifest.json does exist in the archive, but the entry has to name rules.json.
    row("other path", membersWith(manifestWith({"files", 0, "path"}, "manifest.json"), rules),
        payload);
    row("size differs", membersWith(manifestWith({"files", 0, "size"}, rules.size() - 1), rules),
        payload);
    row("size as text",
        membersWith(manifestWith({"files", 0, "size"}, QString::number(rules.size())), rules),
        payload);
    // The digest is right apart from its letter case, so this row pins down that only lower-case
    // hex is accepted.
    row("sha256 upper-case",
        membersWith(manifestWith({"files", 0, "sha256"}, Builder::sha256(rules).toUpper()),
                    rules),
        payload);
    // A well-formed digest, taken over the rules plus one space, so only a comparison with the
    // actual bytes can refuse it.
    row("sha256 of other bytes",
        membersWith(manifestWith({"files", 0, "sha256"}, Builder::sha256(rules + " ")), rules),
        payload);
}

void TestSocialMetadataPackage::refusesArchive()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, archive);
    QFETCH(QString, message);

    const SocialMetadataPackage::Result result =
        SocialMetadataPackage::validate(index, archive, library());

    QCOMPARE(result.message, message);
    // For validate, a package and a message exclude each other. loadPreferred differs: it may
    // return a package together with a notice.
    QCOMPARE(bool(result.package), message.isEmpty());
}

void TestSocialMetadataPackage::checksRules_data()
{
    QTest::addColumn<QByteArray>("rules");
    QTest::addColumn<int>("rulesApiVersion");
    QTest::addColumn<QString>("message");

    const QString newer = "Social-metadata rules require a newer API declaration";
    const QString invalid = "Invalid social-metadata rules or version mismatch";
    const QJsonValue profile = jsonFromText(tiktokProfile);
    const QByteArray withProfile = rulesWith({"adapters", 1}, profile);

    QTest::newRow("level 1") << compactJson(sampleRules()) << 1 << QString();
    // The declared level may be higher than the rules need; only a level that is too low is
    // refused.
    QTest::newRow("level 2 without a TikTok profile") << compactJson(sampleRules()) << 2
                                                      << QString();
    QTest::newRow("TikTok profile at level 1") << withProfile << 1 << newer;
    QTest::newRow("TikTok profile at level 2") << withProfile << 2 << QString();
    // These rules have two faults, a TikTok profile at level 1 and an unknown key. The expected
    // message is the one about the level, so that check has to come before the full check of the
    // rules; the unknown key alone gives the other message, as a row below shows.
    QTest::newRow("TikTok profile with an extra key at level 1")
        << rulesWith({"extra"}, true).replace("\"adapters\":[", "\"adapters\":[" + compactJson(
                                                                    profile.toObject()) + ",")
        << 1 << newer;
    QTest::newRow("other version") << rulesWith({"version"}, "1.0.0.1") << 1 << invalid;
    QTest::newRow("version a number") << rulesWith({"version"}, 1) << 1 << invalid;
    QTest::newRow("extra top-level key") << rulesWith({"extra"}, true) << 1 << invalid;
    QTest::newRow("no adapters") << rulesWith({"adapters"}, QJsonArray()) << 1 << invalid;
    // 64 adapters is the inclusive limit; the next row goes one over it.
    QTest::newRow("64 adapters") << rulesWith({"adapters"}, manyAdapters(64)) << 1 << QString();
    QTest::newRow("65 adapters") << rulesWith({"adapters"}, manyAdapters(65)) << 1 << invalid;
    QTest::newRow("21 levels deep") << rulesWith({"adapters"}, deepAdapters(21)) << 1 << invalid;
    QTest::newRow("key repeated")
        << compactJson(sampleRules()).replace("{\"adapters\"", "{\"version\":\"1.0.0.0\","
                                                                 "\"adapters\"")
        << 1 << invalid;
    QTest::newRow("not JSON") << QByteArray("adapters") << 1 << invalid;
    QTest::newRow("empty") << QByteArray() << 1 << invalid;
}

void TestSocialMetadataPackage::checksRules()
{
    QFETCH(QByteArray, rules);
    QFETCH(int, rulesApiVersion);
    QFETCH(QString, message);

    Builder::Social content = Builder::sampleSocial(version, rulesApiVersion);
    // Replaced before socialMembers builds the manifest, so that the manifest describes these
    // bytes. Otherwise the rows would stop at the payload mismatch and never reach the rules.
    content.rules = rules;
    const SocialMetadataPackage::Result result =
        validate(Builder::socialMembers(content), rulesApiVersion);

    QCOMPARE(result.message, message);
    QCOMPARE(bool(result.package), message.isEmpty());
}

void TestSocialMetadataPackage::requiredRulesApiVersion_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<int>("required");

    // Level 1 is the answer for anything that is not a TikTok profile, including missing or
    // malformed adapters. The function reports no error for them; refusing such rules is left to
    // validation.
    QTest::newRow("no adapters") << "{}" << 1;
    QTest::newRow("adapters an object")
        << R"({"adapters":{"platform":"tiktok","targetType":"profile"}})" << 1;
    QTest::newRow("adapters not objects") << R"({"adapters":[5,"tiktok",null]})" << 1;
    QTest::newRow("TikTok profile")
        << R"({"adapters":[{"platform":"tiktok","targetType":"profile"}]})" << 2;
    // A number, another platform and another target type come first, and the matching adapter has
    // its keys in a different order. The search must go past non-matching elements and not stop at
    // the first.
    QTest::newRow("after other adapters")
        << R"({"adapters":[7,{"platform":"instagram","targetType":"profile"},
              {"platform":"tiktok","targetType":"post"},
              {"targetType":"profile","platform":"tiktok","name":"p"}]})"
        << 2;
    // The comparison is exact: neither other letter case nor an array holding the right text
    // counts as a match.
    QTest::newRow("platform in capitals")
        << R"({"adapters":[{"platform":"TikTok","targetType":"profile"}]})" << 1;
    QTest::newRow("platform in an array")
        << R"({"adapters":[{"platform":["tiktok"],"targetType":"profile"}]})" << 1;
    QTest::newRow("no target type") << R"({"adapters":[{"platform":"tiktok"}]})" << 1;
}

void TestSocialMetadataPackage::requiredRulesApiVersion()
{
    QFETCH(QString, rules);
    QFETCH(int, required);

    QCOMPARE(SocialMetadataPackage::requiredRulesApiVersion(jsonFromText(rules).toObject()),
             required);
}

void TestSocialMetadataPackage::loadsFromDirectory()
{
    const QString directory = path("social-metadata");
    // writeSocial returns the hash of the archive it wrote, which is compared below with the one
    // the loader reports.
    const QString sha256 = Builder::writeSocial(directory, Builder::sampleSocial("2.0.0.1", 2));

    const SocialMetadataPackage::Result result =
        SocialMetadataPackage::loadFromDirectory(directory, library());

    QVERIFY2(result.package, qPrintable(result.message));
    QCOMPARE(result.message, QString());
    QCOMPARE(result.package->directory, directory);
    QCOMPARE(result.package->version, QString("2.0.0.1"));
    QCOMPARE(result.package->sha256, sha256);

    // Without latest.json the folder still exists, so the failure is reported as a bad index and
    // not as an absent directory.
    QVERIFY(QFile::remove(directory + "/latest.json"));
    QCOMPARE(SocialMetadataPackage::loadFromDirectory(directory, library()).message,
             QString("Invalid or unsupported social-metadata index"));
}

void TestSocialMetadataPackage::refusesLinkedDirectory()
{
    Builder::writeSocial(path("real"), Builder::sampleSocial());
    QVERIFY(QFile::link(path("real"), path("linked")));

    // The target holds a valid package, so the first path is refused for being a link. No folder
    // "sub" was made behind it, and the empty path names no folder at all; all three give the same
    // message.
    for (const QString &directory : {path("linked"), path("linked/sub"), QString()}) {
        const SocialMetadataPackage::Result result =
            SocialMetadataPackage::loadFromDirectory(directory, library());
        QVERIFY(!result.package);
        QCOMPARE(result.message, QString("Unsafe or absent social metadata package directory"));
    }
}

void TestSocialMetadataPackage::placePackage(const QString &kind, const QString &directory)
{
    // "-" nothing, "empty" an empty folder, "linked" a newer package behind a
    // symbolic link, "bad" a package whose rules are refused, else a version,
    // with "~" for an archive of that version with other rules.
    if (kind == "-")
        return;
    if (kind == "empty") {
        require(QDir().mkpath(directory), "make a folder");
    } else if (kind == "linked") {
        Builder::writeSocial(directory + "-target", Builder::sampleSocial("9.9.9.9"));
        require(QFile::link(directory + "-target", directory), "link a folder");
    } else {
        const QString packageVersion = kind == "bad" ? version : kind.section('~', 0, 0);
        Builder::Social content = Builder::sampleSocial(packageVersion);
        if (kind == "bad")
            content.rules = rulesWith({"version"}, "0.0.0.1");
        // The sample rules carry the default version, so it is first set to that of the package to
        // keep them valid. The changed adapter name then gives the archive a different hash under
        // the same version.
        if (kind.endsWith('~'))
            content.rules = rulesWith({"version"}, packageVersion)
                                .replace("instagram.post", "instagram.posts");
        Builder::writeSocial(directory, content);
    }
}

void TestSocialMetadataPackage::choosesPackage_data()
{
    QTest::addColumn<QString>("cache");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<QString>("cacheDirectory"); // relative to the test folder
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("message");

    const QString notice = "Cache unavailable/invalid; external seed selected";
    QTest::newRow("seed 1.0.0.10 over cache 1.0.0.2")
        << "1.0.0.2" << "1.0.0.10" << "cache" << "seed" << QString();
    QTest::newRow("cache 1.0.0.10 over seed 1.0.0.2")
        << "1.0.0.10" << "1.0.0.2" << "cache" << "cache" << QString();
    // On equal versions the cache wins. It does so silently when the hashes agree, and with a
    // message when they differ, as in the next row.
    QTest::newRow("same package") << "1.0.0.3" << "1.0.0.3" << "cache" << "cache" << QString();
    QTest::newRow("same version, other rules")
        << "1.0.0.3" << "1.0.0.3~" << "cache" << "cache"
        << "Same-version cache/seed hash conflict; valid immutable cache retained";
    // A refused seed is passed over without a message as long as the cache is valid; a refused
    // cache, by contrast, brings the notice.
    QTest::newRow("refused seed") << "1.0.0.3" << "bad" << "cache" << "cache" << QString();
    QTest::newRow("missing cache") << "-" << "1.0.0.3" << "cache" << "seed" << notice;
    QTest::newRow("empty cache") << "empty" << "1.0.0.3" << "cache" << "seed" << notice;
    QTest::newRow("refused cache") << "bad" << "1.0.0.3" << "cache" << "seed" << notice;
    QTest::newRow("linked cache") << "linked" << "1.0.0.3" << "cache" << "seed" << notice;
    // The cache folder does hold a newer package, but its location is left empty. The seed is then
    // chosen without a notice, since no cache was asked for.
    QTest::newRow("no cache") << "1.0.0.9" << "1.0.0.3" << "" << "seed" << QString();
    QTest::newRow("nothing valid")
        << "bad" << "-" << "cache" << ""
        << "No valid external social-metadata package; restore the social metadata seed or "
           "update online";
}

void TestSocialMetadataPackage::choosesPackage()
{
    QFETCH(QString, cache);
    QFETCH(QString, seed);
    QFETCH(QString, cacheDirectory);
    QFETCH(QString, chosen);
    QFETCH(QString, message);

    // Both folders are filled even if the row leaves the cache location empty, so that row can
    // show that an unnamed cache is not picked up.
    placePackage(cache, path("cache"));
    placePackage(seed, path("seed"));
    SocialMetadataPackage::Locations locations;
    locations.cacheDirectory = cacheDirectory.isEmpty() ? QString() : path(cacheDirectory);
    locations.seedDirectory = path("seed");
    locations.sevenZipLibraryPath = library();

    const SocialMetadataPackage::Result result = SocialMetadataPackage::loadPreferred(locations);

    QCOMPARE(result.message, message);
    // The folder identifies which package won, since cache and seed may have the same version. An
    // empty `chosen` stands for no package.
    QCOMPARE(result.package ? result.package->directory : QString(),
             chosen.isEmpty() ? QString() : path(chosen));
}

// Runs the tests under QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestSocialMetadataPackage)
#include "tst_socialmetadatapackage.moc"
