/*
 * Renders sample reports as PDF files in a workspace folder and lets the user open or save the
 * current one of each category. A render stores the canonical path of the newest preview; open and
 * save get its URL back and pass it through resolve, which accepts it only while it still names
 * that file inside the workspace. Clearing drops the workspace and both paths at once, so earlier
 * URLs are refused, while the folder itself is removed from the event loop with retries.
 */
#include "cases/reportpreview/reportpreviews.h"

#include "cases/reportpreview/reportpreviewworkspace.h"
#include "platform/settings/configuration.h"

#include "report/report.h"
#include "report/reportcategory.h"
#include "report/reportcustomization.h"
#include "session/actionaudit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <utility>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ReportCustomization", text);
}

QString unavailable()
{
    return tr("The report preview is no longer available.");
}

QString saveFailed()
{
    return tr("Could not save the report preview.");
}

bool isPdf(const QFileInfo &file)
{
    return file.suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0;
}

} // namespace

ReportPreviews::ReportPreviews(QObject *parent)
    : QObject(parent)
{
}

ReportPreviews::~ReportPreviews() = default;

// The category also serves as an index into m_current, so it has to pass this test before any
// access there.
bool ReportPreviews::isCategory(int category)
{
    return category == int(ReportCategory::Acquisition)
           || category == int(ReportCategory::Evidence);
}

bool ReportPreviews::isInside(const QString &folder, const QString &path)
{
    // From "/w", "/w/a.pdf" gives "a.pdf" and is inside, "/x/a.pdf" gives "../x/a.pdf" and is not.
    // A path on another Windows drive stays absolute. Testing for "../" with its slash lets a name
    // such as "..a" pass. The comparison is textual, so links must be resolved beforehand.
    const QString relative = QDir(folder).relativeFilePath(path);
    return !QDir::isAbsolutePath(relative) && relative != QLatin1String("..")
           && !relative.startsWith(QLatin1String("../"));
}

QUrl ReportPreviews::render(int category, const QVariantMap &values, const QString &removalReason)
{
    if (!isCategory(category))
        return {};
    // Made once and kept, even when its folder could not be created.
    if (!m_workspace)
        m_workspace = QSharedPointer<ReportPreviewWorkspace>::create();
    if (!m_workspace->isValid())
        return {};
    // A new name for each render, so the file of an earlier preview is not overwritten.
    const QString file = m_workspace->path() + QLatin1Char('/')
                         + QUuid::createUuid().toString(QUuid::WithoutBraces)
                         + QStringLiteral(".pdf");
    const ReportCustomization customization =
        Configuration::parseReportCustomization(QJsonObject::fromVariantMap(values));
    const bool rendered =
        Report(nullptr, nullptr)
            .CreateCustomizationSampleReport(file, ReportCategory(category), customization);
    const QFileInfo info(file);
    // The report's own success is not enough: the file must exist and hold at least one byte.
    if (rendered && info.isFile() && info.size() >= 1) {
        // Stored in canonical form because resolve compares it with a canonical path.
        m_current[category] = info.canonicalFilePath();
        return QUrl::fromLocalFile(m_current[category]);
    }
    // m_current is left as it was, so after a failed render the previous preview can still be
    // opened and saved.
    removeStorageArtifact(file, removalReason, false, QStringLiteral("program"));
    return {};
}

QString ReportPreviews::resolve(int category, const QUrl &fileUrl) const
{
    if (!isCategory(category) || !m_workspace || !m_workspace->isValid())
        return {};
    // A local file URL may still carry a host, which makes it a network path; that is refused too.
    if (!fileUrl.isLocalFile() || !fileUrl.host().isEmpty() || fileUrl.hasQuery()
        || fileUrl.hasFragment())
        return {};
    const QString root = QFileInfo(m_workspace->path()).canonicalFilePath();
    const QFileInfo named(fileUrl.toLocalFile());
    const QString path = named.canonicalFilePath();
    if (root.isEmpty() || path.isEmpty())
        return {};
    const QFileInfo resolved(path);
    // Both the given name and the file it resolves to must end in "pdf", so a link cannot hide
    // another suffix.
    if (!resolved.isFile() || !resolved.isReadable() || !isPdf(named) || !isPdf(resolved))
        return {};
    if (path != m_current[category] || !isInside(root, path))
        return {};
    return path;
}

QString ReportPreviews::open(int category, const QUrl &fileUrl) const
{
    const QString path = resolve(category, fileUrl);
    if (path.isEmpty())
        return unavailable();
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return tr("Could not open the report preview.");
    return {};
}

// Returns the message to show, or an empty string when the copy succeeded or the user closed the
// dialog without a choice.
QString ReportPreviews::save(int category, const QUrl &fileUrl)
{
    if (resolve(category, fileUrl).isEmpty())
        return unavailable();
    // Compared with m_workspace after the dialog. Holding the pointer keeps the object alive, so a
    // new workspace cannot turn up at the same address and pass for this one.
    const QSharedPointer<ReportPreviewWorkspace> workspace = m_workspace;
    const QString proposed = category == int(ReportCategory::Acquisition)
                                 ? QStringLiteral("Acquisition-Report-Preview.pdf")
                                 : QStringLiteral("Evidence-Report-Preview.pdf");
    // Qt's own dialog: the same on every desktop, and one that tests drive.
    const QString chosen = QFileDialog::getSaveFileName(
        nullptr, tr("Save Report Preview"),
        QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QLatin1Char('/')
            + proposed,
        QStringLiteral("PDF (*.pdf)"), nullptr, QFileDialog::DontUseNativeDialog);
    if (chosen.isEmpty())
        return {};
    // The dialog's loop may have cleared or replaced the previews.
    const QString preview = resolve(category, fileUrl);
    if (preview.isEmpty() || workspace != m_workspace)
        return unavailable();
    // Choosing the preview itself needs no copy. For a file that does not exist yet the canonical
    // path is empty and cannot match.
    if (QFileInfo(chosen).canonicalFilePath() == preview)
        return {};
    const QString destination = destinationPath(chosen, workspace->path());
    if (destination.isEmpty() || !copyAtomically(preview, destination))
        return saveFailed();
    return {};
}

QString ReportPreviews::destinationPath(const QString &chosen, const QString &workspace) const
{
    const QFileInfo file(chosen);
    // A missing file has no canonical path, so a new name uses the absolute one. An existing link
    // is followed, and the save replaces its target.
    const QString path = file.exists() ? file.canonicalFilePath() : file.absoluteFilePath();
    const QString folder = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    const QString root = QFileInfo(workspace).canonicalFilePath();
    // A folder that does not exist is refused, as is one inside the workspace, which clear
    // removes.
    if (folder.isEmpty() || root.isEmpty() || isInside(root, folder))
        return {};
    return folder + QLatin1Char('/') + QFileInfo(path).fileName();
}

bool ReportPreviews::copyAtomically(const QString &source, const QString &destination)
{
    QFile in(source);
    QSaveFile out(destination);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 Block = 65536;
    while (!in.atEnd()) {
        const QByteArray block = in.read(Block);
        // An empty block before the end means the read failed, and a short write is a failure as
        // well.
        if (block.isEmpty() || out.write(block) != block.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (in.error() != QFileDevice::NoError)
        out.cancelWriting();
    // After cancelWriting this returns false and an existing destination keeps its old content.
    return out.commit();
}

void ReportPreviews::clear()
{
    // The member is emptied first, so the next render makes a new workspace while the old one
    // still waits for removal.
    const QSharedPointer<ReportPreviewWorkspace> workspace = std::exchange(m_workspace, {});
    m_current[0].clear();
    m_current[1].clear();
    if (workspace)
        removeWorkspace(workspace, 5);
}

void ReportPreviews::removeWorkspace(const QSharedPointer<ReportPreviewWorkspace> &workspace,
                                     int attempts)
{
    // Six tries in all: attempts 5 runs as soon as the event loop is reached, 4 down to 0 follow
    // 200 ms apart, about a second in total. The lambda keeps the workspace alive between tries;
    // with this object as context, its destruction drops a pending one.
    QTimer::singleShot(attempts == 5 ? 0 : 200, this, [this, workspace, attempts] {
        if (workspace->remove())
            return;
        if (attempts > 0)
            removeWorkspace(workspace, attempts - 1);
        else
            qWarning().noquote() << "Could not remove report preview workspace"
                                 << workspace->path();
    });
}
