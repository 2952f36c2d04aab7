#include "evidence/downloadsummaries/timestampstem.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

// Patterns are anchored with \A and \z: "$" would also accept a trailing
// line break, which must never reach a stored file name.

namespace {

constexpr int StemLength = 21;

// Guards lastIssuedStemTime: stems strictly increase across all threads.
QMutex stemMutex;
qint64 lastIssuedStemTime = 0;

QString stemAt(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::UTC)
        .toString(QStringLiteral("yyyyMMdd-HHmmsszzz'UTC'"));
}

// The first StemLength characters of every entry long enough to begin with a
// stem, hidden and system entries included.
QSet<QString> takenStemPrefixes(const QString &directory)
{
    QSet<QString> prefixes;
    const QStringList names = QDir(directory).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        if (name.size() >= StemLength)
            prefixes.insert(name.left(StemLength));
    }
    return prefixes;
}

} // namespace

QString nextUniqueTimestampStem(const QString &directory)
{
    return nextUniqueTimestampStem(directory, QDateTime::currentMSecsSinceEpoch());
}

QString nextUniqueTimestampStem(const QString &directory, qint64 nowMsecsSinceEpoch)
{
    QMutexLocker locker(&stemMutex);
    const QSet<QString> taken = takenStemPrefixes(directory);
    qint64 candidate = qMax(nowMsecsSinceEpoch, lastIssuedStemTime + 1);
    QString stem = stemAt(candidate);
    while (taken.contains(stem))
        stem = stemAt(++candidate);
    lastIssuedStemTime = candidate;
    return stem;
}

QString timestampedFileName(const QString &stem, const QString &originalPath)
{
    if (!isTimestampStem(stem))
        return {};
    QString name = originalPath;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1);
    // A leading dot marks a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    return isSafeExtension(extension) ? stem + QLatin1Char('.') + extension : stem;
}

QString timestampStemOf(const QString &fileName)
{
    const QString stem = fileName.left(StemLength);
    if (!isTimestampStem(stem))
        return {};
    if (fileName.size() == StemLength)
        return stem;
    if (fileName.at(StemLength) == QLatin1Char('.')
        && isSafeExtension(fileName.mid(StemLength + 1)))
        return stem;
    return {};
}

// By hand: a review lists thousands of names, and parsing the date and time
// by format strings cost more than the rest of a name's row.
bool isTimestampStem(const QString &text)
{
    if (text.size() != StemLength || text.at(8) != QLatin1Char('-')
        || !text.endsWith(QLatin1String("UTC")))
        return false;
    int digits[17];
    for (int i = 0, at = 0; at < 18; ++at) {
        if (at == 8)
            continue;
        const QChar c = text.at(at);
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        digits[i++] = c.unicode() - '0';
    }
    const auto number = [&digits](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    return QDate(number(0, 4), number(4, 2), number(6, 2)).isValid()
           && QTime(number(8, 2), number(10, 2), number(12, 2), number(14, 3)).isValid();
}

bool isSafeExtension(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9_-]{0,31}")));
    return pattern.match(text).hasMatch();
}
