// Executable validation: the format test for ELF and Mach-O, the product copy's
// script exception, and the version probe of each tool.
#include "testfiles.h"
#include "toolruntimefolder.h"

#include "toolruntime/unixtoolruntime.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Mach-O CPU types: the flag 0x01000000 marks a 64-bit ABI and is combined with the processor
// family, 7 for x86 and 12 for ARM.
constexpr quint32 CpuX86_64 = 0x01000007;
constexpr quint32 CpuArm64 = 0x0100000C;

// The tag of this machine and the one of the other processor.
const QString Native = UnixToolRuntime::platformTag();
// Has to stay below Native, because objects of one source file are initialised in the order of
// their definition. A tag other than linux-arm64 gives linux-arm64 here; initTestCase() rejects
// hosts that have neither of the two tags.
const QString Foreign = Native == QLatin1String("linux-arm64") ? QStringLiteral("linux-x64")
                                                                : QStringLiteral("linux-arm64");

// A real executable as the base of the ELF rows, so that a patched copy differs from a valid file
// in a single byte. QVERIFY's bare return does not compile in a function that returns a value, so
// an unreadable fixture ends the program through qFatal.
QByteArray nativeElf()
{
    QFile file(QStringLiteral(TOOLFIXTURE_YTDLP_OLD_PATH));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read the tool fixture");
    return file.readAll();
}

// Takes the array by value and changes that copy, so one base array can serve many rows. The index
// must lie inside the array.
QByteArray patched(QByteArray bytes, int index, char value)
{
    bytes[index] = value;
    return bytes;
}

// The four bytes must be allocated first, since qToBigEndian writes through a raw pointer.
// 0x01000007 becomes 01 00 00 07.
QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The same number in the other order: 0x01000007 becomes 07 00 00 01.
QByteArray littleEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// A universal header with one entry per CPU type, each entrySize bytes long.
QByteArray universal(const QByteArray &magic, qint32 count, const QList<quint32> &cpus,
                     int entrySize)
{
    // The magic is passed as hex text and turned into four bytes. The count is written as given
    // and not taken from cpus, which lets a row announce more entries than it holds.
    QByteArray bytes = QByteArray::fromHex(magic) + bigEndian(quint32(count));
    // An entry is the CPU type followed by zeros, so entrySize must be at least 4. Two entries of
    // 20 bytes give 8 + 40 = 48 bytes with the header.
    for (quint32 cpu : cpus)
        bytes += bigEndian(cpu) + QByteArray(entrySize - 4, '\0');
    return bytes;
}

} // namespace

// Most checks are tables: a _data method lists bytes or a program with the expected result, and
// its partner writes the file through file() and compares. An accepted file is expressed as an
// empty failure text.
class TestUnixToolRuntimeExecutables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void format_data();
    void format();
    void missingFileCannotBeInspected();
    void productCopyMayBeAScript_data();
    void productCopyMayBeAScript();
    void probeVersion_data();
    void probeVersion();

private:
    // Both helpers append to the table that format_data() has open, so its columns must be
    // declared before they are called.
    static void addElfRows();
    static void addMachORows();
    QString file(const QByteArray &bytes, bool executable = false);

    // Shared by the rows of the whole run; the files stay until the test object is destroyed.
    QTemporaryDir m_dir;
    // Number of the last file written, raised before use, so the names start at file-1 and do not
    // repeat.
    int m_files = 0;
};

void TestUnixToolRuntimeExecutables::initTestCase()
{
    // A failure in initTestCase() keeps the test functions from running, so they can rely on the
    // folder and on the two known tags.
    QVERIFY(m_dir.isValid());
    QVERIFY(Native == QLatin1String("linux-x64") || Native == QLatin1String("linux-arm64"));
}

QString TestUnixToolRuntimeExecutables::file(const QByteArray &bytes, bool executable)
{
    const QString path = writeTestFile(m_dir, QStringLiteral("file-%1").arg(++m_files), bytes);
    // setPermissions replaces the whole set, so reading and writing are listed again. A shell
    // script needs the read permission too, because its interpreter opens the file.
    if (executable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void TestUnixToolRuntimeExecutables::format_data()
{
    // The rows stream their values in this order: bytes, platform, failure.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("failure");
    addElfRows();
    addMachORows();
}

void TestUnixToolRuntimeExecutables::format()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, platform);
    QFETCH(QString, failure);
    // Written without asking for execute permission; this test is about the content alone.
    const QString path = file(bytes);
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::checkExecutableFormat(path, platform); }),
             failure);
}

void TestUnixToolRuntimeExecutables::missingFileCannotBeInspected()
{
    // One tag for each format. A file that cannot be opened gives the same message for both, not
    // one about the architecture.
    for (const QString &platform : {Native, QStringLiteral("macos-arm64")}) {
        QCOMPARE(runtimeFailure([&] {
                     UnixToolRuntime::checkExecutableFormat(m_dir.filePath("missing"), platform);
                 }),
                 QStringLiteral("Cannot inspect executable"));
    }
}

void TestUnixToolRuntimeExecutables::addElfRows()
{
    const QByteArray elf = nativeElf();
    // Low byte of the ELF machine number: 0x3E is x86-64 and 0xB7 is AArch64. The opposite of this
    // host is chosen, so that the patch really changes the processor.
    const char otherMachine = Native == QLatin1String("linux-arm64") ? char(0x3E) : char(0xB7);
    const QString wrong = QStringLiteral("Wrong ELF architecture");
    QTest::newRow("this machine") << elf << Native << "";
    // In ELF the two-byte machine number starts at offset 18, low byte first in a little-endian
    // file.
    QTest::newRow("other processor") << patched(elf, 18, otherMachine) << Native << wrong;
    QTest::newRow("other processor, its own tag") << patched(elf, 18, otherMachine) << Foreign
                                                  << "";
    QTest::newRow("this machine, foreign tag") << elf << Foreign << wrong;
    // Offset 4 holds the class, where 1 means 32-bit. The processor still matches, so the class
    // alone causes the refusal.
    QTest::newRow("32-bit") << patched(elf, 4, 1) << Native << wrong;
    // Offset 5 holds the byte order, where 2 means big-endian.
    QTest::newRow("big-endian") << patched(elf, 5, 2) << Native << wrong;
    // With the high byte set, 0x003E reads as 0x013E. A test of offset 18 alone would accept this
    // file.
    QTest::newRow("machine high byte") << patched(elf, 19, 1) << Native << wrong;
    // One byte short: the machine number fills offsets 18 and 19, so 20 bytes are needed to read
    // it.
    QTest::newRow("19 bytes") << elf.left(19) << Native << wrong;
    // An empty file can be opened, so it counts as the wrong format and not as one that cannot be
    // inspected.
    QTest::newRow("empty") << QByteArray() << Native << wrong;
    QTest::newRow("script") << QByteArray("#!/usr/bin/python3\nprint('2025.01.15')\n") << Native
                            << wrong;
    // The padding makes 4 + 4 + 24 = 32 bytes, enough to reach offset 19, so the refusal does not
    // come from the length.
    QTest::newRow("mach-o on linux") << QByteArray::fromHex("cffaedfe") + littleEndian(CpuX86_64)
                                            + QByteArray(24, '\0')
                                     << Native << wrong;
}

void TestUnixToolRuntimeExecutables::addMachORows()
{
    const QString wrong = QStringLiteral("Wrong Mach-O architecture");
    const QString invalid = QStringLiteral("Invalid universal Mach-O header");
    // The magic also tells the byte order of the fields after it: cffaedfe is the little-endian
    // form of feedfacf, so the CPU type follows in little-endian. The array ends after these 8
    // bytes, which is enough for a thin file to pass.
    const QByteArray thinX64 = QByteArray::fromHex("cffaedfe") + littleEndian(CpuX86_64);
    const QByteArray thinArmBig = QByteArray::fromHex("feedfacf") + bigEndian(CpuArm64);
    // A universal header is big-endian; with the magic cafebabe an entry takes 20 bytes, with
    // cafebabf 32.
    const QByteArray both = universal("cafebabe", 2, {CpuX86_64, CpuArm64}, 20);
    QTest::newRow("thin x86-64") << thinX64 << "macos-x64" << "";
    QTest::newRow("thin x86-64 on arm") << thinX64 << "macos-arm64" << wrong;
    QTest::newRow("thin arm64, big-endian") << thinArmBig << "macos-arm64" << "";
    QTest::newRow("universal on x86-64") << both << "macos-x64" << "";
    QTest::newRow("universal on arm") << both << "macos-arm64" << "";
    QTest::newRow("universal 64-bit entries")
        << universal("cafebabf", 1, {CpuArm64}, 32) << "macos-arm64" << "";
    // The header is well formed, so the message is about the architecture and not about the
    // header.
    QTest::newRow("universal without this processor")
        << universal("cafebabe", 1, {CpuArm64}, 20) << "macos-x64" << wrong;
    // The count is far beyond the content: 65 entries would need 8 + 1300 bytes and the file has
    // 28.
    QTest::newRow("universal announcing 65 entries")
        << universal("cafebabe", 65, {CpuX86_64}, 20) << "macos-x64" << invalid;
    QTest::newRow("universal announcing no entry")
        << universal("cafebabe", 0, {}, 20) << "macos-x64" << invalid;
    // Two entries are announced and one is present, 28 bytes of 48. The entry that is there
    // matches the platform, yet the file is refused: a match does not excuse an incomplete table.
    QTest::newRow("universal cut short")
        << universal("cafebabe", 2, {CpuX86_64}, 20) << "macos-x64" << invalid;
    // The magic is complete but the CPU type lacks its last byte, which has a message of its own.
    QTest::newRow("7 bytes") << thinX64.left(7) << "macos-x64" << "Truncated Mach-O header";
    QTest::newRow("elf on macos") << nativeElf() << "macos-x64" << wrong;
}

// Only the product copy's test lets a script with an existing absolute
// interpreter pass; everything else is tested as a native executable.
void TestUnixToolRuntimeExecutables::productCopyMayBeAScript_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("failure");

    QTest::newRow("shell script") << QByteArray("#!/bin/sh\necho 2025.01.15\n") << "";
    // The space after #! and the option after the path are not part of the interpreter's name;
    // /bin/sh is what gets looked up.
    QTest::newRow("interpreter with options") << QByteArray("#! /bin/sh -e\ntrue\n") << "";
    QTest::newRow("native executable") << nativeElf() << "";
    QTest::newRow("missing interpreter") << QByteArray("#!/no/such/python3\n")
                                         << "Script interpreter not found: /no/such/python3";
    // The name is not searched for in PATH; without an absolute path it counts as not found.
    QTest::newRow("relative interpreter") << QByteArray("#!python3\n")
                                          << "Script interpreter not found: python3";
    // Existing is not enough, the path must lead to a file.
    QTest::newRow("interpreter is a folder") << QByteArray("#!/usr/bin\n")
                                             << "Script interpreter not found: /usr/bin";
    // With nothing after #! the file is not treated as a script. It falls through to the native
    // test, hence the ELF message.
    QTest::newRow("no interpreter") << QByteArray("#!\n") << "Wrong ELF architecture";
    QTest::newRow("plain text") << QByteArray("2025.01.15\n") << "Wrong ELF architecture";
}

void TestUnixToolRuntimeExecutables::productCopyMayBeAScript()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, failure);
    const QString path = file(bytes, true);
    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::checkProductExecutableFormat(path, Native); }),
             failure);
    // The same file must fail the strict test, which shows that the exception belongs to the
    // product copy's test alone.
    if (bytes.startsWith("#!")) {
        QCOMPARE(runtimeFailure([&] { UnixToolRuntime::checkExecutableFormat(path, Native); }),
                 QStringLiteral("Wrong ELF architecture"));
    }
}

void TestUnixToolRuntimeExecutables::probeVersion_data()
{
    QTest::addColumn<QString>("program"); // a fixture path, or a shell script's body
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("version");

    QTest::newRow("yt-dlp") << TOOLFIXTURE_YTDLP_OLD_PATH << "yt-dlp"
                            << TOOLFIXTURE_YTDLP_OLD_VERSION;
    QTest::newRow("yt-dlp, four numbers") << TOOLFIXTURE_YTDLP_NEW_PATH << "yt-dlp"
                                          << TOOLFIXTURE_YTDLP_NEW_VERSION;
    QTest::newRow("deno") << TOOLFIXTURE_DENO_NEW_PATH << "deno" << TOOLFIXTURE_DENO_NEW_VERSION;
    QTest::newRow("tor") << TOOLFIXTURE_TOR_OLD_PATH << "tor" << TOOLFIXTURE_TOR_OLD_VERSION;
    // Tor's version is found in the middle of a line, after a log prefix, and the text behind it
    // is dropped.
    QTest::newRow("tor after other text") << "echo 'Jan 01 [notice] Tor version 0.4.8.9 (git).'"
                                          << "tor" << "0.4.8.9";
    // The first echo ends its own line, so the deno text starts the second one.
    QTest::newRow("deno on a later line") << "echo warming up; echo 'deno 2.0.0 (stable)'"
                                          << "deno" << "2.0.0";
    // For yt-dlp the number itself must open the line; its name in front of it makes the output
    // invalid.
    QTest::newRow("yt-dlp not at the line start") << "echo 'yt-dlp 2025.01.15'" << "yt-dlp"
                                                  << "";
    QTest::newRow("deno not at the line start") << "echo ' deno 2.0.0'" << "deno" << "";
    // Tor needs four numbers; 0.4.8 followed by the closing dot has three.
    QTest::newRow("tor with three numbers") << "echo 'Tor version 0.4.8.'" << "tor" << "";
    QTest::newRow("deno's output as yt-dlp") << TOOLFIXTURE_DENO_OLD_PATH << "yt-dlp" << "";
}

void TestUnixToolRuntimeExecutables::probeVersion()
{
    QFETCH(QString, program);
    QFETCH(QString, tool);
    QFETCH(QString, version);
    // A leading slash marks a fixture path and anything else is a script body, so a body in the
    // table must not start with a slash. The body is wrapped as an executable /bin/sh script.
    const QString executable = program.startsWith(QLatin1Char('/'))
                                   ? program
                                   : file("#!/bin/sh\n" + program.toUtf8() + '\n', true);
    // Declared outside the lambda so it can be read afterwards; it stays empty when probeVersion()
    // fails before the assignment.
    QString reported;
    const QString failure =
        runtimeFailure([&] { reported = UnixToolRuntime::probeVersion(executable, tool); });
    QCOMPARE(reported, version);
    // An empty version in the table doubles as the sign of an expected failure, whose message
    // names the tool that was asked for.
    QCOMPARE(failure, version.isEmpty() ? QStringLiteral("Invalid %1 version output").arg(tool)
                                        : QString());
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestUnixToolRuntimeExecutables)
#include "tst_unixtoolruntimeexecutables.moc"
