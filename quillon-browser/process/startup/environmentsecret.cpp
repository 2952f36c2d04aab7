#include "process/startup/environmentsecret.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <cstring>
#include <string.h>

namespace {

// Fields of /proc/<pid>/stat, counted from 1 as proc(5) does.
constexpr int FirstFieldAfterName = 3;
constexpr int EnvironmentStartField = 50;
constexpr int EnvironmentEndField = 51;

struct Block
{
    char *start = nullptr;
    char *end = nullptr;
};

// Where the kernel placed the environment at exec; the command name (field
// 2) may hold blanks and parentheses, so fields are counted after its end.
Block initialEnvironmentBlock()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const int nameEnd = text.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    const QList<QByteArray> fields = text.mid(nameEnd + 2).trimmed().split(' ');
    if (fields.size() <= EnvironmentEndField - FirstFieldAfterName)
        return {};
    bool startRead = false;
    bool endRead = false;
    const quintptr start =
        fields.at(EnvironmentStartField - FirstFieldAfterName).toULongLong(&startRead);
    const quintptr end = fields.at(EnvironmentEndField - FirstFieldAfterName).toULongLong(&endRead);
    if (!startRead || !endRead || start == 0 || end <= start)
        return {};
    return {reinterpret_cast<char *>(start), reinterpret_cast<char *>(end)};
}

} // namespace

bool removeSecretVariable(const char *name)
{
    // Out of the live environment first, so that nothing points at the text
    // being overwritten.
    qunsetenv(name);
    const Block block = initialEnvironmentBlock();
    if (!block.start)
        return false;
    const QByteArray prefix = QByteArray(name) + '=';
    for (char *entry = block.start; entry < block.end;) {
        const size_t length = strnlen(entry, size_t(block.end - entry));
        // Every entry of the name: the block may hold it more than once.
        if (length >= size_t(prefix.size())
            && std::memcmp(entry, prefix.constData(), size_t(prefix.size())) == 0)
            explicit_bzero(entry, length);
        entry += length + 1;
    }
    return true;
}
