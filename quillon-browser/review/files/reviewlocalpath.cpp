#include "review/files/reviewlocalpath.h"

#include <QUrl>

QString reviewLocalPath(const QString &text)
{
    if (text.isEmpty())
        return {};
    const QUrl url(text, QUrl::TolerantMode);
    if (url.scheme().isEmpty())
        return text;
    return url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
}

QString reviewLocalFileUrl(const QString &text)
{
    const QString local = reviewLocalPath(text);
    return local.isEmpty() ? QString()
                           : QUrl::fromLocalFile(local).toString(QUrl::FullyEncoded);
}
