// The set-up of the PDF and MHTML previews' cases: an acquisition folder holding PDFs Qt wrote,
// a page the web engine saved as MHTML, a malformed archive and the hostile content's PDF and
// archive, with canary files in and out of the acquisition; each case engine in review mode
// over that folder. Published as `previewFiles` (the files' paths and URLs) and
// `previewWatch` (what reached the loopback listener and which canaries were read), with
// `pageColour`, which every document's page shows.
#include "canarywatcher.h"
#include "escapewatch.h"
#include "hostilecontent.h"
#include "loopbacktrap.h"
#include "quicktestsetup.h"
#include "testfiles.h"

#include "review/reviewweb/reviewurlpolicy.h"
#include "review/reviewweb/reviewwebmode.h"

#include <QDir>
#include <QEventLoop>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// The page saved by the web engine in its own MHTML form, through a profile of its own that
// keeps nothing.
bool saveEnginePage(const QString &path)
{
    // The profile has to outlive its page, so it is declared first and destroyed last. The loop is
    // the context of the connections and goes before both, so nothing they emit while being
    // destroyed reaches the lambdas.
    QWebEngineProfile profile;
    QWebEnginePage page(&profile);
    QEventLoop loop;
    bool saved = false;
    // Saving a page is reported as a download of its profile. The end is connected before the
    // download is accepted, so it cannot be missed.
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, &loop,
                     [&](QWebEngineDownloadRequest *download) {
                         QObject::connect(download, &QWebEngineDownloadRequest::isFinishedChanged,
                                          &loop, [&, download] {
                                              // A cancelled or interrupted download finishes too,
                                              // so only the completed state counts as saved.
                                              saved =
                                                  download->state()
                                                  == QWebEngineDownloadRequest::DownloadCompleted;
                                              loop.quit();
                                          });
                         download->accept();
                     });
    // Saving starts only once the page has loaded; a failed load ends the wait at once with
    // `saved` still false.
    QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool ok) {
        if (ok)
            page.save(path, QWebEngineDownloadRequest::MimeHtmlSaveFormat);
        else
            loop.quit();
    });
    // Bounds the wait at 30 seconds. After that the function returns false, and the set-up stops
    // instead of hanging.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // The HTML is given directly, so the address is only the page's base URL and is not fetched.
    page.setHtml(QStringLiteral("<html><body style=\"margin:0;background:%1\">"
                                "<h1>Saved page</h1></body></html>")
                     .arg(HostileContent::PageColour.name()),
                 QUrl(QStringLiteral("https://saved.test/page.html")));
    loop.exec();
    return saved && QFileInfo(path).size() > 0;
}

// Prepares the files once for all engines: canaries first, then the documents, then the table of
// their paths and URLs. The listener's port goes into the hostile documents, so what they reach is
// counted by the same listener that `previewWatch` reads.
class EvidenceWebPreviewSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        // The slash at the end lets the file names below be appended directly.
        const QString evidence = acquisition(QStringLiteral("Evidences/E-1/"));
        // One folder lies inside the acquisition and one outside it. The hostile archive is given
        // this same list.
        const QStringList canaryFolders{acquisition(QStringLiteral("Evidences/canaries")),
                                        m_root.filePath(QStringLiteral("outside"))};
        for (const QString &folder : canaryFolders) {
            for (const QString &canary : HostileContent::writeCanaries(folder))
                m_canaries.watch(canary);
        }
        // The canary loop is only given other folders, and a file cannot be created in a folder
        // that is not there.
        QDir().mkpath(evidence);
        QDir().mkpath(m_root.filePath(QStringLiteral("Temp")));
        // The chain stops at the first file that fails, and the program then aborts, so no case
        // runs on an incomplete set.
        const bool written =
            writeTestPdf(evidence + "plain.pdf", HostileContent::PageColour)
            && writeTestPdf(evidence + "other.pdf", Qt::white)
            && saveEnginePage(evidence + "saved.mhtml")
            && putFile(evidence + "hostile.pdf", HostileContent::pdf(m_trap.port()))
            && putFile(evidence + "hostile.mhtml",
                       HostileContent::mhtml(m_trap.port(), canaryFolders))
            && putFile(evidence + "broken.mhtml",
                       "From: <Saved by Blink>\r\nMIME-Version: 1.0\r\n"
                       "Content-Type: multipart/related; type=\"text/html\"; "
                       "boundary=\"----never-closed\"\r\n\r\nnot an archive\r\n");
        // The broken archive above announces a boundary that its body never uses, so it has
        // headers but no part to show.
        if (!written)
            qFatal("The previews' files could not be written in %s", qPrintable(evidence));
        // missing.pdf gets an entry like the others although nothing wrote it.
        for (const QString &name : {QStringLiteral("plain.pdf"), QStringLiteral("other.pdf"),
                                    QStringLiteral("saved.mhtml"), QStringLiteral("hostile.pdf"),
                                    QStringLiteral("hostile.mhtml"),
                                    QStringLiteral("broken.mhtml"), QStringLiteral("missing.pdf")})
            m_files.insert(
                name,
                QVariantMap{{QStringLiteral("path"), evidence + name},
                            {QStringLiteral("url"),
                             QUrl::fromLocalFile(evidence + name).toString(QUrl::FullyEncoded)}});
    }

    // Review mode belongs to an engine, so it is installed on each one given here. The policy gets
    // the acquisition folder, a report path beside the case folder, which is not written here, and
    // the Temp folder made above.
    void engineAvailable(QQmlEngine *engine) override
    {
        ReviewWebMode::install(engine,
                               ReviewUrlPolicy(acquisition(QString()),
                                               m_root.filePath(QStringLiteral("A-report.pdf")),
                                               m_root.filePath(QStringLiteral("Temp"))));
        engine->rootContext()->setContextProperty(QStringLiteral("previewFiles"), m_files);
        engine->rootContext()->setContextProperty(QStringLiteral("previewWatch"), &m_watch);
        engine->rootContext()->setContextProperty(QStringLiteral("pageColour"),
                                                  HostileContent::PageColour.name());
    }

private:
    // Turns a name into a path inside the acquisition, case/A below the temporary folder; an empty
    // name gives the acquisition folder itself.
    QString acquisition(const QString &name) const
    {
        return m_root.filePath(QStringLiteral("case/A/") + name);
    }

    QTemporaryDir m_root;
    LoopbackTrap m_trap;
    CanaryWatcher m_canaries;
    // Built from the two members above it, so it has to stay declared after them.
    EscapeWatch m_watch{m_trap, m_canaries};
    QVariantMap m_files;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<EvidenceWebPreviewSetUp>();
}
