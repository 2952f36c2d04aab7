// Report previews: the settings' customisation rendered as PDFs in a private
// workspace, and a one-shot sample report.
#include "controller/quilloncontroller.h"

#include "cases/reportpreview/reportlogo.h"
#include "cases/reportpreview/reportpreviews.h"
#include "platform/settings/configuration.h"

#include "report/report.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDir>
#include <QTemporaryFile>

ReportPreviews *QuillonController::reportPreviews()
{
    if (!m_reportPreviews)
        m_reportPreviews = new ReportPreviews(this);
    return m_reportPreviews;
}

QUrl QuillonController::reportPreview(int category, QVariantMap values)
{
    return reportPreviews()->render(category, values, QString::fromLatin1(Q_FUNC_INFO));
}

QString QuillonController::openReportPreview(int category, QUrl fileUrl)
{
    return reportPreviews()->open(category, fileUrl);
}

QString QuillonController::saveReportPreview(int category, QUrl fileUrl)
{
    return reportPreviews()->save(category, fileUrl);
}

void QuillonController::clearReportPreviews()
{
    reportPreviews()->clear();
}

QString QuillonController::reportLogoFromFile(QUrl fileUrl)
{
    return ::reportLogoFromFile(fileUrl);
}

void QuillonController::sampleReport()
{
    // The placeholder only gives the report a unique name; it goes with the command.
    QTemporaryFile placeholder(QDir::tempPath() + QStringLiteral("/XXXXXX"));
    if (!placeholder.open()) {
        qWarning().noquote() << "Sample report could not be named in" << QDir::tempPath();
        return;
    }
    const QString path = placeholder.fileName() + QStringLiteral(".pdf");
    const bool custom = m_services.configuration->customReportLogoEnabled();
    Report(m_services.storage.data(), m_services.session.data())
        .CreateSampleReport(path,
                            custom ? m_services.configuration->customReportLogo() : QString(),
                            custom ? m_services.configuration->customReportTitle() : QString(),
                            custom ? m_services.configuration->customReportSubtitle() : QString());
    openUrl(QUrl::fromLocalFile(path));
}
