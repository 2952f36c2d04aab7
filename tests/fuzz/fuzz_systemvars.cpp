// The start-up configuration document as kept on disk, and the domain name
// that Load checks before it uses it in a path or a URL. Input: the domain,
// a NUL byte, then the document.
#include "fuzzinput.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

QTemporaryDir *userData = nullptr;

bool isPlainHostName(const QString &domain)
{
    for (const QChar c : domain) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.')
            && c != QLatin1Char('-'))
            return false;
    }
    return !domain.startsWith(QLatin1Char('.')) && !domain.contains(QStringLiteral(".."));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    userData = new QTemporaryDir();
    if (!userData->isValid())
        std::abort();
    FileSystemUtil::UserDataDir = userData->path();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzInput::bytes(data, size);
    const qsizetype split = input.indexOf('\0');
    const QString domain = QString::fromUtf8(input.left(split < 0 ? 0 : split));
    QFile file(QDir(userData->path()).filePath(FileSystemUtil::DomainInfoFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(input.mid(split + 1)) != input.size() - split - 1)
        std::abort();
    file.close();
    SystemVars *vars = SystemVars::GetInstance();
    vars->ipServices.clear();
    const bool loaded = vars->Load(domain, Enums::AppTypes::Sablonet, true);
    // Only a plain host name may go into the URL and the paths.
    if (loaded && (domain.isEmpty() || !isPlainHostName(domain)))
        std::abort();
    return 0;
}
