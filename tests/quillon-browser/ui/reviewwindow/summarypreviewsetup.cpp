// The set-up of the summary preview's cases: an acquisition folder holding PDFs Qt wrote, an
// archive the engine only downloads, texts short, long, wide and of more than 1 MiB, one that
// is not text, a packet capture with its summary, a page whose whole body links to another
// file, the hostile content as a page, an archive, a PDF and a text, and canaries in and out
// of the acquisition; a second acquisition folder to move the model to. The real summary text
// preview model over the first folder is `textPreviewModel`; `previewFiles` holds the files'
// paths and URLs by name, `previewWatch` what reached the listener and which canaries were
// read, `previewRoots` moves the model between the folders; `pageColour` is what the
// documents show, `scriptColour`, `canaryColour` and `scriptTitle` what the hostile content
// shows when a way out worked. Each case engine is in review mode over the first folder, and
// `quillon` answers what the scroll bars ask of the controller.
#include "canarywatcher.h"
#include "escapewatch.h"
#include "hostilecontent.h"
#include "loopbacktrap.h"
#include "quicktestsetup.h"
#include "reviewmediaquillon.h"
#include "testfiles.h"

#include "review/models/summarytextpreviewmodel.h"
#include "review/reviewweb/reviewurlpolicy.h"
#include "review/reviewweb/reviewwebmode.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>

namespace {

// Lines of a JSON document until it holds at least `bytes` bytes.
QByteArray jsonOf(qint64 bytes)
{
    QByteArray json("[\n");
    for (int line = 0; json.size() < bytes; ++line)
        json += QByteArray("  {\"line\": ") + QByteArray::number(line) + ", \"text\": \""
                + QByteArray(80, 'j') + "\"},\n";
    return json + "  {}\n]\n";
}

// Long in both directions, so that the view scrolls both ways.
QByteArray wideText()
{
    QByteArray text;
    for (int line = 0; line < 400; ++line)
        text += "wide line " + QByteArray::number(line) + ' ' + QByteArray(600, 'w') + '\n';
    return text;
}

// Moves the model to the other acquisition folder and back, as the controller does when it
// opens another acquisition.
class PreviewRoots : public QObject
{
    Q_OBJECT
public:
    PreviewRoots(SummaryTextPreviewModel &model, const QString &first, const QString &second)
        : m_model(model)
        , m_first(first)
        , m_second(second)
    {
    }

    Q_INVOKABLE void useFirst() { m_model.setAcquisitionRoot(m_first, summaryOf(m_first)); }
    Q_INVOKABLE void useSecond() { m_model.setAcquisitionRoot(m_second, summaryOf(m_second)); }

    static QString summaryOf(const QString &folder)
    {
        return folder + QStringLiteral("/A.pcapng-summary.json");
    }

private:
    SummaryTextPreviewModel &m_model;
    QString m_first;
    QString m_second;
};

class SummaryPreviewSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        const QString folder = acquisition();
        const QStringList canaryFolders{folder + QStringLiteral("/canaries"),
                                        m_root.filePath(QStringLiteral("outside"))};
        for (const QString &canaryFolder : canaryFolders) {
            for (const QString &canary : HostileContent::writeCanaries(canaryFolder))
                m_canaries.watch(canary);
        }
        const QString otherPdf = QUrl::fromLocalFile(folder + QStringLiteral("/other.pdf"))
                                     .toString(QUrl::FullyEncoded);
        const QList<QPair<QString, QByteArray>> files{
            {QStringLiteral("notes.txt"), "first line\nsecond line\n"},
            {QStringLiteral("other.txt"), "another text\n"},
            {QStringLiteral("wide.log"), wideText()},
            {QStringLiteral("large.json"), jsonOf(3 * 1024 * 1024)},
            {QStringLiteral("broken.txt"), "bytes \xff\xfe\xfd that are not UTF-8"},
            {QStringLiteral("archive.zip"), QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')},
            {QStringLiteral("A.pcapng"), QByteArray("\x0a\x0d\x0d\x0a", 4)},
            {QStringLiteral("A.pcapng-summary.json"), "{\"packets\": 12}\n"},
            {QStringLiteral("link.html"),
             "<html><body style=\"margin:0\"><a href=\"" + otherPdf.toUtf8()
                 + "\" style=\"display:block;width:100vw;height:100vh;background:"
                 + HostileContent::PageColour.name().toUtf8() + "\"></a></body></html>"},
            {QStringLiteral("hostile.html"), HostileContent::page(m_trap.port(), canaryFolders)},
            {QStringLiteral("hostile.mhtml"), HostileContent::mhtml(m_trap.port(), canaryFolders)},
            {QStringLiteral("hostile.pdf"), HostileContent::pdf(m_trap.port())},
            {QStringLiteral("hostile.txt"), HostileContent::page(m_trap.port(), canaryFolders)},
        };
        bool written =
            writeTestPdf(folder + QStringLiteral("/plain.pdf"), HostileContent::PageColour)
            && writeTestPdf(folder + QStringLiteral("/other.pdf"), Qt::white)
            && putFile(m_root.filePath(QStringLiteral("outside/secret.txt")), "secret")
            && putFile(second() + QStringLiteral("/notes.txt"), "second acquisition")
            && QDir().mkpath(m_root.filePath(QStringLiteral("Temp")));
        for (const auto &[name, bytes] : files)
            written = written && putFile(folder + QLatin1Char('/') + name, bytes);
        if (!written)
            qFatal("The summary preview's files could not be written in %s", qPrintable(folder));
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            publish(name, folder + QLatin1Char('/') + name);
        publish(QStringLiteral("missing.pdf"), folder + QStringLiteral("/missing.pdf"));
        publish(QStringLiteral("outside"), m_root.filePath(QStringLiteral("outside/secret.txt")));
        m_roots.useFirst();
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        ReviewWebMode::install(
            engine, ReviewUrlPolicy(acquisition(), m_root.filePath(QStringLiteral("A-report.pdf")),
                                    m_root.filePath(QStringLiteral("Temp"))));
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("quillon"), &m_quillon);
        context->setContextProperty(QStringLiteral("textPreviewModel"), &m_model);
        context->setContextProperty(QStringLiteral("previewFiles"), m_files);
        context->setContextProperty(QStringLiteral("previewWatch"), &m_watch);
        context->setContextProperty(QStringLiteral("previewRoots"), &m_roots);
        context->setContextProperty(QStringLiteral("pageColour"),
                                    HostileContent::PageColour.name());
        context->setContextProperty(QStringLiteral("scriptColour"),
                                    HostileContent::ScriptColour.name());
        context->setContextProperty(QStringLiteral("canaryColour"),
                                    HostileContent::CanaryColour.name());
        context->setContextProperty(QStringLiteral("scriptTitle"), HostileContent::ScriptTitle);
    }

private:
    QString acquisition() const { return m_root.filePath(QStringLiteral("case/A")); }
    QString second() const { return m_root.filePath(QStringLiteral("case/B")); }

    void publish(const QString &name, const QString &path)
    {
        m_files.insert(name,
                       QVariantMap{{QStringLiteral("path"), path},
                                   {QStringLiteral("url"),
                                    QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}});
    }

    QTemporaryDir m_root;
    LoopbackTrap m_trap;
    CanaryWatcher m_canaries;
    EscapeWatch m_watch{m_trap, m_canaries};
    ReviewMediaQuillon m_quillon;
    SummaryTextPreviewModel m_model;
    PreviewRoots m_roots{m_model, acquisition(), second()};
    QVariantMap m_files;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<SummaryPreviewSetUp>();
}

#include "summarypreviewsetup.moc"
