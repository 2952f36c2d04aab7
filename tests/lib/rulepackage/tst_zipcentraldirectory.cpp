/*
 * Builds small ZIP archives in memory and checks whether readZipCentralDirectory accepts them
 * under the consent or the social policy. Some archives are written with unusual members, others
 * are sound ones whose directory fields are overwritten afterwards. The rows come from several
 * helper methods, but one verdict method judges them, so a row needs just an archive, a policy
 * kind and the expected answer. Two further tests look at the map of names and sizes that the
 * reader fills.
 */
#include "rulepackage/zipcentraldirectory.h"
#include "testarchive.h"

#include <QTest>
#include <QtEndian>

namespace {

using Member = TestArchive::Member;

const QByteArray endSignature("PK\x05\x06", 4);

// A minimal package that the consent policy accepts. Other helpers depend on the order: the
// manifest is at index 0, and the single rule file comes last.
QList<Member> consentMembers()
{
    return {Member::file("manifest.json", "{}"), Member::file("LICENSE", "licence"),
            Member::file("overrides.json", "{}"), Member::file("rules/a.json", "{}")};
}

// Appends members to an acceptable package, so that a refusal is due to what was added.
QByteArray consentWith(const QList<Member> &more)
{
    return TestArchive::zip(consentMembers() + more);
}

Member withAttributes(const QString &name, qint64 attributes)
{
    Member member = Member::file(name, "{}");
    member.attributes = attributes;
    return member;
}

// The content repeats one letter many times, which gives a compressing method something to shrink.
Member withMethod(const QString &name, const QString &method)
{
    Member member = Member::file(name, "{\"compressible\":\"aaaaaaaaaaaaaaaaaaaaaaaaaaaa\"}");
    member.method = method;
    return member;
}

QList<Member> ruleFiles(int count, qint64 size)
{
    QList<Member> members;
    // The number is padded to four digits, giving rules/r0000.json, rules/r0001.json and so on, so
    // the names stay distinct for the counts used here.
    for (int i = 0; i < count; ++i)
        members.append(Member::file(QString("rules/r%1.json").arg(i, 4, 10, QChar('0')),
                                    QByteArray(size, ' ')));
    return members;
}

// Searches from the back, because the end record is the last structure in a ZIP. The result is -1
// when there is no such record, and callers here pass archives that have one.
qsizetype endRecordOf(const QByteArray &archive)
{
    return archive.lastIndexOf(endSignature);
}

qsizetype firstEntryOf(const QByteArray &archive)
{
    // Bytes 16 to 19 of the end record hold the offset of the central directory, in little-endian
    // order. The first entry header starts there.
    return qFromLittleEndian<quint32>(archive.constData() + endRecordOf(archive) + 16);
}

// The archive is taken by value, so the caller's copy stays intact and can be patched again for
// the next row. The position is not checked: two bytes must exist from there on.
QByteArray patched16(QByteArray archive, qsizetype at, quint16 value)
{
    qToLittleEndian(value, archive.data() + at);
    return archive;
}

QByteArray patched32(QByteArray archive, qsizetype at, quint32 value)
{
    qToLittleEndian(value, archive.data() + at);
    return archive;
}

// A ZIP64 end record and its locator where writers put them: between the
// central directory and the end record.
QByteArray withZip64EndRecord(QByteArray archive)
{
    // The sizes are the fixed ones of the format: 4 + 52 = 56 bytes for the record and 4 + 16 = 20
    // for the locator. The remaining fields are zero, so the signatures are what marks them.
    QByteArray zip64("PK\x06\x06", 4);
    zip64.append(52, '\0');
    QByteArray locator("PK\x06\x07", 4);
    locator.append(16, '\0');
    // The insertion moves the end record back by 76 bytes, while the central directory keeps its
    // offset and size.
    return archive.insert(endRecordOf(archive), zip64 + locator);
}

// Any kind other than "social" gives the consent policy, so a misspelt kind in a row would
// silently test consent.
ZipExtractionPolicy policyOf(const QString &kind)
{
    return kind == "social" ? ZipExtractionPolicy::socialMetadata()
                            : ZipExtractionPolicy::consent();
}

} // namespace

// The slots are run by Qt Test, whereas the add methods are plain private methods, so that they
// are not taken for tests of their own.
class TestZipCentralDirectory : public QObject
{
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
    void mapsNamesToDeclaredSizes();
    void failureClearsTheMap();

private:
    void addShapeRows();
    void addEntryRows();
    void addPathRows();
    void addBoundRows();
    void addPatchedRows();
};

void TestZipCentralDirectory::verdict_data()
{
    // The columns must exist before the first row is added, so they are declared ahead of the
    // helper calls. Each row then streams its values in this order.
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("accepted");
    addShapeRows();
    addEntryRows();
    addPathRows();
    addBoundRows();
    addPatchedRows();
}

void TestZipCentralDirectory::addShapeRows()
{
    const QByteArray plain = consentWith({});
    QTest::newRow("plain package") << plain << "consent" << true;
    // The comment length in the end record has to lead exactly to the last byte, so a comment is
    // fine but a single byte after it is not.
    QTest::newRow("comment exactly to the end")
        << TestArchive::zip(consentMembers(), "a comment") << "consent" << true;
    QTest::newRow("one byte after the comment")
        << TestArchive::zip(consentMembers(), "a comment") + 'x' << "consent" << false;
    QTest::newRow("one byte after the end record") << plain + '\0' << "consent" << false;
    // Three bytes in front shift the whole archive, so the offsets recorded in it no longer match
    // the real positions.
    QTest::newRow("self-extracting stub") << "MZ\x90" + plain << "consent" << false;
    QTest::newRow("ZIP64 end record") << withZip64EndRecord(plain) << "consent" << false;
    QTest::newRow("no entries") << TestArchive::zip({}) << "consent" << false;
    QTest::newRow("no end record") << plain.left(endRecordOf(plain)) << "consent" << false;
    // Without a comment the end record has 22 bytes. Dropping the last one cuts the comment length
    // field in half while the signature can still be found.
    QTest::newRow("end record cut short") << plain.left(plain.size() - 1) << "consent" << false;
}

void TestZipCentralDirectory::addEntryRows()
{
    Member encrypted = Member::file("rules/b.json", "{}");
    // Bit 0 of the general-purpose flags marks an entry as encrypted.
    encrypted.flags = 0x1;
    QTest::newRow("mode 644") << consentWith({Member::file("rules/b.json", "{}", 0644)})
                              << "consent" << true;
    QTest::newRow("mode 755") << consentWith({Member::file("rules/b.json", "{}", 0755)})
                              << "consent" << false;
    // An execute bit for the owner alone is enough for a refusal.
    QTest::newRow("mode 744") << consentWith({Member::file("rules/b.json", "{}", 0744)})
                              << "consent" << false;
    QTest::newRow("symbolic-link mode")
        << consentWith({Member::symbolicLink("rules/b.json", "/etc/passwd")}) << "consent"
        << false;
    // Attributes of 0 carry no Unix mode at all, and such an entry is still accepted as an
    // ordinary file.
    QTest::newRow("no Unix mode") << consentWith({withAttributes("rules/b.json", 0)}) << "consent"
                                  << true;
    QTest::newRow("MS-DOS archive bit") << consentWith({withAttributes("rules/b.json", 0x20)})
                                        << "consent" << true;
    QTest::newRow("MS-DOS directory bit") << consentWith({withAttributes("rules/b.json", 0x10)})
                                          << "consent" << false;
    QTest::newRow("directory entry") << consentWith({Member::directory("rules/")}) << "consent"
                                     << false;
    QTest::newRow("encrypted flag") << consentWith({encrypted}) << "consent" << false;
    QTest::newRow("stored") << consentWith({withMethod("rules/b.json", "stored")}) << "consent"
                            << true;
    QTest::newRow("bzip2") << consentWith({withMethod("rules/b.json", "bzip2")}) << "consent"
                           << false;
    QTest::newRow("lzma") << consentWith({withMethod("rules/b.json", "lzma")}) << "consent"
                          << false;
}

void TestZipCentralDirectory::addPathRows()
{
    // Both names are allowed on their own. Together they are refused, because they differ only in
    // letter case and would be one file on a case-insensitive file system.
    QTest::newRow("case-folded duplicate")
        << consentWith({Member::file("rules/Foo.json", "{}"), Member::file("rules/foo.json", "{}")})
        << "consent" << false;
    const QStringList refused{"RULES/a.json", "rules/sub/a.json", "rules/.json", "rules/a.JSON",
                              "rules/con.json", "rules/Lpt1.backup.json", "../rules/a.json",
                              "other.txt"};
    for (const QString &path : refused) {
        QTest::addRow("path %s", qPrintable(path))
            << consentWith({Member::file(path, "{}")}) << "consent" << false;
    }
    QTest::newRow("social package")
        << TestArchive::zip({Member::file("manifest.json", "{}"), Member::file("rules.json", "{}")})
        << "social" << true;
    // The allowed paths belong to the policy: rules.json at the top level is fine in a social
    // package but not in a consent one.
    QTest::newRow("social path in a consent package")
        << consentWith({Member::file("rules.json", "{}")}) << "consent" << false;
    QTest::newRow("consent path in a social package")
        << TestArchive::zip({Member::file("manifest.json", "{}"), Member::file("LICENSE", "x")})
        << "social" << false;
}

void TestZipCentralDirectory::addBoundRows()
{
    // Leaves out the rule file and keeps three members, so 1021 generated files bring the count to
    // exactly 1024.
    const QList<Member> base = consentMembers().mid(0, 3);
    QTest::newRow("1024 entries") << TestArchive::zip(base + ruleFiles(1021, 2)) << "consent"
                                  << true;
    QTest::newRow("1025 entries") << TestArchive::zip(base + ruleFiles(1022, 2)) << "consent"
                                  << false;
    QTest::newRow("entry of 2097152") << TestArchive::zip(base + ruleFiles(1, 2097152))
                                      << "consent" << true;
    QTest::newRow("entry of 2097153") << TestArchive::zip(base + ruleFiles(1, 2097153))
                                      << "consent" << false;
    QList<Member> bigManifest = consentMembers();
    // The manifest has a tighter limit than a rule file: 524288 bytes is 512 KiB, against 2 MiB
    // for an entry under rules.
    bigManifest[0] = Member::file("manifest.json", QByteArray(524288, ' '));
    QTest::newRow("manifest of 524288") << TestArchive::zip(bigManifest) << "consent" << true;
    bigManifest[0] = Member::file("manifest.json", QByteArray(524289, ' '));
    QTest::newRow("manifest of 524289") << TestArchive::zip(bigManifest) << "consent" << false;
    // 16 rule files of 2 MiB fill the 32 MiB total; the other entries hold 2 bytes more.
    QTest::newRow("total above 32 MiB") << TestArchive::zip(base + ruleFiles(16, 2097152))
                                        << "consent" << false;
    const QList<Member> social{Member::file("manifest.json", QByteArray(65536, ' ')),
                               Member::file("rules.json", QByteArray(262144, ' '))};
    QTest::newRow("social at its bounds") << TestArchive::zip(social) << "social" << true;
    QTest::newRow("social manifest of 65537")
        << TestArchive::zip({Member::file("manifest.json", QByteArray(65537, ' ')), social.at(1)})
        << "social" << false;
    QTest::newRow("social rules of 262145")
        << TestArchive::zip({social.at(0), Member::file("rules.json", QByteArray(262145, ' '))})
        << "social" << false;
    QTest::newRow("social with three entries")
        << TestArchive::zip(social + QList<Member>{Member::file("rules.json", "{}")}) << "social"
        << false;
}

void TestZipCentralDirectory::addPatchedRows()
{
    const QByteArray plain = consentWith({});
    // The offsets below are the fixed field positions of the ZIP format, counted from the end
    // record or from the first directory entry.
    const qsizetype end = endRecordOf(plain);
    const qsizetype entry = firstEntryOf(plain);
    // A control row: it writes 0 to the disk number and must be accepted, which shows that
    // patching by itself does not spoil the archive.
    QTest::newRow("plain, as patched") << patched16(plain, end + 4, 0) << "consent" << true;
    QTest::newRow("disk number") << patched16(plain, end + 4, 1) << "consent" << false;
    QTest::newRow("directory disk") << patched16(plain, end + 6, 1) << "consent" << false;
    // The package has four entries, so 3 on this disk contradicts the total, which is left as it
    // was.
    QTest::newRow("entries on this disk") << patched16(plain, end + 8, 3) << "consent" << false;
    // Both counts say 5 and so agree with each other, but the directory holds four headers. The
    // count must be checked against what is really there.
    QTest::newRow("more entries than written") << patched16(patched16(plain, end + 8, 5),
                                                            end + 10, 5)
                                               << "consent" << false;
    QTest::newRow("directory size") << patched32(plain, end + 12, qFromLittleEndian<quint32>(
                                                                      plain.constData() + end + 12)
                                                                      - 1)
                                    << "consent" << false;
    QTest::newRow("comment length") << patched16(plain, end + 20, 1) << "consent" << false;
    // The new bytes 03 04 turn the entry signature into that of a local file header.
    QTest::newRow("entry signature") << patched16(plain, entry + 2, 0x0403) << "consent" << false;
    QTest::newRow("entry disk") << patched16(plain, entry + 34, 1) << "consent" << false;
    // The local header offset of the first entry now points at the central directory, but local
    // headers have to lie before it.
    QTest::newRow("local header at the directory")
        << patched32(plain, entry + 42, quint32(entry)) << "consent" << false;
    QTest::newRow("name length past the end record")
        << patched16(plain, entry + 28, 0xFFFF) << "consent" << false;
    // The first entry is "manifest.json": an invalid byte in place of its "m".
    QByteArray badName = plain;
    // The fixed part of a directory entry is 46 bytes long, and the name follows directly.
    badName[entry + 46] = char(0xFF);
    QTest::newRow("invalid UTF-8 name") << badName << "consent" << false;
}

void TestZipCentralDirectory::verdict()
{
    QFETCH(QByteArray, archive);
    QFETCH(QString, kind);
    QFETCH(bool, accepted);
    QMap<QString, quint32> entries;
    QCOMPARE(readZipCentralDirectory(archive, policyOf(kind), &entries), accepted);
    // An accepted archive has at least one entry, since an empty one is refused, so the map is
    // empty exactly when the verdict is a refusal.
    QCOMPARE(entries.isEmpty(), !accepted);
}

void TestZipCentralDirectory::mapsNamesToDeclaredSizes()
{
    const QByteArray archive = consentWith({Member::file("rules/b.json", QByteArray(300, ' '))});
    QMap<QString, quint32> entries;
    QVERIFY(readZipCentralDirectory(archive, ZipExtractionPolicy::consent(), &entries));
    // The sizes are those of the uncompressed content: 2 for {}, 7 for the word licence and 300
    // for the added file.
    const QMap<QString, quint32> expected{{"manifest.json", 2}, {"LICENSE", 7},
                                          {"overrides.json", 2}, {"rules/a.json", 2},
                                          {"rules/b.json", 300}};
    QCOMPARE(entries, expected);
}

void TestZipCentralDirectory::failureClearsTheMap()
{
    QMap<QString, quint32> entries{{"stale", 1}};
    // Four acceptable members come before the refused one, so the map must be free both of the
    // stale key and of entries read before the failure.
    const QByteArray archive = consentWith({Member::file("rules/b.json", "{}", 0755)});
    QVERIFY(!readZipCentralDirectory(archive, ZipExtractionPolicy::consent(), &entries));
    QVERIFY(entries.isEmpty());
}

QTEST_GUILESS_MAIN(TestZipCentralDirectory)
#include "tst_zipcentraldirectory.moc"
