// The set-up of the acquisition file tree's cases: the program's review of an acquisition in
// process, the real controller over it, whose acquisition folder holds an empty folder, a
// chain of nested folders, a file of a very long name and a download stored under its
// time-stamp stem with the summary that names it, beside a sibling folder whose name only
// begins with the acquisition folder's. The cases get the controller as `quillon`, its own
// file system model as `allFiles` and the paths in `treeFiles`.
#include "quicktestsetup.h"
#include "reviewacquisition.h"
#include "reviewwindowsession.h"
#include "testfiles.h"

#include "controller/quillon.h"
#include "session/fileinfo.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

namespace {

const QString EvidenceId = QStringLiteral("E-20261217-090200000UTC");

class ScrolledTreeSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        if (!m_quiet.isValid())
            qFatal("No temporary folder for the review");
        // The session's home goes below a folder of the set-up's own.
        const bool hadTemporary = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray temporary = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_quiet.path()));
        m_session = std::make_unique<ReviewWindowSession>();
        if (hadTemporary)
            qputenv("TMPDIR", temporary);
        else
            qunsetenv("TMPDIR");
        if (!m_session->isPrepared() || !writeTree())
            qFatal("The reviewed acquisition could not be written");
        m_quillon = m_session->open();
        if (!m_quillon)
            qFatal("The review did not open");
        m_allFiles = m_session->fixture().engine()->rootContext()->contextProperty(
            QStringLiteral("allFiles"));
        if (!m_allFiles.value<QObject *>())
            qFatal("The review published no file model");
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("quillon"), m_quillon);
        context->setContextProperty(QStringLiteral("allFiles"), m_allFiles);
        context->setContextProperty(QStringLiteral("treeFiles"), m_files);
    }

    void afterTests() override { m_session.reset(); }

private:
    bool writeTree()
    {
        const QuillonFixture &fixture = m_session->fixture();
        const QString folder = QDir(fixture.acquisitionFolder()).path();
        const QString longName = QStringLiteral("statement-of-the-account-holder-")
                                 + QString(120, 'x') + QStringLiteral(".txt");
        ReviewAcquisition acquisition(fixture.dataFolder(), QString::fromLatin1(fixture.CaseId),
                                      QString::fromLatin1(fixture.AcquisitionId));
        const QString download = acquisition.addDownload(EvidenceId,
                                                         QStringLiteral("<b>Invoice</b> 2026.pdf"),
                                                         "%PDF-");
        const QString sibling = folder + QStringLiteral("-10");
        m_files = {
            {QStringLiteral("acquisition"), folder},
            {QStringLiteral("sibling"), sibling},
            {QStringLiteral("siblingFile"), sibling + QStringLiteral("/outside.txt")},
            {QStringLiteral("empty"), folder + QStringLiteral("/Empty")},
            {QStringLiteral("nested"), folder + QStringLiteral("/Nested")},
            {QStringLiteral("inner"), folder + QStringLiteral("/Nested/Inner")},
            {QStringLiteral("deepest"), folder + QStringLiteral("/Nested/Inner/Deepest")},
            {QStringLiteral("leaf"), folder + QStringLiteral("/Nested/Inner/Deepest/leaf.txt")},
            {QStringLiteral("long"), folder + QLatin1Char('/') + longName},
            {QStringLiteral("longName"), longName},
            {QStringLiteral("evidences"), folder + QStringLiteral("/Evidences")},
            {QStringLiteral("evidence"), acquisition.evidenceFolder(EvidenceId)},
            {QStringLiteral("download"), download},
            {QStringLiteral("downloadSummary"), download + FileInfo::SummarySuffix},
        };
        return !download.isEmpty() && QDir().mkpath(folder + QStringLiteral("/Empty"))
               && putFile(folder + QStringLiteral("/Nested/Inner/Deepest/leaf.txt"), "leaf")
               && putFile(folder + QLatin1Char('/') + longName, "long")
               && putFile(sibling + QStringLiteral("/outside.txt"), "outside");
    }

    // The model lists and watches every folder on the way down. In a folder whose name sorts
    // first, folders other programs make meanwhile in the temporary folder come after the
    // tree's rows instead of moving them down.
    QTemporaryDir m_quiet{QDir::tempPath() + QStringLiteral("/0-scrolledtree-XXXXXX")};
    std::unique_ptr<ReviewWindowSession> m_session;
    Quillon *m_quillon = nullptr;
    QVariant m_allFiles;
    QVariantMap m_files;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ScrolledTreeSetUp>();
}
