// A tool is trusted by what it is, not by its name: an executable of this
// platform's format and processor that reports the version its manifest records.

#include "toolruntime/unixtoolruntime.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>

namespace {

// Twenty bytes reach just past the two-byte machine field at offsets 18 and 19, the last one
// checkElf() looks at.
constexpr qint64 ElfHeaderSize = 20;
constexpr qint64 MachOHeaderLimit = 4096;
// In both Mach-O CPU types the 0x01000000 bit marks the 64-bit variant; the low part is the
// processor family, 12 for ARM and 7 for x86.
constexpr quint32 MachOCpuArm64 = 0x0100000C;
constexpr quint32 MachOCpuX86_64 = 0x01000007;
// Keeps the whole table inside the bytes read: 64 entries of 32 bytes plus the 8-byte header make
// 2056, below MachOHeaderLimit.
constexpr int MaxUniversalEntries = 64;
constexpr int VersionTimeoutMs = 30000;

bool forArm(const QString &platform)
{
    return platform.endsWith(QLatin1String("arm64"));
}

// A file shorter than size gives a shorter array and no error, so both callers test the length
// before they index into it.
QByteArray readHead(const QString &path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        UnixToolRuntime::fail(QStringLiteral("Cannot inspect executable"));
    return file.read(size);
}

void checkElf(const QString &path, const QString &platform)
{
    const QByteArray head = readHead(path, ElfHeaderSize);
    const auto byte = [&head](int index) { return quint8(head.at(index)); };
    const quint8 machine = forArm(platform) ? 0xB7 : 0x3E;
    // The length test must stay first, because byte() may not index past the end of a short file.
    // Byte 4 equal to 2 means 64-bit and byte 5 equal to 1 means little-endian, which puts the low
    // machine byte at 18: 0xB7 for ARM64, 0x3E for x86-64.
    const bool accepted = head.size() == ElfHeaderSize && head.startsWith("\x7F" "ELF")
                          && byte(4) == 2 && byte(5) == 1 && byte(18) == machine
                          && byte(19) == 0;
    if (!accepted)
        UnixToolRuntime::fail(QStringLiteral("Wrong ELF architecture"));
}

// A universal file lists one architecture per entry; the CPU type opens each.
bool universalHolds(const QByteArray &head, qsizetype entrySize, quint32 cpu)
{
    const auto *data = reinterpret_cast<const uchar *>(head.constData());
    const qint32 count = qFromBigEndian<qint32>(data + 4);
    // The count comes from the file, so it is bounded before the loop uses it as an offset: two
    // 20-byte entries need at least 48 bytes. A negative count fails the first test.
    if (count < 1 || count > MaxUniversalEntries || head.size() < 8 + count * entrySize)
        UnixToolRuntime::fail(QStringLiteral("Invalid universal Mach-O header"));
    for (qint32 entry = 0; entry < count; ++entry) {
        if (qFromBigEndian<quint32>(data + 8 + entry * entrySize) == cpu)
            return true;
    }
    return false;
}

void checkMachO(const QString &path, const QString &platform)
{
    const QByteArray head = readHead(path, MachOHeaderLimit);
    if (head.size() < 8)
        UnixToolRuntime::fail(QStringLiteral("Truncated Mach-O header"));
    const quint32 cpu = forArm(platform) ? MachOCpuArm64 : MachOCpuX86_64;
    const auto *data = reinterpret_cast<const uchar *>(head.constData());
    // The magic is compared as the bytes lie in the file, and it decides the byte order of what
    // follows. The first two values are single-architecture 64-bit files; the last two are
    // universal files with 20-byte and 32-byte entries. Any other magic leaves accepted false.
    const QByteArray magic = head.left(4).toHex();
    bool accepted = false;
    if (magic == "cffaedfe")
        accepted = qFromLittleEndian<quint32>(data + 4) == cpu;
    else if (magic == "feedfacf")
        accepted = qFromBigEndian<quint32>(data + 4) == cpu;
    else if (magic == "cafebabe")
        accepted = universalHolds(head, 20, cpu);
    else if (magic == "cafebabf")
        accepted = universalHolds(head, 32, cpu);
    if (!accepted)
        UnixToolRuntime::fail(QStringLiteral("Wrong Mach-O architecture"));
}

// The interpreter named by a "#!" line, or empty when the file is no script.
QString scriptInterpreter(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        UnixToolRuntime::fail(QStringLiteral("Cannot inspect executable"));
    // The limit keeps a binary without line feeds from being read whole.
    const QByteArray line = file.readLine(4096);
    if (!line.startsWith("#!"))
        return QString();
    // Only the first word counts: "#! /usr/bin/env python3" gives "/usr/bin/env". A bare "#!"
    // gives an empty word, so the caller treats the file as a binary.
    const QList<QByteArray> words = line.mid(2).simplified().split(' ');
    return QString::fromUtf8(words.constFirst());
}

const QRegularExpression &versionPattern(const QString &tool)
{
    static const QRegularExpression tor(QStringLiteral("\\bTor version (\\d+\\.\\d+\\.\\d+\\.\\d+)"),
                                        QRegularExpression::MultilineOption);
    static const QRegularExpression deno(QStringLiteral("^deno (\\d+\\.\\d+\\.\\d+)"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression dated(QStringLiteral("^(\\d{4}\\.\\d{2}\\.\\d{2}(?:\\.\\d+)?)"),
                                          QRegularExpression::MultilineOption);
    if (tool == QLatin1String("tor"))
        return tor;
    return tool == QLatin1String("deno") ? deno : dated;
}

} // namespace

void UnixToolRuntime::checkExecutableFormat(const QString &path, const QString &platform)
{
    if (platform.startsWith(QLatin1String("macos")))
        checkMachO(path, platform);
    else
        checkElf(path, platform);
}

// The package manager's yt-dlp is a Python script; it is accepted for the copy
// the installation lays out, never for a download.
void UnixToolRuntime::checkProductExecutableFormat(const QString &path, const QString &platform)
{
    const QString interpreter = scriptInterpreter(path);
    if (interpreter.isEmpty()) {
        checkExecutableFormat(path, platform);
        return;
    }
    // A relative interpreter would depend on the working directory, so it is refused even if such
    // a file exists.
    const QFileInfo program(interpreter);
    if (!program.isAbsolute() || !program.isFile() || !program.isExecutable())
        fail(QStringLiteral("Script interpreter not found: ") + interpreter);
}

QString UnixToolRuntime::probeVersion(const QString &executable, const QString &tool)
{
    const QString folder = QFileInfo(executable).absolutePath();
    const QString libraryDir = tool == QLatin1String("tor") ? folder : QString();
    const QString output = QString::fromUtf8(
        runTool(executable, {QStringLiteral("--version")}, folder, VersionTimeoutMs, libraryDir));
    // The first match wins, and only the number is returned: "deno 2.1.4" at the start of a line
    // gives "2.1.4". A tool that times out or exits with an error has already thrown in runTool().
    const QRegularExpressionMatch match = versionPattern(tool).match(output);
    if (!match.hasMatch())
        fail(QStringLiteral("Invalid ") + tool + QStringLiteral(" version output"));
    return match.captured(1);
}
