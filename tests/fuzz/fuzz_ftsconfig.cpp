// The full-text module's fts.ini as any program may have written it, and the
// database whose index folder is looked up in it. Input: the database file's
// path, a NUL byte, then the file's content.
#include "fuzzinput.h"

#include "ftsconfig.h"
#include "fulltexterror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QTemporaryDir *runtimeRoot = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    runtimeRoot = new QTemporaryDir();
    if (!runtimeRoot->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzInput::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    const QByteArray database = input.left(split < 0 ? 0 : split);
    const QByteArray content = input.mid(split + 1);
    const QString iniPath = QDir(runtimeRoot->path()).filePath(QStringLiteral("fts.ini"));
    QFile file(iniPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size())
        std::abort();
    file.close();
    try {
        const std::string directory =
            FtsConfig(iniPath.toStdString()).directoryFor(database.toStdString());
        // The folder is a value written in the file, never one made up.
        if (directory.empty() || !content.contains(QByteArray::fromStdString(directory)))
            std::abort();
    } catch (const FulltextError &) {
    }
    return 0;
}
