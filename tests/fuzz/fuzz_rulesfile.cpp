// A rules file as an investigator writes it, read by the engine and by the
// rule manager. Refusing it with a message is fine; crashing, hanging or an
// exception leaving either reader is not, and neither is a file both take
// whose list, saved by the rule manager, either of them then refuses. (The
// rule manager checks less of a condition than the engine, so a file only it
// takes may stay refused by the engine once saved.)
#include "fuzzinput.h"

#include "rules/rulemanagerbackend.h"
#include "rules/xaptruleengine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

// Past this the time goes to reading JSON, not to the rule checks.
constexpr size_t MaxInput = 16384;

QTemporaryDir *folder = nullptr;

QString filePath(const char *name)
{
    return QDir(folder->path()).filePath(QString::fromLatin1(name));
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    folder = new QTemporaryDir();
    if (!folder->isValid())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > MaxInput)
        return 0;
    const QString written = filePath("written.json");
    write(written, FuzzInput::bytes(data, size));
    XAPTRuleEngine engine(written);
    const bool engineTakes = engine.load();

    RuleManagerBackend manager;
    const QVariantMap loaded = manager.loadRules(written);
    if (!loaded.value(QStringLiteral("ok")).toBool())
        return 0;
    const QVariantList rules = loaded.value(QStringLiteral("rules")).toList();
    const QString saved = filePath("saved.json");
    if (!manager.saveRules(saved, rules).value(QStringLiteral("ok")).toBool())
        std::abort();
    if (!manager.loadRules(saved).value(QStringLiteral("ok")).toBool())
        std::abort();
    XAPTRuleEngine reader(saved);
    if (engineTakes && (!reader.load() || reader.ruleCount() != engine.ruleCount()))
        std::abort();
    return 0;
}
