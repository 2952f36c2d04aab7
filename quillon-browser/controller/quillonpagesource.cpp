// Page sources: the evidence copy of a capture and the background copy of
// every page loaded while idle.
#include "controller/capture/enginecallbacks.h"
#include "controller/quillon.h"
#include "controller/end/sessionend.h"
#include "controller/profiles/webprofiles.h"
#include "controller/capture/webviewvariant.h"

#include "evidence/output/evidenceoutputchecks.h"
#include "evidence/output/newevidencefile.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "enginebridge/htmlsnapshotservice.h"
#include "enginebridge/webviewadapter.h"
#include "foundation/timestamp.h"
#include "osint/scrapper.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDevice>
#include <QPointer>
#include <QQuickWebEngineProfile>

namespace {

// The form of TimeStamp::RawUTC, for the following milliseconds.
const QString RawUtcForm = QStringLiteral("yyyyMMdd-HHmmsszzz");
// Used both for the file that savePageSource writes and for the search for a free name. With two
// different suffixes the search would test a name other than the one written.
const QString TextSuffix = QStringLiteral(".txt");

// Passes null for the conflict text because the search needs only yes or no; writePageSourceFile
// makes the same test with a string it can log.
bool isFree(const QString &path)
{
    return refuseExistingOutputs({path}, nullptr);
}

} // namespace

// Entry point for a source delivered with its controller as a plain QObject. qobject_cast gives
// null both for a null context and for one of another type, and the source is then dropped with a
// log line.
void onPageSource(const QString &source, const bool &autoscroll, const bool &evidence,
                  const bool &fullPage, QObject *context)
{
    qDebug() << "savePageSourceCallback savePageSource" << fullPage;
    Quillon *controller = qobject_cast<Quillon *>(context);
    if (!controller) {
        qCritical() << "savePageSourceCallback received an invalid Quillon object";
        return;
    }
    if (controller->savePageSource(source, autoscroll, evidence, fullPage))
        return;
    qCritical() << "savePageSourceCallback failed to persist the page source";
    // Only a failed evidence copy cancels the capture; for a background copy the log line is the
    // whole consequence.
    if (evidence)
        controller->cancelCapture();
}

// Serves evidence and background copies alike: it writes the text, records the event, collects the
// media and, for evidence, adds a summary. The unnamed autoscroll flag has no effect. A false
// result undoes nothing: when the summary fails, the text file and its event are already in place.
bool Quillon::savePageSource(const QString &source, const bool &, const bool &evidence,
                             const bool &fullPage)
{
    const Enums::EvidenceType type = fullPage ? Enums::EvidenceType::AutoScrollPageSource
                                              : Enums::EvidenceType::PageSource;
    // The base has no suffix because the summary is named from it too. Evidence gets its path from
    // the storage for the engine's current side, a background copy from the clock.
    const QString basePath =
        evidence ? m_services.storage()->EvidencePath(0, type, QString(),
                                                      m_captureParts.captureEngine()->_currentSide,
                                                      false)
                 : backgroundSourceBase();
    const QString path = basePath + TextSuffix;
    // An empty source or a name already taken ends here, before an event could refer to a file
    // that was not written.
    if (!writePageSourceFile(path, source.toUtf8()))
        return false;
    // Stays null for a background copy, whose event therefore names no evidence file.
    EvidenceFile *file = evidence
                             ? new EvidenceFile(path, m_services.storage()->AcquisitionDirecotry(),
                                                type, m_services.session()->evidenceId(), this)
                             : nullptr;
    Event *event = pageSourceEvent(tr("Page source saved"), file);
    // Copied out before the event is handed to recordEvent, so that nothing below has to read the
    // event afterwards.
    const QString domain = event->domain;
    const bool recorded = recordEvent(event);
    // Runs before the recording result is judged, so media are collected even when the event was
    // not recorded. A background copy has both flags false and skips it.
    if (evidence || fullPage)
        scrapAndDump(source);
    if (!recorded)
        return false;
    // The summary method dereferences file, which is set only for evidence; testing evidence first
    // keeps the null of a background copy out of it.
    if (evidence && !recordPageSourceSummary(file, basePath, domain))
        return false;
    qDebug().noquote() << " Quillon::savePageSource end";
    return true;
}

// Only while idle: a capture or the session's end has the views for itself.
// A view already loading again leaves the copy to its next load. The copy is
// not waited for: a wait in an event loop of its own ran whatever input came
// meanwhile inside it, and input being processed then held the wait.
void Quillon::takeBackgroundSource(QQuickWebEngineView *view)
{
    // The null test comes first because loadSucceeded passes a guarded pointer from a zero timer,
    // and the view may be gone when that fires.
    if (!view || view->isLoading() || m_windowState.isBusy() || m_sessionEnd->ending())
        return;
    // The snapshot arrives through a callback; if the controller has been destroyed by then, the
    // pointer is null and the answer is dropped.
    const QPointer<Quillon> self(this);
    HtmlSnapshotService::forView(view)->fetchHtmlSnapshot(
        [self](const QString &html, const QString &error) {
            if (self)
                self->saveBackgroundSource(html, error);
        });
}

// The session's end seals the folder the copy would go to.
void Quillon::saveBackgroundSource(const QString &html, const QString &error)
{
    if (!error.isEmpty()) {
        qWarning().noquote() << "Background page source not taken:" << error;
        return;
    }
    // takeBackgroundSource has tested this already, but the end may have begun between the request
    // and its answer.
    if (m_sessionEnd->ending()) {
        qWarning().noquote() << "Background page source dropped: the session is ending";
        return;
    }
    // With evidence and full page both false, the copy gets a time-stamped name and the type
    // PageSource, and its failure cancels no capture.
    if (!savePageSource(html, false, false, false))
        qCritical() << "Background page source could not be saved";
}

// Another tab of the side showing another page is never the one that loaded.
QQuickWebEngineView *Quillon::sideViewShowing(bool isSplit, const QUrl &url) const
{
    // Index 1 holds the split side's views and 0 the main side's, as initBrowser fills them. New
    // views are appended, so walking backwards picks the latest attached one when two tabs show
    // the same address.
    const QList<QPointer<QQuickWebEngineView>> &views = m_sideViews[isSplit ? 1 : 0];
    for (auto view = views.crbegin(); view != views.crend(); ++view) {
        if (*view && (*view)->url() == url)
            return *view;
    }
    return nullptr;
}

QString Quillon::backgroundSourceBase() const
{
    const QString folder = m_services.storage()->PagesSourceCodeDirecotry() + QDir::separator();
    // Parsed into a date and time so that adding a millisecond carries over: after 12:00:59.999
    // comes 12:01:00.000. If the names for .500 and .501 are taken, the copy gets .502.
    QDateTime stamp = TimeStamp::FromRawUTC(TimeStamp::RawUTC());
    // Both views may finish loading within one millisecond: a copy never
    // replaces an earlier one but takes the next free millisecond.
    while (!isFree(folder + stamp.toString(RawUtcForm) + TextSuffix))
        stamp = stamp.addMSecs(1);
    // Returned without the suffix, which savePageSource adds. The name is tested but not reserved,
    // and writePageSourceFile tests it once more before writing.
    return folder + stamp.toString(RawUtcForm);
}

bool Quillon::writePageSourceFile(const QString &path, const QByteArray &bytes) const
{
    // An empty source is a failure, not an empty file: the caller gets false, and for evidence
    // onPageSource then cancels the capture.
    if (bytes.isEmpty()) {
        qCritical().noquote() << "Quillon refused to persist an empty page source" << path;
        return false;
    }
    QString existing;
    if (!refuseExistingOutputs({path}, &existing)) {
        qCritical().noquote() << existing;
        return false;
    }
    // Binary on purpose: the evidence keeps the page's own bytes and line ends.
    bool opened = false;
    bool complete = false;
    QString error;
    const bool written = writeNewFile(
        path,
        [&bytes, &opened, &complete](QIODevice *device) {
            opened = true;
            auto *file = qobject_cast<QFileDevice *>(device);
            // The parts are evaluated in order: a short write, a device that is no file, or a
            // failed flush each give false. If 600 of 1000 bytes are accepted, the comparison
            // fails at once. Flushing brings an error in the buffered data to light here.
            complete = device->write(bytes) == bytes.size() && file && file->flush();
            return complete;
        },
        &error);
    if (!written) {
        // The two flags tell the stage, which the single result cannot: opened false means the
        // open failed, opened without complete means the write failed, and both true means the
        // commit failed.
        const char *failure = !opened    ? "Quillon failed to open the page source for writing"
                              : !complete ? "Quillon failed to write the complete page source"
                                          : "Quillon failed to commit the page source";
        qCritical().noquote() << failure << path << error;
        return false;
    }
    if (!verifyWrittenFile(path, QStringLiteral("page source"))) {
        qCritical().noquote() << "Quillon failed to commit the page source" << path;
        return false;
    }
    return true;
}

// Describes both sides from the engine's state at the moment of the call, so the source's event
// and its summary's event should be built while the same pages are set. The file may be null.
Event *Quillon::pageSourceEvent(const QString &description, EvidenceFile *file) const
{
    const QString defaultAgent = m_services.configuration()->lastDefaultAgent();
    QQuickWebEngineView *right = m_captureParts.captureEngine()->getWebViewRight();
    // A right view on the main profile (the archive comparison) carries its agent.
    QQuickWebEngineProfile *mainProfile = m_webProfiles->mainProfile();
    // The default agent needs a right view whose profile is the main one. A missing right view or
    // a missing main profile falls through to the split agent.
    const QString rightAgent = right && mainProfile && right->profile() == mainProfile
                                   ? defaultAgent
                                   : m_services.configuration()->lastSplitAgent();
    return new Event(Enums::EventType::System, description,
                     m_captureParts.captureEngine()->urlLeft().toString(),
                     m_captureParts.captureEngine()->urlRight().toString(), defaultAgent,
                     rightAgent, m_captureParts.captureEngine()->pageTitleLeft(),
                     m_captureParts.captureEngine()->pageTitleRight(), file,
                     m_services.session()->evidenceType());
}

// Needs a file that is not null. The summary is written from that file's information and then
// becomes an evidence file with an event of its own.
bool Quillon::recordPageSourceSummary(EvidenceFile *file, const QString &basePath,
                                      const QString &domain)
{
    const QString summaryPath =
        file->fileInfo()->saveSummaryJson(basePath, QString(), m_services.session().data(), true,
                                          m_captureParts.captureEngine()->url().toString(), domain,
                                          QString(), QString(), false);
    // Verified before its record is made, so that no event refers to a summary that failed the
    // check.
    if (!verifyWrittenFile(summaryPath, QStringLiteral("page source summary")))
        return false;
    auto *summary = new EvidenceFile(summaryPath, m_services.storage()->AcquisitionDirecotry(),
                                     Enums::EvidenceType::Summary,
                                     m_services.session()->evidenceId(), this);
    return recordEvent(pageSourceEvent(QStringLiteral("Evidence summary saved (JSON)"), summary));
}

void Quillon::scrapAndDump(const QString &source)
{
    // Without a scrapper the media are skipped quietly and the page source still counts as saved.
    if (!m_captureParts.scrapper())
        return;
    qInfo() << "scrap and dump media";
    // Must precede dump, which is given only the target folder and no page text.
    m_captureParts.scrapper()->scrap(source, m_captureParts.captureEngine()->url().toString());
    m_captureParts.scrapper()->dump(QString(), QString(),
                                    m_services.storage()->EvidenceDirectory() + QLatin1Char('/')
                                        + m_services.session()->evidenceId());
}
