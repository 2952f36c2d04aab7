#include "video/video.h"

#include "video/downloadprocesstree.h"
#include "video/ytdlpusercopy.h"

#include "toolruntime/unixtoolruntime.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QProcess>
#include <QThread>
#include <QtQml/qqml.h>

Video::Video(QObject *parent) : QObject(parent)
{
    removeStaleCookieFiles();
    if (!UnixToolRuntime::enabled())
        ytDlpPath = ytDlpProgramPath();
}

Video::~Video()
{
    closing = true;
    {
        QMutexLocker locker(&processMutex);
        if (checkProcess)
            checkProcess->kill();
    }
    // A queued check that has not started yet still reads this object: wait until
    // it has seen closing and left.
    {
        QMutexLocker locker(&taskMutex);
        while (pendingChecks > 0)
            tasksDone.wait(&taskMutex);
    }
    checkMutex.lock();
    checkMutex.unlock();
    delete downloadProcess;
}

bool Video::available() const
{
    return m_available;
}

bool Video::checked() const
{
    return m_checked;
}

bool Video::checking() const
{
    return m_checking;
}

int Video::progress() const
{
    return m_progress;
}

void Video::setAvailable(const bool &value)
{
    if (m_available == value)
        return;
    m_available = value;
    emit availableChanged();
}

void Video::setChecked(const bool &value)
{
    if (m_checked == value)
        return;
    m_checked = value;
    // Clearing the question clears its answer as well.
    if (!value && m_available) {
        m_available = false;
        emit availableChanged();
    }
    emit checkedChanged();
}

void Video::setChecking(const bool &value)
{
    if (m_checking == value)
        return;
    m_checking = value;
    emit checkingChanged();
}

void Video::setProgress(const int &value)
{
    if (QThread::currentThread() != thread()) {
        const int copy = value;
        QMetaObject::invokeMethod(
            this, [this, copy] { setProgress(copy); }, Qt::QueuedConnection);
        return;
    }
    const int bounded = value < 0 || value > 100 ? 0 : value;
    if (m_progress == bounded)
        return;
    m_progress = bounded;
    emit progressChanged();
}

void Video::setDownloadCancellation(const Cancellation &flag)
{
    downloadCancellation = flag;
}

void Video::setFinishTimeout(int timeoutMs)
{
    finishTimeoutMs = timeoutMs;
}

int Video::finishTimeout() const
{
    if (finishTimeoutMs >= 0)
        return finishTimeoutMs;
    const QCoreApplication *application = QCoreApplication::instance();
    const bool guiThread = application && QThread::currentThread() == application->thread();
    return guiThread ? GuiThreadFinishTimeoutMs : -1;
}

void Video::onObjectThread(const std::function<void()> &call)
{
    if (QThread::currentThread() == thread())
        call();
    else
        QMetaObject::invokeMethod(this, call, Qt::QueuedConnection);
}

void Video::registerQmlType()
{
    qmlRegisterType<Video>("Norva.Vevovovir.Video", 1, 0, "VevovovirVideo");
}

QString Video::ytDlpProgramPath()
{
    if (UnixToolRuntime::enabled()) {
        const auto group = UnixToolRuntime::Group::Video;
        return UnixToolRuntime::select(UnixToolRuntime::paths(group), group, false).executable;
    }
    return QDir::toNativeSeparators(QDir(ytDlpUserFolder()).filePath(QStringLiteral("yt-dlp.exe")));
}

QString Video::currentProgram() const
{
    return UnixToolRuntime::enabled() ? ytDlpProgramPath() : ytDlpPath;
}

QString Video::toolSearchPath(const QString &program)
{
    const QString toolFolder = QStringLiteral("YT-DLP");
    const QStringList candidates = {
        QFileInfo(program).absolutePath(),
        ytDlpUserFolder(),
        QDir(QCoreApplication::applicationDirPath()).filePath(toolFolder),
        QDir(QDir::currentPath()).filePath(toolFolder),
    };
    QStringList folders;
    for (const QString &folder : candidates) {
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders.join(QDir::listSeparator());
}

QProcessEnvironment Video::toolEnvironment(const QString &program)
{
    QProcessEnvironment environment = ChildProcessEnvironment::sanitized();
    const QString inherited = environment.value(QStringLiteral("PATH"));
    environment.insert(QStringLiteral("PATH"),
                       toolSearchPath(program) + QDir::listSeparator() + inherited);
    return environment;
}
