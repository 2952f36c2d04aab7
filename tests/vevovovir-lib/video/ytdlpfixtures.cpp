/*
 * Puts files on disk for tests and sets their mode or time; the mode is set after the contents are
 * written, so a failed write skips that step.
 */
#include "ytdlpfixtures.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QFile::Permissions Executable = QFile::ReadOwner | QFile::WriteOwner
    | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;

} // namespace

namespace YtDlpFixtures {

bool placeProgram(const QString &program, const QString &path)
{
    return putFile(path, readFile(program)) && QFile::setPermissions(path, Executable);
}

bool writeScript(const QString &path, const QByteArray &body)
{
    return putFile(path, "#!/bin/sh\n" + body) && QFile::setPermissions(path, Executable);
}

bool setModified(const QString &path, const QDateTime &time)
{
    // ReadWrite opens without truncating, so existing contents stay as they are, while a missing
    // file is created empty.
    QFile file(path);
    return file.open(QIODevice::ReadWrite)
        && file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace YtDlpFixtures
