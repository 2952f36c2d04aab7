#include "evidence/hostfacts/wholefile.h"

#include <QSaveFile>

bool replaceWholeFile(const QString &path, const QByteArray &content, QString *error)
{
    QSaveFile file(path);
    // commit() alone reports success even when flushing its buffer failed
    // (a full disk) and would publish a truncated file.
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
        && file.commit())
        return true;
    *error = file.errorString();
    return false;
}
