/*
 * Loads one stored acquisition and holds the models through which it is reviewed. A successful
 * open() fills the request list, the evidence, timeline, cookie and certificate models, the file
 * tree and, on request, the video list, all from the same storage. The accessors then hand out
 * what open() created, so most of them give null before it. close() lets go of the databases and
 * clears the HAR model, but leaves the model objects alive for views that still point to them.
 */
#include "controller/review/acquisitionreview.h"

#include "controller/base/browserneighbours.h"
#include "controller/base/controllerlog.h"
#include "traffic/har/harreviewmodel.h"
#include "traffic/interception/rrtablemodel.h"
#include "review/models/acquisitiontimelinemodel.h"
#include "review/models/cookiereviewmodel.h"
#include "review/models/evidencereviewmodel.h"
#include "review/models/summarytextpreviewmodel.h"
#include "review/models/tlscertificatereviewmodel.h"

#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "database/requestresponse.h"
#include "foundation/objectbase.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/storage.h"

#include <QDirIterator>
#include <QSet>

#include <algorithm>

namespace {

// The name must contain "Video": "Video_1.mp4" is listed, "clip.mp4" is not. Letter case does not
// matter to the iterator's filter.
const QStringList VideoPatterns = {QStringLiteral("*Video*.mp4"), QStringLiteral("*Video*.webm"),
                                   QStringLiteral("*Video*.mkv")};

} // namespace

// Only the HAR and the text preview model exist from the start. The preview model is obtained
// through m_neighbours, which must therefore stay declared before it.
AcquisitionReview::AcquisitionReview(QSharedPointer<Storage> storage,
                                     const BrowserNeighbours &neighbours, QObject *parent)
    : QObject(parent)
    , m_storage(std::move(storage))
    , m_neighbours(neighbours)
    , m_harModel(new HarReviewModel(this))
    , m_summaryTextPreviewModel(m_neighbours.summaryTextPreviewModel(this))
{
}

bool AcquisitionReview::open(const QSharedPointer<AcquisitionDatabase> &database, bool withVideos)
{
    m_case = new Case(this);
    database->LoadRR(m_requestResponses);
    // Built after LoadRR has filled the list it shows. The table gets a plain pointer, which does
    // not by itself keep the database alive.
    m_requestResponseTable = new RRTableModel(m_requestResponses, database.data(), this);
    database->GetAcquisitions(m_case, m_storage, false);
    // The loaded acquisitions belong to no one else: the case keeps them.
    for (QObject *acquisition : std::as_const(m_case->acquisitions()))
        acquisition->setParent(m_case);
    // Exactly one acquisition is accepted; none and two are both refused. The return comes before
    // the review models are created.
    if (m_case->acquisitions().size() != 1) {
        qCCritical(lcController) << "no acquisition not found" << m_case;
        return false;
    }
    const QString folder = m_storage->AcquisitionDirecotry();
    m_acquisitionPath = folder;
    m_summaryTextPreviewModel->setAcquisitionRoot(
        folder, m_storage->ArtifactsNetworkTSharkPCAPNGFile() + FileInfo::SummarySuffix);
    // Must be set before the evidence model is filled, because evidenceComments() reads the
    // evidences and the database through it.
    m_acquisition = qobject_cast<Acquisition *>(m_case->acquisitions().constFirst());
    m_evidenceModel = m_neighbours.evidenceReviewModel(this);
    m_evidenceModel->setAcquisition(folder, m_acquisition->allEvidences(), evidenceComments());
    m_timelineModel = m_neighbours.acquisitionTimelineModel(this);
    // The latest run's timelines, as for the HAR.
    const QString cookies = m_storage->LatestCookiesDbFile();
    const QString certificates = m_storage->LatestCertificatesDbFile();
    m_timelineModel->open(m_storage->AcquisitionDbFile(), cookies, certificates);
    m_cookieModel = m_neighbours.cookieReviewModel(cookies, this);
    m_tlsCertificateModel = m_neighbours.tlsCertificateReviewModel(certificates, this);
    m_allFiles.setRootPath(folder);
    if (withVideos)
        collectVideos(folder);
    return true;
}

void AcquisitionReview::close()
{
    // The three models are missing when open() failed or never ran; the HAR model comes from the
    // constructor and needs no check.
    if (m_timelineModel)
        m_timelineModel->close();
    if (m_cookieModel)
        m_cookieModel->closeDatabase();
    if (m_tlsCertificateModel)
        m_tlsCertificateModel->closeDatabase();
    m_harModel->clear();
}

Acquisition *AcquisitionReview::acquisition() const
{
    return m_acquisition;
}

QString AcquisitionReview::acquisitionPath() const
{
    return m_acquisitionPath;
}

// Gives null before open(), for an index outside the loaded list and for an entry of another type,
// so callers may pass an unchecked row such as -1.
const RequestResponse *AcquisitionReview::requestResponse(int index) const
{
    return m_requestResponseTable && index >= 0 && index < m_requestResponses.size()
               ? qobject_cast<const RequestResponse *>(m_requestResponses.at(index))
               : nullptr;
}

RRTableModel *AcquisitionReview::requestResponseTable() const
{
    return m_requestResponseTable;
}

AcquisitionTimelineModel *AcquisitionReview::timelineModel() const
{
    return m_timelineModel;
}

CookieReviewModel *AcquisitionReview::cookieModel() const
{
    return m_cookieModel;
}

TlsCertificateReviewModel *AcquisitionReview::tlsCertificateModel() const
{
    return m_tlsCertificateModel;
}

HarReviewModel *AcquisitionReview::harModel() const
{
    return m_harModel;
}

EvidenceReviewModel *AcquisitionReview::evidenceModel() const
{
    return m_evidenceModel;
}

SummaryTextPreviewModel *AcquisitionReview::summaryTextPreviewModel() const
{
    return m_summaryTextPreviewModel;
}

QFileSystemModel *AcquisitionReview::allFiles()
{
    // Points to a member: the caller must not delete it, and it is valid only as long as this
    // object.
    return &m_allFiles;
}

QList<ObjectBase *> AcquisitionReview::videos() const
{
    // Stays empty when open() was called without videos.
    return m_videos;
}

QHash<QString, QString> AcquisitionReview::evidenceComments() const
{
    QHash<QString, QString> comments;
    QSet<QString> seen;
    const QSharedPointer<AcquisitionDatabase> database = m_acquisition->database;
    for (QObject *evidence : std::as_const(m_acquisition->allEvidences())) {
        const QString id = evidence ? evidence->property("uid").toString() : QString();
        // Several evidences may carry the same uid; the comment is read once for each id. Null
        // entries and those without a uid are skipped.
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        QString comment;
        QString error;
        // An id whose comment cannot be read is left out of the result instead of getting an empty
        // text, and the remaining ids are still read.
        if (database && database->TryGetEvidenceComment(id, &comment, &error)) {
            comments.insert(id, comment);
            continue;
        }
        qCWarning(lcController)
            << "Evidence review comment could not be read"
            << "evidence" << id << "database" << m_storage->AcquisitionDbFile() << "reason"
            << (database && !error.isEmpty()
                    ? error
                    : QStringLiteral("Acquisition database is not available"));
    }
    return comments;
}

// Video files of the acquisition, subfolders included; links are not
// followed, so the list never names a file outside the acquisition.
void AcquisitionReview::collectVideos(const QString &folder)
{
    QDirIterator files(folder, VideoPatterns, QDir::Files | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Owned by this object, so the entries live as long as the review does.
        auto *video = new ObjectBase(this);
        video->setName(files.fileName());
        video->setValue(path);
        m_videos.append(video);
    }
    // The iterator promises no order, so the list is sorted by name without regard to case. The
    // comparison is by character: "Video_10.mp4" comes before "Video_2.mp4". Equal names from
    // different folders keep the order in which they were found.
    std::stable_sort(m_videos.begin(), m_videos.end(), [](ObjectBase *a, ObjectBase *b) {
        return a->name().compare(b->name(), Qt::CaseInsensitive) < 0;
    });
}
