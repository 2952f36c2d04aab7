/*
 * Checks how a consent package is read, from its index up to the choice between cache and seed.
 * The builder helpers make a sample package and change one thing in it; validate() gets index and
 * archive as bytes, loadFromDirectory() finds them in a folder, and loadPreferred() compares two
 * folders. Each refusal is recognised by its exact message, which shows at which stage the package
 * failed. For that to work, a row must keep the earlier stages intact: index and archive hash are
 * made anew for a changed archive, and the manifest for a changed payload. One test swaps the
 * 7-Zip program for a recording script, and cleanup() puts the usual name back.
 */
#include "rulepackage/consentrulepackage.h"
#include "rulepackage/zipextraction.h"
#include "sevenzip/sevenzipprocess.h"
#include "rulepackagebuilder.h"
#include "socialrulesfixture.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Builder = RulePackageBuilder;
using Member = TestArchive::Member;
using Payload = QMap<QString, QByteArray>;

namespace {

// Has to equal the version that sampleConsent() uses by default: the tests pair an index of this
// version with archives of that sample.
const QString version = QStringLiteral("1.0.0.0");
// An undefined JSON value is no value at all, unlike null, which would stay in the object as a
// member.
const QJsonValue removed(QJsonValue::Undefined);

// Setting up a test folder cannot fail in a way the test could go on from.
void require(bool done, const char *what)
{
    if (!done)
        qFatal("cannot %s", what);
}

QJsonObject object(const char *text)
{
    return jsonFromText(QString::fromUtf8(text)).toObject();
}

QJsonObject sampleManifest()
{
    const Builder::Consent content = Builder::sampleConsent();
    return Builder::consentManifest(content, Builder::consentPayload(content));
}

// The sample package's manifest with the value at `path` replaced (`removed` drops it).
QJsonObject manifestWith(const QJsonArray &path, const QJsonValue &value)
{
    return jsonReplaced(sampleManifest(), path, value).toObject();
}

// Members of the sample package with one payload file replaced (an empty name keeps all).
QList<Member> sampleWithFile(const QString &path, const QByteArray &bytes)
{
    // The manifest is built from the changed payload, so its sizes and hashes fit the new bytes.
    // The package then gets past the manifest check and is judged by the file's content.
    const Builder::Consent content = Builder::sampleConsent();
    Payload payload = Builder::consentPayload(content);
    if (!path.isEmpty())
        payload.insert(path, bytes);
    return Builder::members(Builder::consentManifest(content, payload), payload);
}

// Members of a sample package whose manifest still lists exactly what it holds.
QList<Member> sampleWithout(const QString &path)
{
    const Builder::Consent content = Builder::sampleConsent();
    Payload payload = Builder::consentPayload(content);
    // Removed before the manifest is built: the list and the archive agree, and only the absence
    // of a required file is left to be found.
    payload.remove(path);
    return Builder::members(Builder::consentManifest(content, payload), payload);
}

QList<Member> sampleWithManifest(const QJsonObject &manifest)
{
    // The opposite of the two helpers above: the payload stays as it is, so a changed manifest no
    // longer fits it.
    return Builder::members(manifest, Builder::consentPayload(Builder::sampleConsent()));
}

// Takes bytes because a QJsonObject holds each key once and could not express a manifest with a
// repeated key.
QList<Member> sampleWithManifestBytes(const QByteArray &manifest)
{
    return QList<Member>{Member::file("manifest.json", manifest)}
        + Builder::members(Builder::consentPayload(Builder::sampleConsent()));
}

} // namespace

// Qt Test runs init() and cleanup() around each row, so each row works in a fresh folder and with
// the usual 7-Zip program.
class TestConsentRulePackage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void acceptsValidPackage();
    void parsesIndex_data();
    void parsesIndex();
    void refusesPackage_data();
    void refusesPackage();
    void mergesRulesInPathOrder();
    void readsArchiveOnlyAfterChecks_data();
    void readsArchiveOnlyAfterChecks();

    void loadsFromDirectory();
    void refusesDirectory_data();
    void refusesDirectory();
    void prefersPackage_data();
    void prefersPackage();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString library() const { return sevenZipLibraryPath(m_dir->path()); }
    QString preparedDirectory(const QString &setup);
    void writePackage(const QString &role, const QString &directory);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestConsentRulePackage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestConsentRulePackage::cleanup()
{
    // The program name is static and outlives the test. readsArchiveOnlyAfterChecks() points it at
    // a script in the temporary folder, which is gone by the next row. Qt Test calls cleanup()
    // after a failed check too, which a last line in the test itself would not survive.
    SevenZipProcess::Program = "7zz";
}

void TestConsentRulePackage::acceptsValidPackage()
{
    // A version other than the default shows that the number is taken from the package.
    const Builder::Consent content = Builder::sampleConsent("2.1.0.7");
    const QByteArray archive = Builder::zip(Builder::consentMembers(content));
    const QByteArray index = compactJson(Builder::consentIndex("2.1.0.7", archive));

    const ConsentRulePackage::Result result =
        ConsentRulePackage::validate(index, archive, library());

    QVERIFY2(result.package, qPrintable(result.message));
    QCOMPARE(result.message, QString());
    const ConsentRulePackage::Package &package = *result.package;
    // The sample has a single rules file, so the merged rules equal the content of that file.
    QCOMPARE(package.rules, object(content.ruleFiles.value("test-cmp.json")));
    QCOMPARE(package.overrides, object(content.overrides));
    QCOMPARE(package.version, QString("2.1.0.7"));
    QCOMPARE(package.sha256, Builder::sha256(archive));
    QCOMPARE(package.upstreamCommit, content.upstreamCommit);
    // Empty because the package came from bytes; loadFromDirectory() is what sets a folder.
    QCOMPARE(package.directory, QString());
    // Index and archive are kept byte for byte, which lets an installation write them out again
    // with the hash unchanged.
    QCOMPARE(package.indexBytes, index);
    QCOMPARE(package.archiveBytes, archive);
}

void TestConsentRulePackage::parsesIndex_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<bool>("valid");

    // Not a ZIP file, and it need not be: parseIndex() sees the index alone. The 100 bytes only
    // supply the hash and the "size":100 that the rows below replace.
    const QByteArray archive(100, 'z');
    // The edits search for text and depend on this form: no spaces, and the keys in the sorted
    // order of QJsonObject, which puts "archive" first.
    const QByteArray base = compactJson(Builder::consentIndex(version, archive));
    const QByteArray hash = Builder::sha256(archive).toLatin1();
    const auto edited = [&](const QByteArray &from, const QByteArray &to) {
        QByteArray index = base;
        return index.replace(from, to);
    };
    // Replaces each occurrence, so the version member and the archive's file name change together.
    // The row then tests the form of the version and not a disagreement between the two.
    const auto withVersion = [&](const QByteArray &text) { return edited("1.0.0.0", text); };
    const auto without = [&](const char *key) {
        QJsonObject index = Builder::consentIndex(version, archive);
        index.remove(key);
        return compactJson(index);
    };

    QTest::newRow("valid") << base << true;
    QTest::newRow("schemaVersion as text")
        << edited("\"schemaVersion\":1", "\"schemaVersion\":\"1\"") << false;
    // JSON has one kind of number, so 1.0 is the same value as 1 and passes; the text "1" above
    // does not.
    QTest::newRow("schemaVersion 1.0") << edited("\"schemaVersion\":1", "\"schemaVersion\":1.0")
                                       << true;
    QTest::newRow("schemaVersion 2") << edited("\"schemaVersion\":1", "\"schemaVersion\":2")
                                     << false;
    QTest::newRow("rulesApiVersion 3.0")
        << edited("\"rulesApiVersion\":3", "\"rulesApiVersion\":3.0") << true;
    QTest::newRow("rulesApiVersion 2") << edited("\"rulesApiVersion\":3", "\"rulesApiVersion\":2")
                                       << false;
    QTest::newRow("social format") << edited("sablonet-cookie-consent", "sablonet-social-metadata")
                                   << false;
    QTest::newRow("format in an array")
        << edited("\"sablonet-cookie-consent\"", "[\"sablonet-cookie-consent\"]") << false;
    QTest::newRow("extra top-level key")
        << edited("{\"archive\"", "{\"channel\":\"beta\",\"archive\"") << true;
    QTest::newRow("extra archive key") << edited("\"size\":100", "\"size\":100,\"mirror\":1")
                                       << true;
    QTest::newRow("size 0") << edited("\"size\":100", "\"size\":0") << false;
    // 16777216 is 16 * 1024 * 1024, the largest archive an index may announce. The next row is one
    // byte over it.
    QTest::newRow("size 16777216") << edited("\"size\":100", "\"size\":16777216") << true;
    QTest::newRow("size 16777217") << edited("\"size\":100", "\"size\":16777217") << false;
    QTest::newRow("size 100.5") << edited("\"size\":100", "\"size\":100.5") << false;
    QTest::newRow("size -1") << edited("\"size\":100", "\"size\":-1") << false;
    QTest::newRow("size as text") << edited("\"size\":100", "\"size\":\"100\"") << false;
    // Changes the version member only; the file name still says 1.0.0.0.
    QTest::newRow("filename of another version")
        << edited("\"version\":\"1.0.0.0\"", "\"version\":\"1.0.0.1\"") << false;
    QTest::newRow("sha256 upper-case") << edited(hash, hash.toUpper()) << false;
    QTest::newRow("sha256 of 63 digits") << edited(hash, hash.left(63)) << false;
    QTest::newRow("version 0.0.0.0") << withVersion("0.0.0.0") << true;
    // Each of the four parts goes up to 65535, the largest value of 16 bits.
    QTest::newRow("version 65535.0.0.1") << withVersion("65535.0.0.1") << true;
    // A leading zero is refused, or one version could be written in several ways.
    QTest::newRow("version 1.02.0.0") << withVersion("1.02.0.0") << false;
    QTest::newRow("version 1.2.3") << withVersion("1.2.3") << false;
    QTest::newRow("version 1.2.3.65536") << withVersion("1.2.3.65536") << false;
    QTest::newRow("version 1.2.3.70000") << withVersion("1.2.3.70000") << false;
    QTest::newRow("version missing") << without("version") << false;
    QTest::newRow("archive missing") << without("archive") << false;
    QTest::newRow("archive not an object")
        << compactJson(jsonReplaced(Builder::consentIndex(version, archive), {"archive"},
                                    QJsonValue("cookie-consent-1.0.0.0.zip")).toObject())
        << false;
    QTest::newRow("key repeated through an escape")
        << edited("{\"archive\"", "{\"\\u0066ormat\":\"sablonet-cookie-consent\",\"archive\"")
        << false;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF" + base) << false;
    QTest::newRow("text after the object") << QByteArray(base + "x") << false;
    QTest::newRow("white space after the object") << QByteArray(base + " \r\n\t") << true;
    // The byte FF cannot occur in UTF-8. It stands in an extra key, which would be accepted if it
    // were well formed.
    QTest::newRow("invalid UTF-8") << edited("{\"archive\"", "{\"ch\xFF\":1,\"archive\"") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Padded with spaces, which the rows above show to be harmless behind the object, so the total
    // length alone decides: 65536 bytes pass, one more does not.
    QTest::newRow("65536 bytes") << QByteArray(base + QByteArray(65536 - base.size(), ' '))
                                 << true;
    QTest::newRow("65537 bytes") << QByteArray(base + QByteArray(65537 - base.size(), ' '))
                                 << false;
}

void TestConsentRulePackage::parsesIndex()
{
    QFETCH(QByteArray, index);
    QFETCH(bool, valid);

    QString message;
    const ConsentRulePackage::Index parsed = ConsentRulePackage::parseIndex(index, &message);

    QCOMPARE(parsed.valid, valid);
    QCOMPARE(message, valid ? QString() : "Invalid or unsupported cookie-consent index");
    // The message pointer is optional; the verdict must be the same without it.
    QCOMPARE(ConsentRulePackage::parseIndex(index).valid, valid); // without a message pointer
    if (!valid)
        return;
    // The expected values are read from the row's own index, so an accepted row with another
    // version or size needs no extra columns.
    const QJsonObject fields = jsonFromText(QString::fromUtf8(index)).toObject();
    const QJsonObject archive = fields.value("archive").toObject();
    QCOMPARE(parsed.version, fields.value("version").toString());
    QCOMPARE(parsed.archiveFileName, archive.value("filename").toString());
    QCOMPARE(parsed.archiveSha256, archive.value("sha256").toString());
    QCOMPARE(parsed.archiveSize, qint64(archive.value("size").toDouble()));
}

void TestConsentRulePackage::refusesPackage_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("message");

    // The index is made for just this archive, so size and hash always fit and the refusal has to
    // come from a later check. Rows that want a mismatch there are written out without this
    // helper.
    const auto row = [](const char *name, const QList<Member> &members, const QString &message) {
        const QByteArray archive = Builder::zip(members);
        QTest::newRow(name) << compactJson(Builder::consentIndex(version, archive)) << archive
                            << message;
    };
    const QList<Member> sample = Builder::consentMembers(Builder::sampleConsent());
    const QByteArray archive = Builder::zip(sample);
    const QByteArray index = compactJson(Builder::consentIndex(version, archive));
    // The entries are in path order: 0 is LICENSE, 1 is overrides.json, 2 is rules/test-cmp.json.
    // The rows below use these positions, and position 3 adds an entry at the end.
    const QJsonArray files = sampleManifest().value("files").toArray();
    const QString directory = "Unsafe or unsupported consent ZIP directory";
    const QString identity = "Cookie-consent manifest identity mismatch";
    const QString provenance = "Invalid cookie-consent provenance";
    const QString payload = "Cookie-consent payload manifest/hash mismatch";
    const QString incomplete = "Incomplete cookie-consent payload manifest";
    const QString content = "Invalid cookie-consent license/overrides";
    const QString detectors = "Invalid cookie-consent detector definitions";

    // The control row: an empty message stands for acceptance, so the refusals below are due to
    // their changes and not to the sample.
    row("valid", sample, QString());
    QTest::newRow("archive longer than its index says")
        << index << QByteArray(archive + "\n") << "Cookie-consent archive size/hash mismatch";
    QByteArray changed = archive;
    // Flips one bit in the middle. The length stays the same, so only the hash can tell.
    changed[changed.size() / 2] = char(changed.at(changed.size() / 2) ^ 1);
    QTest::newRow("archive hash differs")
        << index << changed << "Cookie-consent archive size/hash mismatch";
    QTest::newRow("social index") << compactJson(Builder::socialIndex(version, 1, archive))
                                  << archive << "Invalid or unsupported cookie-consent index";

    // From here on the entries themselves are at fault. They are listed in the ZIP directory, so
    // names, kinds, modes and sizes can be judged before anything is unpacked.
    row("extra entry", sample + QList<Member>{Member::file("README.md", "read me")}, directory);
    row("linked entry", sample + QList<Member>{Member::symbolicLink("rules/l.json", "x.json")},
        directory);
    row("executable entry", sample + QList<Member>{Member::file("rules/x.json", "{}", 0755)},
        directory);
    row("directory entry", sample + QList<Member>{Member::directory("rules/")}, directory);
    // 2097153 is 2 * 1024 * 1024 + 1, one byte over the largest size allowed for an entry.
    row("oversized rules file", sampleWithFile("rules/big.json", QByteArray(2097153, ' ')),
        directory);
    const QByteArray big = R"({"big":{"detectors":[{"x":1}]}})";
    // A valid rule padded with spaces to exactly 2097152 bytes. It must be accepted, which also
    // shows that such a file is still read and parsed.
    row("rules file of the entry maximum",
        sampleWithFile("rules/big.json", big + QByteArray(2097152 - big.size(), ' ')), QString());

    // Packs the payload without a manifest; the identity message covers this case as well.
    row("manifest missing", Builder::members(Builder::consentPayload(Builder::sampleConsent())),
        identity);
    row("manifest version differs", sampleWithManifest(manifestWith({"version"}, "1.0.0.1")),
        identity);
    row("manifest rulesApiVersion 2", sampleWithManifest(manifestWith({"rulesApiVersion"}, 2)),
        identity);
    row("manifest files not an array",
        sampleWithManifest(manifestWith({"files"}, QJsonObject())), identity);
    QByteArray repeated = compactJson(sampleManifest());
    // The second "version" repeats the right value, so the repetition is the only thing wrong.
    row("manifest key repeated",
        sampleWithManifestBytes(
            repeated.replace("{\"files\"", "{\"version\":\"1.0.0.0\",\"files\"")),
        identity);

    row("other repository",
        sampleWithManifest(manifestWith({"upstream", "repository"},
                                        "https://github.com/cavi-au/Consent-O-Matic/")),
        provenance);
    row("commit upper-case",
        sampleWithManifest(manifestWith({"upstream", "commit"},
                                        Builder::Consent().upstreamCommit.toUpper())),
        provenance);
    row("commit of 39 digits",
        sampleWithManifest(manifestWith({"upstream", "commit"},
                                        Builder::Consent().upstreamCommit.left(39))),
        provenance);
    row("upstream missing", sampleWithManifest(manifestWith({"upstream"}, removed)), provenance);

    // A text in place of entry 1. An entry that is not an object has a message of its own, apart
    // from the one for wrong values.
    row("files element not an object",
        sampleWithManifest(manifestWith({"files", 1}, "overrides.json")),
        "Invalid cookie-consent file manifest");
    // The entries are checked in order and the first fault decides. Here entry 0 has a wrong size,
    // so the 7 in place of entry 2 is not reached.
    row("non-object after a mismatch",
        sampleWithManifest(manifestWith({"files"}, jsonReplaced(jsonReplaced(files, {0, "size"}, 1),
                                                                {2}, 7))),
        payload);
    // The same two faults the other way round: now the entry that is no object comes first and
    // gives its message.
    row("mismatch after a non-object",
        sampleWithManifest(manifestWith({"files"}, jsonReplaced(jsonReplaced(files, {0}, 7),
                                                                {2, "size"}, 1))),
        "Invalid cookie-consent file manifest");
    // The manifest cannot vouch for itself; it may not be in its own list.
    row("lists manifest.json",
        sampleWithManifest(
            manifestWith({"files", 3}, Builder::manifestEntry("manifest.json", "{}"))),
        payload);
    // Both entries are correct taken singly, but a path may be listed only once.
    row("lists a file twice", sampleWithManifest(manifestWith({"files", 3}, files.at(0))), payload);
    row("lists an absent file",
        sampleWithManifest(manifestWith({"files", 3},
                                        Builder::manifestEntry("rules/gone.json", "{}"))),
        payload);
    row("size differs",
        sampleWithManifest(manifestWith({"files", 0, "size"},
                                        files.at(0)["size"].toInt() + 1)),
        payload);
    // The right number as a text: sizes are not converted.
    row("size as text",
        sampleWithManifest(manifestWith({"files", 0, "size"},
                                        QString::number(files.at(0)["size"].toInt()))),
        payload);
    row("sha256 upper-case",
        sampleWithManifest(manifestWith({"files", 0, "sha256"},
                                        files.at(0)["sha256"].toString().toUpper())),
        payload);
    // A well-formed hash that belongs to entry 1, so the comparison with the file's bytes has to
    // find it.
    row("sha256 of other bytes",
        sampleWithManifest(manifestWith({"files", 0, "sha256"}, files.at(1)["sha256"])),
        payload);
    row("path not text", sampleWithManifest(manifestWith({"files", 0, "path"}, 1)), payload);

    // What is listed here is correct, but the archive holds a file the list leaves out. An
    // unlisted file would be one whose hash nobody checked.
    row("omits a rules file", sampleWithManifest(manifestWith({"files", 2}, removed)), incomplete);
    row("omits LICENSE", sampleWithManifest(manifestWith({"files", 0}, removed)), incomplete);
    // Differs from the row before: list and archive agree, and the package is refused because
    // LICENSE is required.
    row("without LICENSE", sampleWithout("LICENSE"), incomplete);
    row("without overrides.json", sampleWithout("overrides.json"), incomplete);

    // These rows have a fitting manifest, so the bytes count as intact and only their content is
    // refused. The details of the content checks are tested in tst_consentrulecontent.cpp.
    row("blank LICENSE", sampleWithFile("LICENSE", " \n\t\r\n"), content);
    row("LICENSE not UTF-8", sampleWithFile("LICENSE", "Licen\xE7" "e"), content);
    row("overrides with a second key",
        sampleWithFile("overrides.json", R"({"rules":{},"version":1})"), content);
    // Both "rules" members are valid and equal. An ordinary parser would keep one of them without
    // a word, so the repeat has to be looked for in the text.
    row("overrides with a repeated key",
        sampleWithFile("overrides.json", R"({"rules":{"a":{}},"rules":{"a":{}}})"), content);
    row("overrides not JSON", sampleWithFile("overrides.json", "rules"), content);

    row("detector file of only $schema",
        sampleWithFile("rules/other.json", R"({"$schema":"x"})"), detectors);
    row("detector file with a repeated key",
        sampleWithFile("rules/other.json",
                       R"({"a":{"detectors":[{"x":1}]},"a":{"detectors":[{"x":1}]}})"),
        detectors);
    row("detector file not an object", sampleWithFile("rules/other.json", "[]"), detectors);
    // Licence and overrides are complete, so the payload passes as such; a package without a
    // single rule is refused with its own message.
    row("no detector files", sampleWithout("rules/test-cmp.json"),
        "No cookie-consent detector rules");
}

void TestConsentRulePackage::refusesPackage()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, archive);
    QFETCH(QString, message);

    const ConsentRulePackage::Result result =
        ConsentRulePackage::validate(index, archive, library());

    QCOMPARE(result.message, message);
    // Package and message exclude each other in validate(): an accepted package leaves no text
    // behind.
    QCOMPARE(bool(result.package), message.isEmpty());
}

// The files are taken in path order, here B.json, a.json, test-cmp.json, and a later file replaces
// a rule of the same name as a whole. So "shared" ends up with the version of a.json, and the one
// of B.json leaves no trace.
void TestConsentRulePackage::mergesRulesInPathOrder()
{
    Builder::Consent content = Builder::sampleConsent();
    // "B.json" sorts before "a.json": the rules of "a.json" win.
    content.ruleFiles.insert("a.json", R"({"$schema":"s","shared":{"detectors":[{"from":"a"}]},
                                         "onlyA":{"detectors":[{"from":"a"}]}})");
    content.ruleFiles.insert("B.json", R"({"shared":{"detectors":[{"from":"B"}]},
                                         "test-cmp":{"detectors":[{"from":"B"}]}})");
    const QByteArray archive = Builder::zip(Builder::consentMembers(content));

    const ConsentRulePackage::Result result = ConsentRulePackage::validate(
        compactJson(Builder::consentIndex(version, archive)), archive, library());

    QVERIFY2(result.package, qPrintable(result.message));
    const QJsonObject rules = result.package->rules;
    // The $schema member of a.json must not appear among the rules.
    QCOMPARE(rules.keys(), QStringList({"onlyA", "shared", "test-cmp"}));
    QCOMPARE(rules["shared"], jsonFromText(R"({"detectors":[{"from":"a"}]})"));
    // "test-cmp.json" sorts last of all and keeps its own rule.
    QCOMPARE(rules["test-cmp"],
             object(content.ruleFiles.value("test-cmp.json")).value("test-cmp"));
}

void TestConsentRulePackage::readsArchiveOnlyAfterChecks_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("read");

    const QList<Member> sample = Builder::consentMembers(Builder::sampleConsent());
    const QByteArray archive = Builder::zip(sample);
    // Gets an index of its own below, so size and hash fit and only the extra entry in the ZIP
    // directory is wrong. With no run expected, the directory has to be read without 7-Zip.
    const QByteArray unsafe = Builder::zip(sample + QList<Member>{Member::file("x.txt", "x")});
    const QByteArray index = compactJson(Builder::consentIndex(version, archive));
    QTest::newRow("valid") << index << archive << true;
    QTest::newRow("refused index") << QByteArray(index).replace("\"schemaVersion\":1,", "")
                                   << archive << false;
    // ZIP stores entry names as plain text, so they can be changed in place. Both words have 7
    // letters: the size still fits and the hash alone is wrong.
    QTest::newRow("wrong hash") << index << QByteArray(archive).replace("LICENSE", "LICENCE")
                                << false;
    QTest::newRow("unsafe directory")
        << compactJson(Builder::consentIndex(version, unsafe)) << unsafe << false;
}

void TestConsentRulePackage::readsArchiveOnlyAfterChecks()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, archive);
    QFETCH(bool, read);

    // The 7-Zip program is reached through a script that notes every run.
    const QString recorder = path("7zz-recorder");
    // The script adds a line to a file named after itself and then becomes the real program, so
    // the arguments and the result pass through unchanged. It needs 7zz in /usr/bin.
    QVERIFY(putFile(recorder, "#!/bin/sh\necho run >> \"$0.runs\"\nexec /usr/bin/7zz \"$@\"\n"));
    // The shell has to read the script as well as the system to start it, hence both permissions.
    QVERIFY(QFile::setPermissions(recorder, QFile::ReadOwner | QFile::ExeOwner));
    SevenZipProcess::Program = recorder;

    const ConsentRulePackage::Result result =
        ConsentRulePackage::validate(index, archive, library());

    QCOMPARE(bool(result.package), read);
    // The notes exist only if the script ran. The valid row expects them and so proves that the
    // recording works; without it the rows that expect none would mean nothing.
    QCOMPARE(QFile::exists(recorder + ".runs"), read);
}

void TestConsentRulePackage::loadsFromDirectory()
{
    const QString directory = path("seed");
    const QString sha256 = Builder::writeConsent(directory, Builder::sampleConsent("3.0.0.1"));
    // An older archive left beside the current one changes nothing.
    QVERIFY(QFile::copy(directory + "/cookie-consent-3.0.0.1.zip",
                        directory + "/cookie-consent-3.0.0.0.zip"));

    const ConsentRulePackage::Result result =
        ConsentRulePackage::loadFromDirectory(directory, library());

    QVERIFY2(result.package, qPrintable(result.message));
    QCOMPARE(result.message, QString());
    QCOMPARE(result.package->directory, directory);
    QCOMPARE(result.package->version, QString("3.0.0.1"));
    QCOMPARE(result.package->sha256, sha256);
    QCOMPARE(result.package->indexBytes, readFile(directory + "/latest.json"));
}

void TestConsentRulePackage::refusesDirectory_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("message");

    const QString unsafe = "Unsafe or absent consent package directory";
    const QString index = "Invalid or unsupported cookie-consent index";
    QTest::newRow("empty text") << "empty" << unsafe;
    QTest::newRow("linked folder") << "linked" << unsafe;
    QTest::newRow("below a linked folder") << "below-linked" << unsafe;
    QTest::newRow("below a file") << "below-file" << unsafe;
    // A path that does not exist is not refused as a folder; the load fails one step later, at the
    // index.
    QTest::newRow("missing folder") << "missing" << index;
    QTest::newRow("no index") << "no-index" << index;
    QTest::newRow("linked index") << "linked-index" << index;
    // The same limit as in parsesIndex_data(), this time for the file on disk.
    QTest::newRow("index of 65537 bytes") << "long-index" << index;
    QTest::newRow("no archive") << "no-archive" << "Cookie-consent archive size/hash mismatch";
    QTest::newRow("linked archive") << "linked-archive"
                                    << "Cookie-consent archive size/hash mismatch";
}

// Starts from a valid package and spoils one thing for each setup, so that the package would load
// if that one check were missing.
QString TestConsentRulePackage::preparedDirectory(const QString &setup)
{
    const QString real = path("real");
    Builder::writeConsent(real, Builder::sampleConsent());
    const QString archive = "/" + Builder::consentArchiveName(version);
    if (setup == "empty")
        return QString();
    if (setup == "linked") {
        require(QFile::link(real, path("link")), "link the folder");
        return path("link");
    }
    if (setup == "below-linked") {
        // The link leads to the test folder itself, so "up/real" reaches the valid package and its
        // last part is a real folder. Only the part before it is a link, so it is not enough to
        // look at the end of the path.
        require(QFile::link(m_dir->path(), path("up")), "link the parent folder");
        return path("up/real");
    }
    // Uses the index, a regular file, as if it were a folder.
    if (setup == "below-file")
        return real + "/latest.json/package";
    if (setup == "missing")
        return path("missing");
    if (setup == "long-index") {
        // Spaces behind the object keep the JSON valid, so the length is the only reason to refuse
        // it.
        const QByteArray index = readFile(real + "/latest.json");
        require(putFile(real + "/latest.json", index + QByteArray(65537 - index.size(), ' ')),
                "lengthen the index");
        return real;
    }
    // Four setups are left here: "no-index" and "linked-index" move the index, "no-archive" and
    // "linked-archive" move the archive.
    const QString moved = setup.endsWith("index") ? "/latest.json" : archive;
    require(QFile::rename(real + moved, path("moved")), "move a package file");
    // The link takes the place of the moved file and leads to it. The content could still be read
    // in full, so the refusal is due to the link alone.
    if (setup.startsWith("linked-"))
        require(QFile::link(path("moved"), real + moved), "link a package file");
    return real;
}

void TestConsentRulePackage::refusesDirectory()
{
    QFETCH(QString, setup);
    QFETCH(QString, message);

    const ConsentRulePackage::Result result =
        ConsentRulePackage::loadFromDirectory(preparedDirectory(setup), library());

    QVERIFY(!result.package);
    QCOMPARE(result.message, message);
}

void TestConsentRulePackage::writePackage(const QString &role, const QString &directory)
{
    // Roles: "" nothing, "empty" an empty folder, "corrupt" a truncated archive,
    // "linked" a valid package reached through a symbolic link, else a version,
    // with "+other" for an archive that differs from the plain version's.
    if (role.isEmpty())
        return;
    if (role == "empty") {
        require(QDir().mkpath(directory), "make a folder");
        return;
    }
    if (role == "linked") {
        Builder::writeConsent(directory + ".real", Builder::sampleConsent("9.0.0.0"));
        require(QFile::link(directory + ".real", directory), "link the folder");
        return;
    }
    const bool corrupt = role == "corrupt";
    Builder::Consent content = Builder::sampleConsent(corrupt ? version : role.section('+', 0, 0));
    if (role.endsWith("+other"))
        content.license = "Another licence text.\n";
    Builder::writeConsent(directory, content);
    // Cut to 100 bytes after the index was written, so the index stays valid and the archive no
    // longer has the size it names.
    if (corrupt)
        require(QFile::resize(directory + "/" + Builder::consentArchiveName(version), 100),
                "truncate the archive");
}

void TestConsentRulePackage::prefersPackage_data()
{
    QTest::addColumn<QString>("cache");
    QTest::addColumn<QString>("seed");
    QTest::addColumn<bool>("cacheConfigured");
    QTest::addColumn<QString>("chosen"); // "cache", "seed" or "" for none
    QTest::addColumn<QString>("message");

    // Given only when a cache is configured and cannot be used. A seed that wins by its version
    // gives no message.
    const QString seedNotice = "Cache unavailable/invalid; external seed selected";
    QTest::newRow("newer seed") << "2.0.0.0" << "2.1.0.0" << true << "seed" << QString();
    QTest::newRow("newer cache") << "2.1.0.0" << "2.0.0.0" << true << "cache" << QString();
    QTest::newRow("numeric comparison") << "1.9.0.0" << "1.10.0.0" << true << "seed" << QString();
    // With equal versions the cache is taken, and silently if the hashes agree.
    QTest::newRow("same version and archive") << "2.0.0.0" << "2.0.0.0" << true << "cache"
                                              << QString();
    // A version should stand for one archive. If the two differ, the cache still wins, but the
    // message reports the conflict.
    QTest::newRow("same version, other archive")
        << "2.0.0.0" << "2.0.0.0+other" << true << "cache"
        << "Same-version cache/seed hash conflict; valid immutable cache retained";
    QTest::newRow("no seed") << "2.0.0.0" << "" << true << "cache" << QString();
    // An unusable seed goes unmentioned as long as the cache is valid; the reverse case below
    // gives the notice.
    QTest::newRow("corrupt seed") << "2.0.0.0" << "corrupt" << true << "cache" << QString();
    QTest::newRow("no cache folder") << "" << "2.0.0.0" << true << "seed" << seedNotice;
    QTest::newRow("empty cache folder") << "empty" << "2.0.0.0" << true << "seed" << seedNotice;
    QTest::newRow("corrupt cache") << "corrupt" << "2.0.0.0" << true << "seed" << seedNotice;
    QTest::newRow("linked cache") << "linked" << "2.0.0.0" << true << "seed" << seedNotice;
    // No cache was asked for, so its absence is no fault and the seed comes without the notice.
    QTest::newRow("no cache configured") << "" << "2.0.0.0" << false << "seed" << QString();
    QTest::newRow("neither")
        << "empty" << "corrupt" << true << ""
        << "No valid external cookie-consent package; restore the consent seed or update online";
}

void TestConsentRulePackage::prefersPackage()
{
    QFETCH(QString, cache);
    QFETCH(QString, seed);
    QFETCH(bool, cacheConfigured);
    QFETCH(QString, chosen);
    QFETCH(QString, message);

    // Archives of the same content are the same bytes: their hashes agree.
    writePackage(cache, path("cache"));
    writePackage(seed, path("seed"));
    // An empty cache path stands for "not configured", which is different from a path to a folder
    // that does not exist.
    const ConsentRulePackage::Locations locations{cacheConfigured ? path("cache") : QString(),
                                                  path("seed"), library()};

    const ConsentRulePackage::Result result = ConsentRulePackage::loadPreferred(locations);

    QCOMPARE(result.message, message);
    // The folder recorded in the package tells which of the two was chosen, even where both hold
    // the same version. With no package an empty text is expected.
    QCOMPARE(result.package ? result.package->directory : QString(),
             chosen.isEmpty() ? QString() : path(chosen));
}

QTEST_GUILESS_MAIN(TestConsentRulePackage)
#include "tst_consentrulepackage.moc"
