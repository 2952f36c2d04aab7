// The version rules and the version cache of YtDlpUpdater.
#include "video/ytdlpupdater.h"

#include "video/ytdlpupdaterlog.h"

#include "foundation/checkedsavefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Cuts the prefix once and only at the very start; the match is case-sensitive.
void removePrefix(QString &text, QLatin1String prefix)
{
    if (text.startsWith(prefix))
        text.remove(0, prefix.size());
}

// Decimal parts of a version; a part that does not fit an int counts as 0.
QList<int> versionParts(const QString &version)
{
    // Any run of other characters separates parts, so "2024.08.06" gives 2024, 8 and 6, and a text
    // without digits gives an empty list.
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    QList<int> parts;
    for (const QString &part : version.split(separators, Qt::SkipEmptyParts))
        parts.append(part.toInt());
    return parts;
}

} // namespace

QString YtDlpUpdater::normalizeVersion(QString v)
{
    v = v.trimmed();
    // The order matters, since each prefix is tried once: "yt-dlp v2024.08.06" loses the name
    // first and then the "v". In the reverse order the "v" would stay.
    removePrefix(v, QLatin1String("stable@"));
    removePrefix(v, QLatin1String("nightly@"));
    removePrefix(v, QLatin1String("yt-dlp "));
    removePrefix(v, QLatin1String("v"));
    return v.trimmed();
}

QString YtDlpUpdater::extractVersionFromText(const QString &text)
{
    static const QRegularExpression version(
        QStringLiteral("(?:stable@|nightly@)?\\d{4}\\.\\d{2}\\.\\d{2}"));
    // Stays empty when the text holds no date, and callers take the empty result as "no version
    // found".
    QString last;
    for (auto it = version.globalMatch(text); it.hasNext();)
        last = it.next().captured(0);
    return normalizeVersion(last);
}

// Returns -1, 0 or 1 for a older than, equal to or newer than b.
int YtDlpUpdater::compareVersions(const QString &a, const QString &b)
{
    const QList<int> left = versionParts(a);
    const QList<int> right = versionParts(b);
    const qsizetype count = std::max(left.size(), right.size());
    for (qsizetype i = 0; i < count; ++i) {
        // value() yields 0 past the end of the shorter list, so "2024.08.06" equals "2024.08.06.0"
        // and is older than "2024.08.06.1". An empty version is older than one with a non-zero
        // part.
        const int x = left.value(i);
        const int y = right.value(i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

// Follows m_ytDlpPath, so the cache moves with the yt-dlp in use.
QString YtDlpUpdater::versionCachePath() const
{
    return QFileInfo(m_ytDlpPath).dir().filePath(QStringLiteral("yt-dlp.version"));
}

QString YtDlpUpdater::readCachedVersion() const
{
    QFile file(versionCachePath());
    // A missing or unreadable cache gives an empty version without a log entry.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return normalizeVersion(QString::fromUtf8(file.readLine()));
}

void YtDlpUpdater::writeCachedVersion(const QString &version) const
{
    const QString normalized = normalizeVersion(version);
    // An empty version never overwrites a cached one.
    if (normalized.isEmpty())
        return;
    CheckedSaveFile file(versionCachePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCWarning(lcYtDlpUpdater) << "Failed to open yt-dlp version cache" << file.fileName()
                                  << file.errorString();
        return;
    }
    file.write(normalized.toUtf8() + '\n');
    // The write is not checked by itself; commit() decides whether it succeeded, and a failure is
    // only logged.
    if (!file.commit())
        qCWarning(lcYtDlpUpdater) << "Failed to write yt-dlp version cache" << file.fileName()
                                  << file.errorString();
}
