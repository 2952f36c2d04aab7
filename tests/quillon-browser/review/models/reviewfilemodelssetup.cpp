// The set-up of the review file models' cases: a review acquisition the real
// writers made, with the program's evidence review and summary preview models
// over it, published as `evidenceReviewModel` and `summaryTextPreviewModel`
// with the paths the cases load as `reviewFiles`.
#include "quicktestsetup.h"
#include "reviewacquisition.h"

#include "review/models/evidencereviewmodel.h"
#include "review/models/summarytextpreviewmodel.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QVariantMap>

namespace {

const QString Id = QStringLiteral("E-20261216-101700000UTC");

class ReviewFileModelsSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        const QString text = m_acquisition.addFile(Id, Id + "-notes.txt", "noted");
        const QString download = m_acquisition.addDownload(Id, "report.pdf", "%PDF-1.7");
        m_acquisition.addRecord({Id, QStringLiteral("Screenshot"), QString(),
                                 QStringLiteral("Evidences/%1/missing.png").arg(Id), QString()});
        m_files = {{QStringLiteral("evidenceId"), Id},
                   {QStringLiteral("text"), text},
                   {QStringLiteral("download"), download}};
        m_evidences.setAcquisition(m_acquisition.folder(), m_acquisition.records(),
                                   {{Id, QStringLiteral("checked")}});
        m_preview.setAcquisitionRoot(m_acquisition.folder(), QString());
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("evidenceReviewModel"), &m_evidences);
        context->setContextProperty(QStringLiteral("summaryTextPreviewModel"), &m_preview);
        context->setContextProperty(QStringLiteral("reviewFiles"), m_files);
    }

private:
    ReviewAcquisition m_acquisition;
    EvidenceReviewModel m_evidences;
    SummaryTextPreviewModel m_preview;
    QVariantMap m_files;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<ReviewFileModelsSetUp>();
}
