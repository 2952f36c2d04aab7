/*
 * Writes the acquisition report onto a shared Report, section by section in the order set by
 * run(), which hands the evidence list this same object at the end. Nearly all text passes through
 * row(): it measures the text, asks ensureRoom() for space, then writes the row whole or lets
 * writeCut() spread it over pages. The write position m_report._y ties the steps together;
 * m_pageStartY marks where the current page's content begins, and m_continuation says how to open
 * the next page. Values come from the acquisition and its metaValues, and missing ones print as
 * empty text or a sentence of their own.
 */
#include "report/acquisitionreportpass.h"

#include "database/acquisitiondatabase.h"
#include "foundation/timestamp.h"
#include "timestamping/timestampauthority.h"
#include "timestamping/timestamprequestoptions.h"
#include "report/acquisitionreportevidencelist.h"
#include "report/report.h"
#include "report/reporttable.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QPainter>
#include <QPdfWriter>

namespace {
// Lets Qt break a line between any two characters. Hashes, paths and page addresses have no spaces
// to break at, so plain word wrapping could let them run past their cell.
const int Anywhere = Qt::TextWrapAnywhere;
}

// The acquisition must not be null: the body already reads a metadata value through it, and later
// methods use it without a check.
AcquisitionReportPass::AcquisitionReportPass(Report &report, Acquisition *acquisition,
                                             const ReportCustomization &customization)
    : m_report(report), m_acquisition(acquisition), m_customization(customization)
{
    m_title = tr("Acquisition Report");
    m_applicationTitle = meta(QStringLiteral("AppName"));
}

QString AcquisitionReportPass::tr(const char *text)
{
    // Texts are looked up in the "Report" translation context, not in one named after this class,
    // so a text added here needs its translation under that context.
    return QCoreApplication::translate("Report", text);
}

QString AcquisitionReportPass::meta(const QString &key) const
{
    // A missing key and a stored empty value both come back as an empty string. Where the
    // difference matters, as in mailsNotDownloaded(), the map itself has to be asked.
    return m_acquisition->metaValues.value(key);
}

// Type 0 gets the pages visited, the missing images and the network sections, type 2 the mail
// section; the rest is printed for each type. options() opens its own page, so only the page after
// it is started here.
void AcquisitionReportPass::run()
{
    m_report.PrintHead(m_title, m_applicationTitle, false, m_customization.logo,
                       m_customization.title, m_customization.subtitle);
    // Recorded straight after the head is drawn, because onFreshPage() compares the write position
    // with this value.
    m_pageStartY = m_report._y;
    pageOne();
    options();
    newPage();
    if (m_acquisition->type() == 0) {
        pagesVisited();
        imagesNotShown();
        networkEnvironment();
    }
    sessionVideo();
    if (m_acquisition->type() == 2)
        mailsNotDownloaded();
    AcquisitionReportEvidenceList(*this).run();
}

// Starts a plain page and drops the continuation, so a heading repeated for one section does not
// carry over into the next. The call after options() relies on this.
void AcquisitionReportPass::newPage()
{
    m_report.PrintHead(m_title, m_applicationTitle, true, m_customization.logo,
                       m_customization.title, m_customization.subtitle);
    m_pageStartY = m_report._y;
    m_continuation = nullptr;
}

// Works like newPage(), but passes the acquisition ID to the footer variant, or an empty text when
// the report has no session. It clears the continuation as well.
void AcquisitionReportPass::newPageWithFooter()
{
    const SessionInfo *session = m_report._sessionInfo;
    m_report.PrintHeadWithFooter(m_title, m_applicationTitle, true, m_customization.logo,
                                 m_customization.title, m_customization.subtitle,
                                 session ? session->acquisitionId() : QString());
    m_pageStartY = m_report._y;
    m_continuation = nullptr;
}

// Call this after the section's first page is open, since newPage() and newPageWithFooter() both
// clear what is set here. It then stays in force across continuePage() until a section starts a
// page directly.
void AcquisitionReportPass::setContinuation(const std::function<void()> &continuation)
{
    m_continuation = continuation;
}

// Opens the next page in the middle of a section, with the section's own page head if one is set
// and a plain one otherwise.
void AcquisitionReportPass::continuePage()
{
    // The copy is needed because the continuation opens a page, which clears the member while the
    // function is still running. The local copy keeps the running function alive and allows it to
    // be restored below.
    const std::function<void()> continuation = m_continuation;
    if (continuation)
        continuation();
    else
        newPage();
    // Put back so that the page after this one repeats the head too; without this, only the first
    // break of a section would.
    m_continuation = continuation;
    // The content start moves below whatever the continuation drew, so a page bearing just the
    // repeated heading still counts as fresh.
    m_pageStartY = m_report._y;
}

bool AcquisitionReportPass::onFreshPage() const
{
    return m_report._y <= m_pageStartY;
}

// Lowest position a row may reach, in the writer's own units. With a height of 13000 and a margin
// of 400 the limit is 12200.
double AcquisitionReportPass::bottomLimit() const
{
    return m_report._writer->height() - 2.0 * m_report._margin;
}

// A row's box begins above the write position, so fitting is judged from here and not from _y.
// With _y at 1000, a line height of 200 and a padding of 40, the top is at 840.
double AcquisitionReportPass::rowTop() const
{
    return m_report._y - m_report.lineHeight() + m_report._cellPaddingY;
}

// Breaks the page when the height does not fit, except on a fresh page, where another break would
// gain no room and leave an empty page behind. The caller therefore cannot assume the height fits
// afterwards.
void AcquisitionReportPass::ensureRoom(const double &height)
{
    if (rowTop() + height > bottomLimit() && !onFreshPage())
        continuePage();
}

void AcquisitionReportPass::heading(const QString &text)
{
    // The font is set before measuring, so that the height asked for below is that of the
    // heading's size and not of the text printed before it.
    m_report._font.setPixelSize(196);
    m_report._painter->setFont(m_report._font);
    // Keep a heading together with the first row below it.
    ensureRoom(2.0 * m_report.labelRowHeight(text, false, QString(), 2.0, Anywhere));
    // Twice the heading's own height was reserved, so a heading of 300 moves to the next page when
    // less than 600 is left. A first row taller than the heading can still be parted from it.
    m_report.startSection(text);
}

void AcquisitionReportPass::gap()
{
    m_report._y += m_report._sectionGap;
}

// The ratio divides the width: the label takes one part in ratio and the value the rest, so 4
// gives a quarter and three quarters, and 1 gives the label the full width. The flags are Qt text
// flags for wrapping.
void AcquisitionReportPass::row(const QString &label, const QString &value, const double &ratio,
                                const int &flags)
{
    const int height = m_report.labelRowHeight(label, true, value, ratio, flags);
    ensureRoom(height);
    // Checked again because ensureRoom() leaves a row alone on a fresh page. A row that still does
    // not fit here is taller than the page's room and has to be cut.
    if (rowTop() + height <= bottomLimit())
        m_report.WriteLine(label, false, true, value, ratio, flags, false);
    else
        writeCut(label, value, ratio, flags);
}

// Spreads one over-tall row over several pages. A row with a value column has its value cut; a
// full-width text, which arrives as a label with no value, is cut itself.
void AcquisitionReportPass::writeCut(const QString &label, const QString &value,
                                     const double &ratio, const int &flags)
{
    const bool cutValue = ratio > 1 && !value.isEmpty();
    // Truncated to a whole unit, and the value's width is built from it. With a printable width of
    // 9001 and a ratio of 4, the label gets 2250 and the value 6750.
    const double labelWidth = int(m_report.printableWidth() / ratio);
    ReportTableBlock block;
    // The pieces are measured in the painter's current font, so whoever calls row() must have set
    // the font before.
    block.font = m_report._painter->font();
    // The text goes in as a single row with one full-width column, and the split leaves one row
    // for each piece.
    block.rows.append({{cutValue ? value : label}, {1.0}});
    // The first piece has to fit the room left at the current position, so the split is done
    // before anything of this row is written.
    ReportTable::splitTableRowsForPage(block, cutValue ? int((ratio - 1) * labelWidth)
                                                      : labelWidth,
                                       bottomLimit() - rowTop(), m_report._writer.data());
    for (int i = 0; i < block.rows.size(); ++i) {
        // The break comes before each further piece, never after the last, so the next row can
        // follow on the same page.
        if (i > 0)
            continuePage();
        const QString text = block.rows.at(i).cells.first();
        // The label stands beside the first piece only; the later pieces keep an empty label, so
        // the value stays in its column.
        if (cutValue)
            m_report.WriteLine(i == 0 ? label : QString(), false, true, text, ratio, flags,
                               false);
        else
            m_report.WriteLine(text, false, true, QString(), ratio, flags, false);
    }
}

void AcquisitionReportPass::valueRow(const QString &label, const QString &value,
                                     const int &flags)
{
    row(label, value, Report::_tableHeadWidth4, flags);
}

// A ratio of 1 with an empty value gives the text the full width. Words stay whole here, unlike in
// valueRow() calls that pass Anywhere.
void AcquisitionReportPass::paragraph(const QString &text)
{
    row(text, QString(), 1.0, Qt::TextWordWrap);
}

// Full width like paragraph(), but the caller chooses the wrapping, for instance Anywhere for text
// without spaces.
void AcquisitionReportPass::lineRow(const QString &text, const int &flags)
{
    row(text, QString(), 1.0, flags);
}

void AcquisitionReportPass::pageOne()
{
    // The session may be null; its rows are then printed with empty values, so the layout stays
    // the same.
    const SessionInfo *session = m_report._sessionInfo;
    heading(tr("PARENTS DETAILS"));
    valueRow(tr("Parent Case ID:"), session ? session->caseId() : QString(), Anywhere);
    gap();
    heading(tr("ACQUISITION SUMMARY"));
    valueRow(tr("Acquisition ID:"), session ? session->acquisitionId() : QString(), Anywhere);
    valueRow(tr("Acquisition Name:"), m_acquisition->name(), Anywhere);
    valueRow(tr("Acquisition Type:"), m_acquisition->typeAsString(), Anywhere);
    valueRow(tr("Acquisition Comment:"), m_acquisition->comment(), Anywhere);
    if (m_acquisition->type() == 2) {
        valueRow(tr("Email server:"), m_acquisition->mailServer(), Anywhere);
        valueRow(tr("Mailbox Account:"), m_acquisition->mailUser(), Anywhere);
    }
    // A time that was never recorded prints empty, not as the epoch.
    const auto metaTime = [this](const char *key) {
        // The flag is what tells a missing time from a stored "0": both convert to 0, but only the
        // second was recorded. Text that is not a number counts as not recorded.
        bool recorded = false;
        const qint64 milliseconds = meta(QLatin1String(key)).toLongLong(&recorded);
        return recorded ? QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC) : QDateTime();
    };
    const QDateTime created = metaTime("CreationTime");
    const QDateTime closed = metaTime("ClosureTime");
    // Display times carry the zone's offset, so a reader needs no zone rules.
    valueRow(tr("Creation Time (selected time zone):"), m_zone.displayTimeText(created),
             Anywhere);
    valueRow(tr("Creation Time (UTC):"), TimeStamp::ForGUIUTC(created, false), Anywhere);
    valueRow(tr("Closure Time (selected time zone):"), m_zone.displayTimeText(closed), Anywhere);
    valueRow(tr("Closure Time (UTC):"), TimeStamp::ForGUIUTC(closed, false), Anywhere);
    valueRow(tr("Duration:"), m_acquisition->duration(), Anywhere);
    valueRow(tr("Operator Name:"), operatorName(), Anywhere);
    valueRow(tr("Sablonet Version:"), meta(QStringLiteral("AppVersion")), Anywhere);
    gap();
    packageSection();
}

// The investigator recorded with the acquisition, else the one of the session
// the report is made in.
QString AcquisitionReportPass::operatorName() const
{
    // Trimmed first, so a recorded value of blanks counts as none and the session's user is taken
    // instead.
    const QString recorded = meta(QStringLiteral("Operator")).trimmed();
    const SessionInfo *session = m_report._sessionInfo;
    // Without a session there is nothing to fall back on, and an empty text is returned.
    if (!recorded.isEmpty() || !session)
        return recorded;
    // The outer trim removes the joining space when the name or the surname is empty.
    return (session->userName().trimmed() + QLatin1Char(' ') + session->userSurname().trimmed())
        .trimmed();
}

void AcquisitionReportPass::packageSection()
{
    heading(tr("ACQUISITION PACKAGE DETAILS & HASH VALUES"));
    paragraph(tr("Available acquisition data has been included in an archive (.zip file), "
                 "saved and hashed with the following specifications"));
    const QString warning = meta(QStringLiteral("PackagingWarning"));
    if (!warning.isEmpty())
        paragraph(warning);
    // A missing archive prints empty values rather than failing the report.
    const FileInfo *archive = m_acquisition->archive();
    // Either pointer may be null, an archive without hashes included, so each use below tests the
    // one it needs.
    const HashInfo *hashes = archive ? archive->hashInfo() : nullptr;
    const QDateTime born = archive ? archive->birthTimeUTC() : QDateTime();
    valueRow(tr("Filename:"), archive ? archive->fileName() : QString(), Anywhere);
    valueRow(tr("File Size (Bytes):"), archive ? QString::number(archive->size()) : QString(),
             Anywhere);
    valueRow(tr("Creation Date (selected time zone):"),
             m_zone.displayTimeText(born), Anywhere);
    valueRow(tr("Creation Date UTC:"), born.isValid() ? TimeStamp::ForGUI(born) : QString(),
             Anywhere);
    valueRow(tr("MD5_128 Hash:"), hashes ? hashes->md5() : QString(), Anywhere);
    valueRow(tr("SHA2_256 Hash:"), hashes ? hashes->sha2_256() : QString(), Anywhere);
    valueRow(tr("SHA3_256 Hash:"), hashes ? hashes->sha3_256() : QString(), Anywhere);
    gap();
}

QString AcquisitionReportPass::enabledText(const bool &enabled)
{
    return enabled ? tr("Enabled") : tr("Disabled");
}

// Serves both as the opening of the options section and as its continuation, so each page of
// options carries the same footer and heading.
void AcquisitionReportPass::printOptionsHead()
{
    newPageWithFooter();
    heading(tr("ACQUISITION OPTIONS"));
}

void AcquisitionReportPass::writeOptionRow(const QString &label, const QString &value)
{
    row(label, value, Report::_tableHeadWidth, Anywhere);
}

QString AcquisitionReportPass::cookieConsentText() const
{
    // Values other than 1 and 2 are reported as disabled, so a new action needs its own case here.
    switch (m_acquisition->cookieConsentAction()) {
    case 1:
        return tr("Accept all");
    case 2:
        return tr("Reject all");
    default:
        return tr("Disabled");
    }
}

QString AcquisitionReportPass::dnsOverHttpsText() const
{
    // Builds up to two lines. Mode 1, not applied, with servers set gives "Secure With Fallback
    // (requested; not applied)" and the servers on the line below; mode 0 gives "System" and never
    // lists servers.
    const int mode = m_acquisition->dnsOverHttps();
    QString text = mode == 1   ? tr("Secure With Fallback")
                   : mode == 2 ? tr("Secure Only")
                               : tr("System");
    // The browser records when the engine did not apply the requested mode.
    if (m_acquisition->dnsOverHttpsNotApplied())
        text += QLatin1Char(' ') + tr("(requested; not applied)");
    if (mode != 0 && !m_acquisition->dnsOverHttpsServers().isEmpty())
        text += QLatin1Char('\n') + m_acquisition->dnsOverHttpsServers();
    return text;
}

void AcquisitionReportPass::options()
{
    printOptionsHead();
    // Set after the first head is printed, because opening that page clears the continuation. The
    // newPage() in run() ends its effect.
    setContinuation([this] { printOptionsHead(); });
    Acquisition *a = m_acquisition;
    writeOptionRow(tr("Video Recording:"), enabledText(a->doVideoRecording()));
    writeOptionRow(tr("Save each Evidence Report Online:"), enabledText(a->doOnlineReports()));
    writeOptionRow(tr("Realtime Evidence Timestamp:"),
                   enabledText(a->doRealtimeEvidenceTimestamp()));
    // The package is stamped, if at all, by the authority in force now.
    writeOptionRow(tr("RFC 3161 Time-stamp Authority:"),
                   TimestampAuthority::defaultNamed() ? TimestampRequestOptions::DefaultUrl
                                                      : TimestampAuthority::noAuthorityText());
    // The options below are printed for type 0 only; other types end with the time-stamp
    // authority.
    if (a->type() != 0)
        return;
    writeOptionRow(tr("System Network Traffic Dump (PCAP):"), enabledText(a->doNetworkTraffic()));
    writeOptionRow(tr("Application Network Traffic Dump (HAR):"),
                   enabledText(a->doApplicationNetworkHar()));
    writeOptionRow(tr("Chromium Network Audit (NetLog):"), enabledText(a->doChromiumNetLog()));
    writeOptionRow(tr("Automatic Tests:"), enabledText(a->doAutomaticTests()));
    writeOptionRow(tr("Fetch WHOIS Data:"), enabledText(a->doWhois()));
    writeOptionRow(tr("Save System Info"), enabledText(a->doSysInfo()));
    writeOptionRow(tr("Save Certificates"), enabledText(a->doCertificates()));
    writeOptionRow(tr("Advanced Resources Collection"), enabledText(a->doRR()));
    writeOptionRow(tr("Advanced Cookies Collection"), enabledText(a->doDeepCookiesCollection()));
    // The row appears only where the setting was recorded, so an acquisition without it is not
    // reported as having it disabled.
    if (a->secureDownloadRecorded())
        writeOptionRow(tr("Secure download:"), enabledText(a->secureDownload()));
    writeOptionRow(tr("Automatic Cookie Consent:"), cookieConsentText());
    writeOptionRow(tr("Content Language"),
                   a->contentLanguage().isEmpty() ? tr("Default") : a->contentLanguage());
    writeOptionRow(tr("User Agent:"), a->userAgent().isEmpty() ? tr("Default") : a->userAgent());
    // Left out when a proxy route is recorded; networkEnvironment() then prints that route instead
    // of the proxy address.
    if (meta(QStringLiteral("ProxyRoute")).isEmpty())
        writeOptionRow(tr("TOR:"), enabledText(a->isTorEnabled()));
    writeOptionRow(tr("DNS Over HTTPS:"), dnsOverHttpsText());
}

// Every page the browser loaded, numbered in the order first loaded, so
// that none visited goes unnamed, the first among them; nothing where the
// acquisition's database records none.
void AcquisitionReportPass::pagesVisited()
{
    const auto &database = m_acquisition->database;
    // A database that is absent or not ready counts as having no pages, and the section is dropped
    // with its heading.
    const QStringList pages =
        database && database->isReady() ? database->visitedPages() : QStringList();
    if (pages.isEmpty())
        return;
    heading(tr("PAGES VISITED"));
    for (int i = 0; i < pages.size(); ++i)
        valueRow(QString::number(i + 1) + QLatin1Char('.'), pages.at(i), Anywhere);
}

// Each page shot that grabbed bands of its page without some of the page's
// images, with those images, as the chain of custody recorded them; nothing
// where every image was shown.
void AcquisitionReportPass::imagesNotShown()
{
    // One entry a line. Skipping empty parts keeps a trailing line break from printing a blank
    // paragraph, and makes a missing value an empty list.
    const QStringList rows =
        meta(QStringLiteral("ImagesNotShown")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (rows.isEmpty())
        return;
    gap();
    heading(tr("IMAGES NOT SHOWN IN THE PAGE SHOTS:"));
    paragraph(tr("The page shots of these pages do not show these images of the page: they "
                 "were still not loaded when their part of the page was taken."));
    for (const QString &row : rows)
        paragraph(row);
}

void AcquisitionReportPass::networkEnvironment()
{
    gap();
    heading(tr("ACQUISITION NETWORK ENVIRONMENT:"));
    valueRow(tr("Public IP:"), meta(QStringLiteral("PublicIP")), Anywhere);
    valueRow(tr("Exit Country:"), meta(QStringLiteral("Country")), Anywhere);
    // An empty route means none was recorded, and the proxy address is shown. The stored word
    // "Disabled" is swapped for its translated text, while another route is printed as recorded.
    const QString route = meta(QStringLiteral("ProxyRoute"));
    if (route.isEmpty())
        valueRow(tr("Proxy IP Used:"), meta(QStringLiteral("ProxyIP")), Anywhere);
    else
        valueRow(QStringLiteral("Proxy:"),
                 route == QLatin1String("Disabled") ? enabledText(false) : route, Anywhere);
    gap();
    pcapSection();
    gap();
    heading(tr("Application Network Traffic Dump (HAR):"));
    harBlock();
    bodyCaptureBlock();
    gap();
    heading(tr("Chromium Network Audit (NetLog):"));
    netLogBlock();
    gap();
}

void AcquisitionReportPass::pcapSection()
{
    // The statement changes with the outcome, but the rows below it are always printed and stay
    // empty where nothing was recorded.
    heading(tr("System Network Traffic Dump (PCAP):"));
    paragraph(pcapStatement());
    valueRow(tr("PCAP Filename"), meta(QStringLiteral("PCAPFilename")), Anywhere);
    valueRow(tr("PCAP File Size"), meta(QStringLiteral("PCAPFilesize")), Anywhere);
    valueRow(tr("PCAP SHA2_256 Hash:"), meta(QStringLiteral("PCAPSha2_256")), Anywhere);
    valueRow(tr("TShark Version:"), meta(QStringLiteral("TsharkVersion")), Qt::TextWordWrap);
    valueRow(tr("TShark SHA2_256 Hash:"), meta(QStringLiteral("TsharkExeSha2_256")), Anywhere);
    paragraph(tr("In order to be able to decrypt in the future the SSL traffic contained inside "
                 "the PCAP, the below SSL keys have been saved from the web browser profile."));
    valueRow(tr("SSL/TLS Keys File:"), meta(QStringLiteral("SSLKeysFile")), Anywhere);
    valueRow(tr("SSL/TLS Folder:"), meta(QStringLiteral("SSLKeysFileFolder")), Anywhere);
    valueRow(tr("SSL/TLS SHA2_256 Hash:"), meta(QStringLiteral("SSLKeysFileSha2_256")),
             Anywhere);
}

// A capture without a digest wrote nothing: it is not said to have been saved.
QString AcquisitionReportPass::pcapStatement() const
{
    // The option is tested before the digest, so a capture that was switched off is reported as
    // disabled and not as failed.
    if (!m_acquisition->doNetworkTraffic())
        return tr("Network traffic for this acquisition is was disabled");
    if (meta(QStringLiteral("PCAPSha2_256")).isEmpty()) {
        const QString reason = meta(QStringLiteral("PCAPFailure"));
        return tr("The network traffic of this acquisition was not recorded: the capture "
                  "program wrote no PCAP data. Reason: %1")
            .arg(reason.isEmpty() ? tr("not known") : reason);
    }
    return tr("The network traffic of the entire acquisition session has been saved and the "
              "resulting Network PCAP File was saved with the following specifications");
}

void AcquisitionReportPass::harBlock()
{
    const QString hash = meta(QStringLiteral("ApplicationNetworkHarSha2_256"));
    // Tells three outcomes apart: switched off, switched on without a hash, and saved. File name,
    // size and hash are printed for the last one only, since the hash stands as proof that the
    // artifact could be read.
    if (!m_acquisition->doApplicationNetworkHar()) {
        paragraph(tr("Application network HAR acquisition was disabled"));
    } else if (hash.isEmpty()) {
        paragraph(tr("Application network HAR acquisition was enabled, but the artifact was "
                     "not created or could not be read"));
    } else {
        paragraph(tr("Available HTTP(S) traffic observed by the Sablonet browser was saved in "
                     "HTTP Archive (HAR) format with the following specifications. This is a "
                     "best-effort application-level artifact, not a packet capture"));
        valueRow(tr("HAR Filename:"), meta(QStringLiteral("ApplicationNetworkHarFilename")),
                 Anywhere);
        valueRow(tr("HAR File Size (Bytes):"),
                 meta(QStringLiteral("ApplicationNetworkHarFilesize")), Anywhere);
        valueRow(tr("HAR SHA2_256 Hash:"), hash, Anywhere);
    }
}

// Only an acquisition whose bodies were not captured says anything here.
void AcquisitionReportPass::bodyCaptureBlock()
{
    const QString failure = meta(QStringLiteral("BodyCaptureFailure"));
    if (failure.isEmpty())
        return;
    // The gap is added after the early return, so an acquisition with nothing to report here
    // leaves no extra space.
    gap();
    heading(tr("Captured Request and Response Bodies:"));
    paragraph(failure);
}

void AcquisitionReportPass::netLogBlock()
{
    // Follows the same three outcomes as harBlock(). The capture mode is a fixed text here, not a
    // recorded value.
    const QString hash = meta(QStringLiteral("ChromiumNetLogSha2_256"));
    if (!m_acquisition->doChromiumNetLog()) {
        paragraph(tr("Chromium NetLog capture was disabled"));
        return;
    }
    if (hash.isEmpty()) {
        paragraph(tr("Chromium NetLog was enabled, but the artifact was not created or could "
                     "not be read"));
        return;
    }
    valueRow(tr("NetLog Filename:"), meta(QStringLiteral("ChromiumNetLogFilename")), Anywhere);
    valueRow(tr("NetLog File Size (Bytes):"), meta(QStringLiteral("ChromiumNetLogFilesize")),
             Anywhere);
    valueRow(tr("NetLog SHA2_256 Hash:"), hash, Anywhere);
    valueRow(tr("Capture Mode:"), QStringLiteral("IncludeSensitive"), Anywhere);
    // Only the exact text "1" adds the note; a missing value or another text leaves it out.
    if (meta(QStringLiteral("ChromiumNetLogIncomplete")) == QLatin1String("1"))
        paragraph(tr("The browser terminated abnormally; NetLog may be incomplete"));
}

void AcquisitionReportPass::sessionVideo()
{
    // The colour is state of the shared report: it is set before the heading is drawn, and this
    // class does not set it back afterwards.
    m_report._fillColor = QColor(0, 32, 96);
    heading(tr("ACQUISITION SESSION VIDEO RECORDING:"));
    paragraph(m_acquisition->doVideoRecording()
                  ? tr("The entire acquisition session has been video recorded. The resulting "
                       "Video File was saved with the following specifications")
                  : tr("Video for this acquisition is was disabled"));
    valueRow(tr("Folder:"), meta(QStringLiteral("VideoFolder")), Anywhere);
    // The browser stores the recorder's duration in milliseconds.
    const qint64 milliseconds = meta(QStringLiteral("VideoDuration")).toLongLong();
    valueRow(tr("Duration:"), TimeStamp::formatMilliseconds(milliseconds), Anywhere);
    valueRow(tr("Video Logs:"), meta(QStringLiteral("VideoLog")), Anywhere);
    videoFiles();
}

void AcquisitionReportPass::videoFiles()
{
    // Without a storage there is no folder to search, so the section ends after the metadata rows.
    if (!m_report._storage)
        return;
    // Searches the acquisition folder and its subfolders. The iterator does not sort, so the files
    // are listed in the order the file system yields them.
    QDirIterator files(m_report._storage->AcquisitionDirecotry(), {QStringLiteral("*Video*.mp4")},
                       QDir::Files, QDirIterator::Subdirectories);
    for (int listed = 0; files.hasNext(); ++listed) {
        // The count covers files, not rows: with 11 files, the eleventh has 10 before it and opens
        // a new page. Long rows can break a page earlier through row() without resetting the
        // count.
        const QFileInfo file(files.next());
        // Ten files a page; the break comes before the next file, never after the last.
        if (listed > 0 && listed % 10 == 0)
            newPage();
        // Pen and font are set again for each file, after a possible page break, so that its rows
        // do not depend on what the heading or a new page head left behind. The font also decides
        // the measured heights.
        m_report._painter->setPen(Qt::black);
        m_report._font.setPixelSize(168);
        m_report._painter->setFont(m_report._font);
        HashInfo hashes;
        // The file is hashed while the report is being written. A failure is logged and the file
        // is still listed, so the recording does not vanish from the report.
        if (!hashes.load(file))
            qWarning() << "Report: cannot hash video file" << file.filePath();
        valueRow(tr("Filename:"), file.fileName(), Anywhere);
        valueRow(tr("File Size (Bytes):"), QString::number(file.size()), Anywhere);
        valueRow(tr("SHA2_256 Hash:"), hashes.sha2_256(), Qt::TextWordWrap);
    }
}

// Each marked mail the download could not fetch, with the reason the chain of
// custody recorded; without the collected value nothing is known of them.
void AcquisitionReportPass::mailsNotDownloaded()
{
    const QString key = QStringLiteral("MailNotDownloaded");
    gap();
    heading(tr("MAILS NOT DOWNLOADED:"));
    // The map is asked directly, because meta() would give the same empty text for a value never
    // collected and for an empty list of failures. The first prints "Not known", the second
    // "None".
    if (!m_acquisition->metaValues.contains(key)) {
        paragraph(tr("Not known: the chain of custody of the mail download was not read"));
        return;
    }
    // Each line holds one mail with its reason and becomes a paragraph of its own, which row() can
    // move or cut at a page end.
    const QStringList mails = meta(key).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (mails.isEmpty()) {
        paragraph(tr("None: every mail marked for download was downloaded"));
        return;
    }
    paragraph(tr("These marked mails were not downloaded, each with the reason recorded in "
                 "the chain of custody:"));
    for (const QString &mail : mails)
        paragraph(mail);
}
