#include "report/acquisitionreportevidencelist.h"

#include "database/acquisitiondatabase.h"
#include "database/evidence.h"
#include "report/acquisitionreportpass.h"
#include "report/archivedmediareader.h"
#include "report/report.h"
#include "report/reporttable.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/storage.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

namespace {
const int Anywhere = Qt::TextWrapAnywhere;
const QString DownloadType = QStringLiteral("FileDownloadAsPartOfEvidence");

QString tr(const char *text)
{
    return AcquisitionReportPass::tr(text);
}

bool sameText(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString lastComponent(const QString &path)
{
    QString normalised = path;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalised.section(QLatin1Char('/'), -1);
}
} // namespace

AcquisitionReportEvidenceList::AcquisitionReportEvidenceList(AcquisitionReportPass &pass)
    : m_pass(pass), m_report(pass.report())
{
}

void AcquisitionReportEvidenceList::listHead()
{
    m_report.AddPageRepetitive(tr("LIST OF EVIDENCE PART OF THIS ACQUISITION SESSION:"),
                               tr("N."), tr("Evidence Type"), tr("Evidence Package Filename"),
                               tr("Integrity Hash (SHA2_256)"));
}

void AcquisitionReportEvidenceList::newListPage()
{
    m_pass.newPage();
    listHead();
    m_pass.setContinuation([this] { newListPage(); });
}

void AcquisitionReportEvidenceList::run()
{
    newListPage();
    const int type = m_pass.acquisition()->type();
    if (type == 0 || type == 3)
        detailedEntries();
    else
        compactEntries();
    if (m_number == 0)
        m_pass.lineRow(tr("No evidence was collected during this acquisition."), Anywhere);
}

void AcquisitionReportEvidenceList::detailedEntries()
{
    const bool web = m_pass.acquisition()->type() == 0;
    for (QObject *object : m_pass.acquisition()->evidencesArchive()) {
        auto *package = qobject_cast<Evidence *>(object);
        if (!package)
            continue;
        if (++m_onPage == 3) {
            newListPage();
            m_onPage = 1;
        }
        m_report._painter->setPen(Qt::black);
        ++m_number;
        if (web && sameText(package->parentType(), QStringLiteral("Video")))
            videoEntry(*package);
        else
            standardEntry(*package);
    }
}

void AcquisitionReportEvidenceList::compactEntries()
{
    const bool mobile = m_pass.acquisition()->type() == 1;
    for (QObject *object : m_pass.acquisition()->evidencesArchive()) {
        auto *package = qobject_cast<Evidence *>(object);
        if (!package)
            continue;
        if ((m_number + 1) % 10 == 0)
            newListPage();
        m_report._painter->setPen(Qt::black);
        ++m_number;
        listRow(*package);
        if (mobile) {
            m_pass.lineRow(tr("Device ID:") + QLatin1Char(' ') + package->url(), Anywhere);
        } else {
            m_pass.lineRow(package->pageTitle(), Anywhere);
            m_pass.lineRow(package->url(), Anywhere);
            m_pass.lineRow(package->ua(), Anywhere);
        }
        const QString comment = commentText(*package);
        if (!comment.isEmpty())
            m_pass.lineRow(comment, Anywhere);
    }
}

QString AcquisitionReportEvidenceList::packageName(const Evidence &package) const
{
    const QString name = package.archive() ? package.archive()->fileName() : QString();
    return name.isEmpty() ? tr("Evidence package not found") : name;
}

QString AcquisitionReportEvidenceList::hashText(const Evidence &package) const
{
    const FileInfo *archive = package.archive();
    const QString hash = archive && archive->hashInfo() ? archive->hashInfo()->sha2_256()
                                                        : QString();
    // A package never written has no digest to show, and the row says so.
    if (hash.isEmpty())
        return tr("Unavailable");
    const int half = hash.size() / 2;
    return hash.left(half) + QLatin1Char('\n') + hash.mid(half);
}

void AcquisitionReportEvidenceList::listRow(const Evidence &package)
{
    const double width = m_report.printableWidth();
    const double w1 = width / 15;
    const double w2 = (width - w1) / 5;
    const double w3 = (width - w1 - w2) / 2;
    const QStringList cells = {QString::number(m_number), package.parentType(),
                               packageName(package),
                               hashText(package)};
    m_pass.ensureRoom(
        m_report.columnsRowHeight(cells, {w1, w2, w3, w3}, Anywhere, m_report._painter->font()));
    m_report.WriteLine(cells.at(0), cells.at(1), cells.at(2), cells.at(3), w1, w2, w3, w3, false,
                       Anywhere, false);
}

QStringList AcquisitionReportEvidenceList::titleTexts(const Evidence &package) const
{
    const QString blank = QStringLiteral(" ");
    if (package.url2().isEmpty())
        return {tr("Title:") + blank + package.pageTitle(), tr("URL:") + blank + package.url(),
                tr("UA:") + blank + package.ua()};
    return {tr("Title Left:") + blank + package.pageTitle(),
            tr("URL Left:") + blank + package.url(),
            tr("UA Left:") + blank + package.ua(),
            tr("Title Right:") + blank + package.pageTitle2(),
            tr("URL Right:") + blank + package.url2(),
            tr("UA Right:") + blank + package.ua2()};
}

QString AcquisitionReportEvidenceList::commentText(const Evidence &package) const
{
    const auto &database = m_pass.acquisition()->database;
    if (!database || !database->isReady())
        return QString();
    const QString comment = database->GetEvidenceComment(package.uid()).trimmed();
    return comment.isEmpty() ? comment : tr("Comment:") + QLatin1Char(' ') + comment;
}

Evidence *AcquisitionReportEvidenceList::companion(const Evidence &package) const
{
    const QList<QObject *> &evidences = m_pass.acquisition()->evidences();
    const auto found = Report::findCompanionEvidence(
        evidences, package, QStringLiteral("Screenshot"), QStringLiteral("Regionshot"));
    return found == evidences.cend() ? nullptr : qobject_cast<Evidence *>(*found);
}

void AcquisitionReportEvidenceList::standardEntry(Evidence &package)
{
    const int type = m_pass.acquisition()->type();
    listRow(package);
    if (type == 0) {
        for (const QString &text : titleTexts(package))
            m_pass.lineRow(text, Anywhere);
        const QString comment = commentText(package);
        if (!comment.isEmpty())
            m_pass.lineRow(comment, Anywhere);
    }
    preview(package);
    if (type == 0)
        downloads(package);
}

double AcquisitionReportEvidenceList::previewLimit() const
{
    return (m_report._writer->height() - 2.0 * m_report._margin) * 0.25;
}

double AcquisitionReportEvidenceList::entryLimit() const
{
    return m_report._writer->height() - m_report._margin - m_report._margin / 20.0;
}

void AcquisitionReportEvidenceList::preview(const Evidence &package)
{
    Evidence *found = companion(package);
    if (!found)
        return;
    const QImage image = found->image();
    if (image.isNull()) {
        m_pass.lineRow(tr("Evidence preview is unavailable."), Qt::TextWordWrap);
        return;
    }
    const double margin = m_report._margin;
    const double width = m_report.printableWidth();
    const double limit = previewLimit();
    // A preview squeezed under half its size goes to the next page instead.
    m_pass.ensureRoom(entryLimit() - m_pass.bottomLimit() + limit * 0.5);
    const double t = m_pass.rowTop();
    double s = qMin(limit, m_report._writer->height() - margin - t - margin / 20);
    double h = qMax(1.0, s - margin / 10);
    double w = image.width() * h / image.height();
    if (w > width - margin / 10) {
        w = width - margin / 10;
        h = image.height() * w / image.width();
        s = margin / 10 + h;
    }
    m_report.outline(QRect(int(margin), int(t), int(width), int(s)));
    m_report._painter->drawImage(
        QRect(int(margin + width / 2 - w / 2), int(t + margin / 20), int(w), int(h)), image);
    m_report._y += s;
}

void AcquisitionReportEvidenceList::downloadHead()
{
    m_pass.newPage();
    m_report.AddPageRepetitive(tr("LIST OF EVIDENCE PART OF THIS ACQUISITION SESSION:"),
                               tr("N."), tr("Download File Name"),
                               tr("Integrity Hash (SHA2_256)"));
    m_pass.setContinuation([this] { downloadHead(); });
}

void AcquisitionReportEvidenceList::downloads(const Evidence &package)
{
    const double width = m_report.printableWidth();
    const double d1 = width / 10;
    const double d2 = (width - d1) / 2;
    int j = 0;
    for (QObject *object : m_pass.acquisition()->allEvidences()) {
        const auto *record = qobject_cast<const Evidence *>(object);
        if (!record || !sameText(record->type(), DownloadType)
            || !sameText(record->uid(), package.uid()))
            continue;
        if (j++ == 0) {
            m_report._painter->setPen(Qt::black);
            m_report.ChageSize(12);
            m_report.WriteLine(tr("N."), tr("Download File Name"),
                               tr("Integrity Hash (SHA2_256)"), d1, d2, d2, false, Anywhere,
                               true, -1);
            m_onPage = 2;
            m_pass.setContinuation([this] { downloadHead(); });
        }
        const QStringList cells = {QStringLiteral("%1-%2").arg(m_number).arg(j),
                                   lastComponent(record->fileName()), record->sha2_256()};
        QFont small = m_report._font;
        small.setPixelSize(14 * 8);
        m_pass.ensureRoom(m_report.columnsRowHeight(cells, {d1, d2, d2}, Anywhere, small));
        m_report.WriteLine(cells.at(0), cells.at(1), cells.at(2), d1, d2, d2, false, Anywhere,
                           false, 8);
        m_report.ChageSize(12);
        m_pass.lineRow(tr("URL:") + QLatin1Char(' ') + record->url(), Anywhere);
    }
    if (j > 0)
        m_pass.setContinuation([this] { newListPage(); });
}

ReportTableRow AcquisitionReportEvidenceList::singleRow(const QString &text)
{
    return {{text}, {1.0}};
}

void AcquisitionReportEvidenceList::addPayloadRows(ReportTableBlock &block,
                                                   const Evidence &package) const
{
    const QString unavailable = tr("Unavailable");
    const QString blank = QStringLiteral(" ");
    const QList<VideoPayloadRecord> records = ArchivedMediaReader::readVideoPayloadRecords(
        m_pass.acquisition(), package.uid(), DownloadType);
    const Storage *storage = m_report._storage;
    const QString folder = storage ? storage->AcquisitionDirecotry() : QString();
    for (const VideoPayloadRecord &record : records) {
        const QString name =
            lastComponent(record.fileName.isEmpty() ? record.filePath : record.fileName);
        const bool video = ReportTable::isVideoFileName(name);
        block.rows.append(singleRow((video ? tr("Video file name:") : tr("Downloaded file name:"))
                                    + blank + (name.isEmpty() ? unavailable : name)));
        if (video) {
            const QString title = ArchivedMediaReader::archivedMediaField(
                folder, package.uid(), record.filePath, name, 0);
            const QString url = ArchivedMediaReader::archivedMediaField(
                folder, package.uid(), record.filePath, name, 1);
            block.rows.append(singleRow(tr("Video title:") + blank
                                        + (title.isEmpty() ? unavailable : title)));
            if (!url.isEmpty())
                block.rows.append(singleRow(tr("Video URL:") + blank + url));
        }
        block.rows.append(singleRow(
            (video ? tr("Video file hash (SHA2_256):") : tr("Downloaded file hash (SHA2_256):"))
            + blank + (record.sha256.isEmpty() ? unavailable : record.sha256)));
    }
    if (records.isEmpty())
        block.rows.append(singleRow(tr("Video file information is unavailable.")));
}

void AcquisitionReportEvidenceList::videoEntry(const Evidence &package)
{
    m_report.ChageSize(12);
    ReportTableBlock block;
    block.font = Report::withoutLigatures(m_report._painter->font());
    const double width = m_report.printableWidth();
    const double w1 = width / 15;
    const double w2 = (width - w1) / 5;
    const double w3 = (width - w1 - w2) / 2;
    block.rows.append({{QString::number(m_number), package.parentType(),
                        packageName(package),
                        hashText(package)},
                       {w1 / width, w2 / width, w3 / width, w3 / width}});
    for (const QString &text : titleTexts(package))
        block.rows.append(singleRow(text));
    const QString comment = commentText(package);
    if (!comment.isEmpty())
        block.rows.append(singleRow(comment));
    addPayloadRows(block, package);
    if (Evidence *found = companion(package)) {
        block.preview = found->image();
        if (block.preview.isNull())
            block.rows.append(singleRow(tr("Evidence preview is unavailable.")));
    }
    placeVideoEntry(block);
}

double AcquisitionReportEvidenceList::availableHeight() const
{
    return entryLimit() - m_pass.rowTop();
}

void AcquisitionReportEvidenceList::placeVideoEntry(ReportTableBlock &block)
{
    const double width = m_report.printableWidth();
    QPaintDevice *device = m_report._writer.data();
    const double imageShare = block.preview.isNull() ? 0 : previewLimit() * 0.5;
    const double rows = ReportTable::tableBlockHeight(block, width, device);
    const double total = rows + imageShare;
    if (m_onPage > 1 && total > availableHeight()) {
        newListPage();
        m_onPage = 1;
    }
    double available = availableHeight();
    const int packages = m_pass.acquisition()->evidencesArchive().size();
    if (m_onPage == 1 && m_number < packages && available * 0.5 >= total)
        available *= 0.5;
    if (total > available) {
        placeContinued(block, imageShare);
        return;
    }
    const double image =
        block.preview.isNull() ? 0 : qMax(0.0, qMin(previewLimit(), available - rows));
    ReportTable::drawTableBlock(block, *m_report._painter,
                                QRect(m_report._margin, int(m_pass.rowTop()), int(width),
                                      int(available)),
                                image);
    m_report._y += image + rows;
    if (available > (entryLimit() - m_report._bodyTop) * 0.5)
        m_onPage = 2;
}

double AcquisitionReportEvidenceList::takeRows(ReportTableBlock &page,
                                               QList<ReportTableRow> &waiting,
                                               const bool &first, const double &available) const
{
    const double width = m_report.printableWidth();
    QPaintDevice *device = m_report._writer.data();
    double used = ReportTable::tableBlockHeight(page, width, device);
    const int before = page.rows.size();
    while (!waiting.isEmpty()) {
        const double next = ReportTable::tableRowHeight(page, waiting.first(), width, device);
        // A fresh page always takes at least one row, so an uncuttable one still goes out.
        if (used + next > available && (first || page.rows.size() > before))
            break;
        used += next;
        page.rows.append(waiting.takeFirst());
    }
    return used;
}

void AcquisitionReportEvidenceList::placeContinued(ReportTableBlock &block,
                                                   const double &imageShare)
{
    const double width = m_report.printableWidth();
    QPaintDevice *device = m_report._writer.data();
    const ReportTableRow continued =
        singleRow(tr("Evidence %1 (continued)").arg(m_number));
    const double continuedHeight = ReportTable::tableRowHeight(block, continued, width, device);
    ReportTable::splitTableRowsForPage(block, width, availableHeight() - continuedHeight - 50,
                                       device);
    QList<ReportTableRow> waiting = block.rows;
    bool imageWaiting = !block.preview.isNull();
    for (bool first = true; !waiting.isEmpty() || imageWaiting; first = false) {
        ReportTableBlock page;
        page.font = block.font;
        if (!first) {
            m_pass.newPageWithFooter();
            listHead();
            m_pass.setContinuation([this] { newListPage(); });
            page.rows.append(continued);
        }
        const double available = availableHeight();
        const int before = page.rows.size();
        const double used = takeRows(page, waiting, first, available);
        const bool onlyHead = !first && page.rows.size() == before;
        double image = 0;
        if (waiting.isEmpty() && imageWaiting && (imageShare <= available - used || onlyHead)) {
            image = qMax(0.0, qMin(previewLimit(), available - used));
            page.preview = block.preview;
            imageWaiting = false;
        }
        ReportTable::drawTableBlock(page, *m_report._painter,
                                    QRect(m_report._margin, int(m_pass.rowTop()), int(width),
                                          int(available)),
                                    image);
        m_report._y += image + used;
    }
    m_onPage = 2;
}
