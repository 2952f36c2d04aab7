/*
 * Turns a typed or archived address into the page address that a search uses. normalizeSearchUrl
 * first lets unwrapReplay take the page out of an archive's replay address, then refuses what is
 * not a complete web address, and last evens out scheme, host, path and fragment. The check comes
 * after the unwrapping, so a replayed address has to pass it as well.
 */
#include "searchurl.h"

#include "archivehost.h"
#include "webarchiveprovider.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

// The pattern that finds the replayed page in a replay path; none when the URL
// is not an archive's replay address.
const QRegularExpression *replayPattern(const QUrl &url)
{
    // Static, so that the pointer handed back stays valid; group 1 of both patterns is the
    // replayed address.
    static const QRegularExpression wayback(QStringLiteral("^/web/[^/]+/(https?://.+)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression portuguese(
        QStringLiteral("^/(?:wayback|noFrame/replay)/[0-9]{14}(?:id_)?/(https?://.+)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (!url.isValid())
        return nullptr;
    const QString host = url.host(QUrl::FullyDecoded);
    const QString path = url.path(QUrl::FullyDecoded);
    const ArchiveHost waybackHost = ArchiveHost::wayback();
    if (waybackHost.hasName(host) && waybackHost.hasPortOf(url)
        && path.startsWith(QLatin1String("/web/")))
        return &wayback;
    if (isPortugueseArchiveHost(host) && ArchiveHost::portugueseArchive().hasPortOf(url)
        && (path.startsWith(QLatin1String("/wayback/"))
            || path.startsWith(QLatin1String("/noFrame/replay/"))))
        return &portuguese;
    return nullptr;
}

// The replayed page's own address, or the replay address itself when its path
// does not hold one.
QUrl unwrapReplay(const QUrl &url)
{
    const QRegularExpression *pattern = replayPattern(url);
    if (!pattern)
        return url;
    // Decoded by one level, so that a page address whose "://" is written as "%3A%2F%2F" is found
    // as well.
    const QString path =
        QString::fromUtf8(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8()));
    const QRegularExpressionMatch match = pattern->match(path);
    if (!match.hasMatch())
        return url;
    QString inner = match.captured(1);
    const QString query = url.query(QUrl::FullyEncoded);
    // A "?id=7" after the replay path belongs to the replayed page, unless the path already held
    // an encoded "?" of its own.
    if (!query.isEmpty() && !inner.contains(QLatin1Char('?')))
        inner += QLatin1Char('?') + query;
    return QUrl(inner, QUrl::StrictMode);
}

bool isDotSegment(const QString &segment, const QString &dots)
{
    // ".%2e" counts as ".."; the copy is there because replace changes the string in place.
    return QString(segment).replace(QLatin1String("%2E"), QLatin1String("."), Qt::CaseInsensitive)
           == dots;
}

// "." and ".." segments of an absolute encoded path resolved the standard way.
// Qt's own path normalisation is not used: it makes "/a/./b/../c" "/a//c" and
// drops the slash that "/a/b/.." ends with.
QString removeDotSegments(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')))
        return path;
    const QStringList segments = path.mid(1).split(QLatin1Char('/'));
    QStringList kept;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const bool last = i + 1 == segments.size();
        if (isDotSegment(segments.at(i), QStringLiteral(".."))) {
            // Above the root there is nothing to drop: "/../a" gives "/a".
            if (!kept.isEmpty())
                kept.removeLast();
        } else if (!isDotSegment(segments.at(i), QStringLiteral("."))) {
            kept << segments.at(i);
            continue;
        }
        // Reached for dot segments alone. A last one leaves an empty segment for the closing
        // slash: "/a/b/.." keeps "a" and "", which gives "/a/".
        if (last)
            kept << QString();
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

bool isCompletePageUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
           && !url.host(QUrl::FullyDecoded).isEmpty() && url.userName().isEmpty()
           && url.password().isEmpty();
}

} // namespace

QUrl normalizeSearchUrl(const QString &text, QString *error)
{
    const QString trimmed = text.trimmed();
    QUrl url = trimmed.isEmpty() ? QUrl() : unwrapReplay(QUrl(trimmed, QUrl::StrictMode));
    if (!isCompletePageUrl(url)) {
        if (error)
            *error = QCoreApplication::translate("WebArchiveModel",
                                                 "Enter a complete HTTP or HTTPS URL.");
        return {};
    }
    if (error)
        error->clear();
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host(QUrl::FullyDecoded).toLower(), QUrl::DecodedMode);
    url.setFragment(QString());
    // Worked on in encoded form, so that a "%2F" inside a segment is not taken for a separator.
    url.setPath(removeDotSegments(url.path(QUrl::FullyEncoded)), QUrl::TolerantMode);
    return url.adjusted(QUrl::RemoveFragment);
}
