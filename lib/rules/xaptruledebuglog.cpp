#include "rules/xaptruledebuglog.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

const QString XAPTRuleDebugLog::FileName = QStringLiteral("xapt-rules-debug.log");
const QString XAPTRuleDebugLog::RotatedFileName = QStringLiteral("xapt-rules-debug.1.log");

namespace {

const QString RedactedText = QStringLiteral("[redacted]");
const QString BodyCutMarker = QStringLiteral("...<truncated>");

// Debug lines show whole contexts, which carry credentials and session data.
const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Held for the rotation check, the rotation and one line's append, so that
// concurrent evaluations neither split a line nor rotate twice.
QMutex &debugLogLock()
{
    static QMutex lock;
    return lock;
}

bool namesSecret(const QString &name)
{
    static const QStringList words = {QStringLiteral("authorization"), QStringLiteral("cookie"),
                                      QStringLiteral("password"), QStringLiteral("secret"),
                                      QStringLiteral("token")};
    const QString lower = name.toLower();
    for (const QString &word : words) {
        if (lower.contains(word))
            return true;
    }
    return false;
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

// The two parts meet at exactly one "/", whatever separators they bring.
QString joinedPath(QString first, QString second)
{
    while (!first.isEmpty() && isSeparator(first.back()))
        first.chop(1);
    while (!second.isEmpty() && isSeparator(second.front()))
        second.remove(0, 1);
    return first + QLatin1Char('/') + second;
}

QString logFolderPath()
{
    QString userData = FileSystemUtil::UserDataDir;
    if (userData.trimmed().isEmpty())
        userData = QDir::homePath();
    QString perUser = SystemVars::GetInstance()->domainName;
    if (perUser.trimmed().isEmpty())
        perUser = QStringLiteral("xapt");
    return QDir::fromNativeSeparators(joinedPath(userData, perUser) + QStringLiteral("/log"));
}

void rotateWhenFull(const QString &current, const QString &rotated)
{
    if (QFileInfo(current).size() < XAPTRuleDebugLog::RotationSize)
        return;
    QFile::remove(rotated);
    // A file left by an older, wider-open version stays no wider as the copy.
    if (QFile::rename(current, rotated))
        QFile::setPermissions(rotated, OwnerOnly);
}

void appendLine(const QString &path, const QString &line)
{
    QFile file(path);
    // A new file is made owner-only from the start; an older, wider one is
    // narrowed before anything more is written to it.
    if (!file.open(QIODevice::Append | QIODevice::Text, OwnerOnly))
        return;
    file.setPermissions(OwnerOnly);
    const QString stamped = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)
                            + QLatin1Char(' ') + line + QLatin1Char('\n');
    file.write(stamped.toUtf8());
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0);
}

// The name of a header line: up to its first colon, or its second for a
// pseudo-header (":authority: host"); empty when the line has no colon.
QString headerName(const QString &line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'), line.startsWith(QLatin1Char(':')));
    return colon < 0 ? QString() : line.left(colon);
}

bool isContinuation(const QString &line)
{
    return line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
}

QString leadingBlanks(const QString &text)
{
    qsizetype count = 0;
    while (count < text.size()
           && (text[count] == QLatin1Char(' ') || text[count] == QLatin1Char('\t')))
        ++count;
    return text.left(count);
}

// One line of a header text. secretOpen carries across lines, so that the
// folded continuation of a secret line is hidden with it.
QString redactedHeaderLine(const QString &line, bool &secretOpen)
{
    if (line.isEmpty())
        return line;
    if (isContinuation(line))
        return secretOpen ? leadingBlanks(line) + RedactedText : line;
    const QString name = headerName(line);
    secretOpen = !name.isEmpty() && namesSecret(name);
    if (!secretOpen)
        return line;
    const QString value = line.mid(name.size() + 1);
    return name + QLatin1Char(':') + leadingBlanks(value) + RedactedText;
}

// Raw header text as the browser gives it: lines split by LF, CR LF or NUL,
// each separator kept as it was.
QString redactedHeaderText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool secretOpen = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineBreak(text[i]))
            continue;
        result += redactedHeaderLine(text.mid(start, i - start), secretOpen);
        if (i < text.size())
            result += text[i];
        start = i + 1;
    }
    return result;
}

QString redactedString(const QString &text, const QString &lowerKey)
{
    QString result = lowerKey.contains(QLatin1String("headers")) ? redactedHeaderText(text) : text;
    if (lowerKey.contains(QLatin1String("body")) && result.size() > XAPTRuleDebugLog::BodyCut)
        result = result.left(XAPTRuleDebugLog::BodyCut) + BodyCutMarker;
    return result;
}

} // namespace

void XAPTRuleDebugLog::writeRuleDebugLine(const QString &line)
{
    qInfo().noquote() << line;
    const QString folder = logFolderPath();
    QDir().mkpath(folder);
    const QString current = folder + QLatin1Char('/') + FileName;
    const QMutexLocker locker(&debugLogLock());
    rotateWhenFull(current, folder + QLatin1Char('/') + RotatedFileName);
    appendLine(current, line);
}

QJsonValue XAPTRuleDebugLog::redactForDebug(const QJsonValue &value, const QString &key)
{
    if (namesSecret(key))
        return RedactedText;
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = redactForDebug(it.value(), it.key());
        return object;
    }
    if (value.isArray()) {
        QJsonArray array = value.toArray();
        for (auto it = array.begin(); it != array.end(); ++it)
            *it = redactForDebug(*it, QString());
        return array;
    }
    if (value.isString())
        return redactedString(value.toString(), key.toLower());
    return value;
}

QString XAPTRuleDebugLog::limitDebugText(const QString &text)
{
    if (text.size() <= TextLimit)
        return text;
    return text.left(TextLimit)
           + QStringLiteral("...<truncated %1 chars>").arg(text.size() - TextLimit);
}
