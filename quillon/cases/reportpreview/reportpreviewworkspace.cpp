/*
 * Holds a uniquely named temporary folder; removal also succeeds when it was never created or is
 * already gone.
 */
#include "cases/reportpreview/reportpreviewworkspace.h"

#include <QDir>
#include <QFileInfo>

ReportPreviewWorkspace::ReportPreviewWorkspace()
    : m_dir(QDir::tempPath() + QStringLiteral("/sablonet-report-preview-XXXXXX"))
{
}

bool ReportPreviewWorkspace::remove()
{
    return !isValid() || m_dir.remove() || !QFileInfo::exists(m_dir.path());
}
