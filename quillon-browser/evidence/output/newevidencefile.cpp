/*
 * Writes a file through a caller's function under a unique temporary name, then renames it to the
 * final path if everything succeeded. The temporary file is removed on each failure after it was
 * opened. error is dereferenced unchecked, so it must not be null.
 */
#include "evidence/output/newevidencefile.h"

#include "foundation/noreplacerename.h"

#include <QFile>
#include <QUuid>

bool writeNewFile(const QString &path, const std::function<bool(QIODevice *)> &write,
                  QString *error)
{
    const QString temporary = path + QStringLiteral(".creating-")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = file.errorString();
        return false;
    }
    // Flushing here brings a late write error, such as a full disk, to light before the rename.
    // The error text is set before the outcome is known, so it has meaning only when false is
    // returned; a write that failed without a device error is reported as an encoding problem.
    const bool written = write(&file) && file.flush();
    *error = file.error() == QFileDevice::NoError
                 ? QStringLiteral("the content could not be encoded")
                 : file.errorString();
    file.close();
    if (written && renameWithoutReplacing(temporary, path, error))
        return true;
    QFile::remove(temporary);
    return false;
}
