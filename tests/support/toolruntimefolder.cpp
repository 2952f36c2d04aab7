/*
 * Builds runtime folders on disk out of program files, without going through an installation. A
 * usable user runtime takes two steps: lay copies the programs and writes the manifest, then point
 * makes current.json name that folder. File errors met here end the process through qFatal, so
 * callers get no result to check, whereas runtimeFailure turns a thrown runtime error into text
 * that a test can compare.
 */
#include "toolruntimefolder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>

#include <stdexcept>

namespace {

constexpr QFile::Permissions ExecutableMode = QFile::ReadOwner | QFile::WriteOwner
                                              | QFile::ExeOwner | QFile::ReadGroup
                                              | QFile::ExeGroup | QFile::ReadOther
                                              | QFile::ExeOther;

// The message goes through "%s" so that a percent sign in a path is not read as a format. qFatal
// ends the process, so the code after a call to stop does not run.
void stop(const QString &message)
{
    qFatal("%s", qPrintable(message));
}

} // namespace

void ToolRuntimeFolder::lay(const QString &directory, UnixToolRuntime::Group group,
                            const Programs &programs, const QJsonObject &versions,
                            const QString &platform)
{
    if (!QDir().mkpath(directory))
        stop(QStringLiteral("cannot create ") + directory);
    // Files already in the directory under names not in the map are left alone.
    for (auto program = programs.cbegin(); program != programs.cend(); ++program) {
        const QString target = directory + QLatin1Char('/') + program.key();
        // QFile::copy refuses to overwrite, so an earlier program of that name has to go first.
        // The result is ignored because usually there is none.
        QFile::remove(target);
        if (!QFile::copy(program.value(), target) || !QFile::setPermissions(target, ExecutableMode))
            stop(QStringLiteral("cannot copy ") + program.value());
    }
    // Comes last, so a failed copy stops the test before a manifest is written.
    UnixToolRuntime::writeManifest(directory, group, platform, versions);
}

void ToolRuntimeFolder::layVideo(const QString &directory, const QString &ytDlp,
                                 const QString &ytDlpVersion, const QString &deno,
                                 const QString &denoVersion)
{
    lay(directory, UnixToolRuntime::Group::Video,
        {{QStringLiteral("yt-dlp"), ytDlp}, {QStringLiteral("deno"), deno}},
        videoVersions(ytDlpVersion, denoVersion));
}

// The keys are the same tool names under which layVideo copies the programs.
QJsonObject ToolRuntimeFolder::videoVersions(const QString &ytDlp, const QString &deno)
{
    return {{QStringLiteral("yt-dlp"), ytDlp}, {QStringLiteral("deno"), deno}};
}

QString ToolRuntimeFolder::newRuntimeName()
{
    return QStringLiteral("runtime-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Stores the bare folder name, not a path, and does not check that such a folder exists in
// userDir.
void ToolRuntimeFolder::point(const QString &userDir, const QString &name)
{
    if (!QDir().mkpath(userDir))
        stop(QStringLiteral("cannot create ") + userDir);
    const QJsonObject pointer{{QStringLiteral("directory"), name}};
    UnixToolRuntime::writeBytes(userDir + QStringLiteral("/current.json"),
                                QJsonDocument(pointer).toJson());
}

// Exceptions not derived from std::runtime_error pass through to the caller.
QString runtimeFailure(const std::function<void()> &call)
{
    try {
        call();
    } catch (const std::runtime_error &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}
