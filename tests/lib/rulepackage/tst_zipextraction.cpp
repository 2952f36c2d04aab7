/*
 * Runs extractZipPackage on archives built in memory and checks the extracted files or the exact
 * error message. The refusals come from successive stages: the archive size, the central
 * directory, the listing by 7-Zip and the reading of the content. The init and cleanup methods
 * surround every data row, redirecting temporary files and restoring the global 7-Zip program
 * setting that some rows change. The successful rows need a working 7-Zip.
 */
#include "rulepackage/zipextraction.h"
#include "sevenzip/sevenzipprocess.h"
#include "testarchive.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Member = TestArchive::Member;
using Files = QMap<QString, QByteArray>;

// Extraction has to work here without a library at this path, because the tests choose 7-Zip
// through SevenZipProcess::Program.
const QString libraryPath = QStringLiteral("/nowhere/7z.dll");

QList<Member> consentMembers()
{
    return {Member::file("manifest.json", "{\"format\":\"x\"}"), Member::file("LICENSE", "licence"),
            Member::file("overrides.json", "{}"), Member::file("rules/a.json", "{\"a\":{}}")};
}

QList<Member> socialMembers()
{
    return {Member::file("manifest.json", "{\"files\":[]}"), Member::file("rules.json", "{}")};
}

// A member that 7-Zip shows under another path than its central directory name.
Member shownAs(const QString &name, const QString &shown, qint64 attributes = -1)
{
    Member member = Member::file(name, "{}");
    member.unicodePath = shown;
    member.attributes = attributes;
    return member;
}

Files filesOf(const QList<Member> &members)
{
    Files files;
    // The map is keyed by member name, so the members passed in need distinct names for the
    // comparison to cover them all.
    for (const Member &member : members)
        files.insert(member.name, member.data);
    return files;
}

ZipExtractionPolicy policyOf(const QString &kind)
{
    return kind == "social" ? ZipExtractionPolicy::socialMetadata()
                            : ZipExtractionPolicy::consent();
}

// Builds the expected message for the consent policy. The mode is octal text: 0100644 is a regular
// file with permissions 644.
QString unsafeEntry(const QString &name, const QString &flags, const QString &mode = "0100644")
{
    return QString("Unsafe cookie-consent archive entry '%1': flags=%2 mode=%3")
        .arg(name, flags, mode);
}

} // namespace

// Every extraction runs with its own temporary folder, which must be empty
// again afterwards: the private copy for 7-Zip never outlives a call.
class TestZipExtraction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void extractsPackages_data();
    void extractsPackages();
    void refusals_data();
    void refusals();
    void sevenZipErrors_data();
    void sevenZipErrors();
    void libraryPathBesideTheProgram();

private:
    // Replacing the pointer in init also deletes the folder of the previous row, since
    // QTemporaryDir removes its folder when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_temporary;
    QByteArray m_previousTemporary;
    QString m_previousProgram;
};

void TestZipExtraction::init()
{
    // The folder is created before TMPDIR changes, so it lies in the usual temporary location and
    // not inside another test folder.
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    m_previousTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_temporary->path()));
    m_previousProgram = SevenZipProcess::Program;
}

void TestZipExtraction::cleanup()
{
    // The restoring comes before the comparison, because a failing QCOMPARE returns at once and
    // would leave the changed settings to later rows.
    SevenZipProcess::Program = m_previousProgram;
    qputenv("TMPDIR", m_previousTemporary);
    // Hidden entries are included so that a leftover dot file is noticed too. The . and .. entries
    // are left out, as they would always be present.
    QCOMPARE(QDir(m_temporary->path()).entryList(QDir::AllEntries | QDir::Hidden
                                                 | QDir::NoDotAndDotDot),
             QStringList());
}

void TestZipExtraction::extractsPackages_data()
{
    QTest::addColumn<QList<Member>>("members");
    QTest::addColumn<QString>("kind");

    Member stored = Member::file("rules/stored.json", "{\"s\":{}}");
    stored.method = "stored";
    Member noMode = Member::file("rules/no-mode.json", "{\"n\":{}}");
    // Zero attributes mean that the entry records no Unix mode, and 0x20 below is the MS-DOS
    // archive bit. Neither may stop an extraction.
    noMode.attributes = 0;
    Member dosArchiveBit = Member::file("rules/dos.json", "{\"d\":{}}");
    dosArchiveBit.attributes = 0x20;
    QTest::newRow("consent") << consentMembers() << "consent";
    QTest::newRow("consent with stored, modeless and MS-DOS entries")
        << consentMembers() + QList<Member>{stored, noMode, dosArchiveBit} << "consent";
    QTest::newRow("consent rule file of 2 MiB")
        << consentMembers() + QList<Member>{Member::file("rules/big.json", QByteArray(2097152, 'x'))}
        << "consent";
    QTest::newRow("social") << socialMembers() << "social";
}

void TestZipExtraction::extractsPackages()
{
    QFETCH(QList<Member>, members);
    QFETCH(QString, kind);
    // Starts with text in it to prove that a successful call clears the message.
    QString message = "stale";
    const ZipExtractionResult result =
        extractZipPackage(TestArchive::zip(members), libraryPath, policyOf(kind), &message);
    // Compared before the result flag, so that a failed extraction shows its error text in the
    // test log.
    QCOMPARE(message, QString());
    QVERIFY(result.ok);
    QCOMPARE(result.files, filesOf(members));
}

void TestZipExtraction::refusals_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");

    const QList<Member> consent = consentMembers();
    // 4 + 16777213 bytes make 16777217, one more than 16 MiB.
    QTest::newRow("consent archive above 16 MiB")
        << "PK\x03\x04" + QByteArray(16777213, '\0') << "consent"
        << "Cookie-consent extraction bounds exceeded";
    QTest::newRow("social archive above 512 KiB") << "PK\x03\x04" + QByteArray(524285, '\0')
                                                  << "social"
                                                  << "Social-metadata extraction bounds exceeded";
    // 4 + 524284 bytes are exactly 512 KiB, so the size check passes and the directory check
    // refuses the archive instead. This fixes both the limit and the order of the two checks.
    QTest::newRow("social archive of 512 KiB") << "PK\x03\x04" + QByteArray(524284, '\0')
                                               << "social"
                                               << "Unsafe or unsupported social-metadata ZIP directory";
    QTest::newRow("consent directory")
        << TestArchive::zip(consent + QList<Member>{Member::file("rules/x.json", "{}", 0755)})
        << "consent" << "Unsafe or unsupported consent ZIP directory";
    // The central directory gives an allowed name, so this refusal rests on the path that 7-Zip
    // reports. The message shows a question mark in place of the space.
    QTest::newRow("7-Zip sees an unlisted path")
        << TestArchive::zip(consent + QList<Member>{shownAs("rules/b.json", "rules/run me.sh")})
        << "consent" << unsafeEntry("rules/run?me.sh", "unlisted-path");
    // The leading ../ parts do not appear in the message, which names just evil.json.
    QTest::newRow("7-Zip sees a climbing path")
        << TestArchive::zip(consent + QList<Member>{shownAs("rules/b.json", "../../evil.json")})
        << "consent" << unsafeEntry("evil.json", "unlisted-path");
    // The shown path has 6 + 200 + 5 = 211 characters, and the message keeps the folder and the
    // first 128 letters of the name.
    QTest::newRow("7-Zip sees a long name")
        << TestArchive::zip(consent + QList<Member>{shownAs("rules/b.json",
                                                            "rules/" + QString(200, 'n') + ".json")})
        << "consent" << unsafeEntry("rules/" + QString(128, 'n'), "unlisted-path");
    QTest::newRow("7-Zip sees a non-ASCII name")
        << TestArchive::zip(consent + QList<Member>{shownAs("rules/b.json",
                                                            QString::fromUtf8("rules/\xc3\xa9.json"))})
        << "consent" << unsafeEntry("rules/?.json", "unlisted-path");
    // The name rules/A.json is allowed in itself, but it matches the listed rules/a.json when case
    // is ignored, so the flag is duplicate.
    QTest::newRow("7-Zip sees a case-folded duplicate")
        << TestArchive::zip(consent + QList<Member>{shownAs("rules/b.json", "rules/A.json")})
        << "consent" << unsafeEntry("rules/A.json", "duplicate");
    QTest::newRow("7-Zip sees an unlisted modeless entry")
        << TestArchive::zip(consent + QList<Member>{shownAs("rules/b.json", "run.sh", 0)})
        << "consent" << unsafeEntry("run.sh", "unlisted-path", "00");
    // This name is allowed and unique, so neither flag applies. What remains is the mismatch with
    // rules/b.json in the central directory.
    QTest::newRow("7-Zip sees another allowed name")
        << TestArchive::zip(consent + QList<Member>{shownAs("rules/b.json", "rules/c.json")})
        << "consent"
        << "Cookie-consent ZIP metadata disagreement: entry name or size differs from central "
           "directory";
    QTest::newRow("7-Zip sees a backslash")
        << TestArchive::zip(consent + QList<Member>{shownAs("rules/b.json", "rules\\c.json")})
        << "consent"
        << "Cookie-consent ZIP metadata disagreement: entry name or size differs from central "
           "directory";
    // Two flags can apply at once and are joined by a comma: allowed names are matched with their
    // case, while duplicates are found without it.
    QTest::newRow("social: 7-Zip sees another name")
        << TestArchive::zip({socialMembers().at(0), shownAs("rules.json", "MANIFEST.json")})
        << "social"
        << "Unsafe social-metadata archive entry 'MANIFEST.json': flags=unlisted-path,duplicate "
           "mode=0100644";
}

void TestZipExtraction::refusals()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    QString actual;
    const ZipExtractionResult result = extractZipPackage(archive, libraryPath, policyOf(kind),
                                                         &actual);
    QCOMPARE(actual, message);
    QVERIFY(!result.ok);
    QVERIFY(result.files.isEmpty());
}

void TestZipExtraction::sevenZipErrors_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message"); // the start of it when it ends with ": "

    const QByteArray consent = TestArchive::zip(consentMembers());
    QTest::newRow("consent without 7-Zip")
        << "/nowhere/7zz" << consent << "consent"
        << "Cannot read cookie-consent ZIP: 7-Zip program not found or not executable: "
           "/nowhere/7zz";
    QTest::newRow("social without 7-Zip")
        << "/nowhere/7zz" << TestArchive::zip(socialMembers()) << "social"
        << "Cannot read social-metadata ZIP: 7-Zip program not found or not executable: "
           "/nowhere/7zz";
    // The extra byte makes the directory check fail, and its message must win over the missing
    // program, so that check has to come before 7-Zip is started.
    QTest::newRow("unsafe directory without 7-Zip")
        << "/nowhere/7zz" << consent + 'x' << "consent"
        << "Unsafe or unsupported consent ZIP directory";
    // This program just exits with a failure status, yet some explanation must still follow the
    // prefix.
    QTest::newRow("7-Zip failing") << "/bin/false" << consent << "consent"
                                   << "Cannot read cookie-consent ZIP: ";
    // The stored content of a rule file changed after its checksum was taken.
    Member stored = Member::file("rules/b.json", "{\"checked\":true}");
    // Stored content appears in the archive as plain bytes, which lets the replacement below find
    // it.
    stored.method = "stored";
    QByteArray corrupt = TestArchive::zip(consentMembers() + QList<Member>{stored});
    // Both texts are 16 bytes long, so offsets and sizes still hold and the checksum is the one
    // thing that no longer fits.
    corrupt.replace("{\"checked\":true}", "{\"checked\":ture}");
    QTest::newRow("checksum failure") << "7zz" << corrupt << "consent"
                                      << "Cannot read cookie-consent ZIP: ";
}

void TestZipExtraction::sevenZipErrors()
{
    QFETCH(QString, program);
    QFETCH(QByteArray, archive);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // The setting is shared by the whole process; cleanup puts the earlier value back after the
    // row.
    SevenZipProcess::Program = program;
    QString actual;
    const ZipExtractionResult result = extractZipPackage(archive, libraryPath, policyOf(kind),
                                                         &actual);
    QVERIFY(!result.ok);
    QVERIFY(result.files.isEmpty());
    // A trailing colon and space mark an expected prefix. The actual message must then be longer,
    // since the rest is detail that the test does not fix.
    if (message.endsWith(": ")) {
        QVERIFY2(actual.startsWith(message) && actual.size() > message.size(), qPrintable(actual));
    } else {
        QCOMPARE(actual, message);
    }
}

void TestZipExtraction::libraryPathBesideTheProgram()
{
    // The function joins the folder and the file name, and the result is the same whether or not
    // the folder exists.
    QCOMPARE(sevenZipLibraryPath("/opt/app"), QString("/opt/app/7z.dll"));
    QCOMPARE(sevenZipLibraryPath("/missing"), QString("/missing/7z.dll"));
}

QTEST_GUILESS_MAIN(TestZipExtraction)
#include "tst_zipextraction.moc"
