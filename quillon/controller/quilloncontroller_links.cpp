#include "controller/quilloncontroller.h"

#include "platform/settings/configuration.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "foundation/util.h"
#include "session/storage.h"

#include <QClipboard>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QUrl>

QString QuillonController::myportal() const
{
    return SystemVars::GetInstance()->myportalPage;
}

QString QuillonController::loadingIntro() const
{
    return SystemVars::GetInstance()->loadingIntro;
}

// The document's value without a head of its own is an SVG in Base64.
QString QuillonController::logo() const
{
    const SystemVars::LogosEntryStruct &entry = SystemVars::GetInstance()->appLogo;
    return entry.header + entry.data;
}

bool QuillonController::hasDuplicate(QString name, QVariantList objects)
{
    return Util::hasDuplicate(objects, name) != nullptr;
}

void QuillonController::openLogsFolder()
{
    openFolder(QDir(FileSystemUtil::AppDataDir).filePath(QStringLiteral("log")));
}

void QuillonController::openDataFolder()
{
    openFolder(m_services.storage->Root());
}

QString QuillonController::selectFile()
{
    return QFileDialog::getOpenFileName(nullptr, QString(), QString(), QString(), nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

bool QuillonController::canDumpVideo()
{
    const QString downloader = m_services.configuration->ytdlpPath();
    return !downloader.isEmpty() && QFileInfo(downloader).isFile();
}

void QuillonController::openOsintJson()
{
    QDir().mkpath(m_services.storage->Root());
    const QString settings =
        QStringLiteral("%1%2config").arg(FileSystemUtil::AppDataDir, QDir::separator());
    openUrl(QUrl::fromLocalFile(QStringLiteral("%1%2%3").arg(
        settings, QDir::separator(), FileSystemUtil::ZKQOsintUserFileName)));
}

void QuillonController::copyToClipboard(QString data)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(data);
}

QString QuillonController::clipboardText()
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->text() : QString();
}

QString QuillonController::getSysVar(QString var)
{
    return QString::fromUtf8(qgetenv(var.toUtf8().constData()));
}

// The forms decide video recording by the session type on this platform.
bool QuillonController::isWin()
{
    return false;
}

void QuillonController::openFolder(const QString &folder) const
{
    if (!QDir().mkpath(folder))
        qWarning().noquote() << "Unable to create the folder" << folder;
    openUrl(QUrl::fromLocalFile(folder));
}

void QuillonController::openUrl(const QUrl &url) const
{
    if (!QDesktopServices::openUrl(url))
        qWarning().noquote() << "Unable to open" << url.toString();
}
