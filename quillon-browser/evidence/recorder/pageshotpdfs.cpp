#include "pageshotpdfs.h"

#include "evidence/recorder/finalizationrun.h"

#include "custody/chain/eventhandover.h"
#include "evidence/output/evidenceoutputchecks.h"

#include "database/event.h"
#include "database/evidencefile.h"
#include "foundation/util.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {

const QString Label = QStringLiteral("pageshot PDF summary");

struct PdfNames
{
    QString folder;
    QString enginePdf; // the single A4 PDF the capture engine may have written
    QString splitBase; // the splitter appends "-<first>-<end>.pdf"
};

PdfNames pdfNames(const FinalizationRun &run)
{
    const QString folder = run.storage()->EvidenceDirectory() + QStringLiteral("/PDF");
    const QString stem = folder + QLatin1Char('/') + run.context().evidenceId
                         + QStringLiteral("-Pageshots-A4");
    return {folder, stem + QStringLiteral(".pdf"), stem};
}

// A link in place of a folder would carry the PDFs out of the evidence.
bool isSafeFolder(const QString &folder, bool mayBeMissing)
{
    const QFileInfo info(folder);
    if (!info.isSymLink() && (info.isDir() || (mayBeMissing && !info.exists())))
        return true;
    qCritical().noquote() << QStringLiteral("Unsafe or invalid directory: %1").arg(folder);
    return false;
}

// The splitter replaces a PDF of the same name, and a summary is replaced on
// commit: anything an earlier split left under the base name is refused
// before a page is written.
bool splitOutputsFree(const PdfNames &names)
{
    const QString prefix = QFileInfo(names.splitBase).fileName() + QLatin1Char('-');
    QStringList earlier;
    const QDir::Filters everything =
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QString &entry : QDir(names.folder).entryList(everything)) {
        if (entry.startsWith(prefix))
            earlier << entry;
    }
    if (earlier.isEmpty())
        return true;
    qCritical().noquote() << "AcquisitionEvidence refuses to replace earlier pageshot PDF outputs"
                          << names.folder << earlier.join(QStringLiteral(", "));
    return false;
}

bool splitPageshots(const FinalizationRun &run, const PdfNames &names, QStringList &pdfs)
{
    return isSafeFolder(run.storage()->EvidenceDirectory(), false)
           && isSafeFolder(names.folder, true) && splitOutputsFree(names)
           && Util::splitPageshots(run.storage()->EvidenceDirectory(), names.splitBase, pdfs);
}

// The PDF with its summary, each with its event; stops the run where it fails.
bool registerPdf(FinalizationRun &run, const QString &pdf)
{
    const QString url = run.context().texts.url;
    auto file = std::make_unique<EvidenceFile>(pdf, run.storage()->AcquisitionDirecotry(),
                                               Enums::EvidenceType::Summary,
                                               run.context().evidenceId);
    const QString summary = file->fileInfo()->saveSummaryJson(
        pdf, QString(), run.session().data(), true, url, Util::getDomain(url), QString(),
        QString(), false);
    if (!requireCreatedEvidenceFile(summary, Label)) {
        run.stopFinalization(Label);
        return false;
    }
    const QString name = QFileInfo(pdf).fileName();
    Event *event = moveEventToModelThread(
        run.eventModel(), run.newEvent(name + QStringLiteral(" saved"), file.release(),
                                       Enums::EvidenceType::Summary));
    return run.persistFinalizationEvent(event, Label)
           && run.recordEvidenceFile(
               summary, Enums::EvidenceType::Summary,
               name + QLatin1Char(' ')
                   + QCoreApplication::translate("AcquisitionEvidence", "summary saved (JSON)"),
               Label);
}

} // namespace

bool createA4PageshotPdfs(FinalizationRun &run)
{
    qDebug() << "splitPageshots";
    const PdfNames names = pdfNames(run);
    if (QFileInfo::exists(names.enginePdf))
        return true;
    QStringList pdfs;
    if (!splitPageshots(run, names, pdfs)) {
        run.stopFinalization(Label);
        return false;
    }
    for (const QString &pdf : pdfs) {
        if (!registerPdf(run, pdf))
            return false;
    }
    return true;
}
