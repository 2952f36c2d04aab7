// The set-up of the evidence file preview's cases: a review acquisition the real writers made,
// whose one evidence holds a file of every kind (a picture Qt wrote and a broken one, a video
// ffmpeg made, a PDF Qt wrote, a web archive, a short text and one of more than 1 MiB, a file
// of no known kind) and names one that is missing, with the real evidence model over it, that
// evidence selected, published as `evidenceModel`; each case engine in review mode over the
// acquisition, the media back end the program uses set first. `previewFiles` holds the rows by
// file name, and `quillon` answers what the viewers ask of the controller.
#include "quicktestsetup.h"
#include "reviewacquisition.h"
#include "reviewmediaquillon.h"
#include "testfiles.h"

#include "process/startup/mediabackend.h"
#include "review/models/evidencereviewmodel.h"
#include "review/reviewweb/reviewurlpolicy.h"
#include "review/reviewweb/reviewwebmode.h"

#include <QBuffer>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QVariantMap>

namespace {

const QString Id = QStringLiteral("E-20261216-101700000UTC");

QByteArray png(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class EvidenceFilePreviewSetUp : public QuickTestSetUp
{
public:
    void beforeEngine() override
    {
        MediaBackend::choose();
        const QString folder = m_acquisition.evidenceFolder(Id);
        const bool written =
            !m_acquisition
                 .addFile(Id, QStringLiteral("picture.png"),
                          png(QSize(120, 80), QColor(0x00, 0xc0, 0x00)))
                 .isEmpty()
            && !m_acquisition.addFile(Id, QStringLiteral("broken.png"), "not a picture").isEmpty()
            && writeTestVideo(folder + QStringLiteral("/clip.mp4"), 2.0)
            && writeTestPdf(folder + QStringLiteral("/document.pdf"), Qt::white)
            && !m_acquisition
                    .addFile(Id, QStringLiteral("page.mhtml"),
                             "From: <Saved by Blink>\r\nMIME-Version: 1.0\r\n"
                             "Content-Type: multipart/related; type=\"text/html\"; "
                             "boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/html\r\n"
                             "Content-Location: https://saved.test/\r\n\r\n"
                             "<html><body>archived</body></html>\r\n--b--\r\n")
                    .isEmpty()
            && !m_acquisition.addFile(Id, QStringLiteral("notes.txt"), "first line\nsecond line")
                    .isEmpty()
            && !m_acquisition
                    .addFile(Id, QStringLiteral("large.log"), QByteArray(1048576 + 10, 'a'))
                    .isEmpty()
            && !m_acquisition.addFile(Id, QStringLiteral("data.bin"), "bytes").isEmpty();
        if (!written)
            qFatal("The preview's files could not be written in %s", qPrintable(folder));
        m_acquisition.addRecord({Id, QStringLiteral("Screenshot"), QString(),
                                 QStringLiteral("Evidences/%1/missing.png").arg(Id), QString()});
        m_model.setAcquisition(m_acquisition.folder(), m_acquisition.records(), {});
        QSignalSpy loaded(&m_model, &EvidenceReviewModel::loadingChanged);
        m_model.selectEvidence(Id);
        while (m_model.loading() && loaded.wait(10000)) {
        }
        for (const QVariant &row : m_model.files())
            m_files.insert(row.toMap().value(QStringLiteral("name")).toString(), row);
    }

    void engineAvailable(QQmlEngine *engine) override
    {
        ReviewWebMode::install(engine, ReviewUrlPolicy(m_acquisition.folder(), QString(),
                                                       m_acquisition.folder()));
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("quillon"), &m_quillon);
        context->setContextProperty(QStringLiteral("evidenceModel"), &m_model);
        context->setContextProperty(QStringLiteral("previewFiles"), m_files);
    }

private:
    ReviewAcquisition m_acquisition;
    ReviewMediaQuillon m_quillon;
    EvidenceReviewModel m_model;
    QVariantMap m_files;
};

} // namespace

std::unique_ptr<QuickTestSetUp> makeQuickTestSetUp()
{
    return std::make_unique<EvidenceFilePreviewSetUp>();
}
